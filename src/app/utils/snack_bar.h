#pragma once

#include "user_feedback.h"

#include <QCoreApplication>

#include <exception>

// The application's notifications: green success (3 s), red error (5 s, "Please try again." when the
// message is empty), blue info (3 s). Each replaces the one showing.
class CustomSnackBar {
public:
    explicit CustomSnackBar(UserFeedback &feedback)
        : m_feedback(feedback)
    {
    }

    void success(const QString &message, const QString &title) const
    {
        show(Notification::Kind::success, 3000, message, title);
    }
    void error(const QString &message, const QString &title) const
    {
        show(Notification::Kind::error, 5000,
             message.isEmpty() ? QCoreApplication::translate("CustomSnackBar", "Please try again.") : message,
             title);
    }
    void info(const QString &message, const QString &title) const
    {
        show(Notification::Kind::info, 3000, message, title);
    }

private:
    void show(Notification::Kind kind, int durationMs, const QString &message, const QString &title) const
    {
        m_feedback.dismiss();
        m_feedback.notify(Notification{kind, title, message, durationMs});
    }

    UserFeedback &m_feedback;
};

// Asks the question in a modal dialog over whatever is on screen.
inline Task<bool> confirmDialog(UserFeedback &feedback, QString title, QString message, QString confirmLabel,
                                QString icon, bool danger = false)
{
    Confirmation confirmation{std::move(title), std::move(message), std::move(confirmLabel), std::move(icon),
                              danger,           QString()};
    auto awaited = feedback.confirm(std::move(confirmation));
    co_return co_await awaited;
}

// A failure's text for a notification (the program's own exceptions carry the message for the user).
inline QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}
