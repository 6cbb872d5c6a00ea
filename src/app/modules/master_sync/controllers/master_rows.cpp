/*
 * Matches masters read from Tally with those of the back office and shows the outcome as a
 * filtered list with ticks. NameIndex is a hash table over texts: linkByName uses it on names to
 * fill in missing GUIDs, and compare uses it on GUIDs, so links must be made before comparing to
 * count. In MasterRows a record is a position in the table and a row a position on screen; m_shown
 * and m_rowOfRecord translate between them. Ticks, states and errors are kept by name, so records
 * with the same name share them.
 */
#include "master_rows.h"

#include "app/utils/worker.h"

#include <QHashFunctions>

#include <limits>

namespace mastercompare {

quint32 NameIndex::hashOf(QStringView name)
{
    // Seeded per process: names come from outside, and a crafted set must not all collide.
    return static_cast<quint32>(qHash(name, QHashSeed::globalSeed()));
}

// Each distinct name has one slot, holding the last position that carries it plus one; zero marks
// a free slot. Earlier positions of the name are chained through m_before, which ends at -1. For
// the names A, B, A the slot of A ends up with 3 and m_before is -1, -1, 0, so a walk over A
// visits position 2, then 0.
void NameIndex::build()
{
    const std::size_t count = m_names.size();
    // Positions plus one are stored in 32 bits, and the table, under four times the count once it
    // grows past 16, stays within reach of a 32-bit hash.
    Q_ASSERT(count < std::numeric_limits<quint32>::max() / 4);
    std::size_t capacity = 16;
    // A power of two lets the mask stand in for a modulo. The table is at most half full, so each
    // probe meets a match or a free slot and the open-ended loops here and in find stop. Eight
    // names fit in 16 slots; nine need 32.
    while (capacity < 2 * count)
        capacity *= 2;
    m_slots.assign(capacity, Slot{});
    m_before.assign(count, -1);
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const QStringView name = m_names[i];
        const quint32 hash = hashOf(name);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.position == 0) {
                slot = Slot{static_cast<quint32>(i + 1), hash};
                break;
            }
            // The stored hash spares most text comparisons, but the text decides: different names
            // can share a hash.
            if (slot.hash == hash && m_names[slot.position - 1] == name) {
                m_before[i] = static_cast<qsizetype>(slot.position) - 1;
                slot.position = static_cast<quint32>(i + 1);
                break;
            }
        }
    }
}

const NameIndex::Slot *NameIndex::find(QStringView name, quint32 hash) const
{
    // Without slots the mask below would wrap round to all ones and the first probe would read
    // outside the table.
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot &slot = m_slots[at];
        if (slot.position == 0)
            return nullptr;
        if (slot.hash == hash && m_names[slot.position - 1] == name)
            return &slot;
    }
}

NameIndex indexNames(const QList<TallyMasterEntry> &tally)
{
    // The index works on views of the names, so the entries' strings have to outlive it.
    return NameIndex::of(tally, [](const TallyMasterEntry &entry) { return entry.name(); });
}

QList<qsizetype> linkByName(QList<ZelvoMaster> &zelvo, const QList<TallyMasterEntry> &tally,
                            const NameIndex &tallyNames)
{
    // Positions from the index are used directly in the list, so it must have been built from this
    // list in this order.
    Q_ASSERT(tallyNames.size() == tally.size());
    const auto unlinked = [](const ZelvoMaster &master) {
        return !master.tallyGuid || master.tallyGuid->isEmpty();
    };
    // The Tally master each unlinked back-office master names, and how many name each: a name carried
    // twice points at one Tally master from both.
    std::vector<qsizetype> target(static_cast<std::size_t>(zelvo.size()), -1);
    std::vector<int> carriers(static_cast<std::size_t>(tally.size()), 0);
    for (qsizetype i = 0; i < zelvo.size(); ++i) {
        const ZelvoMaster &master = std::as_const(zelvo)[i];
        if (!unlinked(master))
            continue;
        const qsizetype position = tallyNames.last(master.name); // the later one wins
        target[static_cast<std::size_t>(i)] = position;
        if (position >= 0)
            ++carriers[static_cast<std::size_t>(position)];
    }
    QList<qsizetype> linked;
    for (qsizetype i = 0; i < zelvo.size(); ++i) {
        const qsizetype position = target[static_cast<std::size_t>(i)];
        // Links only when exactly one unlinked master names the Tally one. If two are called Cash,
        // the count is 2 and neither is linked, as nothing tells which is meant.
        if (position < 0 || carriers[static_cast<std::size_t>(position)] != 1)
            continue;
        const TallyMasterEntry &entry = tally.at(position);
        if (entry.guid().isEmpty())
            continue;
        // The first non-const access, which detaches a shared list; the loop above reads through
        // as_const to avoid that.
        ZelvoMaster &master = zelvo[i];
        master.tallyGuid = entry.guid().toString();
        master.tallyAlterId = entry.alterId().toString();
        // Positions in the back-office list, ascending, so the caller can tell which masters
        // changed.
        linked.append(i);
    }
    return linked;
}

QList<qsizetype> linkByName(QList<ZelvoMaster> &zelvo, const QList<TallyMasterEntry> &tally)
{
    return linkByName(zelvo, tally, indexNames(tally));
}

QList<MasterRow> compare(const QList<ZelvoMaster> &zelvo, QList<TallyMasterEntry> tally)
{
    // The later one wins when two carry one GUID; those without one are never looked for.
    const NameIndex byGuid = NameIndex::of(zelvo, [](const ZelvoMaster &master) {
        return master.tallyGuid ? QStringView(*master.tallyGuid) : QStringView();
    });
    QList<MasterRow> rows;
    rows.reserve(tally.size());
    for (TallyMasterEntry &entry : tally) {
        MasterRow row;
        // An empty GUID must not be looked up: masters without one are indexed under the empty
        // text and would match.
        const qsizetype found = entry.guid().isEmpty() ? -1 : byGuid.last(entry.guid());
        const ZelvoMaster *master = found < 0 ? nullptr : &zelvo.at(found);
        row.inZelvo = master != nullptr;
        // Held alone is not enough, the alter IDs must agree too: "12 " and "12" do after
        // trimming, "12" and "13" do not. A missing one compares as empty text.
        row.upToDate =
            master && QStringView(master->tallyAlterId ? *master->tallyAlterId : QString()).trimmed() ==
                          entry.alterId().trimmed();
        row.entry = std::move(entry); // the entries share their strings: views of them stay good
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace mastercompare

MasterRows::MasterRows(QObject *parent)
    : NarrowedRows(parent)
{
}

MasterRows::Table MasterRows::prepare(QList<MasterRow> rows, std::optional<mastercompare::NameIndex> names)
{
    Table table;
    table.rows = std::move(rows);
    const QList<MasterRow> &all = table.rows;
    if (names) {
        Q_ASSERT(names->size() == all.size());
        table.names = std::move(*names);
    } else {
        table.names =
            mastercompare::NameIndex::of(all, [](const MasterRow &row) { return row.entry.name(); });
    }
    // One lower-casing of all names together: one allocation, not one per name. A letter whose lower
    // case is longer (İ) leaves the ends unknown, so then each name is lower-cased alone.
    table.loweredEnd.reserve(static_cast<std::size_t>(all.size()));
    // loweredEnd keeps where each name ends in the joined text: names of 4 and 6 characters give 4
    // and 10, so the second runs from 4 up to 10.
    qsizetype length = 0;
    for (const MasterRow &row : all) {
        length += row.entry.name().size();
        table.loweredEnd.push_back(length);
        table.pendingCount += row.pending() ? 1 : 0;
    }
    QString joined;
    joined.reserve(length);
    for (const MasterRow &row : all)
        joined.append(row.entry.name());
    table.lowered = std::move(joined).toLower();
    if (table.lowered.size() != length) {
        table.lowered.clear();
        table.loweredEnd.clear();
        for (const MasterRow &row : all) {
            table.lowered.append(row.entry.name().toString().toLower());
            table.loweredEnd.push_back(table.lowered.size());
        }
    }
    return table;
}

// The list shows nothing after this until applyFilter runs, as no record has a row yet. Ticks,
// states and errors are not touched here.
void MasterRows::setRows(Table table)
{
    beginResetModel();
    // Freeing 50,000 rows and their XML takes the GUI thread longer than a frame.
    Worker::dispose(std::exchange(m_table, std::move(table)));
    m_shown.clear();
    m_rowOfRecord.assign(static_cast<std::size_t>(m_table.rows.size()), -1);
    endResetModel();
}

// One visible record is enough when several carry the name.
bool MasterRows::nameShown(const QString &name) const
{
    for (qsizetype i = m_table.names.last(name); i >= 0; i = m_table.names.before(i)) {
        if (m_rowOfRecord[static_cast<std::size_t>(i)] >= 0)
            return true;
    }
    return false;
}

// A pendingStatus other than "yes" or "no" lets both sorts through, and a blank query matches
// every name.
void MasterRows::applyFilter(const Filter &filter)
{
    const QString query = filter.query.trimmed().toLower();
    const QList<MasterRow> &rows = m_table.rows;
    const QStringView lowered(m_table.lowered);
    std::vector<qsizetype> shown;
    shown.reserve(static_cast<std::size_t>(rows.size()));
    qsizetype start = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MasterRow &row = rows.at(i);
        const qsizetype end = m_table.loweredEnd[static_cast<std::size_t>(i)];
        const QStringView name = lowered.sliced(start, end - start);
        // Moved on before the tests below, since a skipped record must still advance the start of
        // the next name.
        start = end;
        if (filter.pendingStatus == QLatin1String("yes") && !row.pending())
            continue;
        if (filter.pendingStatus == QLatin1String("no") && row.pending())
            continue;
        if (!query.isEmpty() && !name.contains(query))
            continue;
        shown.push_back(i);
    }
    // Taken now, because shown is moved from in the second step below.
    const int count = static_cast<int>(shown.size());
    // The first step finds the entries to reset through m_shown, so it has to run while that still
    // holds the old rows. Only those entries are reset, not the whole table.
    replaceRows(
        count,
        [this] {
            for (const qsizetype record : m_shown)
                m_rowOfRecord[static_cast<std::size_t>(record)] = -1;
            m_shown.clear();
        },
        [this, &shown] {
            m_shown = std::move(shown);
            for (std::size_t row = 0; row < m_shown.size(); ++row)
                m_rowOfRecord[static_cast<std::size_t>(m_shown[row])] = static_cast<int>(row);
        });

    // Has to follow the replacement, as nameShown reads the new rows. A tick stays if at least one
    // record of its name is still shown.
    m_ticks.keepOnly([this](const QString &name) { return nameShown(name); });
}

bool MasterRows::allSelected() const
{
    // An empty list does not count as fully ticked.
    if (m_shown.empty())
        return false;
    for (const qsizetype i : m_shown) {
        if (!m_ticks.contains(mastercompare::lookUp(m_table.rows.at(i).entry.name())))
            return false;
    }
    return true;
}

void MasterRows::toggle(const QString &name)
{
    m_ticks.toggle(name);
    nameChanged(name, {SelectedRole});
}

void MasterRows::toggleAll()
{
    if (allSelected()) {
        m_ticks.clear();
    } else {
        // Reached when at least one shown row is unticked: the rest are ticked and the existing
        // ticks stay. A second row with the same name finds it ticked already. The tick stores its
        // own copy of the name, since the table may be replaced.
        for (const qsizetype i : m_shown) {
            const QStringView name = m_table.rows.at(i).entry.name();
            if (!m_ticks.contains(mastercompare::lookUp(name)))
                m_ticks.tick(name.toString());
        }
    }
    allChanged({SelectedRole});
}

void MasterRows::clearSelection()
{
    m_ticks.clear();
    allChanged({SelectedRole});
}

std::optional<SyncState> MasterRows::state(const QString &name) const
{
    const auto found = m_states.constFind(name);
    return found == m_states.cend() ? std::nullopt : std::optional<SyncState>(*found);
}

// An empty error removes the stored one, so a name that failed and is tried again does not keep
// its old message.
void MasterRows::setState(const QString &name, SyncState state, const QString &error)
{
    m_states.insert(name, state);
    if (error.isEmpty())
        m_errors.remove(name);
    else
        m_errors.insert(name, error);
    nameChanged(name, {StateRole, ErrorRole});
}

// Replaces both sets whole; results held until now are not merged in.
void MasterRows::restoreResults(QHash<QString, SyncState> states, QHash<QString, QString> errors)
{
    m_states = std::move(states);
    m_errors = std::move(errors);
    allChanged({StateRole, ErrorRole});
}

void MasterRows::clearResults()
{
    m_states.clear();
    m_errors.clear();
    allChanged({StateRole, ErrorRole});
}

void MasterRows::nameChanged(const QString &name, const QList<int> &roles)
{
    // Visits the records of this name from last to first; those the filter hides have row -1 and
    // are passed over.
    for (qsizetype i = m_table.names.last(name); i >= 0; i = m_table.names.before(i)) {
        const int row = m_rowOfRecord[static_cast<std::size_t>(i)];
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), roles);
    }
}

void MasterRows::allChanged(const QList<int> &roles)
{
    // With no rows the last index would be -1, which is no valid index to report.
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1), roles);
}

int MasterRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows themselves have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant MasterRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= m_shown.size())
        return {};
    const MasterRow &row = shownAt(index.row());
    // Only looked up with: what is handed out is a copy, since the table may go before the caller does.
    const QString name = mastercompare::lookUp(row.entry.name());
    switch (role) {
    case NameRole:
        return row.entry.name().toString();
    case StatusRole:
        // "upToDate", "changed" (held, with another alter ID) or "new".
        return row.upToDate  ? QStringLiteral("upToDate")
               : row.inZelvo ? QStringLiteral("changed")
                             : QStringLiteral("new");
    case StateRole: {
        const std::optional<SyncState> state = this->state(name);
        if (!state)
            return QString();
        switch (*state) {
        case SyncState::running:
            return QStringLiteral("running");
        case SyncState::done:
            return QStringLiteral("done");
        case SyncState::failed:
            return QStringLiteral("failed");
        // Other states read as blank, the same as a name without a state.
        default:
            return QString();
        }
    }
    case ErrorRole:
        return m_errors.value(name);
    case SelectedRole:
        return m_ticks.contains(name);
    default:
        return {};
    }
}

QHash<int, QByteArray> MasterRows::roleNames() const
{
    return {{NameRole, "name"},
            {StatusRole, "status"},
            {StateRole, "state"},
            {ErrorRole, "error"},
            {SelectedRole, "ticked"}};
}
