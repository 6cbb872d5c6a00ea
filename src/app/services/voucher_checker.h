#pragma once

#include "app/model/voucher.h"
#include "tally_client.h"

#include <functional>
#include <memory>

// Decides whether Tally holds back-office vouchers, by their narration ("type text-number") on their
// date, and can read back the GUID and alter ID Tally gave them. It writes into the shared records.
class VoucherTallyChecker {
public:
    using Progress = std::function<void(int done, int total)>;

    VoucherTallyChecker(TallyClient client, QString voucherTypeText);

    QString narrationKey(const Voucher &voucher) const;

    // Whether Tally holds the voucher; updates the voucher. Fails with the look-up's TallyException.
    QCoro::Task<bool> check(std::shared_ptr<Voucher> voucher, bool readReferences) const;
    // Checks each voucher in turn, one look-up at a time, reporting after each one.
    QCoro::Task<> checkAll(QList<std::shared_ptr<Voucher>> vouchers, bool readReferences,
                           Progress onProgress = {}) const;

private:
    TallyClient m_client;
    QString m_voucherTypeText;
};
