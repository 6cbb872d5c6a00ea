/*
 * Pins down how values are turned into text for display, for Tally and for the API, and how typed
 * dates, version numbers and loosely typed JSON are read back. Most tests are tables: a _data
 * function fills the rows and the function of the same name runs once per row. Two fallbacks
 * recur: display functions show a dash for a missing value and return text they cannot read
 * unchanged, while the parsing functions give an empty result instead of a guess.
 */
#include "app/utils/formatters.h"

#include <QTest>

class FormattersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void datesIgnoreTheTimeOfDay()
    {
        // One minute before midnight, so a shift to a zone even slightly ahead would show up as 6
        // March.
        const QDateTime lateEvening(QDate(2024, 3, 5), QTime(23, 59));
        QCOMPARE(Fmt::tallyDate(lateEvening), QStringLiteral("20240305"));
        QCOMPARE(Fmt::apiDate(lateEvening), QStringLiteral("2024-03-05"));
        QCOMPARE(Fmt::date(lateEvening), QStringLiteral("05 Mar 2024"));
        // A missing date gives an empty string here, unlike dateText below, which gives a dash.
        QCOMPARE(Fmt::date(std::nullopt), QString());
    }

    void dateText_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << std::optional<QString>() << "-";
        QTest::newRow("empty") << std::optional<QString>(u""_qs) << "-";
        QTest::newRow("date") << std::optional<QString>(u"2024-03-05"_qs) << "05 Mar 2024";
        QTest::newRow("date and time") << std::optional<QString>(u"2024-03-05 14:30:00"_qs) << "05 Mar 2024";
        QTest::newRow("compact") << std::optional<QString>(u"20240305"_qs) << "05 Mar 2024";
        QTest::newRow("utc") << std::optional<QString>(u"2024-03-05T14:30:00Z"_qs) << "05 Mar 2024";
        // The calendar date as written: an offset never moves it to another day.
        QTest::newRow("ahead of UTC")
            << std::optional<QString>(u"2024-03-05T00:00:00+05:30"_qs) << "05 Mar 2024";
        // In UTC this is 07:30 on 6 March, and the row above is 18:30 on 4 March, so converting
        // either one before taking the date would give the wrong day.
        QTest::newRow("behind UTC") << std::optional<QString>(u"2024-03-05T23:30:00-08:00"_qs)
                                    << "05 Mar 2024";
        QTest::newRow("fraction") << std::optional<QString>(u"2024-12-31T10:00:00.123456"_qs)
                                  << "31 Dec 2024";
        QTest::newRow("not iso") << std::optional<QString>(u"05/03/2024"_qs) << "05/03/2024";
        // Has the right shape but month 13, so it comes back as written, just like text that is no
        // date at all.
        QTest::newRow("no such month") << std::optional<QString>(u"2024-13-01"_qs) << "2024-13-01";
        QTest::newRow("words") << std::optional<QString>(u"yesterday"_qs) << "yesterday";
    }
    void dateText()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(QString, expected);
        QCOMPARE(Fmt::dateText(input), expected);
    }

    void parseTypedDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected"); // invalid: not read
        QTest::newRow("as shown") << u"05 Apr 2024"_qs << QDate(2024, 4, 5);
        // Surrounding and repeated spaces, letter case and a missing leading zero do not matter.
        QTest::newRow("one digit, lower case, spaces") << u"  5  apr 2024 "_qs << QDate(2024, 4, 5);
        QTest::newRow("whole month") << u"30 September 2024"_qs << QDate(2024, 9, 30);
        QTest::newRow("sept") << u"1 Sept 2024"_qs << QDate(2024, 9, 1);
        QTest::newRow("dashes") << u"05-Apr-2024"_qs << QDate(2024, 4, 5);
        QTest::newRow("day first, slashes") << u"31/12/2024"_qs << QDate(2024, 12, 31);
        QTest::newRow("day first, dots") << u"5.4.2024"_qs << QDate(2024, 4, 5);
        QTest::newRow("iso") << u"2024-06-30"_qs << QDate(2024, 6, 30);
        QTest::newRow("no 31st of June") << u"31/06/2024"_qs << QDate();
        // Read day first, the month would be 31; the parser must not retry with the parts swapped,
        // or 05/04/2024 and 12/31/2024 would follow different rules.
        QTest::newRow("month first is not read") << u"12/31/2024"_qs << QDate();
        // "ju" could be June or July, so it is refused.
        QTest::newRow("two letters") << u"5 ju 2024"_qs << QDate();
        QTest::newRow("not a month") << u"5 Foo 2024"_qs << QDate();
        // The century would be a guess, so a year needs all four digits.
        QTest::newRow("two-digit year") << u"05/04/24"_qs << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }
    void parseTypedDate()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        // An invalid QDate stands for "not read", which lets one column hold both outcomes.
        QCOMPARE(Fmt::parseTypedDate(typed).value_or(QDate()), expected);
    }

    void amount_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << std::optional<QString>() << "-";
        QTest::newRow("blank") << std::optional<QString>(u"   "_qs) << "-";
        // Digits are grouped in threes, not in the Indian style of 12,34,567.50.
        QTest::newRow("grouping") << std::optional<QString>(u"1234567.5"_qs) << "1,234,567.50";
        QTest::newRow("negative") << std::optional<QString>(u"-12"_qs) << "-12.00";
        // Commas are removed before reading, giving 1200, and put back by the formatting.
        QTest::newRow("commas dropped") << std::optional<QString>(u"1,200"_qs) << "1,200.00";
        QTest::newRow("zero") << std::optional<QString>(u"0"_qs) << "0.00";
        QTest::newRow("rounded") << std::optional<QString>(u"2.499"_qs) << "2.50";
        QTest::newRow("exponent") << std::optional<QString>(u"1.5e3"_qs) << "1,500.00";
        QTest::newRow("padded") << std::optional<QString>(u" 42 "_qs) << "42.00";
        QTest::newRow("letters") << std::optional<QString>(u"abc"_qs) << "abc";
        // The fallback returns the original input, not the copy with its commas removed, which
        // would read 12x.
        QTest::newRow("letters keep commas") << std::optional<QString>(u"1,2x"_qs) << "1,2x";
        // Qt's own number parsing accepts "inf" as infinity, so a successful conversion alone is
        // not enough to treat text as an amount.
        QTest::newRow("not a number word") << std::optional<QString>(u"inf"_qs) << "inf";
    }
    void amount()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(QString, expected);
        QCOMPARE(Fmt::amount(input), expected);
    }

    void xmlEscapeEscapesAmpersandFirst()
    {
        // If & were replaced after <, the new &lt; would itself become &amp;lt;.
        QCOMPARE(Fmt::xmlEscape(u"A&B<C>D"_qs), u"A&amp;B&lt;C&gt;D"_qs);
        // Input is taken as plain text, so something already escaped is escaped again; call it
        // once per value.
        QCOMPARE(Fmt::xmlEscape(u"&amp;"_qs), u"&amp;amp;"_qs);
        QCOMPARE(Fmt::xmlEscape(u"\"quoted\" 'text'"_qs), u"\"quoted\" 'text'"_qs);
    }

    void isNewerVersion_data()
    {
        QTest::addColumn<std::optional<QString>>("latest");
        QTest::addColumn<bool>("newer");
        QTest::newRow("nothing") << std::optional<QString>() << false;
        QTest::newRow("blank") << std::optional<QString>(u"  "_qs) << false;
        // Parts compare as numbers, 10 against 9; compared as text, 1.0.10 would sort before
        // 1.0.9.
        QTest::newRow("two-digit part") << std::optional<QString>(u"1.0.10"_qs) << true;
        QTest::newRow("minor") << std::optional<QString>(u"1.1"_qs) << true;
        QTest::newRow("major only") << std::optional<QString>(u"2"_qs) << true;
        QTest::newRow("same") << std::optional<QString>(u"1.0.9"_qs) << false;
        QTest::newRow("same, longer") << std::optional<QString>(u"1.0.9.0"_qs) << false;
        QTest::newRow("older") << std::optional<QString>(u"1.0.8"_qs) << false;
        QTest::newRow("letters dropped") << std::optional<QString>(u"v1.0.9"_qs) << false;
        // Letters are removed inside a part and the digits left over join up: 9b2 becomes 92,
        // which is above 9.
        QTest::newRow("9b2 reads as 92") << std::optional<QString>(u"1.0.9b2"_qs) << true;
        QTest::newRow("newer patch after same") << std::optional<QString>(u"1.0.9.1"_qs) << true;
        QTest::newRow("padded") << std::optional<QString>(u" 1.0.10 "_qs) << true;
    }
    void isNewerVersion()
    {
        QFETCH(std::optional<QString>, latest);
        QFETCH(bool, newer);
        QCOMPARE(Fmt::isNewerVersion(latest), newer);
    }

    void asString_data()
    {
        // The rows hold JSON source and not built values, because the parser decides whether a
        // number is an integer or a float, and 1500.0 must stay distinct from 1500.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("null") << QByteArray("null") << std::optional<QString>();
        QTest::newRow("text") << QByteArray("\"abc\"") << std::optional<QString>(u"abc"_qs);
        QTest::newRow("integer") << QByteArray("12") << std::optional<QString>(u"12"_qs);
        QTest::newRow("fraction") << QByteArray("12.5") << std::optional<QString>(u"12.5"_qs);
        QTest::newRow("whole float keeps decimal")
            << QByteArray("1500.0") << std::optional<QString>(u"1500.0"_qs);
        QTest::newRow("boolean") << QByteArray("true") << std::optional<QString>(u"true"_qs);
        QTest::newRow("negative") << QByteArray("-3") << std::optional<QString>(u"-3"_qs);
    }
    void asString()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, expected);
        // The leading :: is needed: inside this class, plain asString would find the test function
        // of the same name.
        QCOMPARE(::asString(ordered_json::parse(json.toStdString())), expected);
    }

    void asInt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
        QTest::newRow("integer") << QByteArray("17") << std::optional<qint64>(17);
        // This is 2^53 + 1, which a double cannot hold; a detour through double would give
        // 9007199254740992.
        QTest::newRow("large") << QByteArray("9007199254740993") << std::optional<qint64>(9007199254740993LL);
        QTest::newRow("truncated") << QByteArray("12.9") << std::optional<qint64>(12);
        QTest::newRow("truncated toward zero") << QByteArray("-12.9") << std::optional<qint64>(-12);
        QTest::newRow("text") << QByteArray("\"12\"") << std::optional<qint64>(12);
        QTest::newRow("leading zeros") << QByteArray("\"007\"") << std::optional<qint64>(7);
        QTest::newRow("signed text") << QByteArray("\"-5\"") << std::optional<qint64>(-5);
        // Text must be a whole number, although the JSON number 12.9 above is cut to 12.
        QTest::newRow("fraction text") << QByteArray("\"12.5\"") << std::optional<qint64>();
        QTest::newRow("letters") << QByteArray("\"abc\"") << std::optional<qint64>();
        QTest::newRow("empty text") << QByteArray("\"\"") << std::optional<qint64>();
        QTest::newRow("boolean") << QByteArray("true") << std::optional<qint64>();
        // Far outside the range of qint64, where a plain cast from double is undefined, so the
        // range has to be checked first.
        QTest::newRow("huge float") << QByteArray("1e300") << std::optional<qint64>();
        // The doubled backslash leaves \n for the JSON parser, so the string ends in a real line
        // break; it is refused, not trimmed.
        QTest::newRow("trailing newline") << QByteArray("\"9001\\n\"") << std::optional<qint64>();
        // Twenty nines exceed the qint64 maximum of 9223372036854775807, and the result is empty,
        // neither wrapped nor clamped.
        QTest::newRow("overflowing text")
            << QByteArray("\"99999999999999999999\"") << std::optional<qint64>();
    }
    void asInt()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(::asInt(ordered_json::parse(json.toStdString())), expected);
    }
};

// No application object is created, so a test added here cannot rely on one or on its event loop.
QTEST_APPLESS_MAIN(FormattersTest)
#include "formatters_test.moc"
