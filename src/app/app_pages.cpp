#include "app/app_pages.h"

#include "app/config/binding_utils.h"
#include "app/modules/auto_sync_from_tally/bindings/auto_sync_from_tally_binding.h"
#include "app/modules/auto_sync_to_tally/bindings/auto_sync_to_tally_binding.h"
#include "app/modules/details/bindings/details_binding.h"
#include "app/modules/get_from_tally/bindings/get_from_tally_binding.h"
#include "app/modules/home/bindings/home_binding.h"
#include "app/modules/inventory_vouchers/bindings/inventory_vouchers_binding.h"
#include "app/modules/login/bindings/login_binding.h"
#include "app/modules/master/bindings/master_binding.h"
#include "app/modules/master_sync/bindings/master_sync_bindings.h"
#include "app/modules/reconcile/bindings/reconcile_binding.h"
#include "app/modules/settings/bindings/settings_binding.h"
#include "app/modules/splash/bindings/splash_binding.h"
#include "app/modules/vouchers/bindings/vouchers_binding.h"
#include "app_routes.h"

namespace {

// Paths are given relative to the app module's resource root and without a leading slash, because
// the prefix already ends in one: "modules/home/views/HomeView.qml" becomes
// "qrc:/Corvane/app/modules/home/views/HomeView.qml".
QUrl view(const char *path)
{
    return QUrl(QStringLiteral("qrc:/Corvane/app/") + QLatin1String(path));
}

} // namespace

QList<RouteDefinition> AppPages::routes()
{
    return {
        RouteDefinition{Routes::home, view("modules/home/views/HomeView.qml"), &HomeBinding::dependencies},
        RouteDefinition{Routes::login, view("modules/login/views/LoginView.qml"),
                        &LoginBinding::dependencies},
        RouteDefinition{Routes::details, view("modules/details/views/DetailsView.qml"),
                        &DetailsBinding::dependencies},
        RouteDefinition{Routes::splash, view("modules/splash/views/SplashView.qml"),
                        &SplashBinding::dependencies},
        RouteDefinition{Routes::master, view("modules/master/views/MasterView.qml"),
                        &MasterBinding::dependencies},
        RouteDefinition{Routes::getFromTally, view("modules/get_from_tally/views/GetFromTallyView.qml"),
                        &GetFromTallyBinding::dependencies},
        RouteDefinition{Routes::vouchers, view("modules/vouchers/views/VouchersView.qml"),
                        &VouchersBinding::dependencies},
        RouteDefinition{Routes::settings, view("modules/settings/views/SettingsView.qml"),
                        &SettingsBinding::dependencies},
        RouteDefinition{Routes::autoSyncFromTally,
                        view("modules/auto_sync_from_tally/views/AutoSyncFromTallyView.qml"),
                        &AutoSyncFromTallyBinding::dependencies},
        RouteDefinition{Routes::autoSyncToTally,
                        view("modules/auto_sync_to_tally/views/AutoSyncToTallyView.qml"),
                        &AutoSyncToTallyBinding::dependencies},
        RouteDefinition{Routes::masterFromTally, view("modules/master_sync/views/MasterFromTallyView.qml"),
                        &MasterFromTallyBinding::dependencies},
        RouteDefinition{Routes::itemFromTally, view("modules/master_sync/views/ItemFromTallyView.qml"),
                        &ItemFromTallyBinding::dependencies},
        RouteDefinition{Routes::ledgerFromTally, view("modules/master_sync/views/LedgerFromTallyView.qml"),
                        &LedgerFromTallyBinding::dependencies},
        RouteDefinition{Routes::inventoryVouchers,
                        view("modules/inventory_vouchers/views/InventoryVouchersView.qml"),
                        &InventoryVouchersBinding::dependencies},
        RouteDefinition{Routes::reconcile, view("modules/reconcile/views/ReconcileView.qml"),
                        &ReconcileBinding::dependencies},
    };
}
