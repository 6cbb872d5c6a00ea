#pragma once

#include <QCoro/QCoroTask>

#include <QString>

class LocalStorageService;
class Navigator;
class UserFeedback;

// Signing out: asks first, removes the shared temporary folder, forgets the user, shows sign-in.
class Session {
public:
    Session(LocalStorageService &storage, Navigator &navigator, UserFeedback &feedback);

    // True when the user confirmed and was signed out.
    QCoro::Task<bool> signOut();

    // Removes "my_app_temp" directly inside the temporary folder, with everything in it. Symbolic links
    // are removed as links, never followed: a link named my_app_temp, or links inside it, leave their
    // targets alone. Failures are ignored.
    static void removeTemporaryFolder();

private:
    LocalStorageService &m_storage;
    Navigator &m_navigator;
    UserFeedback &m_feedback;
};
