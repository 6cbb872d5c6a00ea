#pragma once

#include "app_settings.h"

class Navigator;
class ServiceRegistry;
class UserFeedback;

// Registers the services shared by every screen before the first route is shown. The back-office
// services sign the user out through the navigator and tell them through the feedback.
struct InitialBindings {
    static void dependencies(ServiceRegistry &registry, const AppSettings &settings, const QString &storePath,
                             Navigator *navigator, UserFeedback *feedback);
};
