#include "auto_sync_to_tally_controller.h"

#include "app/services/api/tally_service.h"
#include "app/services/local_storage_service.h"
#include "app/utils/snack_bar.h"

#include <QHash>
#include <QSet>

void AutoSyncToTallyController::onInit()
{
    m_requireDataFromTally = m_storage.getRequireDataFromTally();
    AutoSyncController::onInit();
    load();
}

QList<VoucherTypes> AutoSyncToTallyController::chosenTypes(const QList<VoucherTypes> &listed, const QStringList &chosenIds)
{
    QHash<QString, qsizetype> firstWithId;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (!listed.at(i).id)
            continue;
        const QString id = QString::number(*listed.at(i).id);
        if (!firstWithId.contains(id))
            firstWithId.insert(id, i);
    }
    QList<VoucherTypes> chosen;
    QSet<QString> taken;
    for (const QString &id : chosenIds) {
        const auto found = firstWithId.constFind(id);
        if (found != firstWithId.cend() && !taken.contains(id)) {
            taken.insert(id);
            chosen.append(listed.at(*found));
        }
    }
    return chosen;
}

QCoro::Task<> AutoSyncToTallyController::load()
{
    m_isLoading = true;
    m_loadError.reset();
    Q_EMIT loadingChanged();
    try {
        auto loading = scope()(m_tally.getVoucherTypes(m_businessKey));
        const QList<VoucherTypes> listed = co_await loading;
        m_voucherTypes = chosenTypes(listed, m_storage.getZelvoVoucherTypes(m_businessKey));
        Q_EMIT typesChanged();
    } catch (const std::exception &e) {
        m_loadError = errorText(e); // the types keep what they held
    }
    m_isLoading = false;
    Q_EMIT loadingChanged();
}

void AutoSyncToTallyController::retry()
{
    if (!m_isLoading)
        load();
}

std::shared_ptr<SyncRun> AutoSyncToTallyController::makeRun(int port, QDate from, QDate to)
{
    return std::make_shared<SyncToTallyRun>(&m_tally, m_businessKey, port, m_voucherTypes, from, to, m_requireDataFromTally);
}
