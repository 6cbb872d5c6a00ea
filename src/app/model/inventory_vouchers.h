/*
 * Declares a stock voucher whose members may each be absent, with its conversions from and to
 * JSON.
 */
#pragma once

#include "named_record.h"

// A stock location of a stock voucher.
struct StockLocation : NamedRecord<StockLocation, MemberOrder::idFirst> {};

// One back-office stock voucher.
struct InventoryVoucher {
    std::optional<qint64> id;
    std::optional<QString> voucherNumber;
    std::optional<QString> voucherDate;
    // Empty when the source's member is not an object.
    std::optional<StockLocation> sourceLocation;
    std::optional<StockLocation> destinationLocation;
    std::optional<QString> sourceTotalAmt;
    std::optional<QString> destinationTotalAmt;

    static InventoryVoucher fromJson(const ordered_json &object);
    static QList<InventoryVoucher> fromListJson(const ordered_json &array);
    // Writes id, number and date only.
    ordered_json toJson() const;
};
