#pragma once

#include <QDateTime>
#include <QString>

#include "json.h"

#include <optional>

// The date, amount and text formats that cross the application's borders: Tally's, the back office's
// and what the user sees.
class Fmt {
public:
    Fmt() = delete;

    // The version this build compares against when the back office reports a newer one.
    static inline const QString currentVersion =
        QStringLiteral(CORVANE_VERSION); // the project version in CMake

    static QString tallyDate(const QDateTime &dateTime); // yyyyMMdd
    static QString apiDate(const QDateTime &dateTime);   // yyyy-MM-dd
    // The same of a calendar date. (A date made a local time, date.startOfDay(), asks the C library for
    // the time zone, which reads /etc/localtime's status each time: thousands of system calls a run.)
    static QString tallyDate(QDate date);
    static QString apiDate(QDate date);
    static QString date(const std::optional<QDateTime> &dateTime); // dd MMM yyyy, empty for nothing
    static QString dateText(const std::optional<QString> &text);
    static QString amount(const std::optional<QString> &text);
    static QString orDash(const QString &text); // "-" for an empty text, as the tables show nothing
    static QString xmlEscape(const QString &text);
    static bool isNewerVersion(const std::optional<QString> &latest);

    // Reads an ISO 8601 date with optional time and zone; the calendar date it names (in UTC when a
    // zone is given), or nothing when the text is not such a date.
    static std::optional<QDate> parseIsoDate(const QString &text);
    // Reads a date as a user types it: as shown ("5 Apr 2024", "05 April 2024", any case), day first with
    // slashes, dashes or dots ("05/04/2024", "5-4-2024"), or yyyy-MM-dd. Nothing for anything else.
    static std::optional<QDate> parseTypedDate(const QString &text);
};

// The text form of any JSON value; nothing for a missing value or JSON null.
std::optional<QString> asString(const ordered_json &value);
// A whole number from any JSON value: integers as they are, other numbers truncated toward zero, text
// read as an optional sign followed by decimal digits; nothing otherwise.
std::optional<qint64> asInt(const ordered_json &value);
