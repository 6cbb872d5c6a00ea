/*
 * Drives one sync at a time for a business: it keeps the period, checks that a run may start,
 * hands the run its lock and passes its signals on to the screen. Subclasses supply the run, the
 * type count and the wording. m_run stays after a run ends, so its lines remain readable until the
 * next start replaces it.
 */
#include "auto_sync_controller.h"

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/store/sync_lock.h"
#include "app/utils/detached.h"
#include "app/utils/period.h"
#include "app/utils/snack_bar.h"

AutoSyncController::AutoSyncController(QString businessKey, TallyService &backOffice,
                                       LocalStorageService &storage, UserFeedback &feedback,
                                       Navigator &navigator, QObject *parent)
    : RouteController(parent)
    , m_businessKey(std::move(businessKey))
    , m_backOffice(backOffice)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_navigator(navigator)
{
}

AutoSyncController::~AutoSyncController()
{
    if (m_run) {
        // Disconnected before stopping, so that no signal from the run reaches an object being
        // destroyed.
        m_run->disconnect(this);
        m_run->stop();
    }
}

void AutoSyncController::onInit()
{
    const QDate today = QDate::currentDate();
    m_period.from = today;
    m_period.to = today;
    Q_EMIT datesChanged();
    refreshDestination();
}

void AutoSyncController::refreshDestination()
{
    // Calls a pure virtual, so it runs from onInit() and not from the constructor, where the
    // subclass does not exist yet.
    m_destination = destinationWords().arg(m_storage.tallyClient(m_businessKey).destination());
    Q_EMIT destinationChanged();
}

void AutoSyncController::onClose()
{
    // The step in flight completes (an import already posted keeps its write-back); nothing after it runs.
    if (m_run)
        m_run->stop();
}

void AutoSyncController::setFrom(QDate date)
{
    m_period.setFrom(date);
    Q_EMIT datesChanged();
}

void AutoSyncController::setTo(QDate date)
{
    m_period.setTo(date);
    Q_EMIT datesChanged();
}

void AutoSyncController::processSync()
{
    const CustomSnackBar snack(m_feedback);
    if (isSyncing() || isClosed())
        return;
    if (typeCount() == 0) {
        snack.error(tr("Choose voucher types in Settings first."), tr("Nothing selected"));
        return;
    }
    // The dates are dereferenced further down on the strength of this check.
    if (!m_period.isWhole()) {
        snack.error(tr("Please select both dates."), tr("Dates"));
        return;
    }
    // Taken after the other checks, so a refused start never holds the lock.
    std::unique_ptr<QLockFile> lock = synclock::take(m_storage.lockFolder(), m_businessKey);
    if (!lock) {
        snack.error(synclock::busyMessage(m_businessKey), tr("Sync already running"));
        return;
    }
    // A finished run that is being replaced must no longer signal this screen.
    if (m_run)
        m_run->disconnect(this);
    m_run = makeRun(m_storage.tallyClient(m_businessKey), *m_period.from, *m_period.to);
    m_run->holdLock(std::move(lock));
    // Connected before the start, so that the run's first signals are not missed.
    connect(m_run.get(), &SyncRun::rowsReset, this, &AutoSyncController::rowsChanged);
    connect(m_run.get(), &SyncRun::rowChanged, this, &AutoSyncController::rowsChanged);
    connect(m_run.get(), &SyncRun::runningChanged, this, &AutoSyncController::syncingChanged);
    Q_EMIT syncingChanged();
    detach(SyncRun::start(m_run), &m_feedback);
}

void AutoSyncController::stopSync()
{
    // isSyncing() comes first because it also establishes that m_run is not null.
    if (!isSyncing() || m_run->stopRequested())
        return;
    m_run->stop();
    // The run is still running here, but isStopping has changed and shares this signal.
    Q_EMIT syncingChanged();
}

void AutoSyncController::openSettings()
{
    m_navigator.push(Routes::settings, m_businessKey);
}

QVariantList AutoSyncController::rowList() const
{
    QVariantList list;
    if (!m_run)
        return list;
    list.reserve(m_run->rows().size());
    for (const SyncRow &row : m_run->rows())
        list.append(row.toVariant());
    return list;
}

QString AutoSyncController::periodSubtitle() const
{
    const int n = typeCount();
    // tr() fills in %n first and leaves %1 for the verb: untranslated, 3 types and "reconciled"
    // give "3 voucher type(s) will be reconciled".
    return tr("%n voucher type(s) will be %1", "", n).arg(typesVerb());
}
