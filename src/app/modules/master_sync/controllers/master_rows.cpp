#include "master_rows.h"

namespace mastercompare {

QList<qsizetype> linkByName(QList<ZelvoMaster> &zelvo, const QList<TallyMasterEntry> &tally)
{
    QHash<QString, const TallyMasterEntry *> tallyByName;
    tallyByName.reserve(tally.size());
    for (const TallyMasterEntry &entry : tally)
        tallyByName.insert(entry.name, &entry); // the later one wins
    const auto unlinked = [](const ZelvoMaster &master) {
        return !master.tallyGuid || master.tallyGuid->isEmpty();
    };
    QHash<QString, int> carriers;
    for (const ZelvoMaster &master : std::as_const(zelvo)) {
        if (unlinked(master))
            ++carriers[master.name];
    }
    QList<qsizetype> linked;
    for (qsizetype i = 0; i < zelvo.size(); ++i) {
        ZelvoMaster &master = zelvo[i];
        if (!unlinked(master) || carriers.value(master.name) != 1)
            continue;
        const TallyMasterEntry *entry = tallyByName.value(master.name);
        if (!entry || entry->guid.isEmpty())
            continue;
        master.tallyGuid = entry->guid;
        master.tallyAlterId = entry->alterId;
        linked.append(i);
    }
    return linked;
}

QList<MasterRow> compare(const QList<ZelvoMaster> &zelvo, QList<TallyMasterEntry> tally)
{
    QHash<QString, const ZelvoMaster *> byGuid;
    byGuid.reserve(zelvo.size());
    for (const ZelvoMaster &master : zelvo) {
        if (master.tallyGuid && !master.tallyGuid->isEmpty())
            byGuid.insert(*master.tallyGuid, &master); // the later one wins
    }
    QList<MasterRow> rows;
    rows.reserve(tally.size());
    for (TallyMasterEntry &entry : tally) {
        MasterRow row;
        const ZelvoMaster *master = byGuid.value(entry.guid);
        row.inZelvo = master != nullptr;
        row.upToDate =
            master && master->tallyAlterId.value_or(QString()).trimmed() == entry.alterId.trimmed();
        row.entry = std::move(entry);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace mastercompare

MasterRows::MasterRows(QObject *parent)
    : NarrowedRows(parent)
{
}

void MasterRows::setRows(QList<MasterRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_lowerNames.clear();
    m_lowerNames.reserve(static_cast<std::size_t>(m_rows.size()));
    m_pendingCount = 0;
    for (const MasterRow &row : std::as_const(m_rows)) {
        m_lowerNames.push_back(row.entry.name.toLower());
        m_pendingCount += row.pending() ? 1 : 0;
    }
    m_recordsOf.clear();
    m_recordsOf.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_recordsOf.insert(m_rows.at(i).entry.name, i);
    m_shown.clear();
    m_rowOfRecord.assign(static_cast<std::size_t>(m_rows.size()), -1);
    endResetModel();
}

bool MasterRows::nameShown(const QString &name) const
{
    for (auto it = m_recordsOf.constFind(name); it != m_recordsOf.cend() && it.key() == name; ++it) {
        if (m_rowOfRecord[static_cast<std::size_t>(it.value())] >= 0)
            return true;
    }
    return false;
}

void MasterRows::applyFilter(const Filter &filter)
{
    const QString query = filter.query.trimmed().toLower();
    std::vector<qsizetype> shown;
    shown.reserve(static_cast<std::size_t>(m_rows.size()));
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const MasterRow &row = m_rows.at(i);
        if (filter.pendingStatus == QLatin1String("yes") && !row.pending())
            continue;
        if (filter.pendingStatus == QLatin1String("no") && row.pending())
            continue;
        if (!query.isEmpty() && !m_lowerNames[static_cast<std::size_t>(i)].contains(query))
            continue;
        shown.push_back(i);
    }
    const int count = static_cast<int>(shown.size());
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

    QList<QString> kept;
    for (const QString &name : std::as_const(m_order)) {
        if (nameShown(name))
            kept.append(name);
    }
    if (kept.size() != m_order.size()) {
        m_order = std::move(kept);
        m_selected = QSet<QString>(m_order.cbegin(), m_order.cend());
    }
}

bool MasterRows::allSelected() const
{
    if (m_shown.empty())
        return false;
    for (const qsizetype i : m_shown) {
        if (!m_selected.contains(m_rows.at(i).entry.name))
            return false;
    }
    return true;
}

void MasterRows::toggle(const QString &name)
{
    if (m_selected.remove(name)) {
        m_order.removeOne(name);
    } else {
        m_selected.insert(name);
        m_order.append(name);
    }
    nameChanged(name, {SelectedRole});
}

void MasterRows::toggleAll()
{
    if (allSelected()) {
        m_selected.clear();
        m_order.clear();
    } else {
        for (const qsizetype i : m_shown) {
            const QString &name = m_rows.at(i).entry.name;
            if (!m_selected.contains(name)) {
                m_selected.insert(name);
                m_order.append(name);
            }
        }
    }
    allChanged({SelectedRole});
}

void MasterRows::clearSelection()
{
    m_selected.clear();
    m_order.clear();
    allChanged({SelectedRole});
}

std::optional<SyncState> MasterRows::state(const QString &name) const
{
    const auto found = m_states.constFind(name);
    return found == m_states.cend() ? std::nullopt : std::optional<SyncState>(*found);
}

void MasterRows::setState(const QString &name, SyncState state, const QString &error)
{
    m_states.insert(name, state);
    if (error.isEmpty())
        m_errors.remove(name);
    else
        m_errors.insert(name, error);
    nameChanged(name, {StateRole, ErrorRole});
}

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
    for (auto it = m_recordsOf.constFind(name); it != m_recordsOf.cend() && it.key() == name; ++it) {
        const int row = m_rowOfRecord[static_cast<std::size_t>(it.value())];
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), roles);
    }
}

void MasterRows::allChanged(const QList<int> &roles)
{
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1), roles);
}

int MasterRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant MasterRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= m_shown.size())
        return {};
    const MasterRow &row = shownAt(index.row());
    const QString &name = row.entry.name;
    switch (role) {
    case NameRole:
        return name;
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
        default:
            return QString();
        }
    }
    case ErrorRole:
        return m_errors.value(name);
    case SelectedRole:
        return m_selected.contains(name);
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
