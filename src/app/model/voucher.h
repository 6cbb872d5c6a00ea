#pragma once

#include "named_record.h"

// A ledger as nested in a voucher.
struct VoucherLedger : NamedRecord<VoucherLedger, MemberOrder::idFirst> {};
// A staff user as nested in a voucher.
struct VoucherUser : NamedRecord<VoucherUser, MemberOrder::idFirst> {};

// One back-office accounting voucher. Screens share vouchers by reference, so the presence check's
// changes (inTally and the Tally references) are seen by every list that holds the record.
struct Voucher {
    std::optional<qint64> id;
    std::optional<QString> voucherNumber;
    std::optional<QString> voucherDate;
    std::optional<qint64> debitLedgerId;
    std::optional<qint64> creditLedgerId;
    std::optional<QString> amount;
    std::optional<qint64> userId;
    std::optional<QString> tallyGuid;
    std::optional<QString> tallyAlterId;
    std::optional<VoucherLedger> debitLedger;
    std::optional<VoucherLedger> creditLedger;
    std::optional<VoucherUser> user;
    // Whether Tally holds this voucher; not determined until a presence check has run.
    std::optional<bool> inTally;
    // A send of it reached Tally whole and Tally's answer never came: it may be there. Until a presence
    // check or a send answers for it, the next send of it warns.
    bool maybeInTally = false;

    static Voucher fromJson(const ordered_json &object);
    static QList<Voucher> fromListJson(const ordered_json &array);
    ordered_json toJson() const;
};
