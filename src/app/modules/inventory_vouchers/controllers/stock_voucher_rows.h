#pragma once

#include "app/model/inventory_vouchers.h"
#include "app/modules/shared/ticked_rows.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

// The stock vouchers of a review as the list draws them: every voucher once (shared with the screen's
// argument, not copied), the ones the search lets through, and the ticks. Each voucher's search text is
// lower-cased once.
class StockVoucherRows : public TickedRows {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the stock voucher review")

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        DateRole,
        FromRole,
        ToRole,
        SourceAmountRole,
        DestinationAmountRole,
        HasIdRole,
        SelectedRole
    };

    explicit StockVoucherRows(QObject *parent = nullptr);

    void setVouchers(QList<InventoryVoucher> vouchers);
    const QList<InventoryVoucher> &all() const { return m_all; }
    const InventoryVoucher &shownAt(int row) const { return m_all.at(recordAtRow(row)); }
    // Narrows the list to the vouchers whose number or locations contain the search (as typed, any
    // case); ticks of vouchers it hides go. True when ticks went.
    bool search(const QString &text);

    qsizetype recordCount() const override { return m_all.size(); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    std::optional<qint64> idOf(qsizetype record) const override { return m_all.at(record).id; }

private:
    QList<InventoryVoucher> m_all;
    // Per voucher: number, source and destination names, lower-cased, joined by \n.
    std::vector<QString> m_searchText;
};
