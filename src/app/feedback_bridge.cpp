#include "app/feedback_bridge.h"

#include "app/services/tally/tally_import_result.h"

#include <QPointer>
#include <QVariant>

#include <QCoro/QCoroSignal>

void FeedbackBridge::notify(const Notification &notification)
{
    static const char *const kinds[] = {"plain", "success", "error", "info"};
    Q_EMIT notificationRequested(QLatin1String(kinds[static_cast<int>(notification.kind)]),
                                 notification.title, notification.message, notification.durationMs);
}

void FeedbackBridge::dismiss()
{
    Q_EMIT dismissRequested();
}

Task<bool> FeedbackBridge::confirm(Confirmation confirmation)
{
    confirmation.otherLabel.clear();
    auto asking = choose(std::move(confirmation));
    const ConfirmAnswer answer = co_await asking;
    co_return answer == ConfirmAnswer::confirm;
}

Task<ConfirmAnswer> FeedbackBridge::choose(Confirmation confirmation)
{
    auto asking = ask([this, confirmation = std::move(confirmation)](int id) {
        Q_EMIT confirmationRequested(id, confirmation.title, confirmation.message, confirmation.confirmLabel,
                                     confirmation.icon, confirmation.danger, confirmation.otherLabel);
    });
    co_return co_await asking;
}

Task<> FeedbackBridge::showImportResult(const TallyImportResult &result)
{
    auto asking =
        ask([this, shown = QVariant::fromValue(result)](int id) { Q_EMIT importResultRequested(id, shown); });
    co_await asking;
}

FeedbackBridge::~FeedbackBridge()
{
    // Askers still waiting get no; their screens are going with the window.
    for (auto &[id, answer] : m_waiting) {
        if (answer)
            Q_EMIT answer->given(int(ConfirmAnswer::cancel));
    }
}

Task<ConfirmAnswer> FeedbackBridge::ask(std::function<void(int id)> show)
{
    const int id = ++m_lastId;
    // Listened to before the request is shown, so an answer given at once is not missed. The answer
    // lives in this frame: if the asker is cut off, it goes with it, and so does any answer on its way.
    FeedbackAnswer answer;
    auto awaited = qCoro(&answer, &FeedbackAnswer::given);
    m_waiting[id] = &answer;
    m_queue.push_back(Pending{id, [id, show = std::move(show)] { show(id); }});
    showNext();
    const int choice = co_await awaited;
    co_return static_cast<ConfirmAnswer>(choice);
}

void FeedbackBridge::give(int id, ConfirmAnswer choice)
{
    const auto waiting = m_waiting.find(id);
    if (waiting == m_waiting.end())
        return;
    const QPointer<FeedbackAnswer> answer = waiting->second;
    m_waiting.erase(waiting);
    if (answer)
        Q_EMIT answer->given(int(choice));
}

void FeedbackBridge::showNext()
{
    // Requests whose askers are gone are passed over.
    while (!m_queue.empty()) {
        const auto waiting = m_waiting.find(m_queue.front().id);
        if (waiting != m_waiting.end() && waiting->second)
            break;
        if (waiting != m_waiting.end())
            m_waiting.erase(waiting);
        m_queue.pop_front();
    }
    if (m_queue.empty() || m_queue.front().id == m_shownId)
        return;
    m_shownId = m_queue.front().id;
    m_queue.front().show();
}

void FeedbackBridge::answer(int id, int choice)
{
    if (m_queue.empty() || m_queue.front().id != id)
        return; // not the request on screen (answered already)
    m_queue.pop_front();
    const bool known = choice == int(ConfirmAnswer::confirm) || choice == int(ConfirmAnswer::other);
    give(id, known ? static_cast<ConfirmAnswer>(choice) : ConfirmAnswer::cancel);
    // The dialog that answered is still closing: the next request opens it on the next pass.
    QMetaObject::invokeMethod(this, &FeedbackBridge::showNext, Qt::QueuedConnection);
}

void FeedbackBridge::withdrawAll()
{
    if (m_queue.empty())
        return;
    std::deque<Pending> withdrawn;
    withdrawn.swap(m_queue);
    m_shownId = 0;
    Q_EMIT this->withdrawn();
    for (const Pending &pending : withdrawn)
        give(pending.id, ConfirmAnswer::cancel);
}
