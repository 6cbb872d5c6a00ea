#pragma once

#include "app/utils/period.h"

#include "app/routes/route_controller.h"
#include "app/services/sync/auto_sync.h"

#include <QDate>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class LocalStorageService;
class Navigator;
class TallyService;
class UserFeedback;

// What both automatic syncs share: the period, the start, and the run's lines as the screen shows them.
// The run itself is a SyncRun; leaving the screen stops it after the step in flight.
class AutoSyncController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(QDate fromDate READ fromDateValue NOTIFY datesChanged)
    Q_PROPERTY(QDate toDate READ toDateValue NOTIFY datesChanged)
    Q_PROPERTY(bool hasFromDate READ hasFromDate NOTIFY datesChanged)
    Q_PROPERTY(bool hasToDate READ hasToDate NOTIFY datesChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY syncingChanged)
    Q_PROPERTY(bool hasRun READ hasRun NOTIFY syncingChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY syncingChanged)
    Q_PROPERTY(bool wasStopped READ wasStopped NOTIFY syncingChanged)
    Q_PROPERTY(QVariantList rows READ rowList NOTIFY rowsChanged)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY rowsChanged)
    Q_PROPERTY(int attentionCount READ attentionCount NOTIFY rowsChanged)
    Q_PROPERTY(int typeCount READ typeCount NOTIFY typesChanged)
    Q_PROPERTY(QString periodSubtitle READ periodSubtitle NOTIFY typesChanged)
    // The Tally company (and port) the run works with, as saved in Settings.
    Q_PROPERTY(QString tallyDestination READ tallyDestination NOTIFY destinationChanged)

public:
    AutoSyncController(QString businessKey, TallyService &backOffice, LocalStorageService &storage,
                       UserFeedback &feedback, Navigator &navigator, QObject *parent = nullptr);
    ~AutoSyncController() override;

    void onInit() override;
    void onClose() override;

    std::optional<QDate> fromDate() const { return m_period.from; }
    std::optional<QDate> toDate() const { return m_period.to; }
    bool isSyncing() const { return m_run && m_run->isRunning(); }
    bool hasRun() const { return m_run != nullptr; }
    QList<SyncRow> rows() const { return m_run ? m_run->rows() : QList<SyncRow>(); }
    int failedCount() const { return m_run ? m_run->failedCount() : 0; }
    // Lines the back office refused to list: nothing was synced for them.
    int attentionCount() const { return m_run ? m_run->refusedCount() : 0; }
    bool isStopping() const { return isSyncing() && m_run->stopRequested(); }
    bool wasStopped() const { return m_run && !m_run->isRunning() && m_run->stopRequested(); }
    virtual int typeCount() const = 0;

    Q_INVOKABLE void setFrom(QDate date);
    Q_INVOKABLE void setTo(QDate date);
    // The "Start sync" / "Sync again" button.
    Q_INVOKABLE void processSync();
    // The "Stop" button: the step in flight completes, the lines after it are marked stopped.
    Q_INVOKABLE void stopSync();
    Q_INVOKABLE void openSettings();
    // Reads the Tally company and port again (back from Settings).
    Q_INVOKABLE void refreshDestination();
    QString tallyDestination() const { return m_destination; }

Q_SIGNALS:
    void datesChanged();
    void syncingChanged();
    void rowsChanged();
    void typesChanged();
    void destinationChanged();

protected:
    // "sent" or "synced", for the period's subtitle.
    virtual QString typesVerb() const = 0;
    // "To Tally: %1" or "From Tally: %1".
    virtual QString destinationWords() const = 0;
    virtual std::shared_ptr<SyncRun> makeRun(TallyClient tally, QDate from, QDate to) = 0;

    QString m_businessKey;
    TallyService &m_backOffice; // the back office (formerly m_tally)
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    Navigator &m_navigator;

private:
    QDate fromDateValue() const { return m_period.fromValue(); }
    QDate toDateValue() const { return m_period.toValue(); }
    bool hasFromDate() const { return m_period.from.has_value(); }
    bool hasToDate() const { return m_period.to.has_value(); }
    QVariantList rowList() const;
    QString periodSubtitle() const;
    QString m_destination;

    Period m_period;
    std::shared_ptr<SyncRun> m_run;
};
