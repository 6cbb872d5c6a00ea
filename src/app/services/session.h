#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

class LocalStorageService;
class Navigator;
class UserFeedback;

// The two ways a session ends, in one place: the user signs out (asked first, and the shared temporary
// folder is removed), or the back office refuses the token (at once, with a notice on the sign-in
// screen). Either way the user is forgotten and sign-in is shown.
class Session : public QObject {
    Q_OBJECT

public:
    static constexpr int expiredNoticeDelayMs = 300;
    static constexpr int expiredNoticeMs = 4000;

    Session(LocalStorageService &storage, Navigator &navigator, UserFeedback &feedback,
            QObject *parent = nullptr);

    // True when the user confirmed and was signed out.
    QCoro::Task<bool> signOut();
    // The back office answered 401: signs out now unless nobody is signed in.
    void expire();

    // Removes "my_app_temp" directly inside the temporary folder, with everything in it. Symbolic links
    // are removed as links, never followed: a link named my_app_temp, or links inside it, leave their
    // targets alone. Failures are ignored.
    static void removeTemporaryFolder();

private:
    void end();

    LocalStorageService &m_storage;
    Navigator &m_navigator;
    UserFeedback &m_feedback;
};
