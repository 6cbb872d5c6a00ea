#include "inventory_vouchers.h"

using namespace recordjson;

InventoryVoucher InventoryVoucher::fromJson(const ordered_json &object)
{
    InventoryVoucher v;
    v.id = whole(object, "id");
    v.voucherNumber = text(object, "voucher_number");
    v.voucherDate = text(object, "voucher_date");
    v.sourceLocation = nested<StockLocation>(object, "source_location");
    v.destinationLocation = nested<StockLocation>(object, "destination_location");
    v.sourceTotalAmt = text(object, "source_total_amt");
    v.destinationTotalAmt = text(object, "destination_total_amt");
    return v;
}

QList<InventoryVoucher> InventoryVoucher::fromListJson(const ordered_json &array)
{
    return list<InventoryVoucher>(array);
}

ordered_json InventoryVoucher::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = value(id);
    object["voucher_number"] = value(voucherNumber);
    object["voucher_date"] = value(voucherDate);
    return object;
}
