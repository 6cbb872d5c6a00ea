/*
 * Turns a review's vouchers into the rows, filters and role values of a list model. Vouchers and
 * their search texts sit in two parallel lists, so an index means the same voucher in both:
 * prepare() builds the pair and setVouchers() swaps it in under one model reset. applyFilters()
 * then hands the indexes that pass to the base class, and data() finds a row's voucher through
 * them.
 */
#include "voucher_rows.h"

#include "app/utils/formatters.h"

namespace {

QString nameOf(const std::optional<VoucherLedger> &ledger)
{
    // A missing ledger and a ledger without a name give the same empty text.
    return ledger ? ledger->name.value_or(QString()) : QString();
}

} // namespace

VoucherRows::VoucherRows(QObject *parent)
    : TickedRows(SelectedRole, parent)
{
}

VoucherRows::Listing VoucherRows::prepare(QList<std::shared_ptr<Voucher>> vouchers)
{
    Listing listing{std::move(vouchers), {}};
    listing.searchText.reserve(static_cast<std::size_t>(listing.vouchers.size()));
    for (const std::shared_ptr<Voucher> &voucher : std::as_const(listing.vouchers)) {
        // Joined by newlines: a newline never occurs in a query, so no match can span two of the texts.
        listing.searchText.push_back((voucher->voucherNumber.value_or(QString()) + QLatin1Char('\n') +
                                      nameOf(voucher->debitLedger) + QLatin1Char('\n') +
                                      nameOf(voucher->creditLedger))
                                         .toLower());
    }
    return listing;
}

void VoucherRows::setVouchers(Listing listing)
{
    // A listing whose texts do not match its vouchers one for one is made again.
    if (listing.searchText.size() != static_cast<std::size_t>(listing.vouchers.size()))
        listing = prepare(std::move(listing.vouchers));
    beginResetModel();
    m_all = std::move(listing.vouchers);
    m_searchText = std::move(listing.searchText);
    // Comes after both lists are replaced and inside the reset, so a view never sees old rows over
    // new records.
    showAllUnticked();
    endResetModel();
}

bool VoucherRows::applyFilters(const Filters &filters)
{
    const QString query = filters.search.trimmed().toLower();
    bool staffOk = false;
    // A staff filter that is not a number leaves staffOk false and hides every voucher, while an
    // empty one lets all staff through.
    const qint64 staffId = filters.staffId.toLongLong(&staffOk);
    std::vector<qsizetype> shown;
    shown.reserve(static_cast<std::size_t>(m_all.size()));
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const Voucher &voucher = *m_all.at(i);
        if (!filters.staffId.isEmpty() && (!staffOk || voucher.userId != staffId))
            continue;
        if (!query.isEmpty() && !m_searchText[static_cast<std::size_t>(i)].contains(query))
            continue;
        // The first half asks whether a filter is set, not whether it is true, so a filter of
        // false still narrows the list.
        if (filters.inTally && voucher.inTally != filters.inTally)
            continue;
        shown.push_back(i);
    }
    return show(std::move(shown));
}

void VoucherRows::statusesChanged()
{
    // Only the drawn status is refreshed; which rows are shown changes when applyFilters() runs
    // again.
    rowsChanged({StatusRole});
}

QVariant VoucherRows::data(const QModelIndex &index, int role) const
{
    if (!validRow(index))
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
    // A definite yes or no wins: maybeInTally is read only while inTally has no value.
    case StatusRole:
        // "yes", "no", "maybe" when a send's answer never came, or "" while not determined.
        if (!voucher.inTally)
            return voucher.maybeInTally ? QStringLiteral("maybe") : QString();
        return *voucher.inTally ? QStringLiteral("yes") : QStringLiteral("no");
    case HasIdRole:
        return voucher.id.has_value();
    case SelectedRole:
        // Ticks go by id, so a voucher without one is never shown as ticked.
        return voucher.id && isSelected(*voucher.id);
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
