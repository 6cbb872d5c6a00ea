/*
 * Hands the Tally voucher types stored for this business key to each SyncFromTallyRun, along with
 * the client and the period.
 */
#include "auto_sync_from_tally_controller.h"

#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"

void AutoSyncFromTallyController::onInit()
{
    // Not compared with Tally's list: Tally's answer decides for each.
    m_voucherTypes = m_storage.getTallyVoucherTypes(m_businessKey);
    // typeCount() is worked out from the list, so the signal must follow its assignment.
    Q_EMIT typesChanged();
    AutoSyncController::onInit();
}

std::shared_ptr<SyncRun> AutoSyncFromTallyController::makeRun(TallyClient tally, QDate from, QDate to)
{
    return std::make_shared<SyncFromTallyRun>(&m_backOffice, m_businessKey, std::move(tally), m_voucherTypes,
                                              from, to);
}
