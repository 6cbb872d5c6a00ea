#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;

struct InventoryVouchersBinding {
    // The route's argument is the map the Send-to-Tally form builds; every visit gets a fresh review.
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
