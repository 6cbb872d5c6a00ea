#pragma once

#include "app/model/sync_row.h"
#include "app/services/tally/tally_client.h"

#include "app/modules/shared/narrowed_rows.h"
#include "app/modules/shared/ticks.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// A back-office ledger or stock item as the comparison sees it.
struct ZelvoMaster {
    QString name;
    std::optional<QString> tallyGuid;
    std::optional<QString> tallyAlterId;
};

// One Tally master against the back office: held there (by GUID), and with the same alter ID.
struct MasterRow {
    TallyMasterEntry entry;
    bool inZelvo = false;
    bool upToDate = false;

    bool pending() const { return !upToDate; }
};

namespace mastercompare {

// A name as a key to look names up with, without a copy: never to be kept.
inline QString lookUp(QStringView name)
{
    return QString::fromRawData(name.data(), name.size());
}

// Where each name stands in a list: its last position, and from each position the one before it with
// the same name. One hash of the names, shared by the linking and the table. The names are viewed, not
// copied: their strings must outlive the index (moving the list or its strings keeps them).
class NameIndex {
public:
    NameIndex() = default;

    template <typename List, typename NameOf> static NameIndex of(const List &list, NameOf nameOf)
    {
        NameIndex index;
        index.m_names.reserve(static_cast<std::size_t>(list.size()));
        for (const auto &item : list)
            index.m_names.emplace_back(nameOf(item));
        index.build();
        return index;
    }

    qsizetype size() const { return static_cast<qsizetype>(m_before.size()); }
    // The last position with that name, or -1.
    qsizetype last(QStringView name) const
    {
        const Slot *slot = find(name, hashOf(name));
        return slot ? static_cast<qsizetype>(slot->position) - 1 : -1;
    }
    // The position before this one with the same name, or -1.
    qsizetype before(qsizetype position) const { return m_before[static_cast<std::size_t>(position)]; }

private:
    // Open addressing over one array: each name's last position (+ 1; 0 for a free slot) beside part of
    // its hash, so a probe seldom reads a name it does not want.
    struct Slot {
        quint32 position = 0;
        quint32 hash = 0;
    };
    static quint32 hashOf(QStringView name);
    void build();
    const Slot *find(QStringView name, quint32 hash) const;

    std::vector<QStringView> m_names; // by position
    std::vector<Slot> m_slots;        // a power of two, at least twice the names
    std::vector<qsizetype> m_before;
};

NameIndex indexNames(const QList<TallyMasterEntry> &tally);

// Gives back-office masters without a GUID the GUID and alter ID of the Tally master of exactly the same
// name (the later one when Tally has two), but only a name that one such back-office master alone
// carries: two of them would both point at one Tally master. Tally masters without a GUID link nothing.
// Changes the masters in place; gives the positions of those linked. Linear: one lookup per unlinked
// back-office master in the index of Tally's names.
QList<qsizetype> linkByName(QList<ZelvoMaster> &zelvo, const QList<TallyMasterEntry> &tally,
                            const NameIndex &tallyNames);
QList<qsizetype> linkByName(QList<ZelvoMaster> &zelvo, const QList<TallyMasterEntry> &tally);

// One row per Tally master, in Tally's order: found by GUID among the back-office masters (the later
// one when two share it), up to date when the alter IDs agree once trimmed. The rows own the entries'
// strings, so an index of the entries' names serves the rows.
QList<MasterRow> compare(const QList<ZelvoMaster> &zelvo, QList<TallyMasterEntry> tally);

} // namespace mastercompare

// The compared masters as the table draws them: all rows, those the filter and the search let through,
// the ticks (by name, in the order made) and each name's upload state and error. The rows come as a
// table made on a worker (names indexed and lower-cased once); filtering is one pass over it, nothing
// hashed per filter; a tick or a state redraws the rows of that name only.
class MasterRows : public NarrowedRows {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the master comparison")

public:
    enum Role { NameRole = Qt::UserRole + 1, StatusRole, StateRole, ErrorRole, SelectedRole };
    // "": everything; "yes": new or changed only; "no": up to date only.
    struct Filter {
        QString pendingStatus;
        QString query;
    };

    // The rows with what filtering needs of them.
    struct Table {
        QList<MasterRow> rows;
        mastercompare::NameIndex names;    // of the rows' names
        QString lowered;                   // every name lower-cased, end to end
        std::vector<qsizetype> loweredEnd; // where each row's name ends in it
        qsizetype pendingCount = 0;
    };
    // Makes the table of these rows; names, when given, indexes their names. Safe on any thread.
    static Table prepare(QList<MasterRow> rows, std::optional<mastercompare::NameIndex> names = std::nullopt);

    explicit MasterRows(QObject *parent = nullptr);

    // The old table is let go on a worker.
    void setRows(Table table);
    void setRows(QList<MasterRow> rows) { setRows(prepare(std::move(rows))); }
    const QList<MasterRow> &rows() const { return m_table.rows; }
    qsizetype shownCount() const { return static_cast<qsizetype>(m_shown.size()); }
    const MasterRow &shownAt(qsizetype row) const
    {
        return m_table.rows.at(m_shown.at(static_cast<std::size_t>(row)));
    }
    qsizetype pendingCount() const { return m_table.pendingCount; }

    // Narrows the list; ticks of names it hides go.
    void applyFilter(const Filter &filter);

    QList<QString> selectedNames() const { return m_ticks.inOrder(); }
    qsizetype selectedCount() const { return m_ticks.count(); }
    bool allSelected() const;
    void toggle(const QString &name);
    void toggleAll();
    void clearSelection();

    std::optional<SyncState> state(const QString &name) const;
    QString error(const QString &name) const { return m_errors.value(name); }
    void setState(const QString &name, SyncState state, const QString &error = {});
    // The states and errors of an upload run, kept over a reload.
    QHash<QString, SyncState> states() const { return m_states; }
    QHash<QString, QString> errors() const { return m_errors; }
    void restoreResults(QHash<QString, SyncState> states, QHash<QString, QString> errors);
    void clearResults();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Whether a row of that name is in the list.
    bool nameShown(const QString &name) const;
    void nameChanged(const QString &name, const QList<int> &roles);
    void allChanged(const QList<int> &roles);

    Table m_table;
    std::vector<qsizetype> m_shown; // indexes into the table's rows, in their order
    std::vector<int> m_rowOfRecord; // per index into the table's rows: its row in the list, or -1
    Ticks<QString> m_ticks;         // by name
    QHash<QString, SyncState> m_states;
    QHash<QString, QString> m_errors;
};
