#pragma once

#include "app/model/voucher.h"
#include "app/model/voucher_listing.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/json.h"
#include "app/utils/task_scope.h"

#include <QList>
#include <QPointer>

#include "app/utils/task.h"

#include <memory>

// A period's listing of one back-office voucher type, as the bulk sends use it: the ids in the listing's
// order, and a record for each with its number and date (stock vouchers too: their narration in Tally is
// "type-number" as well), so Tally can be asked which it already holds.
struct PeriodListing {
    bool inventory = false;
    QList<qint64> ids;
    QList<std::shared_ptr<Voucher>> vouchers; // one per id, in the same order

    // The vouchers of a period's listing that have an id (on a worker: a period runs to tens of
    // thousands); a stock voucher stands as its id, number and date.
    static PeriodListing from(VoucherListing records);
};

// What Tally holds of a listing, from one presence check that reads references (one request a month).
struct Presence {
    QList<VoucherLookup> answers;            // in the listing's order
    QList<qint64> missingIds;                // to send
    QList<std::shared_ptr<Voucher>> missing; // their records
    int held = 0;                            // vouchers Tally already holds: left out of the send
    QList<bool> unreferenced; // held in Tally, without a reference in the back office yet (accounting only)
};

// Asks Tally which of the vouchers it holds (their narration key on their date). Fails with the look-up's
// TallyException: Tally unreachable means nothing can be sent safely.
Task<Presence> checkPresence(TallyClient client, QString voucherTypeText, PeriodListing listing,
                             QPointer<TaskProgress> onProgress = {});
