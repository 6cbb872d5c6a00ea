#include "route_controller.h"

void RouteController::markReady()
{
    if (m_ready)
        return;
    m_ready = true;
    onReady();
}
