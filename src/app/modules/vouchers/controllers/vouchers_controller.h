#pragma once

#include "app/model/voucher.h"
#include "app/model/zelvo_users.h"
#include "app/routes/route_controller.h"
#include "app/services/tally_client.h"
#include "app/utils/choices.h"
#include "voucher_rows.h"

#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class LocalStorageService;
class TallyService;
class UserFeedback;

// The accounting vouchers of one period: narrow them by search, staff and presence in Tally, find out
// which ones Tally already holds, and send the ticked ones under their own voucher type or one Tally
// knows, storing the references Tally gave them in the back office.
class VouchersController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString periodText READ periodText CONSTANT)
    Q_PROPERTY(VoucherRows *rows READ rows CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(int allCount READ allCount CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList userOptions READ userOptionList NOTIFY usersChanged)
    Q_PROPERTY(QVariantList inTallyOptions READ inTallyOptionList CONSTANT)
    Q_PROPERTY(QString tallyError READ tallyError NOTIFY tallyChanged)
    Q_PROPERTY(QVariantList tallyTypeOptions READ tallyTypeOptionList NOTIFY tallyChanged)
    Q_PROPERTY(QString staffFilter READ staffFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString inTallyFilter READ inTallyFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString sendAsType READ sendAsType WRITE setSendAsType NOTIFY sendAsTypeChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(QString checkProgress READ checkProgress NOTIFY checkProgressChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)

public:
    VouchersController(QVariant argument, TallyService &tally, LocalStorageService &storage,
                       UserFeedback &feedback, QObject *parent = nullptr);

    void onInit() override;

    QString title() const;
    QString periodText() const;
    VoucherRows *rows() { return &m_rows; }
    int shownCount() const { return static_cast<int>(m_rows.shownCount()); }
    int allCount() const { return static_cast<int>(m_rows.all().size()); }
    int selectedCount() const { return static_cast<int>(m_rows.selectedCount()); }
    bool allSelected() const { return m_rows.allSelected(); }
    // The ticked ids in the order they were ticked.
    QList<qint64> selectedIds() const { return m_rows.selectedIds(); }
    const QList<std::shared_ptr<Voucher>> &allVouchers() const { return m_rows.all(); }
    QList<ZelvoUser> users() const { return m_users; }
    QStringList tallyVoucherTypes() const { return m_tallyVoucherTypes; }
    QString tallyError() const { return m_tallyError.value_or(QString()); }
    bool hasTallyError() const { return m_tallyError.has_value(); }
    QString staffFilter() const { return m_staffFilter; }
    QString inTallyFilter() const { return m_inTallyFilter; }
    QString sendAsType() const { return m_sendAsType; }
    void setSendAsType(const QString &type);
    QString searchText() const { return m_searchText; }
    bool isChecking() const { return m_isChecking; }
    QString checkProgress() const { return m_checkProgress; }
    bool isSending() const { return m_isSending; }
    bool requireDataFromTally() const { return m_requireDataFromTally; }
    Choices userOptions() const;
    Choices tallyTypeOptions() const;

    QCoro::Task<> loadLookups();
    Q_INVOKABLE void onSearch(const QString &text);
    // The drop-downs: each sets its filter ("" when cleared) and filters again.
    Q_INVOKABLE void chooseStaff(const QVariant &id);
    Q_INVOKABLE void chooseInTally(const QVariant &status);
    QCoro::Task<> applyFilters();
    void applyBasicFilters();
    Q_INVOKABLE void toggle(qint64 id);
    Q_INVOKABLE void toggleAt(int row);
    Q_INVOKABLE void toggleAll();
    // Whether every voucher could be checked (yes at once when a check is running already).
    QCoro::Task<bool> checkAllInTally();
    QCoro::Task<> recheck();
    Q_INVOKABLE void check();
    QCoro::Task<> sendToTally();
    // How many of these vouchers the last check found in Tally or carry a Tally reference.
    int heldInTally(const QList<qint64> &ids) const;
    Q_INVOKABLE void send();

Q_SIGNALS:
    void shownChanged();
    void selectionChanged();
    void usersChanged();
    void tallyChanged();
    void filtersChanged();
    void sendAsTypeChanged();
    void isCheckingChanged();
    void checkProgressChanged();
    void isSendingChanged();

private:
    QVariantList userOptionList() const { return choiceList(userOptions()); }
    QVariantList inTallyOptionList() const;
    QVariantList tallyTypeOptionList() const { return choiceList(tallyTypeOptions()); }
    void setChecking(bool checking);
    void setSending(bool sending);
    // Tally on the port saved last: read at each check and send, so a port changed in Settings counts.
    TallyClient tallyClient() const;

    TallyService &m_tally;
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    QVariantMap m_arguments;

    QString m_businessKey;
    QString m_voucherType;
    QString m_startDate;
    QString m_endDate;
    QString m_voucherTypeText;
    bool m_requireDataFromTally = true;

    VoucherRows m_rows;
    TaskProgress m_progress;
    QList<ZelvoUser> m_users;
    QStringList m_tallyVoucherTypes;
    std::optional<QString> m_tallyError;
    QString m_staffFilter;
    QString m_inTallyFilter;
    QString m_sendAsType;
    QString m_searchText;
    bool m_isChecking = false;
    QString m_checkProgress;
    bool m_isSending = false;
};
