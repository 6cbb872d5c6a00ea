#include "app/app_shell.h"
#include "app/utils/formatters.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoro/QCoroTask>

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

int main(int argc, char *argv[])
{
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
