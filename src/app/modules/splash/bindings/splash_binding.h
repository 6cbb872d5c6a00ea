#pragma once

#include <QVariant>

class Navigator;
class QObject;

struct SplashBinding {
    // Registers a new splash controller at once; it has no route argument.
    static QObject *dependencies(Navigator &navigator, const QVariant &argument);
};
