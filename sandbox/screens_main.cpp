// corvane-screens: drives the real application window against the stand-ins into the states worth
// looking at and saves each as a PNG. Used by scripts/screenshots.
// Usage: corvane-screens OUTDIR [SCENE...] (the scenes are in the table at the end)

#include "app/app_shell.h"
#include "app/feedback_bridge.h"
#include "app/modules/auto_sync_from_tally/controllers/auto_sync_from_tally_controller.h"
#include "app/modules/auto_sync_to_tally/controllers/auto_sync_to_tally_controller.h"
#include "app/modules/details/controllers/details_controller.h"
#include "app/modules/get_from_tally/controllers/get_from_tally_controller.h"
#include "app/modules/home/controllers/home_controller.h"
#include "app/modules/inventory_vouchers/controllers/inventory_vouchers_controller.h"
#include "app/modules/master/controllers/master_controller.h"
#include "app/modules/master_sync/controllers/master_sync_controller.h"
#include "app/modules/reconcile/controllers/reconcile_controller.h"
#include "app/modules/settings/controllers/settings_controller.h"
#include "app/modules/vouchers/controllers/vouchers_controller.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_client.h"
#include "backoffice_stand_in.h"
#include "drift_demo.h"
#include "tally_stand_in.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "app/utils/task.h"

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(CorvanePlugin)

namespace {

// Runs a nested event loop instead of sleeping, so painting, timers, network replies and the
// controllers' own work go on while the scene pauses.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Polls every 50 ms, so the default of 5000 ms gives 100 checks, and one more after the last
// pause. A timeout only returns false. Most callers ignore that and go on to take their picture of
// whatever the window then shows.
bool until(const std::function<bool()> &condition, int ms = 5000)
{
    // Only the nominal pauses are added up, not the time the condition itself takes, so the real
    // wait can be longer than ms.
    for (int waited = 0; waited < ms; waited += 50) {
        if (condition())
            return true;
        wait(50);
    }
    return condition();
}

// What every scene needs: the back office (the demo business, with more to show), a profile folder, and
// where the pictures go.
struct Studio {
    QDir out;
    QTemporaryDir profile;
    // Shared by all scenes: vouchers and masters stored in one are there in the next, and a fault
    // left set would hit the next scene too.
    sandbox::BackOfficeStandIn office;

    Studio(QDir outDir, sandbox::BackOffice business)
        : out(std::move(outDir))
        , office(std::move(business))
    {
        // The office must be listening before shellFor() asks for its base URLs, since port 0
        // means the port is known only after the start.
        office.start(0);
        // Replaces the 1.0.9 that the data carries by default. The scenes count on the update
        // notice: one photographs it, the others have companiesShown() dismiss it.
        office.setVersion("1.1.0");
    }

    // A window of its own, signed in or not.
    std::unique_ptr<AppShell> shellFor(bool signedIn)
    {
        // The store's name follows the sign-in state, settings-1.json or settings-0.json, so
        // signed-in scenes use the same path one after another.
        ShellOptions options{AppSettings::defaults(),
                             profile.filePath(QStringLiteral("settings-%1.json").arg(signedIn))};
        // Both addresses are replaced, so neither the sync API nor the ERP API is called at its
        // default place.
        options.settings.syncBaseUrl = QUrl(QString::fromStdString(office.syncBaseUrl()));
        options.settings.erpBaseUrl = QUrl(QString::fromStdString(office.erpBaseUrl()));
        QFile store(options.storePath);
        // WriteOnly empties an existing file, so Tally ports, chosen voucher types and the like
        // from an earlier scene are gone and each shell starts with the sign-in alone.
        store.open(QIODevice::WriteOnly);
        // The token has to come from this office's issueToken(): it keeps the tokens it handed
        // out, and a made-up one would not be among them.
        if (signedIn)
            store.write("{\"CURRENT_USER\":{\"name\":\"Asha Verma\",\"token\":\"" +
                        QByteArray::fromStdString(office.issueToken(sandbox::BackOfficeStandIn::demoEmail)) +
                        "\"}}");
        else
            store.write("{}");
        // Closing flushes the text to disk, which must happen before openStore() reads the file.
        store.close();
        auto shell = std::make_unique<AppShell>(options);
        // Blocks until the store's coroutine is done while still running events. start() comes
        // after it, so the first page can already depend on the stored sign-in.
        QCoro::waitFor(shell->openStore());
        shell->start();
        // The keys sent later go to the window with the keyboard: the last scene's window may have had it.
        if (QQuickWindow *window = shell->window()) {
            // Activation is a request to the window system and takes effect later, hence the wait.
            // After two seconds the scene goes on even if the window is still inactive.
            window->requestActivate();
            until([window] { return window->isActive(); }, 2000);
        }
        return shell;
    }

    // A signed-in window at 1280 × 800 on the companies, with the demo company's Tally port set to tally's.
    std::unique_ptr<AppShell> companyShell(sandbox::TallyStandIn &tally)
    {
        const int tallyPort = tally.start(0);
        auto shell = shellFor(true);
        shell->window()->resize(1280, 800);
        companiesShown(*shell);
        // The port is stored per company under its business key. It is set once the companies are
        // shown and before any page that talks to Tally is opened.
        shell->navigator().registry().find<LocalStorageService>()->setTallyPort(QStringLiteral("BK-DEMO-1"),
                                                                                tallyPort);
        return shell;
    }

    // Every picture comes at least 600 ms after the step before it. A state that is to be caught
    // in passing must therefore last longer, which is why the scenes use delays such as 1500 ms
    // for loading pictures.
    void shoot(AppShell &shell, const QString &name) const
    {
        wait(600); // transitions and dialogs settle
        // save() picks the format from the .png ending, replaces an existing picture and does not
        // create folders, so the output folder must exist. A failure is only printed and the run
        // continues.
        const bool saved = shell.window()->grabWindow().save(out.filePath(name));
        std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(out.filePath(name)));
    }

    // Sets asked to the id of each question the window asks.
    static void countQuestions(AppShell &shell, int &asked)
    {
        // The connection lasts as long as the shell's feedback object and writes through the
        // reference, so one call per shell is enough and asked must stay alive while questions can
        // come. Callers set it to -1 before an action and wait for an id of 0 or more.
        QObject::connect(&shell.feedback(), &FeedbackBridge::confirmationRequested,
                         [&asked](int id) { asked = id; });
    }
    // Answers the open question as its confirming button does.
    static void answerYes(AppShell &shell)
    {
        // The dialog is found by its object name, and when none exists nothing happens. Callers
        // therefore wait for the question first, or the answer would be lost.
        if (QObject *dialog = shell.window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
            // The choice is set before closing, so whatever runs on the close already sees 1 for
            // yes; answerNo() leaves 0 the same way.
            dialog->setProperty("choice", 1);
            QMetaObject::invokeMethod(dialog, "close");
        }
    }
    // Answers the open question as its cancelling button does.
    static void answerNo(AppShell &shell)
    {
        if (QObject *dialog = shell.window()->findChild<QObject *>(QStringLiteral("confirmDialog"))) {
            dialog->setProperty("choice", 0);
            QMetaObject::invokeMethod(dialog, "close");
        }
    }
    // Waits until the window shows this route.
    static void reach(AppShell &shell, const char *route)
    {
        // Gives up after the default five seconds without telling the caller. That is why the
        // controllers fetched afterwards are checked for null in the waits.
        until([&] { return shell.navigator().currentRoute() == QLatin1String(route); });
    }
    static void backTo(AppShell &shell, const char *route)
    {
        shell.navigator().back();
        reach(shell, route);
    }
    // Waits for the companies to load and closes the update notice.
    static HomeController *companiesShown(AppShell &shell)
    {
        reach(shell, "/home");
        // The cast gives null when another page's controller is current, for example after reach()
        // timed out. The checks below let the scene continue in that case, and the caller gets
        // null.
        auto *home = qobject_cast<HomeController *>(shell.navigator().currentController());
        until([&] { return home && !home->isLoading(); });
        if (home)
            home->dismissUpdate();
        return home;
    }
    // A key pressed and let go, as the keyboard sends it.
    static void press(AppShell &shell, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        // sendEvent() delivers straight to the window and returns once it is handled, so the press
        // is fully dealt with before the release is sent.
        QGuiApplication::sendEvent(shell.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QGuiApplication::sendEvent(shell.window(), &up);
        // A short run of the event loop lets focus changes and bindings settle before the next key
        // or check.
        wait(30);
    }
    // Tabs on until the keyboard is on (or inside) an item whose name starts with prefix.
    static bool tabTo(AppShell &shell, const QString &prefix, bool backwards = false)
    {
        // The focus is checked before a key is sent, so an item that already has it returns true
        // with no Tab pressed. The limit of 60 rounds ends the search when the name is not in the
        // tab order.
        for (int i = 0; i < 60; ++i) {
            // Walks up the parents because the focus often sits on an inner part of a control
            // while the name searched for is on the control around it.
            for (QQuickItem *at = shell.window()->activeFocusItem(); at; at = at->parentItem()) {
                if (at->objectName().startsWith(prefix))
                    return true;
            }
            // Going back is sent as Backtab with Shift held, which is how Qt reports Shift+Tab
            // from a real keyboard.
            press(shell, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                  backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        std::printf("could not reach %s with the Tab key\n", qPrintable(prefix));
        return false;
    }
    // The review of July 2024's sales, opened from the form, with Tally's voucher types loaded.
    static VouchersController *julySales(AppShell &shell, DetailsController &form)
    {
        // Type 1 leads view() to /vouchers, whereas the stock type 4, used elsewhere, leads to
        // /inventory-vouchers. The dates cover all the vouchers that business() adds.
        form.setVoucherTypeId(QStringLiteral("1"));
        form.setFrom(QDate(2024, 7, 1));
        form.setTo(QDate(2024, 7, 31));
        form.view();
        reach(shell, "/vouchers");
        auto *vouchers = qobject_cast<VouchersController *>(shell.navigator().currentController());
        // Waits for Tally's types and not just for the page, so Tally must be running and
        // reachable on the company's port. Otherwise this runs into the timeout and the review is
        // returned without them.
        until([&] { return vouchers && !vouchers->tallyVoucherTypes().isEmpty(); });
        return vouchers;
    }
    static void closeResult(AppShell &shell)
    {
        // Looks the dialog up by name and does nothing if no result is open, so it can be called
        // after any send.
        if (QObject *result = shell.window()->findChild<QObject *>(QStringLiteral("importResultDialog")))
            QMetaObject::invokeMethod(result, "close");
    }
};

// The demo business, one company whose name is far too long for its column, and July's sales for the
// voucher review: more rows, two staff, one date the back office wrote badly.
sandbox::BackOffice business()
{
    // A local variable with the function's own name. Inside the body it hides the function.
    sandbox::BackOffice business = sandbox::BackOffice::demo();
    business.keepsImports = true; // as a real back office does

    // Copies the last company, vouchers and ledgers included, so the changes below leave the
    // original as it was.
    sandbox::BackOffice::Company longNamed = business.companies.back();
    longNamed.record["id"] = 4;
    longNamed.record["company_name"] =
        "Shree Ganesh Agro Industries and Cold Storage Private Limited (Nashik Road Branch, "
        "Warehouse and Distribution Unit No. 2)";
    // The key must differ from the copied one, because companies are looked up by it.
    longNamed.record["business_key"] = "BK-LONG-4";
    business.companies.push_back(longNamed);
    {
        // The reference is taken after push_back(), which may move the companies in memory and
        // would leave an earlier reference dangling.
        sandbox::BackOffice::Company &demo = business.companies.front();
        // The dates and amounts are paired by index and both hold 11 entries, the loop's bound.
        // The third pair is the odd one: a day without its leading zero and an amount without
        // decimals.
        const char *dates[] = {"2024-07-01", "2024-07-03", "2024-07-3",  "2024-07-08",
                               "2024-07-09", "2024-07-12", "2024-07-15", "2024-07-18",
                               "2024-07-22", "2024-07-26", "2024-07-30"};
        const char *amounts[] = {"2360.00", "845.50",   "15000",  "499.00",  "7080.00", "1250.75",
                                 "320.00",  "56000.00", "990.00", "4130.00", "1775.25"};
        for (int i = 0; i < 11; ++i) {
            // A list made only of name and value pairs becomes a JSON object. The loop gives ids
            // 201 to 211 and numbers 40 to 50, ledger 4 as debit for i = 0, 3, 6 and 9 and ledger
            // 3 otherwise, and users 1 and 2 in turn. The null Tally fields mark the vouchers as
            // not yet tied to one in Tally.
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
    return business;
}

// The sign-in screen, wide and narrow.
void signIn(Studio &studio)
{
    // Without a stored user the application opens on the sign-in page, so this scene needs neither
    // Tally nor company data.
    auto shell = studio.shellFor(false);
    Studio::reach(*shell, "/login");
    shell->window()->resize(1280, 800);
    studio.shoot(*shell, QStringLiteral("login-wide.png"));
    shell->window()->resize(820, 760);
    studio.shoot(*shell, QStringLiteral("login-narrow.png"));
}

// The companies: the update notice, the list wide, narrow and with the compact sidebar, a company's
// sidebar, and a search that finds nothing.
void companies(Studio &studio)
{
    auto shell = studio.shellFor(true);
    shell->window()->resize(1280, 800);
    Studio::reach(*shell, "/home");
    auto *home = qobject_cast<HomeController *>(shell->navigator().currentController());
    // companiesShown() is not used here because it would dismiss the update notice before its
    // picture is taken.
    until([&] { return home && !home->isLoading(); });
    studio.shoot(*shell, QStringLiteral("update-dialog.png"));
    home->dismissUpdate();
    studio.shoot(*shell, QStringLiteral("companies.png"));
    shell->window()->resize(720, 800);
    studio.shoot(*shell, QStringLiteral("companies-720.png"));
    shell->window()->resize(960, 800);
    studio.shoot(*shell, QStringLiteral("companies-compact-sidebar.png"));
    shell->window()->resize(1280, 800);
    // Opens the first company in the list. The same home pointer is used again after going back,
    // so the scene relies on the companies' controller living on underneath the company's page.
    home->open(QStringLiteral("/details"), 0);
    studio.shoot(*shell, QStringLiteral("company-sidebar.png"));
    shell->window()->resize(960, 800);
    studio.shoot(*shell, QStringLiteral("company-sidebar-compact.png"));
    shell->window()->resize(1280, 800);
    shell->navigator().back();
    home->setSearch(QStringLiteral("no such company"));
    studio.shoot(*shell, QStringLiteral("companies-none-found.png"));
}

// The Send-to-Tally form (loading, filled, asking, Tally's answer, narrow, failed), the stock review
// and the voucher review (rows, checking, results, statuses, narrow, empty, offline).
void sendToTally(Studio &studio)
{
    sandbox::TallyStandIn tally;
    const int tallyPort = tally.start(0);
    studio.office.setFault(
        "getVoucherTypes",
        sandbox::BackOfficeStandIn::Fault(200, R"({"status": true, "data": [{"id": 1, "name": "Sales"}]})",
                                          "application/json", 1500));
    auto shell = studio.shellFor(true);
    shell->window()->resize(1280, 800);
    Studio::companiesShown(*shell);
    shell->navigator().registry().find<LocalStorageService>()->setTallyPort(QStringLiteral("BK-DEMO-1"),
                                                                            tallyPort);
    // Tied to its Tally company: the confirmation names it.
    shell->navigator().registry().find<LocalStorageService>()->setTallyCompany(
        QStringLiteral("BK-DEMO-1"), QStringLiteral("Demo Traders"));
    shell->navigator().push(QStringLiteral("/details"), QStringLiteral("BK-DEMO-1"));
    studio.shoot(*shell, QStringLiteral("details-loading.png"));
    studio.office.clearFaults();
    auto *form = qobject_cast<DetailsController *>(shell->navigator().currentController());
    until([&] { return form && !form->isLoading(); });
    form->reload();
    until([&] { return !form->isLoading(); });
    studio.shoot(*shell, QStringLiteral("details-form.png"));
    form->setVoucherTypeId(QStringLiteral("1"));
    form->setFrom(QDate(2024, 6, 1));
    form->setTo(QDate(2024, 6, 30));
    int asked = -1;
    studio.countQuestions(*shell, asked);
    form->sendAll();
    until([&] { return asked >= 0; });
    studio.shoot(*shell, QStringLiteral("details-confirm.png"));
    // Answered as the Send button does.
    studio.answerYes(*shell);
    until([&] { return form->lastResult().has_value() && !form->isSending(); });
    studio.shoot(*shell, QStringLiteral("details-result.png"));
    shell->window()->resize(720, 900);
    studio.shoot(*shell, QStringLiteral("details-result-720.png"));
    // The stock review, opened from the form: rows, a tick, Tally's answer, narrow, empty, offline.
    shell->window()->resize(1280, 800);
    form->setVoucherTypeId(QStringLiteral("4"));
    form->view();
    Studio::reach(*shell, "/inventory-vouchers");
    auto *review = qobject_cast<InventoryVouchersController *>(shell->navigator().currentController());
    until([&] { return review && !review->tallyVoucherTypes().isEmpty(); });
    review->toggleAll();
    review->setSendAsType(QStringLiteral("Stock Journal"));
    studio.shoot(*shell, QStringLiteral("stock-review.png"));
    shell->window()->resize(720, 800);
    studio.shoot(*shell, QStringLiteral("stock-review-720.png"));
    shell->window()->resize(1280, 800);
    asked = -1;
    review->send();
    until([&] { return asked >= 0; });
    studio.answerYes(*shell);
    until([&] { return review->selectedCount() == 0 && !review->isSending(); });
    studio.shoot(*shell, QStringLiteral("stock-review-result.png"));
    studio.closeResult(*shell);
    Studio::backTo(*shell, "/details");
    form->setFrom(QDate(2025, 1, 1));
    form->setTo(QDate(2025, 1, 31));
    form->view();
    Studio::reach(*shell, "/inventory-vouchers");
    studio.shoot(*shell, QStringLiteral("stock-review-empty.png"));
    Studio::backTo(*shell, "/details");

    // The voucher review of July's sales: fresh, checking, a send's result, every status, narrow.
    auto *vouchers = Studio::julySales(*shell, *form);
    studio.shoot(*shell, QStringLiteral("vouchers.png"));
    sandbox::TallyStandIn::Faults slow;
    slow.delayMs = 200;
    tally.setFaults(slow);
    vouchers->check();
    wait(1500);
    studio.shoot(*shell, QStringLiteral("vouchers-checking.png"));
    tally.setFaults({});
    until([&] { return !vouchers->isChecking(); }, 10000);
    vouchers->toggleAt(0);
    vouchers->toggleAt(3);
    asked = -1;
    vouchers->send();
    until([&] { return asked >= 0; });
    studio.answerYes(*shell);
    until([&] { return vouchers->selectedCount() == 0 && !vouchers->isSending(); });
    studio.shoot(*shell, QStringLiteral("vouchers-result.png"));
    studio.closeResult(*shell);
    wait(3500); // the notification goes
    vouchers->toggleAt(1);
    vouchers->toggleAt(4);
    studio.shoot(*shell, QStringLiteral("vouchers-statuses.png"));
    shell->window()->resize(720, 800);
    studio.shoot(*shell, QStringLiteral("vouchers-720.png"));
    // The keyboard in the review: Tab from the header's box lands on the first row in view, Down on the
    // next, with its ring; Escape in the send's question gives the focus back to "Send to Tally", ring and
    // all.
    Studio::tabTo(*shell, QStringLiteral("voucherSearch"));
    Studio::tabTo(*shell, QStringLiteral("selectAll"));
    Studio::press(*shell, Qt::Key_Tab);
    Studio::press(*shell, Qt::Key_Down);
    studio.shoot(*shell, QStringLiteral("vouchers-row-focus-720.png"));
    shell->window()->resize(1280, 800);
    Studio::tabTo(*shell, QStringLiteral("sendVouchers"));
    Studio::press(*shell, Qt::Key_Return);
    wait(600);
    Studio::press(*shell, Qt::Key_Escape);
    studio.shoot(*shell, QStringLiteral("vouchers-send-focus-after-escape.png"));
    // A send Tally takes whole and never answers (a short deadline here): what the user is told, the
    // voucher's status, and the warning when it is sent again.
    TallyClient::setDefaultImportTimeout(std::chrono::milliseconds(500));
    sandbox::TallyStandIn::Faults silent;
    silent.importDelayMs = 4000;
    tally.setFaults(silent);
    vouchers->toggleAt(1); // (ticked for the statuses above)
    vouchers->toggleAt(4);
    vouchers->toggleAt(2);
    asked = -1;
    vouchers->send();
    until([&] { return asked >= 0; });
    studio.answerYes(*shell);
    until([&] { return vouchers->isSending(); });
    until([&] { return !vouchers->isSending(); }, 10000);
    studio.shoot(*shell, QStringLiteral("vouchers-maybe-in-tally.png"));
    asked = -1;
    vouchers->send();
    until([&] { return asked >= 0; });
    studio.shoot(*shell, QStringLiteral("vouchers-maybe-in-tally-confirm.png"));
    Studio::answerNo(*shell);
    tally.setFaults({});
    TallyClient::setDefaultImportTimeout(TallyClient::importTimeout);
    wait(4000); // the stand-in's late import ends
    Studio::backTo(*shell, "/details");
    tally.stop();
    form->view();
    Studio::reach(*shell, "/vouchers");
    vouchers = qobject_cast<VouchersController *>(shell->navigator().currentController());
    until([&] { return vouchers && vouchers->hasTallyError(); });
    studio.shoot(*shell, QStringLiteral("vouchers-offline.png"));
    Studio::backTo(*shell, "/details");
    form->setVoucherTypeId(QStringLiteral("4"));
    form->setFrom(QDate(2024, 6, 1));
    form->setTo(QDate(2024, 6, 30));
    form->view();
    Studio::reach(*shell, "/inventory-vouchers");
    review = qobject_cast<InventoryVouchersController *>(shell->navigator().currentController());
    until([&] { return review && review->hasTallyError(); });
    studio.shoot(*shell, QStringLiteral("stock-review-offline.png"));
    Studio::backTo(*shell, "/details");

    Studio::backTo(*shell, "/home");
    studio.office.setFault(
        "getStockGroups",
        sandbox::BackOfficeStandIn::Fault{500, R"({"message":"The back office is down for maintenance."})"});
    shell->window()->resize(1280, 800);
    shell->navigator().push(QStringLiteral("/details"), QStringLiteral("BK-DEMO-1"));
    form = qobject_cast<DetailsController *>(shell->navigator().currentController());
    until([&] { return form && !form->isLoading(); });
    studio.shoot(*shell, QStringLiteral("details-load-failed.png"));
    studio.office.clearFaults();
}

// Get from Tally (loading, the form, busy, the confirmation, both banners); Masters to Tally (fetching,
// "Last result" green and red); Masters from Tally (the chooser, the ledgers compared, sending, after a
// failed upload, narrow).
void fromTallyAndMasters(Studio &studio)
{
    sandbox::TallyStandIn tally;
    auto shell = studio.companyShell(tally);
    sandbox::TallyStandIn::Faults slow;
    slow.delayMs = 1500;
    tally.setFaults(slow);
    shell->navigator().push(QStringLiteral("/get-from-tally"), QStringLiteral("BK-DEMO-1"));
    studio.shoot(*shell, QStringLiteral("get-from-tally-loading.png"));
    auto *getter = qobject_cast<GetFromTallyController *>(shell->navigator().currentController());
    until([&] { return getter && !getter->isLoading(); });
    getter->chooseTallyType(QStringLiteral("Sales"));
    getter->setFrom(QDate(2024, 3, 1));
    getter->setTo(QDate(2024, 3, 31));
    studio.shoot(*shell, QStringLiteral("get-from-tally.png"));
    int asked = -1;
    studio.countQuestions(*shell, asked);
    getter->start();
    studio.shoot(*shell, QStringLiteral("get-from-tally-busy.png"));
    tally.setFaults({});
    until([&] { return asked >= 0; });
    studio.shoot(*shell, QStringLiteral("get-from-tally-confirm.png"));
    studio.answerYes(*shell);
    until([&] { return !getter->isBusy(); });
    studio.shoot(*shell, QStringLiteral("get-from-tally-imported.png"));
    shell->window()->resize(720, 800);
    studio.shoot(*shell, QStringLiteral("get-from-tally-720.png"));
    shell->window()->resize(1280, 800);
    // Again over March and April: Sales-1 is in the back office now, and left out unless sent anyway.
    getter->setTo(QDate(2024, 4, 30));
    const int before = asked;
    getter->start();
    until([&] { return asked > before; });
    studio.shoot(*shell, QStringLiteral("get-from-tally-held-confirm.png"));
    shell->window()->resize(720, 800);
    studio.shoot(*shell, QStringLiteral("get-from-tally-held-confirm-720.png"));
    studio.answerNo(*shell);
    until([&] { return !getter->isBusy(); });
    shell->window()->resize(1280, 800);
    // March alone: ZELVO holds all of it, and the question starts on Cancel (once the last one has gone, and
    // the company's sync lock with it).
    until([&] {
        QObject *dialog = shell->window()->findChild<QObject *>(QStringLiteral("confirmDialog"));
        return !dialog || !dialog->property("visible").toBool();
    });
    wait(200);
    getter->setTo(QDate(2024, 3, 31));
    const int held = asked;
    getter->start();
    until([&] { return asked > held; });
    studio.shoot(*shell, QStringLiteral("get-from-tally-all-held-confirm.png"));
    studio.answerNo(*shell);
    until([&] { return !getter->isBusy(); });
    getter->setTo(QDate(2024, 4, 30));
    const int tallyPort = tally.port();
    tally.stop();
    studio.office.setFault(
        "getVoucherTypes",
        sandbox::BackOfficeStandIn::Fault{500, R"({"message":"The back office is down for maintenance."})"});
    getter->retry();
    until([&] { return !getter->isLoading(); });
    studio.shoot(*shell, QStringLiteral("get-from-tally-banners.png"));
    studio.office.clearFaults();
    tally.start(tallyPort);
    Studio::backTo(*shell, "/home");

    shell->navigator().push(QStringLiteral("/master"), QStringLiteral("BK-DEMO-1"));
    auto *masters = qobject_cast<MasterController *>(shell->navigator().currentController());
    until([&] { return masters != nullptr; });
    studio.shoot(*shell, QStringLiteral("masters.png"));
    const auto sendKind = [&](const QString &key) {
        asked = -1;
        masters->sendKind(key);
        until([&] { return asked >= 0; });
        studio.answerYes(*shell);
        until([&] { return masters->lastResult(key).has_value() && masters->sendingKind().isEmpty(); });
        studio.closeResult(*shell);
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
    studio.answerYes(*shell);
    studio.shoot(*shell, QStringLiteral("masters-sending.png"));
    until([&] { return masters->sendingKind().isEmpty(); }, 8000);
    studio.closeResult(*shell);
    wait(3500);
    studio.shoot(*shell, QStringLiteral("masters-results.png"));
    shell->window()->resize(720, 800);
    studio.shoot(*shell, QStringLiteral("masters-720.png"));
    shell->window()->resize(1280, 800);
    tally.setFaults({});

    // Masters from Tally: the chooser, the ledgers compared, sending, after a failed upload, narrow.
    Studio::backTo(*shell, "/home");
    shell->navigator().push(QStringLiteral("/master-from-tally"), QStringLiteral("BK-DEMO-1"));
    studio.shoot(*shell, QStringLiteral("masters-from-tally.png"));
    tally.setFaults(slow);
    shell->navigator().push(QStringLiteral("/ledger-from-tally"), QStringLiteral("BK-DEMO-1"));
    studio.shoot(*shell, QStringLiteral("ledgers-comparing.png"));
    auto *ledgers = qobject_cast<MasterSyncController *>(shell->navigator().currentController());
    until([&] { return ledgers && !ledgers->isLoading(); }, 8000);
    tally.setFaults({});
    ledgers->setFilter(QString());
    ledgers->toggleAt(0);
    ledgers->toggleAt(4);
    studio.shoot(*shell, QStringLiteral("ledgers-compared.png"));
    studio.office.setFault(
        "storeLedgers",
        sandbox::BackOfficeStandIn::Fault(200, R"({"status": false, "message": "Ledger name is taken."})",
                                          "application/json", 1500));
    ledgers->send();
    wait(300);
    studio.shoot(*shell, QStringLiteral("ledgers-sending.png"));
    until([&] { return !ledgers->isSending() && !ledgers->isLoading(); }, 10000);
    studio.shoot(*shell, QStringLiteral("ledgers-after-failed-upload.png"));
    shell->window()->resize(720, 800);
    studio.shoot(*shell, QStringLiteral("ledgers-720.png"));
    studio.office.clearFaults();
}

// Settings (connected with choices; Tally closed with the back office failing) and the automatic syncs
// (nothing chosen, a run in progress, a run with failures, narrow).
void settingsAndAutomaticSyncs(Studio &studio)
{
    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    // The office's stock transfers go to Tally under this type name, so the company needs it for
    // the automatic sync of type 4.
    company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
    sandbox::TallyStandIn tally(company);
    // A second open company gives the settings page's company list more than one entry to show.
    tally.load(
        sandbox::TallyCompany::demo("Sharma Textiles Pvt Ltd", "8a3d6e12-4b7c-4f0e-a2d9-71c5e0b3f982"));
    const int tallyPort = tally.start(0);
    auto shell = studio.shellFor(true);
    shell->window()->resize(1280, 800);
    Studio::companiesShown(*shell);
    const QString key = QStringLiteral("BK-DEMO-1");
    LocalStorageService *storage = shell->navigator().registry().find<LocalStorageService>();
    storage->setTallyPort(key, tallyPort);
    storage->setCurrentCompanyName(QStringLiteral("Demo Traders")); // as opening it from the companies does
    storage->setTallyVoucherTypes(key, {QStringLiteral("Sales"), QStringLiteral("Receipt")});
    // Back-office voucher types are stored by id, whereas the Tally ones above are stored by name.
    storage->setZelvoVoucherTypes(key, {QStringLiteral("1"), QStringLiteral("4")});

    shell->navigator().push(QStringLiteral("/settings"), key);
    auto *settings = qobject_cast<SettingsController *>(shell->navigator().currentController());
    // The page loads from the office and connects to Tally separately, so both must finish before
    // the picture is complete.
    until([&] { return settings && !settings->isLoading() && !settings->isConnecting(); });
    studio.shoot(*shell, QStringLiteral("settings.png"));
    // The Tally company's list, opened from the keyboard.
    if (Studio::tabTo(*shell, QStringLiteral("tallyCompany"))) {
        Studio::press(*shell, Qt::Key_Space);
        studio.shoot(*shell, QStringLiteral("settings-tally-company.png"));
        // Closes the list again; otherwise it would still be open in the narrow picture.
        Studio::press(*shell, Qt::Key_Escape);
    }
    shell->window()->resize(720, 900);
    studio.shoot(*shell, QStringLiteral("settings-720.png"));
    shell->window()->resize(1280, 800);
    Studio::backTo(*shell, "/home");
    studio.office.setFault(
        "getVoucherTypes",
        sandbox::BackOfficeStandIn::Fault{500, R"({"message":"The back office is down for maintenance."})"});
    storage->setTallyPort(key, 1);
    shell->navigator().push(QStringLiteral("/settings"), key);
    settings = qobject_cast<SettingsController *>(shell->navigator().currentController());
    until([&] { return settings && !settings->isLoading() && !settings->isConnecting(); });
    studio.shoot(*shell, QStringLiteral("settings-failed.png"));
    studio.office.clearFaults();
    storage->setTallyPort(key, tallyPort);
    Studio::backTo(*shell, "/home");

    // With no type chosen the page has nothing to sync, which is the state to show. The page is
    // left and opened again after the types are set.
    storage->setZelvoVoucherTypes(key, {});
    shell->navigator().push(QStringLiteral("/auto-sync-to-tally"), key);
    auto *toTally = qobject_cast<AutoSyncToTallyController *>(shell->navigator().currentController());
    until([&] { return toTally && !toTally->isLoading(); });
    studio.shoot(*shell, QStringLiteral("auto-sync-to-tally-nothing-chosen.png"));
    Studio::backTo(*shell, "/home");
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
    // With the 600 ms in shoot() the picture comes at about 1100 ms, before the first Tally
    // answer, which takes 1200 ms.
    wait(500);
    studio.shoot(*shell, QStringLiteral("auto-sync-to-tally-running.png"));
    // Several types, each with delayed requests, need far more than the default five seconds.
    until([&] { return !toTally->isSyncing(); }, 20000);
    tally.setFaults({});
    studio.shoot(*shell, QStringLiteral("auto-sync-to-tally-finished.png"));
    // Again, with the back office refusing Receipt and Tally gone before the last type.
    studio.office.setFault("getVouchers", [] {
        sandbox::BackOfficeStandIn::Fault fault{500, R"({"message":"Receipts are being audited."})"};
        // Set after construction because the constructor takes no such argument. It is matched as
        // a piece of the request body, so a type 20 would match as well; the types chosen here are
        // 1 to 4.
        fault.whenBodyHas = "voucher_type_id=2";
        return fault;
    }());
    toTally->processSync();
    // Rows count from 0, so this is the third of four types. value() gives a default row when the
    // list is shorter, so the check is harmless before the rows exist. Stopping Tally at this
    // moment leaves the last type without it.
    until([&] { return toTally->rows().value(2).state == SyncState::running; }, 10000);
    tally.stop();
    until([&] { return !toTally->isSyncing(); }, 20000);
    studio.shoot(*shell, QStringLiteral("auto-sync-to-tally-failures.png"));
    shell->window()->resize(720, 900);
    studio.shoot(*shell, QStringLiteral("auto-sync-to-tally-720.png"));
    shell->window()->resize(1280, 800);
    studio.office.clearFaults();
    // Takes the same port again, since that is the one in the application's store.
    tally.start(tallyPort);

    Studio::backTo(*shell, "/home");
    shell->navigator().push(QStringLiteral("/auto-sync-from-tally"), key);
    auto *fromTally = qobject_cast<AutoSyncFromTallyController *>(shell->navigator().currentController());
    until([&] { return fromTally != nullptr; });
    fromTally->setFrom(QDate(2024, 3, 1));
    fromTally->setTo(QDate(2024, 4, 30));
    fromTally->processSync();
    // Returns as soon as the sync is over, whether it succeeded or failed, so the picture shows
    // the outcome either way.
    until([&] { return !fromTally->isSyncing(); }, 10000);
    studio.shoot(*shell, QStringLiteral("auto-sync-from-tally.png"));
    shell->window()->resize(720, 900);
    studio.shoot(*shell, QStringLiteral("auto-sync-from-tally-720.png"));
}

// The reconciliation of June 2024's drifted books: the summary, the table of vouchers not in step (reached
// with the Tab key), one state filtered, each wide and narrow.
void reconcile(Studio &studio)
{
    sandbox::TallyCompany company = sandbox::TallyCompany::demo();
    company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
    sandbox::BackOffice books = business();
    sandbox::addDrift(company, books);
    Studio drifted(studio.out, std::move(books));
    sandbox::TallyStandIn tally(company);
    auto shell = drifted.companyShell(tally);
    const QString key = QStringLiteral("BK-DEMO-1");
    shell->navigator().registry().find<LocalStorageService>()->setZelvoVoucherTypes(
        key, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
    shell->navigator().push(QStringLiteral("/reconcile"), key);
    auto *screen = qobject_cast<ReconcileController *>(shell->navigator().currentController());
    until([&] { return screen && !screen->isLoading(); });
    screen->setFrom(QDate(2024, 6, 1));
    screen->setTo(QDate(2024, 6, 30));
    studio.shoot(*shell, QStringLiteral("reconcile-form.png"));
    screen->processSync();
    until([&] { return screen->hasResults(); }, 20000);
    studio.shoot(*shell, QStringLiteral("reconcile.png"));
    if (Studio::tabTo(*shell, QStringLiteral("reconcileRow_")))
        studio.shoot(*shell, QStringLiteral("reconcile-table.png"));
    // Save as CSV… from the keyboard opens the desktop's file dialog; Escape closes it.
    if (Studio::tabTo(*shell, QStringLiteral("saveCsv"), true)) {
        Studio::press(*shell, Qt::Key_Space);
        studio.shoot(*shell, QStringLiteral("reconcile-save-dialog.png"));
        Studio::press(*shell, Qt::Key_Escape);
    }
    shell->window()->resize(720, 900);
    studio.shoot(*shell, QStringLiteral("reconcile-table-720.png"));
    if (Studio::tabTo(*shell, QStringLiteral("fromDate"), true))
        studio.shoot(*shell, QStringLiteral("reconcile-720.png"));
    screen->setStateFilter(QStringLiteral("not-in-tally"));
    if (Studio::tabTo(*shell, QStringLiteral("reconcileRow_")))
        studio.shoot(*shell, QStringLiteral("reconcile-filtered-720.png"));
    shell->window()->resize(1280, 800);
}

// The companies when the back office fails.
void companiesFailed(Studio &studio)
{
    // Set before the shell is made because the companies are requested as soon as it starts.
    studio.office.setFault(
        "companies",
        sandbox::BackOfficeStandIn::Fault{500, R"({"message":"The back office is down for maintenance."})"});
    auto shell = studio.shellFor(true);
    shell->window()->resize(1280, 800);
    Studio::reach(*shell, "/home");
    auto *home = qobject_cast<HomeController *>(shell->navigator().currentController());
    until([&] { return home && !home->isLoading(); });
    studio.shoot(*shell, QStringLiteral("companies-error.png"));
    studio.office.clearFaults();
}

// The focus ring on each kind of control, reached with the keyboard alone: a search field, a row's button,
// a sidebar entry, sign-out's question, a table's check box, a drop-down, Back, a date field, a switch, a
// chip.
void keyboardFocus(Studio &studio)
{
    // Not started here: companyShell() starts it and stores its port.
    sandbox::TallyStandIn tally;
    auto shell = studio.companyShell(tally);
    const QString key = QStringLiteral("BK-DEMO-1");
    wait(300);
    // No key has been sent yet: the search field has the focus from the moment the page opens.
    // Each tabTo() below moves on from where the one before stopped, and its picture is skipped
    // when the control is not reached.
    studio.shoot(*shell, QStringLiteral("focus-search.png"));
    if (Studio::tabTo(*shell, QStringLiteral("getFromTally")))
        studio.shoot(*shell, QStringLiteral("focus-row-button.png"));
    if (Studio::tabTo(*shell, QStringLiteral("entry_")))
        studio.shoot(*shell, QStringLiteral("focus-sidebar.png"));
    if (Studio::tabTo(*shell, QStringLiteral("signOutButton"))) {
        Studio::press(*shell, Qt::Key_Space);
        studio.shoot(*shell, QStringLiteral("focus-dialog.png"));
        // Cancels the sign-out. The rest of the scene needs the user signed in.
        Studio::press(*shell, Qt::Key_Escape);
    }

    shell->navigator().push(QStringLiteral("/details"), key);
    auto *form = qobject_cast<DetailsController *>(shell->navigator().currentController());
    until([&] { return form && !form->isLoading(); });
    Studio::julySales(*shell, *form);
    if (Studio::tabTo(*shell, QStringLiteral("rowBox")))
        studio.shoot(*shell, QStringLiteral("focus-table-checkbox.png"));
    if (Studio::tabTo(*shell, QStringLiteral("sendAs")))
        studio.shoot(*shell, QStringLiteral("focus-dropdown.png"));
    // Searches backwards because Back comes before the table in the tab order, which saves going
    // through every row.
    if (Studio::tabTo(*shell, QStringLiteral("backButton"), true))
        studio.shoot(*shell, QStringLiteral("focus-back.png"));
    shell->window()->resize(720, 800);
    if (Studio::tabTo(*shell, QStringLiteral("rowBox")))
        studio.shoot(*shell, QStringLiteral("focus-table-checkbox-720.png"));
    shell->window()->resize(1280, 800);

    // Pushed on top of the review without going back, so the pages pile up until the scene ends.
    // That does no harm to pictures that show only the top one.
    shell->navigator().push(QStringLiteral("/auto-sync-to-tally"), key);
    wait(600);
    studio.shoot(*shell, QStringLiteral("focus-date-field.png"));
    shell->navigator().push(QStringLiteral("/settings"), key);
    wait(600);
    if (Studio::tabTo(*shell, QStringLiteral("tallyChips")))
        studio.shoot(*shell, QStringLiteral("focus-chip.png"));
    if (Studio::tabTo(*shell, QStringLiteral("referencesSwitch")))
        studio.shoot(*shell, QStringLiteral("focus-switch.png"));
}

// Plain function pointers are enough because the scenes keep all shared state in the Studio passed
// to them.
struct Scene {
    const char *name;
    void (*shoot)(Studio &);
};

const Scene scenes[] = {
    {"signIn", &signIn},
    {"companies", &companies},
    {"sendToTally", &sendToTally},
    {"fromTallyAndMasters", &fromTallyAndMasters},
    {"settingsAndAutomaticSyncs", &settingsAndAutomaticSyncs},
    {"reconcile", &reconcile},
    {"companiesFailed", &companiesFailed},
    {"keyboardFocus", &keyboardFocus},
};

} // namespace

// Returns 2 without a folder and 0 otherwise, even when a picture could not be saved; the printed
// FAILED lines are the only sign of that.
int main(int argc, char *argv[])
{
    // Comes first because windows, timers and event loops need it. It also takes Qt's own options,
    // such as -platform, out of argc and argv, so the count below covers only the program's
    // arguments.
    QGuiApplication app(argc, argv);
    // The style must be chosen before any QML that uses Qt Quick Controls is loaded, so it is set
    // before the first shell exists.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    if (argc < 2) {
        std::fputs("usage: corvane-screens OUTDIR [SCENE...]\n", stderr);
        return 2;
    }
    // Only the scenes named after the folder, or all.
    QStringList wanted;
    // Starts at 2 to skip the program's name and the output folder.
    for (int i = 2; i < argc; ++i)
        wanted.append(QString::fromLocal8Bit(argv[i]));
    Studio studio(QDir(QString::fromLocal8Bit(argv[1])), business());
    for (const Scene &scene : scenes) {
        // Names must match exactly, including case. One that matches no scene is passed over
        // silently, so a run with only misspelt names takes no pictures and still returns 0.
        if (wanted.isEmpty() || wanted.contains(QLatin1String(scene.name)))
            scene.shoot(studio);
    }
    return 0;
}
