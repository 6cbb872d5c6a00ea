#pragma once

#include "app/model/voucher.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

// The vouchers of a review as the list draws them: every voucher once (shared with the presence check,
// so a status it writes shows in its row), the ones the filters let through, and the ticks. Filtering
// and ticking are linear in the vouchers with nothing searched per row: each voucher's search text is
// lower-cased once, ticks are a set with their order kept beside it, and a tick or a status redraws
// rows with dataChanged, never by resetting the model.
class VoucherRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the voucher review")

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        DateRole,
        DebitRole,
        CreditRole,
        AmountRole,
        StaffRole,
        StatusRole,
        HasIdRole,
        SelectedRole
    };

    // What the list is narrowed by: a staff id ("" for all), a search (as typed) and the presence
    // status (none for any; a voucher not yet checked passes neither yes nor no).
    struct Filters {
        QString staffId;
        QString search;
        std::optional<bool> inTally;
    };

    explicit VoucherRows(QObject *parent = nullptr);

    void setVouchers(QList<std::shared_ptr<Voucher>> vouchers);
    const QList<std::shared_ptr<Voucher>> &all() const { return m_all; }
    qsizetype shownCount() const { return static_cast<qsizetype>(m_shown.size()); }
    const std::shared_ptr<Voucher> &shownAt(qsizetype row) const
    {
        return m_all.at(m_shown.at(static_cast<std::size_t>(row)));
    }

    // Narrows the list; ticks of vouchers it hides go. True when ticks went.
    bool applyFilters(const Filters &filters);

    // Ticks in the order they were made.
    QList<qint64> selectedIds() const { return m_order; }
    qsizetype selectedCount() const { return m_order.size(); }
    bool isSelected(qint64 id) const { return m_selected.contains(id); }
    bool allSelected() const;
    void toggle(qint64 id);
    void toggleAll();
    // Takes these ticks away (those sent), keeping any made meanwhile.
    void unselect(const QList<qint64> &ids);
    // The statuses (or references) of these vouchers, or of all, changed inside the records.
    void statusesChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void rowsChanged(const QList<int> &roles);
    void rowOfIdChanged(qint64 id);

    QList<std::shared_ptr<Voucher>> m_all;
    std::vector<QString>
        m_searchText;               // per voucher: number, debit and credit names, lower-cased, joined by \n
    std::vector<qsizetype> m_shown; // indexes into m_all, in its order
    QHash<qint64, qsizetype> m_rowOfId; // of the shown vouchers
    QSet<qint64> m_selected;
    QList<qint64> m_order;
};
