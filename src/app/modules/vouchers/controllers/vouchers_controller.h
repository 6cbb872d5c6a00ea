#pragma once

#include "app/model/voucher.h"
#include "app/model/zelvo_users.h"
#include "app/modules/shared/voucher_review.h"
#include "app/utils/choices.h"
#include "voucher_rows.h"

#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <optional>

class LocalStorageService;
class TallyService;
class UserFeedback;

// The accounting vouchers of one period: narrow them by search, staff and presence in Tally, find out
// which ones Tally already holds, and send the ticked ones under their own voucher type or one Tally
// knows, storing the references Tally gave them in the back office.
class VouchersController : public VoucherReview {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(VoucherRows *rows READ rows CONSTANT)
    Q_PROPERTY(QVariantList userOptions READ userOptionList NOTIFY usersChanged)
    Q_PROPERTY(QVariantList inTallyOptions READ inTallyOptionList CONSTANT)
    Q_PROPERTY(QString staffFilter READ staffFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString inTallyFilter READ inTallyFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(QString checkProgress READ checkProgress NOTIFY checkProgressChanged)
    Q_PROPERTY(bool isStoppingCheck READ isStoppingCheck NOTIFY isCheckingChanged)

public:
    // A list view pays once, the first time the rows it drew go and come (its delegates put aside and
    // taken up again): about as much as a keystroke again. For a long list that is paid this long after
    // its rows first arrive, while the user looks at them, rather than on the first key of a search.
    static constexpr int warmUpDelayMs = 150;
    static constexpr qsizetype warmUpRows = 2000;

    VouchersController(QVariant argument, TallyService &backOffice, LocalStorageService &storage,
                       UserFeedback &feedback, QObject *parent = nullptr);

    void onInit() override;

    VoucherRows *rows() { return &m_rows; }
    const QList<std::shared_ptr<Voucher>> &allVouchers() const { return m_rows.all(); }
    QList<ZelvoUser> users() const { return m_users; }
    QString staffFilter() const { return m_staffFilter; }
    QString inTallyFilter() const { return m_inTallyFilter; }
    bool isChecking() const { return m_isChecking; }
    bool isStoppingCheck() const { return m_isChecking && m_checkStop.stop_requested(); }
    QString checkProgress() const { return m_checkProgress; }
    bool requireDataFromTally() const { return m_requireDataFromTally; }
    Choices userOptions() const;

    Task<> takeVouchers(QList<std::shared_ptr<Voucher>> vouchers);
    Task<> loadUsers();
    Q_INVOKABLE void onSearch(const QString &text);
    // The drop-downs: each sets its filter ("" when cleared) and filters again.
    Q_INVOKABLE void chooseStaff(const QVariant &id);
    Q_INVOKABLE void chooseInTally(const QVariant &status);
    Task<> applyFilters();
    void applyBasicFilters();
    // Whether every voucher could be checked (yes at once when a check is running already).
    Task<bool> checkAllInTally();
    // Forgets the statuses and checks every voucher again.
    Task<> recheck();
    Q_INVOKABLE void check();
    // Ends a running check after the question in flight; the vouchers not reached keep their status.
    Q_INVOKABLE void stopCheck();
    // How many of these vouchers the last check found in Tally or carry a Tally reference.
    int heldInTally(const QList<qint64> &ids) const;

Q_SIGNALS:
    void usersChanged();
    void filtersChanged();
    void isCheckingChanged();
    void checkProgressChanged();

protected:
    TickedRows &tickedRows() override { return m_rows; }
    // A send writes the statuses of what it sent, and so does a check: never both at once.
    bool busy() const override { return isSending() || m_isChecking; }
    QString heldQuestion(const QList<qint64> &ids) const override;
    QList<std::shared_ptr<Voucher>> sentRecords(const QList<qint64> &ids) const override;
    bool storesReferences() const override { return m_requireDataFromTally; }
    void statusesCleared() override;
    // Of these, how many a send left "may be in Tally" (see Voucher::maybeInTally) and no reference or
    // check says are there.
    int maybeInTally(const QList<qint64> &ids) const override;

private:
    QVariantList userOptionList() const { return choiceList(userOptions()); }
    QVariantList inTallyOptionList() const;
    void setChecking(bool checking);

    bool m_requireDataFromTally = true;
    VoucherRows m_rows;
    TaskProgress m_progress;
    QList<ZelvoUser> m_users;
    QString m_staffFilter;
    QString m_inTallyFilter;
    bool m_isChecking = false;
    std::stop_source m_checkStop;
    QString m_checkProgress;
};
