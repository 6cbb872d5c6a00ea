// corvane-gallery: the UI kit in all its states, for developers and for screenshots.
// Usage: corvane-gallery [--page N] [--show confirm|danger|result|snack] [--screenshot FILE]
// With CORVANE_GALLERY_PROBE=FILE.qml it loads that file instead and prints its errors (a quick way to
// try a control outside the gallery).

#include "app/app_shell.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/material-icons-round.woff"));

    int page = 0;
    QString screenshot;
    QString show;
    const QStringList args = QGuiApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--page")
            page = args[++i].toInt();
        else if (args[i] == u"--screenshot")
            screenshot = args[++i];
        else if (args[i] == u"--show")
            show = args[++i];
    }

    QQmlApplicationEngine engine;
    // Qt 6.4 does not look for the module's qmldir in the resources by itself; without it the
    // controls written in QML are not found by name.
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (qEnvironmentVariableIsSet("CORVANE_GALLERY_PROBE")) {
        QQmlComponent probe(&engine, QUrl::fromLocalFile(qEnvironmentVariable("CORVANE_GALLERY_PROBE")));
        std::unique_ptr<QObject> made(probe.create());
        for (const QQmlError &error : probe.errors())
            qWarning().noquote() << error.toString();
        return made ? 0 : 1;
    }
    engine.setInitialProperties({{QStringLiteral("page"), page}, {QStringLiteral("show"), show}});
    engine.load(QUrl(QStringLiteral("qrc:/Corvane/app/gallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty()) {
        // Say which control does not compile, and why.
        QQmlComponent theme(&engine, QUrl(QStringLiteral("qrc:/Corvane/app/theme/AppTheme.qml")));
        for (const QQmlError &error : theme.errors())
            qWarning().noquote() << error.toString();
        const QDir widgets(QStringLiteral(":/Corvane/app/widgets"));
        for (const QString &file : widgets.entryList({QStringLiteral("*.qml")})) {
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Corvane/app/widgets/") + file));
            for (const QQmlError &error : component.errors())
                qWarning().noquote() << error.toString();
            if (component.isReady()) {
                std::unique_ptr<QObject> made(component.create());
                for (const QQmlError &error : component.errors())
                    qWarning().noquote() << error.toString();
            }
        }
        return 1;
    }
    if (!screenshot.isEmpty()) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QTimer::singleShot(1200, &app, [window, screenshot] {
            const bool saved = window->grabWindow().save(screenshot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return QGuiApplication::exec();
}
