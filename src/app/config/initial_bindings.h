#pragma once

#include "app_settings.h"

class ServiceRegistry;

// Registers the services shared by every screen before the first route is shown.
struct InitialBindings {
    static void dependencies(ServiceRegistry &registry, const AppSettings &settings, const QString &storePath);
};
