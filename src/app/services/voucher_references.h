#pragma once

#include "app/model/tally_import_result.h"
#include "voucher_checker.h"

#include <QPointer>

#include <optional>

class TallyService;

// What storing the references of sent vouchers came to.
struct StoredReferences {
    int stored = 0;     // vouchers whose GUID or alter ID went to the back office
    int sharedGuid = 0; // vouchers left out because Tally gave another of them the same GUID
    int heldTwice = 0; // vouchers left out because Tally holds more than one voucher of their number that day
    QString heldTwiceNumber; // the first such number, and how many Tally holds of it
    int heldTwiceCount = 0;

    // What the numbers above say to the user, empty when nothing was left out: "2 references not saved:
    // Tally holds 2 vouchers numbered Z001".
    QString leftOutText() const;
    // Counts in what another pick of the same send left out (the first held-twice number stays).
    void addLeftOut(const StoredReferences &other);
};

// The references a look-up of vouchers read (answers in the order of vouchers), as records of their own
// to store: only vouchers Tally answered with a GUID or an alter ID now, with those values, never ones a
// record carried before; never one GUID for two vouchers (two of one day with the same number are one
// narration to Tally); never for a narration Tally holds more than once. Only positions with wanted set
// (all when it is empty). What was left out is counted in the outcome.
QList<std::shared_ptr<Voucher>> pickReferences(const QList<std::shared_ptr<Voucher>> &vouchers,
                                               const QList<VoucherLookup> &answers, StoredReferences &outcome,
                                               const QList<bool> &wanted = {});

// Looks sent vouchers up in Tally again (which writes their status, GUID and alter ID into the shared
// records) and stores in the back office the references pickReferences takes from this look-up, together
// with alsoStore (references already picked, such as those of vouchers Tally held before) in one write.
// An empty sent list looks nothing up. The look-up reports on onProgress after each voucher. Fails with the
// look-up's TallyException or the back office's ApiException.
QCoro::Task<StoredReferences> storeVoucherReferences(VoucherTallyChecker checker,
                                                     QPointer<TallyService> service, QString businessKey,
                                                     QList<std::shared_ptr<Voucher>> sent,
                                                     QPointer<TaskProgress> onProgress = {},
                                                     QList<std::shared_ptr<Voucher>> alsoStore = {});

// What a bulk import and the reference write-back after it came to.
struct SentToTally {
    TallyImportResult result;
    StoredReferences references;
    std::optional<QString> referencesFailure;
    bool referencesOffline = false;
};

// The import of one type's vouchers and the reference write-back after it, as one write that a sign-out
// waits for and that a stop or a screen left does not cut in two. After any import Tally understood that
// created or altered something (clean or not), the vouchers of `references` (accounting vouchers; none
// for stock ones) are looked up and those found once get their references; `healed` (references of
// vouchers Tally already held) go in the same write, import or not. Fails only with the import's own
// TallyException; a failed reference write is said in the outcome.
QCoro::Task<SentToTally> importAndStore(TallyClient client, QString xml, QString typeName,
                                        std::optional<QList<std::shared_ptr<Voucher>>> references,
                                        QList<std::shared_ptr<Voucher>> healed,
                                        QPointer<TallyService> service, QString businessKey,
                                        QPointer<TaskProgress> progress = {});
