/*
 * Passes the navigator's registered services to a new sign-in controller. The feedback pointer is
 * unwrapped from its registry entry and handed on as it is, since the controller tests it for null
 * before use.
 */
#include "login_binding.h"

#include "app/config/binding_utils.h"
#include "app/modules/login/controllers/login_controller.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/auth_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/user_feedback.h"

std::unique_ptr<QObject> LoginBinding::dependencies(Navigator &navigator, const QVariant &)
{
    ServiceRegistry &registry = navigator.registry();
    return std::make_unique<LoginController>(*registry.find<AuthService>(),
                                             *registry.find<LocalStorageService>(), navigator,
                                             registry.find<UserFeedbackRef>()->feedback);
}
