/*
 * Brings vouchers of one type and period from Tally into ZELVO for one company. getFromTally()
 * reads the export, leaves out what ZELVO already holds, asks the user and posts the chosen text.
 * The company's sync lock is taken before the reading and handed on to the import. Until the
 * question comes up, stop() can end the run through the shared stop source. The outcome of an
 * import is also kept in ZelvoImports, outside this controller, so onInit() can pick up one that
 * an earlier screen started.
 */
#include "get_from_tally_controller.h"

#include "app/services/net/writes_in_flight.h"
#include "app/services/store/sync_lock.h"
#include "app/services/sync/held_vouchers.h"
#include "app/services/sync/zelvo_imports.h"
#include "app/utils/worker.h"

#include "app/utils/detached.h"

#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"
#include "app/utils/period.h"
#include "app/utils/snack_bar.h"

namespace {

QString dayText(const QDate &date)
{
    return Fmt::date(date.startOfDay());
}

// Undefined and null from QML become an empty string, so the choosing methods have a single
// "nothing chosen" to test for.
QString choiceText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

// The back office, the storage and the feedback are kept as references and must outlive the
// controller.
GetFromTallyController::GetFromTallyController(QString businessKey, TallyService &backOffice,
                                               LocalStorageService &storage, UserFeedback &feedback,
                                               QObject *parent)
    : RouteController(parent)
    , m_businessKey(std::move(businessKey))
    , m_backOffice(backOffice)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_lastOutcome(feedback)
{
}

// Loading the lists and looking for an earlier import are independent of each other. An ended
// import is asked for only when none is running, because awaitImport() collects the outcome of a
// running one itself.
void GetFromTallyController::onInit()
{
    const QDate today = QDate::currentDate();
    m_period.from = QDate(today.year(), today.month(), 1);
    m_period.to = today;
    Q_EMIT formChanged();
    detach(load(), &m_feedback);
    // An import this screen started before it was left may still be on its way, or may have ended since.
    if (ZelvoImports::instance().running(m_businessKey))
        detach(awaitImport(), &m_feedback);
    else if (const std::optional<ZelvoImports::Outcome> untold =
                 ZelvoImports::instance().takeUntold(m_businessKey))
        tell(*untold);
}

// Keeps the screen busy until the import ends; getFromTally() returns at once meanwhile, so no
// second import starts from here.
Task<> GetFromTallyController::awaitImport()
{
    setBusy(true, tr("Importing into ZELVO\u2026"));
    auto ending = scope()(ZelvoImports::instance().ended(m_businessKey));
    const std::optional<ZelvoImports::Outcome> outcome = co_await ending;
    setBusy(false);
    // The outcome is already in hand; taking it from the untold ones as well keeps the next
    // onInit() from telling it again.
    ZelvoImports::instance().takeUntold(m_businessKey);
    if (outcome)
        tell(*outcome);
}

void GetFromTallyController::tell(const ZelvoImports::Outcome &outcome)
{
    setOutcome(outcome.done ? u"success"_qs : u"error"_qs, outcome.title, outcome.message);
}

Task<> GetFromTallyController::load()
{
    m_isLoading = true;
    Q_EMIT isLoadingChanged();
    // The port is read at each use, so one changed in Settings counts from "Retry" on.
    const TallyClient client = m_storage.tallyClient(m_businessKey);
    // Both errors are cleared before either request starts, so a retry does not show an old
    // failure while it waits.
    m_tallyError.reset();
    m_zelvoError.reset();
    Q_EMIT errorsChanged();
    // Both at once; each is awaited whatever the other did.
    auto tally = loadTally(client);
    auto zelvo = loadZelvo();
    co_await tally;
    co_await zelvo;
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
}

// The client is taken by value: the copy lives in the coroutine's frame for as long as the request
// needs it.
Task<> GetFromTallyController::loadTally(TallyClient client)
{
    try {
        auto loading = scope()(client.voucherTypeNames());
        QStringList names = co_await loading;
        m_tallyTypes = std::move(names);
        // A choice the new list no longer has is dropped. With "Sales" chosen and only "Purchase"
        // and "Receipt" returned, the user has to choose again.
        if (m_tallyType && !m_tallyTypes.contains(*m_tallyType)) {
            m_tallyType.reset();
            Q_EMIT formChanged();
        }
    } catch (const TallyException &e) {
        // Unlike the ZELVO list, this one is emptied on failure together with the choice, so no
        // import can start with a type Tally has not just named.
        m_tallyTypes.clear();
        m_tallyType.reset();
        m_tallyError = e.message();
        Q_EMIT errorsChanged();
        Q_EMIT formChanged();
    } catch (const std::exception &) {
        Q_EMIT listsChanged();
        throw; // unexpected: said by the task's runner
    }
    Q_EMIT listsChanged();
}

// Handles its failures itself, so trouble with the back office does not end load(), which awaits
// this after the Tally part.
Task<> GetFromTallyController::loadZelvo()
{
    try {
        auto loading = scope()(m_backOffice.getVoucherTypes(m_businessKey));
        QList<VoucherType> types = co_await loading;
        m_zelvoTypes = std::move(types);
        Q_EMIT listsChanged();
    } catch (const std::exception &e) {
        m_zelvoError = errorText(e); // the list keeps what it held
        Q_EMIT errorsChanged();
    }
}

void GetFromTallyController::retry()
{
    if (!m_isLoading)
        detach(load(), &m_feedback);
}

Choices GetFromTallyController::tallyOptions() const
{
    return nameChoices(m_tallyTypes);
}

// The entry put in front has the empty id, the value m_zelvoTypeId has when nothing else is
// chosen. Types whose id repeats are merged by VoucherType::choices.
Choices GetFromTallyController::zelvoOptions() const
{
    return VoucherType::choices(m_zelvoTypes, {{QString(), tr("Same voucher type")}});
}

// No Tally type is stored as no value, which getFromTally() refuses.
void GetFromTallyController::chooseTallyType(const QVariant &name)
{
    const QString text = choiceText(name);
    m_tallyType = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    Q_EMIT formChanged();
}

// Here an empty id is kept as it is, because it is a valid choice: the same voucher type as in
// Tally.
void GetFromTallyController::chooseZelvoType(const QVariant &id)
{
    m_zelvoTypeId = choiceText(id);
    Q_EMIT formChanged();
}

void GetFromTallyController::setFrom(QDate date)
{
    m_period.setFrom(date);
    Q_EMIT formChanged();
}

void GetFromTallyController::setTo(QDate date)
{
    m_period.setTo(date);
    Q_EMIT formChanged();
}

// The signal is also sent when the screen was busy already, which is how a run moves from
// "Reading" to "Checking". The text is left alone when the work ends.
void GetFromTallyController::setBusy(bool busy, const QString &status)
{
    m_isBusy = busy;
    if (busy)
        m_statusText = status;
    Q_EMIT isBusyChanged();
}

// A kind other than "success" or "error" is shown as information, so a misspelt one would not fail
// but lose its meaning.
void GetFromTallyController::setOutcome(const QString &kind, const QString &title, const QString &message)
{
    if (kind == u"success")
        m_lastOutcome.success(message, title);
    else if (kind == u"error")
        m_lastOutcome.error(message, title);
    else
        m_lastOutcome.info(message, title);
}

void GetFromTallyController::start()
{
    detach(getFromTally(), &m_feedback);
}

// The common end of a run stopped while reading Tally or while reading ZELVO. Both come before the
// question and the post, so the message that nothing was imported holds.
void GetFromTallyController::stoppedReading()
{
    m_reading = false;
    setBusy(false);
    setOutcome(u"info"_qs, tr("Get from Tally"), tr("Stopped: nothing was imported into ZELVO."));
}

// Only asks for the stop. The flags stay up until the running read gives up with ReadAbandoned and
// stoppedReading() lowers them; a second press in between does nothing.
void GetFromTallyController::stop()
{
    if (!canStop() || m_stopRead.stop_requested())
        return;
    m_stopRead.request_stop();
    Q_EMIT isBusyChanged();
}

Task<> GetFromTallyController::getFromTally()
{
    const CustomSnackBar snack(m_feedback);
    // There is no co_await between this test and the setBusy(true) below, so a second press cannot
    // slip in between them.
    if (m_isBusy)
        co_return;
    if (!m_tallyType) {
        snack.error(tr("Please select a Tally voucher type."), tr("Voucher type"));
        co_return;
    }
    if (!m_period.isWhole()) {
        snack.error(tr("Please select both dates."), tr("Dates"));
        co_return;
    }
    // The choices as they are now: changing the form meanwhile changes nothing of this import.
    const QString type = *m_tallyType;
    const QString zelvoTypeId = m_zelvoTypeId;
    // Both dates may be dereferenced because isWhole() was checked above.
    const QDate from = *m_period.from;
    const QDate to = *m_period.to;
    const TallyClient client = m_storage.tallyClient(m_businessKey); // as saved last, read at each import
    // The company's sync lock, from the reading to the import's answer: no other run (here or from the
    // command line) moves what ZELVO holds under the question, or posts the same vouchers again.
    std::unique_ptr<QLockFile> lock = synclock::take(m_storage.lockFolder(), m_businessKey);
    // The lock is a local until it is handed to the import, so leaving this method earlier, by
    // co_return or by an exception, destroys the QLockFile and releases it.
    if (!lock) {
        setOutcome(u"error"_qs, tr("Sync already running"), synclock::busyMessage(m_businessKey));
        co_return;
    }

    m_lastOutcome.clear();
    // A stop source that was asked to stop stays so for good. Without a new one, the run after a
    // stopped one would be abandoned from the start.
    m_stopRead = std::stop_source();
    m_reading = true;
    setBusy(true, tr("Reading %1 vouchers from Tally\u2026").arg(type));
    TallyClient::VoucherExport exported;
    try {
        auto exporting = scope()(client.exportVoucherRegister(from, to, type, m_stopRead.get_token()));
        TallyClient::VoucherExport reply = co_await exporting;
        exported = std::move(reply);
    } catch (const ReadAbandoned &) {
        stoppedReading();
        co_return;
    } catch (const TallyException &e) {
        m_reading = false;
        setOutcome(u"error"_qs, tr("Tally"), e.message());
        setBusy(false);
        co_return;
    } catch (const std::exception &) {
        m_reading = false;
        setBusy(false);
        throw;
    }
    // (A reply of white space only holds no voucher either.)
    if (exported.count == 0) {
        m_reading = false;
        setBusy(false);
        setOutcome(u"info"_qs, tr("Nothing found"),
                   tr("Tally has no %1 vouchers between %2 and %3.").arg(type, dayText(from), dayText(to)));
        co_return;
    }

    // What ZELVO holds as Tally has it now is left out, unless the user says otherwise.
    setBusy(true, tr("Checking what ZELVO holds\u2026"));
    ExportSelection selection;
    try {
        auto reading =
            scope()(HeldVouchers::read(&m_backOffice, m_businessKey, from, to, m_stopRead.get_token()));
        HeldVouchers held = co_await reading;
        // The stop may have come too late for the read to notice. Throwing here leads it into the
        // same handler, so no question appears after the user pressed stop.
        if (m_stopRead.stop_requested())
            throw ReadAbandoned{};
        // The worker gets a copy of the text, because the whole export is still needed if the user
        // chooses to send everything. QByteArray shares its data, so the copy is cheap. The lambda
        // is mutable so that it can move the text on.
        auto selecting = scope()(Worker::run([text = exported.text, held = std::move(held)]() mutable {
            return leaveOutHeld(std::move(text), held);
        }));
        ExportSelection chosen = co_await selecting;
        selection = std::move(chosen);
    } catch (const ReadAbandoned &) {
        stoppedReading();
        co_return;
    } catch (const std::exception &e) {
        // Without knowing what ZELVO holds, an import could post vouchers twice, so the run ends
        // here instead of going on with the whole export.
        m_reading = false;
        setBusy(false);
        setOutcome(u"error"_qs, tr("Nothing imported"),
                   tr("Could not tell which vouchers ZELVO already holds, so nothing was imported: %1")
                       .arg(errorText(e)));
        co_return;
    }
    // The screen is not busy while the question is open, which is why m_isBusy is looked at again
    // after the answer.
    m_reading = false;
    setBusy(false);

    const qsizetype count = exported.count;
    const QString found = tr("%n voucher(s) found in Tally (%1, %2 \u2013 %3).", "", static_cast<int>(count))
                              .arg(type, dayText(from), dayText(to));
    const QString sendAll = tr("Send them all anyway");
    Confirmation question{tr("Import into ZELVO?"),   found, tr("Import"),
                          QStringLiteral("download"), false, {}};
    // The three cases for 12 vouchers: with none held, "Import" sends 12; with 5 held, it sends 7
    // and the other button sends 12; with all 12 held, the only way on is to send all 12 again.
    if (selection.kept == 0) {
        question.message = count == 1
                               ? found + u' ' + tr("ZELVO already holds it as it is in Tally.")
                               : found + u' ' + tr("ZELVO already holds all of them as they are in Tally.");
        question.confirmLabel = sendAll;
        question.danger = true; // it would post again what ZELVO holds: Enter alone must not
    } else if (selection.leftOut > 0) {
        question.message = found + u' ' +
                           tr("%n of these are already in ZELVO and will be left out.", "",
                              static_cast<int>(selection.leftOut));
        question.otherLabel = sendAll;
    }
    auto asking = scope()(m_feedback.choose(std::move(question)));
    const ConfirmAnswer answer = co_await asking;
    // Cancelling says something only when there was nothing new, to tell what ZELVO holds; an
    // ordinary cancel ends silently.
    if (answer == ConfirmAnswer::cancel && selection.kept == 0)
        setOutcome(u"info"_qs, tr("Nothing imported"), selection.heldText());
    if (answer == ConfirmAnswer::cancel || m_isBusy)
        co_return;
    // Cancel has returned by now, so kept == 0 means that the user confirmed sending everything
    // again.
    const bool all = answer == ConfirmAnswer::other || selection.kept == 0;
    // The closing message is worded before the texts are moved and travels with the import, as the
    // screen may be gone when it ends.
    const QString said =
        all ? tr("%n voucher(s) were sent to ZELVO.", "", static_cast<int>(count)) : selection.importedText();
    QByteArray text = all ? std::move(exported.text) : std::move(selection.text);
    // The opposite choice to the line above: one text is posted and the other is given up. If the
    // two conditions differed, a text already moved from could be used.
    Worker::dispose(all ? std::move(selection.text) : std::move(exported.text));

    setBusy(true, tr("Importing into ZELVO\u2026"));
    // Once posted, the import completes even if the screen is left meanwhile; a screen opened then waits
    // for it and tells how it ended.
    auto importing = scope()(ZelvoImports::post(&m_backOffice, m_businessKey, zelvoTypeId, std::move(text),
                                                std::move(lock), said, tr("Get from Tally, %1").arg(type)));
    const ZelvoImports::Outcome outcome = co_await importing;
    // Told just below, so it is taken from the untold ones; otherwise the next onInit() would tell
    // it a second time.
    ZelvoImports::instance().takeUntold(m_businessKey);
    setBusy(false);
    tell(outcome);
}
