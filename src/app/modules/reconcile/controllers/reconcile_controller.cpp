/*
 * Lets the user pick voucher types, reconciles them over a span of days and shows, filters and
 * saves what was found. load() fills m_types and the ticks in m_selected; makeRun() turns the
 * ticked types into a run, and runChanged() waits for that run to end. show() then prepares the
 * rows on a worker and replaces m_results, from which the counts, the bars and the CSV are all
 * made. The ticks are locked while a sync is running.
 */
#include "reconcile_controller.h"

#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/detached.h"
#include "app/utils/snack_bar.h"
#include "app/utils/worker.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

void ReconcileController::onInit()
{
    AutoSyncController::onInit();
    connect(this, &AutoSyncController::syncingChanged, this, &ReconcileController::runChanged);
    // No feedback is passed because load() puts a failed request into m_loadError, for the page to
    // show.
    detach(load(), nullptr);
}

Task<> ReconcileController::load()
{
    m_isLoading = true;
    m_loadError.clear();
    Q_EMIT loadingChanged();
    try {
        auto loading = scope()(m_backOffice.getVoucherTypes(m_businessKey));
        const QList<VoucherType> listed = co_await loading;
        // Cleared after the answer has arrived, so a failed retry keeps the earlier types and
        // ticks.
        m_types.clear();
        for (const VoucherType &type : listed) {
            // A type without an id is left out here, and the rest of the class relies on that: it
            // dereferences the id of whatever is in m_types without asking again.
            if (type.id)
                m_types.append(type);
        }
        // The types sent to Tally by the automatic sync, unless changed here.
        const QList<VoucherType> chosen =
            SyncToTallyRun::chosenTypes(m_types, m_storage.getZelvoVoucherTypes(m_businessKey));
        // Starts again from the stored choice, so a successful retry drops ticks changed on this
        // page.
        m_selected.clear();
        for (const VoucherType &type : m_types) {
            if (std::any_of(chosen.cbegin(), chosen.cend(),
                            [&type](const VoucherType &c) { return c.id == type.id; }))
                m_selected.append(QString::number(*type.id));
        }
        Q_EMIT typesChanged();
    } catch (const std::exception &e) {
        m_loadError = errorText(e);
    }
    m_isLoading = false;
    Q_EMIT loadingChanged();
}

void ReconcileController::retry()
{
    if (!m_isLoading)
        detach(load(), nullptr);
}

QVariantList ReconcileController::typeOptions() const
{
    QVariantList options;
    for (const VoucherType &type : m_types)
        options.append(QVariantMap{{QStringLiteral("key"), QString::number(*type.id)},
                                   {QStringLiteral("label"), type.name.value_or(QString())}});
    return options;
}

// Unticks the id if it is ticked, otherwise rebuilds the list with it added. With types 1, 2, 3
// and ticks 1 and 3, toggling 2 gives 1, 2, 3 rather than 1, 3, 2. An id that is not among the
// types leaves the ticks as they were.
void ReconcileController::toggleType(const QString &id)
{
    if (isSyncing())
        return;
    if (!m_selected.removeOne(id)) {
        // Kept in the order the back office lists the types.
        QStringList ordered;
        for (const VoucherType &type : m_types) {
            const QString key = QString::number(*type.id);
            if (key == id || m_selected.contains(key))
                ordered.append(key);
        }
        m_selected = ordered;
    }
    Q_EMIT typesChanged();
}

void ReconcileController::selectAllTypes()
{
    if (isSyncing())
        return;
    m_selected.clear();
    for (const VoucherType &type : m_types)
        m_selected.append(QString::number(*type.id));
    Q_EMIT typesChanged();
}

void ReconcileController::clearTypes()
{
    if (isSyncing())
        return;
    m_selected.clear();
    Q_EMIT typesChanged();
}

// Makes the run from the types ticked now, in the order of m_types. The run is kept in m_run as
// well as returned, because runChanged() needs it to read the results.
std::shared_ptr<SyncRun> ReconcileController::makeRun(TallyClient tally, QDate from, QDate to)
{
    QList<VoucherType> types;
    for (const VoucherType &type : m_types) {
        if (m_selected.contains(QString::number(*type.id)))
            types.append(type);
    }
    m_run = std::make_shared<ReconcileRun>(&m_backOffice, m_businessKey, std::move(tally), types, from, to);
    // Both flags belong to the run just made and have to be reset with it; a leftover m_shown
    // would keep its results from ever being shown.
    m_began = false;
    m_shown = false;
    // What an earlier run found is not shown beside a new one.
    m_hasResults = false;
    Q_EMIT resultsChanged();
    return m_run;
}

// Shows a run's results once, when it ends. A run that has not begun and one that has ended both
// report that they are not running, so m_began tells them apart: the first call returns with it
// false, the call at the start sets it, and the call at the end gets past the check. m_shown stops
// any further signal from showing the same results again.
void ReconcileController::runChanged()
{
    // (Told once before the run begins, again as it begins, and as it ends.)
    if (!m_run)
        return;
    if (m_run->isRunning()) {
        m_began = true;
        return;
    }
    if (!m_began || m_shown)
        return;
    m_shown = true;
    QList<TypeReconciliation> results;
    // A type for which the run holds no result is left out, so the page lists those that have one.
    for (const std::optional<TypeReconciliation> &result : m_run->results()) {
        if (result)
            results.append(*result);
    }
    detach(show(std::move(results)), &m_feedback);
}

Task<> ReconcileController::show(QList<TypeReconciliation> results)
{
    // The worker gets its own copy of the list, which leaves results free to be moved into
    // m_results afterwards.
    auto preparing = scope()(Worker::run([results] { return ReconcileRows::prepare(results); }));
    ReconcileRows::Table table = co_await preparing;
    m_results = std::move(results);
    m_hasResults = true;
    m_rows.setRows(std::move(table));
    // The new rows go through the filter and search already set, so what the user chose for an
    // earlier run still holds.
    m_rows.applyFilter(m_stateFilter, m_query);
    Q_EMIT resultsChanged();
    Q_EMIT shownChanged();
}

// Adds up each state over all types: 4 in one type and 3 in another give 7. States with a count of
// 0 are listed too, unlike in typeBars(), which leaves them out of a type's parts.
QVariantList ReconcileController::stateCounts() const
{
    QVariantList counts;
    for (int s = 0; s < bookStateCount; ++s) {
        int count = 0;
        for (const TypeReconciliation &result : m_results)
            count += result.counts[s];
        counts.append(QVariantMap{{QStringLiteral("key"), bookStateKey(BookState(s))},
                                  {QStringLiteral("label"), bookStateText(BookState(s))},
                                  {QStringLiteral("count"), count}});
    }
    return counts;
}

QVariantList ReconcileController::typeBars() const
{
    QVariantList bars;
    for (const TypeReconciliation &result : m_results) {
        QVariantList parts;
        for (int s = 0; s < bookStateCount; ++s) {
            if (result.counts[s] > 0)
                parts.append(QVariantMap{{QStringLiteral("key"), bookStateKey(BookState(s))},
                                         {QStringLiteral("label"), bookStateText(BookState(s))},
                                         {QStringLiteral("count"), result.counts[s]}});
        }
        bars.append(QVariantMap{{QStringLiteral("type"), result.type},
                                {QStringLiteral("total"), result.total()},
                                {QStringLiteral("summary"), result.summary()},
                                {QStringLiteral("parts"), parts}});
    }
    return bars;
}

int ReconcileController::reconciledCount() const
{
    int sum = 0;
    for (const TypeReconciliation &result : m_results)
        sum += result.total();
    return sum;
}

int ReconcileController::notInStepCount() const
{
    return static_cast<int>(m_rows.rows().size());
}

QVariantList ReconcileController::stateOptions() const
{
    QVariantList options{
        QVariantMap{{QStringLiteral("value"), QString()}, {QStringLiteral("label"), tr("Every state")}}};
    // Starts at 1, so the first state is not offered as a filter although stateCounts() does count
    // it. The empty value above stands for no narrowing by state.
    for (int s = 1; s < bookStateCount; ++s)
        options.append(QVariantMap{{QStringLiteral("value"), bookStateKey(BookState(s))},
                                   {QStringLiteral("label"), bookStateText(BookState(s))}});
    return options;
}

void ReconcileController::setStateFilter(const QString &state)
{
    m_stateFilter = state;
    m_rows.applyFilter(m_stateFilter, m_query);
    Q_EMIT shownChanged();
}

void ReconcileController::onSearch(const QString &query)
{
    m_query = query;
    m_rows.applyFilter(m_stateFilter, m_query);
    Q_EMIT shownChanged();
}

// Proposes a name made of the two dates in ISO form; a date that is not set leaves its place
// empty, so with neither the name is "reconciliation--.csv". The folder is the home folder when
// there is no documents folder or it does not exist.
QUrl ReconcileController::suggestedFile() const
{
    const QString from = fromDate() ? fromDate()->toString(Qt::ISODate) : QString();
    const QString to = toDate() ? toDate()->toString(Qt::ISODate) : QString();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder + QStringLiteral("/reconciliation-%1-%2.csv").arg(from, to));
}

void ReconcileController::saveCsv(const QUrl &file)
{
    // One save at a time, and none while a new run has taken the earlier results off the page. The
    // URL must be a local file, since save() works with a path.
    if (m_isSaving || !m_hasResults || !file.isLocalFile())
        return;
    detach(save(file.toLocalFile()), &m_feedback);
}

// Writes the CSV on a worker that has its own copies of the results and the path, so m_results may
// be replaced meanwhile. The worker's answer is the error text, and an empty one means the file
// was saved.
Task<> ReconcileController::save(QString path)
{
    m_isSaving = true;
    Q_EMIT savingChanged();
    const CustomSnackBar snack(m_feedback);
    // Written whole or not at all (a save that fails leaves an older file as it was).
    auto writing = scope()(Worker::run([results = m_results, path]() -> QString {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return out.errorString();
        const QByteArray csv = reconciliationCsv(results);
        // After a short write commit() is not reached, and QSaveFile drops what it has written
        // when it goes out of scope.
        if (out.write(csv) != csv.size() || !out.commit())
            return out.errorString();
        return QString();
    }));
    const QString failure = co_await writing;
    m_isSaving = false;
    Q_EMIT savingChanged();
    if (failure.isEmpty())
        snack.success(tr("Saved %1").arg(QFileInfo(path).fileName()), tr("Saved"));
    else
        snack.error(tr("Could not save %1: %2").arg(QFileInfo(path).fileName(), failure), tr("Not saved"));
}
