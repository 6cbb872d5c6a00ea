#pragma once

#include "app/services/backoffice/session.h"

#include <QObject>

#include "app/utils/task.h"

class Navigator;
class UserFeedback;

// What the user sees of a session's end: signing out is asked first and said while writes under way
// finish; any end shows the sign-in screen; an expired session says so there.
class SessionScreens : public QObject {
    Q_OBJECT

public:
    static constexpr int expiredNoticeDelayMs = 300;
    static constexpr int expiredNoticeMs = 4000;
    // Long enough to read what a send that finished during the sign-out came to.
    static constexpr int finishedNoticeMs = 12000;

    SessionScreens(Session &session, Navigator &navigator, UserFeedback &feedback, QObject *parent = nullptr);

    // True when the user confirmed and was signed out.
    Task<bool> signOut();

private:
    void showEnd(Session::Ending how);

    Session &m_session;
    Navigator &m_navigator;
    UserFeedback &m_feedback;
};
