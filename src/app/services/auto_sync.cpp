/*
 * Runs a sync between the back office and Tally one voucher type at a time, keeping a row with a
 * state and a text for each. execute() builds the rows from labels(), then awaits syncType() for
 * each index in turn, so the two must agree on the order of types. One subclass fetches vouchers
 * as XML and imports them into Tally; the other exports from Tally and uploads. A failure normally
 * costs only its own row, while a stop request or an unreachable Tally ends the loop and marks the
 * remaining rows failed.
 */
#include "auto_sync.h"

#include "api/tally_service.h"
#include "app/model/inventory_vouchers.h"
#include "app/model/voucher.h"
#include "app/utils/formatters.h"
#include "app/utils/json.h"
#include "app/utils/worker.h"
#include "api_exception.h"
#include "tally_client.h"
#include "voucher_checker.h"
#include "voucher_references.h"

#include <QHash>
#include <QSet>

namespace {

// Thrown inside a type's work when the run was asked to stop between two of its steps.
struct RunStopped {};
// Thrown once a type's line is written, when Tally went away during its work: the types after it are skipped.
struct TallyGone {};

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The formatters take a QDateTime, so the date goes in as the first moment of its day in local
// time.
QString dateText(const QDate &date, QString (*format)(const QDateTime &))
{
    return format(date.startOfDay());
}

// What a period's listing of one back-office type came to.
struct Listing {
    bool inventory = false;
    QList<qint64> ids;
    QList<std::shared_ptr<Voucher>> vouchers; // accounting vouchers with an id; none for an inventory type
};

// Called on a worker, so it uses only the JSON it is given and no state of the run. Vouchers
// without an id are dropped, because the XML is requested by id later: from vouchers with ids 7,
// none and 9, ids becomes 7, 9.
Listing readListing(ordered_json data, bool inventory)
{
    Listing listing;
    listing.inventory = inventory;
    if (inventory) {
        for (const InventoryVoucher &voucher : InventoryVoucher::fromListJson(data)) {
            if (voucher.id)
                listing.ids.append(*voucher.id);
        }
        return listing;
    }
    for (Voucher &voucher : Voucher::fromListJson(data)) {
        if (!voucher.id)
            continue;
        listing.ids.append(*voucher.id);
        listing.vouchers.append(std::make_shared<Voucher>(std::move(voucher)));
    }
    return listing;
}

// The import of one type and, when wanted and clean, the reference write-back after it: one step that a
// stop request does not cut in two.
struct Sent {
    TallyImportResult result;
    // Set only when the write-back ran to its end. When this and referencesFailure are both unset,
    // no write-back was attempted.
    std::optional<StoredReferences> references;
    std::optional<QString> referencesFailure;
    bool referencesOffline = false;
};

// An exception from the import passes to the caller, while a failure of the write-back is kept in
// Sent, because the caller must still report vouchers that did reach Tally. The inputs come by
// value, so nothing here reads a member of the run.
QCoro::Task<Sent> importAndStore(TallyClient client, QString xml, QString typeName,
                                 std::optional<QList<std::shared_ptr<Voucher>>> references,
                                 QPointer<TallyService> service, QString businessKey, QPointer<TaskProgress> progress)
{
    Sent sent;
    auto importing = client.import(std::move(xml));
    TallyImportResult result = co_await importing;
    sent.result = std::move(result);
    if (!references || !sent.result.isClean())
        co_return sent;
    try {
        auto storing = storeVoucherReferences(VoucherTallyChecker(client, typeName), service, std::move(businessKey),
                                              std::move(*references), progress);
        StoredReferences stored = co_await storing;
        sent.references = stored;
    } catch (const TallyException &e) {
        sent.referencesFailure = e.message();
        sent.referencesOffline = e.offline();
    } catch (const std::exception &e) {
        sent.referencesFailure = QString::fromUtf8(e.what());
    }
    co_return sent;
}

} // namespace

SyncRun::SyncRun(QPointer<TallyService> service, QString businessKey, int port, QDate from, QDate to, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_businessKey(std::move(businessKey))
    , m_port(port)
    , m_from(from)
    , m_to(to)
{
}

SyncRun::~SyncRun() = default;

QString SyncRun::stoppedText()
{
    return QStringLiteral("Not synced \u2013 the sync was stopped");
}

QString SyncRun::skippedText()
{
    return QStringLiteral("Skipped \u2013 Tally is not reachable");
}

// Stopped and skipped rows count too, since they carry the failed state; empty ones do not.
int SyncRun::failedCount() const
{
    return static_cast<int>(std::count_if(m_rows.cbegin(), m_rows.cend(),
                                          [](const SyncRow &row) { return row.state == SyncState::failed; }));
}

// Asked for again at each use, because the service may be destroyed while the run is suspended.
// The throw then ends the type's work instead of following a null pointer.
TallyService &SyncRun::service() const
{
    if (!m_service)
        throw ApiException(QStringLiteral("The application is closing."));
    return *m_service;
}

// Keeps the label and replaces the rest. The row is stored before the signal, so a listener reads
// the new values; index must be a valid row.
void SyncRun::setRow(int index, SyncState state, const QString &detail)
{
    m_rows[index] = SyncRow{m_rows.at(index).label, state, detail};
    Q_EMIT rowChanged(index);
}

void SyncRun::setProgress(int index, const QString &what, int done, int total)
{
    // Drops an update that comes within 100 ms of the last one shown, unless it completes the
    // count: 40 of 200 arriving 30 ms after 35 of 200 is skipped, while 200 of 200 is shown at
    // once.
    if (done < total && m_lastProgress.isValid() && m_lastProgress.elapsed() < 100)
        return;
    m_lastProgress.start();
    setRow(index, SyncState::running, QStringLiteral("%1 %2 / %3").arg(what).arg(done).arg(total));
}

// Includes from itself, so the running text of an interrupted type is overwritten; rows before it
// keep their outcome.
void SyncRun::stopRemaining(int from)
{
    for (int i = from; i < m_rows.size(); ++i)
        setRow(i, SyncState::failed, stoppedText());
}

// The by-value parameter is stored in the coroutine's frame, which holds a share of the run across
// the waits in execute().
QCoro::Task<> SyncRun::start(std::shared_ptr<SyncRun> run)
{
    // The run lives until its last step, whoever else lets go of it meanwhile.
    auto running = run->execute();
    co_await running;
}

QCoro::Task<> SyncRun::execute()
{
    // A call made while a run is suspended returns at once and leaves its rows alone.
    if (m_running)
        co_return;
    m_rows.clear();
    for (const QString &label : labels())
        m_rows.append(SyncRow{label, SyncState::waiting, QString()});
    Q_EMIT rowsReset();
    m_running = true;
    Q_EMIT runningChanged();

    for (int i = 0; i < m_rows.size(); ++i) {
        // Looked at before each type; syncType() looks again between its own steps and throws
        // RunStopped.
        if (stopRequested()) {
            stopRemaining(i);
            break;
        }
        bool offline = false;
        try {
            auto syncing = syncType(i);
            co_await syncing;
        } catch (const RunStopped &) {
            stopRemaining(i);
            break;
        } catch (const TallyGone &) {
            // The row already has its text at this point, so only the flag is set.
            offline = true;
        } catch (const TallyException &e) {
            setRow(i, SyncState::failed, e.message());
            offline = e.offline();
        } catch (const std::exception &e) {
            setRow(i, SyncState::failed, QString::fromUtf8(e.what()));
        }
        if (offline) {
            // The failed row keeps its own message. With five types and Tally lost at index 1,
            // rows 2, 3 and 4 are marked skipped.
            for (int j = i + 1; j < m_rows.size(); ++j)
                setRow(j, SyncState::failed, skippedText());
            break;
        }
    }
    // Stops and failures handled above come through here too. m_lock is reset before
    // runningChanged goes out, so listeners find it already given up.
    m_lock.reset();
    m_running = false;
    Q_EMIT runningChanged();
}

// --- To Tally ---

SyncToTallyRun::SyncToTallyRun(QPointer<TallyService> service, QString businessKey, int port, QList<VoucherTypes> types,
                               QDate from, QDate to, bool saveReferences, QObject *parent)
    : SyncRun(std::move(service), std::move(businessKey), port, from, to, parent)
    , m_types(std::move(types))
    , m_saveReferences(saveReferences)
{
}

// Returns types in the order of chosenIds, each id at most once. Unlisted ids are ignored, types
// without an id cannot be chosen, and the first of several entries with the same id wins: listed
// 3, 5, 5 with chosen 5, 9, 3, 5 gives the first 5, then 3.
QList<VoucherTypes> SyncToTallyRun::chosenTypes(const QList<VoucherTypes> &listed, const QStringList &chosenIds)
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

QStringList SyncToTallyRun::labels() const
{
    QStringList labels;
    // A type without a name still gets an empty label, so row indexes keep matching m_types.
    for (const VoucherTypes &type : m_types)
        labels.append(type.name.value_or(QString()));
    return labels;
}

// Takes one type from its listing through the XML to the import and the references. Each early
// return has written the row's outcome first; an exception leaves the row to execute(), apart from
// TallyGone, which is thrown after the row is written.
QCoro::Task<> SyncToTallyRun::syncType(int index)
{
    const VoucherTypes type = m_types.at(index);
    const QString typeId = type.id ? QString::number(*type.id) : QString();
    const QString typeName = type.name.value_or(QString());
    const QString from = dateText(m_from, &Fmt::apiDate);
    const QString to = dateText(m_to, &Fmt::apiDate);
    const TallyClient client(m_port);

    setRow(index, SyncState::running, QStringLiteral("Fetching from ZELVO\u2026"));
    auto fetching = service().getVouchers(typeId, from, to, m_businessKey);
    ordered_json reply = co_await fetching;
    // A refusal ends the type as empty, not failed, so it does not raise failedCount().
    if (const std::optional<QString> refusal = TallyService::listingRefused(reply, QStringLiteral("No vouchers in this period"))) {
        setRow(index, SyncState::empty, *refusal);
        co_return;
    }
    const ordered_json &inventoryFlag = member(reply, "is_inventory");
    // Anything but a JSON true means an accounting listing. The value is copied here because
    // inventoryFlag refers into reply, which is moved from below.
    const bool inventory = inventoryFlag.is_boolean() && inventoryFlag.get<bool>();
    // Data that is not an array becomes an empty one and ends below as no vouchers. It has to be
    // taken out before the rest of reply is given to Worker::dispose().
    ordered_json data = member(reply, "data").is_array() ? std::move(reply["data"]) : ordered_json::array();
    Worker::dispose(std::move(reply));
    // The lambda is mutable so that it can move its captured data into readListing() instead of
    // copying it.
    auto reading = Worker::run([data = std::move(data), inventory]() mutable { return readListing(std::move(data), inventory); });
    Listing listing = co_await reading;
    if (listing.ids.isEmpty()) {
        setRow(index, SyncState::empty, QStringLiteral("No vouchers in this period"));
        co_return;
    }
    if (stopRequested())
        throw RunStopped{};

    setRow(index, SyncState::running, QStringLiteral("Preparing %1 vouchers\u2026").arg(listing.ids.size()));
    auto preparing = service().getVoucherXml(typeId, from, to, m_businessKey, listing.ids, QString());
    QString xml = co_await preparing;
    if (isBlank(xml)) {
        setRow(index, SyncState::failed, QStringLiteral("ZELVO returned an empty file"));
        co_return;
    }
    // The last point where this type heeds a stop: once sending starts, the import and its
    // write-back run through.
    if (stopRequested())
        throw RunStopped{};

    setRow(index, SyncState::running, QStringLiteral("Sending to Tally\u2026"));
    std::optional<QList<std::shared_ptr<Voucher>>> references;
    // Otherwise references stays unset and importAndStore() ends after the import; an inventory
    // listing carries no vouchers to write back.
    if (!inventory && m_saveReferences)
        references = std::move(listing.vouchers);
    // Said only if the import is clean and the references are wanted: then the look-up reports here.
    TaskProgress progress;
    // progress lives in this coroutine's frame, which lasts beyond the wait for sending, and
    // importAndStore() gets only a QPointer to it.
    connect(&progress, &TaskProgress::progressed, this, [this, index](int done, int total) {
        setProgress(index, QStringLiteral("Saving Tally references\u2026"), done, total);
    });
    auto sending = importAndStore(client, std::move(xml), typeName, std::move(references), m_service, m_businessKey,
                                  QPointer<TaskProgress>(&progress));
    const Sent sent = co_await sending;

    const TallyImportResult &result = sent.result;
    if (!result.isClean()) {
        // Unread, the import may still have happened: say what to do before the next run.
        QString detail = result.understood ? result.summary()
                                           : QStringLiteral("Tally sent an unexpected reply, so the result could not "
                                                            "be confirmed. Check Tally before sending again.");
        if (!result.lineErrors.isEmpty())
            detail += QStringLiteral(" \u2013 ") + result.lineErrors.first();
        setRow(index, SyncState::failed, detail);
        co_return;
    }
    if (sent.referencesFailure) {
        // The vouchers are in Tally: the line must not read like a failed import (a second run would
        // create them twice).
        setRow(index, SyncState::failed,
               QStringLiteral("Sent to Tally (%1), but references not saved: %2").arg(result.summary(), *sent.referencesFailure));
        if (sent.referencesOffline)
            throw TallyGone{};
        co_return;
    }
    QString detail = result.summary();
    // The row still ends as done, since the vouchers are in Tally. A sharedGuid of 1 gives "1
    // reference not saved", 3 gives "3 references not saved".
    if (sent.references && sent.references->sharedGuid > 0) {
        const int left = sent.references->sharedGuid;
        detail += QStringLiteral(" \u2013 %1 %2 not saved: Tally gave the same GUID to another voucher (the same number "
                                 "on the same day)")
                      .arg(left)
                      .arg(left == 1 ? QStringLiteral("reference") : QStringLiteral("references"));
    }
    setRow(index, SyncState::done, detail);
}

// --- From Tally ---

SyncFromTallyRun::SyncFromTallyRun(QPointer<TallyService> service, QString businessKey, int port, QStringList types,
                                   QDate from, QDate to, QObject *parent)
    : SyncRun(std::move(service), std::move(businessKey), port, from, to, parent)
    , m_types(std::move(types))
{
}

// The same strings serve as row labels and as the type passed to the export.
QStringList SyncFromTallyRun::labels() const
{
    return m_types;
}

// Exports one type, then uploads its text in a single request. The text is either moved into that
// upload or, when there is nothing to send or a stop was asked for, handed to Worker::dispose(). A
// stop is heeded only between the two steps, so an upload that has begun is awaited to its end.
QCoro::Task<> SyncFromTallyRun::syncType(int index)
{
    const QString type = m_types.at(index);
    const TallyClient client(m_port);

    setRow(index, SyncState::running, QStringLiteral("Reading from Tally\u2026"));
    // A reply without vouchers that is one of Tally's refusals (no company open) fails with Tally's words.
    auto exporting = client.exportVoucherRegister(m_from, m_to, type);
    TallyClient::VoucherExport exported = co_await exporting;
    if (exported.count == 0) {
        Worker::dispose(std::move(exported.text));
        setRow(index, SyncState::empty, QStringLiteral("No vouchers in this period"));
        co_return;
    }
    if (stopRequested()) {
        Worker::dispose(std::move(exported.text));
        throw RunStopped{};
    }
    const qsizetype count = exported.count;
    setRow(index, SyncState::running, QStringLiteral("Importing %1 into ZELVO\u2026").arg(count));
    auto importing = service().importVouchers(m_businessKey, QString(), std::move(exported.text));
    co_await importing;
    // The number is the export's own count, the same one shown while importing.
    setRow(index, SyncState::done, QStringLiteral("%1 imported").arg(count));
}
