#pragma once

#include "app/services/store/app_settings.h"

class ServiceRegistry;
class Session;
class UserFeedback;

// Registers the services shared by every screen before the first route is shown. An expired session
// reported by a back-office service ends the session (when there is one: tools and some tests have none).
struct InitialBindings {
    static void dependencies(ServiceRegistry &registry, const AppSettings &settings, const QString &storePath,
                             UserFeedback *feedback, Session *session);
};
