/*
 * Reads vouchers from a stream of XML tokens, keeping its place by remembering the depth at which
 * each open block started. A start element either opens a block, resetting the record it fills, or
 * begins capturing one field; take stores the captured text, and the end element at a remembered
 * depth appends the finished record to its parent. Ledger lines and accounting allocations share
 * one working line, which works because both are never open together. Values that cannot be read
 * stay empty and do not fail the voucher, while unreadable XML throws.
 */
#include "app/services/tally/book_vouchers.h"

#include "app/services/tally/tally_client.h"
#include "app/services/tally/xml_reader.h"

namespace {

using tallyreply::XmlReader;

// yyyyMMdd, white space around it allowed.
QDate tallyDate(QByteArrayView text)
{
    text = text.trimmed();
    // Exactly eight characters must remain after trimming, which also keeps the indexing below in
    // range.
    if (text.size() != 8)
        return {};
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    qsizetype at = 0;
    // Cuts the text into widths 4, 2 and 2: "20240401" gives 2024, 4 and 1. Any character that is
    // not a digit gives a null date.
    for (int p = 0; p < 3; ++p) {
        for (int k = 0; k < widths[p]; ++k, ++at) {
            const char c = text.at(at);
            if (c < '0' || c > '9')
                return {};
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    // Digits alone do not make a date: "20240231" passes the loop, but QDate makes it invalid.
    return QDate(parts[0], parts[1], parts[2]);
}

// Empty text, text that is no whole number and a value beyond 64 bits all give nullopt, so none of
// them can be mistaken for 0.
std::optional<qint64> wholeNumber(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The value of an attribute in an element's opening markup, as written (Tally writes plain names in VCHTYPE).
QString attribute(QByteArrayView markup, QByteArrayView name)
{
    // A match counts only as a whole attribute name: white space before it, then directly an
    // equals sign and a quote. Looking for VCHTYPE therefore passes over OLDVCHTYPE="x" and goes
    // on to the next occurrence.
    for (qsizetype at = markup.indexOf(name); at >= 0; at = markup.indexOf(name, at + 1)) {
        const qsizetype after = at + name.size();
        if (at == 0 || (markup.at(at - 1) != ' ' && markup.at(at - 1) != '\t' && markup.at(at - 1) != '\n' &&
                        markup.at(at - 1) != '\r'))
            continue;
        // Makes sure the character after the equals sign exists before it is read as the quote.
        if (after + 1 >= markup.size() || markup.at(after) != '=')
            continue;
        const char quote = markup.at(after + 1);
        if (quote != '"' && quote != '\'')
            continue;
        // Ends at the same kind of quote that opened the value, so an apostrophe inside double
        // quotes belongs to it.
        const qsizetype end = markup.indexOf(quote, after + 2);
        if (end < 0)
            return {};
        std::string resolved;
        tallyreply::appendResolved(markup.sliced(after + 2, end - after - 2), false, resolved);
        return QString::fromStdString(resolved);
    }
    return {};
}

// What the element being captured is.
enum class Field {
    none,
    date,
    guid,
    type,
    number,
    narration,
    alterId,
    ledgerName,
    ledgerAmount,
    item,
    quantity,
    billedQuantity,
    rate,
    stockAmount,
    godown,
    allocationLedger,
    allocationAmount
};

} // namespace

QList<BookVoucher> readBookVouchers(QByteArrayView text, bool watchRefusal)
{
    QList<BookVoucher> vouchers;
    XmlReader reader(text);
    tallyreply::RefusalWatch watch;
    tallyreply::TextCapture capture;
    Field field = Field::none;

    // Each depth is 0 while its block is closed, otherwise the depth of the block's opening
    // element. Fields are accepted only exactly one level below it, which tells apart equal names
    // such as the AMOUNT of a ledger, a stock line and an allocation.
    int counterDepth = 0;
    int voucherDepth = 0;
    int ledgerDepth = 0;     // a ledger list of the voucher
    int stockDepth = 0;      // an inventory list of the voucher
    int allocationDepth = 0; // an accounting allocation of an inventory line
    int batchDepth = 0;      // a batch allocation of an inventory line
    bool billedOnly = true;  // the line's quantity is its billed one (no actual quantity seen yet)
    BookVoucher voucher;
    BookLine line;
    StockLine stock;

    // While one element is being captured, a nested one cannot take over: field must keep naming
    // the element whose text take will receive.
    const auto begin = [&](Field which) {
        if (capture.active())
            return;
        field = which;
        capture.start(reader);
    };
    // Files the finished text by what field says, then resets field. Names and amounts are
    // trimmed, but the narration is kept with its white space.
    const auto take = [&] {
        const QByteArrayView value = capture.text();
        QStringView rest;
        switch (field) {
        case Field::date:
            voucher.date = tallyDate(value);
            break;
        case Field::guid:
            voucher.guid = QString::fromUtf8(value.trimmed());
            break;
        // Replaces the type taken earlier from the VCHTYPE attribute; the attribute's value
        // remains only when no VOUCHERTYPENAME is captured.
        case Field::type:
            voucher.type = QString::fromUtf8(value).trimmed();
            break;
        case Field::number:
            voucher.number = QString::fromUtf8(value).trimmed();
            break;
        case Field::narration:
            voucher.narration = QString::fromUtf8(value);
            break;
        case Field::alterId:
            voucher.alterId = wholeNumber(value);
            break;
        case Field::ledgerName:
        case Field::allocationLedger:
            line.ledger = QString::fromUtf8(value).trimmed();
            break;
        case Field::ledgerAmount:
        case Field::allocationAmount: {
            const QString amount = QString::fromUtf8(value).trimmed();
            // When the amount is no number, the trimmed text goes to unreadAmount, so a reader can
            // tell an unreadable amount from a missing one.
            line.amount = Decimal::read(amount);
            if (!line.amount)
                line.unreadAmount = amount;
            break;
        }
        case Field::item:
            stock.item = QString::fromUtf8(value).trimmed();
            break;
        case Field::quantity:
        case Field::billedQuantity: {
            // The actual quantity wins in either order. Billed 10 then actual 12 gives 12, as the
            // second overwrites; actual 12 then billed 10 also gives 12, as billedOnly is already
            // false and the billed one is skipped.
            if (field == Field::billedQuantity && !billedOnly)
                break;
            billedOnly = field == Field::billedQuantity;
            const QString quantity = QString::fromUtf8(value);
            stock.quantity = Decimal::read(quantity, &rest);
            // What follows the number is the unit: "10 nos" gives 10 and "nos". With no readable
            // number, the whole text is kept as the unit so that it is not lost. rest is only a
            // view, hence the copy made by toString.
            stock.unit = stock.quantity ? rest.trimmed().toString() : quantity.trimmed();
            break;
        }
        case Field::rate: {
            const QString rate = QString::fromUtf8(value);
            stock.rate = Decimal::read(rate, &rest);
            break;
        }
        case Field::stockAmount:
            stock.amount = Decimal::read(QString::fromUtf8(value));
            break;
        case Field::godown:
            // A line may have several batch allocations; the first godown that is not empty is
            // kept.
            if (stock.godown.isEmpty())
                stock.godown = QString::fromUtf8(value).trimmed();
            break;
        case Field::none:
            break;
        }
        field = Field::none;
    };

    for (;;) {
        const XmlReader::Token token = reader.next();
        if (token == XmlReader::invalid)
            throw TallyClient::unreadable();
        if (token == XmlReader::done)
            break;
        if (watchRefusal)
            watch.see(reader, token);
        if (token == XmlReader::startElement) {
            const QByteArrayView name = reader.name();
            const int depth = reader.depth();
            // Outside a voucher, only these two names matter. While the CMPINFO block is open, its
            // VOUCHER element is not taken for a voucher.
            if (voucherDepth == 0) {
                if (name == "CMPINFO" && counterDepth == 0) {
                    counterDepth = depth;
                } else if (name == "VOUCHER" && counterDepth == 0) {
                    voucherDepth = depth;
                    voucher = BookVoucher{};
                    // Read from the opening markup, since the reader is still at the start
                    // element; a VOUCHERTYPENAME child may replace it later.
                    voucher.type = attribute(
                        text.sliced(reader.markupBegin(), reader.markupEnd() - reader.markupBegin()),
                        "VCHTYPE");
                }
            } else if (depth == voucherDepth + 1) {
                // Direct children only, so a DATE or GUID deeper inside one of the voucher's lists
                // does not overwrite the voucher's own.
                if (name == "DATE")
                    begin(Field::date);
                else if (name == "GUID")
                    begin(Field::guid);
                else if (name == "VOUCHERTYPENAME")
                    begin(Field::type);
                else if (name == "VOUCHERNUMBER")
                    begin(Field::number);
                else if (name == "NARRATION")
                    begin(Field::narration);
                else if (name == "ALTERID")
                    begin(Field::alterId);
                else if (name == "ALLLEDGERENTRIES.LIST" || name == "LEDGERENTRIES.LIST") {
                    ledgerDepth = depth;
                    line = BookLine{};
                } else if (name == "ALLINVENTORYENTRIES.LIST" || name == "INVENTORYENTRIES.LIST" ||
                           name == "INVENTORYENTRIESIN.LIST" || name == "INVENTORYENTRIESOUT.LIST") {
                    stockDepth = depth;
                    stock = StockLine{};
                    // Must be reset with each new stock line, otherwise an actual quantity on the
                    // line before would make this line ignore its billed one.
                    billedOnly = true;
                    stock.way = name == "INVENTORYENTRIESIN.LIST"    ? StockLine::Way::in
                                : name == "INVENTORYENTRIESOUT.LIST" ? StockLine::Way::out
                                                                     : StockLine::Way::either;
                }
            } else if (ledgerDepth > 0 && depth == ledgerDepth + 1) {
                if (name == "LEDGERNAME")
                    begin(Field::ledgerName);
                else if (name == "AMOUNT")
                    begin(Field::ledgerAmount);
            } else if (stockDepth > 0 && depth == stockDepth + 1) {
                if (name == "STOCKITEMNAME")
                    begin(Field::item);
                else if (name == "ACTUALQTY")
                    begin(Field::quantity);
                else if (name == "BILLEDQTY")
                    begin(Field::billedQuantity);
                else if (name == "RATE")
                    begin(Field::rate);
                else if (name == "AMOUNT")
                    begin(Field::stockAmount);
                else if (name == "ACCOUNTINGALLOCATIONS.LIST") {
                    allocationDepth = depth;
                    // Each allocation starts a fresh line, so a ledger or amount missing here is
                    // not inherited from the line before.
                    line = BookLine{};
                } else if (name == "BATCHALLOCATIONS.LIST")
                    batchDepth = depth;
            } else if (allocationDepth > 0 && depth == allocationDepth + 1) {
                if (name == "LEDGERNAME")
                    begin(Field::allocationLedger);
                else if (name == "AMOUNT")
                    begin(Field::allocationAmount);
            } else if (batchDepth > 0 && depth == batchDepth + 1 && name == "GODOWNNAME") {
                begin(Field::godown);
            }
        }
        // Runs before the closing checks below, so a captured value is in its record before that
        // record is appended. begin has already run for this token, so a new capture is fed from
        // its own start element.
        if (capture.feed(reader, token))
            take();
        if (token != XmlReader::endElement)
            continue;
        const int depth = reader.depth();
        // An end element closes the block whose remembered depth it matches; others fall through
        // without effect.
        if (counterDepth > 0 && depth == counterDepth) {
            counterDepth = 0;
        } else if (voucherDepth == 0) {
            continue;
        } else if (depth == voucherDepth) {
            voucherDepth = 0;
            vouchers.append(std::move(voucher));
            // The moved-from voucher is replaced by an empty one before it is used again.
            voucher = BookVoucher{};
        } else if (depth == ledgerDepth) {
            ledgerDepth = 0;
            voucher.ledgers.append(std::move(line));
        } else if (depth == allocationDepth) {
            allocationDepth = 0;
            // Allocations join the same list as the voucher's own ledger lines, each added as it
            // closes and so before the stock line that contains it.
            voucher.ledgers.append(std::move(line));
        } else if (depth == batchDepth) {
            batchDepth = 0;
        } else if (depth == stockDepth) {
            stockDepth = 0;
            voucher.stock.append(std::move(stock));
        }
    }
    // Tested once the whole text has been read; a refusal discards whatever vouchers were
    // collected. Malformed XML has already thrown in the loop.
    if (watchRefusal) {
        if (const std::optional<QString> words = watch.refusal())
            throw TallyClient::refused(*words);
    }
    return vouchers;
}
