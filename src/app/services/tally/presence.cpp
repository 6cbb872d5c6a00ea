/*
 * Reduces a listing to two parallel lists, ids and records, then sorts the records by whether
 * Tally holds them. The lists, the earlier reference flags and the look-up's answers are all
 * matched by index alone, so an entry dropped or reordered in one would pair a voucher with
 * another's answer.
 */
#include "app/services/tally/presence.h"

#include "app/model/inventory_vouchers.h"
#include "app/services/tally/voucher_checker.h"

PeriodListing PeriodListing::from(VoucherListing records)
{
    PeriodListing listing;
    listing.inventory = records.inventory;
    if (records.inventory) {
        for (const InventoryVoucher &stock : std::as_const(records.stockVouchers)) {
            if (!stock.id)
                continue;
            auto voucher = std::make_shared<Voucher>();
            voucher->id = stock.id;
            voucher->voucherNumber = stock.voucherNumber;
            voucher->voucherDate = stock.voucherDate;
            // Appended only together with its record, which keeps both lists aligned past skipped
            // vouchers.
            listing.ids.append(*stock.id);
            listing.vouchers.append(std::move(voucher));
        }
        return listing;
    }
    for (std::shared_ptr<Voucher> &voucher : records.vouchers) {
        if (!voucher->id)
            continue;
        listing.ids.append(*voucher->id);
        // Moved last: the id is read through this pointer, which is null afterwards.
        listing.vouchers.append(std::move(voucher));
    }
    return listing;
}

Task<Presence> checkPresence(TallyClient client, QString voucherTypeText, PeriodListing listing,
                             QPointer<TaskProgress> onProgress)
{
    // Whether the back office had a reference is read before the look-up writes Tally's into the records.
    QList<bool> hadReference;
    hadReference.reserve(listing.vouchers.size());
    for (const std::shared_ptr<Voucher> &voucher : std::as_const(listing.vouchers)) {
        // A blank or whitespace-only reference counts as none.
        const bool guid = voucher->tallyGuid && !voucher->tallyGuid->trimmed().isEmpty();
        const bool alterId = voucher->tallyAlterId && !voucher->tallyAlterId->trimmed().isEmpty();
        hadReference.append(guid || alterId);
    }
    const VoucherTallyChecker checker(client, voucherTypeText);
    auto asking = checker.checkAll(listing.vouchers, true, onProgress);
    QList<VoucherLookup> answers = co_await asking;

    Presence presence;
    presence.unreferenced = QList<bool>(answers.size(), false);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (answers.at(i).found) {
            ++presence.held;
            // Stock records are built without references, so without the inventory test every held
            // one would be flagged. For accounting answers found, not found, found with earlier
            // references yes, no, no: held is 2, one is missing, and only the third is flagged.
            presence.unreferenced[i] = !listing.inventory && !hadReference.at(i);
        } else {
            presence.missingIds.append(listing.ids.at(i));
            presence.missing.append(listing.vouchers.at(i));
        }
    }
    presence.answers = std::move(answers);
    co_return presence;
}
