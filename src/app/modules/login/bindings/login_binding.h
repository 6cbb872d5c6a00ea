#pragma once

#include <QVariant>

class Navigator;
class QObject;
class UserFeedback;

struct LoginBinding {
    // Registers a fresh sign-in controller with the registry's AuthService and LocalStorageService.
    static QObject *dependencies(Navigator &navigator, const QVariant &argument);
};
