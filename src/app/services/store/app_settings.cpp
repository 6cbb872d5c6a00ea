/*
 * Builds the settings from compiled defaults and lets non-blank INI values replace them one by
 * one. It also judges whether a base URL may be used and derives the name under which the token is
 * stored.
 */
#include "app/services/store/app_settings.h"

#include <QCoreApplication>

#include <QHostAddress>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSettings, "corvane.settings")

AppSettings AppSettings::defaults()
{
    return AppSettings{QUrl(QStringLiteral(CORVANE_SYNC_BASE_URL)),
                       QUrl(QStringLiteral(CORVANE_ERP_BASE_URL)), QUrl(QStringLiteral(CORVANE_WEBSITE_URL))};
}

QString AppSettings::standardIniPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/corvane-sync.ini");
}

AppSettings AppSettings::load(const QString &iniPath)
{
    AppSettings settings = defaults();
    QSettings ini(iniPath.isEmpty() ? standardIniPath() : iniPath, QSettings::IniFormat);
    const auto override = [&ini](const char *key, QUrl &target) {
        const QString value = ini.value(QLatin1String(key)).toString().trimmed();
        if (!value.isEmpty())
            target = QUrl(value);
    };
    override("backoffice/syncBaseUrl", settings.syncBaseUrl);
    override("backoffice/erpBaseUrl", settings.erpBaseUrl);
    override("maker/website", settings.websiteUrl);
    // Zero, negative or non-numeric values keep the default. The upper bound of 1048576 MiB also
    // keeps the conversion to bytes at 2^40, well within qint64.
    const auto mebibytes = [&ini](const char *key, qint64 &target) {
        bool numeric = false;
        const qint64 value = ini.value(QLatin1String(key)).toLongLong(&numeric);
        if (numeric && value > 0 && value <= 1024 * 1024) // more than a TiB is a typing slip
            target = value;
    };
    mebibytes("backoffice/maxReplyMiB", settings.maxReplyMiB);
    mebibytes("tally/maxReplyMiB", settings.maxTallyReplyMiB);
    // A problem is only logged here: the address stays in the returned settings, so a caller that
    // must refuse it has to ask baseUrlProblem() itself.
    for (const QUrl *url : {&settings.syncBaseUrl, &settings.erpBaseUrl}) {
        const QString problem = baseUrlProblem(*url);
        if (!problem.isEmpty())
            qCWarning(lcSettings).noquote() << problem;
    }
    return settings;
}

bool AppSettings::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString AppSettings::baseUrlProblem(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QCoreApplication::translate("AppSettings",
                                           "The back-office address \"%1\" is not a valid web address.")
            .arg(url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return {};
    return QStringLiteral("The back-office address \"%1\" is not secure: only https:// addresses "
                          "(or http:// on this computer) may be used.")
        .arg(url.toString());
}

QString AppSettings::tokenEntryName() const
{
    QString host = syncBaseUrl.host();
    // port() is -1 when the URL names none, so host books.test stays as it is, while port 8443
    // gives books.test:8443. Scheme and path play no part: addresses differing only in those share
    // one entry.
    if (syncBaseUrl.port() > 0)
        host += QLatin1Char(':') + QString::number(syncBaseUrl.port());
    return QStringLiteral("Corvane Sync (%1)").arg(host);
}
