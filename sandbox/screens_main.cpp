// corvane-screens: drives the real application window against the stand-ins into the states worth
// looking at and saves each as a PNG. Used by scripts/screenshots.
// Usage: corvane-screens OUTDIR

#include "app/app_shell.h"
#include "app/modules/auto_sync_from_tally/controllers/auto_sync_from_tally_controller.h"
#include "app/modules/auto_sync_to_tally/controllers/auto_sync_to_tally_controller.h"
#include "app/modules/details/controllers/details_controller.h"
#include "app/modules/get_from_tally/controllers/get_from_tally_controller.h"
#include "app/modules/home/controllers/home_controller.h"
#include "app/modules/inventory_vouchers/controllers/inventory_vouchers_controller.h"
#include "app/modules/master/controllers/master_controller.h"
#include "app/modules/master_sync/controllers/master_sync_controller.h"
#include "app/modules/settings/controllers/settings_controller.h"
#include "app/modules/vouchers/controllers/vouchers_controller.h"
#include "app/routes/navigator.h"
#include "app/services/local_storage_service.h"
#include "app/utils/feedback_bridge.h"
#include "backoffice_stand_in.h"
#include "tally_stand_in.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool until(const std::function<bool()> &condition, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (condition())
            return true;
        wait(50);
    }
    return condition();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    if (argc < 2) {
        std::fputs("usage: corvane-screens OUTDIR\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir profile;

    // The demo business and one company whose name is far too long for its column.
    sandbox::BackOffice business = sandbox::BackOffice::demo();
    sandbox::BackOffice::Company longNamed = business.companies.back();
    longNamed.record["id"] = 4;
    longNamed.record["company_name"] =
        "Shree Ganesh Agro Industries and Cold Storage Private Limited (Nashik Road Branch, "
        "Warehouse and Distribution Unit No. 2)";
    longNamed.record["business_key"] = "BK-LONG-4";
    business.companies.push_back(longNamed);
    // July's sales for the voucher review: more rows, two staff, one date the back office wrote badly.
    {
        sandbox::BackOffice::Company &demo = business.companies.front();
        const char *dates[] = {"2024-07-01", "2024-07-03", "2024-07-3",  "2024-07-08",
                               "2024-07-09", "2024-07-12", "2024-07-15", "2024-07-18",
                               "2024-07-22", "2024-07-26", "2024-07-30"};
        const char *amounts[] = {"2360.00", "845.50",   "15000",  "499.00",  "7080.00", "1250.75",
                                 "320.00",  "56000.00", "990.00", "4130.00", "1775.25"};
        for (int i = 0; i < 11; ++i) {
            demo.vouchers.push_back({{"id", 201 + i},
                                     {"voucher_type_id", 1},
                                     {"voucher_number", std::to_string(40 + i)},
                                     {"voucher_date", dates[i]},
                                     {"debit_ledger_id", i % 3 == 0 ? 4 : 3},
                                     {"credit_ledger_id", 2},
                                     {"amount", amounts[i]},
                                     {"user_id", 1 + i % 2},
                                     {"tally_guid", nullptr},
                                     {"tally_alter_id", nullptr}});
        }
    }
    sandbox::BackOfficeStandIn office(business);
    office.start(0);
    office.setVersion("1.1.0");

    const auto shellFor = [&](bool signedIn) {
        ShellOptions options{AppSettings::defaults(),
                             profile.filePath(QStringLiteral("settings-%1.json").arg(signedIn))};
        options.settings.syncBaseUrl = QUrl(QString::fromStdString(office.syncBaseUrl()));
        options.settings.erpBaseUrl = QUrl(QString::fromStdString(office.erpBaseUrl()));
        QFile store(options.storePath);
        store.open(QIODevice::WriteOnly);
        if (signedIn)
            store.write("{\"CURRENT_USER\":{\"name\":\"Asha Verma\",\"token\":\"" +
                        QByteArray::fromStdString(office.issueToken(sandbox::BackOfficeStandIn::demoEmail)) +
                        "\"}}");
        else
            store.write("{}");
        store.close();
        auto shell = std::make_unique<AppShell>(options);
        QCoro::waitFor(shell->openStore());
        shell->start();
        return shell;
    };
    const auto shoot = [&out](AppShell &shell, const QString &name) {
        wait(600); // transitions and dialogs settle
        const bool saved = shell.window()->grabWindow().save(out.filePath(name));
        std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(out.filePath(name)));
    };

    {
        auto shell = shellFor(false);
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/login"); });
        shell->window()->resize(1280, 800);
        shoot(*shell, QStringLiteral("login-wide.png"));
        shell->window()->resize(820, 760);
        shoot(*shell, QStringLiteral("login-narrow.png"));
    }
    {
        auto shell = shellFor(true);
        shell->window()->resize(1280, 800);
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        auto *home = qobject_cast<HomeController *>(shell->navigator().currentController());
        until([&] { return home && !home->isLoading(); });
        shoot(*shell, QStringLiteral("update-dialog.png"));
        home->dismissUpdate();
        shoot(*shell, QStringLiteral("companies.png"));
        shell->window()->resize(720, 800);
        shoot(*shell, QStringLiteral("companies-720.png"));
        shell->window()->resize(960, 800);
        shoot(*shell, QStringLiteral("companies-compact-sidebar.png"));
        shell->window()->resize(1280, 800);
        home->open(QStringLiteral("/details"), 0);
        shoot(*shell, QStringLiteral("company-sidebar.png"));
        shell->window()->resize(960, 800);
        shoot(*shell, QStringLiteral("company-sidebar-compact.png"));
        shell->window()->resize(1280, 800);
        shell->navigator().back();
        home->setSearch(QStringLiteral("no such company"));
        shoot(*shell, QStringLiteral("companies-none-found.png"));
    }
    {
        // The Send-to-Tally form: loading, filled, asking, with Tally's answer, narrow, and failed.
        sandbox::TallyStandIn tally;
        const int tallyPort = tally.start(0);
        office.setFault(
            "getVoucherTypes",
            sandbox::BackOfficeStandIn::Fault(
                200, R"({"status": true, "data": [{"id": 1, "name": "Sales"}]})", "application/json", 1500));
        auto shell = shellFor(true);
        shell->window()->resize(1280, 800);
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        auto *home = qobject_cast<HomeController *>(shell->navigator().currentController());
        until([&] { return home && !home->isLoading(); });
        home->dismissUpdate();
        shell->navigator().registry().find<LocalStorageService>()->setTallyPort(QStringLiteral("BK-DEMO-1"),
                                                                                tallyPort);
        shell->navigator().push(QStringLiteral("/details"), QStringLiteral("BK-DEMO-1"));
        shoot(*shell, QStringLiteral("details-loading.png"));
        office.clearFaults();
        auto *form = qobject_cast<DetailsController *>(shell->navigator().currentController());
        until([&] { return form && !form->isLoading(); });
        form->reload();
        until([&] { return !form->isLoading(); });
        shoot(*shell, QStringLiteral("details-form.png"));
        form->setVoucherTypeId(QStringLiteral("1"));
        form->setFrom(QDate(2024, 6, 1));
        form->setTo(QDate(2024, 6, 30));
        int asked = -1;
        QObject::connect(&shell->feedback(), &FeedbackBridge::confirmationRequested,
                         [&asked](int id) { asked = id; });
        form->sendAll();
        until([&] { return asked >= 0; });
        shoot(*shell, QStringLiteral("details-confirm.png"));
        // Answered as the Send button does.
        if (QObject *dialog = shell->window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
            dialog->setProperty("confirmed", true);
            QMetaObject::invokeMethod(dialog, "close");
        }
        until([&] { return form->lastResult().has_value() && !form->isSending(); });
        shoot(*shell, QStringLiteral("details-result.png"));
        shell->window()->resize(720, 900);
        shoot(*shell, QStringLiteral("details-result-720.png"));
        // The stock review, opened from the form: rows, a tick, Tally's answer, narrow, empty, offline.
        shell->window()->resize(1280, 800);
        form->setVoucherTypeId(QStringLiteral("4"));
        form->view();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/inventory-vouchers"); });
        auto *review = qobject_cast<InventoryVouchersController *>(shell->navigator().currentController());
        until([&] { return review && !review->tallyVoucherTypes().isEmpty(); });
        review->toggleAll();
        review->setSendAsType(QStringLiteral("Stock Journal"));
        shoot(*shell, QStringLiteral("stock-review.png"));
        shell->window()->resize(720, 800);
        shoot(*shell, QStringLiteral("stock-review-720.png"));
        shell->window()->resize(1280, 800);
        asked = -1;
        review->send();
        until([&] { return asked >= 0; });
        if (QObject *dialog = shell->window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
            dialog->setProperty("confirmed", true);
            QMetaObject::invokeMethod(dialog, "close");
        }
        until([&] { return review->selectedCount() == 0 && !review->isSending(); });
        shoot(*shell, QStringLiteral("stock-review-result.png"));
        if (QObject *result = shell->window()->findChild<QObject *>(QStringLiteral("importResultDialog")))
            QMetaObject::invokeMethod(result, "close");
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/details"); });
        form->setFrom(QDate(2025, 1, 1));
        form->setTo(QDate(2025, 1, 31));
        form->view();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/inventory-vouchers"); });
        shoot(*shell, QStringLiteral("stock-review-empty.png"));
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/details"); });

        // The voucher review of July's sales: fresh, checking, a send's result, every status, narrow.
        form->setVoucherTypeId(QStringLiteral("1"));
        form->setFrom(QDate(2024, 7, 1));
        form->setTo(QDate(2024, 7, 31));
        form->view();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/vouchers"); });
        auto *vouchers = qobject_cast<VouchersController *>(shell->navigator().currentController());
        until([&] { return vouchers && !vouchers->tallyVoucherTypes().isEmpty(); });
        shoot(*shell, QStringLiteral("vouchers.png"));
        sandbox::TallyStandIn::Faults slow;
        slow.delayMs = 200;
        tally.setFaults(slow);
        vouchers->check();
        wait(1500);
        shoot(*shell, QStringLiteral("vouchers-checking.png"));
        tally.setFaults({});
        until([&] { return !vouchers->isChecking(); }, 10000);
        vouchers->toggleAt(0);
        vouchers->toggleAt(3);
        asked = -1;
        vouchers->send();
        until([&] { return asked >= 0; });
        if (QObject *dialog = shell->window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
            dialog->setProperty("confirmed", true);
            QMetaObject::invokeMethod(dialog, "close");
        }
        until([&] { return vouchers->selectedCount() == 0 && !vouchers->isSending(); });
        shoot(*shell, QStringLiteral("vouchers-result.png"));
        if (QObject *result = shell->window()->findChild<QObject *>(QStringLiteral("importResultDialog")))
            QMetaObject::invokeMethod(result, "close");
        wait(3500); // the notification goes
        vouchers->toggleAt(1);
        vouchers->toggleAt(4);
        shoot(*shell, QStringLiteral("vouchers-statuses.png"));
        shell->window()->resize(720, 800);
        shoot(*shell, QStringLiteral("vouchers-720.png"));
        shell->window()->resize(1280, 800);
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/details"); });
        tally.stop();
        form->view();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/vouchers"); });
        vouchers = qobject_cast<VouchersController *>(shell->navigator().currentController());
        until([&] { return vouchers && vouchers->hasTallyError(); });
        shoot(*shell, QStringLiteral("vouchers-offline.png"));
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/details"); });
        form->setVoucherTypeId(QStringLiteral("4"));
        form->setFrom(QDate(2024, 6, 1));
        form->setTo(QDate(2024, 6, 30));
        form->view();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/inventory-vouchers"); });
        review = qobject_cast<InventoryVouchersController *>(shell->navigator().currentController());
        until([&] { return review && review->hasTallyError(); });
        shoot(*shell, QStringLiteral("stock-review-offline.png"));
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/details"); });

        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        office.setFault("getStockGroups",
                        sandbox::BackOfficeStandIn::Fault{
                            500, R"({"message":"The back office is down for maintenance."})"});
        shell->window()->resize(1280, 800);
        shell->navigator().push(QStringLiteral("/details"), QStringLiteral("BK-DEMO-1"));
        form = qobject_cast<DetailsController *>(shell->navigator().currentController());
        until([&] { return form && !form->isLoading(); });
        shoot(*shell, QStringLiteral("details-load-failed.png"));
        office.clearFaults();
    }
    {
        // Get from Tally: loading, the form, busy reading, the confirmation, both banners; Masters to
        // Tally: fetching, "Last result" green and red.
        sandbox::TallyStandIn tally;
        const int tallyPort = tally.start(0);
        auto shell = shellFor(true);
        shell->window()->resize(1280, 800);
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        auto *home = qobject_cast<HomeController *>(shell->navigator().currentController());
        until([&] { return home && !home->isLoading(); });
        home->dismissUpdate();
        shell->navigator().registry().find<LocalStorageService>()->setTallyPort(QStringLiteral("BK-DEMO-1"),
                                                                                tallyPort);
        sandbox::TallyStandIn::Faults slow;
        slow.delayMs = 1500;
        tally.setFaults(slow);
        shell->navigator().push(QStringLiteral("/get-from-tally"), QStringLiteral("BK-DEMO-1"));
        shoot(*shell, QStringLiteral("get-from-tally-loading.png"));
        auto *getter = qobject_cast<GetFromTallyController *>(shell->navigator().currentController());
        until([&] { return getter && !getter->isLoading(); });
        getter->chooseTallyType(QStringLiteral("Sales"));
        getter->setFrom(QDate(2024, 3, 1));
        getter->setTo(QDate(2024, 3, 31));
        shoot(*shell, QStringLiteral("get-from-tally.png"));
        int asked = -1;
        QObject::connect(&shell->feedback(), &FeedbackBridge::confirmationRequested,
                         [&asked](int id) { asked = id; });
        getter->start();
        shoot(*shell, QStringLiteral("get-from-tally-busy.png"));
        tally.setFaults({});
        until([&] { return asked >= 0; });
        shoot(*shell, QStringLiteral("get-from-tally-confirm.png"));
        if (QObject *dialog = shell->window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
            dialog->setProperty("confirmed", true);
            QMetaObject::invokeMethod(dialog, "close");
        }
        until([&] { return !getter->isBusy(); });
        shoot(*shell, QStringLiteral("get-from-tally-imported.png"));
        shell->window()->resize(720, 800);
        shoot(*shell, QStringLiteral("get-from-tally-720.png"));
        shell->window()->resize(1280, 800);
        tally.stop();
        office.setFault("getVoucherTypes",
                        sandbox::BackOfficeStandIn::Fault{
                            500, R"({"message":"The back office is down for maintenance."})"});
        getter->retry();
        until([&] { return !getter->isLoading(); });
        shoot(*shell, QStringLiteral("get-from-tally-banners.png"));
        office.clearFaults();
        tally.start(tallyPort);
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });

        shell->navigator().push(QStringLiteral("/master"), QStringLiteral("BK-DEMO-1"));
        auto *masters = qobject_cast<MasterController *>(shell->navigator().currentController());
        until([&] { return masters != nullptr; });
        shoot(*shell, QStringLiteral("masters.png"));
        const auto sendKind = [&](const QString &key) {
            asked = -1;
            masters->sendKind(key);
            until([&] { return asked >= 0; });
            if (QObject *dialog = shell->window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
                dialog->setProperty("confirmed", true);
                QMetaObject::invokeMethod(dialog, "close");
            }
            until([&] { return masters->lastResult(key).has_value() && masters->sendingKind().isEmpty(); });
            if (QObject *result = shell->window()->findChild<QObject *>(QStringLiteral("importResultDialog")))
                QMetaObject::invokeMethod(result, "close");
        };
        sendKind(QStringLiteral("group"));
        sendKind(QStringLiteral("ledger"));
        sandbox::TallyStandIn::Faults unreadable;
        unreadable.unreadableXml = true;
        tally.setFaults(unreadable);
        sendKind(QStringLiteral("unit"));
        tally.setFaults(slow);
        asked = -1;
        masters->sendKind(QStringLiteral("location"));
        until([&] { return asked >= 0; });
        if (QObject *dialog = shell->window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
            dialog->setProperty("confirmed", true);
            QMetaObject::invokeMethod(dialog, "close");
        }
        shoot(*shell, QStringLiteral("masters-sending.png"));
        until([&] { return masters->sendingKind().isEmpty(); }, 8000);
        if (QObject *result = shell->window()->findChild<QObject *>(QStringLiteral("importResultDialog")))
            QMetaObject::invokeMethod(result, "close");
        wait(3500);
        shoot(*shell, QStringLiteral("masters-results.png"));
        shell->window()->resize(720, 800);
        shoot(*shell, QStringLiteral("masters-720.png"));
        shell->window()->resize(1280, 800);
        tally.setFaults({});

        // Masters from Tally: the chooser, the ledgers compared, sending, after a failed upload, narrow.
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        shell->navigator().push(QStringLiteral("/master-from-tally"), QStringLiteral("BK-DEMO-1"));
        shoot(*shell, QStringLiteral("masters-from-tally.png"));
        tally.setFaults(slow);
        shell->navigator().push(QStringLiteral("/ledger-from-tally"), QStringLiteral("BK-DEMO-1"));
        shoot(*shell, QStringLiteral("ledgers-comparing.png"));
        auto *ledgers = qobject_cast<MasterSyncController *>(shell->navigator().currentController());
        until([&] { return ledgers && !ledgers->isLoading(); }, 8000);
        tally.setFaults({});
        ledgers->setFilter(QString());
        ledgers->toggleAt(0);
        ledgers->toggleAt(4);
        shoot(*shell, QStringLiteral("ledgers-compared.png"));
        office.setFault("storeLedgers", sandbox::BackOfficeStandIn::Fault(
                                            200, R"({"status": false, "message": "Ledger name is taken."})",
                                            "application/json", 1500));
        ledgers->send();
        wait(300);
        shoot(*shell, QStringLiteral("ledgers-sending.png"));
        until([&] { return !ledgers->isSending() && !ledgers->isLoading(); }, 10000);
        shoot(*shell, QStringLiteral("ledgers-after-failed-upload.png"));
        shell->window()->resize(720, 800);
        shoot(*shell, QStringLiteral("ledgers-720.png"));
        office.clearFaults();
    }
    {
        // Settings: connected with choices, Tally closed with the back office failing; the automatic syncs:
        // nothing chosen, a run in progress, a run with failures, narrow.
        sandbox::TallyCompany company = sandbox::TallyCompany::demo();
        company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
        sandbox::TallyStandIn tally(company);
        const int tallyPort = tally.start(0);
        auto shell = shellFor(true);
        shell->window()->resize(1280, 800);
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        auto *home = qobject_cast<HomeController *>(shell->navigator().currentController());
        until([&] { return home && !home->isLoading(); });
        home->dismissUpdate();
        const QString key = QStringLiteral("BK-DEMO-1");
        LocalStorageService *storage = shell->navigator().registry().find<LocalStorageService>();
        storage->setTallyPort(key, tallyPort);
        storage->setTallyVoucherTypes(key, {QStringLiteral("Sales"), QStringLiteral("Receipt")});
        storage->setZelvoVoucherTypes(key, {QStringLiteral("1"), QStringLiteral("4")});

        shell->navigator().push(QStringLiteral("/settings"), key);
        auto *settings = qobject_cast<SettingsController *>(shell->navigator().currentController());
        until([&] { return settings && !settings->isLoading() && !settings->isConnecting(); });
        shoot(*shell, QStringLiteral("settings.png"));
        shell->window()->resize(720, 900);
        shoot(*shell, QStringLiteral("settings-720.png"));
        shell->window()->resize(1280, 800);
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        office.setFault("getVoucherTypes",
                        sandbox::BackOfficeStandIn::Fault{
                            500, R"({"message":"The back office is down for maintenance."})"});
        storage->setTallyPort(key, 1);
        shell->navigator().push(QStringLiteral("/settings"), key);
        settings = qobject_cast<SettingsController *>(shell->navigator().currentController());
        until([&] { return settings && !settings->isLoading() && !settings->isConnecting(); });
        shoot(*shell, QStringLiteral("settings-failed.png"));
        office.clearFaults();
        storage->setTallyPort(key, tallyPort);
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });

        storage->setZelvoVoucherTypes(key, {});
        shell->navigator().push(QStringLiteral("/auto-sync-to-tally"), key);
        auto *toTally = qobject_cast<AutoSyncToTallyController *>(shell->navigator().currentController());
        until([&] { return toTally && !toTally->isLoading(); });
        shoot(*shell, QStringLiteral("auto-sync-to-tally-nothing-chosen.png"));
        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        storage->setZelvoVoucherTypes(
            key, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        shell->navigator().push(QStringLiteral("/auto-sync-to-tally"), key);
        toTally = qobject_cast<AutoSyncToTallyController *>(shell->navigator().currentController());
        until([&] { return toTally && !toTally->isLoading(); });
        toTally->setFrom(QDate(2024, 6, 1));
        toTally->setTo(QDate(2024, 6, 30));
        sandbox::TallyStandIn::Faults slow;
        slow.delayMs = 1200;
        tally.setFaults(slow);
        toTally->processSync();
        wait(500);
        shoot(*shell, QStringLiteral("auto-sync-to-tally-running.png"));
        until([&] { return !toTally->isSyncing(); }, 20000);
        tally.setFaults({});
        shoot(*shell, QStringLiteral("auto-sync-to-tally-finished.png"));
        // Again, with the back office refusing Receipt and Tally gone before the last type.
        office.setFault("getVouchers", [] {
            sandbox::BackOfficeStandIn::Fault fault{500, R"({"message":"Receipts are being audited."})"};
            fault.whenBodyHas = "voucher_type_id=2";
            return fault;
        }());
        toTally->processSync();
        until([&] { return toTally->rows().value(2).state == SyncState::running; }, 10000);
        tally.stop();
        until([&] { return !toTally->isSyncing(); }, 20000);
        shoot(*shell, QStringLiteral("auto-sync-to-tally-failures.png"));
        shell->window()->resize(720, 900);
        shoot(*shell, QStringLiteral("auto-sync-to-tally-720.png"));
        shell->window()->resize(1280, 800);
        office.clearFaults();
        tally.start(tallyPort);

        shell->navigator().back();
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        shell->navigator().push(QStringLiteral("/auto-sync-from-tally"), key);
        auto *fromTally = qobject_cast<AutoSyncFromTallyController *>(shell->navigator().currentController());
        until([&] { return fromTally != nullptr; });
        fromTally->setFrom(QDate(2024, 3, 1));
        fromTally->setTo(QDate(2024, 4, 30));
        fromTally->processSync();
        until([&] { return !fromTally->isSyncing(); }, 10000);
        shoot(*shell, QStringLiteral("auto-sync-from-tally.png"));
        shell->window()->resize(720, 900);
        shoot(*shell, QStringLiteral("auto-sync-from-tally-720.png"));
    }
    {
        office.setFault("companies", sandbox::BackOfficeStandIn::Fault{
                                         500, R"({"message":"The back office is down for maintenance."})"});
        auto shell = shellFor(true);
        shell->window()->resize(1280, 800);
        until([&] { return shell->navigator().currentRoute() == QLatin1String("/home"); });
        auto *home = qobject_cast<HomeController *>(shell->navigator().currentController());
        until([&] { return home && !home->isLoading(); });
        shoot(*shell, QStringLiteral("companies-error.png"));
    }
    return 0;
}
