#include "app/app_shell.h"
#include "app/modules/auto_sync_from_tally/controllers/auto_sync_from_tally_controller.h"
#include "app/modules/auto_sync_to_tally/controllers/auto_sync_to_tally_controller.h"
#include "app/modules/details/controllers/details_controller.h"
#include "app/modules/get_from_tally/controllers/get_from_tally_controller.h"
#include "app/modules/master_sync/controllers/master_sync_controller.h"
#include "app/modules/vouchers/controllers/vouchers_controller.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QQuickItem>
#include <QTest>

#include "support/window_against_stand_ins.h"

using sandbox::TallyCompany;
using sandbox::TallyStandIn;

namespace {

// Both the stored settings (port, tied company, voucher types) and the pushed routes use this key;
// a setting saved under another key would not belong to the business the page opens.
const QString demoKey = u"BK-DEMO-1"_qs;

// Returns the first match or null, as a pointer into the list, so the list must outlive its use.
const sandbox::ordered_json *record(const sandbox::ordered_json &list, const char *key,
                                    const sandbox::ordered_json &value)
{
    for (const sandbox::ordered_json &entry : list) {
        // A missing key reads as JSON null instead of throwing, so searching for null would also
        // match records without the key.
        if (entry.value(key, sandbox::ordered_json()) == value)
            return &entry;
    }
    return nullptr;
}

// Null means Tally holds no such voucher, which several tests assert. The pointer refers into the
// company passed in, so callers that keep it hold the company in a local first.
const sandbox::TallyVoucher *tallyVoucher(const TallyCompany &company, const std::string &narration)
{
    for (const sandbox::TallyVoucher &voucher : company.vouchers) {
        if (voucher.narration == narration)
            return &voucher;
    }
    return nullptr;
}

} // namespace

// The roads a user travels, from end to end through the real window against both stand-ins; each ends by
// looking at what Tally and the back office hold, not only at what the window shows.
class RoadsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowAgainstStandIns> m_app;
    std::unique_ptr<TallyStandIn> m_tally;

    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    LocalStorageService *storage() const { return m_app->navigator().registry().find<LocalStorageService>(); }
    // Waits for the dialog to be open before looking for its button. Actions that ask first do
    // nothing further until this is called.
    void confirm()
    {
        QTRY_VERIFY(m_app->popupOpened(u"confirmDialog"_qs));
        m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
    }
    void closeResult()
    {
        // The longer limit covers the sending itself, since this dialog appears with the result.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->popupOpened(u"importResultDialog"_qs), 10000);
        m_app->click(m_app->shownPopupItem(u"closeResult"_qs));
        // Waits until the dialog is gone, so that the next click reaches the page and not the
        // popup.
        QTRY_VERIFY(!m_app->shownPopupItem(u"closeResult"_qs));
    }
    void type(const QString &field, const QString &text)
    {
        QQuickItem *input = visibleNamed(item(field), u"textInput"_qs).value(0);
        input->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(m_app->window(), c.toLatin1());
    }
    // From the Send-to-Tally form to the review of June's sales.
    void viewJuneSales()
    {
        // The caller must already have opened the form; this only waits for it to arrive.
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::details);
        auto *form = m_app->screen<DetailsController>();
        QTRY_VERIFY(form && !form->isLoading());
        QTRY_VERIFY(m_app->settled());
        // Type "1" is Sales in the demo back office, and the dates take in all of June, first and
        // last day included.
        form->setVoucherTypeId(u"1"_qs);
        form->setFrom(QDate(2024, 6, 1));
        form->setTo(QDate(2024, 6, 30));
        m_app->click(item(u"viewVouchers"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::vouchers);
        QTRY_VERIFY(m_app->settled());
    }
    // The office and the active Tally company can be replaced before anything starts, so the
    // window sees the changed data from its first request.
    void startApp(bool signedIn, sandbox::BackOffice office = sandbox::BackOffice::demo(),
                  TallyCompany active = TallyCompany::demo())
    {
        m_tally = std::make_unique<TallyStandIn>(std::move(active));
        // Tally is started first because its port has to be known for the setting below.
        QVERIFY(m_tally->start() > 0);
        m_app = std::make_unique<WindowAgainstStandIns>(signedIn, std::move(office));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->navigator().currentRoute(), signedIn ? Routes::home : Routes::login,
                                  5000);
        // The storage belongs to the running application, so the port can be set only after the
        // window exists, and it has to be set before a page that talks to Tally is opened.
        storage()->setTallyPort(demoKey, m_tally->port());
        QTRY_VERIFY(m_app->settled());
    }

private Q_SLOTS:
    void cleanup()
    {
        m_app.reset();
        m_tally.reset();
    }

    // Sign in → the company → its June sales → check in Tally → send → the references in the back office
    // → sign out.
    void vouchersToTallyAndBack()
    {
        startApp(false);
        type(u"emailField"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoEmail));
        type(u"passwordField"_qs, QString::fromLatin1(sandbox::BackOfficeStandIn::demoPassword));
        m_app->click(item(u"signInButton"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(m_app->navigator().currentRoute(), Routes::home, 5000);
        QTRY_VERIFY(item(u"companyRow_0"_qs));
        QTRY_VERIFY(m_app->settled());
        // The back office's version is the application's own: no update is offered.
        QVERIFY(m_app->popupGone(u"updateDialog"_qs));
        m_app->click(visibleNamed(item(u"companyRow_0"_qs), u"sendToTally"_qs).value(0));
        viewJuneSales();
        auto *review = m_app->screen<VouchersController>();
        // These are vouchers 101 and 102, looked up on both sides further down.
        QCOMPARE(review->shownCount(), 2);

        m_app->click(item(u"checkInTally"_qs));
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Checked"_qs);
        m_app->click(item(u"selectAll"_qs));
        QTRY_COMPARE(review->selectedCount(), 2);
        m_app->click(item(u"sendVouchers"_qs));
        confirm();
        closeResult();

        // Taken after the result dialog has closed, so both copies show the state after sending.
        const TallyCompany tally = m_tally->company();
        const sandbox::BackOffice office = m_app->office->data();
        const auto &vouchers = office.companies.front().vouchers;
        // Back-office id 101 must have arrived in Tally as "Sales-17" and 102 as "Sales-18", and
        // each record must now carry the GUID of its own voucher.
        for (const auto &[id, narration] :
             {std::pair<int, const char *>{101, "Sales-17"}, {102, "Sales-18"}}) {
            const sandbox::TallyVoucher *inTally = tallyVoucher(tally, narration);
            QVERIFY2(inTally, narration);
            QCOMPARE(record(vouchers, "id", id)->value("tally_guid", std::string()), inTally->guid);
        }

        m_app->click(item(u"signOutButton"_qs));
        confirm();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::login);
        QVERIFY(!storage()->isLoggedIn());
    }

    // Get from Tally: March's sales reach the back office.
    void vouchersFromTally()
    {
        startApp(true);
        m_app->navigator().push(Routes::getFromTally, demoKey);
        auto *getter = m_app->screen<GetFromTallyController>();
        QTRY_VERIFY(getter && !getter->isLoading());
        QTRY_VERIFY(m_app->settled());
        // Chosen by Tally's own name for the type, whereas the way to Tally uses the back office's
        // id.
        getter->chooseTallyType(u"Sales"_qs);
        getter->setFrom(QDate(2024, 3, 1));
        getter->setTo(QDate(2024, 4, 30));
        m_app->click(item(u"getFromTally"_qs));
        confirm();
        QTRY_COMPARE_WITH_TIMEOUT(m_app->textOf(u"snackTitle"_qs), u"Imported"_qs, 10000);
        const sandbox::BackOffice office = m_app->office->data();
        const auto &imported = office.companies.front().importedFromTally;
        // The exact size shows that nothing besides Sales-1 and Sales-2 came along from the two
        // months asked for.
        QCOMPARE(imported.size(), std::size_t(2));
        QVERIFY(record(imported, "narration", "Sales-1"));
        QVERIFY(record(imported, "narration", "Sales-2"));
    }

    // Masters to Tally and back: a stock item only the back office has goes to Tally; then the comparison
    // links the items of one name (the links stored in the back office) and the one only Tally has is
    // uploaded.
    void mastersToTallyAndBack()
    {
        sandbox::BackOffice office = sandbox::BackOffice::demo();
        // The null GUID and alter id mark the item as not linked, and Tally has no item of this
        // name yet.
        office.companies.front().items.push_back(
            {{"id", 3}, {"name", "Zari Lace"}, {"tally_guid", nullptr}, {"tally_alter_id", nullptr}});
        startApp(true, office);
        m_app->navigator().push(Routes::master, demoKey);
        QTRY_VERIFY(m_app->settled());
        // The button is looked up inside the item card, so one of the same name on another card
        // cannot be hit.
        m_app->click(item(u"masterCard_item"_qs)->findChild<QQuickItem *>(u"sendMaster"_qs));
        confirm();
        closeResult();
        const TallyCompany sent = m_tally->company();
        const sandbox::TallyMaster *lace = sent.findMaster("STOCKITEM", "Zari Lace");
        QVERIFY(lace);
        // Kept for later: the back office must end up with the GUID Tally gave the item when it
        // was sent.
        const std::string laceGuid = lace->guid;

        m_app->navigator().push(Routes::itemFromTally, demoKey);
        auto *comparison = m_app->screen<MasterSyncController>();
        QTRY_VERIFY_WITH_TIMEOUT(comparison && !comparison->isLoading(), 10000);
        QTRY_VERIFY(m_app->settled());
        // Only this item is ticked; the links checked below for the other two therefore come from
        // the comparison, not from an upload.
        comparison->toggle(u"Silk & Satin"_qs);
        QCOMPARE(comparison->selectedCount(), 1);
        m_app->click(item(u"sendSelected"_qs));
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Sent"_qs);

        const sandbox::BackOffice after = m_app->office->data();
        const auto &items = after.companies.front().items;
        QCOMPARE(record(items, "name", "Zari Lace")->value("tally_guid", std::string()), laceGuid);
        QCOMPARE(record(items, "name", "Buttons")->value("tally_guid", std::string()),
                 m_tally->company().findMaster("STOCKITEM", "Buttons")->guid);
        QCOMPARE(after.companies.front().uploadedItems.size(), std::size_t(1));
        // The ampersand stays escaped as in XML, so the name travels as "Silk &amp; Satin".
        QVERIFY(after.companies.front().uploadedItems.front().find("Silk &amp; Satin") != std::string::npos);
    }

    // The demo business tied to its Tally company while another company is the active one: June's sales go
    // to the company tied, never to the active one, and a second send (the automatic sync) finds them there
    // and sends nothing twice. Tied to a company Tally has not loaded, nothing is sent and the user is told.
    void sendsGoToTheTallyCompanyTied_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("loaded, another active") << true;
        QTest::newRow("not loaded") << false;
    }
    void sendsGoToTheTallyCompanyTied()
    {
        QFETCH(bool, loaded);
        // "Other Books" is the active company in both rows. The first row loads the demo company
        // beside it, the second leaves it out.
        startApp(true, sandbox::BackOffice::demo(),
                 TallyCompany::demo("Other Books", "0b1e2c3d-0000-4000-8000-000000000001"));
        if (loaded)
            m_tally->load(TallyCompany::demo());
        storage()->setTallyCompany(demoKey, u"demo traders"_qs); // Tally takes any letter case
        // The baseline for the active company; it must be the same after both ways of sending.
        const std::size_t otherVouchers = m_tally->company().vouchers.size();
        // Counts instead of searching, so a voucher sent twice shows as 2. A company that is not
        // loaded counts as 0.
        const auto tiedCount = [this](const char *narration) {
            const std::optional<TallyCompany> tied = m_tally->company("Demo Traders");
            int count = 0;
            for (const sandbox::TallyVoucher &voucher :
                 tied ? tied->vouchers : std::vector<sandbox::TallyVoucher>())
                count += voucher.narration == narration ? 1 : 0;
            return count;
        };
        // The name is quoted as it was stored, in lower case, not as Tally spells it.
        const QString notLoaded = u"Open 'demo traders' in Tally (it is not loaded), then try again."_qs;

        m_app->navigator().push(Routes::details, demoKey);
        viewJuneSales();
        auto *review = m_app->screen<VouchersController>();
        m_app->click(item(u"selectAll"_qs));
        QTRY_COMPARE(review->selectedCount(), 2);
        m_app->click(item(u"sendVouchers"_qs));
        QTRY_VERIFY(m_app->popupOpened(u"confirmDialog"_qs));
        // The user is told the destination before agreeing to send; only the end of the message is
        // compared.
        QVERIFY(m_app->textOf(u"confirmMessage"_qs)
                    .endsWith(u"To Tally: demo traders (port %1)"_qs.arg(m_tally->port())));
        confirm();
        if (loaded) {
            closeResult();
            QCOMPARE(tiedCount("Sales-17"), 1);
            QCOMPARE(tiedCount("Sales-18"), 1);
        } else {
            QTRY_COMPARE(m_app->textOf(u"snackMessage"_qs), notLoaded);
        }
        // Without a name, company() gives the active one, which must have gained neither this
        // voucher nor any other.
        QVERIFY(!tallyVoucher(m_tally->company(), "Sales-17"));
        QCOMPARE(m_tally->company().vouchers.size(), otherVouchers);

        // The second road to Tally: the automatic sync over the same month.
        storage()->setZelvoVoucherTypes(demoKey, {u"1"_qs});
        m_app->navigator().push(Routes::autoSyncToTally, demoKey);
        auto *toTally = m_app->screen<AutoSyncToTallyController>();
        QTRY_VERIFY(toTally && !toTally->isLoading());
        QTRY_VERIFY(m_app->settled());
        QCOMPARE(m_app->textOf(u"tallyDestination"_qs),
                 u"To Tally: demo traders (port %1)"_qs.arg(m_tally->port()));
        toTally->setFrom(QDate(2024, 6, 1));
        toTally->setTo(QDate(2024, 6, 30));
        m_app->click(item(u"startSync"_qs));
        // Not syncing is also true before a run has begun, so hasRun() is needed to know that one
        // has ended.
        QTRY_VERIFY(toTally->hasRun() && !toTally->isSyncing());
        if (loaded) {
            // Any state but failed will do here; the counts below decide whether something was
            // sent again. The row's detail is printed if this fails.
            QVERIFY2(toTally->rows().at(0).state != SyncState::failed,
                     qPrintable(toTally->rows().at(0).detail));
            QCOMPARE(tiedCount("Sales-17"), 1); // found in the company tied: not sent again
            QCOMPARE(tiedCount("Sales-18"), 1);
        } else {
            QCOMPARE(toTally->rows().at(0).state, SyncState::failed);
            QCOMPARE(toTally->rows().at(0).detail, notLoaded);
            // The failed sends must not have brought the tied company into being.
            QVERIFY(!m_tally->company("Demo Traders"));
        }
        QCOMPARE(m_tally->company().vouchers.size(), otherVouchers);
    }

    // Both automatic syncs over June, three back-office types, one failing: what went to Tally does not come
    // back, and nothing comes while the back office cannot say what it holds.
    void bothAutomaticSyncs()
    {
        startApp(true);
        storage()->setZelvoVoucherTypes(demoKey, {u"1"_qs, u"2"_qs, u"3"_qs});
        storage()->setTallyVoucherTypes(demoKey, {u"Sales"_qs, u"Receipt"_qs});
        sandbox::BackOfficeStandIn::Fault refused{500, R"({"message":"Receipts are being audited."})"};
        // Limits the fault to requests for type 2; types 1 and 3 are still answered.
        refused.whenBodyHas = "voucher_type_id=2";
        m_app->office->setFault("getVouchers", refused);

        m_app->navigator().push(Routes::autoSyncToTally, demoKey);
        auto *toTally = m_app->screen<AutoSyncToTallyController>();
        QTRY_VERIFY(toTally && !toTally->isLoading());
        QTRY_VERIFY(m_app->settled());
        toTally->setFrom(QDate(2024, 6, 1));
        toTally->setTo(QDate(2024, 6, 30));
        m_app->click(item(u"startSync"_qs));
        QTRY_VERIFY(toTally->hasRun() && !toTally->isSyncing());
        QCOMPARE(item(u"runChip"_qs)->property("label").toString(), u"1 failed"_qs);
        const TallyCompany tally = m_tally->company();
        // One refused type does not hold back the others: both sales arrive, while Receipt-5 never
        // reaches Tally.
        QVERIFY(tallyVoucher(tally, "Sales-17") && tallyVoucher(tally, "Sales-18"));
        QVERIFY(!tallyVoucher(tally, "Receipt-5"));
        // This link is what the second half relies on to recognise the voucher as one the back
        // office already has.
        QCOMPARE(record(m_app->office->data().companies.front().vouchers, "id", 101)
                     ->value("tally_guid", std::string()),
                 tallyVoucher(tally, "Sales-17")->guid);

        m_app->navigator().back();
        m_app->navigator().push(Routes::autoSyncFromTally, demoKey);
        auto *fromTally = m_app->screen<AutoSyncFromTallyController>();
        QTRY_VERIFY(fromTally);
        QTRY_VERIFY(m_app->settled());
        fromTally->setFrom(QDate(2024, 6, 1));
        fromTally->setTo(QDate(2024, 6, 30));
        // While the back office cannot list its receipts, what it holds is unknown: nothing is posted.
        m_app->click(item(u"startSync"_qs));
        QTRY_VERIFY(fromTally->hasRun() && !fromTally->isSyncing());
        // Row 0 is Sales, the first type stored, yet it fails with the message about receipts: one
        // list that cannot be read is enough to stop the posting.
        QCOMPARE(fromTally->rows().at(0).state, SyncState::failed);
        QCOMPARE(fromTally->rows().at(0).detail, u"Receipts are being audited."_qs);
        QCOMPARE(m_app->office->count("importVouchers"), 0);

        // Listed again: the two Sales vouchers came from the back office and are not posted back. Twice.
        m_app->office->clearFaults();
        // The second round shows that a repeated run gives the same result and still posts
        // nothing.
        for (int round = 0; round < 2; ++round) {
            m_app->click(item(u"startSync"_qs));
            QTRY_VERIFY(fromTally->hasRun() && !fromTally->isSyncing());
            QCOMPARE(fromTally->rows().at(0).state, SyncState::done);
            // The two are Sales-17 and Sales-18, sent to Tally in the first half. The Receipt row
            // is empty because Receipt-5 was refused there.
            QCOMPARE(fromTally->rows().at(0).detail, u"All 2 already in ZELVO"_qs);
            QCOMPARE(fromTally->rows().at(1).state, SyncState::empty);
            QCOMPARE(m_app->office->count("importVouchers"), 0);
        }
        // Looks at the data held as well as at the request count, so an import by any other way
        // would show too.
        QVERIFY(m_app->office->data().companies.front().importedFromTally.empty());
    }
};

// As the test class is defined in this .cpp, its moc output is included right after the main
// function.
QTEST_MAIN(RoadsTest)
#include "roads_test.moc"
