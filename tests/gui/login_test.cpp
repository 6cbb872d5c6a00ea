#include "app/app_shell.h"
#include "app/modules/login/controllers/login_controller.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "sandbox/backoffice_stand_in.h"

#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "support/window_against_stand_ins.h"
#include <QUuid>

#include "app/utils/task.h"

using sandbox::BackOfficeStandIn;

// The sign-in screen driven through the real window against the back-office stand-in.
class LoginTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowAgainstStandIns> m_app;
    AppShell *m_shell = nullptr;
    BackOfficeStandIn *m_office = nullptr;

    QQuickItem *item(const QString &name) const { return m_app->item(name); }
    LoginController *controller() const
    {
        // The cast gives null once the current controller is of another type, so tests that reach
        // /home read the storage and the navigator afterwards, not this.
        return qobject_cast<LoginController *>(m_app->navigator().currentController());
    }

    void type(const QString &field, const QString &text)
    {
        // value(0) gives null when the list is empty, which the check turns into a test failure
        // instead of a crash.
        QQuickItem *input = visibleNamed(item(field), u"textInput"_qs).value(0);
        QVERIFY(input);
        input->forceActiveFocus();
        // toLatin1() turns a character outside Latin-1 into 0, so this can type Latin-1 text only.
        for (const QChar c : text)
            QTest::keyClick(m_shell->window(), c.toLatin1());
    }

    // Types into whatever has the focus and never moves it, so a test can prove where the focus
    // is; type() sets it first.
    void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_shell->window(), c.toLatin1());
    }

    void pressEnter() { QTest::keyClick(m_shell->window(), Qt::Key_Return); }

private Q_SLOTS:
    // The style has to be chosen before any Qt Quick Controls are loaded, hence here, ahead of the
    // first init().
    void initTestCase() { QQuickStyle::setStyle(u"Material"_qs); }

    void init()
    {
        // False starts the window signed out, which is why /login is the route awaited below.
        m_app = std::make_unique<WindowAgainstStandIns>(false);
        m_shell = m_app->shell.get();
        m_office = m_app->office.get();
        QVERIFY(m_shell->window());
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->navigator().currentRoute(), u"/login"_qs, 5000);
        QTRY_VERIFY(item(u"signInButton"_qs));
        QTRY_VERIFY(m_app->settled());
    }

    void cleanup() { m_app.reset(); }

    // Only the keyboard: the first keystrokes land in Email, Tab goes to Password (not the eye), the eye
    // leaves the typing in Password, and Enter signs in.
    void theKeyboardAloneSignsIn()
    {
        QQuickWindow *window = m_shell->window();
        QQuickItem *email = visibleNamed(item(u"emailField"_qs), u"textInput"_qs).value(0);
        QQuickItem *password = visibleNamed(item(u"passwordField"_qs), u"textInput"_qs).value(0);
        QTRY_VERIFY(email->hasActiveFocus());
        keys(QString::fromLatin1(BackOfficeStandIn::demoEmail));
        QCOMPARE(controller()->email(), QString::fromLatin1(BackOfficeStandIn::demoEmail));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(password->hasActiveFocus());
        // The password is typed in two parts around the click on the eye: "demo pass" and " 2026"
        // join to "demo pass 2026" only if the click neither moves the focus nor selects or clears
        // the text.
        keys(u"demo pass"_qs);
        m_app->click(item(u"passwordEye"_qs));
        QVERIFY(!controller()->obscurePassword());
        QVERIFY(password->hasActiveFocus());
        keys(u" 2026"_qs);
        QCOMPARE(controller()->password(), QString::fromLatin1(BackOfficeStandIn::demoPassword));
        QTest::keyClick(window, Qt::Key_Backtab);
        QVERIFY(email->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->navigator().currentRoute(), u"/home"_qs, 5000);
    }

    void signsInWithTheEmailTrimmedAndThePasswordAsTyped()
    {
        type(u"emailField"_qs, u"  "_qs + QString::fromLatin1(BackOfficeStandIn::demoEmail) + u" "_qs);
        type(u"passwordField"_qs, QString::fromLatin1(BackOfficeStandIn::demoPassword));
        pressEnter();
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->navigator().currentRoute(), u"/home"_qs, 5000);
        const std::string sent = m_office->last("login").body;
        // Compared as a whole string, so the order of the keys and the absence of further fields
        // count too. The spaces typed around the email are gone, those inside the password remain.
        QCOMPARE(sent, std::string(R"({"email":"demo@corvane.example","password":"demo pass 2026"})"));
        auto *storage = m_shell->registry().find<LocalStorageService>();
        QCOMPARE(storage->user()->name, std::optional<QString>(u"Asha Verma"_qs));
        QVERIFY(storage->isLoggedIn());
        // Sign-in replaced the whole stack: there is no way back to it.
        QCOMPARE(m_shell->navigator().depth(), 1);
        QVERIFY(!m_shell->navigator().back());
    }

    void aWrongPasswordShowsTheBackOfficesMessageAndKeepsTheFields()
    {
        type(u"emailField"_qs, QString::fromLatin1(BackOfficeStandIn::demoEmail));
        type(u"passwordField"_qs, u"wrong one"_qs);
        QQuickItem *button = item(u"signInButton"_qs);
        // mouseClick() takes window coordinates, so the button's centre is mapped from its own
        // coordinates to the scene.
        QTest::mouseClick(m_shell->window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(item(u"loginError"_qs), 5000);
        QCOMPARE(
            visibleNamed(item(u"loginError"_qs), u"bannerMessage"_qs).value(0)->property("text").toString(),
            u"These credentials do not match our records."_qs);
        QCOMPARE(controller()->email(), QString::fromLatin1(BackOfficeStandIn::demoEmail));
        QCOMPARE(controller()->password(), u"wrong one"_qs);
        QCOMPARE(m_shell->navigator().currentRoute(), u"/login"_qs);
        QVERIFY(!controller()->isLoading());

        // The next attempt clears the old banner as soon as it starts.
        m_office->setFault("login", BackOfficeStandIn::Fault{0, {}, {}, 600});
        // No event loop turn comes between this call and the next two checks, so login() must set
        // the loading flag and clear the error before it first suspends.
        controller()->login();
        QVERIFY(controller()->isLoading());
        QCOMPARE(controller()->error(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isLoading(), 5000);
    }

    void enterWithAnEmptyEmailAsksForItAndSendsNothing()
    {
        type(u"passwordField"_qs, u"   "_qs);
        pressEnter();
        // The error item does not exist until validation has run. The macro evaluates this
        // expression again on each poll, and the empty string stands in until there is an item to
        // read.
        QTRY_COMPARE(
            visibleNamed(item(u"emailField"_qs), u"fieldError"_qs).value(0)
                ? visibleNamed(item(u"emailField"_qs), u"fieldError"_qs).value(0)->property("text").toString()
                : QString(),
            u"Enter your email"_qs);
        QVERIFY(visibleNamed(item(u"passwordField"_qs), u"fieldError"_qs).isEmpty()); // spaces are a password
        // A request sent by mistake needs time to arrive; counting at once could give 0 even then.
        QTest::qWait(200);
        QCOMPARE(m_office->count("login"), 0);
    }

    void replyShapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("numeric token")
            << 200 << QByteArray(R"({"data":{"name":"N","token":42}})") << QString() << true;
        // HTTP 200 and a usable token are both present, yet the status in the body decides and its
        // message is shown.
        QTest::newRow("status error wins")
            << 200 << QByteArray(R"({"status":"error","message":"Blocked","data":{"name":"N","token":"t"}})")
            << u"Blocked"_qs << false;
        QTest::newRow("no token") << 200 << QByteArray(R"({"data":{"name":"N"}})")
                                  << u"The server did not return a login token."_qs << false;
        QTest::newRow("list body") << 200 << QByteArray("[]") << u"The server sent an unexpected reply."_qs
                                   << false;
        // The HTTP status appears in the message here, but not for the list body above, which came
        // with 200.
        QTest::newRow("not json") << 502 << QByteArray("<html/>")
                                  << u"The server sent an unexpected reply (HTTP 502)."_qs << false;
        // The message nested in the errors list, "Bad", is not used; without one at the top level
        // the general text is shown.
        QTest::newRow("error object without message")
            << 422 << QByteArray(R"({"errors":[{"code":"email","message":"Bad"}]})") << u"Login failed."_qs
            << false;
    }
    void replyShapes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, signedIn);
        m_office->setFault("login", BackOfficeStandIn::Fault{status, body.toStdString()});
        controller()->setEmail(u"a@b.example"_qs);
        controller()->setPassword(u"p"_qs);
        // Runs the event loop until the coroutine ends, so the error can be compared at once in
        // the failing rows.
        QCoro::waitFor(controller()->signIn());
        if (signedIn) {
            QTRY_COMPARE(m_shell->navigator().currentRoute(), u"/home"_qs);
            QCOMPARE(m_shell->registry().find<LocalStorageService>()->accessToken(), u"42"_qs);
        } else {
            QCOMPARE(controller()->error(), error);
        }
    }

    void theEyeShowsAndHidesThePassword()
    {
        QVERIFY(controller()->obscurePassword());
        QQuickItem *eye = item(u"passwordEye"_qs);
        QTest::mouseClick(m_shell->window(), Qt::LeftButton, {},
                          eye->mapToScene(QPointF(eye->width() / 2, eye->height() / 2)).toPoint());
        QTRY_VERIFY(!controller()->obscurePassword());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here.
QTEST_MAIN(LoginTest)
#include "login_test.moc"
