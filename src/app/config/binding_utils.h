#pragma once

#include "service_registry.h"

#include <QObject>

#include <memory>

// A binding's dependencies() builds the controller of one visit to a route: always a fresh one
// (std::make_unique), handed to the navigator, which keeps it for exactly as long as that visit's entry is
// on the stack. Two visits to the same route (one over the other, or one replacing the other) never share
// or delete each other's controller.
