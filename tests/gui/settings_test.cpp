#include "app/app_shell.h"
#include "app/modules/settings/controllers/settings_controller.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include <QQuickItem>
#include <QTest>

#include "support/window_against_stand_ins.h"

using sandbox::TallyStandIn;
using Fault = sandbox::BackOfficeStandIn::Fault;

namespace {

// The business whose settings are stored, opened and read back. All three need the same key, or a
// check would read entries the screen never touched.
const QString demoKey = u"BK-DEMO-1"_qs;

} // namespace

// Settings through the real window, against both stand-ins (the demo back office lists the voucher types
// 1 to 4; the Tally stand-in's are Sales, Purchase, Receipt, …).
class SettingsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowAgainstStandIns> m_app;
    // Made anew by init for each test and data row, so faults set or companies loaded in one do
    // not reach the next.
    std::unique_ptr<TallyStandIn> m_tally;

    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    // Null while another page's controller is current, as the cast fails then; open waits on just
    // that. Ask again after each navigation instead of keeping the pointer, since the controller
    // changes with the page.
    SettingsController *settings() const
    {
        return qobject_cast<SettingsController *>(m_app->navigator().currentController());
    }
    // The store the window itself uses, found in its registry: what a test writes here before open
    // is what the screen starts from.
    LocalStorageService *storage() const { return m_app->navigator().registry().find<LocalStorageService>(); }
    // Leaves the screen at rest. The order of the waits matters: the second one uses the
    // controller the first one waited for. A wait that runs out records the failure and returns
    // from open, not from the test that called it.
    void open()
    {
        m_app->navigator().push(Routes::settings, demoKey);
        QTRY_VERIFY(settings());
        // Both flags must be down at the same moment. The limit is raised from the macro's usual
        // five seconds to ten.
        QTRY_VERIFY_WITH_TIMEOUT(!settings()->isLoading() && !settings()->isConnecting(), 10000);
        QTRY_VERIFY(m_app->settled());
    }
    // Replaces the whole text as a user would: focus, select all, delete, then one key press for
    // each digit. Without the first two key presses the old 9000 would stay in the field beside
    // the new digits. Nothing is submitted here; the caller presses Return or clicks a button.
    void typePort(const QString &digits)
    {
        QQuickItem *field = item(u"portField"_qs)->findChild<QQuickItem *>(u"textInput"_qs);
        field->forceActiveFocus();
        QTest::keyClick(m_app->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_app->window(), Qt::Key_Backspace);
        for (const QChar digit : digits)
            QTest::keyClick(m_app->window(), digit.toLatin1());
    }

private Q_SLOTS:
    // Qt Test runs this before each test and each data row, and skips the test body if a check
    // here fails. Home has to be reached first because the settings are pushed on top of it, and
    // tests later take the return to home as the sign that the screen closed.
    void init()
    {
        m_tally = std::make_unique<TallyStandIn>();
        QVERIFY(m_tally->start() > 0);
        m_app = std::make_unique<WindowAgainstStandIns>(true);
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
    }
    // Runs after a failed test too. The window goes first, so the Tally it may still be asking
    // outlives it.
    void cleanup()
    {
        m_app.reset();
        m_tally.reset();
    }

    // The rows lie on both sides of the limits. "065535" is the highest port with a leading zero
    // and still counts; "99999999999" does not fit a 32-bit int and has to be refused, not wrapped
    // round to some other number.
    void portOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port"); // 0: no port
        QTest::newRow("default") << u"9000"_qs << 9000;
        QTest::newRow("white space around") << u" 9001 "_qs << 9001;
        QTest::newRow("leading zero") << u"065535"_qs << 65535;
        QTest::newRow("zero") << u"0"_qs << 0;
        QTest::newRow("too large") << u"70000"_qs << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("a sign") << u"+80"_qs << 0;
        QTest::newRow("letters") << u"90a0"_qs << 0;
        QTest::newRow("beyond an int") << u"99999999999"_qs << 0;
    }
    // portOf is static, so it is called without opening the screen. It returns an optional, and
    // value_or(0) turns an empty one into the table's 0.
    void portOf()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(SettingsController::portOf(text).value_or(0), port);
    }

    // Nothing stored: 9000, no choice, the option on. An invalid port stores nothing; a valid one is
    // stored at once and Tally is asked there.
    void thePortIsCheckedAsItIsSet()
    {
        open();
        QCOMPARE(settings()->portField(), u"9000"_qs);
        QVERIFY(settings()->selectedTallyTypes().isEmpty() && settings()->selectedZelvoTypes().isEmpty());
        QVERIFY(settings()->requireDataFromTally());

        // One port below the range and one above it. The store still reads 9000 after each, which
        // is what it gives when nothing is stored.
        for (const QString &bad : {u"0"_qs, u"70000"_qs}) {
            typePort(bad);
            m_app->click(item(u"reconnect"_qs));
            QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Port"_qs);
            QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"Enter a port between 1 and 65535."_qs);
            QCOMPARE(storage()->getTallyPort(demoKey), 9000);
        }

        // The good port is submitted with Return, the bad ones with the reconnect button, so both
        // ways are covered.
        const QString port = QString::number(m_tally->port());
        typePort(port);
        QTest::keyClick(m_app->window(), Qt::Key_Return);
        // A plain comparison, because QTRY_COMPARE would also pass if the port were stored only
        // once Tally had answered.
        QCOMPARE(storage()->getTallyPort(demoKey), m_tally->port()); // at once, before Tally answers
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Connected"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"Tally answered on port %1."_qs.arg(port));
        QCOMPARE(item(u"connectionChip"_qs)->property("label").toString(), u"Connected"_qs);
        QVERIFY(!visibleNamed(item(u"tallyChips"_qs), u"chip_Sales"_qs).isEmpty());
        QVERIFY(!item(u"tallyErrorBanner"_qs));
    }

    // Two checks at once: the later one's answer stands, though the earlier one ends last.
    void aLaterCheckWins()
    {
        // Stored before opening, so the screen begins with a Tally that answers and any error seen
        // later comes from the second check.
        storage()->setTallyPort(demoKey, m_tally->port());
        open();
        TallyStandIn::Faults slow;
        slow.delayMs = 800;
        // Slowed only after open, so that just the check started by reconnect below takes the 800
        // ms.
        m_tally->setFaults(slow);
        settings()->reconnect();
        // The first check must be under way before the second starts, or the two would not
        // overlap.
        QTRY_VERIFY(settings()->isConnecting());
        TallyStandIn refusing;
        QVERIFY(refusing.start() > 0);
        TallyStandIn::Faults noCompany;
        noCompany.noCompany = true;
        refusing.setFaults(noCompany);
        typePort(QString::number(refusing.port()));
        QTest::keyClick(m_app->window(), Qt::Key_Return);
        QTRY_VERIFY(!settings()->tallyError().isEmpty());
        // A fixed wait, since the state is already right at this point: a QTRY check would pass at
        // once, before the 800 ms answer had its chance to overwrite it.
        QTest::qWait(1200); // the slow one has answered by now
        QVERIFY(!settings()->isConnecting());
        QVERIFY(!settings()->isConnected());
        QVERIFY(settings()->tallyError().contains(u"Could not set"_qs));
        QVERIFY(item(u"tallyErrorBanner"_qs));
        QCOMPARE(item(u"connectionChip"_qs)->property("label").toString(), u"Not connected"_qs);
        QVERIFY(m_app->textOf(u"snackTitle"_qs) != u"Connected"_qs);
        // The port stays stored although its check failed: a valid number is enough, whatever
        // Tally answers.
        QCOMPARE(storage()->getTallyPort(demoKey), refusing.port());
    }

    // A back-office type deleted since goes from the choice only when the back office lists its types.
    void deletedBackOfficeTypes_data()
    {
        // Status 0 marks the row that sets no fault. Type 99 is not among the listed 1 to 4, so a
        // real listing drops it. Neither a 500 nor a 200 whose body says "status": false shows
        // that it was deleted, so in those rows it is kept.
        QTest::addColumn<int>("status");
        QTest::addColumn<std::string>("body");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("listed") << 0 << std::string() << QStringList{u"2"_qs};
        QTest::newRow("failed") << 500 << std::string(R"({"message":"Server busy."})")
                                << QStringList{u"2"_qs, u"99"_qs};
        QTest::newRow("no list") << 200 << std::string(R"({"status":false,"message":"Not now."})")
                                 << QStringList{u"2"_qs, u"99"_qs};
    }
    void deletedBackOfficeTypes()
    {
        QFETCH(int, status);
        QFETCH(std::string, body);
        QFETCH(QStringList, kept);
        // The choices and the fault have to be in place before open, because opening the screen
        // reads the store and asks for the types.
        storage()->setTallyPort(demoKey, m_tally->port());
        storage()->setZelvoVoucherTypes(demoKey, {u"2"_qs, u"99"_qs});
        storage()->setTallyVoucherTypes(demoKey, {u"Gone from Tally"_qs});
        if (status != 0)
            m_app->office->setFault("getVoucherTypes", Fault(status, body));
        open();
        // The choice is already pruned when loading ends, before anything is saved.
        QCOMPARE(settings()->selectedZelvoTypes(), kept);
        QCOMPARE(bool(item(u"zelvoErrorBanner"_qs)),
                 status != 0); // a listing that says it failed is a failure
        // Saving goes through after a failed listing as well, and then writes the choice back
        // whole, with 99 still in it.
        m_app->click(item(u"saveSettings"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        QCOMPARE(m_app->textOf(u"snackTitle"_qs), u"Saved"_qs);
        QCOMPARE(storage()->getZelvoVoucherTypes(demoKey), kept);
        QCOMPARE(storage()->getTallyVoucherTypes(demoKey),
                 QStringList{u"Gone from Tally"_qs}); // never pruned
    }

    // "Save settings" with an invalid port stores nothing; "Cancel" stores nothing either.
    void nothingStoredWithoutAValidSave()
    {
        storage()->setTallyPort(demoKey, m_tally->port());
        open();
        // Two changes that would show in the store if the refused save or the cancel wrote
        // anything: a ticked type, and the option turned off from its default of on.
        settings()->toggleZelvo(u"1"_qs);
        settings()->setRequireDataFromTally(false);
        typePort(u"0"_qs);
        m_app->click(item(u"saveSettings"_qs));
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Port"_qs);
        // The refused save leaves the screen open, so there is still a "Cancel" to click.
        QCOMPARE(m_app->navigator().currentRoute(), Routes::settings);
        m_app->click(item(u"cancelSettings"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        QCOMPARE(storage()->getTallyPort(demoKey), m_tally->port());
        QVERIFY(storage()->getZelvoVoucherTypes(demoKey).isEmpty());
        QVERIFY(storage()->getRequireDataFromTally());
    }

    // The Tally company: chosen from those loaded, the one of the business's name preselected until a
    // choice is saved, one no longer loaded kept and said; the voucher types are the chosen company's.
    void theTallyCompanyIsChosenFromTheLoadedOnes()
    {
        // Names are compared without regard to case or white space, and the result is the spelling
        // from the list: " demo  TRADERS" gives "Demo Traders". Spaces do not count at all, so
        // "DemoTraders" in the second call is a rival of the same name and the result is empty.
        QCOMPARE(SettingsController::matchingCompany(u" demo  TRADERS"_qs, {u"Other"_qs, u"Demo Traders"_qs}),
                 u"Demo Traders"_qs);
        QCOMPARE(
            SettingsController::matchingCompany(u"Demo Traders"_qs, {u"DemoTraders"_qs, u"Demo Traders"_qs}),
            QString()); // two of that name: neither
        // Loaded before open, so that there is a real choice between two companies.
        m_tally->load(sandbox::TallyCompany::demo("Other Books", "0b1e2c3d-0000-4000-8000-000000000001"));
        storage()->setTallyPort(demoKey, m_tally->port());
        // Stored in lower case, so the preselection below has to come from the tolerant match and
        // not from equal text.
        storage()->setCurrentCompanyName(u"demo traders"_qs);
        // Reads the labels from the property, a list of maps, in the order of the options. It
        // fetches the controller on each call, so it still works after the screen is reopened.
        const auto labels = [this] {
            QStringList list;
            for (const QVariant &entry : settings()->property("companyOptions").toList())
                list.append(entry.toMap().value(u"label"_qs).toString());
            return list;
        };
        open();
        QCOMPARE(labels(),
                 (QStringList{u"Whichever is active in Tally"_qs, u"Demo Traders"_qs, u"Other Books"_qs}));
        QCOMPARE(settings()->tallyCompany(), u"Demo Traders"_qs);
        QVERIFY(
            m_app->textOf(u"companyNote"_qs).startsWith(u"Chosen because it has this company's name."_qs));

        settings()->chooseCompany(u"Other Books"_qs);
        QTRY_VERIFY(!settings()->isConnecting());
        // Tally has to be asked for the chosen company by name; a request without it would be
        // answered for whichever company is active.
        QVERIFY(m_tally->lastRequest().find("<SVCURRENTCOMPANY>Other Books</SVCURRENTCOMPANY>") !=
                std::string::npos);
        QVERIFY(settings()->isConnected());
        m_app->click(item(u"saveSettings"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        QCOMPARE(storage()->getTallyCompany(demoKey), u"Other Books"_qs);

        // Closed between two visits, so the second open meets a saved name that is no longer
        // loaded. It stays selected under a marked label, and does not give way to "Demo Traders",
        // which would match by name.
        QVERIFY(m_tally->close("Other Books"));
        open();
        QCOMPARE(settings()->tallyCompany(), u"Other Books"_qs);
        QCOMPARE(labels(), (QStringList{u"Whichever is active in Tally"_qs, u"Demo Traders"_qs,
                                        u"Other Books (not loaded)"_qs}));
        QVERIFY(settings()->tallyError().startsWith(u"Open 'Other Books' in Tally (it is not loaded)"_qs));
        // The note explains a preselection by name, so a saved choice has none.
        QVERIFY(m_app->textOf(u"companyNote"_qs).isEmpty());

        // "Whichever is active" saved is a choice too: nothing is preselected over it.
        settings()->chooseCompany(QString());
        QTRY_VERIFY(settings()->isConnected());
        m_app->click(item(u"saveSettings"_qs));
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        // The empty name alone cannot tell "whichever is active" from nothing saved, so the store
        // says separately that a choice was made. Without that, the next open would preselect
        // "Demo Traders" again.
        QVERIFY(storage()->tallyCompanyChosen(demoKey));
        open();
        QCOMPARE(settings()->tallyCompany(), QString());
    }

    // The whole screen from the keyboard: a Tally chip and a back-office chip ticked with Space, the option
    // switched off, then saved.
    void worksFromTheKeyboard()
    {
        storage()->setTallyPort(demoKey, m_tally->port());
        open();
        QQuickWindow *window = m_app->window();
        // The focus is on the input inside the port field, hence the test for an ancestor instead
        // of equality.
        QTRY_VERIFY(window->activeFocusItem() &&
                    item(u"portField"_qs)->isAncestorOf(window->activeFocusItem()));
        // Stops after 30 Tabs, so a target that never gets the focus fails the check instead of
        // looping for ever. A target that already has it gets no key press. Tab moves forward, so
        // the targets below are taken in the order the screen reaches them.
        const auto tabTo = [&](QQuickItem *target) {
            for (int i = 0; i < 30 && !target->hasActiveFocus(); ++i)
                QTest::keyClick(window, Qt::Key_Tab);
            return target->hasActiveFocus();
        };
        QVERIFY(tabTo(visibleNamed(item(u"tallyChips"_qs), u"chip_Receipt"_qs).value(0)));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(tabTo(visibleNamed(item(u"zelvoChips"_qs), u"chip_4"_qs).value(0)));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(tabTo(item(u"referencesSwitch"_qs)));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(tabTo(item(u"saveSettings"_qs)));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        QCOMPARE(storage()->getTallyVoucherTypes(demoKey), QStringList{u"Receipt"_qs});
        QCOMPARE(storage()->getZelvoVoucherTypes(demoKey), QStringList{u"4"_qs});
        QVERIFY(!storage()->getRequireDataFromTally());
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
