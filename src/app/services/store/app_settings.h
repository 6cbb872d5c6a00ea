#pragma once

#include <QString>
#include <QUrl>

// Where the application talks to: the two back-office base URLs and the maker's web site. Compiled
// defaults that an INI file in the user's configuration folder may override:
//
//   [backoffice]
//   syncBaseUrl=https://…/api/
//   erpBaseUrl=https://…/api/sync-panel/
//   maxReplyMiB=1024
//   [tally]
//   maxReplyMiB=2048
//   [maker]
//   website=https://…/
class AppSettings {
public:
    QUrl syncBaseUrl;
    QUrl erpBaseUrl;
    QUrl websiteUrl;
    // The largest back-office reply accepted, in MiB (the largest legitimate one is a period's voucher
    // XML); a bigger or endless one fails instead of filling the memory. [backoffice] maxReplyMiB.
    qint64 maxReplyMiB = 1024;

    qint64 maxReplyBytes() const { return maxReplyMiB * 1024 * 1024; }
    // The same for Tally's replies (a real year's export runs to hundreds of MB). [tally] maxReplyMiB.
    qint64 maxTallyReplyMiB = 2048;
    qint64 maxTallyReplyBytes() const { return maxTallyReplyMiB * 1024 * 1024; }

    static AppSettings defaults();
    // The defaults overridden by the INI file at the given path (the standard location when empty).
    static AppSettings load(const QString &iniPath = {});
    static QString standardIniPath();

    // Why a base URL may not be given the user's token, or an empty text when it may: only https, or
    // plain http to this machine (the stand-ins used in tests and the demo).
    static QString baseUrlProblem(const QUrl &url);
    static bool isLoopbackHost(const QString &host);

    // The name of the protected-storage entry that holds the token: one per back office, so a demo
    // against a stand-in never overwrites the token of the real one.
    QString tokenEntryName() const;
};
