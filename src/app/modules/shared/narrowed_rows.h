#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// A list whose rows a filter narrows. A new set of rows goes in as the old rows' removal and the new
// rows' insertion, never as a reset: a view with reuseItems keeps the delegates it had for the new rows
// (a reset destroys every one), so each keystroke in a search over a long list rebuilds nothing.
class NarrowedRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

protected:
    using QAbstractListModel::QAbstractListModel;

    // clear() empties what rowCount() counts; fill() then makes the newCount rows.
    template <typename Clear, typename Fill> void replaceRows(int newCount, Clear &&clear, Fill &&fill)
    {
        const int oldCount = rowCount();
        if (oldCount > 0)
            beginRemoveRows({}, 0, oldCount - 1);
        clear();
        if (oldCount > 0)
            endRemoveRows();
        if (newCount > 0)
            beginInsertRows({}, 0, newCount - 1);
        fill();
        if (newCount > 0)
            endInsertRows();
    }
};
