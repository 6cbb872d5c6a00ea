#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Has a screen reader say an alert or notification that has just appeared or changed. Qt 6.4 tells
// assistive technology nothing when a Qt Quick item is shown, so an item that carries news (a snack
// bar, an error banner, a result) is announced here: shown, in the sense a screen reader listens for.
class Announcer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Listener = void (*)(QQuickItem *item);

    using QObject::QObject;

    // Does nothing for an item that is not shown; tells assistive technology when one is listening.
    Q_INVOKABLE void announce(QQuickItem *item) const;

    // Also hands every announcement to listener (a recorder of what was said); nullptr ends it.
    static void setListener(Listener listener);
};
