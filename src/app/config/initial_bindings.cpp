#include "initial_bindings.h"

#include "app/services/api/auth_service.h"
#include "app/services/api/tally_service.h"
#include "app/services/local_storage_service.h"
#include "app/utils/formatters.h"
#include "app/utils/user_feedback.h"
#include "service_registry.h"

void InitialBindings::dependencies(ServiceRegistry &registry, const AppSettings &settings,
                                   const QString &storePath, Navigator *navigator, UserFeedback *feedback)
{
    // Start-up normally registers the opened store already; this one opens on first use.
    if (!registry.isRegistered<LocalStorageService>()) {
        registry.put(std::make_unique<LocalStorageService>(Fmt::currentVersion, storePath,
                                                           settings.tokenEntryName()));
    }

    registry.put(std::make_unique<UserFeedbackRef>(UserFeedbackRef{feedback}));
    LocalStorageService *storage = registry.find<LocalStorageService>();
    // Built at the first look-up, and again at a later one if ever removed.
    registry.lazyPut<AuthService>(
        [settings, storage, navigator, feedback] {
            return std::make_unique<AuthService>(settings, *storage, navigator, feedback);
        },
        true);
    registry.lazyPut<TallyService>(
        [settings, storage, navigator, feedback] {
            return std::make_unique<TallyService>(settings, *storage, navigator, feedback);
        },
        true);
}
