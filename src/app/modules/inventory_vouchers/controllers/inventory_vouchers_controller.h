#pragma once

#include "app/model/inventory_vouchers.h"
#include "app/routes/route_controller.h"
#include "app/utils/choices.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class LocalStorageService;
class TallyService;
class UserFeedback;

// The stock vouchers the search lets through, with whether each is ticked. Rows are made only for what
// the list draws, so a period of 50,000 vouchers costs nothing up front.
class StockVoucherRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the stock voucher review")

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        DateRole,
        FromRole,
        ToRole,
        SourceAmountRole,
        DestinationAmountRole,
        HasIdRole,
        SelectedRole
    };

    explicit StockVoucherRows(const QSet<qint64> &selected, QObject *parent = nullptr);

    void setShown(QList<InventoryVoucher> shown);
    const QList<InventoryVoucher> &shown() const { return m_shown; }
    // The ticks changed: every drawn row reads its own again.
    void selectionChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const QSet<qint64> &m_selected;
    QList<InventoryVoucher> m_shown;
};

// The stock vouchers of one period: search, tick, and send the ticked ones to Tally under their own
// voucher type or one Tally knows.
class InventoryVouchersController : public RouteController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its binding")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString periodText READ periodText CONSTANT)
    Q_PROPERTY(StockVoucherRows *rows READ rows CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(int allCount READ allCount CONSTANT)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(QString tallyError READ tallyError NOTIFY tallyChanged)
    Q_PROPERTY(QVariantList tallyTypeOptions READ tallyTypeOptionList NOTIFY tallyChanged)
    Q_PROPERTY(QString sendAsType READ sendAsType WRITE setSendAsType NOTIFY sendAsTypeChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY shownChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)

public:
    InventoryVouchersController(QVariant argument, TallyService &tally, LocalStorageService &storage,
                                UserFeedback &feedback, QObject *parent = nullptr);

    void onInit() override;

    QString title() const;
    QString periodText() const;
    StockVoucherRows *rows() { return &m_rows; }
    int shownCount() const { return static_cast<int>(m_rows.shown().size()); }
    int allCount() const { return static_cast<int>(m_allVouchers.size()); }
    int selectedCount() const { return static_cast<int>(m_selectedOrder.size()); }
    bool allSelected() const;
    QString tallyError() const { return m_tallyError.value_or(QString()); }
    bool hasTallyError() const { return m_tallyError.has_value(); }
    QStringList tallyVoucherTypes() const { return m_tallyVoucherTypes; }
    QString sendAsType() const { return m_sendAsType; }
    void setSendAsType(const QString &type);
    QString searchText() const { return m_searchText; }
    bool isSending() const { return m_isSending; }
    QString businessKey() const { return m_businessKey; }
    // The ticked ids in the order they were ticked.
    QList<qint64> selectedIds() const { return m_selectedOrder; }
    Choices tallyTypeOptions() const;

    QCoro::Task<> loadTallyTypes();
    Q_INVOKABLE void onSearch(const QString &text);
    Q_INVOKABLE void toggle(qint64 id);
    Q_INVOKABLE void toggleAt(int row);
    Q_INVOKABLE void toggleAll();
    QCoro::Task<> sendToTally();
    Q_INVOKABLE void send();

Q_SIGNALS:
    void shownChanged();
    void selectionChanged();
    void tallyChanged();
    void sendAsTypeChanged();
    void isSendingChanged();

private:
    QVariantList tallyTypeOptionList() const;
    void select(qint64 id);
    void clearSelection();
    void setSending(bool sending);

    TallyService &m_tally;
    LocalStorageService &m_storage;
    UserFeedback &m_feedback;
    QVariantMap m_arguments;

    QString m_businessKey;
    QString m_voucherType;
    QString m_startDate;
    QString m_endDate;
    QString m_voucherTypeText;
    QList<InventoryVoucher> m_allVouchers;
    QSet<qint64> m_selected;
    QList<qint64> m_selectedOrder;
    StockVoucherRows m_rows;
    QStringList m_tallyVoucherTypes;
    std::optional<QString> m_tallyError;
    QString m_sendAsType;
    QString m_searchText;
    bool m_isSending = false;
};
