/*
 * Fires the ready and close hooks at most once, closing winning over readying.
 */
#include "route_controller.h"

void RouteController::markReady()
{
    if (m_ready || isClosed())
        return;
    m_ready = true;
    onReady();
}

void RouteController::close()
{
    if (isClosed())
        return;
    m_scope.end();
    onClose();
}
