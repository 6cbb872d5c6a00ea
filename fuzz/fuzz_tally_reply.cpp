// Any bytes as a reply from Tally's XML server, through everything the application does with one: the
// decoding and sanitising every reply gets, then each reader. Readers may refuse the text with a
// TallyException (unreadable, or one of Tally's error replies); anything else escaping, a crash or a
// sanitizer report is a finding. The decoded text must be well-formed UTF-8.

#include "app/services/sync/reconcile.h"
#include "app/services/tally/tally_client.h"
#include "app/services/tally/tally_import_result.h"
#include "app/services/tally/tally_reply.h"

#include <QByteArray>
#include <QDate>

#include <cstdint>
#include <cstdlib>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool wellFormedUtf8(const QByteArray &text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.constData());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra = 0;
        char32_t u = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            u = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            u = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            u = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            u = (u << 6) | (p[i] & 0x3F);
        }
        if ((extra == 2 && u < 0x800) || (extra == 3 && (u < 0x10000 || u > 0x10FFFF)) ||
            (u >= 0xD800 && u <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

template <typename Read> void tolerate(Read read)
{
    try {
        read();
    } catch (const TallyException &) {
        // a refusal the application shows the user
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray text = tallyreply::decodeAndSanitize(bytes);
    if (!wellFormedUtf8(text))
        std::abort();

    tolerate([&] { TallyClient::readLookup(text, false); });
    tolerate([&] {
        const VoucherLookup found = TallyClient::readLookup(text, true);
        if (!found.found && (found.guid || found.alterId))
            std::abort(); // references without a voucher
    });
    tolerate([&] { TallyClient::readVoucherTypeNames(text); });
    tolerate([&] { TallyClient::readMasters(text, TallyMasterKind::ledger); });
    tolerate([&] { TallyClient::readMasters(text, TallyMasterKind::stockItem); });
    tolerate([&] {
        const NarrationIndex index = NarrationIndex::read(text);
        index.find(QDate(2024, 4, 1), QStringLiteral("sales-1"), true);
    });
    tolerate([&] {
        // The reconciliation's reader, and the comparison of what it read with itself: always in step.
        const QList<BookVoucher> vouchers = readBookVouchers(text, true);
        PeriodListing listing;
        for (const BookVoucher &voucher : vouchers) {
            auto listed = std::make_shared<Voucher>();
            listed->id = listing.ids.size() + 1;
            listed->voucherNumber = voucher.number;
            listed->voucherDate = voucher.date.toString(Qt::ISODate);
            listed->tallyGuid = voucher.guid;
            listing.ids.append(*listed->id);
            listing.vouchers.append(std::move(listed));
        }
        const TypeReconciliation result =
            reconcileType(QStringLiteral("Sales"), listing, vouchers, vouchers, {});
        if (result.total() < vouchers.size())
            std::abort(); // a voucher lost
        reconciliationCsv({result});
    });
    tallyreply::endsWhole(text);
    TallyClient::refusalIn(text);
    TallyClient::countVouchers(text);
    const TallyImportResult result = TallyImportResult::fromXml(text);
    if (!result.understood && result.isClean())
        std::abort(); // an unrecognised reply taken for a clean import
    result.summary();
    return 0;
}
