#include "app/app_shell.h"
#include "app/modules/get_from_tally/controllers/get_from_tally_controller.h"
#include "app/modules/master/controllers/master_controller.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/sync/zelvo_imports.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/tally_stand_in.h"

#include "support/form_field.h"
#include "support/signed_in_window_test.h"
#include "support/tally_edits.h"
#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using sandbox::TallyCompany;
using sandbox::TallyStandIn;

namespace {

// One key for the route argument, the stored Tally port, the command line's --company and
// ZelvoImports, so that all of them speak of the same company.
const QString demoKey = u"BK-DEMO-1"_qs;

} // namespace

// Get from Tally and Masters to Tally through the real window, against both stand-ins.
class GetFromTallyTest : public SignedInWindowTest {
    Q_OBJECT

private:
    // Gives null while no such item is on the page; some tests rely on that to see that an item
    // has gone.
    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    // Looked up afresh on each call and null while the screen is not there, so tests that leave
    // and come back write "getter() && ..." and hold no pointer across a navigation.
    GetFromTallyController *getter() const { return m_app->screen<GetFromTallyController>(); }
    MasterController *masters() const { return m_app->screen<MasterController>(); }
    // Changes the stored port only. A screen that is already open goes on with what it read until
    // retry() is called.
    void useTally(const TallyStandIn &tally)
    {
        m_app->navigator().registry().find<LocalStorageService>()->setTallyPort(demoKey, tally.port());
    }

    // The screen with Sales chosen for March 2024 (Tally holds Sales-1 of 5 March).
    void openGetter()
    {
        m_app->navigator().push(Routes::getFromTally, demoKey);
        // Loading must be over before a type is chosen, since the types on offer are read from
        // Tally.
        QTRY_VERIFY(getter() && !getter()->isLoading());
        QTRY_VERIFY(m_app->settled());
        getter()->chooseTallyType(u"Sales"_qs);
        // The form opens on the current month, so both ends are fixed here; otherwise the voucher
        // counts in the questions would depend on the day the test runs.
        getter()->setFrom(QDate(2024, 3, 1));
        getter()->setTo(QDate(2024, 3, 31));
    }
    // Answers the open question with its main button after checking title and text. It returns
    // void because the QTest macros leave a failed function with a plain return; that ends this
    // helper, not the test that called it.
    void confirm(const QString &title, const QString &question)
    {
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(m_app->textOf(u"confirmTitle"_qs), title);
        // A send to Tally also says where it goes.
        const QString message = m_app->textOf(u"confirmMessage"_qs);
        // The title decides how strictly the text is compared. "Send units to Tally?" takes this
        // branch, where only the beginning is checked because the port differs from run to run;
        // "Import into ZELVO?" must match to the last character.
        if (title.endsWith(u"to Tally?"_qs))
            QVERIFY2(message.startsWith(question + u"\n\nTo Tally: the active company (port "_qs),
                     qPrintable(message));
        else
            QCOMPARE(message, question);
        m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
    }

private Q_SLOTS:
    void theFormOpensOnThisMonthAndKeepsThePeriodInOrder()
    {
        m_app->navigator().push(Routes::getFromTally, demoKey);
        QTRY_VERIFY(getter() && !getter()->isLoading());
        const QDate today = QDate::currentDate();
        QCOMPARE(getter()->fromDate(), std::optional<QDate>(QDate(today.year(), today.month(), 1)));
        QCOMPARE(getter()->toDate(), std::optional<QDate>(today));
        QVERIFY(getter()->tallyOptions().contains({u"Sales"_qs, u"Sales"_qs}));
        // The first option has an empty key; an import left on it reaches the back office with an
        // empty selectedVoucherType.
        QCOMPARE(getter()->zelvoOptions().first(), (std::pair{QString(), u"Same voucher type"_qs}));
        QVERIFY(getter()->zelvoOptions().contains({u"1"_qs, u"Sales"_qs}));
        // The later edit wins. A start of 5 Jan 2030 pulls an earlier end along to the same day,
        // and an end of 31 Dec 2029 then pulls the start back, so the period never runs backwards.
        getter()->setFrom(QDate(2030, 1, 5));
        QCOMPARE(getter()->toDate(), std::optional<QDate>(QDate(2030, 1, 5)));
        getter()->setTo(QDate(2029, 12, 31));
        QCOMPARE(getter()->fromDate(), std::optional<QDate>(QDate(2029, 12, 31)));
        // No type has been chosen yet, so starting ends in a notice and asks no question.
        getter()->start();
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Voucher type"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"Please select a Tally voucher type."_qs);
    }

    // One voucher: the singular in the question, the plural in the notice, the export as it came, and a
    // second press while reading does nothing.
    void oneVoucherGoesToTheBackOfficeAsExported()
    {
        openGetter();
        TallyStandIn::Faults slow;
        // Keeps the reading open long enough to see the busy state, press a second time and change
        // the form before the question appears.
        slow.delayMs = 400;
        m_tally->setFaults(slow);
        // Taken after the form has loaded, so that the difference counts this import's own reading
        // and nothing from opening the screen.
        const int before = m_tally->requestCount();
        m_app->click(item(u"getFromTally"_qs));
        QTRY_VERIFY(getter()->isBusy());
        QCOMPARE(m_app->textOf(u"getFromTallyStatus"_qs), u"Reading Sales vouchers from Tally…"_qs);
        getter()->start();
        // Changing the form meanwhile changes nothing of this import.
        getter()->chooseTallyType(u"Receipt"_qs);
        getter()->setFrom(QDate(2024, 4, 1));
        // The question still names Sales and March although the form now says Receipt and April:
        // the import works on the values it had when it was started.
        confirm(u"Import into ZELVO?"_qs, u"1 voucher found in Tally (Sales, 01 Mar 2024 – 31 Mar 2024)."_qs);
        // One request for two calls of start(): the second, made while busy, did not read Tally
        // again.
        QCOMPARE(m_tally->requestCount() - before, 1);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Imported"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"Imported 1"_qs);
        QVERIFY(!getter()->isBusy());
        // The outcome stays on the page after the notification has gone.
        QTRY_VERIFY(item(u"getFromTallyOutcome"_qs));
        QCOMPARE(
            visibleNamed(item(u"getFromTallyOutcome"_qs), u"bannerMessage"_qs).value(0)->property("text"),
            u"Imported 1"_qs);
        // The delay has done its work; without this the direct export below would be slowed as
        // well.
        m_tally->setFaults({});
        const QByteArray exported = QCoro::waitFor(
            TallyClient(m_tally->port()).exportVouchers(QDate(2024, 3, 1), QDate(2024, 3, 31), u"Sales"_qs));
        QVERIFY(exported.contains("Sales-1"));
        const std::string body = m_app->office->last("importVouchers").body;
        QCOMPARE(formField(body, u"xml"_qs), exported);
        QCOMPARE(formField(body, u"selectedVoucherType"_qs), QByteArray()); // "Same voucher type"
        QCOMPARE(m_app->office->data().companies.front().importedFromTally.size(), std::size_t(1));
    }

    // With a back office that keeps what it imports: what it holds as Tally has it is left out, the count
    // said before and after; "Send them all anyway" (reached with Tab) posts Tally's whole export.
    void whatZelvoHoldsIsLeftOutUnlessSentAnyway()
    {
        sandbox::BackOffice data = sandbox::BackOffice::demo();
        data.keepsImports = true;
        m_app = std::make_unique<WindowAgainstStandIns>(true, std::move(data));
        m_tally = &m_app->startTally();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        openGetter();
        getter()->setTo(QDate(2024, 4, 30)); // Sales-1 and Sales-2
        const QString found = u"2 vouchers found in Tally (Sales, 01 Mar 2024 – 30 Apr 2024)."_qs;
        // Reads the latest import request at the moment it is called, so it is only meaningful
        // after outcome() has seen that import end.
        const auto posted = [this] {
            return formField(m_app->office->last("importVouchers").body, u"xml"_qs);
        };
        // This voucher is never altered in the test, so its guid in a post shows that a voucher
        // ZELVO already held was sent again.
        const QByteArray first = QByteArray::fromStdString(m_tally->company().vouchers.front().guid);
        // Checks the same words twice: in the passing notification, and in the outcome the screen
        // keeps once it is no longer busy.
        const auto outcome = [this](const QString &said) {
            QTRY_COMPARE(m_app->textOf(u"snackMessage"_qs), said);
            QTRY_VERIFY(!getter()->isBusy());
            QCOMPARE(getter()->outcome(), said);
        };

        getter()->start();
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        QVERIFY(!m_app->shownPopupItem(u"otherButton"_qs)); // nothing held: nothing else to offer
        confirm(u"Import into ZELVO?"_qs, found);
        outcome(u"Imported 2"_qs);

        for (int round = 0; round < 2; ++round) {
            // Altering Sales-2 makes it differ from the copy in ZELVO while Sales-1 stays the
            // same, which gives one held and one to send. It is needed in both rounds, because
            // round 0 sends everything and leaves ZELVO up to date again.
            QVERIFY(alterVoucherInTally(*m_tally, "Sales-2"));
            getter()->start();
            QTRY_VERIFY(m_app->shownPopupItem(u"otherButton"_qs));
            QCOMPARE(m_app->textOf(u"confirmMessage"_qs),
                     found + u" 1 of these is already in ZELVO and will be left out."_qs);
            QCOMPARE(m_app->shownPopupItem(u"otherButton"_qs)->property("label").toString(),
                     u"Send them all anyway"_qs);
            if (round == 0) { // Tab from Import to the other way on, Space to take it
                // The key goes to whatever has focus, so the test waits for Import to have it
                // before pressing Tab; a single Tab must then reach the other button.
                QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs)->hasActiveFocus());
                QTest::keyClick(m_app->window(), Qt::Key_Tab);
                QTRY_VERIFY(m_app->shownPopupItem(u"otherButton"_qs)->hasActiveFocus());
                QTest::keyClick(m_app->window(), Qt::Key_Space);
                outcome(u"2 vouchers were sent to ZELVO."_qs);
                QVERIFY(posted().contains(first));
            } else {
                m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
                outcome(u"Imported 1 · 1 already in ZELVO"_qs);
                QVERIFY(!posted().contains(first));
                // The altered voucher is the one that went: two found, one left out, one imported.
                QVERIFY(posted().contains(QByteArray::fromStdString(m_tally->company().vouchers.at(2).guid)));
            }
        }

        // All held: the only way on is to send them all anyway, its label whole; the question starts on
        // Cancel, so Enter (or Escape) imports nothing and says why. Twice, at both widths.
        const int imports = m_app->office->count("importVouchers");
        for (const int width : {1280, 720}) {
            m_app->window()->resize(width, 800);
            getter()->start();
            QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
            QCOMPARE(m_app->textOf(u"confirmMessage"_qs),
                     found + u" ZELVO already holds all of them as they are in Tally."_qs);
            // With nothing new to import, the main button itself carries "Send them all anyway"
            // and there is no second one; pressing it by habit would send everything, hence the
            // focus on Cancel.
            QQuickItem *sendAll = m_app->shownPopupItem(u"confirmButton"_qs);
            QCOMPARE(sendAll->property("label").toString(), u"Send them all anyway"_qs);
            QVERIFY(!m_app->shownPopupItem(u"otherButton"_qs));
            QTRY_VERIFY(m_app->shownPopupItem(u"cancelButton"_qs)->hasActiveFocus());
            const QList<QQuickItem *> labels = visibleNamed(sendAll, u"buttonLabel"_qs);
            QVERIFY(!labels.isEmpty());
            QTRY_VERIFY2(!labels.first()->property("truncated").toBool(), "the label is cut short");
            // The wide window is answered with Enter on the focused Cancel, the narrow one with
            // Escape; both must lead to the same outcome.
            QTest::keyClick(m_app->window(), width == 1280 ? Qt::Key_Return : Qt::Key_Escape);
            outcome(u"All 2 already in ZELVO"_qs);
            QCOMPARE(m_app->office->count("importVouchers"), imports);
        }
    }

    // An import into ZELVO is a write in flight, twice over: leaving the screen while its answer is on the
    // way and coming back shows it running, and Enter on Get from Tally then posts nothing; the command
    // line (a real second process) is refused meanwhile; how it ended is told when the answer comes, or,
    // when it came with nobody there, on the next visit.
    void anImportInFlightIsNeitherRepeatedNorUntold()
    {
        QTemporaryDir home;
        // The window is given its settings file inside the folder that the second process finds
        // through XDG_DATA_HOME. If the two paths drift apart, the processes share no settings and
        // the refusal is no longer tested.
        const QString dataFolder = home.filePath(u"data/Corvane/Corvane Sync"_qs);
        QVERIFY(QDir().mkpath(dataFolder));
        sandbox::BackOffice data = sandbox::BackOffice::demo();
        data.keepsImports = true;
        m_app =
            std::make_unique<WindowAgainstStandIns>(true, std::move(data), dataFolder + u"/settings.json"_qs);
        m_tally = &m_app->startTally();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        // The command line sees the window's settings and back office.
        const QString configFolder = home.filePath(u"config/Corvane/Corvane Sync"_qs);
        QVERIFY(QDir().mkpath(configFolder));
        QFile ini(configFolder + u"/corvane-sync.ini"_qs);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[backoffice]\nsyncBaseUrl=" + QByteArray::fromStdString(m_app->office->syncBaseUrl()) +
                  "\nerpBaseUrl=" + QByteArray::fromStdString(m_app->office->erpBaseUrl()) + "\n");
        ini.close();
        // Runs the command line with home, config and data folders redirected into the temporary
        // folder, and returns its exit code and error text. Waiting blocks this thread without
        // running its event loop, so the window handles no answer in the meantime. After 30
        // seconds the process is killed.
        const auto commandLine = [&home] {
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"HOME"_qs, home.path());
            env.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
            env.insert(u"XDG_DATA_HOME"_qs, home.filePath(u"data"_qs));
            run.setProcessEnvironment(env);
            run.start(QStringLiteral(CORVANE_SYNC_CLI_PATH),
                      {u"from-tally"_qs, u"--company"_qs, demoKey, u"--from"_qs, u"2024-03-01"_qs, u"--to"_qs,
                       u"2024-04-30"_qs});
            if (!run.waitForFinished(30000))
                run.kill();
            return std::pair{run.exitCode(), QString::fromUtf8(run.readAllStandardError())};
        };
        sandbox::BackOfficeStandIn::Fault slow;
        slow.storeFirst = true; // ZELVO holds them before its answer comes
        // Must outlast leaving the screen, coming back, pressing Enter and a whole run of the
        // command line, all of which have to happen while the import is still in flight.
        slow.delayMs = 3000;

        for (int round = 0; round < 2; ++round) {
            // After round 0 ZELVO holds both vouchers; altering one gives round 1 something to
            // import, hence "Imported 1 · 1 already in ZELVO".
            if (round == 1)
                QVERIFY(alterVoucherInTally(*m_tally, "Sales-2"));
            m_app->office->setFault("importVouchers", slow);
            openGetter();
            getter()->setTo(QDate(2024, 4, 30)); // Sales-1 and Sales-2
            const int before = m_app->office->count("importVouchers");
            getter()->start();
            QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
            m_app->click(m_app->shownPopupItem(u"confirmButton"_qs));
            // The screen is left only once the post has arrived; leaving earlier would not test a
            // write in flight.
            QTRY_COMPARE(m_app->office->count("importVouchers"), before + 1);
            QVERIFY(m_app->navigator().back());
            QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
            const QString said = round == 0 ? u"Imported 2"_qs : u"Imported 1 · 1 already in ZELVO"_qs;
            if (round == 0) {
                m_app->navigator().push(Routes::getFromTally, demoKey);
                QTRY_VERIFY(getter() && !getter()->isLoading());
                QVERIFY(getter()->isBusy());
                QCOMPARE(getter()->statusText(), u"Importing into ZELVO…"_qs);
                // The form is filled in completely, so that Enter would have a valid import to
                // start and only the running one can hold it back.
                getter()->chooseTallyType(u"Sales"_qs);
                getter()->setFrom(QDate(2024, 3, 1));
                getter()->setTo(QDate(2024, 4, 30));
                QQuickItem *button = item(u"getFromTally"_qs);
                QVERIFY(button);
                button->forceActiveFocus(Qt::TabFocusReason);
                QTest::keyClick(m_app->window(), Qt::Key_Return);
                const auto [status, words] = commandLine();
                // The refusal has its own exit code, and the words are checked too, so that some
                // other failure of the process does not pass for it.
                QCOMPARE(status, 3);
                QVERIFY2(words.contains(u"already running"_qs), qPrintable(words));
                QVERIFY(!m_app->shownPopupItem(u"confirmButton"_qs));
                // Longer than the usual five seconds of QTRY_VERIFY, as the answer alone is held
                // back for three.
                QTRY_VERIFY_WITH_TIMEOUT(!getter()->isBusy(), 10000);
                QCOMPARE(getter()->outcome(), said);
            } else {
                // Back only once the answer has come: the next visit says how it went.
                QTRY_VERIFY_WITH_TIMEOUT(!ZelvoImports::instance().running(demoKey), 10000);
                m_app->navigator().push(Routes::getFromTally, demoKey);
                QTRY_VERIFY(getter() && !getter()->isLoading());
                QCOMPARE(getter()->outcomeKind(), u"success"_qs);
                QCOMPARE(getter()->outcome(), said);
            }
            // Exactly one post per round, in round 0 even after the extra Enter and the command
            // line's attempt.
            QCOMPARE(m_app->office->count("importVouchers"), before + 1);
            QVERIFY(m_app->navigator().back());
            QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        }
        m_app->office->clearFaults();
    }

    // Stop, from the keyboard, while Tally is read: the reading ends, nothing goes to the back office, and
    // the keyboard is back on "Get from Tally".
    void aReadingFromTallyStops()
    {
        openGetter();
        TallyStandIn::Faults slow;
        // Long enough that the reading ends because of Stop and not because Tally has answered.
        slow.delayMs = 5000;
        m_tally->setFaults(slow);
        m_app->click(item(u"getFromTally"_qs));
        QTRY_VERIFY(item(u"stopGetFromTally"_qs));
        item(u"stopGetFromTally"_qs)->forceActiveFocus();
        QTest::keyClick(m_app->window(), Qt::Key_Space);
        QTRY_COMPARE(m_app->textOf(u"snackMessage"_qs), u"Stopped: nothing was imported into ZELVO."_qs);
        QVERIFY(!getter()->isBusy());
        QVERIFY(!item(u"stopGetFromTally"_qs)); // gone with the reading
        QTRY_VERIFY(item(u"getFromTally"_qs)->hasActiveFocus());
        QCOMPARE(m_app->office->count("importVouchers"), 0);
        m_tally->setFaults({});
    }

    // Both rows ask for the same period, so the only difference between them is whether Tally has
    // a company open.
    void nothingFoundAndTallyRefusing_data()
    {
        QTest::addColumn<bool>("noCompany");
        QTest::newRow("an empty period") << false;
        QTest::newRow("no company open in Tally") << true;
    }
    void nothingFoundAndTallyRefusing()
    {
        QFETCH(bool, noCompany);
        openGetter();
        // The new start lies after the end set by openGetter() and pulls it along to 1 January;
        // the next call then opens the period to the whole month.
        getter()->setFrom(QDate(2025, 1, 1));
        getter()->setTo(QDate(2025, 1, 31));
        TallyStandIn::Faults faults;
        faults.noCompany = noCompany;
        m_tally->setFaults(faults);
        getter()->start();
        if (noCompany) {
            QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Tally"_qs);
            QVERIFY(m_app->textOf(u"snackMessage"_qs)
                        .startsWith(u"No company is open in Tally. Open the company"_qs));
        } else {
            QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Nothing found"_qs);
            QCOMPARE(m_app->textOf(u"snackMessage"_qs),
                     u"Tally has no Sales vouchers between 01 Jan 2025 and 31 Jan 2025."_qs);
        }
        // Gives a question that comes late time to appear before its absence is checked.
        QTest::qWait(200);
        QVERIFY(!m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(m_app->office->count("importVouchers"), 0);
    }

    // Retry reads the port again: another Tally without the chosen type clears it to "Select"; a Tally
    // that cannot be reached shows its banner.
    void aTypeGoneFromTallyIsCleared()
    {
        openGetter();
        getter()->chooseTallyType(u"Payment"_qs);
        TallyCompany company = TallyCompany::demo();
        // The second Tally is the demo company less this one voucher type, so a cleared choice can
        // only come from the type being gone.
        std::erase_if(company.masters, [](const sandbox::TallyMaster &m) {
            return m.kind == "VOUCHERTYPE" && m.name == "Payment";
        });
        TallyStandIn other(std::move(company));
        QVERIFY(other.start() > 0);
        useTally(other);
        getter()->retry();
        QTRY_VERIFY(!getter()->isLoading());
        QVERIFY(!getter()->tallyType());
        QTRY_COMPARE(item(u"tallyType"_qs)->property("currentIndex").toInt(), -1);
        // The stored port stays the same but nobody answers on it now, so the next retry() meets a
        // Tally that cannot be reached. The types read earlier must go as well, and Retry must
        // stay usable.
        other.stop();
        getter()->retry();
        QTRY_VERIFY(!getter()->isLoading());
        QTRY_VERIFY(item(u"tallyErrorBanner"_qs));
        QVERIFY(getter()->tallyOptions().isEmpty());
        QVERIFY(item(u"retryTally"_qs)->isEnabled());
    }

    // Leaving once the import into the back office was posted: it completes; nothing is shown.
    void leavingDuringTheImportStillImports()
    {
        openGetter();
        // The answer is held back so that the screen can be left while the import is still busy.
        m_app->office->setFault("importVouchers",
                                sandbox::BackOfficeStandIn::Fault(0, {}, "application/json", 700));
        getter()->start();
        confirm(u"Import into ZELVO?"_qs, u"1 voucher found in Tally (Sales, 01 Mar 2024 – 31 Mar 2024)."_qs);
        QTRY_VERIFY(getter() && getter()->isBusy());
        // Lets the post go out before the screen is left.
        QTest::qWait(100);
        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        // With the screen gone, only the back office's own data can tell that the import was
        // completed.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->office->data().companies.front().importedFromTally.size(),
                                  std::size_t(1), 5000);
        // Leaves time for a late notification, which must not appear on the home page.
        QTest::qWait(200);
        QVERIFY(m_app->textOf(u"snackTitle"_qs) != u"Imported"_qs);
    }

    void theFormFromTheKeyboard()
    {
        m_app->navigator().push(Routes::getFromTally, demoKey);
        QTRY_VERIFY(getter() && !getter()->isLoading());
        QTRY_VERIFY(m_app->settled()); // a page takes keys once it has faded in
        QQuickWindow *window = m_app->window();
        QTRY_VERIFY(item(u"tallyType"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        // The list takes the keys once it is open.
        QTRY_VERIFY(
            item(u"tallyType"_qs)->findChild<QObject *>(u"dropdownMenu"_qs)->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(getter()->tallyType().has_value());
        // Focus comes back to the drop-down once its list has closed: only then move on.
        QTRY_VERIFY(
            !item(u"tallyType"_qs)->findChild<QObject *>(u"dropdownMenu"_qs)->property("visible").toBool());
        QTRY_VERIFY(item(u"tallyType"_qs)->hasActiveFocus());
        // At most six Tabs, so a broken Tab order fails at the check below instead of looping for
        // ever.
        for (int i = 0; i < 6 && !item(u"getFromTally"_qs)->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(item(u"getFromTally"_qs)->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        // The period is still the current month and the type is whichever Down reached, so either
        // ending is accepted: what counts is that Space started the reading.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->textOf(u"snackTitle"_qs) == u"Nothing found"_qs ||
                                     m_app->shownPopupItem(u"confirmButton"_qs),
                                 15000);
    }

    // Masters to Tally: "Stock locations" in every message and as "location" to the back office; the
    // masters reach Tally (created, then altered by name); each kind keeps its own last result, red for
    // a reply that cannot be read; none after leaving and coming back.
    void mastersGoToTallyKindByKind()
    {
        m_app->navigator().push(Routes::master, demoKey);
        QTRY_VERIFY(masters());
        QTRY_VERIFY(m_app->settled());
        // Slows the fetch so that the status line and the disabled buttons of the other kinds can
        // be seen.
        m_app->office->setFault("getMastersXml",
                                sandbox::BackOfficeStandIn::Fault(0, {}, "application/json", 400));
        m_app->click(item(u"masterCard_location"_qs)->findChild<QQuickItem *>(u"sendMaster"_qs));
        QTRY_VERIFY(item(u"masterStatus"_qs));
        QCOMPARE(item(u"masterStatus"_qs)->property("message").toString(),
                 u"Fetching stock locations from ZELVO…"_qs);
        QVERIFY(!item(u"masterCard_group"_qs)->findChild<QQuickItem *>(u"sendMaster"_qs)->isEnabled());
        m_app->office->clearFaults();
        confirm(u"Send stock locations to Tally?"_qs,
                u"Existing records with the same name are updated in Tally."_qs);
        QCOMPARE(formField(m_app->office->last("getMastersXml").body, u"type"_qs), QByteArray("location"));
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        m_app->click(m_app->shownPopupItem(u"closeResult"_qs));
        // Taken after the result has been shown, when the masters have already reached Tally.
        const TallyCompany tally = m_tally->company();
        QVERIFY(tally.findMaster("GODOWN", "Warehouse"));
        QCOMPARE(masters()->lastResult(u"location"_qs)->created, 1); // "Main Location" was there
        QCOMPARE(masters()->lastResult(u"location"_qs)->altered, 1);
        QTRY_VERIFY(item(u"masterCard_location"_qs)->findChild<QQuickItem *>(u"lastResult"_qs)->isVisible());
        QCOMPARE(item(u"masterCard_location"_qs)
                     ->findChild<QQuickItem *>(u"lastResult"_qs)
                     ->property("text")
                     .toString(),
                 u"Last result: Created 1 · Altered 1"_qs);
        QCOMPARE(item(u"masterCard_location"_qs)
                     ->findChild<QQuickItem *>(u"lastResult"_qs)
                     ->property("color")
                     .value<QColor>(),
                 QColor(u"#15803D"_qs));

        // A reply that cannot be read: red, and the other kind's line stays.
        TallyStandIn::Faults unreadable;
        unreadable.unreadableXml = true;
        m_tally->setFaults(unreadable);
        masters()->sendKind(u"unit"_qs);
        confirm(u"Send units to Tally?"_qs, u"Existing records with the same name are updated in Tally."_qs);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        m_app->click(m_app->shownPopupItem(u"closeResult"_qs));
        // This result comes from a failed reading of the reply, yet it is kept as the last result
        // of units, and the line for stock locations is left alone.
        QQuickItem *unitLine = item(u"masterCard_unit"_qs)->findChild<QQuickItem *>(u"lastResult"_qs);
        QTRY_COMPARE(unitLine->property("text").toString(),
                     u"Last result: Tally sent an unexpected reply"_qs);
        QCOMPARE(unitLine->property("color").value<QColor>(), QColor(u"#B91C1C"_qs));
        QVERIFY(masters()->lastResult(u"location"_qs).has_value());

        // Sent again: altered by name, nothing created; its own line replaced.
        m_tally->setFaults({});
        masters()->sendKind(u"location"_qs);
        confirm(u"Send stock locations to Tally?"_qs,
                u"Existing records with the same name are updated in Tally."_qs);
        QTRY_VERIFY(m_app->shownPopupItem(u"closeResult"_qs));
        m_app->click(m_app->shownPopupItem(u"closeResult"_qs));
        QCOMPARE(masters()->lastResult(u"location"_qs)->created, 0);
        // Both locations exist by now, the one that was there and the one created above, so 1
        // created and 1 altered becomes 0 and 2.
        QCOMPARE(masters()->lastResult(u"location"_qs)->altered, 2);

        m_app->navigator().back();
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::home);
        m_app->navigator().push(Routes::master, demoKey);
        QTRY_VERIFY(masters() && m_app->settled());
        // Last results belong to one visit of the screen: coming back starts without them, in the
        // controller and on the cards.
        QVERIFY(!masters()->lastResult(u"location"_qs));
        QVERIFY(visibleNamed(m_app->window()->contentItem(), u"lastResult"_qs).isEmpty());
    }

    // The sidebar is in the Tab order: Up and Down move between its entries, Enter opens one, and the
    // entry with the keyboard shows the focus ring.
    void sidebarFromTheKeyboard()
    {
        m_app->navigator().push(Routes::master, demoKey);
        QTRY_VERIFY(masters() && m_app->settled());
        QQuickWindow *window = m_app->window();
        QQuickItem *fromTally = item(u"entry_/master-from-tally"_qs);
        for (int i = 0; i < 20 && !fromTally->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(fromTally->hasActiveFocus());
        QVERIFY(fromTally->findChild<QQuickItem *>(u"focusRing"_qs)->isVisible());
        // The focus ring must move along with the keyboard focus, so it is checked on the entry
        // just left as well.
        QTest::keyClick(window, Qt::Key_Down);
        QVERIFY(item(u"entry_/master"_qs)->hasActiveFocus());
        QVERIFY(!fromTally->findChild<QQuickItem *>(u"focusRing"_qs)->isVisible());
        QTest::keyClick(window, Qt::Key_Up);
        QVERIFY(fromTally->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(m_app->navigator().currentRoute(), Routes::masterFromTally);
    }

    // Tab reaches the ledgers' button, Space asks the question and Escape declines it. Declining
    // is not a result, so the card records none.
    void mastersFromTheKeyboard()
    {
        m_app->navigator().push(Routes::master, demoKey);
        QTRY_VERIFY(masters() && m_app->settled());
        QQuickWindow *window = m_app->window();
        QQuickItem *ledgers = item(u"masterCard_ledger"_qs)->findChild<QQuickItem *>(u"sendMaster"_qs);
        for (int i = 0; i < 20 && !ledgers->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(ledgers->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(m_app->textOf(u"confirmTitle"_qs), u"Send ledgers to Tally?"_qs);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!m_app->shownPopupItem(u"confirmButton"_qs));
        QVERIFY(!masters()->lastResult(u"ledger"_qs));
    }

    void mastersWithNothingToSend()
    {
        m_app->navigator().push(Routes::master, demoKey);
        QTRY_VERIFY(masters() && m_app->settled());
        // A reply of nothing but blanks and a line break counts as no masters: a notice appears
        // and no question is asked.
        m_app->office->setFault("getMastersXml", sandbox::BackOfficeStandIn::Fault(200, "  \n ", "text/xml"));
        const int before = m_tally->requestCount();
        masters()->sendKind(u"item"_qs);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Nothing to send"_qs);
        QCOMPARE(m_app->textOf(u"snackMessage"_qs), u"ZELVO has no stock items to send."_qs);
        QVERIFY(!m_app->shownPopupItem(u"confirmButton"_qs));
        // Tally goes away but ZELVO answers normally again, so the fetch and the question still
        // work and the failure comes only at the sending.
        m_tally->stop();
        m_app->office->clearFaults();
        masters()->sendKind(u"group"_qs);
        confirm(u"Send account groups to Tally?"_qs,
                u"Existing records with the same name are updated in Tally."_qs);
        QTRY_COMPARE(m_app->textOf(u"snackTitle"_qs), u"Tally"_qs);
        // A Tally that cannot be reached leaves no last result, unlike an unreadable reply, which
        // does.
        QVERIFY(!masters()->lastResult(u"group"_qs));
        QCOMPARE(m_tally->requestCount(), before);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included after
// it; without that the program does not link.
QTEST_MAIN(GetFromTallyTest)
#include "get_from_tally_test.moc"
