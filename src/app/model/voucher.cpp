#include "voucher.h"

using namespace recordjson;

Voucher Voucher::fromJson(const ordered_json &object)
{
    Voucher v;
    v.id = whole(object, "id");
    v.voucherNumber = text(object, "voucher_number");
    v.voucherDate = text(object, "voucher_date");
    v.debitLedgerId = whole(object, "debit_ledger_id");
    v.creditLedgerId = whole(object, "credit_ledger_id");
    v.amount = text(object, "amount");
    v.userId = whole(object, "user_id");
    v.tallyGuid = text(object, "tally_guid");
    v.tallyAlterId = text(object, "tally_alter_id");
    v.debitLedger = nested<VoucherLedger>(object, "debit_ledger");
    v.creditLedger = nested<VoucherLedger>(object, "credit_ledger");
    v.user = nested<VoucherUser>(object, "user");
    return v;
}

QList<Voucher> Voucher::fromListJson(const ordered_json &array)
{
    return list<Voucher>(array);
}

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
    if (debitLedger)
        object["debit_ledger"] = debitLedger->toJson();
    if (creditLedger)
        object["credit_ledger"] = creditLedger->toJson();
    if (user)
        object["user"] = user->toJson();
    return object;
}
