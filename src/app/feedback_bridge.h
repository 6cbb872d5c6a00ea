#pragma once

#include "app/utils/user_feedback.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <unordered_map>

// The one answer to one modal request. A signal of its own, emitted once, for the asker to await: the
// bridge's signals may fire many times while an awaiter is queued, which an awaiter cannot survive.
class FeedbackAnswer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void given(int choice); // a ConfirmAnswer
};

// The window's side of UserFeedback: requests go to the QML shell as signals, and the shell answers
// confirmations through answer(). Modal requests (confirmations, import results) wait in a queue: one is
// shown at a time, the next once the shown one is answered, and each caller gets its own answer.
class FeedbackBridge : public QObject, public UserFeedback {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

public:
    using QObject::QObject;
    ~FeedbackBridge() override;

    void notify(const Notification &notification) override;
    void dismiss() override;
    Task<bool> confirm(Confirmation confirmation) override;
    Task<ConfirmAnswer> choose(Confirmation confirmation) override;
    Task<> showImportResult(const TallyImportResult &result) override;
    void withdrawAll() override;

    // choice: a ConfirmAnswer (0 cancel, 1 the confirming button, 2 the other one).
    Q_INVOKABLE void answer(int id, int choice);

    // Modal requests waiting, the shown one included.
    int pendingCount() const { return static_cast<int>(m_queue.size()); }

Q_SIGNALS:
    // kind: "plain", "success", "error" or "info"
    void notificationRequested(const QString &kind, const QString &title, const QString &message,
                               int durationMs);
    void dismissRequested();
    void confirmationRequested(int id, const QString &title, const QString &message,
                               const QString &confirmLabel, const QString &icon, bool danger,
                               const QString &otherLabel);
    // result: a TallyImportResult; the shell calls answer(id, true) when the dialog is closed.
    void importResultRequested(int id, const QVariant &result);
    // The shell closes whatever question or result it shows, without answering.
    void withdrawn();

private:
    struct Pending {
        int id = 0;
        std::function<void()> show;
    };

    Task<ConfirmAnswer> ask(std::function<void(int id)> show);
    void showNext();
    void give(int id, ConfirmAnswer choice);

    int m_lastId = 0;
    int m_shownId = 0;
    std::deque<Pending> m_queue;
    std::unordered_map<int, QPointer<FeedbackAnswer>> m_waiting; // of the requests in the queue
};
