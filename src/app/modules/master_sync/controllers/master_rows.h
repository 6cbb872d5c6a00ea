#pragma once

#include "app/model/sync_row.h"
#include "app/services/tally_client.h"

#include "app/modules/shared/narrowed_rows.h"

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

// Gives back-office masters without a GUID the GUID and alter ID of the Tally master of exactly the same
// name (the later one when Tally has two), but only a name that one such back-office master alone
// carries: two of them would both point at one Tally master. Tally masters without a GUID link nothing.
// Changes the masters in place; gives the positions of those linked. Linear: one hash of each list.
QList<qsizetype> linkByName(QList<ZelvoMaster> &zelvo, const QList<TallyMasterEntry> &tally);

// One row per Tally master, in Tally's order: found by GUID among the back-office masters (the later
// one when two share it), up to date when the alter IDs agree once trimmed.
QList<MasterRow> compare(const QList<ZelvoMaster> &zelvo, QList<TallyMasterEntry> tally);

} // namespace mastercompare

// The compared masters as the table draws them: all rows, those the filter and the search let through,
// the ticks (by name, in the order made) and each name's upload state and error. Filtering is one pass
// with each name lower-cased and hashed once per set of rows, nothing hashed per filter; a tick or a
// state redraws the rows of that name only.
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

    explicit MasterRows(QObject *parent = nullptr);

    void setRows(QList<MasterRow> rows);
    const QList<MasterRow> &rows() const { return m_rows; }
    qsizetype shownCount() const { return static_cast<qsizetype>(m_shown.size()); }
    const MasterRow &shownAt(qsizetype row) const
    {
        return m_rows.at(m_shown.at(static_cast<std::size_t>(row)));
    }
    qsizetype pendingCount() const { return m_pendingCount; }

    // Narrows the list; ticks of names it hides go.
    void applyFilter(const Filter &filter);

    QList<QString> selectedNames() const { return m_order; }
    qsizetype selectedCount() const { return m_order.size(); }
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

    QList<MasterRow> m_rows;
    std::vector<QString> m_lowerNames;
    qsizetype m_pendingCount = 0;
    QMultiHash<QString, qsizetype> m_recordsOf; // name -> its indexes in m_rows, made once per setRows
    std::vector<qsizetype> m_shown;             // indexes into m_rows, in their order
    std::vector<int> m_rowOfRecord;             // per index into m_rows: its row in the list, or -1
    QSet<QString> m_selected;
    QList<QString> m_order;
    QHash<QString, SyncState> m_states;
    QHash<QString, QString> m_errors;
};
