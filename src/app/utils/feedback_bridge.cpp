#include "feedback_bridge.h"

#include "app/model/tally_import_result.h"

#include <QPointer>
#include <QVariant>

#include <QCoro/QCoroSignal>

void FeedbackBridge::notify(const Notification &notification)
{
    static const char *const kinds[] = {"plain", "success", "error", "info"};
    Q_EMIT notificationRequested(QLatin1String(kinds[static_cast<int>(notification.kind)]), notification.title,
                                 notification.message, notification.durationMs);
}

void FeedbackBridge::dismiss()
{
    Q_EMIT dismissRequested();
}

QCoro::Task<bool> FeedbackBridge::confirm(Confirmation confirmation)
{
    const int id = ++m_lastId;
    Q_EMIT confirmationRequested(id, confirmation.title, confirmation.message, confirmation.confirmLabel,
                                 confirmation.icon, confirmation.danger);
    co_return co_await answerTo(id);
}

QCoro::Task<> FeedbackBridge::showImportResult(const TallyImportResult &result)
{
    const int id = ++m_lastId;
    Q_EMIT importResultRequested(id, QVariant::fromValue(result));
    co_await answerTo(id);
}

QCoro::Task<bool> FeedbackBridge::answerTo(int id)
{
    // Several dialogs may be waiting (one per caller); each waits for its own answer.
    QPointer<FeedbackBridge> guard(this);
    while (guard) {
        const auto [answeredId, confirmed] = co_await qCoro(this, &FeedbackBridge::answered);
        if (answeredId == id)
            co_return confirmed;
    }
    co_return false;
}

void FeedbackBridge::answer(int id, bool confirmed)
{
    Q_EMIT answered(id, confirmed);
}
