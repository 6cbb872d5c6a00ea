#include "voucher_rows.h"

#include "app/utils/formatters.h"

namespace {

QString nameOf(const std::optional<VoucherLedger> &ledger)
{
    return ledger ? ledger->name.value_or(QString()) : QString();
}

} // namespace

VoucherRows::VoucherRows(QObject *parent)
    : QAbstractListModel(parent)
{
}

void VoucherRows::setVouchers(QList<std::shared_ptr<Voucher>> vouchers)
{
    beginResetModel();
    m_all = std::move(vouchers);
    m_searchText.clear();
    m_searchText.reserve(static_cast<std::size_t>(m_all.size()));
    for (const std::shared_ptr<Voucher> &voucher : std::as_const(m_all)) {
        // A newline never occurs in a query, so no match can span two of the texts.
        m_searchText.push_back((voucher->voucherNumber.value_or(QString()) + QLatin1Char('\n') +
                                nameOf(voucher->debitLedger) + QLatin1Char('\n') +
                                nameOf(voucher->creditLedger))
                                   .toLower());
    }
    m_shown.clear();
    m_shown.reserve(static_cast<std::size_t>(m_all.size()));
    m_rowOfId.clear();
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        m_shown.push_back(i);
        if (m_all.at(i)->id)
            m_rowOfId.insert(*m_all.at(i)->id, i);
    }
    m_selected.clear();
    m_order.clear();
    endResetModel();
}

bool VoucherRows::applyFilters(const Filters &filters)
{
    const QString query = filters.search.trimmed().toLower();
    bool staffOk = false;
    const qint64 staffId = filters.staffId.toLongLong(&staffOk);
    std::vector<qsizetype> shown;
    shown.reserve(static_cast<std::size_t>(m_all.size()));
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const Voucher &voucher = *m_all.at(i);
        if (!filters.staffId.isEmpty() && (!staffOk || voucher.userId != staffId))
            continue;
        if (!query.isEmpty() && !m_searchText[static_cast<std::size_t>(i)].contains(query))
            continue;
        if (filters.inTally && voucher.inTally != filters.inTally)
            continue;
        shown.push_back(i);
    }

    beginResetModel();
    m_shown = std::move(shown);
    m_rowOfId.clear();
    m_rowOfId.reserve(static_cast<qsizetype>(m_shown.size()));
    for (std::size_t row = 0; row < m_shown.size(); ++row) {
        if (const std::optional<qint64> id = m_all.at(m_shown[row])->id)
            m_rowOfId.insert(*id, static_cast<qsizetype>(row));
    }
    endResetModel();

    // Ticks of vouchers the filters hide go.
    QList<qint64> kept;
    kept.reserve(m_order.size());
    for (const qint64 id : std::as_const(m_order)) {
        if (m_rowOfId.contains(id))
            kept.append(id);
    }
    if (kept.size() == m_order.size())
        return false;
    m_order = std::move(kept);
    m_selected = QSet<qint64>(m_order.cbegin(), m_order.cend());
    return true;
}

bool VoucherRows::allSelected() const
{
    if (m_shown.empty())
        return false;
    for (const qsizetype i : m_shown) {
        const std::optional<qint64> &id = m_all.at(i)->id;
        if (!id || !m_selected.contains(*id))
            return false;
    }
    return true;
}

void VoucherRows::toggle(qint64 id)
{
    if (m_selected.remove(id)) {
        m_order.removeOne(id);
    } else {
        m_selected.insert(id);
        m_order.append(id);
    }
    rowOfIdChanged(id);
}

void VoucherRows::toggleAll()
{
    if (allSelected()) {
        m_selected.clear();
        m_order.clear();
    } else {
        for (const qsizetype i : m_shown) {
            const std::optional<qint64> &id = m_all.at(i)->id;
            if (id && !m_selected.contains(*id)) {
                m_selected.insert(*id);
                m_order.append(*id);
            }
        }
    }
    rowsChanged({SelectedRole});
}

void VoucherRows::unselect(const QList<qint64> &ids)
{
    const QSet<qint64> going(ids.cbegin(), ids.cend());
    QList<qint64> kept;
    for (const qint64 id : std::as_const(m_order)) {
        if (!going.contains(id))
            kept.append(id);
    }
    m_order = std::move(kept);
    m_selected = QSet<qint64>(m_order.cbegin(), m_order.cend());
    rowsChanged({SelectedRole});
}

void VoucherRows::statusesChanged()
{
    rowsChanged({StatusRole});
}

void VoucherRows::rowsChanged(const QList<int> &roles)
{
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1), roles);
}

void VoucherRows::rowOfIdChanged(qint64 id)
{
    const auto row = m_rowOfId.constFind(id);
    if (row != m_rowOfId.cend())
        Q_EMIT dataChanged(index(static_cast<int>(*row)), index(static_cast<int>(*row)), {SelectedRole});
}

int VoucherRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant VoucherRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= m_shown.size())
        return {};
    const Voucher &voucher = *shownAt(index.row());
    switch (role) {
    case NumberRole:
        return QStringLiteral("#") + Fmt::orDash(voucher.voucherNumber.value_or(QString()));
    case DateRole:
        return Fmt::dateText(voucher.voucherDate);
    case DebitRole:
        return Fmt::orDash(nameOf(voucher.debitLedger));
    case CreditRole:
        return Fmt::orDash(nameOf(voucher.creditLedger));
    case AmountRole:
        return Fmt::amount(voucher.amount);
    case StaffRole:
        return Fmt::orDash(voucher.user ? voucher.user->name.value_or(QString()) : QString());
    case StatusRole:
        // "yes", "no", or "" while not determined.
        return voucher.inTally ? (*voucher.inTally ? QStringLiteral("yes") : QStringLiteral("no"))
                               : QString();
    case HasIdRole:
        return voucher.id.has_value();
    case SelectedRole:
        return voucher.id && m_selected.contains(*voucher.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> VoucherRows::roleNames() const
{
    return {{NumberRole, "number"},       {DateRole, "dateText"},     {DebitRole, "debitLedger"},
            {CreditRole, "creditLedger"}, {AmountRole, "amountText"}, {StaffRole, "staff"},
            {StatusRole, "status"},       {HasIdRole, "hasId"},       {SelectedRole, "ticked"}};
}
