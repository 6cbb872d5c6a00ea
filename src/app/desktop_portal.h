#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The desktop's own file dialog through the XDG desktop portal (org.freedesktop.portal.FileChooser) on the
// session bus: Linux only; elsewhere, and where no portal answers, there is none.
namespace portal {

struct Answer {
    enum class State { chosen, cancelled, unavailable };
    State state = State::unavailable;
    QUrl file;
};

// Asks where to save; `answered` is called once, later, on this thread. False when no portal can be asked
// (then `answered` is never called).
bool askSaveFile(const QString &title, const QUrl &suggested, const QString &acceptLabel,
                 std::function<void(Answer)> answered);

} // namespace portal
