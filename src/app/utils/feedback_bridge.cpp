/*
 * Turns requests to the user into signals and makes each modal asker wait for its own answer. An
 * asker queues its request under a new id, shows it if nothing is ahead, and sleeps until the
 * answered signal. Answering and withdrawing store the result first and signal afterwards, since a
 * woken asker looks for its id among the stored answers.
 */
#include "feedback_bridge.h"

#include "app/model/tally_import_result.h"

#include <QPointer>
#include <QVariant>

#include <QCoro/QCoroSignal>

void FeedbackBridge::notify(const Notification &notification)
{
    // Indexed by the kind's numeric value, so the order must match the enum's.
    static const char *const kinds[] = {"plain", "success", "error", "info"};
    Q_EMIT notificationRequested(QLatin1String(kinds[static_cast<int>(notification.kind)]),
                                 notification.title, notification.message, notification.durationMs);
}

void FeedbackBridge::dismiss()
{
    Q_EMIT dismissRequested();
}

QCoro::Task<bool> FeedbackBridge::confirm(Confirmation confirmation)
{
    auto asking = ask([this, confirmation = std::move(confirmation)](int id) {
        Q_EMIT confirmationRequested(id, confirmation.title, confirmation.message, confirmation.confirmLabel,
                                     confirmation.icon, confirmation.danger);
    });
    co_return co_await asking;
}

QCoro::Task<> FeedbackBridge::showImportResult(const TallyImportResult &result)
{
    auto asking =
        ask([this, shown = QVariant::fromValue(result)](int id) { Q_EMIT importResultRequested(id, shown); });
    co_await asking;
}

QCoro::Task<bool> FeedbackBridge::ask(std::function<void(int id)> show)
{
    const int id = ++m_lastId;
    m_queue.push_back(Pending{id, [id, show = std::move(show)] { show(id); }});
    showNext();
    QPointer<FeedbackBridge> guard(this);
    // The answered signal wakes every waiting asker: with 1 and 2 waiting, answering 1 lets 1
    // return, while 2 finds nothing under its id and waits again.
    while (guard) {
        // The answer may have come while the request was being shown.
        if (const auto answered = m_answers.find(id); answered != m_answers.end()) {
            const bool confirmed = answered->second;
            m_answers.erase(answered);
            co_return confirmed;
        }
        auto awaited = qCoro(this, &FeedbackBridge::answered);
        co_await awaited;
    }
    co_return false;
}

void FeedbackBridge::showNext()
{
    // The id check keeps the shown request from being shown again when another is queued behind
    // it.
    if (m_queue.empty() || m_queue.front().id == m_shownId)
        return;
    m_shownId = m_queue.front().id;
    m_queue.front().show();
}

void FeedbackBridge::answer(int id, bool confirmed)
{
    if (m_queue.empty() || m_queue.front().id != id)
        return; // not the request on screen (answered already)
    m_queue.pop_front();
    m_answers[id] = confirmed;
    Q_EMIT answered(id, confirmed);
    // The dialog that answered is still closing: the next request opens it on the next pass.
    QMetaObject::invokeMethod(this, &FeedbackBridge::showNext, Qt::QueuedConnection);
}

void FeedbackBridge::withdrawAll()
{
    if (m_queue.empty())
        return;
    std::deque<Pending> withdrawn;
    // The queue is emptied before any signal goes out, so a late answer() for a withdrawn id is
    // ignored.
    withdrawn.swap(m_queue);
    // Ids start at 1, so 0 means none is shown.
    m_shownId = 0;
    QList<int> ids;
    for (const Pending &pending : withdrawn) {
        m_answers[pending.id] = false;
        ids.append(pending.id);
    }
    // Qualified because the local list of the same name hides the signal.
    Q_EMIT this->withdrawn();
    // The askers resume on the next pass, not inside whatever called this.
    QMetaObject::invokeMethod(
        this,
        [this, ids] {
            for (const int id : ids)
                Q_EMIT answered(id, false);
        },
        Qt::QueuedConnection);
}
