/*
 * Builds the reconcile page's controller from the route argument and the services in the
 * navigator's registry. The services must be registered before the route opens, as the pointers
 * found are dereferenced at once; the feedback is reached through its UserFeedbackRef.
 */
#include "reconcile_binding.h"

#include "app/config/binding_utils.h"
#include "app/modules/reconcile/controllers/reconcile_controller.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/user_feedback.h"

std::unique_ptr<QObject> ReconcileBinding::dependencies(Navigator &navigator, const QVariant &argument)
{
    ServiceRegistry &registry = navigator.registry();
    return std::make_unique<ReconcileController>(argument.toString(), *registry.find<TallyService>(),
                                                 *registry.find<LocalStorageService>(),
                                                 *registry.find<UserFeedbackRef>()->feedback, navigator);
}
