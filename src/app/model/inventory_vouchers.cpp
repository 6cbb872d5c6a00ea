/*
 * Reads stock vouchers through the member reading shared with the listing parser and writes back a
 * short form.
 */
#include "inventory_vouchers.h"

#include "record_reading.h"

using namespace recordjson;

InventoryVoucher InventoryVoucher::fromJson(const ordered_json &object)
{
    return recordreading::inventoryVoucher(object);
}

QList<InventoryVoucher> InventoryVoucher::fromListJson(const ordered_json &array)
{
    return list<InventoryVoucher>(array);
}

// Writes three members only, so locations and totals are lost on a round trip.
ordered_json InventoryVoucher::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = value(id);
    object["voucher_number"] = value(voucherNumber);
    object["voucher_date"] = value(voucherDate);
    return object;
}
