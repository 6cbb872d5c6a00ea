#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "app/utils/task.h"

// Thrown where an exchange was ended by abandonReads(). Not a std::exception: handlers written for failures
// (which show them) let it pass to the run that is stopping.
struct ReadAbandoned {};

// Writes into the books that are under way in this process: an import posted to Tally together with the
// reference write-back after it. A sign-out waits for them, since the write-back needs the token that
// signing out takes away; whatever else ends a screen, they run to their end anyway.
class WritesInFlight : public QObject {
    Q_OBJECT

public:
    static WritesInFlight &instance();

    int count() const { return m_count; }

    // For a program that is stopping: every exchange in flight ends at once and every later one is ended
    // as it begins, except while a write is under way (its own look-ups included). For good: nothing in
    // this process reads again. Reading has no effect on the books, so nothing is lost.
    void abandonReads();
    bool readsAbandoned() const { return m_readsAbandoned; }
    // Completes at once when none is under way, else when the last one ends.
    Task<> drained();

    // What the writes that end while someone waits for them (a sign-out) came to, in the user's words, so
    // a result is still told when its screen is gone. Kept only between collect() and takeReports().
    void report(const QString &outcome);
    void collect() { m_collecting = true; }
    QStringList takeReports();

    // Sends (named by their caller: a company and what was sent) whose whole request reached Tally and
    // whose answer never came, for as long as the program runs: the next confirmation of the same send
    // warns that Tally may hold it already. GUI thread only.
    void setUnanswered(const QString &send, bool unanswered);
    bool unanswered(const QString &send) const { return m_unanswered.contains(send); }
    // The same for the vouchers themselves, by company and back-office id, whichever screen or run sent
    // them: marked when Tally took their import whole and never answered, unmarked when Tally answered for
    // them or a check found out where they are.
    void setMaybeHeld(const QString &businessKey, const QList<qint64> &ids, bool maybe);
    QSet<qint64> maybeHeld(const QString &businessKey) const { return m_maybeHeld.value(businessKey); }
    // Of ids, how many are marked.
    int maybeHeldCount(const QString &businessKey, const QList<qint64> &ids) const;

    // Counts one write for as long as it lives.
    class Guard {
    public:
        Guard() { ++instance().m_count; }
        ~Guard() { instance().release(); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
    };

Q_SIGNALS:
    void allEnded();
    void readsAbandonedNow();

private:
    void release();

    int m_count = 0;
    bool m_collecting = false;
    QStringList m_reports;
    QSet<QString> m_unanswered;
    QHash<QString, QSet<qint64>> m_maybeHeld;
    bool m_readsAbandoned = false;
};
