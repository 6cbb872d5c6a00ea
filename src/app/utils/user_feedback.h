#pragma once

#include <QString>

#include "app/utils/task.h"

class TallyImportResult;

// One message for the user at the bottom of the window.
struct Notification {
    enum class Kind { plain, success, error, info };
    Kind kind = Kind::plain;
    QString title;
    QString message;
    int durationMs = 3000;
};

// A yes/no question asked before data is written or the user is signed out; with otherLabel, a second
// way to go on besides the confirming one.
struct Confirmation {
    QString title;
    QString message;
    QString confirmLabel;
    QString icon;
    bool danger = false;
    QString otherLabel;
};

// The button a question was answered with; anything but a button (Escape, a click outside, the question
// taken back) is cancel.
enum class ConfirmAnswer { cancel = 0, confirm = 1, other = 2 };

// How services and controllers talk to the user without knowing about QML. The window implements it;
// tests put a scripted one in its place.
class UserFeedback {
public:
    virtual ~UserFeedback() = default;
    // Shows the notification in place of any that is showing.
    virtual void notify(const Notification &notification) = 0;
    // Closes the notification that is showing, if any.
    virtual void dismiss() = 0;
    // True only when the user pressed the confirming button.
    virtual Task<bool> confirm(Confirmation confirmation) = 0;
    // The same question with its other way to go on offered too. Where that cannot be shown, it is the
    // plain question.
    virtual Task<ConfirmAnswer> choose(Confirmation confirmation)
    {
        auto asking = confirm(std::move(confirmation));
        const bool confirmed = co_await asking;
        co_return confirmed ? ConfirmAnswer::confirm : ConfirmAnswer::cancel;
    }
    // Shows an import result in a modal dialog; completes once it is closed.
    virtual Task<> showImportResult(const TallyImportResult &result) = 0;
    // Takes back every question and result shown or waiting (the screens they were for are gone): each
    // question is answered no, and nothing of them stays on screen.
    virtual void withdrawAll() {}
};

// How bindings find the window's feedback in the service registry (the window owns it).
struct UserFeedbackRef {
    UserFeedback *feedback = nullptr;
};
