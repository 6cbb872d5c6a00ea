/*
 * Shows each outcome in a snack bar and keeps the same words for the banner until clear() or the
 * next outcome replaces them.
 */
#include "run_outcome.h"

void RunOutcome::success(const QString &message, const QString &title)
{
    CustomSnackBar(m_feedback).success(message, title);
    keep("success", message, title);
}

void RunOutcome::error(const QString &message, const QString &title)
{
    CustomSnackBar(m_feedback).error(message, title);
    keep("error", message, title);
}

void RunOutcome::info(const QString &message, const QString &title)
{
    CustomSnackBar(m_feedback).info(message, title);
    keep("info", message, title);
}

void RunOutcome::clear()
{
    // With nothing kept, no change is signalled.
    if (m_kind.isEmpty())
        return;
    m_kind.clear();
    m_title.clear();
    m_message.clear();
    Q_EMIT changed();
}

// A string literal picks this overload over the bool one, since conversion to bool ranks lower.
void RunOutcome::keep(const char *kind, const QString &message, const QString &title)
{
    m_kind = QString::fromLatin1(kind);
    m_title = title;
    m_message = message.isEmpty() ? title : message;
    Q_EMIT changed();
}
