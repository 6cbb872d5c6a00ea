/*
 * Runs one company's form for sending vouchers to Tally: it loads the two choice lists from the
 * back office, holds the chosen type, stock group and period, and then either opens the period's
 * vouchers on another screen or sends them to Tally. Both actions are detached coroutines that
 * call validate() first and then copy the form with selection(), so the form values used after a
 * wait come from that copy. Sending goes from prepareSend through a question to the user to
 * sendPrepared, and the prepared batch is moved along that path. Changes reach the screen through
 * the notify signals.
 */
#include "details_controller.h"

#include "app/utils/detached.h"

#include "app/model/inventory_vouchers.h"
#include "app/model/voucher.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/sync/voucher_send.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/formatters.h"
#include "app/utils/json.h"
#include "app/utils/period.h"
#include "app/utils/snack_bar.h"
#include "app/utils/worker.h"

#include <memory>

namespace {

// With today as the end, this gives the default period. On the 17th it runs from the 1st to the
// 17th; on the 1st both ends are the same day.
QDate firstOfThisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

// startOfDay() gives the first moment of the day that exists in local time, so a day whose
// midnight is skipped by a clock change still formats as that day.
QString apiDate(const QDate &date)
{
    return Fmt::apiDate(date.startOfDay());
}

// Keeps the order of the records. One without an id is left out, as there would be no value to
// send for it; one without a name stays, with an empty label. Records 7 "Sales", no id "Other" and
// 9 without a name give {"7", "Sales"} and {"9", ""}.
template <typename Record> DetailsController::Options optionsOf(const QList<Record> &records)
{
    DetailsController::Options options;
    options.reserve(records.size());
    for (const Record &record : records) {
        if (record.id)
            options.append({QString::number(*record.id), record.name.value_or(QString())});
    }
    return options;
}

// What a voucher listing that does not say "status": true reports instead; nothing for a good one.
std::optional<QString> listingFailure(const ordered_json &reply)
{
    return TallyService::listingRefused(
        reply, TallyService::adviseRetry(DetailsController::tr("Failed to fetch vouchers.")));
}

} // namespace

// The services, the feedback and the navigator are kept as references, so they must outlive the
// controller. Nothing is requested here; that waits for onInit().
DetailsController::DetailsController(QString businessKey, TallyService &backOffice,
                                     LocalStorageService &storage, UserFeedback &feedback,
                                     Navigator &navigator, QObject *parent)
    : RouteController(parent)
    , m_businessKey(std::move(businessKey))
    , m_backOffice(backOffice)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_lastOutcome(feedback)
    , m_navigator(navigator)
{
}

// Fills in the period before the lists are asked for, so the form has its dates while load() is
// still running. Both ends are written straight into the fields and announced by one signal.
void DetailsController::onInit()
{
    m_period.from = firstOfThisMonth();
    m_period.to = QDate::currentDate();
    Q_EMIT formChanged();
    detach(load(), &m_feedback);
}

// Takes both lists or neither: the answers land in locals, and the members change only when both
// requests succeeded. m_isLoading is already true from construction, so the screen counts as
// loading even before this runs.
Task<> DetailsController::load()
{
    m_isLoading = true;
    Q_EMIT isLoadingChanged();
    // The old error goes before the requests do, so a retry does not show the last failure while
    // it waits.
    m_loadError.clear();
    Q_EMIT loadErrorChanged();

    // Both lists are asked for at once; each is awaited whatever the other did, so neither request is
    // left running without its caller.
    auto types = scope()(m_backOffice.getVoucherTypes(m_businessKey));
    auto groups = scope()(m_backOffice.getStockGroups(m_businessKey));
    // A null string stands for "no failure yet"; an empty text that is not null would still count
    // as a failure.
    QString failure;
    QList<VoucherType> voucherTypes;
    QList<StockGroup> stockGroups;
    try {
        voucherTypes = co_await types;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    try {
        stockGroups = co_await groups;
    } catch (const std::exception &e) {
        // The first failure is the one told: when both requests fail, the message of the voucher
        // types stays.
        if (failure.isNull())
            failure = errorText(e);
    }
    if (failure.isNull()) {
        // Both lists are replaced before the one signal, so a reader of listsChanged never sees
        // new voucher types beside old stock groups.
        m_voucherTypes = std::move(voucherTypes);
        m_stockGroups = std::move(stockGroups);
        Q_EMIT listsChanged();
    } else {
        m_loadError = failure; // the lists keep what they held
        Q_EMIT loadErrorChanged();
    }
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
}

// Ignored while a load is running, so two loads do not overlap and overwrite each other's flag,
// error and lists.
void DetailsController::reload()
{
    if (!m_isLoading)
        detach(load(), &m_feedback);
}

// Puts the form back to what onInit() gave it and drops the last import result. The loaded lists
// stay, and so does lastOutcome, which stands until the next send starts.
void DetailsController::reset()
{
    m_voucherTypeId.reset();
    m_stockGroupId.clear();
    m_period.from = firstOfThisMonth();
    m_period.to = QDate::currentDate();
    Q_EMIT formChanged();
    setLastResult(std::nullopt);
}

// The one signal serves both dates, so a view rereads the end date too when the start is set.
void DetailsController::setFrom(QDate date)
{
    m_period.setFrom(date);
    Q_EMIT formChanged();
}

void DetailsController::setTo(QDate date)
{
    m_period.setTo(date);
    Q_EMIT formChanged();
}

void DetailsController::clearDates()
{
    m_period.clear();
    Q_EMIT formChanged();
}

// The id is not checked against the loaded list, which is why voucherTypeText() allows for an id
// it cannot find.
void DetailsController::setVoucherTypeId(std::optional<QString> id)
{
    m_voucherTypeId = std::move(id);
    Q_EMIT formChanged();
}

// Undefined, null and an empty string from QML all become "nothing chosen". Were an empty id
// stored instead, validate() would accept it, as it only asks whether there is a value. The number
// 12 is stored as "12".
void DetailsController::chooseVoucherType(const QVariant &id)
{
    const QString text = id.toString();
    setVoucherTypeId(id.isValid() && !id.isNull() && !text.isEmpty() ? std::optional<QString>(text)
                                                                     : std::nullopt);
}

// An empty id is a valid choice here: it means all stock groups.
void DetailsController::chooseStockGroup(const QString &id)
{
    m_stockGroupId = id;
    Q_EMIT formChanged();
}

// No choice goes out as an invalid QVariant, not as an empty string; chooseVoucherType() turns it
// back into no choice.
QVariant DetailsController::voucherTypeIdValue() const
{
    return m_voucherTypeId ? QVariant(*m_voucherTypeId) : QVariant();
}

// Gives the first problem found, or nothing when the form can be used. The stock group is not
// checked, since leaving it empty is allowed. Call it before selection(), which would pass a
// missing voucher type on as an empty string.
std::optional<QString> DetailsController::validate() const
{
    if (!m_voucherTypeId)
        return tr("Please select a voucher type.");
    if (!m_period.isWhole())
        return tr("Please select both dates.");
    return std::nullopt;
}

DetailsController::Options DetailsController::voucherOptions() const
{
    return optionsOf(m_voucherTypes);
}

// The entry put in front has the empty id, the same value m_stockGroupId has in a fresh or reset
// form, so that form matches "All stock groups".
DetailsController::Options DetailsController::stockGroupOptions() const
{
    Options options{{QString(), tr("All stock groups")}};
    options.append(optionsOf(m_stockGroups));
    return options;
}

QVariantList DetailsController::voucherOptionList() const
{
    return choiceList(voucherOptions());
}

QVariantList DetailsController::stockGroupOptionList() const
{
    return choiceList(stockGroupOptions());
}

// Looks the id up in the list as it is now. The text is empty when nothing is chosen, and also
// when the chosen id is not in the list, for instance after a reload that no longer brought it.
QString DetailsController::voucherTypeText() const
{
    if (!m_voucherTypeId)
        return QString();
    for (const auto &[value, label] : voucherOptions()) {
        if (value == *m_voucherTypeId)
            return label;
    }
    return QString();
}

QVariant DetailsController::lastResultValue() const
{
    return m_lastResult ? QVariant::fromValue(*m_lastResult) : QVariant();
}

// The type's name is looked up now and kept with its id, so a reload during a fetch cannot change
// the name shown in the question or handed to the next screen.
DetailsController::Selection DetailsController::selection() const
{
    return Selection{m_voucherTypeId.value_or(QString()), voucherTypeText(), m_stockGroupId,
                     m_period.fromValue(), m_period.toValue()};
}

void DetailsController::setFetching(bool fetching)
{
    m_isFetching = fetching;
    Q_EMIT isFetchingChanged();
}

void DetailsController::setSending(bool sending)
{
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

void DetailsController::setLastResult(std::optional<TallyImportResult> result)
{
    m_lastResult = std::move(result);
    Q_EMIT lastResultChanged();
}

void DetailsController::view()
{
    detach(viewVouchers(), &m_feedback);
}

void DetailsController::sendAll()
{
    detach(sendAllToTally(), &m_feedback);
}

// Fetches the listing and opens one of two screens with its records. Failures after the form check
// are caught here and shown as a message, so the flag is lowered at the end whichever way the
// fetch went.
Task<> DetailsController::viewVouchers()
{
    const CustomSnackBar snack(m_feedback);
    if (const std::optional<QString> problem = validate()) {
        snack.error(*problem, tr("Check the form"));
        co_return;
    }
    const Selection chosen = selection();
    setFetching(true);
    try {
        auto fetching =
            scope()(m_backOffice.getVoucherListing(chosen.voucherTypeId, apiDate(chosen.from),
                                                   apiDate(chosen.to), m_businessKey, chosen.stockGroupId));
        VoucherListing listing = co_await fetching;
        // An answer that arrived and could be read may still be a refusal, which the listing's own
        // members tell; it is checked before any record is used.
        if (const std::optional<QString> failure = listingFailure(listing.head)) {
            snack.error(*failure, tr("No vouchers"));
        } else {
            QVariantMap arguments{{QStringLiteral("businessKey"), m_businessKey},
                                  {QStringLiteral("startDate"), apiDate(chosen.from)},
                                  {QStringLiteral("endDate"), apiDate(chosen.to)},
                                  {QStringLiteral("voucherType"), chosen.voucherTypeId},
                                  {QStringLiteral("selectedVoucherTypeText"), chosen.voucherTypeText}};
            // Tens of thousands of records, made on a worker, are handed on without a copy.
            if (listing.inventory) {
                // The list's type differs by branch, though the argument has the same name: the
                // inventory route gets InventoryVoucher values, the other one shared pointers to
                // Voucher. Route and list must be changed together.
                arguments.insert(QStringLiteral("vouchers"),
                                 QVariant::fromValue(std::move(listing.stockVouchers)));
                m_navigator.push(Routes::inventoryVouchers, arguments);
            } else {
                arguments.insert(QStringLiteral("vouchers"),
                                 QVariant::fromValue(std::move(listing.vouchers)));
                m_navigator.push(Routes::vouchers, arguments);
            }
        }
    } catch (const std::exception &e) {
        snack.error(errorText(e), tr("Could not fetch vouchers"));
    }
    setFetching(false);
}

// Prepares the send, settles the cases with nothing to create, asks the user and then sends. Form
// errors are shown in passing; from there on the result goes to m_lastOutcome, where it stays
// visible.
Task<> DetailsController::sendAllToTally()
{
    const CustomSnackBar snack(m_feedback);
    if (const std::optional<QString> problem = validate()) {
        snack.error(*problem, tr("Check the form"));
        co_return;
    }
    const Selection chosen = selection();
    // Cleared only once the form is accepted, so a press on an incomplete form leaves the last
    // outcome standing.
    m_lastOutcome.clear();
    // A client for this send: the port and company last saved in Settings.
    const TallyClient client = m_storage.tallyClient(m_businessKey);
    // The period's vouchers (of the stock group when one is chosen) less those Tally already holds: a
    // second press creates nothing twice.
    SendOrder order{.service = &m_backOffice,
                    .businessKey = m_businessKey,
                    .typeId = chosen.voucherTypeId,
                    .typeName = chosen.voucherTypeText,
                    .from = apiDate(chosen.from),
                    .to = apiDate(chosen.to),
                    .stockGroupId = chosen.stockGroupId,
                    .sendAs = {},
                    .storeReferences = m_storage.getRequireDataFromTally(),
                    .refusedWords = TallyService::adviseRetry(tr("Failed to fetch vouchers."))};
    setFetching(true);
    // Declared outside the try block because the steps below need it, while these handlers are to
    // speak for the preparation only.
    PreparedSend prepared;
    try {
        auto preparing = scope()(prepareSend(client, std::move(order), scope().stopToken()));
        PreparedSend ready = co_await preparing;
        prepared = std::move(ready);
    } catch (const TallyException &e) {
        // A failure of Tally is told under its own title; other failures count as a failed fetch.
        // A handler may co_return but not co_await, so nothing here can wait.
        m_lastOutcome.error(e.message(), tr("Tally"));
        setFetching(false);
        co_return;
    } catch (const std::exception &e) {
        m_lastOutcome.error(errorText(e), tr("Could not fetch vouchers"));
        setFetching(false);
        co_return;
    }
    setFetching(false);
    switch (prepared.state) {
    case PreparedSend::State::refused:
        m_lastOutcome.error(prepared.refusal, tr("Could not fetch vouchers"));
        co_return;
    case PreparedSend::State::nothingListed:
    case PreparedSend::State::nothingReturned:
        m_lastOutcome.info(tr("ZELVO returned no vouchers for this selection."), tr("Nothing to send"));
        co_return;
    case PreparedSend::State::allHeld:
    case PreparedSend::State::ready:
        break;
    }

    // With 12 vouchers listed and all 12 held, the run ends in this block without a question.
    if (prepared.state == PreparedSend::State::allHeld) {
        // Nothing to ask: only the references of what Tally held without one are stored.
        const QString all = tr("All %1 already in Tally").arg(prepared.listed);
        // The text above is made first because the batch is moved into sendPrepared here and must
        // not be read afterwards.
        if (!prepared.healed.isEmpty()) {
            setSending(true);
            auto storing = scope()(sendPrepared(client, std::move(prepared)));
            const SendOutcome outcome = co_await storing;
            setSending(false);
            if (outcome.sent.referencesFailure) {
                m_lastOutcome.error(
                    tr("%1, but references not saved: %2").arg(all, *outcome.sent.referencesFailure),
                    tr("References not saved"));
                co_return;
            }
        }
        m_lastOutcome.info(all + QLatin1Char('.'), tr("Nothing to send"));
        co_return;
    }

    QString question = tr("%1 vouchers from %2 to %3 will be created in Tally.")
                           .arg(chosen.voucherTypeText, Fmt::date(chosen.from.startOfDay()),
                                Fmt::date(chosen.to.startOfDay()));
    if (!chosen.stockGroupId.isEmpty()) {
        // The selection carries only the group's id, so its name is looked up for the question.
        for (const auto &[value, label] : stockGroupOptions()) {
            if (value == chosen.stockGroupId)
                question = QStringLiteral(
                               "%1 vouchers of the stock group %2 from %3 to %4 will be created in Tally.")
                               .arg(chosen.voucherTypeText, label, Fmt::date(chosen.from.startOfDay()),
                                    Fmt::date(chosen.to.startOfDay()));
        }
    }
    // With 40 listed and 15 held, the question adds that 15 of the 40 are left out.
    if (prepared.held > 0) {
        question += tr(" %1 of the %2 are already in Tally and are left out.")
                        .arg(prepared.held)
                        .arg(prepared.listed);
    }
    // The last send of this selection reached Tally whole and was never answered: Tally may still be
    // importing it, so what it holds is not yet known.
    const bool unanswered = prepared.lastUnanswered;
    if (unanswered)
        question += tr(" Tally did not answer when these vouchers were last sent: it may have imported them "
                       "meanwhile, and they would be created again. Check Tally before sending again.");
    auto asking = scope()(
        confirmDialog(m_feedback, tr("Send to Tally?"),
                      question + QStringLiteral("\n\n") + tr("To Tally: %1").arg(client.destination()),
                      tr("Send"), QStringLiteral("upload"), unanswered));
    const bool confirmed = co_await asking;
    if (!confirmed)
        co_return;

    // The earlier result goes only after the user has said yes; a declined question leaves it on
    // the screen.
    setLastResult(std::nullopt);
    setSending(true);
    try {
        // The references of what Tally creates, and of what it held without one, are stored with the
        // import (accounting vouchers: stock vouchers keep none); leaving the screen does not cut them off.
        auto sending = scope()(sendPrepared(client, std::move(prepared)));
        const SendOutcome outcome = co_await sending;
        // A reference into outcome, which lives to the end of this block; setLastResult() gets its
        // own copy.
        const TallyImportResult &result = outcome.sent.result;
        setLastResult(result);
        QString summary = outcome.summary();
        if (const QString notSaved = outcome.notSavedText(); !notSaved.isEmpty())
            summary += QStringLiteral(" \u2013 ") + notSaved;
        // The order decides the title. A clean import with its references saved is a success, a
        // clean one without them is an error that still says the vouchers were sent, and an import
        // with problems is told as such whether or not the references were saved.
        if (result.isClean() && !outcome.sent.referencesFailure)
            m_lastOutcome.success(summary, tr("Sent to Tally"));
        else if (result.isClean())
            m_lastOutcome.error(summary, tr("Sent to Tally, references not saved"));
        else
            m_lastOutcome.error(summary, tr("Tally reported problems"));
    } catch (const TallyException &e) {
        m_lastOutcome.error(e.message(), tr("Tally"));
    } catch (const std::exception &) {
        // The flag is lowered here as well, since rethrowing skips the line after the block.
        setSending(false);
        throw; // unexpected: said by the task's runner
    }
    setSending(false);
}
