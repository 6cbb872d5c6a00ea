#pragma once

#include "app/model/voucher.h"
#include "app/routes/route_controller.h"
#include "app/services/tally/tally_client.h"
#include "app/utils/choices.h"
#include "run_outcome.h"
#include "ticked_rows.h"

#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <optional>

class LocalStorageService;
class TallyService;
class UserFeedback;

// What the reviews of one period's vouchers (accounting and stock) have in common: the period and type
// they came with, the ticks, Tally's voucher types for "Send as", and the send — the back office's XML of
// the ticked vouchers, the user's yes, the import, and its result. The port is read at each send, so a
// port changed in Settings counts.
class VoucherReview : public RouteController {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString periodText READ periodText CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(int allCount READ allCount NOTIFY shownChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(QString tallyError READ tallyError NOTIFY tallyChanged)
    Q_PROPERTY(QVariantList tallyTypeOptions READ tallyTypeOptionList NOTIFY tallyChanged)
    Q_PROPERTY(QString sendAsType READ sendAsType WRITE setSendAsType NOTIFY sendAsTypeChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY shownChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    // How the last send (or check) ended, until the next one starts.
    Q_PROPERTY(RunOutcome *lastOutcome READ lastOutcome CONSTANT)

public:
    QString title() const;
    QString periodText() const;
    int shownCount() const { return static_cast<int>(tickedRows().shownCount()); }
    int allCount() const { return static_cast<int>(tickedRows().recordCount()); }
    int selectedCount() const { return static_cast<int>(tickedRows().selectedCount()); }
    bool allSelected() const { return tickedRows().allSelected(); }
    // The ticked ids in the order they were ticked.
    QList<qint64> selectedIds() const { return tickedRows().selectedIds(); }
    QString tallyError() const { return m_tallyError.value_or(QString()); }
    bool hasTallyError() const { return m_tallyError.has_value(); }
    QStringList tallyVoucherTypes() const { return m_tallyVoucherTypes; }
    Choices tallyTypeOptions() const;
    QString sendAsType() const { return m_sendAsType; }
    void setSendAsType(const QString &type);
    QString searchText() const { return m_searchText; }
    bool isSending() const { return m_isSending; }
    QString businessKey() const { return m_businessKey; }
    RunOutcome *lastOutcome() { return &m_lastOutcome; }

    Q_INVOKABLE void toggle(qint64 id);
    Q_INVOKABLE void toggleAt(int row);
    Q_INVOKABLE void toggleAll();

    // Sends the ticked vouchers: asks the back office for their XML under the type chosen in "Send as",
    // asks the user, imports, shows the result. A press while a send (or a check) runs does nothing.
    Task<> sendToTally();
    Q_INVOKABLE void send();

Q_SIGNALS:
    void shownChanged();
    void selectionChanged();
    void tallyChanged();
    void sendAsTypeChanged();
    void isSendingChanged();

protected:
    // untitled: the title when the type has no name.
    VoucherReview(QVariant argument, QString untitled, TallyService &backOffice, LocalStorageService &storage,
                  UserFeedback &feedback, QObject *parent);

    // Takes the period, the type and the business from the screen's argument (its "vouchers" stays in
    // arguments() for the review to take), then asks Tally for its voucher types.
    void onInit() override;

    virtual TickedRows &tickedRows() = 0;
    const TickedRows &tickedRows() const { return const_cast<VoucherReview *>(this)->tickedRows(); }
    // Something else writes the vouchers' statuses now (a check): then a send does not start.
    virtual bool busy() const { return m_isSending; }
    // What the confirmation says of these vouchers; danger: the send may do harm if confirmed blindly
    // (then the question starts on Cancel).
    QString sendQuestion(const QList<qint64> &ids, bool &danger) const;
    // What it says of those Tally is known to hold; empty when none is.
    virtual QString heldQuestion(const QList<qint64> &) const { return {}; }
    // Of these, how many a send Tally never answered left "may be in Tally" (whichever screen sent them).
    virtual int maybeInTally(const QList<qint64> &ids) const;
    // The records of these vouchers (their statuses are cleared once Tally has them) and whether their
    // references go to the back office after the import; none for vouchers that keep no references.
    virtual QList<std::shared_ptr<Voucher>> sentRecords(const QList<qint64> &ids) const;
    virtual bool storesReferences() const { return false; }
    // The sent records' statuses were cleared: draw them again.
    virtual void statusesCleared() {}

    QVariantMap &arguments() { return m_arguments; }
    void setSearchText(const QString &text) { m_searchText = text; }
    void setSending(bool sending);
    // Tally on the port saved last.
    TallyClient tallyClient() const;

    TallyService &m_backOffice; // the back office (formerly m_tally)
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    QString m_businessKey;
    QString m_voucherType;
    QString m_startDate;
    QString m_endDate;
    QString m_voucherTypeText;
    RunOutcome m_lastOutcome;

private:
    Task<> loadTallyTypes();
    QVariantList tallyTypeOptionList() const { return choiceList(tallyTypeOptions()); }

    QVariantMap m_arguments;
    QString m_untitled;
    QStringList m_tallyVoucherTypes;
    std::optional<QString> m_tallyError;
    QString m_sendAsType;
    QString m_searchText;
    bool m_isSending = false;
};
