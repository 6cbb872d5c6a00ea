/*
 * Ends a session by clearing the stored login data and leaving sign-in as the only screen.
 * signOut() gets there after a confirmation and after waiting for running writes, while expire()
 * goes at once and shows its notice later.
 */
#include "session.h"

#include "api_service.h"
#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/utils/snack_bar.h"
#include "local_storage_service.h"
#include "writes_in_flight.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <system_error>

Session::Session(LocalStorageService &storage, Navigator &navigator, UserFeedback &feedback, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_navigator(navigator)
    , m_feedback(feedback)
{
}

void Session::removeTemporaryFolder()
{
    const std::filesystem::path folder =
        std::filesystem::path(QDir::tempPath().toStdU16String()) / "my_app_temp";
    std::error_code error;
    // remove_all never follows symbolic links: a link is removed as a link, wherever it points.
    if (std::filesystem::symlink_status(folder, error).type() != std::filesystem::file_type::not_found)
        std::filesystem::remove_all(folder, error);
}

QCoro::Task<bool> Session::signOut()
{
    // The session may be destroyed while a dialog or a write is awaited, so self is tested after
    // each co_await before any member is touched.
    QPointer<Session> self(this);
    auto asking = confirmDialog(m_feedback, QStringLiteral("Sign out?"),
                                QStringLiteral("You will need to sign in again to use the app."),
                                QStringLiteral("Sign out"), QStringLiteral("logout"), true);
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return false;
    // An import posted to Tally still has its references to store, and that needs the token.
    if (WritesInFlight::instance().count() > 0) {
        m_feedback.notify(
            Notification{Notification::Kind::info, QStringLiteral("Signing out"),
                         QStringLiteral("Finishing the send to Tally and its references first…"), 4000});
        auto finishing = WritesInFlight::instance().drained();
        co_await finishing;
        if (!self)
            co_return false;
    }
    removeTemporaryFolder();
    end();
    co_return true;
}

void Session::expire()
{
    if (!m_storage.isLoggedIn())
        return;
    // Read before end(), which itself moves to sign-in and would make this true every time.
    const bool onSignIn = m_navigator.currentRoute() == Routes::login;
    end();
    if (onSignIn)
        return;
    // Passing this as the context drops the notice if the session is destroyed within the delay.
    QTimer::singleShot(expiredNoticeDelayMs, this, [this] {
        m_feedback.dismiss();
        m_feedback.notify(
            Notification{Notification::Kind::plain, QString(), ApiService::expiredMessage, expiredNoticeMs});
    });
}

void Session::end()
{
    m_storage.clearData();
    // Being on sign-in is not enough: with depth 3 the older screens still lie beneath it, so the
    // stack is replaced.
    if (m_navigator.currentRoute() != Routes::login || m_navigator.depth() != 1)
        m_navigator.replaceAll(Routes::login);
}
