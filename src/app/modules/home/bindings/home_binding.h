#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;

struct HomeBinding {
    // Builds a fresh companies controller with the registry's LocalStorageService and TallyService.
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
