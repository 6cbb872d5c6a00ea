/*
 * Passes a visible item to the registered listener and to Qt's accessibility.
 */
#include "app/widgets/announcer.h"

#include <QAccessible>

namespace {
Announcer::Listener s_listener = nullptr;
}

void Announcer::announce(QQuickItem *item) const
{
    if (!item || !item->isVisible())
        return;
    // Comes before the isActive() check, so the listener hears items without assistive technology
    // too.
    if (s_listener)
        s_listener(item);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent shown(item, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void Announcer::setListener(Listener listener)
{
    s_listener = listener;
}
