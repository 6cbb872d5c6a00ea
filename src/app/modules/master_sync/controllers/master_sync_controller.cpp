/*
 * Fetches the back office's masters and Tally's, compares them on a worker and uploads the ticked
 * ones one after another. load() fetches, exports, links and compares in that order, stores the
 * links found by name, then hands the finished table to m_rows and applies the current filter.
 * sendSelected() works from a snapshot of the ticks, notes a state per name in m_rows and ends
 * with a fresh load(). m_isLoading and m_isSending hold off reload(), and m_isSending a second
 * send as well. The chooser at the end pushes one of two routes.
 */
#include "master_sync_controller.h"

#include "app/utils/detached.h"

#include "app/routes/app_routes.h"
#include "app/routes/navigator.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/choices.h"
#include "app/utils/snack_bar.h"
#include "app/utils/worker.h"

namespace {

// Reduces ledgers or items to the three fields the comparison uses. A record without a name gets
// an empty one; a missing GUID stays missing, which is what marks the master for linkByName().
template <typename Record> QList<ZelvoMaster> mastersOf(const QList<Record> &records)
{
    QList<ZelvoMaster> masters;
    masters.reserve(records.size());
    for (const Record &record : records)
        masters.append({record.name.value_or(QString()), record.tallyGuid, record.tallyAlterId});
    return masters;
}

// The way back from mastersOf(): sets name, GUID and alter ID and leaves the rest of each record
// as constructed.
template <typename Record> QList<Record> linkRecords(const QList<ZelvoMaster> &linked)
{
    QList<Record> records;
    records.reserve(linked.size());
    for (const ZelvoMaster &master : linked) {
        Record record;
        record.name = master.name;
        record.tallyGuid = master.tallyGuid;
        record.tallyAlterId = master.tallyAlterId;
        records.append(std::move(record));
    }
    return records;
}

// What a load works out off the GUI thread: the back-office masters linked by name, and the rows.
struct Comparison {
    // The masters linkByName() changed, not all that were fetched; empty when nothing was linked.
    QList<ZelvoMaster> linked;
    MasterRows::Table table;
};

} // namespace

// The kind given here picks the service calls, the wording and the opening filter. Nothing is
// fetched until onInit().
MasterSyncController::MasterSyncController(TallyMasterKind kind, QString businessKey,
                                           TallyService &backOffice, LocalStorageService &storage,
                                           UserFeedback &feedback, QObject *parent)
    : RouteController(parent)
    , m_kind(kind)
    , m_businessKey(std::move(businessKey))
    , m_backOffice(backOffice)
    , m_storage(storage)
    , m_feedback(feedback)
    , m_lastOutcome(feedback)
{
    // Ledgers open on what is new or changed; stock items on everything.
    m_filter.pendingStatus = kind == TallyMasterKind::ledger ? QStringLiteral("yes") : QString();
}

void MasterSyncController::onInit()
{
    // Not through reload(): m_isLoading is true from construction, so reload() would return
    // without loading.
    detach(load(), &m_feedback);
}

QString MasterSyncController::plural() const
{
    return m_kind == TallyMasterKind::ledger ? QStringLiteral("ledgers") : QStringLiteral("items");
}

QVariantList MasterSyncController::showOptions() const
{
    return choiceList({{QString(), tr("Everything")},
                       {QStringLiteral("yes"), tr("New or changed")},
                       {QStringLiteral("no"), tr("Up to date")}});
}

Task<QList<ZelvoMaster>> MasterSyncController::fetchZelvo()
{
    if (m_kind == TallyMasterKind::ledger) {
        auto fetching = scope()(m_backOffice.getZelvoLedgers(m_businessKey));
        const QList<Ledger> ledgers = co_await fetching;
        co_return mastersOf(ledgers);
    }
    auto fetching = scope()(m_backOffice.getZelvoItems(m_businessKey));
    const QList<Item> items = co_await fetching;
    co_return mastersOf(items);
}

// Tells the back office which GUIDs were found by name, so that a later load can match on them. It
// handles a failed request itself, so load() goes on to show the table either way.
Task<> MasterSyncController::storeLinks(QList<ZelvoMaster> linked)
{
    if (linked.isEmpty())
        co_return;
    try {
        if (m_kind == TallyMasterKind::ledger) {
            auto storing =
                scope()(m_backOffice.updateZelvoLedgerGuid(m_businessKey, linkRecords<Ledger>(linked)));
            co_await storing;
        } else {
            auto storing =
                scope()(m_backOffice.updateZelvoItemGuid(m_businessKey, linkRecords<Item>(linked)));
            co_await storing;
        }
    } catch (const std::exception &e) {
        // The comparison goes on with the links; the user learns the back office did not keep them.
        CustomSnackBar(m_feedback).error(errorText(e), tr("Links not saved in ZELVO"));
    }
}

Task<> MasterSyncController::load()
{
    m_isLoading = true;
    m_loadError.reset();
    Q_EMIT isLoadingChanged();
    // Ticks and upload states go before the first wait, so they are gone even when this load
    // fails. That is why sendSelected() copies the states before it calls load().
    m_rows.clearSelection();
    m_rows.clearResults();
    Q_EMIT selectionChanged();
    const TallyClient client = m_storage.tallyClient(m_businessKey); // the port saved last, read at each load
    try {
        auto fetching = fetchZelvo();
        QList<ZelvoMaster> zelvo = co_await fetching;
        auto exporting = scope()(client.exportMasters(m_kind));
        QList<TallyMasterEntry> tally = co_await exporting;
        // Runs off the GUI thread, so both lists are moved in and nothing of the controller is
        // touched. It is mutable because linkByName() writes into zelvo and tally is moved on to
        // compare().
        auto comparing = scope()(Worker::run([zelvo = std::move(zelvo), tally = std::move(tally)]() mutable {
            Comparison comparison;
            // The index views the strings held by tally. It still fits in prepare() because
            // compare() moves those entries into the rows; a copy that let the originals go would
            // leave it dangling.
            mastercompare::NameIndex names = mastercompare::indexNames(tally);
            // Linking has to come before compare(), which matches by GUID. A lone back-office
            // "Cash" without a GUID takes the GUID and alter ID of Tally's "Cash", say 7, and its
            // row then comes out as up to date, 7 against 7.
            for (const qsizetype i : mastercompare::linkByName(zelvo, tally, names))
                comparison.linked.append(zelvo.at(i));
            comparison.table =
                MasterRows::prepare(mastercompare::compare(zelvo, std::move(tally)), std::move(names));
            return comparison;
        }));
        Comparison comparison = co_await comparing;
        // Stored before the table is shown, so the page stays in its loading state until the back
        // office has answered.
        auto storing = storeLinks(std::move(comparison.linked));
        co_await storing;
        // Reached when fetch, export and comparison have all succeeded. After an error in one of
        // them the earlier rows stay listed, with m_loadError set beside them.
        m_rows.setRows(std::move(comparison.table));
        applyFilter();
    } catch (const TallyException &e) {
        m_loadError = e.message();
    } catch (const std::exception &e) {
        m_loadError = errorText(e);
    }
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
}

void MasterSyncController::reload()
{
    if (!m_isLoading && !m_isSending)
        detach(load(), &m_feedback);
}

// Runs after each change of filter or search and after each new table. Both signals are needed:
// narrowing the list also drops the ticks of names it hides, so the selected count can change with
// it.
void MasterSyncController::applyFilter()
{
    m_rows.applyFilter(m_filter);
    Q_EMIT shownChanged();
    Q_EMIT selectionChanged();
}

void MasterSyncController::setFilter(const QVariant &status)
{
    // An invalid or null value from QML becomes the empty status, which lets everything through.
    m_filter.pendingStatus = status.isValid() && !status.isNull() ? status.toString() : QString();
    applyFilter();
}

void MasterSyncController::onSearch(const QString &text)
{
    m_filter.query = text;
    applyFilter();
}

void MasterSyncController::toggle(const QString &name)
{
    m_rows.toggle(name);
    Q_EMIT selectionChanged();
}

void MasterSyncController::toggleAt(int row)
{
    // The row is a position in the filtered list and may be stale by the time the call arrives;
    // one out of range is ignored. The tick itself is kept by name.
    if (row >= 0 && row < m_rows.shownCount())
        toggle(m_rows.shownAt(row).entry.name().toString());
}

void MasterSyncController::toggleAll()
{
    m_rows.toggleAll();
    Q_EMIT selectionChanged();
}

void MasterSyncController::send()
{
    detach(sendSelected(), &m_feedback);
}

// Uploads the ticked masters in the order they were ticked. m_isSending is set before the first
// wait, so a second call made while this one is waiting returns at once.
Task<> MasterSyncController::sendSelected()
{
    const CustomSnackBar snack(m_feedback);
    if (m_isSending)
        co_return;
    if (m_rows.selectedCount() == 0) {
        snack.error(tr("Tick the %1 you want to send.").arg(plural()), tr("Nothing selected"));
        co_return;
    }
    m_lastOutcome.clear();
    // What this run sends; ticks changed meanwhile count for the next one.
    const QList<QString> names = m_rows.selectedNames();
    // Seeded with the ticked names, so a single pass over the rows fills in their entries: 3 ticks
    // among 5000 rows take 5000 lookups in a hash of 3, without copying a row's name for the
    // lookup.
    QHash<QString, TallyMasterEntry> xmlOf;
    for (const QString &name : names)
        xmlOf.insert(name, {});
    for (const MasterRow &row : m_rows.rows()) {
        const auto held = xmlOf.find(mastercompare::lookUp(row.entry.name()));
        if (held != xmlOf.end())
            *held = row.entry; // the later of two with one name wins
    }
    m_rows.clearResults();
    m_isSending = true;
    Q_EMIT isSendingChanged();

    const qsizetype total = names.size();
    qsizetype sent = 0;
    for (qsizetype i = 0; i < total; ++i) {
        m_progressText = tr("Sending %1 of %2\u2026").arg(i + 1).arg(total);
        Q_EMIT progressChanged();
        const QString &name = names.at(i);
        const auto xml = xmlOf.constFind(name);
        if (xml == xmlOf.cend() || xml->xml().isEmpty())
            continue;
        m_rows.setState(name, SyncState::running);
        // Holds the reason when an upload did not go through, whether the service returned it or
        // threw; without a value the master was accepted. A failure is noted on its name and the
        // loop goes on with the next.
        std::optional<QString> failure;
        try {
            const QString text = QString::fromUtf8(xml->xml());
            auto uploading =
                scope()(m_kind == TallyMasterKind::ledger ? m_backOffice.sendLedger(m_businessKey, text)
                                                          : m_backOffice.sendItem(m_businessKey, text));
            std::optional<QString> refused = co_await uploading;
            failure = std::move(refused);
        } catch (const std::exception &e) {
            failure = errorText(e);
        }
        if (failure) {
            m_rows.setState(name, SyncState::failed, *failure);
        } else {
            m_rows.setState(name, SyncState::done);
            ++sent;
        }
    }
    m_isSending = false;
    Q_EMIT isSendingChanged();

    if (sent == total) {
        m_lastOutcome.success(m_kind == TallyMasterKind::ledger
                                  ? tr("%n ledger(s) sent to ZELVO.", "", static_cast<int>(sent))
                                  : tr("%n item(s) sent to ZELVO.", "", static_cast<int>(sent)),
                              tr("Sent"));
    } else {
        // The first error in tick order stands for the run. With 3 ticked and the second one
        // refused, sent is 2, the title reads "1 of 3 failed" and the text is the second one's
        // error.
        QString first;
        for (const QString &name : names) {
            if (const QString error = m_rows.error(name); !error.isEmpty()) {
                first = error;
                break;
            }
        }
        m_lastOutcome.error(first, tr("%1 of %2 failed").arg(total - sent).arg(total));
    }
    // The reload clears the results; the run's are put back so the rows still show them.
    const QHash<QString, SyncState> states = m_rows.states();
    const QHash<QString, QString> errors = m_rows.errors();
    auto reloading = load();
    co_await reloading;
    m_rows.restoreResults(states, errors);
}

MasterFromTallyController::MasterFromTallyController(QString businessKey, Navigator &navigator,
                                                     QObject *parent)
    : RouteController(parent)
    , m_businessKey(std::move(businessKey))
    , m_navigator(navigator)
{
}

// Hands the business key on as the route argument, which the binding of the opened page expects.
void MasterFromTallyController::goToSync(const QString &key)
{
    if (key == QLatin1String("item"))
        m_navigator.push(Routes::itemFromTally, m_businessKey);
    else if (key == QLatin1String("ledger"))
        m_navigator.push(Routes::ledgerFromTally, m_businessKey);
}
