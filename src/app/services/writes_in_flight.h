#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

// Writes into the books that are under way in this process: an import posted to Tally together with the
// reference write-back after it. A sign-out waits for them, since the write-back needs the token that
// signing out takes away; whatever else ends a screen, they run to their end anyway.
class WritesInFlight : public QObject {
    Q_OBJECT

public:
    static WritesInFlight &instance();

    int count() const { return m_count; }
    // Completes at once when none is under way, else when the last one ends.
    QCoro::Task<> drained();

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

private:
    void release();

    int m_count = 0;
};
