#pragma once

#include "inventory_vouchers.h"
#include "record_json.h"
#include "voucher.h"

// How the back office's vouchers are read, from any source of members: a JSON object, or an object of a
// listing parsed another way. A source offers text(source, name), whole(source, name) and
// object(source, name) (the member when it is an object, else nothing), found by argument-dependent
// lookup; a JSON object's are those of recordjson.
namespace recordreading {

template <typename Record, typename Source>
std::optional<Record> named(const Source &source, const char *name)
{
    using recordjson::object;
    using recordjson::text;
    using recordjson::whole;
    const auto inner = object(source, name);
    if (!inner)
        return std::nullopt;
    Record record;
    record.name = text(*inner, "name");
    record.id = whole(*inner, "id");
    return record;
}

template <typename Source> Voucher voucher(const Source &source)
{
    using recordjson::text;
    using recordjson::whole;
    Voucher v;
    v.id = whole(source, "id");
    v.voucherNumber = text(source, "voucher_number");
    v.voucherDate = text(source, "voucher_date");
    v.debitLedgerId = whole(source, "debit_ledger_id");
    v.creditLedgerId = whole(source, "credit_ledger_id");
    v.amount = text(source, "amount");
    v.userId = whole(source, "user_id");
    v.tallyGuid = text(source, "tally_guid");
    v.tallyAlterId = text(source, "tally_alter_id");
    v.debitLedger = named<VoucherLedger>(source, "debit_ledger");
    v.creditLedger = named<VoucherLedger>(source, "credit_ledger");
    v.user = named<VoucherUser>(source, "user");
    return v;
}

// Only what says which Tally voucher a record is: its id and the Tally references.
template <typename Source> Voucher voucherReferences(const Source &source)
{
    using recordjson::text;
    using recordjson::whole;
    Voucher v;
    v.id = whole(source, "id");
    v.tallyGuid = text(source, "tally_guid");
    v.tallyAlterId = text(source, "tally_alter_id");
    return v;
}

template <typename Source> InventoryVoucher inventoryVoucher(const Source &source)
{
    using recordjson::text;
    using recordjson::whole;
    InventoryVoucher v;
    v.id = whole(source, "id");
    v.voucherNumber = text(source, "voucher_number");
    v.voucherDate = text(source, "voucher_date");
    v.sourceLocation = named<StockLocation>(source, "source_location");
    v.destinationLocation = named<StockLocation>(source, "destination_location");
    v.sourceTotalAmt = text(source, "source_total_amt");
    v.destinationTotalAmt = text(source, "destination_total_amt");
    return v;
}

} // namespace recordreading
