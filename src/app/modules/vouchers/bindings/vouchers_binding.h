#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;

struct VouchersBinding {
    // The route's argument is the map the Send-to-Tally form builds; every visit gets a fresh review
    // (every status not determined).
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
