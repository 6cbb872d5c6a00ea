#include "app/app_shell.h"
#include "app/services/single_instance.h"
#include "app/utils/formatters.h"

#include <QFileInfo>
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
            std::printf("Usage: corvane-sync [--version]\nThe automatic syncs without a window: "
                        "corvane-sync-cli --help\n");
            return 0;
        }
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Corvane"));
    QGuiApplication::setApplicationName(QStringLiteral("Corvane Sync"));
    QGuiApplication::setApplicationVersion(Fmt::currentVersion);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    ShellOptions options = ShellOptions::standard();
    // One window per settings folder: a second start brings the first one forward and ends.
    SingleInstance instance(QFileInfo(options.storePath).absolutePath());
    if (instance.claim() == SingleInstance::Role::forward) {
        std::printf("Corvane Sync is already running: its window was brought forward.\n");
        return 0;
    }

    AppShell shell(std::move(options));
    QObject::connect(&instance, &SingleInstance::activationRequested, &shell, &AppShell::bringForward);
    QCoro::waitFor(shell.openStore());
    if (!shell.start())
        return 1;
    return QGuiApplication::exec();
}
