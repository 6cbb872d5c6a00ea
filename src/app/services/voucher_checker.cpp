/*
 * Answers whether vouchers are in Tally and writes what it learns into the shared records. The
 * bulk check runs the single look-up for one voucher after another. That look-up answers from the
 * record when it can; otherwise it asks the client by date and narration key.
 */
#include "voucher_checker.h"

#include "app/utils/formatters.h"

VoucherTallyChecker::VoucherTallyChecker(TallyClient client, QString voucherTypeText)
    : m_client(client)
    , m_voucherTypeText(std::move(voucherTypeText))
{
}

QString VoucherTallyChecker::narrationKey(const Voucher &voucher) const
{
    return m_voucherTypeText + QLatin1Char('-') + voucher.voucherNumber.value_or(QString());
}

QCoro::Task<bool> VoucherTallyChecker::check(std::shared_ptr<Voucher> voucher, bool readReferences) const
{
    auto looking = lookUp(std::move(voucher), readReferences);
    const VoucherLookup lookup = co_await looking;
    co_return lookup.found;
}

QCoro::Task<VoucherLookup> VoucherTallyChecker::lookUp(std::shared_ptr<Voucher> voucher, bool readReferences) const
{
    // Answered without Tally: found, but with nothing read back now.
    if (!readReferences && voucher->tallyGuid && !voucher->tallyGuid->isEmpty()) {
        voucher->inTally = true;
        co_return VoucherLookup{true, std::nullopt, std::nullopt};
    }
    if (!readReferences && voucher->inTally)
        co_return VoucherLookup{*voucher->inTally, std::nullopt, std::nullopt};

    const std::optional<QDate> date = Fmt::parseIsoDate(voucher->voucherDate.value_or(QString()));
    // No readable date means no query: the record becomes unknown (empty), not false, while the
    // caller gets not found.
    if (!date) {
        voucher->inTally = std::nullopt;
        co_return VoucherLookup::notFound();
    }

    // Copies: the checker may be gone by the time Tally answers; the voucher is shared.
    const TallyClient client = m_client;
    const QString key = narrationKey(*voucher);
    VoucherLookup lookup = co_await client.lookupVoucher(readReferences, *date, key);
    voucher->inTally = lookup.found;
    // A GUID or alter ID already in the record stays when this answer brings none.
    if (lookup.guid)
        voucher->tallyGuid = lookup.guid;
    if (lookup.alterId)
        voucher->tallyAlterId = lookup.alterId;
    co_return lookup;
}

QCoro::Task<QList<VoucherLookup>> VoucherTallyChecker::checkAll(QList<std::shared_ptr<Voucher>> vouchers,
                                                               bool readReferences, QPointer<TaskProgress> onProgress,
                                                               std::stop_token stop) const
{
    // Copied into the coroutine's frame, since this object may be gone before the loop ends.
    const VoucherTallyChecker self = *this;
    const int total = static_cast<int>(vouchers.size());
    QList<VoucherLookup> answers;
    answers.reserve(total);
    // A stop takes effect between look-ups, so answers can be shorter than vouchers, yet answer i
    // belongs to voucher i.
    for (int i = 0; i < total && !stop.stop_requested(); ++i) {
        // Forgets the earlier answer so it is not reused; a record with a GUID still skips Tally
        // when references are not read.
        vouchers[i]->inTally = std::nullopt;
        auto checking = self.lookUp(vouchers[i], readReferences);
        answers.append(co_await checking);
        if (onProgress)
            onProgress->report(i + 1, total);
    }
    co_return answers;
}
