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
    if (!readReferences && voucher->tallyGuid && !voucher->tallyGuid->isEmpty()) {
        voucher->inTally = true;
        co_return true;
    }
    if (!readReferences && voucher->inTally)
        co_return *voucher->inTally;

    const std::optional<QDate> date = Fmt::parseIsoDate(voucher->voucherDate.value_or(QString()));
    if (!date) {
        voucher->inTally = std::nullopt;
        co_return false;
    }

    // Copies: the checker may be gone by the time Tally answers; the voucher is shared.
    const TallyClient client = m_client;
    const QString key = narrationKey(*voucher);
    const VoucherLookup lookup = co_await client.lookupVoucher(readReferences, *date, key);
    voucher->inTally = lookup.found;
    if (lookup.guid)
        voucher->tallyGuid = lookup.guid;
    if (lookup.alterId)
        voucher->tallyAlterId = lookup.alterId;
    co_return lookup.found;
}

QCoro::Task<> VoucherTallyChecker::checkAll(QList<std::shared_ptr<Voucher>> vouchers, bool readReferences,
                                            QPointer<TaskProgress> onProgress, std::stop_token stop) const
{
    const VoucherTallyChecker self = *this;
    const int total = static_cast<int>(vouchers.size());
    for (int i = 0; i < total && !stop.stop_requested(); ++i) {
        vouchers[i]->inTally = std::nullopt;
        auto checking = self.check(vouchers[i], readReferences);
        co_await checking;
        if (onProgress)
            onProgress->report(i + 1, total);
    }
}
