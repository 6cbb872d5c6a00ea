/*
 * Starts the desktop window, or hands over to one that is already running. Control passes three
 * gates in turn, each able to end the program: the command line, the claim on the settings folder,
 * and the shell's own start. The event loop runs only after them. The store is opened to
 * completion before the shell starts.
 */
#include "app/app_shell.h"
#include "app/services/store/single_instance.h"
#include "app/utils/command_line.h"
#include "app/utils/formatters.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include "app/utils/task.h"

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

int main(int argc, char *argv[])
{
    // Answered before any window system is needed (package checks, scripts).
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        CommandLine commandLine("corvane-sync",
                                "Usage: corvane-sync [-h | --help] [-v | --version]\n"
                                "Opens the Corvane Sync window. The automatic syncs without a window: "
                                "corvane-sync-cli --help\n");
        // A value means the command line has been answered in full, and the program ends with that
        // status; an empty optional lets the start go on.
        if (const std::optional<int> done = commandLine.parse(arguments, true))
            return *done;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Corvane"));
    QGuiApplication::setApplicationName(QStringLiteral("Corvane Sync"));
    QGuiApplication::setApplicationVersion(Fmt::currentVersion);
    // The desktop matches the window to its entry (and its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane-sync"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    ShellOptions options = ShellOptions::standard();
    options.fitToScreen = true;
    // One window per settings folder: a second start brings the first one forward and ends.
    SingleInstance instance(QFileInfo(options.storePath).absolutePath());
    // Claimed before the shell exists, so a second start ends with status 0 without opening the
    // store itself.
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
