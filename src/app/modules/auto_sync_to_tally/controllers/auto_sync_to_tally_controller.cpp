/*
 * Loads the back office's voucher types, narrows them to the stored choice and hands the result to
 * each SyncToTallyRun.
 */
#include "auto_sync_to_tally_controller.h"

#include "app/utils/detached.h"

#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/snack_bar.h"

void AutoSyncToTallyController::onInit()
{
    // Read once here: runs made later use this value, not what the storage holds by then.
    m_requireDataFromTally = m_storage.getRequireDataFromTally();
    AutoSyncController::onInit();
    detach(load(), nullptr);
}

Task<> AutoSyncToTallyController::load()
{
    m_isLoading = true;
    m_loadError.reset();
    Q_EMIT loadingChanged();
    try {
        auto loading = scope()(m_backOffice.getVoucherTypes(m_businessKey));
        const QList<VoucherType> listed = co_await loading;
        // The stored choice is read after the answer has come, so a change made during the wait
        // still counts.
        m_voucherTypes = SyncToTallyRun::chosenTypes(listed, m_storage.getZelvoVoucherTypes(m_businessKey));
        Q_EMIT typesChanged();
    } catch (const std::exception &e) {
        m_loadError = errorText(e); // the types keep what they held
    }
    m_isLoading = false;
    Q_EMIT loadingChanged();
}

void AutoSyncToTallyController::retry()
{
    // A load under way is left to finish, so two never write the types at once.
    if (!m_isLoading)
        detach(load(), nullptr);
}

std::shared_ptr<SyncRun> AutoSyncToTallyController::makeRun(TallyClient tally, QDate from, QDate to)
{
    return std::make_shared<SyncToTallyRun>(&m_backOffice, m_businessKey, std::move(tally), m_voucherTypes,
                                            from, to, m_requireDataFromTally);
}
