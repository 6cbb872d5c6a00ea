/*
 * Builds the controllers for the routes that compare or pick masters from Tally. The items and
 * ledgers routes share one helper and differ only in the kind they pass; the remaining route needs
 * just the business key and the navigator.
 */
#include "master_sync_bindings.h"

#include "app/config/binding_utils.h"
#include "app/modules/master_sync/controllers/master_sync_controller.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/user_feedback.h"

namespace {

// Both services and the feedback behind UserFeedbackRef must be registered before either route
// opens, since each is dereferenced here.
std::unique_ptr<QObject> comparison(TallyMasterKind kind, Navigator &navigator, const QVariant &argument)
{
    ServiceRegistry &registry = navigator.registry();
    return std::make_unique<MasterSyncController>(kind, argument.toString(), *registry.find<TallyService>(),
                                                  *registry.find<LocalStorageService>(),
                                                  *registry.find<UserFeedbackRef>()->feedback);
}

} // namespace

std::unique_ptr<QObject> MasterFromTallyBinding::dependencies(Navigator &navigator, const QVariant &argument)
{
    return std::make_unique<MasterFromTallyController>(argument.toString(), navigator);
}

std::unique_ptr<QObject> ItemFromTallyBinding::dependencies(Navigator &navigator, const QVariant &argument)
{
    return comparison(TallyMasterKind::stockItem, navigator, argument);
}

std::unique_ptr<QObject> LedgerFromTallyBinding::dependencies(Navigator &navigator, const QVariant &argument)
{
    return comparison(TallyMasterKind::ledger, navigator, argument);
}
