/*
 * Runs one sync in either direction between ZELVO and Tally, one voucher type at a time, and keeps
 * a row per type with its state and text. The shared part builds the rows from labels(), awaits
 * beforeLines() once, then awaits syncType(i) for each row in order; the two subclasses supply
 * those steps for sending to Tally and importing from it. A row index is also the index into the
 * subclass's type list, so labels() must give exactly one entry per type. Steps report through
 * setRow and setProgress, and leave early by throwing: the kind of exception decides whether only
 * this type fails, the rest are skipped, or the run counts as stopped.
 */
#include "app/services/sync/auto_sync.h"

#include "app/model/inventory_vouchers.h"
#include "app/model/voucher.h"
#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/net/writes_in_flight.h"
#include "app/services/sync/voucher_send.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/formatters.h"
#include "app/utils/json.h"
#include "app/utils/worker.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

namespace {

// Thrown inside a type's work when the run was asked to stop between two of its steps.
struct RunStopped {};
// Thrown once a type's line is written, when Tally went away during its work: the types after it are skipped.
struct TallyGone {};

// The formatters take a QDateTime, so the date becomes the first moment of that day in local time.
// startOfDay also copes with days on which a clock change removes midnight.
QString dateText(const QDate &date, QString (*format)(const QDateTime &))
{
    return format(date.startOfDay());
}

// Joins the pieces of a line's detail that are there with " · ".
QString joined(std::initializer_list<QString> pieces)
{
    // Empty pieces are dropped before joining, so no separator dangles: a text and an empty string
    // give just the text.
    QStringList present;
    for (const QString &piece : pieces) {
        if (!piece.isEmpty())
            present.append(piece);
    }
    return present.join(QStringLiteral(" \u00B7 "));
}

} // namespace

SyncRun::SyncRun(QPointer<TallyService> service, QString businessKey, TallyClient tally, QDate from, QDate to,
                 QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_businessKey(std::move(businessKey))
    , m_tally(std::move(tally))
    , m_from(from)
    , m_to(to)
{
}

SyncRun::~SyncRun() = default;

QString SyncRun::stoppedText()
{
    return tr("Not synced \u2013 the sync was stopped");
}

QString SyncRun::skippedText()
{
    return tr("Skipped \u2013 Tally is not reachable");
}

QString SyncRun::unansweredSkippedText()
{
    return tr("Skipped \u2013 Tally did not answer");
}

// Stopped and skipped rows are stored as failed too, so they count here; rows marked attention or
// empty do not.
int SyncRun::failedCount() const
{
    return static_cast<int>(std::count_if(m_rows.cbegin(), m_rows.cend(),
                                          [](const SyncRow &row) { return row.state == SyncState::failed; }));
}

// The QPointer turns null when the service is destroyed, which can happen while a step is
// suspended. Call this again after each co_await instead of keeping the reference.
TallyService &SyncRun::service() const
{
    if (!m_service)
        throw ApiException(tr("The application is closing."));
    return *m_service;
}

void SyncRun::setRow(int index, SyncState state, const QString &detail, std::optional<ImportCounts> counts)
{
    // The whole row is replaced and only the label is carried over, so counts from an earlier call
    // vanish unless they are passed again.
    m_rows[index] = SyncRow{m_rows.at(index).label, state, detail, counts};
    Q_EMIT rowChanged(index);
}

// Updates closer than 100 ms to the last one shown are dropped so that a fast loop does not flood
// the screen. 3 of 50 arriving 40 ms after 2 of 50 is lost, while 50 of 50 passes because done is
// no longer below total.
void SyncRun::setProgress(int index, const QString &what, int done, int total)
{
    if (done < total && m_lastProgress.isValid() && m_lastProgress.elapsed() < 100)
        return;
    m_lastProgress.start();
    setRow(index, SyncState::running, QStringLiteral("%1 %2 / %3").arg(what).arg(done).arg(total));
}

// Includes the row at the given index: with five rows and 2 passed, rows 2, 3 and 4 are
// overwritten and rows 0 and 1 keep their results.
void SyncRun::stopRemaining(int from)
{
    for (int i = from; i < m_rows.size(); ++i)
        setRow(i, SyncState::failed, stoppedText());
}

// The pointer is taken by value so that the coroutine's frame owns a share of the run. With a
// reference, the run could be destroyed while execute() is suspended.
Task<> SyncRun::start(std::shared_ptr<SyncRun> run)
{
    // The run lives until its last step, whoever else lets go of it meanwhile.
    auto running = run->execute();
    co_await running;
}

Task<> SyncRun::execute()
{
    // A second call during a run returns before touching the rows, which the first call is still
    // filling.
    if (m_running)
        co_return;
    m_rows.clear();
    m_refused = 0;
    for (const QString &label : labels())
        m_rows.append(SyncRow{label, SyncState::waiting, QString(), std::nullopt});
    Q_EMIT rowsReset();
    m_running = true;
    Q_EMIT runningChanged();
    // However the run ends, even by something no line expects (detach says that to the user), it ends:
    // the lock goes and the screen stops saying "syncing".
    const auto ending = qScopeGuard([this] {
        // Rows that already have a result keep it. This catches what the handlers below let
        // through, such as an exception not derived from std::exception.
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).state == SyncState::waiting || m_rows.at(i).state == SyncState::running)
                setRow(i, SyncState::failed, stoppedText());
        }
        // The lock and the flag are cleared before the signal, so a listener that starts another
        // run at once finds both free.
        m_lock.reset();
        m_running = false;
        Q_EMIT runningChanged();
    });

    // A failure in beforeLines() concerns every type. Its text is kept here, written on all rows
    // by the first loop, and keeps the second loop from starting.
    std::optional<QString> refused;
    try {
        auto preparing = beforeLines();
        co_await preparing;
    } catch (const TallyException &e) {
        refused = e.message();
    } catch (const ReadAbandoned &) { // the program is stopping
        stopRemaining(0);
        co_return;
    } catch (const std::exception &e) {
        refused = QString::fromUtf8(e.what());
    }
    for (int i = 0; refused && i < m_rows.size(); ++i)
        setRow(i, SyncState::failed, *refused);

    for (int i = 0; !refused && i < m_rows.size(); ++i) {
        if (stopRequested()) {
            stopRemaining(i);
            break;
        }
        bool offline = false;
        bool unanswered = false;
        // RunStopped and TallyGone have no base class, so the std::exception handler would not
        // catch them and they would escape the loop. The more specific handlers must stay ahead of
        // the general one, since the first match wins.
        try {
            auto syncing = syncType(i);
            co_await syncing;
        } catch (const RunStopped &) {
            stopRemaining(i);
            break;
        } catch (const SendStopped &) {
            stopRemaining(i);
            break;
        } catch (const ReadAbandoned &) { // the program is stopping and ended what this step was reading
            stopRemaining(i);
            break;
        } catch (const TallyGone &) {
            // The step has already written its own row, so only the rows after it are changed.
            offline = true;
        } catch (const TallyException &e) {
            setRow(i, SyncState::failed, e.message());
            // Only offline ends the loop; unanswered merely selects the wording for the skipped
            // rows.
            offline = e.offline();
            // Reached, and silent past the deadline: not "unreachable".
            unanswered = e.unanswered() || e.message().startsWith(QLatin1String("Tally did not answer"));
        } catch (const std::exception &e) {
            // Any other error costs this type alone, and the loop goes on with the next.
            setRow(i, SyncState::failed, QString::fromUtf8(e.what()));
        }
        if (offline) {
            for (int j = i + 1; j < m_rows.size(); ++j)
                setRow(j, SyncState::failed, unanswered ? unansweredSkippedText() : skippedText());
            break;
        }
    }
}

// --- To Tally ---

SyncToTallyRun::SyncToTallyRun(QPointer<TallyService> service, QString businessKey, TallyClient tally,
                               QList<VoucherType> types, QDate from, QDate to, bool saveReferences,
                               QObject *parent)
    : SyncRun(std::move(service), std::move(businessKey), std::move(tally), from, to, parent)
    , m_types(std::move(types))
    , m_saveReferences(saveReferences)
{
}

// The result follows the order of chosenIds, not of the list. Unknown ids are ignored and repeats
// collapse: with listed ids 3, 5, 5 and chosen 5, 9, 3, 5, the result is the first type with id 5,
// then type 3. A type without an id can't be chosen.
QList<VoucherType> SyncToTallyRun::chosenTypes(const QList<VoucherType> &listed, const QStringList &chosenIds)
{
    QHash<QString, qsizetype> firstWithId;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (!listed.at(i).id)
            continue;
        const QString id = QString::number(*listed.at(i).id);
        if (!firstWithId.contains(id))
            firstWithId.insert(id, i);
    }
    QList<VoucherType> chosen;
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
    // A type without a name still gets an empty label; leaving it out would shift every later row
    // against m_types.
    for (const VoucherType &type : m_types)
        labels.append(type.name.value_or(QString()));
    return labels;
}

// Checked once for the whole run: an exception here puts the same message on every row and no type
// is tried.
Task<> SyncToTallyRun::beforeLines()
{
    auto checking = m_tally.checkCompanyLoaded();
    co_await checking;
}

Task<> SyncToTallyRun::syncType(int index)
{
    const VoucherType type = m_types.at(index);
    SendOrder order{.service = m_service,
                    .businessKey = m_businessKey,
                    .typeId = type.id ? QString::number(*type.id) : QString(),
                    .typeName = type.name.value_or(QString()),
                    .from = dateText(m_from, &Fmt::apiDate),
                    .to = dateText(m_to, &Fmt::apiDate),
                    .stockGroupId = {},
                    .sendAs = {},
                    .storeReferences = m_saveReferences,
                    .refusedWords = tr("No vouchers in this period")};
    const TallyClient client = m_tally;

    // Lives in the coroutine's frame across both awaits below, as each is handed its address. The
    // connections end with it, so no late signal can overwrite the final row.
    SendProgress progress;
    connect(&progress, &SendProgress::entered, this, [this, index](SendProgress::Step step, qsizetype count) {
        setRow(index, SyncState::running, stepText(step, count));
    });
    connect(&progress.checking, &TaskProgress::progressed, this, [this, index](int done, int total) {
        setProgress(index, stepText(SendProgress::Step::checking, 0), done, total);
    });
    connect(&progress.saving, &TaskProgress::progressed, this, [this, index](int done, int total) {
        setProgress(index, tr("Saving Tally references\u2026"), done, total);
    });

    auto preparing = prepareSend(client, std::move(order), stopToken(), &progress);
    PreparedSend prepared = co_await preparing;
    switch (prepared.state) {
    case PreparedSend::State::refused:
        noteRefused();
        setRow(index, SyncState::attention, prepared.refusal);
        co_return;
    case PreparedSend::State::nothingListed:
        setRow(index, SyncState::empty, tr("No vouchers in this period"));
        co_return;
    case PreparedSend::State::nothingReturned:
        setRow(index, SyncState::failed, tr("ZELVO returned an empty file"));
        co_return;
    // allHeld is not an end: it goes on to sendPrepared like ready, and the outcome's imported
    // flag picks the wording afterwards.
    case PreparedSend::State::allHeld:
    case PreparedSend::State::ready:
        break;
    }

    auto sending = sendPrepared(client, std::move(prepared), &progress);
    const SendOutcome outcome = co_await sending;
    const SentToTally &sent = outcome.sent;
    // Nothing was imported in this case. The row is still done, unless storing the references
    // failed.
    if (!outcome.imported) {
        const QString all = tr("All %1 already in Tally").arg(outcome.listed);
        if (sent.referencesFailure)
            setRow(index, SyncState::failed,
                   tr("%1, but references not saved: %2").arg(all, *sent.referencesFailure));
        else
            setRow(index, SyncState::done, joined({all, sent.references.leftOutText()}));
        co_return;
    }

    const TallyImportResult &result = sent.result;
    if (!result.isClean()) {
        // Unread, the import may still have happened: say what to do before the next run.
        QString detail = result.understood
                             ? outcome.summary()
                             : QStringLiteral("Tally sent an unexpected reply, so the result could not "
                                              "be confirmed. Check Tally before sending again.");
        if (!result.lineErrors.isEmpty())
            detail += QStringLiteral(" \u2013 ") + result.lineErrors.first();
        if (const QString notSaved = outcome.notSavedText(); !notSaved.isEmpty())
            detail += QStringLiteral(" \u2013 ") + notSaved;
        // The row is written before TallyGone is thrown, because the handler in execute() leaves
        // this row alone.
        setRow(index, SyncState::failed, detail);
        if (sent.referencesOffline)
            throw TallyGone{};
        co_return;
    }
    if (sent.referencesFailure) {
        // The vouchers are in Tally: the line must not read like a failed import (the next run leaves them
        // out and stores their references then).
        setRow(index, SyncState::failed,
               tr("Sent to Tally (%1), but references not saved: %2")
                   .arg(outcome.summary(), *sent.referencesFailure));
        if (sent.referencesOffline)
            throw TallyGone{};
        co_return;
    }
    QString detail = outcome.summary();
    if (const QString notSaved = sent.references.leftOutText(); !notSaved.isEmpty())
        detail += QStringLiteral(" \u2013 ") + notSaved;
    setRow(index, SyncState::done, detail);
}

// The count matters only for preparing, where %n also selects the plural form; other steps ignore
// it.
QString SyncToTallyRun::stepText(SendProgress::Step step, qsizetype count)
{
    switch (step) {
    case SendProgress::Step::listing:
        return tr("Fetching from ZELVO\u2026");
    case SendProgress::Step::checking:
        return tr("Checking Tally\u2026");
    case SendProgress::Step::savingHeld:
        return tr("Saving Tally references\u2026");
    case SendProgress::Step::preparing:
        return tr("Preparing %n voucher(s)\u2026", "", static_cast<int>(count));
    case SendProgress::Step::sending:
        return tr("Sending to Tally\u2026");
    }
    return QString();
}

// --- From Tally ---

SyncFromTallyRun::SyncFromTallyRun(QPointer<TallyService> service, QString businessKey, TallyClient tally,
                                   QStringList types, QDate from, QDate to, QObject *parent)
    : SyncRun(std::move(service), std::move(businessKey), std::move(tally), from, to, parent)
    , m_types(std::move(types))
{
}

QStringList SyncFromTallyRun::labels() const
{
    return m_types;
}

// Reads one type's vouchers from Tally, removes those ZELVO already holds, and posts the rest.
// Each exit before the post hands the large text to Worker::dispose.
Task<> SyncFromTallyRun::syncType(int index)
{
    const QString type = m_types.at(index);
    const TallyClient client = m_tally;

    setRow(index, SyncState::running, tr("Reading from Tally\u2026"));
    // A reply without vouchers that is one of Tally's refusals (no company open) fails with Tally's words.
    auto exporting = client.exportVoucherRegister(m_from, m_to, type);
    TallyClient::VoucherExport exported = co_await exporting;
    if (exported.count == 0) {
        Worker::dispose(std::move(exported.text));
        setRow(index, SyncState::empty, tr("No vouchers in this period"));
        co_return;
    }
    if (stopRequested()) {
        Worker::dispose(std::move(exported.text));
        throw RunStopped{};
    }
    // Only what the back office lacks, or holds in an older version, is posted: a second run, or a run
    // after vouchers went from the back office to Tally, posts nothing twice.
    if (!m_held) {
        setRow(index, SyncState::running, tr("Checking what ZELVO holds\u2026"));
        auto reading = HeldVouchers::read(m_service, m_businessKey, m_from, m_to, stopToken());
        HeldVouchers held = co_await reading;
        m_held = std::move(held);
    }
    // The closure owns the text and a copy of the held vouchers, so the work uses nothing of the
    // run itself. It is mutable because the text is moved out again.
    auto selecting = Worker::run([text = std::move(exported.text), held = *m_held]() mutable {
        return leaveOutHeld(std::move(text), held);
    });
    ExportSelection selection = co_await selecting;
    // If 3 of 12 vouchers are new, kept is 3 and leftOut is 9.
    const ImportCounts counts{selection.kept, selection.leftOut};
    // Vouchers existed but none needs posting, so the row is done with its counts, unlike the
    // empty row for a period without vouchers.
    if (selection.kept == 0) {
        Worker::dispose(std::move(selection.text));
        setRow(index, SyncState::done, selection.heldText(), counts);
        co_return;
    }
    // The last point at which a stop is honoured; once the post has begun it is awaited to its
    // end.
    if (stopRequested()) {
        Worker::dispose(std::move(selection.text));
        throw RunStopped{};
    }
    setRow(index, SyncState::running, tr("Importing %1 into ZELVO\u2026").arg(selection.kept));
    // Must exist before the import starts, and is held until the coroutine leaves this scope, also
    // when the import throws.
    const WritesInFlight::Guard writing; // a write into the books: a stopping program waits for it
    auto importing = service().importVouchers(m_businessKey, QString(), std::move(selection.text));
    co_await importing;
    setRow(index, SyncState::done, selection.importedText(), counts);
}
