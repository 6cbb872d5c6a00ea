/*
 * Converts dates, amounts, version numbers and JSON values between text and typed form. Dates and
 * amounts are written through one fixed US English locale, so month names and separators don't
 * follow the machine's settings. Date, amount and whole-number text must match a pattern before it
 * is converted; what can't be read comes back as nothing, or from the display helpers as the text
 * itself. The only state is the locale and the patterns, built on first use, so calls may come in
 * any order.
 */
#include "formatters.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

const QLocale &usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString format(const QDate &date, const QString &pattern)
{
    return usLocale().toString(date, pattern);
}

// Splits at the dots and keeps only the digits of each piece, so "v2.10" gives 2 and 10. A piece
// with no digits, or with a number too large for 64 bits, counts as 0 and still holds its
// position.
QList<qint64> versionParts(const QString &version)
{
    QList<qint64> parts;
    const QStringList pieces = version.trimmed().split(QLatin1Char('.'));
    for (const QString &piece : pieces) {
        QString digits;
        for (const QChar c : piece) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        }
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        parts.append(ok ? value : 0);
    }
    return parts;
}

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    // \z, not $: $ also matches before a final newline ("9001\n" is no whole number).
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+\\z"));
    // The pattern is stricter than toLongLong, which would ignore white space around the number.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // After the pattern has matched, this fails only for a number outside the 64-bit range.
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// Takes the calendar day in the time zone the value itself carries, without converting it first.
QString Fmt::tallyDate(const QDateTime &dateTime)
{
    return tallyDate(dateTime.date());
}

QString Fmt::apiDate(const QDateTime &dateTime)
{
    return apiDate(dateTime.date());
}

QString Fmt::tallyDate(QDate date)
{
    return format(date, QStringLiteral("yyyyMMdd"));
}

QString Fmt::apiDate(QDate date)
{
    return format(date, QStringLiteral("yyyy-MM-dd"));
}

QString Fmt::date(const std::optional<QDateTime> &dateTime)
{
    if (!dateTime)
        return {};
    return format(dateTime->date(), QStringLiteral("dd MMM yyyy"));
}

std::optional<QDate> Fmt::parseIsoDate(const QString &text)
{
    // Date, optional time (with optional fraction) and optional zone; separators may be left out.
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    // The year takes up to six digits but gives them back as needed: in "20240305" it first takes
    // 202403, then shrinks to 2024 so that month and day get two digits each.
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks only the shape; this refuses days the calendar lacks, such as 30
    // February.
    if (!date.isValid())
        return std::nullopt;
    // A time and a zone may follow; the date is the calendar date as written, never moved to another
    // zone (a voucher of 5 March stays on 5 March whatever offset the back office adds).
    if (!m.captured(8).isEmpty() &&
        (m.captured(4).toInt() > 24 || m.captured(5).toInt() > 59 || m.captured(6).toInt() > 59))
        return std::nullopt;
    return date;
}

std::optional<QDate> Fmt::parseTypedDate(const QString &text)
{
    const QString typed = text.simplified();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    // Day before month: 5/3/2024 is 5 March.
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})$"));
    // Separators are optional and a full stop may follow the month, so "5mar2024" and "5 Mar.
    // 2024" both match. Nine letters is the length of "september", the longest name.
    static const QRegularExpression named(
        QStringLiteral("^(\\d{1,2})[ -]?([A-Za-z]{3,9})\\.?[ -]?(\\d{4})$"));
    QDate date;
    if (const QRegularExpressionMatch m = iso.match(typed); m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const QRegularExpressionMatch d = dayFirst.match(typed); d.hasMatch()) {
        date = QDate(d.captured(3).toInt(), d.captured(2).toInt(), d.captured(1).toInt());
    } else if (const QRegularExpressionMatch n = named.match(typed); n.hasMatch()) {
        static const char *const months[] = {"january",   "february", "march",    "april",
                                             "may",       "june",     "july",     "august",
                                             "september", "october",  "november", "december"};
        const QString month = n.captured(2).toLower();
        for (int i = 0; i < 12; ++i) {
            const QLatin1String name(months[i]);
            // The first three letters, or the whole name ("Sept" too).
            if (month.size() >= 3 && name.startsWith(month)) {
                date = QDate(n.captured(3).toInt(), i + 1, n.captured(1).toInt());
                break;
            }
        }
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString Fmt::dateText(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QStringLiteral("-");
    const std::optional<QDate> parsed = parseIsoDate(*text);
    // Text that is no ISO date is shown as it came rather than hidden behind a dash.
    if (!parsed)
        return *text;
    return format(*parsed, QStringLiteral("dd MMM yyyy"));
}

QString Fmt::orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString Fmt::amount(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return QStringLiteral("-");
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    QString cleaned = *text;
    // Commas are dropped wherever they stand and set anew in threes: "1,23,456.5" becomes
    // "123,456.50". The original text is kept for the fallbacks below.
    cleaned.remove(QLatin1Char(','));
    cleaned = cleaned.trimmed();
    if (!number.match(cleaned).hasMatch())
        return *text;
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    // A number too large for a double, such as 1e999, also falls back to its own text.
    if (!ok || !std::isfinite(value))
        return *text;
    // Rounds to two places through a double, so the result is for display and not for further
    // sums.
    return usLocale().toString(value, 'f', 2);
}

QString Fmt::xmlEscape(const QString &text)
{
    QString escaped = text;
    // The ampersand has to go first; later it would also hit the ones just written and turn "&lt;"
    // into "&amp;lt;". Quotes are left alone, so the result suits element text, not attribute
    // values.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

bool Fmt::isNewerVersion(const std::optional<QString> &latest)
{
    if (!latest || latest->trimmed().isEmpty())
        return false;
    const QList<qint64> theirs = versionParts(*latest);
    const QList<qint64> ours = versionParts(currentVersion);
    // Parts are compared as numbers from the left and the first difference decides, so 1.10 is
    // newer than 1.9. The shorter list is filled up with zeros, which makes 2.1 and 2.1.0 equal
    // and therefore not newer.
    const qsizetype length = std::max(theirs.size(), ours.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 a = i < theirs.size() ? theirs[i] : 0;
        const qint64 b = i < ours.size() ? ours[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

std::optional<QString> asString(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    // A string gives its bare content; dump would add quotes and escapes. Other values become
    // their JSON text, such as 12 or true.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return QString::fromStdString(value.dump());
}

std::optional<qint64> asInt(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    // Has to come before the integer test, which is true for unsigned numbers as well; there a
    // value above the signed maximum would turn negative instead of being refused.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // Cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
        const double truncated = std::trunc(value.get<double>());
        // Beyond this range the conversion is undefined; such a number is no usable whole number.
        if (!std::isfinite(truncated) || truncated < -9.2e18 || truncated > 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(truncated);
    }
    // Strings holding a whole number are read too, so "42" gives 42. "42.0", true, arrays and
    // objects end as text the pattern refuses, and give nothing.
    const std::optional<QString> text = asString(value);
    return text ? parseDecimalInteger(*text) : std::nullopt;
}
