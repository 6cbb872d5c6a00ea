/*
 * Keeps one process-wide count of writes under way and wakes whoever waits for it to reach zero.
 * Guards raise and lower the count, and the release that brings it to zero emits the signal
 * drained() sleeps on. Marks for unanswered sends and for vouchers live beside it, in memory only.
 */
#include "app/services/net/writes_in_flight.h"

#include <QCoro/QCoroSignal>

#include <utility>

WritesInFlight &WritesInFlight::instance()
{
    static WritesInFlight writes;
    return writes;
}

void WritesInFlight::release()
{
    if (--m_count == 0)
        Q_EMIT allEnded();
}

void WritesInFlight::abandonReads()
{
    if (m_readsAbandoned)
        return;
    // Set before the signal, so a slot that asks readsAbandoned() already gets true.
    m_readsAbandoned = true;
    Q_EMIT readsAbandonedNow();
}

Task<> WritesInFlight::drained()
{
    // Looped because another write may have begun by the time this resumes.
    while (m_count > 0) {
        auto awaited = qCoro(this, &WritesInFlight::allEnded);
        co_await awaited;
    }
}

void WritesInFlight::report(const QString &outcome)
{
    if (m_collecting && !outcome.isEmpty())
        m_reports.append(outcome);
}

QStringList WritesInFlight::takeReports()
{
    m_collecting = false;
    return std::exchange(m_reports, {});
}

void WritesInFlight::setUnanswered(const QString &send, bool unanswered)
{
    if (unanswered)
        m_unanswered.insert(send);
    else
        m_unanswered.remove(send);
}

void WritesInFlight::setMaybeHeld(const QString &businessKey, const QList<qint64> &ids, bool maybe)
{
    // Unmarking for a company without marks stops here, since operator[] below would add an empty
    // set.
    if (ids.isEmpty() || (!maybe && !m_maybeHeld.contains(businessKey)))
        return;
    QSet<qint64> &marked = m_maybeHeld[businessKey];
    for (const qint64 id : ids) {
        if (maybe)
            marked.insert(id);
        else
            marked.remove(id);
    }
    if (marked.isEmpty())
        m_maybeHeld.remove(businessKey);
}

int WritesInFlight::maybeHeldCount(const QString &businessKey, const QList<qint64> &ids) const
{
    const auto found = m_maybeHeld.constFind(businessKey);
    if (found == m_maybeHeld.constEnd())
        return 0;
    // Repeated ids count each time: 5 and 5 with 5 marked gives 2.
    int count = 0;
    for (const qint64 id : ids)
        count += found->contains(id) ? 1 : 0;
    return count;
}
