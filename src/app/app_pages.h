#pragma once

#include "route_definition.h"

#include <QList>

// The application's named routes, each with its view and binding.
struct AppPages {
    static QList<RouteDefinition> routes();
};
