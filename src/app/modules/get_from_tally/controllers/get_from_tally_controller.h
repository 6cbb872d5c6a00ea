#pragma once

#include "app/modules/shared/run_outcome.h"
#include "app/utils/period.h"

#include <stop_token>

#include "app/model/voucher_types.h"
#include "app/routes/route_controller.h"
#include "app/services/sync/zelvo_imports.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/choices.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <optional>

class LocalStorageService;
class TallyService;
class UserFeedback;

// Imports one Tally voucher type's vouchers of a period into the back office: Tally's export goes there
// as it came, once counted and confirmed.
class GetFromTallyController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString tallyError READ tallyError NOTIFY errorsChanged)
    Q_PROPERTY(QString zelvoError READ zelvoError NOTIFY errorsChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY isBusyChanged)
    // How the last import ended, shown on the page until the next one starts.
    Q_PROPERTY(RunOutcome *lastOutcome READ lastOutcome CONSTANT)
    // While Tally's vouchers are being read (nothing is written yet), the user may stop.
    Q_PROPERTY(bool canStop READ canStop NOTIFY isBusyChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isBusyChanged)
    Q_PROPERTY(QVariantList tallyOptions READ tallyOptionList NOTIFY listsChanged)
    Q_PROPERTY(QVariantList zelvoOptions READ zelvoOptionList NOTIFY listsChanged)
    Q_PROPERTY(QVariant tallyType READ tallyTypeValue NOTIFY formChanged)
    Q_PROPERTY(QString zelvoTypeId READ zelvoTypeId NOTIFY formChanged)
    Q_PROPERTY(QDate fromDate READ fromDateValue NOTIFY formChanged)
    Q_PROPERTY(QDate toDate READ toDateValue NOTIFY formChanged)
    Q_PROPERTY(bool hasFromDate READ hasFromDate NOTIFY formChanged)
    Q_PROPERTY(bool hasToDate READ hasToDate NOTIFY formChanged)

public:
    GetFromTallyController(QString businessKey, TallyService &backOffice, LocalStorageService &storage,
                           UserFeedback &feedback, QObject *parent = nullptr);

    void onInit() override;

    bool isLoading() const { return m_isLoading; }
    QString tallyError() const { return m_tallyError.value_or(QString()); }
    QString zelvoError() const { return m_zelvoError.value_or(QString()); }
    bool isBusy() const { return m_isBusy; }
    QString statusText() const { return m_statusText; }
    RunOutcome *lastOutcome() { return &m_lastOutcome; }
    QString outcomeKind() const { return m_lastOutcome.kind(); }
    QString outcome() const { return m_lastOutcome.message(); }
    bool canStop() const { return m_isBusy && m_reading; }
    bool isStopping() const { return m_isBusy && m_reading && m_stopRead.stop_requested(); }
    QStringList tallyTypes() const { return m_tallyTypes; }
    std::optional<QString> tallyType() const { return m_tallyType; }
    QString zelvoTypeId() const { return m_zelvoTypeId; }
    std::optional<QDate> fromDate() const { return m_period.from; }
    std::optional<QDate> toDate() const { return m_period.to; }
    Choices tallyOptions() const;
    Choices zelvoOptions() const;

    Task<> load();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void chooseTallyType(const QVariant &name);
    Q_INVOKABLE void chooseZelvoType(const QVariant &id);
    Q_INVOKABLE void setFrom(QDate date);
    Q_INVOKABLE void setTo(QDate date);
    Task<> getFromTally();
    Q_INVOKABLE void start();
    // Ends the reading from Tally; an import into ZELVO already posted runs to its end.
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void isLoadingChanged();
    void errorsChanged();
    void isBusyChanged();
    void listsChanged();
    void formChanged();

private:
    Task<> loadTally(TallyClient client);
    Task<> loadZelvo();
    QVariantList tallyOptionList() const { return choiceList(tallyOptions()); }
    QVariantList zelvoOptionList() const { return choiceList(zelvoOptions()); }
    QVariant tallyTypeValue() const { return m_tallyType ? QVariant(*m_tallyType) : QVariant(); }
    QDate fromDateValue() const { return m_period.fromValue(); }
    QDate toDateValue() const { return m_period.toValue(); }
    bool hasFromDate() const { return m_period.from.has_value(); }
    bool hasToDate() const { return m_period.to.has_value(); }
    // Says how an import ended: in a notification, and on the page until the next one.
    void setOutcome(const QString &kind, const QString &title, const QString &message);
    void setBusy(bool busy, const QString &status = {});
    // The user stopped the reading: nothing was imported.
    void stoppedReading();
    // Shows the import that an earlier visit posted as running, until it ends.
    Task<> awaitImport();
    void tell(const ZelvoImports::Outcome &outcome);

    QString m_businessKey;
    TallyService &m_backOffice; // the back office (formerly m_tally)
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    RunOutcome m_lastOutcome;

    bool m_isLoading = true;
    std::optional<QString> m_tallyError;
    std::optional<QString> m_zelvoError;
    bool m_isBusy = false;
    QString m_statusText;
    bool m_reading = false;
    std::stop_source m_stopRead;
    QStringList m_tallyTypes;
    QList<VoucherType> m_zelvoTypes;
    std::optional<QString> m_tallyType;
    QString m_zelvoTypeId;
    Period m_period;
};
