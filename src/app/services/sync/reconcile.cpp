/*
 * Compares the back office's vouchers of a period with Tally's, type by type, and gives each
 * voucher a state and a list of differing fields. ReconcileRun::syncType() collects the listing,
 * the back office's XML and Tally's vouchers in turn, then hands them to reconcileType() on a
 * worker. That function pairs the vouchers by GUID, then by narration, and compares each pair
 * through sorted totals per ledger and per stock item. Differences hold plain values: describe()
 * formats them for reading, while the CSV functions write them as they are.
 */
#include "app/services/sync/reconcile.h"

#include "app/services/backoffice/tally_service.h"
#include "app/utils/formatters.h"
#include "app/utils/worker.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Serves the free functions and the result structs. Inside ReconcileRun the name tr finds the
// member inherited from QObject instead, which is the one that takes a count for %n.
QString tr(const char *text)
{
    return QCoreApplication::translate("Reconcile", text);
}

QString isoDate(QDate date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// Names in Tally are the same whatever their letter case.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// " 0103 " gives 103. A missing or blank text, one with other characters, or a number too large
// for 64 bits gives no value, and a voucher without a known alter ID is never reported as changed
// in Tally.
std::optional<qint64> wholeNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A chain of positions per key, taken from the front: duplicates are matched in the order they came.
class Queue {
public:
    // The size is the number of positions that may be added. Each position has one link, so it can
    // be in one chain, once.
    explicit Queue(qsizetype size)
        : m_next(size, -1)
    {
        m_heads.reserve(size);
    }
    // Keys are added from the last position to the first.
    void addFront(const QString &key, int position)
    {
        const auto at = m_heads.find(key);
        if (at == m_heads.end()) {
            m_heads.insert(key, position);
            return;
        }
        // The new position points at the former head and then becomes the head itself: adding 2
        // and then 0 under one key gives the chain 0, 2.
        m_next[position] = *at;
        *at = position;
    }
    // The first position of the key that `usable` accepts, taken off the chain; -1 for none.
    template <typename Usable> int take(const QString &key, Usable usable)
    {
        const auto at = m_heads.find(key);
        // A key whose positions have all been taken stays in the hash with the head -1, so the
        // loop below ends at once for it.
        if (at == m_heads.end())
            return -1;
        // Points at the slot that led to the current position, either the head or the previous
        // position's link, so taking a position out is the same single write in both cases. In the
        // chain 0, 2, 5 with 0 refused, taking 2 sets the link of 0 to 5.
        int *link = &*at;
        for (int position = *link; position >= 0; position = *link) {
            if (usable(position)) {
                *link = m_next[position];
                return position;
            }
            // A refused position stays in the chain and is offered again by later calls.
            link = &m_next[position];
        }
        return -1;
    }

private:
    // The first position still to be taken for each key.
    QHash<QString, int> m_heads;
    // For each position, the next one with the same key; -1 ends the chain.
    QList<int> m_next;
};

// The day is written as its Julian day number: number "12" on 1 January 2000 gives "2451545|12".
// Invalid dates all share one day value, so vouchers without a date can still meet by their text.
QString dayKey(QDate date, const QString &text)
{
    return QString::number(date.toJulianDay()) + QLatin1Char('|') + text;
}

// One ledger's lines of a voucher, added up.
struct LedgerTotal {
    // The case-folded ledger name, by which lines are gathered and the two sides matched; name
    // keeps the spelling of the first line for display.
    QString key;
    QString name;
    Decimal amount;
    QString unread; // a line whose amount is no number
};

// Adds up the lines naming the same ledger, so that a voucher splitting an amount over several
// lines equals one that states it once: "Sales" 100 and "SALES" 50 become one total of 150 named
// "Sales".
std::vector<LedgerTotal> ledgerTotals(const QList<BookLine> &lines)
{
    std::vector<LedgerTotal> totals;
    totals.reserve(static_cast<std::size_t>(lines.size()));
    for (const BookLine &line : lines) {
        QString key = folded(line.ledger);
        auto at =
            std::find_if(totals.begin(), totals.end(), [&key](const LedgerTotal &t) { return t.key == key; });
        if (at == totals.end()) {
            totals.push_back(LedgerTotal{std::move(key), line.ledger, Decimal(), QString()});
            at = totals.end() - 1;
        }
        // A line without a number leaves its raw text in unread. Once that is set,
        // compareLedgers() compares this text and no longer the sum, which would be incomplete.
        if (line.amount)
            at->amount += *line.amount;
        else
            at->unread = line.unreadAmount;
    }
    // merge() relies on this order, and compares keys with the same operator.
    std::sort(totals.begin(), totals.end(),
              [](const LedgerTotal &a, const LedgerTotal &b) { return a.key < b.key; });
    return totals;
}

// One item's lines of a voucher at one godown, moving one way, added up.
struct StockTotal {
    QString key;
    QString label; // "Cotton Fabric (Main Location)"
    // Empty when no line stated a quantity, which is not the same as a sum of zero. The same holds
    // for amount.
    std::optional<Decimal> quantity;
    QString unit;
    // Taken from the first line of the group, like the unit; rates are not added up.
    std::optional<Decimal> rate;
    std::optional<Decimal> amount;
};

std::vector<StockTotal> stockTotals(const QList<StockLine> &lines)
{
    std::vector<StockTotal> totals;
    for (const StockLine &line : lines) {
        const QString way = line.way == StockLine::Way::in    ? QStringLiteral("in")
                            : line.way == StockLine::Way::out ? QStringLiteral("out")
                                                              : QString();
        // The direction is part of the key, so an item that goes out and comes in within one
        // voucher gives two totals that do not cancel out. The words in the key are not
        // translated, unlike those in the label: "cotton fabric|main location|out".
        QString key = folded(line.item) + QLatin1Char('|') + folded(line.godown) + QLatin1Char('|') + way;
        auto at =
            std::find_if(totals.begin(), totals.end(), [&key](const StockTotal &t) { return t.key == key; });
        if (at == totals.end()) {
            QString label = line.item;
            QStringList where;
            if (!line.godown.isEmpty())
                where.append(line.godown);
            if (line.way == StockLine::Way::in)
                where.append(tr("in"));
            else if (line.way == StockLine::Way::out)
                where.append(tr("out"));
            if (!where.isEmpty())
                label += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + QLatin1Char(')');
            totals.push_back(StockTotal{std::move(key), std::move(label), std::nullopt, line.unit, line.rate,
                                        std::nullopt});
            at = totals.end() - 1;
        }
        // The first quantity found turns the total from missing into a number; lines without one
        // leave it alone.
        if (line.quantity)
            at->quantity = at->quantity.value_or(Decimal()) + *line.quantity;
        if (line.amount)
            at->amount = at->amount.value_or(Decimal()) + *line.amount;
    }
    std::sort(totals.begin(), totals.end(),
              [](const StockTotal &a, const StockTotal &b) { return a.key < b.key; });
    return totals;
}

QString plain(const std::optional<Decimal> &value)
{
    return value ? value->plain() : QString();
}

// Gives an empty text both for an item missing on that side and for one without a quantity;
// describe() then says "none".
QString quantityText(const StockTotal *total)
{
    if (!total || !total->quantity)
        return QString();
    return total->unit.isEmpty() ? total->quantity->plain()
                                 : total->quantity->plain() + QLatin1Char(' ') + total->unit;
}

// Walks two sorted lists together, handing each key's pair (either may be missing) to `visit`.
template <typename T, typename Visit>
void merge(const std::vector<T> &a, const std::vector<T> &b, Visit visit)
{
    // Both lists must be sorted by key with no key twice. With cash, sales on one side and cash,
    // tax on the other, visit gets the cash pair, then sales alone, then tax alone. The pointers
    // are good for the duration of the call only, so visit has to copy what it keeps.
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        // The end tests come before the key comparison, as an iterator at its end must not be
        // read.
        if (j == b.end() || (i != a.end() && i->key < j->key))
            visit(&*i++, nullptr);
        else if (i == a.end() || j->key < i->key)
            visit(nullptr, &*j++);
        else
            visit(&*i++, &*j++);
    }
}

void compareLedgers(const QList<BookLine> &zelvo, const QList<BookLine> &tally, QList<FieldDifference> &out)
{
    merge(ledgerTotals(zelvo), ledgerTotals(tally), [&out](const LedgerTotal *z, const LedgerTotal *t) {
        // The text is empty for a ledger this side lacks, the raw text for an unreadable amount,
        // and the plain sum otherwise.
        const QString zv = !z ? QString() : !z->unread.isEmpty() ? z->unread : z->amount.plain();
        const QString tv = !t ? QString() : !t->unread.isEmpty() ? t->unread : t->amount.plain();
        // Two readable amounts are compared as numbers. In all other cases the texts decide, so
        // the same unreadable text on both sides counts as equal, and a ledger on one side only
        // differs from the other's empty text.
        if (z && t && z->unread.isEmpty() && t->unread.isEmpty() ? z->amount == t->amount : zv == tv)
            return;
        // merge() gives at least one of the two, and Tally's spelling of the name is preferred
        // when both are there.
        out.append(FieldDifference{FieldDifference::Kind::amount, tr("Amount of %1").arg((t ? t : z)->name),
                                   zv, tv});
    });
}

void compareStock(const QList<StockLine> &zelvo, const QList<StockLine> &tally, QList<FieldDifference> &out)
{
    merge(stockTotals(zelvo), stockTotals(tally), [&out](const StockTotal *z, const StockTotal *t) {
        const QString label = (t ? t : z)->label;
        const bool sameUnit = z && t && z->unit.compare(t->unit, Qt::CaseInsensitive) == 0;
        // An item on one side only is reported here, as a quantity. Equal numbers in different
        // units also differ: 10 kg is not 10 pcs.
        if (!(z && t && z->quantity == t->quantity && sameUnit))
            out.append(FieldDifference{FieldDifference::Kind::quantity, tr("Quantity of %1").arg(label),
                                       quantityText(z), quantityText(t)});
        // Rates are compared only when both sides state one. An item missing on one side therefore
        // yields no rate or value line beside its quantity.
        if (z && t && z->rate && t->rate && !(*z->rate == *t->rate))
            out.append(FieldDifference{FieldDifference::Kind::amount, tr("Rate of %1").arg(label),
                                       z->rate->plain(), t->rate->plain()});
        // These are optional amounts, so a value stated on one side and absent on the other is a
        // difference too.
        if (z && t && z->amount != t->amount)
            out.append(FieldDifference{FieldDifference::Kind::amount, tr("Value of %1").arg(label),
                                       plain(z->amount), plain(t->amount)});
    });
}

// What differs between the back office's voucher (its XML when there is one, else its listing's date and
// number) and Tally's.
QList<FieldDifference> compare(const BookVoucher *xml, QDate listedDate, const QString &listedNumber,
                               const BookVoucher &tally)
{
    QList<FieldDifference> out;
    // An XML without a valid date falls back on the listing's date, so a missing date alone does
    // not count as a difference.
    const QDate date = xml && xml->date.isValid() ? xml->date : listedDate;
    if (date != tally.date)
        out.append(
            FieldDifference{FieldDifference::Kind::date, tr("Date"), isoDate(date), isoDate(tally.date)});
    if (xml && !xml->type.isEmpty() && xml->type.compare(tally.type, Qt::CaseInsensitive) != 0)
        out.append(FieldDifference{FieldDifference::Kind::text, tr("Voucher type"), xml->type, tally.type});
    const QString number = xml ? xml->number : listedNumber;
    // The number must match exactly, letter case included, while the voucher type above may differ
    // in case.
    if (number != tally.number)
        out.append(FieldDifference{FieldDifference::Kind::text, tr("Voucher number"), number, tally.number});
    // Ledgers and stock are known from the XML alone. Without it, a voucher with the same date and
    // number as Tally's has no differences and counts as in step.
    if (xml) {
        compareLedgers(xml->ledgers, tally.ledgers, out);
        compareStock(xml->stock, tally.stock, out);
    }
    return out;
}

QString shown(const FieldDifference &difference, const QString &value)
{
    if (value.isEmpty())
        return tr("none");
    switch (difference.kind) {
    case FieldDifference::Kind::amount:
        // An amount may hold the raw text of a line that was no number; that is shown as it
        // stands.
        if (const std::optional<Decimal> number = Decimal::read(value))
            return number->grouped();
        return value;
    case FieldDifference::Kind::date:
        return Fmt::date(QDate::fromString(value, Qt::ISODate).startOfDay());
    case FieldDifference::Kind::text:
    case FieldDifference::Kind::quantity:
        return value;
    }
    return value;
}

// A cell of CSV: quoted when it must be. Text that a spreadsheet would take for a formula starts with an
// apostrophe; plain numbers ("-250.50") are left as they are.
QByteArray cell(const QString &value)
{
    static const QRegularExpression plainNumber(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    QString text = value;
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()) &&
        !plainNumber.match(text).hasMatch())
        text.prepend(QLatin1Char('\''));
    // Quoting comes after the apostrophe so that the apostrophe lands inside the quotes: the text
    // -1,5 is no plain number here, gets the apostrophe, and is then quoted for its comma. Quotes
    // within the text are doubled.
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text.toUtf8();
}

QByteArray csvLine(const QList<QByteArray> &cells)
{
    QByteArray line;
    for (const QByteArray &c : cells) {
        // Compares addresses and not contents, since cells may be empty or equal to the first;
        // this needs the loop to go by reference.
        if (&c != &cells.front())
            line += ',';
        line += c;
    }
    return line + "\r\n";
}

} // namespace

QString bookStateText(BookState state)
{
    switch (state) {
    case BookState::inStep:
        return tr("In step");
    case BookState::differs:
        return tr("Differs");
    case BookState::changedInTally:
        return tr("Changed in Tally");
    case BookState::goneFromTally:
        return tr("Gone from Tally");
    case BookState::notInTally:
        return tr("Not in Tally");
    case BookState::onlyInTally:
        return tr("Only in Tally");
    }
    return QString();
}

QString bookStateWords(BookState state)
{
    // The form used within a sentence, as in summary(). An unknown state gives an empty text,
    // whose first letter must not be touched.
    QString text = bookStateText(state);
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    return text;
}

QString bookStateKey(BookState state)
{
    // Indexed by the state's numeric value, so the order here must follow the values of BookState,
    // and a new state needs an entry. Unlike the texts above, these keys are not translated.
    static const char *const keys[] = {"in-step",         "differs",      "changed-in-tally",
                                       "gone-from-tally", "not-in-tally", "only-in-tally"};
    return QString::fromLatin1(keys[static_cast<int>(state)]);
}

QString FieldDifference::describe() const
{
    // Passing all three texts to one arg() call fills the places in a single pass, so a "%2"
    // inside a voucher's own text is not taken for a place to fill.
    return tr("%1: %2 in ZELVO, %3 in Tally").arg(field, shown(*this, zelvo), shown(*this, tally));
}

QString ReconciledVoucher::detail() const
{
    QStringList parts;
    for (const FieldDifference &difference : differences)
        parts.append(difference.describe());
    QString said = parts.join(QStringLiteral("; "));
    // Adds the state's remark after the differences, or uses it alone when there are none. A
    // voucher altered later reads as its differences, a dash, and then "altered in Tally after it
    // was sent (alter ID 120, was 103)".
    const auto also = [&said](const QString &more) {
        said = said.isEmpty() ? more : said + QStringLiteral(" \u2013 ") + more;
    };
    switch (state) {
    case BookState::changedInTally:
        if (storedAlterId && tallyAlterId)
            also(tr("altered in Tally after it was sent (alter ID %1, was %2)")
                     .arg(*tallyAlterId)
                     .arg(*storedAlterId));
        break;
    case BookState::goneFromTally:
        also(tr("Tally no longer holds the voucher ZELVO's reference names (%1)").arg(tallyGuid));
        break;
    case BookState::notInTally:
        also(tr("Tally has no voucher \"%1-%2\" on this date").arg(type, number));
        break;
    case BookState::onlyInTally:
        also(tr("No ZELVO voucher of the period matches it"));
        break;
    // The differences already say everything about these two, so no remark is added.
    case BookState::inStep:
    case BookState::differs:
        break;
    }
    return said;
}

int TypeReconciliation::total() const
{
    // The counts include vouchers in step, which notInStep does not hold, so its size cannot stand
    // in for this sum.
    int sum = 0;
    for (const int n : counts)
        sum += n;
    return sum;
}

QString TypeReconciliation::summary() const
{
    QStringList parts;
    // Goes through the states in the order of their values and leaves out those without vouchers,
    // giving for example "12 in step · 2 not in Tally". With no vouchers at all the text is empty.
    for (int s = 0; s < bookStateCount; ++s) {
        if (counts[s] > 0)
            parts.append(QStringLiteral("%1 %2").arg(counts[s]).arg(bookStateWords(BookState(s))));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Finds the stored references that Tally's vouchers of the period do not answer. syncType() asks
// Tally for these by GUID, and the reply becomes the `elsewhere` argument of reconcileType().
QStringList guidsNotAmong(const PeriodListing &listing, const QList<BookVoucher> &tally)
{
    QSet<QString> held;
    held.reserve(tally.size());
    for (const BookVoucher &voucher : tally)
        held.insert(voucher.guid);
    QStringList missing;
    for (const std::shared_ptr<Voucher> &voucher : listing.vouchers) {
        const QString guid = voucher->tallyGuid.value_or(QString()).trimmed();
        if (!guid.isEmpty() && !held.contains(guid))
            missing.append(guid);
    }
    return missing;
}

// Pairs in two passes, by GUID and then by narration, and afterwards makes one row for each listed
// voucher and one for each Tally voucher left unclaimed. It works on its arguments alone and
// touches no state of the run, which lets it go on a worker thread.
TypeReconciliation reconcileType(const QString &typeName, const PeriodListing &listing,
                                 const QList<BookVoucher> &zelvoXml, const QList<BookVoucher> &tally,
                                 const QList<BookVoucher> &elsewhere)
{
    TypeReconciliation result;
    result.type = typeName;
    // Each voucher is counted, but those in step are not kept, so the result grows with the
    // discrepancies and not with the period.
    const auto add = [&result](ReconciledVoucher voucher) {
        ++result.counts[static_cast<int>(voucher.state)];
        if (voucher.state != BookState::inStep)
            result.notInStep.append(std::move(voucher));
    };

    // The back office's XML by date and number; Tally's vouchers by GUID and by narration on their date.
    Queue xmlByNumber(zelvoXml.size());
    for (int i = static_cast<int>(zelvoXml.size()) - 1; i >= 0; --i)
        xmlByNumber.addFront(dayKey(zelvoXml.at(i).date, zelvoXml.at(i).number), i);
    QHash<QString, int> byGuid;
    byGuid.reserve(tally.size());
    Queue byNarration(tally.size());
    for (int i = static_cast<int>(tally.size()) - 1; i >= 0; --i) {
        const BookVoucher &voucher = tally.at(i);
        // Inserting replaces an earlier entry, and the loop runs backwards, so the first voucher
        // wins should a GUID appear twice.
        if (!voucher.guid.isEmpty())
            byGuid.insert(voucher.guid, i);
        byNarration.addFront(dayKey(voucher.date, voucher.narration.trimmed().toLower()), i);
    }
    QHash<QString, int> elsewhereByGuid;
    for (int i = 0; i < elsewhere.size(); ++i)
        elsewhereByGuid.insert(elsewhere.at(i).guid, i);

    const qsizetype count = listing.vouchers.size();
    // claimed goes by position in Tally's list, while matched and gone go by position in the back
    // office's listing. The pointers in matched refer to the elements of tally and elsewhere,
    // which stay unchanged throughout.
    QList<bool> claimed(tally.size(), false);
    QList<const BookVoucher *> matched(count, nullptr);
    QList<bool> gone(count, false);
    // By stored GUID first, so a narration never takes a voucher a reference names.
    for (qsizetype i = 0; i < count; ++i) {
        const QString guid = listing.vouchers.at(i)->tallyGuid.value_or(QString()).trimmed();
        if (guid.isEmpty())
            continue;
        if (const auto at = byGuid.constFind(guid); at != byGuid.cend() && !claimed[*at]) {
            claimed[*at] = true;
            matched[i] = &tally.at(*at);
        } else if (const auto there = elsewhereByGuid.constFind(guid); there != elsewhereByGuid.cend()) {
            // Found outside the period's vouchers, so there is no position to claim. It is
            // compared like any other match, and a voucher moved to another day shows up as a date
            // difference.
            matched[i] = &elsewhere.at(*there);
        } else {
            gone[i] = true;
        }
    }
    // The narration looked for is the type and number joined by a hyphen, in lower case: type
    // "Sales" with number "S/12" is found by "sales-s/12" on the voucher's date.
    const QString prefix = typeName.toLower() + QLatin1Char('-');
    for (qsizetype i = 0; i < count; ++i) {
        const Voucher &voucher = *listing.vouchers.at(i);
        // A voucher whose stored GUID Tally no longer knows is not tried by narration either; it
        // stays gone from Tally.
        if (matched[i] || gone[i])
            continue;
        const std::optional<QDate> date = Fmt::parseIsoDate(voucher.voucherDate.value_or(QString()));
        // Without a readable date there is no key to look under, and the voucher ends as not in
        // Tally.
        if (!date)
            continue;
        // Positions the GUID pass has claimed are still in the chains and are refused here. Where
        // several vouchers share date and narration, the first listed one gets Tally's first free
        // one.
        const int at =
            byNarration.take(dayKey(*date, prefix + voucher.voucherNumber.value_or(QString()).toLower()),
                             [&claimed](int position) { return !claimed[position]; });
        if (at >= 0) {
            claimed[at] = true;
            matched[i] = &tally.at(at);
        }
    }

    for (qsizetype i = 0; i < count; ++i) {
        const Voucher &voucher = *listing.vouchers.at(i);
        ReconciledVoucher row;
        row.type = typeName;
        row.number = voucher.voucherNumber.value_or(QString());
        row.date = Fmt::parseIsoDate(voucher.voucherDate.value_or(QString())).value_or(QDate());
        row.zelvoId = voucher.id;
        row.tallyGuid = voucher.tallyGuid.value_or(QString()).trimmed();
        row.storedAlterId = wholeNumber(voucher.tallyAlterId);
        // Taken for each row, even one that ends up without a match, so that repeated numbers stay
        // in line: of two vouchers numbered 12 on one day, the second gets the second XML although
        // the first is gone from Tally.
        const int xml = xmlByNumber.take(dayKey(row.date, row.number.trimmed()), [](int) { return true; });
        if (gone[i]) {
            row.state = BookState::goneFromTally;
        } else if (!matched[i]) {
            row.state = BookState::notInTally;
        } else {
            const BookVoucher &inTally = *matched[i];
            // A voucher matched by narration may have no stored GUID, so the row shows the one
            // Tally has.
            row.tallyGuid = inTally.guid;
            row.tallyAlterId = inTally.alterId;
            row.differences = compare(xml >= 0 ? &zelvoXml.at(xml) : nullptr, row.date, row.number, inTally);
            // Differences are looked at before alter IDs: a voucher altered in Tally with no
            // compared field changed stays in step. With differences, a stored 103 against Tally's
            // 120 means changed in Tally; an equal or lower ID, or a missing one, means differs.
            if (row.differences.isEmpty())
                row.state = BookState::inStep;
            else if (row.storedAlterId && inTally.alterId && *inTally.alterId > *row.storedAlterId)
                row.state = BookState::changedInTally;
            else
                row.state = BookState::differs;
        }
        add(std::move(row));
    }
    for (qsizetype t = 0; t < tally.size(); ++t) {
        // Claimed vouchers already have their row from the loop above.
        if (claimed[t])
            continue;
        const BookVoucher &voucher = tally.at(t);
        ReconciledVoucher row;
        row.state = BookState::onlyInTally;
        row.type = typeName;
        row.number = voucher.number;
        row.date = voucher.date;
        row.tallyGuid = voucher.guid;
        row.tallyAlterId = voucher.alterId;
        // What Tally holds of it, for the table of every field.
        compareLedgers({}, voucher.ledgers, row.tallyOnly);
        compareStock({}, voucher.stock, row.tallyOnly);
        add(std::move(row));
    }
    return result;
}

QByteArray reconciliationCsvHeader()
{
    // Begins with the UTF-8 byte order mark, by which spreadsheet programs recognise the encoding;
    // it belongs at the start of the file and nowhere else. The order of these columns must match
    // the cells in reconciliationCsvLines().
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           csvLine({cell(tr("State")), cell(tr("Voucher type")), cell(tr("Number")), cell(tr("Date")),
                    cell(tr("Field")), cell(tr("ZELVO")), cell(tr("Tally")), cell(tr("ZELVO id")),
                    cell(tr("Tally GUID"))});
}

QByteArray reconciliationCsvLines(const ReconciledVoucher &voucher)
{
    const QByteArray state = cell(bookStateText(voucher.state));
    const QByteArray type = cell(voucher.type);
    const QByteArray number = cell(voucher.number);
    const QByteArray date = cell(isoDate(voucher.date));
    const QByteArray id = cell(voucher.zelvoId ? QString::number(*voucher.zelvoId) : QString());
    const QByteArray guid = cell(voucher.tallyGuid);
    // Vouchers found only in Tally have no differences, and list what Tally holds of them instead.
    const QList<FieldDifference> &fields =
        voucher.differences.isEmpty() ? voucher.tallyOnly : voucher.differences;
    // A voucher missing from Tally has no fields to list but still gets its line, with three empty
    // cells so that the id and GUID stay in their columns.
    if (fields.isEmpty())
        return csvLine({state, type, number, date, {}, {}, {}, id, guid});
    QByteArray lines;
    for (const FieldDifference &difference : fields) {
        // One line per field, with the voucher's own cells repeated on each so that lines can be
        // sorted or filtered on their own. The values go out ungrouped, with dates in ISO form,
        // and not as describe() words them.
        lines += csvLine({state, type, number, date, cell(difference.field), cell(difference.zelvo),
                          cell(difference.tally), id, guid});
    }
    return lines;
}

QByteArray reconciliationCsv(const QList<TypeReconciliation> &types)
{
    // Vouchers in step do not appear, as notInStep leaves them out; with nothing to report, the
    // header stands alone.
    QByteArray csv = reconciliationCsvHeader();
    for (const TypeReconciliation &type : types) {
        for (const ReconciledVoucher &voucher : type.notInStep)
            csv += reconciliationCsvLines(voucher);
    }
    return csv;
}

// --- The run ---

ReconcileRun::ReconcileRun(QPointer<TallyService> service, QString businessKey, TallyClient tally,
                           QList<VoucherType> types, QDate from, QDate to, QObject *parent)
    : SyncRun(std::move(service), std::move(businessKey), std::move(tally), from, to, parent)
    , m_types(std::move(types))
    , m_results(m_types.size())
{
}

QStringList ReconcileRun::labels() const
{
    // One label per type in the order of m_types, as the line's index is also used to look up its
    // type and its result. A type without a name still gets its entry.
    QStringList labels;
    for (const VoucherType &type : m_types)
        labels.append(type.name.value_or(QString()));
    return labels;
}

int ReconcileRun::notInStepCount() const
{
    int sum = 0;
    for (const std::optional<TypeReconciliation> &result : m_results) {
        // A type has no result until its comparison is done, nor after a refusal, a failure or a
        // stop, so zero here does not by itself mean that all is in step.
        if (result)
            sum += static_cast<int>(result->notInStep.size());
    }
    return sum;
}

Task<> ReconcileRun::beforeLines()
{
    // Emptied before the company check, which may throw: no results from before are then left
    // standing beside failed lines.
    m_results = QList<std::optional<TypeReconciliation>>(m_types.size());
    auto checking = m_tally.checkCompanyLoaded();
    co_await checking;
}

Task<> ReconcileRun::syncType(int index)
{
    const VoucherType type = m_types.at(index);
    const QString typeId = type.id ? QString::number(*type.id) : QString();
    const QString typeName = type.name.value_or(QString());
    const QString from = Fmt::apiDate(m_from);
    const QString to = Fmt::apiDate(m_to);
    const QString businessKey = m_businessKey;
    const TallyClient client = m_tally;
    // Called between steps, so a request already under way is completed first and its answer is
    // then dropped.
    const auto stopIfAsked = [this] {
        if (stopRequested())
            throw SendStopped{};
    };

    setRow(index, SyncState::running, tr("Fetching from ZELVO\u2026"));
    auto fetching = service().getVoucherListing(typeId, from, to, businessKey);
    VoucherListing reply = co_await fetching;
    if (std::optional<QString> refusal =
            TallyService::listingRefused(reply.head, tr("ZELVO did not list the vouchers"))) {
        // Counted as refused and not failed. No result is stored for this type, so
        // notInStepCount() has nothing from it.
        noteRefused();
        setRow(index, SyncState::attention, *refusal);
        co_return;
    }
    auto reading =
        Worker::run([reply = std::move(reply)]() mutable { return PeriodListing::from(std::move(reply)); });
    const PeriodListing listing = co_await reading;
    stopIfAsked();

    QList<BookVoucher> zelvoXml;
    // With nothing listed there is no XML to ask for, yet Tally is still read below: whatever it
    // holds for the period is then only in Tally.
    if (!listing.ids.isEmpty()) {
        setRow(index, SyncState::running,
               tr("Fetching %n voucher(s)' Tally XML from ZELVO\u2026", "",
                  static_cast<int>(listing.ids.size())));
        auto asking = service().getVoucherBook(typeId, from, to, businessKey);
        zelvoXml = co_await asking;
        // Vouchers were listed, so an empty book cannot be right. Going on would compare them by
        // date and number alone and could call them in step unread.
        if (zelvoXml.isEmpty()) {
            setRow(index, SyncState::failed, tr("ZELVO returned an empty file"));
            co_return;
        }
        stopIfAsked();
    }

    // One Voucher Register export a calendar month, as Tally answers a month quickly.
    QList<BookVoucher> tally;
    // Counts calendar months touched, not full ones: 15 November 2023 to 10 February 2024 gives 12
    // + 2 - 11 + 1 = 4.
    const int months = (m_to.year() - m_from.year()) * 12 + m_to.month() - m_from.month() + 1;
    int month = 0;
    for (QDate start = m_from; start <= m_to; ++month) {
        // Each part ends with its month or with the period, whichever comes first. For 15 November
        // to 10 February the parts begin on 15 November, 1 December, 1 January and 1 February, and
        // the last ends on 10 February.
        const QDate end = std::min(QDate(start.year(), start.month(), start.daysInMonth()), m_to);
        setRow(index, SyncState::running,
               months > 1 ? tr("Reading Tally\u2026 month %1 of %2").arg(month + 1).arg(months)
                          : tr("Reading Tally\u2026"));
        auto exporting = client.voucherBook(start, end, typeName, stopToken());
        QList<BookVoucher> part = co_await exporting;
        if (tally.isEmpty()) {
            tally = std::move(part);
        } else {
            tally.reserve(tally.size() + part.size());
            for (BookVoucher &voucher : part)
                tally.append(std::move(voucher));
        }
        // The day after the part's end, so that no day is read twice or left out; after the last
        // part it lies beyond m_to and ends the loop.
        start = end.addDays(1);
    }

    // A reference the period's vouchers do not carry: moved elsewhere in Tally, or gone.
    const QStringList missing = guidsNotAmong(listing, tally);
    QList<BookVoucher> elsewhere;
    // Asks in batches of at most guidsPerRequest, the last one being shorter: if that were 100,
    // 250 missing references would take requests of 100, 100 and 50. With none missing, Tally is
    // not asked at all.
    for (qsizetype at = 0; at < missing.size(); at += guidsPerRequest) {
        stopIfAsked();
        setRow(index, SyncState::running,
               tr("Looking for %1 referenced vouchers in Tally\u2026").arg(missing.size()));
        auto looking = client.vouchersByGuid(missing.mid(at, guidsPerRequest));
        QList<BookVoucher> found = co_await looking;
        for (BookVoucher &voucher : found)
            elsewhere.append(std::move(voucher));
    }

    setRow(index, SyncState::running, tr("Comparing\u2026"));
    // The lambda owns copies of, or has been given, all it reads, so the comparison shares nothing
    // with the run while this coroutine waits.
    auto comparing = Worker::run([typeName, listing, zelvoXml = std::move(zelvoXml), tally = std::move(tally),
                                  elsewhere = std::move(elsewhere)] {
        return reconcileType(typeName, listing, zelvoXml, tally, elsewhere);
    });
    TypeReconciliation result = co_await comparing;
    // The total, the verdict and the summary are read before the result is moved into m_results.
    const int total = result.total();
    const bool inStep = result.count(BookState::inStep) == total;
    const QString summary = result.summary();
    // Stored before the line's last setRow(), so whoever is told of the outcome can already read
    // the result.
    m_results[index] = std::move(result);
    // Tested first, because with no vouchers the count in step equals the total as well (0 and 0)
    // and the line would end as done with an empty summary.
    if (total == 0)
        setRow(index, SyncState::empty, tr("No vouchers in this period"));
    else
        setRow(index, inStep ? SyncState::done : SyncState::attention, summary);
}
