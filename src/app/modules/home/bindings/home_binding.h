#pragma once

#include <QVariant>

class Navigator;
class QObject;

struct HomeBinding {
    // Registers a fresh companies controller with the registry's LocalStorageService and TallyService.
    static QObject *dependencies(Navigator &navigator, const QVariant &argument);
};
