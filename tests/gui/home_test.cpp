#include "app/app_shell.h"
#include "app/modules/home/controllers/home_controller.h"
#include "app/page_frame.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/session.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/store/token_vault.h"
#include "sandbox/backoffice_stand_in.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "support/protected_storage.h"
#include "support/window_against_stand_ins.h"
#include <QUuid>

#include "app/utils/task.h"

using sandbox::BackOfficeStandIn;

namespace {

// Every warning printed while installed (QML's binding errors among them).
class WarningRecorder {
public:
    // Use one recorder at a time: the saved handler is static, so a nested recorder would save
    // handle itself and then forward to it without end.
    WarningRecorder() { s_previous = qInstallMessageHandler(&WarningRecorder::handle); }
    // The message handler belongs to the whole process, so the former one has to be put back for
    // the tests that follow.
    ~WarningRecorder() { qInstallMessageHandler(s_previous); }
    // Static because Qt takes a plain function as handler, with no object attached. The list
    // outlives the recorder, so clear it before recording.
    static inline QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Critical and fatal messages count as well; debug and info messages are passed on without
        // being recorded.
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings.append(message);
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// The companies screen through the real window, signed in to the back-office stand-in.
class HomeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowAgainstStandIns> m_app;
    AppShell *m_shell = nullptr;
    BackOfficeStandIn *m_office = nullptr;

    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    // Null while another kind of page is on top, hence the home() checks inside the waits. The
    // result follows the navigator: after a push it is no longer the controller from before.
    HomeController *home() const
    {
        return qobject_cast<HomeController *>(m_shell->navigator().currentController());
    }
    void click(QQuickItem *target) { m_app->click(target); }
    // A failed wait records the failure and returns from this function only; the calling test goes
    // on to its next line.
    void settle() { QTRY_VERIFY(m_app->settled()); }

private Q_SLOTS:
    // The style has to be chosen before any QML using Qt Quick Controls is loaded, so it is set
    // once here, ahead of the first window.
    void initTestCase() { QQuickStyle::setStyle(u"Material"_qs); }

    void init()
    {
        m_app = std::make_unique<WindowAgainstStandIns>(true);
        m_shell = m_app->shell.get();
        m_office = m_app->office.get();
        // Newer than the application's own 1.0.9 only if the parts are compared as numbers: 10 is
        // above 9, while as text "1.0.10" sorts before "1.0.9". It also means that tests start
        // with an update on offer, which many of them dismiss first.
        m_office->setVersion("1.0.10");
        QVERIFY(m_shell->window());
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->navigator().currentRoute(), u"/home"_qs, 5000);
        // Reaching the route is not enough: the tests read the company list at once, so the first
        // load must have ended.
        QTRY_VERIFY_WITH_TIMEOUT(home() && !home()->isLoading(), 5000);
        settle();
    }

    // Runs after a failed test too. m_shell and m_office point at nothing usable from here until
    // init sets them again.
    void cleanup() { m_app.reset(); }

    void searchFiltersInAnyCaseAndTheFooterCounts()
    {
        // Created before the first search so that it watches the model through each change below
        // and reports inconsistent signals or indexes as failures of this test.
        QAbstractItemModelTester tester(home()->shown(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(home()->total(), 3);
        // The footer is polled because its text follows the model through QML, whereas the row
        // count is compared directly after each search.
        QTRY_COMPARE(
            visibleNamed(item(u"companyTable"_qs), u"tableFooter"_qs).value(0)->property("text").toString(),
            u"3 of 3 companies"_qs);
        // The blanks around the word are dropped and case is ignored; taken literally, "  TEXTILES
        // " would not match "Sharma Textiles Pvt Ltd".
        home()->setSearch(u"  TEXTILES "_qs);
        QCOMPARE(home()->shown()->rowCount(), 1);
        QCOMPARE(home()->shown()->data(home()->shown()->index(0), CompaniesModel::NameRole).toString(),
                 u"Sharma Textiles Pvt Ltd"_qs);
        QTRY_COMPARE(
            visibleNamed(item(u"companyTable"_qs), u"tableFooter"_qs).value(0)->property("text").toString(),
            u"1 of 3 companies"_qs);
        home()->setSearch(u"nothing like it"_qs);
        QTRY_VERIFY(item(u"noCompanies"_qs));
        QTRY_COMPARE(
            visibleNamed(item(u"companyTable"_qs), u"tableFooter"_qs).value(0)->property("text").toString(),
            u"0 of 3 companies"_qs);
        // Blanks alone count as no search, so the three companies come back.
        home()->setSearch(u"   "_qs);
        QCOMPARE(home()->shown()->rowCount(), 3);
    }

    // The search has the keyboard on arrival; Tab then enters a long list, Down goes through every company
    // row by row, each focused control scrolled into view, Right and Left between a row's controls, and
    // Tab leaves the list; Shift+Tab comes back to it. A list that fits draws no scroll bar.
    void aLongListFromTheKeyboard()
    {
        QTRY_VERIFY(item(u"companyList"_qs));
        QVERIFY(!item(u"companyScroll"_qs)); // not drawn
        sandbox::BackOffice data = sandbox::BackOffice::demo();
        // A copy, because a reference into the container might not survive the push_back calls
        // below.
        const sandbox::BackOffice::Company model = data.companies.front();
        // Adds ids 100 to 129 to the three demo companies, 33 in all. Id, name and key all differ,
        // so no two added rows stand for the same company.
        for (int i = 0; i < 30; ++i) {
            sandbox::BackOffice::Company company = model;
            company.record["id"] = 100 + i;
            company.record["company_name"] = "Company " + std::to_string(100 + i);
            company.record["business_key"] = "key-" + std::to_string(100 + i);
            data.companies.push_back(std::move(company));
        }
        // The new window is built before the assignment destroys the one from init; m_shell refers
        // to the old shell until the next line replaces it.
        m_app = std::make_unique<WindowAgainstStandIns>(true, std::move(data));
        m_shell = m_app->shell.get();
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->navigator().currentRoute(), u"/home"_qs, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(home() && !home()->isLoading(), 5000);
        settle();
        QQuickWindow *window = m_app->window();
        // The focus sits on an item inside the search field, not on the field itself, so ancestry
        // is tested instead of equality.
        QTRY_VERIFY(window->activeFocusItem() &&
                    item(u"companySearch"_qs)->isAncestorOf(window->activeFocusItem()));
        QTRY_VERIFY(item(u"companyScroll"_qs));
        auto *list = item(u"companyList"_qs);
        const int count = home()->shown()->rowCount();
        QCOMPARE(count, 33);
        // Climbs from a control to the row holding it. "companyRow_" has 11 characters, so
        // "companyRow_12" gives 12; a control outside the rows gives -1.
        const auto rowOf = [](QQuickItem *control) {
            for (QQuickItem *p = control; p; p = p->parentItem()) {
                if (p->objectName().startsWith(u"companyRow_"_qs))
                    return p->objectName().mid(11).toInt();
            }
            return -1;
        };
        QSet<int> reached;
        // Starting at -1 makes row 0 the first one expected.
        int lastRow = -1;
        QTest::keyClick(window, Qt::Key_Tab); // into the list, at its first row
        // The bound of 66 passes only stops a walk that would never end. Normally passes 0 to 32
        // see rows 0 to 32, and the next one finds row 32 again and leaves through the break.
        for (int i = 0; i < count * 2; ++i) {
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY(focused && list->isAncestorOf(focused));
            const int row = rowOf(focused);
            if (row == lastRow)
                break; // Down on the last row: nowhere further
            // Catches a skipped row as well as a wrap: after row 32, a jump to row 0 fails because
            // 33 was expected.
            QVERIFY2(row == lastRow + 1, qPrintable(QString::number(row)));
            lastRow = row;
            reached.insert(row);
            // Mapped to the list itself and not to its scrolled content, so 0 to the list's height
            // is the part in view.
            const QRectF box =
                focused->mapRectToItem(list, QRectF(0, 0, focused->width(), focused->height()));
            // Half a pixel of slack allows for fractional positions after scrolling.
            QVERIFY2(box.top() >= -0.5 && box.bottom() <= list->height() + 0.5,
                     qPrintable(QString::number(row)));
            QTest::keyClick(window, Qt::Key_Down);
        }
        // Right and Left go between the row's controls, and no further.
        QQuickItem *firstControl = window->activeFocusItem();
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(window->activeFocusItem()->objectName(), u"companySettings"_qs);
        // The control's name does not say which row it is in, so the row is checked too: Right
        // must not have moved off row 32.
        QCOMPARE(rowOf(window->activeFocusItem()), count - 1);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(window, Qt::Key_Left);
        QCOMPARE(window->activeFocusItem(), firstControl);
        QTest::keyClick(window, Qt::Key_Tab); // out of the list
        QCOMPARE(reached.size(), count);
        QVERIFY(!list->isAncestorOf(window->activeFocusItem()));
        // Coming back lands in the row Tab left, on the control where Right stops, and not at the
        // top of the list.
        QTest::keyClick(window, Qt::Key_Backtab);
        QVERIFY(list->isAncestorOf(window->activeFocusItem()));
        QCOMPARE(window->activeFocusItem()->objectName(), u"companySettings"_qs);
        QCOMPARE(rowOf(window->activeFocusItem()), count - 1);
    }

    // Screens without a search or a form start on their first control, with its ring; the sidebar's Sign
    // out takes Enter like every other button.
    void everyScreenStartsOnAControlAndSignOutTakesEnter_data()
    {
        // The column names and types must match the QFETCH lines of the test. Each data row is a
        // run of its own, with init and cleanup around it.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("first");
        QTest::newRow("masters to Tally") << Routes::master << u"sendMaster"_qs;
        QTest::newRow("masters from Tally") << Routes::masterFromTally << u"choose_item"_qs;
    }
    void everyScreenStartsOnAControlAndSignOutTakesEnter()
    {
        QFETCH(QString, route);
        QFETCH(QString, first);
        // Has to come before the push: with another page on top, home() is null. Waiting for the
        // dialog to go keeps it from holding the focus that is checked below.
        home()->dismissUpdate();
        QTRY_VERIFY(m_app->popupGone(u"updateDialog"_qs));
        m_shell->navigator().push(route, u"BK-DEMO-1"_qs);
        QTRY_COMPARE(m_shell->navigator().currentRoute(), route);
        settle();
        QTRY_VERIFY(m_app->window()->activeFocusItem() &&
                    m_app->window()->activeFocusItem()->objectName() == first);
        QVERIFY(focusedWithRing(m_app->window()->activeFocusItem()));

        // The focus reason matters: Qt Quick Controls treat Tab focus as keyboard focus, unlike
        // focus from a mouse click.
        item(u"signOutButton"_qs)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_app->window(), Qt::Key_Return);
        QTRY_VERIFY(m_app->shownPopupItem(u"confirmButton"_qs));
        // Escape answers no, so the route must be the same as before the question.
        QTest::keyClick(m_app->window(), Qt::Key_Escape);
        QTRY_VERIFY(!m_app->shownPopupItem(u"confirmButton"_qs));
        QCOMPARE(m_shell->navigator().currentRoute(), route);
        // The question gone, the keyboard is back on Sign out, which asked it.
        QTRY_VERIFY(item(u"signOutButton"_qs)->hasActiveFocus());
    }

    // At 720 px the sidebar is a column of icons: the keyboard on an entry shows its name for a moment
    // only, so it does not stay over the page's search field.
    void theCompactSidebarsTipGoesAway()
    {
        // Below the 1000 px at which the sidebar becomes wide, so the entries show icons without
        // names.
        m_app->window()->resize(720, 800);
        QTRY_COMPARE(m_app->window()->width(), 720);
        settle();
        QQuickItem *entry = item(u"entry_/home"_qs);
        QVERIFY(entry);
        QObject *tip = entry->findChild<QObject *>(u"entryTip"_qs);
        QVERIFY(tip);
        entry->forceActiveFocus(Qt::TabFocusReason);
        // The tip must first be seen, or the wait for its disappearance would pass without it ever
        // having been shown.
        QTRY_VERIFY(tip->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!tip->property("visible").toBool(), 4000);
        // The entry still has the focus, so the tip went by itself and not because the keyboard
        // moved on.
        QVERIFY(entry->hasActiveFocus());
    }

    void aNewerVersionIsOfferedOnceAndLaterKeepsItAway()
    {
        QTRY_VERIFY(item(u"updateDialog"_qs) || home()->updateOffered());
        QVERIFY(home()->updateOffered());
        QTRY_VERIFY(item(u"updateLater"_qs));
        QCOMPARE(item(u"updateText"_qs)->property("text").toString(),
                 u"Version 1.0.10 is available (you have 1.0.9). Please update to keep syncing reliably."_qs);
        // Clicking waits for the dialog to be fully open, since the button may still be moving
        // during the opening animation.
        QTRY_VERIFY(m_app->popupOpened(u"updateDialog"_qs));
        click(item(u"updateLater"_qs));
        QTRY_VERIFY(!home()->updateOffered());
        // Loads again while the back office still reports 1.0.10; the offer must stay away
        // although the version is still newer.
        QCoro::waitFor(home()->load());
        QVERIFY(!home()->updateOffered());
    }

    void sendToTallyOpensTheCompanyWithItsKey()
    {
        home()->dismissUpdate();
        QTRY_VERIFY(item(u"sendToTally"_qs));
        QTRY_VERIFY(m_app->popupGone(u"updateDialog"_qs));
        // The button is looked up inside row 1 because other rows have one of the same name. Rows
        // count from 0, so this is the second company, BK-SHARMA-2.
        click(visibleNamed(item(u"companyRow_1"_qs), u"sendToTally"_qs).value(0));
        QTRY_COMPARE(m_shell->navigator().currentRoute(), u"/details"_qs);
        QCOMPARE(m_shell->navigator().currentArgument().toString(), u"BK-SHARMA-2"_qs);
        // The company's screen comes in the frame: the sidebar now lists the company's screens.
        settle();
        QVERIFY(item(u"entry_/details"_qs));
        QVERIFY(item(u"entry_/settings"_qs));
        QCOMPARE(item(u"companyHeading"_qs)->property("text").toString(), u"SHARMA TEXTILES PVT LTD"_qs);
        click(item(u"entry_/get-from-tally"_qs));
        QTRY_COMPARE(m_shell->navigator().currentRoute(), u"/get-from-tally"_qs);
        QCOMPARE(m_shell->navigator().currentArgument().toString(), u"BK-SHARMA-2"_qs);
        // Home and one company screen: the sidebar entry replaced /details instead of stacking a
        // third page on it.
        QCOMPARE(m_shell->navigator().depth(), 2);
        settle();
        click(item(u"entry_/home"_qs));
        QTRY_COMPARE(m_shell->navigator().currentRoute(), u"/home"_qs);
        settle();
        QVERIFY(!item(u"entry_/details"_qs));
        // The chosen company stays stored after its screens are left, in its own spelling and not
        // in the capitals of the heading.
        QCOMPARE(m_shell->registry().find<LocalStorageService>()->currentCompanyName(),
                 std::optional<QString>(u"Sharma Textiles Pvt Ltd"_qs));
    }

    // Push, push, replace the top with the first route, back: every page on the stack still has its own
    // live controller, and no view ever binds to a deleted one.
    void everyPageOnTheStackKeepsALiveController()
    {
        home()->dismissUpdate();
        // Cleared before the recorder is installed, as the list may hold messages from an earlier
        // recording.
        WarningRecorder::warnings.clear();
        const WarningRecorder recorder;
        Navigator &nav = m_shell->navigator();
        // Becomes null by itself if the controller is deleted, which the check after back() relies
        // on.
        QPointer<QObject> firstHome = nav.currentController();
        nav.push(u"/details"_qs, u"BK-DEMO-1"_qs);
        settle();
        nav.push(u"/settings"_qs, u"BK-DEMO-1"_qs);
        settle();
        // The stack goes from home, details, settings to home, details, home. The two home pages
        // must have separate controllers, and the depth stays 3.
        nav.replace(u"/home"_qs);
        settle();
        QTRY_VERIFY(!home()->isLoading());
        QCOMPARE(nav.depth(), 3);
        auto *stack = m_shell->window()->findChild<QQuickItem *>(u"routeStack"_qs);
        QCOMPARE(stack->property("depth").toInt(), 3);
        for (int i = 0; i < 3; ++i) {
            QQuickItem *page = nullptr;
            // Index 0 is the bottom page in the view as in the navigator, so page i is compared
            // with controller i.
            QMetaObject::invokeMethod(stack, "get", Q_RETURN_ARG(QQuickItem *, page), Q_ARG(int, i));
            QVERIFY(page);
            QObject *controller = page->property("controller").value<QObject *>();
            QCOMPARE(controller, nav.controllers().at(i));
            QVERIFY(!static_cast<RouteController *>(controller)->isClosed());
        }
        QVERIFY(nav.back());
        settle();
        QCOMPARE(nav.currentRoute(), u"/details"_qs);
        QVERIFY(firstHome);

        // "Companies" from a company screen goes back to the companies page already on the stack.
        click(item(u"entry_/home"_qs));
        QTRY_COMPARE(nav.currentRoute(), u"/home"_qs);
        settle();
        QCOMPARE(nav.depth(), 1);
        // The very controller from the start of the test, not a new one for the same route.
        QCOMPARE(nav.currentController(), firstHome.data());
        QCOMPARE(stack->property("depth").toInt(), 1);
        // Compared last, so that it also covers warnings printed while the pages above were being
        // removed.
        QCOMPARE(WarningRecorder::warnings, QStringList());
    }

    void theSidebarFollowsTheRoute()
    {
        home()->dismissUpdate();
        QQuickItem *sidebar = item(u"sidebar"_qs);
        QVERIFY(sidebar);
        QCOMPARE(sidebar->width(), 236.0);
        QVERIFY(item(u"entry_/home"_qs));
        QVERIFY(!item(u"entry_/details"_qs)); // no company yet
        QCOMPARE(item(u"avatarInitial"_qs)->property("text").toString(), u"A"_qs);
        QCOMPARE(item(u"appVersion"_qs)->property("text").toString(), u"v1.0.9"_qs);
        // The title bar and the task list show the application's own icon.
        const QIcon icon = m_shell->window()->icon();
        QVERIFY(icon.availableSizes().contains(QSize(48, 48)));
        // A point near the top centre of the 48 px icon must have the icon's own blue; a generic
        // icon would hardly match there.
        QCOMPARE(icon.pixmap(48).toImage().pixelColor(24, 2), QColor(0x2B, 0x59, 0xC3));

        // 999 and 1000 are the two sides of the width at which the sidebar changes between 64 and
        // 236.
        m_shell->window()->setWidth(999);
        QTRY_COMPARE(item(u"sidebar"_qs)->width(), 64.0);
        // Laid out for its 64: the highlight keeps 8 from each edge, the icon sits in the middle.
        QQuickItem *entry = item(u"entry_/home"_qs);
        // 8 on the left, 48 for the entry and 8 on the right make up the 64.
        QTRY_COMPARE(entry->mapToItem(sidebar, QPointF(0, 0)).x(), 8.0);
        QCOMPARE(entry->width(), 48.0);
        QQuickItem *signOut = item(u"signOutButton"_qs);
        // Maps the button's right edge into the sidebar, so a button too wide for the narrow
        // column is noticed.
        QVERIFY(signOut->mapToItem(sidebar, QPointF(signOut->width(), 0)).x() <= 64.0);
        m_shell->window()->setWidth(1000);
        QTRY_COMPARE(item(u"sidebar"_qs)->width(), 236.0);

        // The company screens are not built yet; what their sidebar shows and does is the page frame's.
        PageFrame &frame = m_shell->pageFrame();
        frame.go(u"/home"_qs); // highlighted already: nothing happens
        QCOMPARE(m_shell->navigator().depth(), 1);
        // Row 0 is the first demo company, so the frame must take up BK-DEMO-1 and its heading in
        // capitals.
        home()->open(u"/details"_qs, 0);
        QCOMPARE(frame.businessKey(), u"BK-DEMO-1"_qs);
        QCOMPARE(frame.companyHeading(), u"DEMO TRADERS"_qs);
        // Here the argument is a map with the key inside, not the bare key as elsewhere; the frame
        // has to find the company in both forms.
        m_shell->navigator().replace(u"/vouchers"_qs, QVariantMap{{u"businessKey"_qs, u"BK-DEMO-1"_qs}});
        QCOMPARE(frame.highlightedRoute(), u"/details"_qs);
        // /vouchers highlights the /details entry, so going to /details counts as being there
        // already and the route stays /vouchers.
        frame.go(u"/details"_qs);
        QCOMPARE(m_shell->navigator().currentRoute(), u"/vouchers"_qs);
        frame.go(u"/get-from-tally"_qs);
        QCOMPARE(m_shell->navigator().currentRoute(), u"/get-from-tally"_qs);
        QCOMPARE(m_shell->navigator().currentArgument().toString(), u"BK-DEMO-1"_qs);
        QCOMPARE(m_shell->navigator().depth(), 2); // replaced, not stacked
        frame.go(u"/home"_qs);
        QCOMPARE(m_shell->navigator().currentRoute(), u"/home"_qs);
        QCOMPARE(m_shell->navigator().depth(), 1);
        QCOMPARE(frame.businessKey(), QString());
    }

    void pageFrameRules()
    {
        // Leading blanks are skipped and the letter is capitalised; an empty name gives a question
        // mark instead of an empty avatar.
        QCOMPARE(PageFrame::initialOf(u"  asha"_qs), u"A"_qs);
        QCOMPARE(PageFrame::initialOf(QString()), u"?"_qs);
        QCOMPARE(PageFrame::highlightOf(u"/inventory-vouchers"_qs), u"/details"_qs);
        QCOMPARE(PageFrame::highlightOf(u"/ledger-from-tally"_qs), u"/master-from-tally"_qs);
        // A key given as the number 7 comes out as the text "7"; no argument at all gives an empty
        // key.
        QCOMPARE(PageFrame::businessKeyOf(QVariantMap{{u"businessKey"_qs, 7}}), u"7"_qs);
        QCOMPARE(PageFrame::businessKeyOf(QVariant()), QString());
    }

    void signOutAsksFirstAndLeavesLinkedFoldersAlone()
    {
        home()->dismissUpdate();
        QTRY_VERIFY(m_app->popupGone(u"updateDialog"_qs));
        auto *storage = m_shell->registry().find<LocalStorageService>();
        // A temporary folder of our own, with a my_app_temp that is a link to a folder outside it.
        QTemporaryDir temp, outside;
        QFile precious(outside.filePath(u"keep.txt"_qs));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep");
        precious.close();
        QVERIFY(QFile::link(outside.path(), temp.filePath(u"my_app_temp"_qs)));
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // On Unix, Qt takes the temporary folder from TMPDIR, so the sign-out finds the
        // my_app_temp made here. The variable applies to the whole process and is put back further
        // down.
        qputenv("TMPDIR", temp.path().toUtf8());

        // The token the profile started with went to protected storage, where there is one.
        const TokenVault vault(m_shell->registry().find<TallyService>()->settings().tokenEntryName());
        // Storing the token may still be under way; reading earlier could miss it and make
        // hadProtectedToken wrongly false.
        QCoro::waitFor(storage->tokenSettled());
        const bool hadProtectedToken = QCoro::waitFor(vault.read()).outcome == TokenVault::Outcome::Done;

        // The task ends only when the question is answered, and the answer comes from the click
        // below, so it is kept here and not waited for yet.
        auto cancelled = m_shell->signOut();
        QTRY_VERIFY(m_app->popupOpened(u"confirmDialog"_qs));
        click(item(u"cancelButton"_qs));
        QTRY_VERIFY(cancelled.isReady()); // the click reached the button
        QVERIFY(!QCoro::waitFor(std::move(cancelled)));
        QVERIFY(storage->isLoggedIn());
        QCOMPARE(m_shell->navigator().currentRoute(), u"/home"_qs);

        // The first dialog must be gone, or the wait for the second could be met by the one just
        // cancelled.
        QTRY_VERIFY(m_app->popupGone(u"confirmDialog"_qs));
        auto confirmed = m_shell->signOut();
        QTRY_VERIFY(m_app->popupOpened(u"confirmDialog"_qs));
        click(item(u"confirmButton"_qs));
        QTRY_VERIFY(confirmed.isReady());
        QVERIFY(QCoro::waitFor(std::move(confirmed)));
        QCOMPARE(m_shell->navigator().currentRoute(), u"/login"_qs);
        QVERIFY(!storage->isLoggedIn());
        // exists() follows links and is also false for a link whose target is missing, so
        // isSymLink() is needed to show that the link itself was removed.
        QVERIFY(!QFileInfo::exists(temp.filePath(u"my_app_temp"_qs)) &&
                !QFileInfo(temp.filePath(u"my_app_temp"_qs)).isSymLink());
        QVERIFY(QFile::exists(outside.filePath(u"keep.txt"_qs)));
        qputenv("TMPDIR", oldTemp);

        // The token is gone from the protected storage too, not only from memory, even when the
        // application ends right after the sign-out.
        if (!hadProtectedToken)
            CORVANE_NEEDS_PROTECTED_STORAGE();
        QVERIFY(hadProtectedToken);
        // Ends the application before the vault is read, so the token's removal cannot depend on
        // anything the application would do later. The reset in cleanup then has nothing left to
        // do.
        m_app.reset();
        m_shell = nullptr;
        QCOMPARE(QCoro::waitFor(vault.read()).outcome, TokenVault::Outcome::NotFound);
    }

    void aRealTemporaryFolderIsRemovedWithoutFollowingLinksInside()
    {
        QTemporaryDir temp, outside;
        QFile precious(outside.filePath(u"keep.txt"_qs));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        // Here my_app_temp is a real folder and the link lies one level deeper, so the removal
        // meets it while working through the contents.
        QVERIFY(QDir(temp.path()).mkpath(u"my_app_temp/inner"_qs));
        QVERIFY(QFile::link(outside.path(), temp.filePath(u"my_app_temp/inner/link"_qs)));
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
        Session::removeTemporaryFolder();
        qputenv("TMPDIR", oldTemp);
        QVERIFY(!QFileInfo::exists(temp.filePath(u"my_app_temp"_qs)));
        // The link has to be deleted as a link; descending into it would have emptied the outside
        // folder.
        QVERIFY(QFile::exists(outside.filePath(u"keep.txt"_qs)));
    }

    void anExpiredTokenOnRefreshLandsOnSignIn()
    {
        home()->dismissUpdate();
        m_office->expireTokens();
        // No click leads to the sign-in page here: the refresh is refused by the back office, and
        // that alone must end the session.
        home()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->navigator().currentRoute(), u"/login"_qs, 5000);
        QVERIFY(!m_shell->registry().find<LocalStorageService>()->isLoggedIn());
        // The message may not exist yet when polling starts. A missing item then counts as an
        // empty text, so the comparison fails and is tried again instead of reading from null.
        QTRY_COMPARE_WITH_TIMEOUT(
            item(u"snackMessage"_qs) ? item(u"snackMessage"_qs)->property("text").toString() : QString(),
            u"Your session has expired. Please sign in again."_qs, 3000);
    }
};

// Creates the application object and runs the slots. The class is declared in a source file, so
// its generated .moc has to be included after it.
QTEST_MAIN(HomeTest)
#include "home_test.moc"
