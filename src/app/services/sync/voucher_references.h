#pragma once

#include "app/services/tally/tally_import_result.h"
#include "app/services/tally/voucher_checker.h"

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
Task<StoredReferences> storeVoucherReferences(VoucherTallyChecker checker, QPointer<TallyService> service,
                                              QString businessKey, QList<std::shared_ptr<Voucher>> sent,
                                              QPointer<TaskProgress> onProgress = {},
                                              QList<std::shared_ptr<Voucher>> alsoStore = {});

// What a bulk import and the reference write-back after it came to.
struct SentToTally {
    TallyImportResult result;
    StoredReferences references;
    std::optional<QString> referencesFailure;
    bool referencesOffline = false;
};

// One import of vouchers of one type and what goes with it.
struct VoucherImport {
    QString xml;
    QString typeName; // the voucher type's name, by which Tally is asked about the vouchers
    // The records of the vouchers sent (accounting vouchers; none for stock ones). Their presence statuses
    // are cleared once Tally has the request (what it holds of them is known only from a look-up).
    QList<std::shared_ptr<Voucher>> sent;
    // Whether, after an import Tally understood that created or altered something (clean or not), the
    // sent vouchers are looked up and those found once get their references in the back office.
    bool storeReferences = false;
    QList<std::shared_ptr<Voucher>> healed; // references of vouchers Tally already held, stored in any case
    QPointer<TallyService> service;
    QString businessKey;
    QPointer<TaskProgress> progress; // the look-up reports here
};

// The import and the reference write-back after it, as one write that a sign-out waits for and that a
// stop or a screen left does not cut in two; it touches no screen. `healed` goes in the same write as
// the references picked, import or not. Fails only with the import's own TallyException (after clearing
// the sent vouchers' statuses when the request reached Tally); a failed reference write is said in the
// outcome.
Task<SentToTally> importAndStore(TallyClient client, VoucherImport plan);

// What a reference write-back left undone, for the user: empty when all went.
QString referencesNotSavedText(const SentToTally &sent);
