#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The file dialogs of the desktop the window runs on, as the views see them, at one place:
//  - Windows' own: Qt Quick's FileDialog is the native one there (nativeFileDialogs);
//  - on Linux, the desktop's through its XDG desktop portal (askSaveFile), when one answers on the session
//    bus — the dialog of GNOME, KDE or whatever the session runs, outside the window;
//  - else none, and the kit's SaveFileDialog is drawn (Qt Quick's stand-in for a missing native dialog draws
//    no background under the application's style).
class DesktopDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool nativeFileDialogs READ nativeFileDialogs CONSTANT)

public:
    using QObject::QObject;

    static bool nativeFileDialogs();

    // Asks the desktop where to save: saveChosen with the place, saveCancelled when the user said no, or,
    // when the desktop has no dialog to offer, saveUnavailable (then the view shows the kit's own).
    Q_INVOKABLE void askSaveFile(const QString &title, const QUrl &suggested, const QString &acceptLabel);

Q_SIGNALS:
    void saveChosen(const QUrl &file);
    void saveCancelled();
    void saveUnavailable();
};
