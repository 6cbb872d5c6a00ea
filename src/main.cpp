#include "app/app_shell.h"
#include "app/utils/formatters.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include <QCoro/QCoroTask>

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

int main(int argc, char *argv[])
{
    // Answered before any window system is needed (package checks, scripts).
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        if (argument == "--version") {
            std::printf("Corvane Sync %s\n", qPrintable(Fmt::currentVersion));
            return 0;
        }
        if (argument == "--help") {
            std::printf("Usage: corvane-sync [--version]\nThe automatic syncs without a window: corvane-sync-cli --help\n");
            return 0;
        }
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Corvane"));
    QGuiApplication::setApplicationName(QStringLiteral("Corvane Sync"));
    QGuiApplication::setApplicationVersion(Fmt::currentVersion);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    AppShell shell(ShellOptions::standard());
    QCoro::waitFor(shell.openStore());
    if (!shell.start())
        return 1;
    return QGuiApplication::exec();
}
