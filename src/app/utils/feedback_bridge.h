#pragma once

#include "user_feedback.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The window's side of UserFeedback: requests go to the QML shell as signals, and the shell answers
// confirmations through answer().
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

    Q_INVOKABLE void answer(int id, bool confirmed);

Q_SIGNALS:
    // kind: "plain", "success", "error" or "info"
    void notificationRequested(const QString &kind, const QString &title, const QString &message, int durationMs);
    void dismissRequested();
    void confirmationRequested(int id, const QString &title, const QString &message, const QString &confirmLabel,
                               const QString &icon, bool danger);
    void answered(int id, bool confirmed);
    // result: a TallyImportResult; the shell calls answer(id, true) when the dialog is closed.
    void importResultRequested(int id, const QVariant &result);

private:
    QCoro::Task<bool> answerTo(int id);

    int m_lastId = 0;
};
