/*
 * Starts a single 900 ms wait when the screen becomes ready, then replaces the splash by home or
 * login, so that going back cannot return to it.
 */
#include "splash_controller.h"

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"

SplashController::SplashController(LocalStorageService &storage, Navigator &navigator, QObject *parent)
    : RouteController(parent)
    , m_storage(storage)
    , m_navigator(navigator)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &SplashController::route);
}

void SplashController::onReady()
{
    m_timer.start();
}

void SplashController::route()
{
    m_navigator.replace(m_storage.accessToken().isEmpty() ? Routes::login : Routes::home);
}
