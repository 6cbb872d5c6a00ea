/*
 * Builds the companies screen's controller from the services in the navigator's registry. Both
 * lookups are dereferenced directly, so the services must be registered before this route opens;
 * the route's argument is not used.
 */
#include "home_binding.h"

#include "app/config/binding_utils.h"
#include "app/modules/home/controllers/home_controller.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"

std::unique_ptr<QObject> HomeBinding::dependencies(Navigator &navigator, const QVariant &)
{
    ServiceRegistry &registry = navigator.registry();
    TallyService &backOffice = *registry.find<TallyService>();
    return std::make_unique<HomeController>(*registry.find<LocalStorageService>(), backOffice, navigator,
                                            backOffice.settings().websiteUrl);
}
