#pragma once

#include <QObject>
#include <QStringList>

#include "app/utils/task.h"

class LocalStorageService;

// The two ways a session ends, in one place: the user signs out (once the writes under way have ended,
// since they need the token; the shared temporary folder is removed), or the back office refuses the token
// (at once). Either way the user is forgotten and ended() says how. A service: what the user sees of it
// (the question first, the sign-in screen, the notice) is SessionScreens'.
class Session : public QObject {
    Q_OBJECT

public:
    enum class Ending { signedOut, expired };
    Q_ENUM(Ending)

    explicit Session(LocalStorageService &storage, QObject *parent = nullptr);

    // Signs out, after any import posted to Tally and its reference write have ended.
    Task<> signOut();
    // The back office answered 401: signs out now unless nobody is signed in.
    void expire();

    // Removes "my_app_temp" directly inside the temporary folder, with everything in it. Symbolic links
    // are removed as links, never followed: a link named my_app_temp, or links inside it, leave their
    // targets alone. Failures are ignored.
    static void removeTemporaryFolder();

    // What the writes a sign-out waited for came to (their screens are gone by then): told in the sign-out
    // notice. Empty when it waited for none.
    const QStringList &finishedWrites() const { return m_finishedWrites; }

Q_SIGNALS:
    // A sign-out waits for writes under way.
    void finishingWrites();
    void ended(Session::Ending how);

private:
    LocalStorageService &m_storage;
    QStringList m_finishedWrites;
};
