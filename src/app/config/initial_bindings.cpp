#include "initial_bindings.h"

#include "app/services/local_storage_service.h"
#include "app/utils/formatters.h"
#include "service_registry.h"

void InitialBindings::dependencies(ServiceRegistry &registry, const AppSettings &settings,
                                   const QString &storePath)
{
    // Start-up normally registers the opened store already; this one opens on first use.
    if (!registry.isRegistered<LocalStorageService>()) {
        registry.put(std::make_unique<LocalStorageService>(Fmt::currentVersion, storePath,
                                                           settings.tokenEntryName()));
    }
}
