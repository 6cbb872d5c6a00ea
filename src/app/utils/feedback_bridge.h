#pragma once

#include "user_feedback.h"

#include <QObject>

#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <unordered_map>

// The window's side of UserFeedback: requests go to the QML shell as signals, and the shell answers
// confirmations through answer(). Modal requests (confirmations, import results) wait in a queue: one is
// shown at a time, the next once the shown one is answered, and each caller gets its own answer.
class FeedbackBridge : public QObject, public UserFeedback {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

public:
    using QObject::QObject;

    void notify(const Notification &notification) override;
    void dismiss() override;
    QCoro::Task<bool> confirm(Confirmation confirmation) override;
    QCoro::Task<> showImportResult(const TallyImportResult &result) override;
    void withdrawAll() override;

    Q_INVOKABLE void answer(int id, bool confirmed);

    // Modal requests waiting, the shown one included.
    int pendingCount() const { return static_cast<int>(m_queue.size()); }

Q_SIGNALS:
    // kind: "plain", "success", "error" or "info"
    void notificationRequested(const QString &kind, const QString &title, const QString &message,
                               int durationMs);
    void dismissRequested();
    void confirmationRequested(int id, const QString &title, const QString &message,
                               const QString &confirmLabel, const QString &icon, bool danger);
    void answered(int id, bool confirmed);
    // result: a TallyImportResult; the shell calls answer(id, true) when the dialog is closed.
    void importResultRequested(int id, const QVariant &result);
    // The shell closes whatever question or result it shows, without answering.
    void withdrawn();

private:
    struct Pending {
        int id = 0;
        std::function<void()> show;
    };

    QCoro::Task<bool> ask(std::function<void(int id)> show);
    void showNext();

    int m_lastId = 0;
    int m_shownId = 0;
    std::deque<Pending> m_queue;
    std::unordered_map<int, bool> m_answers; // answered, not yet taken by their caller
};
