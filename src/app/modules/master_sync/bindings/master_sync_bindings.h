#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;

// The route argument of all three is the company's business key; every visit gets a fresh controller.
struct MasterFromTallyBinding {
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
struct ItemFromTallyBinding {
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
struct LedgerFromTallyBinding {
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
