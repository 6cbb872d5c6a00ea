/*
 * Runs the whole application shell on a temporary store and checks the way from the splash to the
 * first page, the page fades, the placing of the window and the names of software renderers. The
 * shell tests keep one order: options() prepares a store path and a server address, openStore() is
 * waited for, then start() shows the window and the route moves on by itself. Helpers look into
 * the live QML scene by object name. A route changes before its page has finished fading, so some
 * tests also wait for the stack's busy flag.
 */
#include "app/app_shell.h"
#include "app/renderer_choice.h"
#include "app/routes/navigator.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/utils/task.h"

namespace {

// The stack's current page, or null while there is no stack or no current item, so callers can
// poll it before the scene is complete.
QQuickItem *currentPage(QQuickWindow *window)
{
    auto *stack = window->findChild<QQuickItem *>(u"routeStack"_qs);
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

// A missing page, a missing label and an empty text all give an empty string, so QTRY_COMPARE can
// poll this while pages are being swapped.
QString labelOnPage(QQuickWindow *window, const QString &name)
{
    QQuickItem *page = currentPage(window);
    QQuickItem *label = page ? page->findChild<QQuickItem *>(name) : nullptr;
    return label ? label->property("text").toString() : QString();
}

// Reads the stack without a null check: call it only once start() has built the window.
bool stackIsBusy(QQuickWindow *window)
{
    return window->findChild<QQuickItem *>(u"routeStack"_qs)->property("busy").toBool();
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Each call names a new store file, so tests share no stored state; without contents the file
    // is not written and no user is signed in. The port lies between 1 and 60000: a data1 of
    // 120005 leaves 5 and gives port 6.
    ShellOptions options(const QByteArray &storeContents = {})
    {
        ShellOptions options{AppSettings::defaults(),
                             m_dir.filePath(QUuid::createUuid().toString() + u".json"_qs)};
        // A back office of its own, so the protected-storage entry is this test's alone.
        options.settings.syncBaseUrl =
            QUrl(u"http://127.0.0.1:%1/api/"_qs.arg(QUuid::createUuid().data1 % 60000 + 1));
        if (!storeContents.isEmpty()) {
            // The file closes as this block ends, so the contents are on disk before the shell
            // gets the path.
            QFile file(options.storePath);
            file.open(QIODevice::WriteOnly);
            file.write(storeContents);
        }
        return options;
    }

private Q_SLOTS:
    // The OpenGL drivers that draw in software, by the names they give; a graphics card's keeps OpenGL.
    void softwareRasterizersAreKnownByName_data()
    {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("Mesa llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("Mesa softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("Mesa swrast") << QByteArray("Software Rasterizer") << true;
        QTest::newRow("Windows without a driver") << QByteArray("GDI Generic") << true;
        // This name holds "Mesa" and the next one "LLVM", yet neither may count as software, so
        // those words alone cannot decide.
        QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("VMware's virtual card") << QByteArray("SVGA3D; build: RELEASE; LLVM;") << false;
        QTest::newRow("none") << QByteArray() << false;
    }
    void softwareRasterizersAreKnownByName()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareRasterizer(renderer), software);
    }

    void initTestCase() { QQuickStyle::setStyle(u"Material"_qs); }

    // The window opens whole on the screen, its title bar too, centred in the room the panels leave.
    void theWindowOpensOnTheScreen_data()
    {
        // The first area starts at y 27 and the last at x 1920, so a placement that took the
        // origin to be 0,0 would fail.
        QTest::addColumn<QRect>("available");
        QTest::newRow("1280x720, panel at the top") << QRect(0, 27, 1280, 693);
        QTest::newRow("1280x800") << QRect(0, 0, 1280, 800);
        QTest::newRow("1366x768, panel at the bottom") << QRect(0, 0, 1366, 728);
        QTest::newRow("1920x1080, second screen") << QRect(1920, 0, 1920, 1080);
    }
    void theWindowOpensOnTheScreen()
    {
        QFETCH(QRect, available);
        // Asks for 1280 by 800 and accepts no less than 720 by 520. In the first row the frame
        // leaves at most 1280 - 8 = 1272 by 693 - 40 = 653 for the content.
        const QRect place = AppShell::placement(QSize(1280, 800), QSize(720, 520), available);
        // The frame: the top left given, plus the title bar and borders (at most 40 and 8 px).
        const QRect frame(place.topLeft(), place.size() + QSize(8, 40));
        QVERIFY2(available.contains(frame),
                 qPrintable(
                     u"%1,%2 %3x%4"_qs.arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())));
        QVERIFY(place.width() >= 720 && place.height() >= 520);
        // QRect counts in whole pixels, so an odd amount of spare room puts the centre off by one.
        QVERIFY(std::abs(frame.center().x() - available.center().x()) <= 1);
        QVERIFY(std::abs(frame.center().y() - available.center().y()) <= 1);
    }

    void withoutATokenTheSplashLeadsToSignIn()
    {
        AppShell shell(options());
        QCoro::waitFor(shell.openStore());
        QVERIFY(shell.start());
        QQuickWindow *window = shell.window();
        QVERIFY(window);
        QCOMPARE(window->title(), u"Corvane Sync"_qs);
        QCOMPARE(shell.navigator().currentRoute(), u"/splash"_qs);
        QCOMPARE(labelOnPage(window, u"splashTitle"_qs), u"Corvane Sync"_qs);
        QCOMPARE(labelOnPage(window, u"splashSubtitle"_qs), u"Tally ⇄ ZELVO"_qs);

        QTRY_COMPARE_WITH_TIMEOUT(shell.navigator().currentRoute(), u"/login"_qs, 5000);
        // The route alone does not prove that the page is built, so the page and its button are
        // waited for too.
        QTRY_VERIFY(currentPage(window) && currentPage(window)->findChild<QQuickItem *>(u"signInButton"_qs));
        QTRY_VERIFY(!stackIsBusy(window));
        // The splash left the stack: there is nothing to go back to.
        QCOMPARE(shell.navigator().depth(), 1);
        QVERIFY(!shell.navigator().back());
    }

    void withAStoredTokenTheSplashLeadsToTheCompanies()
    {
        // The token is in the store before the shell opens it, which is what turns the splash to
        // /home instead of /login.
        AppShell shell(options(R"({"CURRENT_USER": {"name": "Ravi", "token": "stored-token"}})"));
        QCoro::waitFor(shell.openStore());
        QVERIFY(shell.start());
        QTRY_COMPARE_WITH_TIMEOUT(shell.navigator().currentRoute(), u"/home"_qs, 5000);
        QTRY_COMPARE(labelOnPage(shell.window(), u"pageTitle"_qs), u"Companies"_qs);
        QCOMPARE(shell.navigator().depth(), 1);
    }

    void pagesFadeInAndRetiredControllersGoWhenTheFadeEnds()
    {
        AppShell shell(options());
        QCoro::waitFor(shell.openStore());
        QVERIFY(shell.start());
        QTRY_COMPARE_WITH_TIMEOUT(shell.navigator().currentRoute(), u"/login"_qs, 5000);
        QTRY_VERIFY(!stackIsBusy(shell.window()));

        shell.navigator().push(u"/settings"_qs, u"BK-7"_qs);
        // (the sign-in page underneath stays as it was)
        QPointer<QObject> details = shell.navigator().currentController();
        QVERIFY(stackIsBusy(shell.window())); // fading in
        QTRY_VERIFY(!stackIsBusy(shell.window()));
        QCOMPARE(labelOnPage(shell.window(), u"pageTitle"_qs), u"Settings"_qs);

        // back() does not delete the controller at once. The QPointer taken above turns null when
        // it is deleted, so the checks below first find it alive and then gone.
        shell.navigator().back();
        QVERIFY(details); // still drawn while the page fades out
        QTRY_VERIFY(!details);
        QCOMPARE(shell.navigator().currentRoute(), u"/login"_qs);
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
