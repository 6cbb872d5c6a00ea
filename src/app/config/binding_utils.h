#pragma once

#include "service_registry.h"

// Registers a route's controller so that entering the route always yields a fresh one: a T still
// registered from an earlier visit is deleted first (its onClose runs), then the builder is registered
// lazily and runs when the view first looks the controller up.
template <typename T>
void putFresh(ServiceRegistry &registry, std::function<std::unique_ptr<T>()> builder)
{
    registry.remove<T>();
    registry.lazyPut<T>(std::move(builder), false);
}
