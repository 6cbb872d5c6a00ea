#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;

struct SplashBinding {
    // Builds a new splash controller; it has no route argument.
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
