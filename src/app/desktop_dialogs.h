#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Which file dialogs the desktop offers, as the views see it: Windows' own (Qt Quick's FileDialog is the
// native one there), or none, where the kit's SaveFileDialog is drawn instead (Qt Quick's stand-in for a
// missing native dialog draws no background under the application's style).
class DesktopDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool nativeFileDialogs READ nativeFileDialogs CONSTANT)

public:
    using QObject::QObject;

    static bool nativeFileDialogs();
};
