/*
 * Turns a session's signals into notices and navigation. When writes hold up a sign-out,
 * finishingWrites brings a notice; ended clears the feedback, makes login the only route on the
 * stack, then reports what finished or, after a short delay, the expiry. signOut() asks and starts
 * the session's own sign-out, and leaves the change of screen to showEnd().
 */
#include "session_screens.h"

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/api_service.h"
#include "app/utils/snack_bar.h"

#include <QPointer>
#include <QTimer>

SessionScreens::SessionScreens(Session &session, Navigator &navigator, UserFeedback &feedback,
                               QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_navigator(navigator)
    , m_feedback(feedback)
{
    connect(&session, &Session::ended, this, &SessionScreens::showEnd);
    connect(&session, &Session::finishingWrites, this, [this] {
        m_feedback.notify(Notification{Notification::Kind::info, tr("Signing out"),
                                       tr("Finishing the sync under way first…"), 4000});
    });
}

Task<bool> SessionScreens::signOut()
{
    // The dialog and the sign-out can outlast this object, so self is checked after each wait,
    // before a member is touched.
    QPointer<SessionScreens> self(this);
    auto asking =
        confirmDialog(m_feedback, tr("Sign out?"), tr("You will need to sign in again to use the app."),
                      tr("Sign out"), QStringLiteral("logout"), true);
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return false;
    auto signingOut = m_session.signOut();
    co_await signingOut;
    co_return self != nullptr;
}

void SessionScreens::showEnd(Session::Ending how)
{
    // A result or question of the session that ended (one that waited behind the sign-out question) is
    // not shown over the sign-in screen.
    m_feedback.withdrawAll();
    // Taken before replaceAll changes the route: an expiry met while already on the sign-in screen
    // gets no notice.
    const bool onSignIn = m_navigator.currentRoute() == Routes::login;
    if (!onSignIn || m_navigator.depth() != 1)
        m_navigator.replaceAll(Routes::login);
    // The results of the sends the sign-out waited for: their screens are gone, so they are told here.
    if (how == Session::Ending::signedOut && !m_session.finishedWrites().isEmpty()) {
        m_feedback.notify(Notification{
            Notification::Kind::info, tr("Signed out"),
            tr("Finished before signing out: %1").arg(m_session.finishedWrites().join(QStringLiteral("; "))),
            finishedNoticeMs});
    }
    if (how != Session::Ending::expired || onSignIn)
        return;
    // With this as the context object, the call is dropped if the object is destroyed first.
    QTimer::singleShot(expiredNoticeDelayMs, this, [this] {
        m_feedback.dismiss();
        m_feedback.notify(
            Notification{Notification::Kind::plain, QString(), ApiService::expiredMessage, expiredNoticeMs});
    });
}
