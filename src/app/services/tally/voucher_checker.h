#pragma once

#include "app/model/voucher.h"
#include "app/services/tally/tally_client.h"

#include "app/utils/task_scope.h"

#include <QPointer>

#include <memory>
#include <stop_token>

// Decides whether Tally holds back-office vouchers, by their narration ("type text-number") on their
// date, and can read back the GUID and alter ID Tally gave them. It writes into the shared records.
class VoucherTallyChecker {
public:
    VoucherTallyChecker(TallyClient client, QString voucherTypeText);

    QString narrationKey(const Voucher &voucher) const;

    // Whether Tally holds the voucher; updates the voucher. Fails with the look-up's TallyException.
    Task<bool> check(std::shared_ptr<Voucher> voucher, bool readReferences) const;
    // Checks every voucher, answering each exactly as check() would, but asking Tally once per calendar
    // month of their dates for all its vouchers of those days and matching them here; a month Tally could
    // not answer that way (anything but Tally being unreachable) is checked one voucher at a time.
    // Reports on onProgress as vouchers are settled. A stop request ends it after the request in flight
    // (the vouchers not reached keep their status). Gives what Tally answered for each voucher, in order
    // (not found for one Tally was not asked about), so a caller can tell the references read now from
    // those a record carried before.
    Task<QList<VoucherLookup>> checkAll(QList<std::shared_ptr<Voucher>> vouchers, bool readReferences,
                                        QPointer<TaskProgress> onProgress = {},
                                        std::stop_token stop = {}) const;

private:
    Task<VoucherLookup> lookUp(std::shared_ptr<Voucher> voucher, bool readReferences) const;

    TallyClient m_client;
    QString m_voucherTypeText;
};
