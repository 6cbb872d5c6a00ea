/*
 * Turns the vouchers that are not in step into rows with ready-made search text, then narrows them
 * for the table. prepare() builds a Table without touching the model, setRows() installs it, and
 * applyFilter() fills m_shown with the indexes of the rows that pass. Nothing is drawn between
 * setRows() and the next applyFilter(), because rowCount() and data() go through m_shown.
 */
#include "reconcile_rows.h"

#include "app/utils/formatters.h"
#include "app/utils/worker.h"

ReconcileRows::ReconcileRows(QObject *parent)
    : NarrowedRows(parent)
{
}

ReconcileRows::Table ReconcileRows::prepare(const QList<TypeReconciliation> &types)
{
    Table table;
    for (const TypeReconciliation &type : types) {
        for (const ReconciledVoucher &voucher : type.notInStep) {
            Row row{voucher, Fmt::date(voucher.date.startOfDay()), voucher.detail()};
            // The line break between fields keeps a one-line query from matching across two of
            // them. The GUID can be searched for although no role draws it.
            table.lowered += QStringList{bookStateText(voucher.state),
                                         voucher.number,
                                         row.date,
                                         voucher.type,
                                         row.detail,
                                         voucher.tallyGuid}
                                 .join(QLatin1Char('\n'))
                                 .toLower();
            table.lowered += QLatin1Char('\n');
            // The end is taken after the closing line break: if the first row has 40 characters of
            // words, its end is 41 and the second row's words start at 41.
            table.loweredEnd.push_back(table.lowered.size());
            table.rows.append(std::move(row));
        }
    }
    return table;
}

void ReconcileRows::setRows(Table table)
{
    beginResetModel();
    // m_shown holds indexes into the old table, so both must change within the same reset.
    Worker::dispose(std::exchange(m_table, std::move(table)));
    m_shown.clear();
    endResetModel();
}

void ReconcileRows::applyFilter(const QString &state, const QString &query)
{
    const QString wanted = query.trimmed().toLower();
    const QStringView lowered(m_table.lowered);
    std::vector<qsizetype> shown;
    shown.reserve(static_cast<std::size_t>(m_table.rows.size()));
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_table.rows.size(); ++i) {
        const qsizetype end = m_table.loweredEnd[static_cast<std::size_t>(i)];
        const QStringView words = lowered.sliced(start, end - start);
        // Moved on before the filters can skip the row; otherwise the next slice would begin with
        // this row's words.
        start = end;
        if (!state.isEmpty() && bookStateKey(m_table.rows.at(i).voucher.state) != state)
            continue;
        if (!wanted.isEmpty() && !words.contains(wanted))
            continue;
        shown.push_back(i);
    }
    replaceRows(
        static_cast<int>(shown.size()), [this] { m_shown.clear(); },
        [this, &shown] { m_shown = std::move(shown); });
}

int ReconcileRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant ReconcileRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_shown.size()))
        return {};
    // A view's row is a position in m_shown: with m_shown {2, 5}, row 1 draws record 5.
    const Row &row = m_table.rows.at(m_shown[static_cast<std::size_t>(index.row())]);
    switch (role) {
    case StateRole:
        return bookStateKey(row.voucher.state);
    case StateTextRole:
        return bookStateText(row.voucher.state);
    case NumberRole:
        return row.voucher.number;
    case DateRole:
        return row.date;
    case TypeRole:
        return row.voucher.type;
    case DetailRole:
        return row.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReconcileRows::roleNames() const
{
    return {{StateRole, "state"}, {StateTextRole, "stateText"}, {NumberRole, "number"},
            {DateRole, "date"},   {TypeRole, "type"},           {DetailRole, "detail"}};
}
