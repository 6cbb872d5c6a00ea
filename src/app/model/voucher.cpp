/*
 * Reads vouchers with the same member reading that the listing parser uses, and writes them back
 * as JSON.
 */
#include "voucher.h"

#include "record_reading.h"

using namespace recordjson;

Voucher Voucher::fromJson(const ordered_json &object)
{
    return recordreading::voucher(object);
}

QList<Voucher> Voucher::fromListJson(const ordered_json &array)
{
    return list<Voucher>(array);
}

// inTally and maybeInTally are not written, so they do not survive a round trip.
ordered_json Voucher::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = value(id);
    object["voucher_number"] = value(voucherNumber);
    object["voucher_date"] = value(voucherDate);
    object["debit_ledger_id"] = value(debitLedgerId);
    object["credit_ledger_id"] = value(creditLedgerId);
    object["amount"] = value(amount);
    object["user_id"] = value(userId);
    object["tally_guid"] = value(tallyGuid);
    // An empty nested record leaves its key out, whereas the empty members above are written as
    // null.
    if (debitLedger)
        object["debit_ledger"] = debitLedger->toJson();
    if (creditLedger)
        object["credit_ledger"] = creditLedger->toJson();
    if (user)
        object["user"] = user->toJson();
    return object;
}
