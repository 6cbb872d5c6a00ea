#pragma once

#include "app/model/sync_row.h"
#include "app/model/voucher_types.h"
#include "app/services/sync/held_vouchers.h"
#include "app/services/sync/voucher_send.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/task_scope.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "app/utils/task.h"

#include <memory>

class TallyService;
class TallyException;

// One run of an automatic sync: a line per voucher type, worked through strictly one request at a time,
// each change to a line reported as it happens. It knows nothing of screens: the sync screens show it, and
// the unattended command drives the very same run.
//
// A run is held by a shared pointer and keeps itself alive while it works (see start), so whoever shows it
// may go away meanwhile. stop() ends it after the step in flight; a write already posted (an import into
// Tally with its reference write-back, an import into the back office) completes first.
class SyncRun : public QObject {
    Q_OBJECT

public:
    ~SyncRun() override;

    const QList<SyncRow> &rows() const { return m_rows; }
    int failedCount() const;
    // Lines that ended without syncing because the back office refused their listing: shown as the
    // back office worded it, they still leave something unsynced.
    int refusedCount() const { return m_refused; }
    bool isRunning() const { return m_running; }
    bool stopRequested() const { return m_stop.stop_requested(); }
    void stop() { m_stop.request_stop(); }
    // The company's sync lock, held until the run ends.
    void holdLock(std::unique_ptr<QLockFile> lock) { m_lock = std::move(lock); }

    // Runs the whole sync; completes when every line has its outcome.
    static Task<> start(std::shared_ptr<SyncRun> run);

    // The line a type whose turn never came (or whose work was cut short) ends with.
    static QString stoppedText();
    static QString skippedText();
    // After Tally took a request and did not answer in time: it is there, but busy.
    static QString unansweredSkippedText();

Q_SIGNALS:
    void rowsReset();
    void rowChanged(int index);
    void runningChanged();

protected:
    SyncRun(QPointer<TallyService> service, QString businessKey, TallyClient tally, QDate from, QDate to,
            QObject *parent = nullptr);

    virtual QStringList labels() const = 0;
    // Runs before the first line; what it throws fails every line with its words.
    virtual Task<> beforeLines() { co_return; }
    // Works one type through; fails with the step's TallyException or back-office error.
    virtual Task<> syncType(int index) = 0;

    void setRow(int index, SyncState state, const QString &detail,
                std::optional<ImportCounts> counts = std::nullopt);
    void noteRefused() { ++m_refused; }
    std::stop_token stopToken() const { return m_stop.get_token(); }
    // A detail that changes often (a count within a type): said at most every 100 ms, and always at the end.
    void setProgress(int index, const QString &what, int done, int total);
    // A back office that has gone (the application is closing) ends the run like a failure.
    TallyService &service() const;

    QPointer<TallyService> m_service;
    QString m_businessKey;
    TallyClient m_tally;
    QDate m_from;
    QDate m_to;

private:
    Task<> execute();
    void stopRemaining(int from);

    QList<SyncRow> m_rows;
    std::unique_ptr<QLockFile> m_lock;
    bool m_running = false;
    int m_refused = 0;
    std::stop_source m_stop;
    QElapsedTimer m_lastProgress;
};

// Sends the back office's vouchers of the period to Tally, one chosen back-office voucher type after the
// other, and (unless the type is an inventory one) stores the references Tally gave them.
class SyncToTallyRun : public SyncRun {
    Q_OBJECT

public:
    SyncToTallyRun(QPointer<TallyService> service, QString businessKey, TallyClient tally,
                   QList<VoucherType> types, QDate from, QDate to, bool saveReferences,
                   QObject *parent = nullptr);

    // The chosen ids' types in the chosen order, the first listed type for each id (the back office may
    // list one twice); ids it no longer lists, and ids chosen twice, drop out.
    static QList<VoucherType> chosenTypes(const QList<VoucherType> &listed, const QStringList &chosenIds);

protected:
    QStringList labels() const override;
    // Nothing is sent to a chosen Tally company that is not loaded.
    Task<> beforeLines() override;
    Task<> syncType(int index) override;

private:
    static QString stepText(SendProgress::Step step, qsizetype count);

    QList<VoucherType> m_types;
    bool m_saveReferences;
};

// Imports Tally's vouchers of the period into the back office, one chosen Tally voucher type after the
// other, each export posted as Tally gave it less the vouchers the back office holds as they are (read
// once a run, from the back office's listings of the period).
class SyncFromTallyRun : public SyncRun {
    Q_OBJECT

public:
    SyncFromTallyRun(QPointer<TallyService> service, QString businessKey, TallyClient tally,
                     QStringList types, QDate from, QDate to, QObject *parent = nullptr);

protected:
    QStringList labels() const override;
    Task<> syncType(int index) override;

private:
    QStringList m_types;
    std::optional<HeldVouchers> m_held;
};
