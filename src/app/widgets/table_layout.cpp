/*
 * Shares a table's width among its columns: the first pass adds up fixed widths and flex shares,
 * the second hands out the remainder. With 540 available, no selection cell, one width of 100 and
 * flex 1 and 3, the remaining 440 splits into 110 and 330.
 */
#include "table_layout.h"

#include <QVariantMap>

#include <algorithm>

QVariantList TableLayout::widths(const QVariantList &columns, qreal available, bool selectable) const
{
    qreal fixed = selectable ? selectionCellWidth : 0;
    int flexTotal = 0;
    const auto hidden = [](const QVariantMap &map) { return map.value(QStringLiteral("hidden")).toBool(); };
    for (const QVariant &column : columns) {
        const QVariantMap map = column.toMap();
        if (hidden(map))
            continue;
        if (map.value(QStringLiteral("width")).isValid() && map.value(QStringLiteral("width")).toReal() > 0)
            fixed += map.value(QStringLiteral("width")).toReal();
        else
            flexTotal += std::max(1, map.value(QStringLiteral("flex"), 1).toInt());
    }
    // When the fixed columns already exceed the space, flex columns get 0, not a negative width.
    const qreal free = std::max<qreal>(0, available - fixed);
    QVariantList widths;
    for (const QVariant &column : columns) {
        const QVariantMap map = column.toMap();
        const qreal width = map.value(QStringLiteral("width")).toReal();
        // Hidden columns still get an entry, so the result's indexes match those of columns.
        if (hidden(map))
            widths.append(0.0);
        else if (width > 0)
            widths.append(width);
        else
            widths.append(flexTotal > 0
                              ? free * std::max(1, map.value(QStringLiteral("flex"), 1).toInt()) / flexTotal
                              : 0.0);
    }
    return widths;
}
