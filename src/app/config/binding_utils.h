#pragma once

#include "service_registry.h"

#include <QObject>

#include <memory>

// The controller of one visit to a route: always a fresh one, built by the binding and handed to the
// navigator, which keeps it for exactly as long as that visit's entry is on the stack. Two visits to the
// same route (one over the other, or one replacing the other) never share or delete each other's
// controller.
template <typename T, typename... Args> std::unique_ptr<QObject> putFresh(Args &&...args)
{
    return std::make_unique<T>(std::forward<Args>(args)...);
}
