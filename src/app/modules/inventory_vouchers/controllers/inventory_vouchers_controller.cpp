/*
 * Connects the stock voucher rows to the review logic in VoucherReview: onInit() fills m_rows from
 * the route's argument, and onSearch() narrows what is shown.
 */
#include "inventory_vouchers_controller.h"

#include "app/utils/formatters.h"

InventoryVouchersController::InventoryVouchersController(QVariant argument, TallyService &backOffice,
                                                         LocalStorageService &storage, UserFeedback &feedback,
                                                         QObject *parent)
    : VoucherReview(std::move(argument), tr("Stock vouchers"), backOffice, storage, feedback, parent)
{
}

void InventoryVouchersController::onInit()
{
    VoucherReview::onInit();
    const QVariant vouchers = arguments().value(QStringLiteral("vouchers"));
    // An argument without a list of this type leaves the rows empty.
    if (vouchers.canConvert<QList<InventoryVoucher>>())
        m_rows.setVouchers(vouchers.value<QList<InventoryVoucher>>()); // shared with the argument, not copied
    // Anything else needed from the arguments must be read before this point.
    arguments().clear();
    Q_EMIT shownChanged();
}

void InventoryVouchersController::onSearch(const QString &text)
{
    setSearchText(text);
    m_rows.search(text);
    Q_EMIT shownChanged();
    Q_EMIT selectionChanged(); // the count, and allSelected, which depends on what is shown
}
