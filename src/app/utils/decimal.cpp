/*
 * Reads exact decimals out of text and writes them back, holding a value as one 128-bit count of
 * billionths so that no binary rounding enters. Reading skips the prefix, gathers the digits while
 * counting those after the point, then scales the result to nine places. Writing peels digits off
 * the low end and lays them out in reverse; both public forms share that routine.
 */
#include "decimal.h"

std::optional<Decimal> Decimal::read(QStringView text, QStringView *rest)
{
    if (const qsizetype equals = text.lastIndexOf(QLatin1Char('=')); equals >= 0)
        text = text.sliced(equals + 1);
    qsizetype i = 0;
    bool negative = false;
    // Before the digits: white space, a sign, a currency sign.
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Each minus flips the sign, so "- -5" reads as 5.
        if (c == QLatin1Char('-'))
            negative = !negative;
        else if (c.isDigit() || c == QLatin1Char('.'))
            break;
        else if (!c.isSpace() && c != QLatin1Char('+') && c.category() != QChar::Symbol_Currency)
            return std::nullopt;
    }
    __int128 units = 0;
    int decimals = -1; // none seen
    bool digits = false;
    constexpr __int128 limit = static_cast<__int128>(1) << 120;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            const int digit = c.unicode() - '0';
            digits = true;
            // Past nine decimals only zeros are passed over: 1.0000000000 reads as 1, but
            // 1.0000000001 gives nothing.
            if (decimals >= places) {
                if (digit != 0)
                    return std::nullopt; // more precision than is kept
                continue;
            }
            if (units > limit)
                return std::nullopt;
            units = units * 10 + digit;
            if (decimals >= 0)
                ++decimals;
        } else if (c == QLatin1Char('.') && decimals < 0) {
            decimals = 0;
        } else if (c == QLatin1Char(',') && decimals < 0 && digits) {
            continue;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    // Brings every number to billionths: "12.5" arrives as 125 with one decimal, and eight more
    // tens make it 12500000000.
    for (int d = std::max(decimals, 0); d < places; ++d)
        units *= 10;
    // A view into the caller's text, so that text must outlive it; left untouched when nothing was
    // read.
    if (rest)
        *rest = text.sliced(i);
    return fromUnits(negative ? -units : units);
}

QString Decimal::text(bool separators) const
{
    __int128 magnitude = m_units < 0 ? -m_units : m_units;
    char digits[64];
    int n = 0;
    // Runs for at least ten digits, so a value below one still gets its leading zero.
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0 || n <= places);
    // digits holds the number backwards: places decimals, then the whole part.
    int shown = places;
    while (shown > 2 && digits[places - shown] == '0')
        --shown;
    QString out;
    if (m_units < 0)
        out.append(QLatin1Char('-'));
    const int whole = n - places;
    for (int k = whole - 1; k >= 0; --k) {
        out.append(QLatin1Char(digits[places + k]));
        // k digits of the whole part are still to come: 1234567 gets its commas at k = 6 and k =
        // 3.
        if (separators && k > 0 && k % 3 == 0)
            out.append(QLatin1Char(','));
    }
    out.append(QLatin1Char('.'));
    for (int k = places - 1; k >= places - shown; --k)
        out.append(QLatin1Char(digits[k]));
    return out;
}

QString Decimal::plain() const
{
    return text(false);
}

QString Decimal::grouped() const
{
    return text(true);
}
