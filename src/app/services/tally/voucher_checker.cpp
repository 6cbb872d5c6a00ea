#include "app/services/tally/voucher_checker.h"

#include "app/utils/formatters.h"
#include "app/utils/worker.h"

#include <algorithm>
#include <map>

VoucherTallyChecker::VoucherTallyChecker(TallyClient client, QString voucherTypeText)
    : m_client(client)
    , m_voucherTypeText(std::move(voucherTypeText))
{
}

QString VoucherTallyChecker::narrationKey(const Voucher &voucher) const
{
    return m_voucherTypeText + QLatin1Char('-') + voucher.voucherNumber.value_or(QString());
}

Task<bool> VoucherTallyChecker::check(std::shared_ptr<Voucher> voucher, bool readReferences) const
{
    auto looking = lookUp(std::move(voucher), readReferences);
    const VoucherLookup lookup = co_await looking;
    co_return lookup.found;
}

Task<VoucherLookup> VoucherTallyChecker::lookUp(std::shared_ptr<Voucher> voucher, bool readReferences) const
{
    // Answered without Tally: found, but with nothing read back now.
    if (!readReferences && voucher->tallyGuid && !voucher->tallyGuid->isEmpty()) {
        voucher->inTally = true;
        voucher->maybeInTally = false;
        co_return VoucherLookup{true, std::nullopt, std::nullopt};
    }
    if (!readReferences && voucher->inTally)
        co_return VoucherLookup{*voucher->inTally, std::nullopt, std::nullopt};

    const std::optional<QDate> date = Fmt::parseIsoDate(voucher->voucherDate.value_or(QString()));
    if (!date) {
        voucher->inTally = std::nullopt;
        co_return VoucherLookup::notFound();
    }

    // Copies: the checker may be gone by the time Tally answers; the voucher is shared.
    const TallyClient client = m_client;
    const QString key = narrationKey(*voucher);
    auto awaited = client.lookupVoucher(readReferences, *date, key);
    VoucherLookup lookup = co_await awaited;
    voucher->inTally = lookup.found;
    voucher->maybeInTally = false;
    if (lookup.guid)
        voucher->tallyGuid = lookup.guid;
    if (lookup.alterId)
        voucher->tallyAlterId = lookup.alterId;
    co_return lookup;
}

namespace {

// The vouchers of one stretch of the period: a calendar month at most, from its first voucher's day to
// its last one's.
struct Stretch {
    QDate from;
    QDate to;
    QList<int> positions; // in list order
};

} // namespace

Task<QList<VoucherLookup>> VoucherTallyChecker::checkAll(QList<std::shared_ptr<Voucher>> vouchers,
                                                         bool readReferences,
                                                         QPointer<TaskProgress> onProgress,
                                                         std::stop_token stop) const
{
    const VoucherTallyChecker self = *this;
    const int total = static_cast<int>(vouchers.size());
    QList<VoucherLookup> answers(total, VoucherLookup::notFound());
    int done = 0;
    // Said after each voucher, but to the screen a few hundred times a stretch at most.
    const auto advance = [&](int count, bool last) {
        const int step = std::max(1, total / 200);
        for (int k = 0; k < count; ++k) {
            ++done;
            if (onProgress && (done % step == 0 || done == total || (last && k == count - 1)))
                onProgress->report(done, total);
        }
    };

    // Answered without Tally: vouchers already carrying a GUID (when references are not wanted), and
    // vouchers without a readable date. The others are asked for a month of days at a time.
    std::map<std::pair<int, int>, Stretch> stretches;
    QList<QDate> dates(total);
    for (int i = 0; i < total; ++i) {
        Voucher &voucher = *vouchers[i];
        if (!readReferences && voucher.tallyGuid && !voucher.tallyGuid->isEmpty()) {
            voucher.inTally = true;
            voucher.maybeInTally = false;
            answers[i] = VoucherLookup{true, std::nullopt, std::nullopt};
            advance(1, false);
            continue;
        }
        const std::optional<QDate> date = Fmt::parseIsoDate(voucher.voucherDate.value_or(QString()));
        if (!date) {
            voucher.inTally = std::nullopt;
            advance(1, false);
            continue;
        }
        dates[i] = *date;
        Stretch &stretch = stretches[{date->year(), date->month()}];
        if (stretch.positions.isEmpty() || *date < stretch.from)
            stretch.from = *date;
        if (stretch.positions.isEmpty() || *date > stretch.to)
            stretch.to = *date;
        stretch.positions.append(i);
    }

    for (const auto &[month, stretch] : stretches) {
        if (stop.stop_requested())
            break;
        // A stretch's statuses are cleared as it is asked: those of stretches not reached stay.
        for (const int i : stretch.positions)
            vouchers[i]->inTally = std::nullopt;
        std::optional<NarrationIndex> index;
        try {
            auto asking = self.m_client.narrationsOfPeriod(stretch.from, stretch.to);
            NarrationIndex answered = co_await asking;
            index.emplace(std::move(answered));
        } catch (const TallyException &e) {
            if (e.offline())
                throw; // Tally is gone: one question a voucher would not fare better
        }
        if (!index) {
            // Tally could not answer for the whole stretch: one question a voucher, as before.
            for (const int i : stretch.positions) {
                if (stop.stop_requested())
                    break;
                auto checking = self.lookUp(vouchers[i], readReferences);
                answers[i] = co_await checking;
                advance(1, true);
            }
            continue;
        }
        for (const int i : stretch.positions) {
            Voucher &voucher = *vouchers[i];
            const VoucherLookup lookup = index->find(dates[i], self.narrationKey(voucher), readReferences);
            voucher.inTally = lookup.found;
            voucher.maybeInTally = false;
            if (lookup.guid)
                voucher.tallyGuid = lookup.guid;
            if (lookup.alterId)
                voucher.tallyAlterId = lookup.alterId;
            answers[i] = lookup;
        }
        advance(static_cast<int>(stretch.positions.size()), true);
        Worker::dispose(std::move(*index));
    }
    co_return answers;
}
