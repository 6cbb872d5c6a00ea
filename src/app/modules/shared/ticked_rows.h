#pragma once

#include "narrowed_rows.h"
#include "ticks.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// The rows of a review list: the records a filter lets through, as indexes into the records (never
// copies), and the ticks, a set with the order they were made kept beside it. Filtering and ticking are
// linear in the records with nothing searched per row; a tick redraws its own row, a tick of all or a
// status change redraws the rows' role with dataChanged, never by resetting the model.
//
// A review's rows own their records and say how many there are, the id of each and what each row shows.
class TickedRows : public NarrowedRows {
    Q_OBJECT
    QML_ANONYMOUS

public:
    int rowCount(const QModelIndex &parent = {}) const override;

    // How many records there are, shown or not.
    virtual qsizetype recordCount() const = 0;
    qsizetype shownCount() const { return static_cast<qsizetype>(m_shown.size()); }

    // Ticks in the order they were made.
    QList<qint64> selectedIds() const { return m_ticks.inOrder(); }
    qsizetype selectedCount() const { return m_ticks.count(); }
    bool isSelected(qint64 id) const { return m_ticks.contains(id); }
    // Every shown row ticked (and at least one shown); a record without an id is never ticked.
    bool allSelected() const;
    void toggle(qint64 id);
    // Ticks every shown record, or unticks all when every shown one is ticked.
    void toggleAll();
    // Takes these ticks away (those sent), keeping any made meanwhile.
    void unselect(const QList<qint64> &ids);
    // The id of a shown row, none for a record without one or a row out of range.
    std::optional<qint64> idAtRow(int row) const;

protected:
    // tickRole: the role whose value is whether a row is ticked.
    explicit TickedRows(int tickRole, QObject *parent = nullptr);

    virtual std::optional<qint64> idOf(qsizetype record) const = 0;

    // The records to show, in their order (indexes into the records). Ticks of records left out go;
    // true when some went.
    bool show(std::vector<qsizetype> shown);
    // Every record shown, no ticks: for a list of new records (call between begin/endResetModel).
    void showAllUnticked();
    qsizetype recordAtRow(int row) const { return m_shown.at(static_cast<std::size_t>(row)); }
    bool validRow(const QModelIndex &index) const
    {
        return index.isValid() && static_cast<std::size_t>(index.row()) < m_shown.size();
    }
    // These roles of every shown row changed.
    void rowsChanged(const QList<int> &roles);

private:
    void indexShown();
    // The row of each shown record's id.
    const QHash<qint64, qsizetype> &rowOfId() const;

    const int m_tickRole;
    std::vector<qsizetype> m_shown; // indexes into the records, in their order
    mutable QHash<qint64, qsizetype> m_rowOfId;
    mutable bool m_indexed = false;
    Ticks<qint64> m_ticks; // by id
};
