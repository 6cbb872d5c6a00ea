/*
 * Looks up sent vouchers again, then stores the GUIDs and alter IDs read in one back-office write.
 * All GUIDs are counted before any is picked, so one shared by several vouchers is dropped for
 * each of them. If the look-up or the write throws, no outcome is returned.
 */
#include "voucher_references.h"

#include "api/tally_service.h"

#include <QHash>

QCoro::Task<StoredReferences> storeVoucherReferences(VoucherTallyChecker checker, QPointer<TallyService> service,
                                                     QString businessKey, QList<std::shared_ptr<Voucher>> sent,
                                                     QPointer<TaskProgress> onProgress)
{
    auto looking = checker.checkAll(sent, true, onProgress);
    const QList<VoucherLookup> answers = co_await looking;

    // Answers with GUIDs A, A, B count A twice and B once: both A vouchers are left out
    // (sharedGuid becomes 2) and only B is stored.
    QHash<QString, int> timesGiven;
    for (const VoucherLookup &answer : answers) {
        if (answer.guid && !answer.guid->isEmpty())
            ++timesGiven[*answer.guid];
    }
    StoredReferences outcome;
    QList<std::shared_ptr<Voucher>> references;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const VoucherLookup &answer = answers.at(i);
        if (!answer.guid && !answer.alterId)
            continue;
        if (answer.guid && !answer.guid->isEmpty() && timesGiven.value(*answer.guid) > 1) {
            ++outcome.sharedGuid;
            continue;
        }
        // A record of its own: the values read now, whatever the shared one carried before.
        auto reference = std::make_shared<Voucher>();
        // Position i links an answer to its voucher, as checkAll appends answers in the order of
        // sent.
        reference->id = sent.at(i)->id;
        reference->tallyGuid = answer.guid;
        reference->tallyAlterId = answer.alterId;
        references.append(std::move(reference));
    }
    if (references.isEmpty() || !service) // (no service: the application is closing)
        co_return outcome;
    // Taken before the list is moved away.
    const int count = static_cast<int>(references.size());
    auto storing = service->sendGuidToZelvo(std::move(businessKey), std::move(references));
    co_await storing;
    outcome.stored = count;
    co_return outcome;
}
