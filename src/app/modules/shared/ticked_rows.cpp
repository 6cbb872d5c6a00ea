/*
 * Maps shown rows to records through m_shown and keeps ticks by record id, so a tick does not
 * depend on where its row stands. Whatever changes m_shown also calls indexShown(), which drops
 * the id-to-row lookup; rowOfId() rebuilds it on demand.
 */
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

const QHash<qint64, qsizetype> &TickedRows::rowOfId() const
{
    if (!m_indexed) {
        m_rowOfId.clear();
        m_rowOfId.reserve(static_cast<qsizetype>(m_shown.size()));
        for (std::size_t row = 0; row < m_shown.size(); ++row) {
            // Records without an id get no entry; if two shown records had the same id, the later
            // row would win.
            if (const std::optional<qint64> id = idOf(m_shown[row]))
                m_rowOfId.insert(*id, static_cast<qsizetype>(row));
        }
        m_indexed = true;
    }
    return m_rowOfId;
}

void TickedRows::indexShown()
{
    // Made when a tick asks for it: a keystroke in a search over 50,000 rows would otherwise fill a table
    // of them that nothing reads.
    m_rowOfId.clear();
    m_indexed = false;
}

void TickedRows::showAllUnticked()
{
    const qsizetype count = recordCount();
    m_shown.clear();
    m_shown.reserve(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        m_shown.push_back(i);
    indexShown();
    m_ticks.clear();
}

bool TickedRows::show(std::vector<qsizetype> shown)
{
    const int count = static_cast<int>(shown.size());
    // The lookup is dropped in both steps, because something reacting to the removal could rebuild
    // it for the empty list before the new rows are in.
    replaceRows(
        count,
        [this] {
            m_shown.clear();
            indexShown();
        },
        [this, &shown] {
            m_shown = std::move(shown);
            indexShown();
        });

    // Runs once the new rows are in place, so the lookup it consults describes them.
    return m_ticks.keepOnly([this](qint64 id) { return rowOfId().contains(id); });
}

std::optional<qint64> TickedRows::idAtRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_shown.size())
        return std::nullopt;
    return idOf(m_shown[static_cast<std::size_t>(row)]);
}

bool TickedRows::allSelected() const
{
    // Without this an empty list would count as fully ticked.
    if (m_shown.empty())
        return false;
    for (const qsizetype i : m_shown) {
        const std::optional<qint64> id = idOf(i);
        if (!id || !m_ticks.contains(*id))
            return false;
    }
    return true;
}

void TickedRows::toggle(qint64 id)
{
    m_ticks.toggle(id);
    const QHash<qint64, qsizetype> &rows = rowOfId();
    const auto row = rows.constFind(id);
    // An id that is not shown has its tick changed but no row to redraw.
    if (row != rows.cend())
        Q_EMIT dataChanged(index(static_cast<int>(*row)), index(static_cast<int>(*row)), {m_tickRole});
}

void TickedRows::toggleAll()
{
    if (allSelected()) {
        m_ticks.clear();
    } else {
        for (const qsizetype i : m_shown) {
            if (const std::optional<qint64> id = idOf(i))
                m_ticks.tick(*id);
        }
    }
    rowsChanged({m_tickRole});
}

void TickedRows::unselect(const QList<qint64> &ids)
{
    const QSet<qint64> going(ids.cbegin(), ids.cend());
    // Keeps what is not listed: ticks 4, 7, 9 with 7 unselected leave 4 and 9.
    m_ticks.keepOnly([&going](qint64 id) { return !going.contains(id); });
    rowsChanged({m_tickRole});
}

void TickedRows::rowsChanged(const QList<int> &roles)
{
    // With no rows there is no last index to name; with 5 shown, the signal covers rows 0 to 4.
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_shown.size()) - 1), roles);
}
