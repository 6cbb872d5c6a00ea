/*
 * Makes the controller for the splash route from the navigator and the storage service found in
 * its registry, which must be registered by then.
 */
#include "splash_binding.h"

#include "app/config/binding_utils.h"
#include "app/config/service_registry.h"
#include "app/modules/splash/controllers/splash_controller.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"

std::unique_ptr<QObject> SplashBinding::dependencies(Navigator &navigator, const QVariant &)
{
    ServiceRegistry &registry = navigator.registry();
    return std::make_unique<SplashController>(*registry.find<LocalStorageService>(), navigator);
}
