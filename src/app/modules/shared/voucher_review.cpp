/*
 * Sends a review's ticked vouchers to Tally and keeps the state the screen binds to. onInit() has
 * to run first, because the period text, the Tally client and the send read the fields it fills
 * from the route's argument. A send prepares the vouchers, asks the user, then imports. The
 * sending flag is up for the preparing and the import but down while the question is open, so
 * busy() is asked again after the answer. Derived reviews supply the rows and adjust the send
 * through virtual methods such as busy(), sentRecords() and statusesCleared().
 */
#include "voucher_review.h"

#include "app/services/backoffice/tally_service.h"
#include "app/services/net/writes_in_flight.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/sync/voucher_send.h"
#include "app/services/tally/tally_import_result.h"
#include "app/utils/detached.h"
#include "app/utils/formatters.h"
#include "app/utils/snack_bar.h"

VoucherReview::VoucherReview(QVariant argument, QString untitled, TallyService &backOffice,
                             LocalStorageService &storage, UserFeedback &feedback, QObject *parent)
    : RouteController(parent)
    , m_backOffice(backOffice)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_lastOutcome(feedback)
    , m_arguments(argument.toMap())
    , m_untitled(std::move(untitled))
{
}

void VoucherReview::onInit()
{
    // A key missing from the map gives an empty string, not an error; an argument that is no map
    // leaves all five fields empty.
    m_businessKey = m_arguments.value(QStringLiteral("businessKey")).toString();
    m_voucherType = m_arguments.value(QStringLiteral("voucherType")).toString();
    m_startDate = m_arguments.value(QStringLiteral("startDate")).toString();
    m_endDate = m_arguments.value(QStringLiteral("endDate")).toString();
    m_voucherTypeText = m_arguments.value(QStringLiteral("selectedVoucherTypeText")).toString();
    // Comes after the fields are set, because tallyClient() looks the client up by m_businessKey.
    detach(loadTallyTypes(), &m_feedback);
}

QString VoucherReview::title() const
{
    return m_voucherTypeText.isEmpty() ? m_untitled : m_voucherTypeText;
}

QString VoucherReview::periodText() const
{
    return Fmt::dateText(m_startDate) + QStringLiteral(" \u2013 ") + Fmt::dateText(m_endDate);
}

TallyClient VoucherReview::tallyClient() const
{
    return m_storage.tallyClient(m_businessKey);
}

Task<> VoucherReview::loadTallyTypes()
{
    // Only a TallyException becomes m_tallyError, and the names loaded before it stay. Any other
    // exception leaves through the task, and tallyChanged is then not emitted.
    try {
        // A member coroutine is never called on a temporary: it reads its object after its first wait.
        const TallyClient client = tallyClient();
        auto loading = scope()(client.voucherTypeNames());
        QStringList names = co_await loading;
        m_tallyVoucherTypes = std::move(names);
        m_tallyError.reset();
    } catch (const TallyException &e) {
        m_tallyError = e.message();
    }
    Q_EMIT tallyChanged();
}

Choices VoucherReview::tallyTypeOptions() const
{
    // The empty key equals the value m_sendAsType starts with, so this entry stands for no choice
    // made. Two names from Tally give three options, this one first.
    Choices options{{QString(), tr("Same voucher type")}};
    for (const QString &name : m_tallyVoucherTypes)
        options.append({name, name});
    return options;
}

void VoucherReview::setSendAsType(const QString &type)
{
    // Writing the same value again emits nothing, so a QML binding that writes back what it reads
    // settles.
    if (m_sendAsType == type)
        return;
    m_sendAsType = type;
    Q_EMIT sendAsTypeChanged();
}

void VoucherReview::setSending(bool sending)
{
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

void VoucherReview::toggle(qint64 id)
{
    tickedRows().toggle(id);
    Q_EMIT selectionChanged();
}

void VoucherReview::toggleAt(int row)
{
    // A row for which no id comes back is left alone, and no signal goes out.
    if (const std::optional<qint64> id = tickedRows().idAtRow(row))
        toggle(*id);
}

void VoucherReview::toggleAll()
{
    tickedRows().toggleAll();
    Q_EMIT selectionChanged();
}

QString VoucherReview::sendQuestion(const QList<qint64> &ids, bool &danger) const
{
    QString question = tr("%n voucher(s) will be created in Tally.", "", static_cast<int>(ids.size()));
    // The user may mean to send again what Tally holds; then it is said, so nobody does it unknowingly.
    const QString held = heldQuestion(ids);
    question += held;
    // Sets danger whatever the caller passed in; the step below can only raise it. For 5 ids with
    // no held text, 2 of which may be in Tally, the question has the sentences for 5 and for 2,
    // and danger is true.
    danger = !held.isEmpty();
    // Tally took the last send of these whole and never answered: it may have imported them.
    if (const int maybe = maybeInTally(ids); maybe > 0) {
        question += tr(" %n of them may already be in Tally: Tally did not answer when they were last sent, "
                       "and they would be created again. Check Tally before sending again.",
                       "", maybe);
        danger = true;
    }
    return question;
}

int VoucherReview::maybeInTally(const QList<qint64> &ids) const
{
    return WritesInFlight::instance().maybeHeldCount(m_businessKey, ids);
}

QList<std::shared_ptr<Voucher>> VoucherReview::sentRecords(const QList<qint64> &) const
{
    return {};
}

void VoucherReview::send()
{
    detach(sendToTally(), &m_feedback);
}

Task<> VoucherReview::sendToTally()
{
    const CustomSnackBar snack(m_feedback);
    // Comes before the check for ticks, so a press during a running send is silent even when
    // nothing is ticked.
    if (busy())
        co_return;
    if (tickedRows().selectedCount() == 0) {
        snack.error(tr("Tick the vouchers you want to send."), tr("Nothing selected"));
        co_return;
    }
    // Fixed here because the ticks can change during the waits below: the preparing, the question
    // and the final unselect all mean this same list.
    const QList<qint64> ids = tickedRows().selectedIds();
    // Cleared only past the two early returns, so a refused press keeps the last result on screen.
    m_lastOutcome.clear();
    SendOrder order{.service = &m_backOffice,
                    .businessKey = m_businessKey,
                    .typeId = m_voucherType,
                    .typeName = m_voucherTypeText,
                    .from = m_startDate,
                    .to = m_endDate,
                    .stockGroupId = {},
                    .sendAs = m_sendAsType,
                    .storeReferences = storesReferences(),
                    .refusedWords = {}};
    // Raised before the first wait, so a press made during it finds busy() true.
    setSending(true);
    PreparedSend prepared;
    try {
        auto preparing = scope()(prepareChosen(std::move(order), ids, sentRecords(ids)));
        PreparedSend ready = co_await preparing;
        prepared = std::move(ready);
    } catch (const std::exception &e) {
        m_lastOutcome.error(errorText(e), tr("Could not prepare vouchers"));
        // Each way out has to lower the flag, or busy() would stay true and block later sends.
        setSending(false);
        co_return;
    }
    setSending(false);
    if (prepared.state != PreparedSend::State::ready) {
        m_lastOutcome.error(tr("ZELVO returned no data for the selection."), tr("Empty file"));
        co_return;
    }
    bool danger = false;
    const QString question = sendQuestion(ids, danger);
    const TallyClient client = tallyClient(); // the one the question names
    auto asking = scope()(
        confirmDialog(m_feedback, tr("Send to Tally?"),
                      question + QStringLiteral("\n\n") + tr("To Tally: %1").arg(client.destination()),
                      tr("Send"), QStringLiteral("upload"), danger));
    const bool confirmed = co_await asking;
    // The flag was down during the question, so something else may have begun. In
    // VouchersController a running check counts as busy too and also ends this send here, with the
    // ticks kept.
    if (!confirmed || busy()) // (a second press while the question was open sends once)
        co_return;

    setSending(true);
    // This and the next value are read before prepared is moved into sendPrepared(); afterwards
    // its contents could not be relied on.
    const bool storing = prepared.order.storeReferences;
    const bool clearsStatuses = !prepared.sent.isEmpty();
    SentToTally sent;
    try {
        // Awaited through the screen's scope, the import and its references still run to their end
        // when the screen is left.
        auto importing = scope()(sendPrepared(client, std::move(prepared)));
        SendOutcome done = co_await importing;
        sent = std::move(done.sent);
    } catch (const TallyException &e) {
        // Only an error that is offline and not unanswered skips the redraw. Offline with
        // unanswered, or not offline at all, refreshes the records shown.
        if (clearsStatuses && (!e.offline() || e.unanswered()))
            statusesCleared();
        m_lastOutcome.error(e.message(), tr("Tally"));
        setSending(false);
        co_return;
    } catch (const std::exception &) {
        setSending(false);
        throw; // unexpected: said by the task's runner
    }
    if (clearsStatuses)
        statusesCleared();
    m_lastOutcome.keep(sent.result.isClean(), sent.result.summary(),
                       sent.result.isClean() ? tr("Sent to Tally") : tr("Tally reported problems"));
    // At most one of the two is said, and a failed save goes before references left out. The
    // import itself stands either way.
    if (storing) {
        if (sent.referencesFailure)
            m_lastOutcome.error(*sent.referencesFailure, tr("Sent, but references not saved"));
        else if (const QString leftOut = sent.references.leftOutText(); !leftOut.isEmpty())
            m_lastOutcome.error(leftOut + tr(". Check them in Tally."), tr("Some references not saved"));
    }
    // Ticks made while the send ran stay.
    tickedRows().unselect(ids);
    Q_EMIT selectionChanged();
    // Lowered before the result is shown, so the review is not busy for as long as the result
    // stays open.
    setSending(false);
    auto showing = scope()(m_feedback.showImportResult(sent.result));
    co_await showing;
}
