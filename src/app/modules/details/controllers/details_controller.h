#pragma once

#include "app/modules/shared/run_outcome.h"

#include "app/utils/period.h"

#include "app/model/stock_group.h"
#include "app/model/voucher_types.h"
#include "app/routes/route_controller.h"
#include "app/services/tally/tally_import_result.h"
#include "app/utils/choices.h"

#include <QDate>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <optional>

// Forward declarations are enough, since this header only names these classes as references.
class LocalStorageService;
class Navigator;
class TallyService;
class UserFeedback;

// The Send-to-Tally form of one company: picks a voucher type, a stock group and a period, then opens
// the period's vouchers for review or sends the whole period to Tally.
class DetailsController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(QVariantList voucherOptions READ voucherOptionList NOTIFY listsChanged)
    Q_PROPERTY(QVariantList stockGroupOptions READ stockGroupOptionList NOTIFY listsChanged)
    Q_PROPERTY(QVariant voucherTypeId READ voucherTypeIdValue WRITE chooseVoucherType NOTIFY formChanged)
    Q_PROPERTY(QString stockGroupId READ stockGroupId WRITE chooseStockGroup NOTIFY formChanged)
    Q_PROPERTY(QDate fromDate READ fromDateValue NOTIFY formChanged)
    Q_PROPERTY(QDate toDate READ toDateValue NOTIFY formChanged)
    Q_PROPERTY(bool hasFromDate READ hasFromDate NOTIFY formChanged)
    Q_PROPERTY(bool hasToDate READ hasToDate NOTIFY formChanged)
    Q_PROPERTY(QVariant lastResult READ lastResultValue NOTIFY lastResultChanged)
    // How the last "Send all" ended, until the next one starts.
    Q_PROPERTY(RunOutcome *lastOutcome READ lastOutcome CONSTANT)

public:
    // A choice's value is an id as decimal text.
    using Options = Choices;

    // What a fetch works on: taken when it starts, so a form changed while the back office answers
    // changes neither the request nor what is shown or confirmed afterwards.
    struct Selection {
        // Decimal text, compared as text with the values of voucherOptions().
        QString voucherTypeId;
        QString voucherTypeText;
        // Empty when the fetch is not limited to one stock group.
        QString stockGroupId;
        // Both dates are taken after validate() has found the period whole.
        QDate from;
        QDate to;
    };

    DetailsController(QString businessKey, TallyService &backOffice, LocalStorageService &storage,
                      UserFeedback &feedback, Navigator &navigator, QObject *parent = nullptr);

    void onInit() override;

    bool isLoading() const { return m_isLoading; }
    QString loadError() const { return m_loadError; }
    bool isFetching() const { return m_isFetching; }
    bool isSending() const { return m_isSending; }
    const QList<VoucherType> &voucherTypes() const { return m_voucherTypes; }
    const QList<StockGroup> &stockGroups() const { return m_stockGroups; }
    std::optional<QString> voucherTypeId() const { return m_voucherTypeId; }
    QString stockGroupId() const { return m_stockGroupId; }
    std::optional<QDate> fromDate() const { return m_period.from; }
    std::optional<QDate> toDate() const { return m_period.to; }
    const std::optional<TallyImportResult> &lastResult() const { return m_lastResult; }
    RunOutcome *lastOutcome() { return &m_lastOutcome; }

    // Built anew from the loaded lists on each call, so the options need no updating of their own.
    Options voucherOptions() const;
    Options stockGroupOptions() const;

    // Started by onInit() and reload(), which do not wait for it; its failures end up in
    // loadError().
    Task<> load();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void setFrom(QDate date);
    Q_INVOKABLE void setTo(QDate date);
    // Clears a date (the form itself always has both; the checks allow for none).
    void clearDates();
    void setVoucherTypeId(std::optional<QString> id);
    // Gives the text to show the user, or nothing when the form can be used.
    std::optional<QString> validate() const;
    QString voucherTypeText() const;

    // Both coroutines report a bad form themselves, so callers need not validate first; view() and
    // sendAll() start them without waiting.
    Task<> viewVouchers();
    Task<> sendAllToTally();
    Q_INVOKABLE void view();
    Q_INVOKABLE void sendAll();

Q_SIGNALS:
    void isLoadingChanged();
    void loadErrorChanged();
    void isFetchingChanged();
    void isSendingChanged();
    void listsChanged();
    void formChanged();
    void lastResultChanged();

private:
    // Private, yet usable as property accessors, because the code that moc generates belongs to
    // the class.
    QVariantList voucherOptionList() const;
    QVariantList stockGroupOptionList() const;
    QVariant voucherTypeIdValue() const;
    void chooseVoucherType(const QVariant &id);
    void chooseStockGroup(const QString &id);
    QDate fromDateValue() const { return m_period.fromValue(); }
    QDate toDateValue() const { return m_period.toValue(); }
    bool hasFromDate() const { return m_period.from.has_value(); }
    bool hasToDate() const { return m_period.to.has_value(); }
    QVariant lastResultValue() const;

    Selection selection() const;
    // These setters pair each change with its signal; a member written directly would leave the
    // view showing the old value.
    void setFetching(bool fetching);
    void setSending(bool sending);
    void setLastResult(std::optional<TallyImportResult> result);

    QString m_businessKey;
    TallyService &m_backOffice; // the back office (formerly m_tally)
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    RunOutcome m_lastOutcome;
    Navigator &m_navigator;

    // True from the start, so the view does not show empty lists as loaded before the first
    // answer.
    bool m_isLoading = true;
    // Empty when the last load succeeded or one is under way.
    QString m_loadError;
    bool m_isFetching = false;
    bool m_isSending = false;
    // Both lists change only when a load gets both answers.
    QList<VoucherType> m_voucherTypes;
    QList<StockGroup> m_stockGroups;
    // Unset means that nothing is chosen, which validate() refuses.
    std::optional<QString> m_voucherTypeId;
    // Empty means all stock groups and is a valid choice, so this needs no optional.
    QString m_stockGroupId;
    Period m_period;
    // Set once a confirmed import is answered; emptied by reset() and just before the next import.
    std::optional<TallyImportResult> m_lastResult;
};
