/*
 * Refuses each request at once and drops the callback uncalled.
 */
#include "app/desktop_portal.h"

namespace portal {

bool askSaveFile(const QString &, const QUrl &, const QString &, std::function<void(Answer)>)
{
    return false;
}

} // namespace portal
