#pragma once

#include "voucher_checker.h"

#include <QPointer>

class TallyService;

// What storing the references of sent vouchers came to.
struct StoredReferences {
    int stored = 0;     // vouchers whose GUID or alter ID went to the back office
    int sharedGuid = 0; // vouchers left out because Tally gave another of them the same GUID
};

// Looks sent vouchers up in Tally again (which writes their status, GUID and alter ID into the shared
// records) and stores in the back office the references this look-up read: only vouchers Tally answered
// with a GUID or an alter ID now, with those values, never ones a record carried before; and never one
// GUID for two vouchers (two of one day with the same number are one narration to Tally), so those are
// left out and counted. The look-up reports on onProgress after each voucher. Fails with the look-up's
// TallyException or the back office's ApiException.
QCoro::Task<StoredReferences> storeVoucherReferences(VoucherTallyChecker checker, QPointer<TallyService> service,
                                                     QString businessKey, QList<std::shared_ptr<Voucher>> sent,
                                                     QPointer<TaskProgress> onProgress = {});
