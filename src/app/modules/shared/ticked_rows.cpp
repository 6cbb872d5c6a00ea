#include "ticked_rows.h"

TickedRows::TickedRows(int tickRole, QObject *parent)
    : NarrowedRows(parent)
    , m_tickRole(tickRole)
{
}

int TickedRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

void TickedRows::indexShown()
{
    m_rowOfId.clear();
    m_rowOfId.reserve(static_cast<qsizetype>(m_shown.size()));
    for (std::size_t row = 0; row < m_shown.size(); ++row) {
        if (const std::optional<qint64> id = idOf(m_shown[row]))
            m_rowOfId.insert(*id, static_cast<qsizetype>(row));
    }
}

void TickedRows::showAllUnticked()
{
    const qsizetype count = recordCount();
    m_shown.clear();
    m_shown.reserve(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        m_shown.push_back(i);
    indexShown();
    m_selected.clear();
    m_order.clear();
}

bool TickedRows::show(std::vector<qsizetype> shown)
{
    const int count = static_cast<int>(shown.size());
    replaceRows(
        count,
        [this] {
            m_shown.clear();
            m_rowOfId.clear();
        },
        [this, &shown] {
            m_shown = std::move(shown);
            indexShown();
        });

    QList<qint64> kept;
    kept.reserve(m_order.size());
    for (const qint64 id : std::as_const(m_order)) {
        if (m_rowOfId.contains(id))
            kept.append(id);
    }
    if (kept.size() == m_order.size())
        return false;
    m_order = std::move(kept);
    m_selected = QSet<qint64>(m_order.cbegin(), m_order.cend());
    return true;
}

std::optional<qint64> TickedRows::idAtRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_shown.size())
        return std::nullopt;
    return idOf(m_shown[static_cast<std::size_t>(row)]);
}

bool TickedRows::allSelected() const
{
    if (m_shown.empty())
        return false;
    for (const qsizetype i : m_shown) {
        const std::optional<qint64> id = idOf(i);
        if (!id || !m_selected.contains(*id))
            return false;
    }
    return true;
}

void TickedRows::toggle(qint64 id)
{
    if (m_selected.remove(id)) {
        m_order.removeOne(id);
    } else {
        m_selected.insert(id);
        m_order.append(id);
    }
    const auto row = m_rowOfId.constFind(id);
    if (row != m_rowOfId.cend())
        Q_EMIT dataChanged(index(static_cast<int>(*row)), index(static_cast<int>(*row)), {m_tickRole});
}

void TickedRows::toggleAll()
{
    if (allSelected()) {
        m_selected.clear();
        m_order.clear();
    } else {
        for (const qsizetype i : m_shown) {
            const std::optional<qint64> id = idOf(i);
            if (id && !m_selected.contains(*id)) {
                m_selected.insert(*id);
                m_order.append(*id);
            }
        }
    }
    rowsChanged({m_tickRole});
}

void TickedRows::unselect(const QList<qint64> &ids)
{
    const QSet<qint64> going(ids.cbegin(), ids.cend());
    QList<qint64> kept;
    for (const qint64 id : std::as_const(m_order)) {
        if (!going.contains(id))
            kept.append(id);
    }
    m_order = std::move(kept);
    m_selected = QSet<qint64>(m_order.cbegin(), m_order.cend());
    rowsChanged({m_tickRole});
}

void TickedRows::rowsChanged(const QList<int> &roles)
{
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1), roles);
}
