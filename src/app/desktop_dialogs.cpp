#include "app/desktop_dialogs.h"

#include "app/desktop_portal.h"

#include <QPointer>

bool DesktopDialogs::nativeFileDialogs()
{
#if defined(Q_OS_WIN)
    return true; // the Windows platform gives every FileDialog the system's own
#else
    return false;
#endif
}

void DesktopDialogs::askSaveFile(const QString &title, const QUrl &suggested, const QString &acceptLabel)
{
    QPointer<DesktopDialogs> self(this);
    const bool asked = portal::askSaveFile(title, suggested, acceptLabel, [self](portal::Answer answer) {
        if (!self)
            return;
        if (answer.state == portal::Answer::State::chosen)
            Q_EMIT self->saveChosen(answer.file);
        else if (answer.state == portal::Answer::State::cancelled)
            Q_EMIT self->saveCancelled();
        else
            Q_EMIT self->saveUnavailable();
    });
    if (!asked)
        QMetaObject::invokeMethod(this, &DesktopDialogs::saveUnavailable, Qt::QueuedConnection);
}
