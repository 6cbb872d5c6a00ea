#pragma once

#include <QString>

// One message for the user at the bottom of the window.
struct Notification {
    enum class Kind { plain, success, error, info };
    Kind kind = Kind::plain;
    QString title;
    QString message;
    int durationMs = 3000;
};

// How services and controllers talk to the user without knowing about QML. The window implements it;
// tests put a recording one in its place.
class UserFeedback {
public:
    virtual ~UserFeedback() = default;
    // Shows the notification in place of any that is showing.
    virtual void notify(const Notification &notification) = 0;
    // Closes the notification that is showing, if any.
    virtual void dismiss() = 0;
};
