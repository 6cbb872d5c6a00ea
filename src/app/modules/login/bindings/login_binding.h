#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class Navigator;
class UserFeedback;

struct LoginBinding {
    // Builds a fresh sign-in controller with the registry's AuthService and LocalStorageService.
    static std::unique_ptr<QObject> dependencies(Navigator &navigator, const QVariant &argument);
};
