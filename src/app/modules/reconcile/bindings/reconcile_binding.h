#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;

struct ReconcileBinding {
    // The route's argument is the company's business key.
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
