#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// How a table shares its width among its columns: a column with a width keeps it, the others divide
// what is left in proportion to their flex; a hidden column gets nothing. The leading selection cell,
// when there is one, is 40 wide.
class TableLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qreal selectionCellWidth = 40;

    using QObject::QObject;

    // columns: [{ width (optional), flex, hidden (optional) }]; gives one width per column, in order.
    Q_INVOKABLE QVariantList widths(const QVariantList &columns, qreal available, bool selectable) const;
};
