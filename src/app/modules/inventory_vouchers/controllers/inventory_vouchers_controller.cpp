#include "inventory_vouchers_controller.h"

#include "app/utils/detached.h"

#include "app/model/tally_import_result.h"
#include "app/services/api/tally_service.h"
#include "app/services/local_storage_service.h"
#include "app/services/tally_client.h"
#include "app/utils/formatters.h"
#include "app/utils/snack_bar.h"

namespace {

QString nameOf(const std::optional<StockLocation> &location)
{
    return location ? location->name.value_or(QString()) : QString();
}

} // namespace

StockVoucherRows::StockVoucherRows(const QSet<qint64> &selected, QObject *parent)
    : QAbstractListModel(parent)
    , m_selected(selected)
{
}

void StockVoucherRows::setShown(QList<InventoryVoucher> shown)
{
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

void StockVoucherRows::selectionChanged()
{
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1), {SelectedRole});
}

int StockVoucherRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant StockVoucherRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const InventoryVoucher &voucher = m_shown.at(index.row());
    switch (role) {
    case NumberRole:
        return QStringLiteral("#") + Fmt::orDash(voucher.voucherNumber.value_or(QString()));
    case DateRole:
        return Fmt::dateText(voucher.voucherDate);
    case FromRole:
        return Fmt::orDash(nameOf(voucher.sourceLocation));
    case ToRole:
        return Fmt::orDash(nameOf(voucher.destinationLocation));
    case SourceAmountRole:
        return Fmt::amount(voucher.sourceTotalAmt);
    case DestinationAmountRole:
        return Fmt::amount(voucher.destinationTotalAmt);
    case HasIdRole:
        return voucher.id.has_value();
    case SelectedRole:
        return voucher.id && m_selected.contains(*voucher.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> StockVoucherRows::roleNames() const
{
    return {{NumberRole, "number"},
            {DateRole, "dateText"},
            {FromRole, "fromLocation"},
            {ToRole, "toLocation"},
            {SourceAmountRole, "sourceAmount"},
            {DestinationAmountRole, "destinationAmount"},
            {HasIdRole, "hasId"},
            {SelectedRole, "ticked"}};
}

InventoryVouchersController::InventoryVouchersController(QVariant argument, TallyService &tally,
                                                         LocalStorageService &storage, UserFeedback &feedback,
                                                         QObject *parent)
    : RouteController(parent)
    , m_tally(tally)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_arguments(argument.toMap())
    , m_rows(m_selected)
{
}

void InventoryVouchersController::onInit()
{
    m_businessKey = m_arguments.value(QStringLiteral("businessKey")).toString();
    m_voucherType = m_arguments.value(QStringLiteral("voucherType")).toString();
    m_startDate = m_arguments.value(QStringLiteral("startDate")).toString();
    m_endDate = m_arguments.value(QStringLiteral("endDate")).toString();
    m_voucherTypeText = m_arguments.value(QStringLiteral("selectedVoucherTypeText")).toString();
    const QVariant vouchers = m_arguments.value(QStringLiteral("vouchers"));
    if (vouchers.canConvert<QList<InventoryVoucher>>())
        m_allVouchers = vouchers.value<QList<InventoryVoucher>>(); // shared with the argument, not copied
    m_arguments.clear();
    m_rows.setShown(m_allVouchers);
    Q_EMIT shownChanged();
    detach(loadTallyTypes(), &m_feedback);
}

QString InventoryVouchersController::title() const
{
    return m_voucherTypeText.isEmpty() ? QStringLiteral("Stock vouchers") : m_voucherTypeText;
}

QString InventoryVouchersController::periodText() const
{
    return Fmt::dateText(m_startDate) + QStringLiteral(" \u2013 ") + Fmt::dateText(m_endDate);
}

QCoro::Task<> InventoryVouchersController::loadTallyTypes()
{
    try {
        const TallyClient client(m_storage.getTallyPort(m_businessKey));
        auto loading = scope()(client.voucherTypeNames());
        QStringList names = co_await loading;
        m_tallyVoucherTypes = std::move(names);
        m_tallyError.reset();
    } catch (const TallyException &e) {
        m_tallyError = e.message();
    } catch (const std::exception &) {
        co_return;
    }
    Q_EMIT tallyChanged();
}

Choices InventoryVouchersController::tallyTypeOptions() const
{
    Choices options{{QString(), QStringLiteral("Same voucher type")}};
    for (const QString &name : m_tallyVoucherTypes)
        options.append({name, name});
    return options;
}

QVariantList InventoryVouchersController::tallyTypeOptionList() const
{
    return choiceList(tallyTypeOptions());
}

void InventoryVouchersController::setSendAsType(const QString &type)
{
    if (m_sendAsType == type)
        return;
    m_sendAsType = type;
    Q_EMIT sendAsTypeChanged();
}

void InventoryVouchersController::onSearch(const QString &text)
{
    m_searchText = text;
    const QString query = text.trimmed().toLower();
    QList<InventoryVoucher> shown;
    if (query.isEmpty()) {
        shown = m_allVouchers;
    } else {
        for (const InventoryVoucher &voucher : m_allVouchers) {
            if (voucher.voucherNumber.value_or(QString()).toLower().contains(query) ||
                nameOf(voucher.sourceLocation).toLower().contains(query) ||
                nameOf(voucher.destinationLocation).toLower().contains(query))
                shown.append(voucher);
        }
    }
    // Ticks of vouchers the search hides go.
    QSet<qint64> visible;
    for (const InventoryVoucher &voucher : shown) {
        if (voucher.id)
            visible.insert(*voucher.id);
    }
    QList<qint64> kept;
    for (const qint64 id : std::as_const(m_selectedOrder)) {
        if (visible.contains(id))
            kept.append(id);
    }
    m_selectedOrder = std::move(kept);
    m_selected = QSet<qint64>(m_selectedOrder.cbegin(), m_selectedOrder.cend());
    m_rows.setShown(std::move(shown));
    Q_EMIT shownChanged();
    Q_EMIT selectionChanged(); // the count, and allSelected, which depends on what is shown
}

bool InventoryVouchersController::allSelected() const
{
    const QList<InventoryVoucher> &shown = m_rows.shown();
    if (shown.isEmpty())
        return false;
    for (const InventoryVoucher &voucher : shown) {
        if (!voucher.id || !m_selected.contains(*voucher.id))
            return false;
    }
    return true;
}

void InventoryVouchersController::select(qint64 id)
{
    if (!m_selected.contains(id)) {
        m_selected.insert(id);
        m_selectedOrder.append(id);
    }
}

void InventoryVouchersController::toggle(qint64 id)
{
    if (m_selected.contains(id)) {
        m_selected.remove(id);
        m_selectedOrder.removeOne(id);
    } else {
        select(id);
    }
    m_rows.selectionChanged();
    Q_EMIT selectionChanged();
}

void InventoryVouchersController::toggleAt(int row)
{
    if (row < 0 || row >= m_rows.shown().size())
        return;
    if (const std::optional<qint64> id = m_rows.shown().at(row).id)
        toggle(*id);
}

void InventoryVouchersController::toggleAll()
{
    if (allSelected()) {
        m_selected.clear();
        m_selectedOrder.clear();
    } else {
        for (const InventoryVoucher &voucher : m_rows.shown()) {
            if (voucher.id)
                select(*voucher.id);
        }
    }
    m_rows.selectionChanged();
    Q_EMIT selectionChanged();
}

void InventoryVouchersController::clearSelection()
{
    m_selected.clear();
    m_selectedOrder.clear();
    m_rows.selectionChanged();
    Q_EMIT selectionChanged();
}

void InventoryVouchersController::setSending(bool sending)
{
    m_isSending = sending;
    Q_EMIT isSendingChanged();
}

void InventoryVouchersController::send()
{
    detach(sendToTally(), &m_feedback);
}

QCoro::Task<> InventoryVouchersController::sendToTally()
{
    const CustomSnackBar snack(m_feedback);
    if (m_isSending)
        co_return;
    if (m_selectedOrder.isEmpty()) {
        snack.error(QStringLiteral("Tick the vouchers you want to send."),
                    QStringLiteral("Nothing selected"));
        co_return;
    }
    const QList<qint64> ids = m_selectedOrder;
    setSending(true);
    QString xml;
    try {
        auto preparing = scope()(
            m_tally.getVoucherXml(m_voucherType, m_startDate, m_endDate, m_businessKey, ids, m_sendAsType));
        xml = co_await preparing;
    } catch (const std::exception &e) {
        snack.error(QString::fromUtf8(e.what()), QStringLiteral("Could not prepare vouchers"));
        setSending(false);
        co_return;
    }
    setSending(false);
    if (xml.trimmed().isEmpty()) {
        snack.error(QStringLiteral("ZELVO returned no data for the selection."),
                    QStringLiteral("Empty file"));
        co_return;
    }
    const QString noun = ids.size() == 1 ? QStringLiteral("voucher") : QStringLiteral("vouchers");
    auto asking =
        scope()(confirmDialog(m_feedback, QStringLiteral("Send to Tally?"),
                              QStringLiteral("%1 %2 will be created in Tally.").arg(ids.size()).arg(noun),
                              QStringLiteral("Send"), QStringLiteral("upload")));
    const bool confirmed = co_await asking;
    if (!confirmed || m_isSending) // (a second press while the question was open sends once)
        co_return;

    setSending(true);
    std::optional<TallyImportResult> result;
    try {
        // A client for this send: the port is the one last saved in Settings.
        const TallyClient client(m_storage.getTallyPort(m_businessKey));
        auto importing = scope()(client.import(std::move(xml)));
        TallyImportResult imported = co_await importing;
        result = std::move(imported);
    } catch (const TallyException &e) {
        snack.error(e.message(), QStringLiteral("Tally"));
    } catch (const std::exception &) {
        setSending(false);
        throw; // unexpected: said by the task's runner
    }
    setSending(false);
    if (!result)
        co_return;
    clearSelection();
    auto showing = scope()(m_feedback.showImportResult(*result));
    co_await showing;
}
