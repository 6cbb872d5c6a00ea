/*
 * Fills the registry in dependency order: the store and the feedback reference exist at once,
 * while the two back-office services are only described by builders that run at their first
 * look-up.
 */
#include "initial_bindings.h"

#include "app/services/backoffice/auth_service.h"
#include "app/services/backoffice/session.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"
#include "app/utils/user_feedback.h"
#include "service_registry.h"

void InitialBindings::dependencies(ServiceRegistry &registry, const AppSettings &settings,
                                   const QString &storePath, UserFeedback *feedback, Session *session)
{
    // Start-up normally registers the opened store already; this one opens on first use.
    if (!registry.isRegistered<LocalStorageService>()) {
        registry.put(
            std::make_unique<LocalStorageService>(Fmt::currentVersion, storePath, settings.tokenEntryName()));
    }

    // The registry owns just this small wrapper; the feedback object stays with the caller.
    registry.put(std::make_unique<UserFeedbackRef>(UserFeedbackRef{feedback}));
    // Both builders below keep this raw pointer, so the store must stay registered for as long as
    // either service can be built or used.
    LocalStorageService *storage = registry.find<LocalStorageService>();
    // Built at the first look-up, and again at a later one if ever removed.
    const auto endsSession = [session](ApiService &service) {
        if (session)
            QObject::connect(&service, &ApiService::sessionExpired, session, &Session::expire);
    };
    // Settings are captured by value because the builder can run long after this function has
    // returned.
    registry.lazyPut<AuthService>(
        [settings, storage, endsSession] {
            auto service = std::make_unique<AuthService>(settings, *storage);
            endsSession(*service);
            return service;
        },
        true);
    registry.lazyPut<TallyService>(
        [settings, storage, endsSession] {
            auto service = std::make_unique<TallyService>(settings, *storage);
            endsSession(*service);
            return service;
        },
        true);
}
