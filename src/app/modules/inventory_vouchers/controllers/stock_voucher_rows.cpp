/*
 * Keeps the stock vouchers of the review as rows that can be searched and ticked. setVouchers()
 * stores them with a prepared lower-case search text for each, search() passes the positions of
 * the matches to show(), and data() reads a shown row back through shownAt(). Ticks go by voucher
 * id, not by row number.
 */
#include "stock_voucher_rows.h"

#include "app/utils/formatters.h"

namespace {

// A missing location and one without a name both give an empty string.
QString nameOf(const std::optional<StockLocation> &location)
{
    return location ? location->name.value_or(QString()) : QString();
}

} // namespace

StockVoucherRows::StockVoucherRows(QObject *parent)
    : TickedRows(SelectedRole, parent)
{
}

void StockVoucherRows::setVouchers(QList<InventoryVoucher> vouchers)
{
    beginResetModel();
    m_all = std::move(vouchers);
    // m_searchText[i] belongs to m_all[i], and search() relies on that, so the two are always
    // rebuilt together.
    m_searchText.clear();
    m_searchText.reserve(static_cast<std::size_t>(m_all.size()));
    for (const InventoryVoucher &voucher : std::as_const(m_all)) {
        // A newline never occurs in a query, so no match can span two of the texts.
        m_searchText.push_back((voucher.voucherNumber.value_or(QString()) + QLatin1Char('\n') +
                                nameOf(voucher.sourceLocation) + QLatin1Char('\n') +
                                nameOf(voucher.destinationLocation))
                                   .toLower());
    }
    showAllUnticked();
    endResetModel();
}

bool StockVoucherRows::search(const QString &text)
{
    // The texts are already in lower case, so the query must be too. Searching " 12 " finds
    // voucher 112 as well as a location called "Shed 12"; a blank query shows everything. The
    // positions collected count within m_all, not within the rows now shown.
    const QString query = text.trimmed().toLower();
    std::vector<qsizetype> shown;
    shown.reserve(static_cast<std::size_t>(m_all.size()));
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (query.isEmpty() || m_searchText[static_cast<std::size_t>(i)].contains(query))
            shown.push_back(i);
    }
    return show(std::move(shown));
}

QVariant StockVoucherRows::data(const QModelIndex &index, int role) const
{
    if (!validRow(index))
        return {};
    const InventoryVoucher &voucher = shownAt(index.row());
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
        // A voucher without an id never counts as ticked; the first test also keeps the empty id
        // from being dereferenced.
        return voucher.id && isSelected(*voucher.id);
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
