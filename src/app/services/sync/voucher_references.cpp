/*
 * Turns what Tally answers about sent vouchers into references the back office can store, and runs
 * an import with that write-back behind it. importAndStore sends the XML, clears the vouchers'
 * statuses, then hands them to storeVoucherReferences, which looks them up, filters the answers
 * through pickReferences and writes the survivors together with references picked earlier. A
 * StoredReferences tally travels along and becomes the user's text at the end. The order matters:
 * the look-up has to follow the import, and statuses are cleared before the voucher list is moved
 * on.
 */
#include "app/services/sync/voucher_references.h"

#include <QCoreApplication>

#include "app/services/net/writes_in_flight.h"

#include "app/services/backoffice/tally_service.h"

#include <QHash>

void StoredReferences::addLeftOut(const StoredReferences &other)
{
    // The counts add up, while number and count below are taken over as a pair, so the text never
    // joins one voucher's number to another's count. stored is not merged.
    heldTwice += other.heldTwice;
    sharedGuid += other.sharedGuid;
    if (heldTwiceNumber.isEmpty()) {
        heldTwiceNumber = other.heldTwiceNumber;
        heldTwiceCount = other.heldTwiceCount;
    }
}

QString StoredReferences::leftOutText() const
{
    QStringList parts;
    if (heldTwice > 0) {
        // With heldTwice 2, heldTwiceCount 3 and number Z001 the source text reads "2 reference(s)
        // not saved: Tally holds 3 vouchers numbered Z001". The number goes in last, so a percent
        // sign inside it is not taken for a placeholder.
        QString text = QCoreApplication::translate(
                           "VoucherReferences",
                           "%n reference(s) not saved: Tally holds %1 vouchers numbered %2", "", heldTwice)
                           .arg(heldTwiceCount)
                           .arg(heldTwiceNumber);
        parts.append(text);
    }
    if (sharedGuid > 0) {
        parts.append(QCoreApplication::translate(
            "VoucherReferences",
            "%n reference(s) not saved: Tally gave the same GUID to another voucher "
            "(the same number on the same day)",
            "", sharedGuid));
    }
    return parts.join(QStringLiteral("; "));
}

QList<std::shared_ptr<Voucher>> pickReferences(const QList<std::shared_ptr<Voucher>> &vouchers,
                                               const QList<VoucherLookup> &answers, StoredReferences &outcome,
                                               const QList<bool> &wanted)
{
    const auto isWanted = [&wanted](qsizetype i) { return wanted.isEmpty() || wanted.value(i); };
    // Counted over all wanted answers before any is picked, because a repeat may come later in the
    // list: for GUIDs g1, g1, g2 both g1 vouchers are dropped (sharedGuid 2) and only the third is
    // returned.
    QHash<QString, int> timesGiven;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const VoucherLookup &answer = answers.at(i);
        if (isWanted(i) && answer.guid && !answer.guid->isEmpty())
            ++timesGiven[*answer.guid];
    }
    QList<std::shared_ptr<Voucher>> references;
    for (qsizetype i = 0; i < answers.size() && i < vouchers.size(); ++i) {
        if (!isWanted(i))
            continue;
        const VoucherLookup &answer = answers.at(i);
        if (answer.found && answer.held > 1) {
            // Only the first case fills in the example; an outcome that already counts one keeps
            // its own.
            if (outcome.heldTwice++ == 0) {
                outcome.heldTwiceNumber = vouchers.at(i)->voucherNumber.value_or(QString());
                outcome.heldTwiceCount = answer.held;
            }
            continue;
        }
        // Nothing to store, and not counted as left out either.
        if (!answer.guid && !answer.alterId)
            continue;
        if (answer.guid && !answer.guid->isEmpty() && timesGiven.value(*answer.guid) > 1) {
            ++outcome.sharedGuid;
            continue;
        }
        // A record of its own: the values read now, whatever the shared one carried before.
        auto reference = std::make_shared<Voucher>();
        reference->id = vouchers.at(i)->id;
        reference->tallyGuid = answer.guid;
        reference->tallyAlterId = answer.alterId;
        references.append(std::move(reference));
    }
    return references;
}

Task<StoredReferences> storeVoucherReferences(VoucherTallyChecker checker, QPointer<TallyService> service,
                                              QString businessKey, QList<std::shared_ptr<Voucher>> sent,
                                              QPointer<TaskProgress> onProgress,
                                              QList<std::shared_ptr<Voucher>> alsoStore)
{
    StoredReferences outcome;
    // Starts from the references already picked, so they are written even when nothing is looked
    // up.
    QList<std::shared_ptr<Voucher>> references = std::move(alsoStore);
    if (!sent.isEmpty()) {
        auto looking = checker.checkAll(sent, true, onProgress);
        const QList<VoucherLookup> answers = co_await looking;
        references += pickReferences(sent, answers, outcome);
    }
    // Tested after the look-up, since the service can disappear while the coroutine is suspended.
    if (references.isEmpty() || !service) // (no service: the application is closing)
        co_return outcome;
    // Taken before the list is moved away; it includes alsoStore.
    const int count = static_cast<int>(references.size());
    auto storing = service->sendGuidToZelvo(std::move(businessKey), std::move(references));
    co_await storing;
    outcome.stored = count;
    co_return outcome;
}

Task<SentToTally> importAndStore(TallyClient client, VoucherImport plan)
{
    const WritesInFlight::Guard writing; // a sign-out (and a stopping program) waits for the references
    const QString typeName = plan.typeName;
    // What Tally holds is unknown until asked again; when Tally took the whole import and never answered,
    // it may hold them.
    const auto clearStatuses = [&plan](bool maybeHeld = false) {
        // Reads plan.sent, so it has to run before that list is moved into lookUp.
        for (const std::shared_ptr<Voucher> &voucher : std::as_const(plan.sent)) {
            voucher->inTally = std::nullopt;
            voucher->maybeInTally = maybeHeld;
        }
    };
    SentToTally sent;
    try {
        auto importing = client.import(std::move(plan.xml));
        TallyImportResult result = co_await importing;
        sent.result = std::move(result);
    } catch (const TallyException &e) {
        // Reached Tally (it answered, or took the whole request and did not answer in time).
        if (!e.offline() || e.unanswered())
            clearStatuses(e.unanswered());
        WritesInFlight::instance().report(
            QCoreApplication::translate("VoucherReferences", "%1: %2").arg(plan.typeName, e.message()));
        throw;
    }
    clearStatuses();
    // A partly failed import counts too: 3 created beside some errors still gives 3 > 0, and those
    // 3 need their references.
    const bool someApplied =
        sent.result.isClean() || (sent.result.understood && sent.result.created + sent.result.altered > 0);
    // Left empty when nothing was applied; the call below then skips the look-up and writes just
    // the healed references.
    QList<std::shared_ptr<Voucher>> lookUp;
    if (plan.storeReferences && someApplied)
        lookUp = std::move(plan.sent);
    // The import is already done here, so a failure is recorded rather than thrown: the caller
    // still receives the import's result.
    try {
        auto storing = storeVoucherReferences(VoucherTallyChecker(client, plan.typeName),
                                              std::move(plan.service), std::move(plan.businessKey),
                                              std::move(lookUp), plan.progress, std::move(plan.healed));
        const StoredReferences stored = co_await storing;
        sent.references = stored;
    } catch (const TallyException &e) {
        sent.referencesFailure = e.message();
        sent.referencesOffline = e.offline();
    } catch (const std::exception &e) {
        sent.referencesFailure = QString::fromUtf8(e.what());
    }
    QString outcome = sent.result.summary();
    if (const QString notSaved = referencesNotSavedText(sent); !notSaved.isEmpty())
        outcome += QStringLiteral(" \u2013 ") + notSaved;
    WritesInFlight::instance().report(
        QCoreApplication::translate("VoucherReferences", "%1 sent to Tally: %2").arg(typeName, outcome));
    co_return sent;
}

QString referencesNotSavedText(const SentToTally &sent)
{
    // A failure comes first: references is assigned only after a successful write-back, so its
    // counts are still zero then.
    if (sent.referencesFailure)
        return QCoreApplication::translate("VoucherReferences", "references not saved: ") +
               *sent.referencesFailure;
    return sent.references.leftOutText();
}
