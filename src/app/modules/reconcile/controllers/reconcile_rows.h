#pragma once

#include "app/modules/shared/narrowed_rows.h"
#include "app/services/sync/reconcile.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The vouchers of a reconciliation that are not in step, as the table draws them: every one, and those
// the state filter and the search let through. The rows come as a table made on a worker (each row's
// words worked out and lower-cased once); filtering is one pass over it.
class ReconcileRows : public NarrowedRows {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the reconciliation screen")

public:
    enum Role { StateRole = Qt::UserRole + 1, StateTextRole, NumberRole, DateRole, TypeRole, DetailRole };

    struct Row {
        ReconciledVoucher voucher;
        QString date;   // as shown
        QString detail; // ReconciledVoucher::detail()
    };
    struct Table {
        QList<Row> rows;
        QString lowered;                   // every row's words lower-cased, end to end
        std::vector<qsizetype> loweredEnd; // where each row's words end in it
    };
    // Safe on any thread.
    static Table prepare(const QList<TypeReconciliation> &types);

    explicit ReconcileRows(QObject *parent = nullptr);

    // The old table is let go on a worker.
    void setRows(Table table);
    const QList<Row> &rows() const { return m_table.rows; }
    qsizetype shownCount() const { return static_cast<qsizetype>(m_shown.size()); }
    // state: a bookStateKey, or empty for every state.
    void applyFilter(const QString &state, const QString &query);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Table m_table;
    std::vector<qsizetype> m_shown;
};
