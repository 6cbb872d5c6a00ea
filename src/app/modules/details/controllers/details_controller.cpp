#include "details_controller.h"

#include "app/utils/detached.h"

#include "app/services/voucher_references.h"

#include "app/services/presence.h"

#include "app/model/inventory_vouchers.h"
#include "app/model/voucher.h"
#include "app/modules/vouchers/controllers/voucher_rows.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/api/tally_service.h"
#include "app/services/local_storage_service.h"
#include "app/services/tally_client.h"
#include "app/services/writes_in_flight.h"
#include "app/utils/formatters.h"
#include "app/utils/json.h"
#include "app/utils/period.h"
#include "app/utils/snack_bar.h"
#include "app/utils/worker.h"

#include <memory>

namespace {

QDate firstOfThisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

QString apiDate(const QDate &date)
{
    return Fmt::apiDate(date.startOfDay());
}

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

DetailsController::DetailsController(QString businessKey, TallyService &tally, LocalStorageService &storage,
                                     UserFeedback &feedback, Navigator &navigator, QObject *parent)
    : RouteController(parent)
    , m_businessKey(std::move(businessKey))
    , m_tally(tally)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_navigator(navigator)
{
}

void DetailsController::onInit()
{
    m_fromDate = firstOfThisMonth();
    m_toDate = QDate::currentDate();
    Q_EMIT formChanged();
    detach(load(), &m_feedback);
}

QCoro::Task<> DetailsController::load()
{
    m_isLoading = true;
    Q_EMIT isLoadingChanged();
    m_loadError.clear();
    Q_EMIT loadErrorChanged();

    // Both lists are asked for at once; each is awaited whatever the other did, so neither request is
    // left running without its caller.
    auto types = scope()(m_tally.getVoucherTypes(m_businessKey));
    auto groups = scope()(m_tally.getStockGroups(m_businessKey));
    QString failure;
    QList<VoucherTypes> voucherTypes;
    QList<StockGroup> stockGroups;
    try {
        voucherTypes = co_await types;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    try {
        stockGroups = co_await groups;
    } catch (const std::exception &e) {
        if (failure.isNull())
            failure = errorText(e);
    }
    if (failure.isNull()) {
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

void DetailsController::reload()
{
    if (!m_isLoading)
        detach(load(), &m_feedback);
}

void DetailsController::reset()
{
    m_voucherTypeId.reset();
    m_stockGroupId.clear();
    m_fromDate = firstOfThisMonth();
    m_toDate = QDate::currentDate();
    Q_EMIT formChanged();
    setLastResult(std::nullopt);
}

void DetailsController::setFrom(QDate date)
{
    period::setStart(m_fromDate, m_toDate, date);
    Q_EMIT formChanged();
}

void DetailsController::setTo(QDate date)
{
    period::setEnd(m_fromDate, m_toDate, date);
    Q_EMIT formChanged();
}

void DetailsController::clearDates()
{
    m_fromDate.reset();
    m_toDate.reset();
    Q_EMIT formChanged();
}

void DetailsController::setVoucherTypeId(std::optional<QString> id)
{
    m_voucherTypeId = std::move(id);
    Q_EMIT formChanged();
}

void DetailsController::chooseVoucherType(const QVariant &id)
{
    const QString text = id.toString();
    setVoucherTypeId(id.isValid() && !id.isNull() && !text.isEmpty() ? std::optional<QString>(text)
                                                                     : std::nullopt);
}

void DetailsController::chooseStockGroup(const QString &id)
{
    m_stockGroupId = id;
    Q_EMIT formChanged();
}

QVariant DetailsController::voucherTypeIdValue() const
{
    return m_voucherTypeId ? QVariant(*m_voucherTypeId) : QVariant();
}

std::optional<QString> DetailsController::validate() const
{
    if (!m_voucherTypeId)
        return tr("Please select a voucher type.");
    if (!m_fromDate || !m_toDate)
        return tr("Please select both dates.");
    return std::nullopt;
}

DetailsController::Options DetailsController::voucherOptions() const
{
    return optionsOf(m_voucherTypes);
}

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

DetailsController::Selection DetailsController::selection() const
{
    return Selection{m_voucherTypeId.value_or(QString()), voucherTypeText(), m_stockGroupId,
                     m_fromDate.value_or(QDate()), m_toDate.value_or(QDate())};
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

QCoro::Task<> DetailsController::viewVouchers()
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
            scope()(m_tally.getVoucherListing(chosen.voucherTypeId, apiDate(chosen.from), apiDate(chosen.to),
                                              m_businessKey, chosen.stockGroupId));
        VoucherListing listing = co_await fetching;
        if (const std::optional<QString> failure = listingFailure(listing.head)) {
            snack.error(*failure, tr("No vouchers"));
        } else {
            QVariantMap arguments{{QStringLiteral("businessKey"), m_businessKey},
                                  {QStringLiteral("startDate"), apiDate(chosen.from)},
                                  {QStringLiteral("endDate"), apiDate(chosen.to)},
                                  {QStringLiteral("voucherType"), chosen.voucherTypeId},
                                  {QStringLiteral("selectedVoucherTypeText"), chosen.voucherTypeText}};
            // Tens of thousands of records are made on a worker and handed on without a copy.
            if (listing.inventory) {
                arguments.insert(QStringLiteral("vouchers"),
                                 QVariant::fromValue(std::move(listing.stockVouchers)));
                m_navigator.push(Routes::inventoryVouchers, arguments);
            } else {
                auto preparing = scope()(Worker::run([vouchers = std::move(listing.vouchers)]() mutable {
                    return VoucherRows::prepare(std::move(vouchers));
                }));
                VoucherRows::Listing vouchers = co_await preparing;
                arguments.insert(QStringLiteral("vouchers"), QVariant::fromValue(std::move(vouchers)));
                m_navigator.push(Routes::vouchers, arguments);
            }
        }
    } catch (const std::exception &e) {
        snack.error(errorText(e), tr("Could not fetch vouchers"));
    }
    setFetching(false);
}

QCoro::Task<> DetailsController::sendAllToTally()
{
    const CustomSnackBar snack(m_feedback);
    if (const std::optional<QString> problem = validate()) {
        snack.error(*problem, tr("Check the form"));
        co_return;
    }
    const Selection chosen = selection();
    setFetching(true);
    QString xml;
    Presence presence;
    qsizetype listed = 0;
    bool inventory = false;
    QList<std::shared_ptr<Voucher>> listedVouchers;
    // A client for this send: the port and company last saved in Settings.
    const TallyClient client = m_storage.tallyClient(m_businessKey);
    try {
        // The period's vouchers (of the stock group when one is chosen) first, then which of them Tally
        // already holds: only the others are asked for and sent, so a second press creates nothing twice.
        auto listing =
            scope()(m_tally.getVoucherListing(chosen.voucherTypeId, apiDate(chosen.from), apiDate(chosen.to),
                                              m_businessKey, chosen.stockGroupId));
        VoucherListing reply = co_await listing;
        if (const std::optional<QString> failure = listingFailure(reply.head))
            throw ApiException(*failure);
        inventory = reply.inventory;
        auto reading = scope()(Worker::run(
            [reply = std::move(reply)]() mutable { return PeriodListing::from(std::move(reply)); }));
        PeriodListing period = co_await reading;
        listed = period.ids.size();
        listedVouchers = period.vouchers;
        if (listed > 0) {
            auto checking = scope()(checkPresence(client, chosen.voucherTypeText, std::move(period)));
            Presence found = co_await checking;
            presence = std::move(found);
        }
        if (!presence.missingIds.isEmpty()) {
            auto fetching =
                scope()(m_tally.getVoucherXml(chosen.voucherTypeId, apiDate(chosen.from), apiDate(chosen.to),
                                              m_businessKey, presence.missingIds));
            xml = co_await fetching;
        }
    } catch (const TallyException &e) {
        snack.error(e.message(), tr("Tally"));
        setFetching(false);
        co_return;
    } catch (const std::exception &e) {
        snack.error(errorText(e), tr("Could not fetch vouchers"));
        setFetching(false);
        co_return;
    }
    setFetching(false);
    if (listed > 0 && presence.missingIds.isEmpty()) {
        snack.info(tr("All %1 already in Tally.").arg(listed), tr("Nothing to send"));
        co_return;
    }
    if (listed == 0 || xml.trimmed().isEmpty()) {
        snack.info(tr("ZELVO returned no vouchers for this selection."), tr("Nothing to send"));
        co_return;
    }

    QString question = tr("%1 vouchers from %2 to %3 will be created in Tally.")
                           .arg(chosen.voucherTypeText, Fmt::date(chosen.from.startOfDay()),
                                Fmt::date(chosen.to.startOfDay()));
    if (!chosen.stockGroupId.isEmpty()) {
        for (const auto &[value, label] : stockGroupOptions()) {
            if (value == chosen.stockGroupId)
                question = QStringLiteral(
                               "%1 vouchers of the stock group %2 from %3 to %4 will be created in Tally.")
                               .arg(chosen.voucherTypeText, label, Fmt::date(chosen.from.startOfDay()),
                                    Fmt::date(chosen.to.startOfDay()));
        }
    }
    if (presence.held > 0) {
        question += tr(" %1 of the %2 are already in Tally and are left out.").arg(presence.held).arg(listed);
    }
    // The last send of this selection reached Tally whole and was never answered: Tally may still be
    // importing it, so what it holds is not yet known.
    const QString sendKey = QStringList{m_businessKey, chosen.voucherTypeId, apiDate(chosen.from),
                                        apiDate(chosen.to), chosen.stockGroupId}
                                .join(QLatin1Char('|'));
    const bool unanswered = WritesInFlight::instance().unanswered(sendKey);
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

    setLastResult(std::nullopt);
    setSending(true);
    try {
        // The references of what Tally creates, and of what it held without one, are stored with the
        // import (accounting vouchers: stock vouchers keep none); leaving the screen does not cut them off.
        VoucherImport plan{.xml = std::move(xml),
                           .typeName = chosen.voucherTypeText,
                           .sent = inventory ? QList<std::shared_ptr<Voucher>>() : presence.missing,
                           .storeReferences = !inventory && m_storage.getRequireDataFromTally(),
                           .healed = {},
                           .service = &m_tally,
                           .businessKey = m_businessKey,
                           .progress = {}};
        StoredReferences leftOut;
        if (plan.storeReferences)
            plan.healed = pickReferences(listedVouchers, presence.answers, leftOut, presence.unreferenced);
        auto sending = scope()(importAndStore(client, std::move(plan)));
        SentToTally sent = co_await sending;
        const TallyImportResult &result = sent.result;
        setLastResult(result);
        QString summary = result.summary();
        if (presence.held > 0)
            summary += QStringLiteral(" \u00B7 ") + presence.heldText();
        sent.references.addLeftOut(leftOut);
        if (const QString notSaved = referencesNotSavedText(sent); !notSaved.isEmpty())
            summary += QStringLiteral(" \u2013 ") + notSaved;
        WritesInFlight::instance().setUnanswered(sendKey, false); // Tally answered for these
        if (result.isClean() && !sent.referencesFailure)
            snack.success(summary, tr("Sent to Tally"));
        else if (result.isClean())
            snack.error(summary, tr("Sent to Tally, references not saved"));
        else
            snack.error(summary, tr("Tally reported problems"));
    } catch (const TallyException &e) {
        if (e.unanswered())
            WritesInFlight::instance().setUnanswered(sendKey, true);
        snack.error(e.message(), tr("Tally"));
    } catch (const std::exception &) {
        setSending(false);
        throw; // unexpected: said by the task's runner
    }
    setSending(false);
}
