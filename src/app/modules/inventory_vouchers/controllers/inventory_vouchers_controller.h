#pragma once

#include "app/model/inventory_vouchers.h"
#include "app/modules/shared/voucher_review.h"
#include "stock_voucher_rows.h"

#include <QtQml/qqmlregistration.h>

// The stock vouchers of one period: search, tick, and send the ticked ones to Tally under their own
// voucher type or one Tally knows.
class InventoryVouchersController : public VoucherReview {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(StockVoucherRows *rows READ rows CONSTANT)

public:
    InventoryVouchersController(QVariant argument, TallyService &backOffice, LocalStorageService &storage,
                                UserFeedback &feedback, QObject *parent = nullptr);

    void onInit() override;

    StockVoucherRows *rows() { return &m_rows; }
    Q_INVOKABLE void onSearch(const QString &text);

protected:
    TickedRows &tickedRows() override { return m_rows; }

private:
    StockVoucherRows m_rows;
};
