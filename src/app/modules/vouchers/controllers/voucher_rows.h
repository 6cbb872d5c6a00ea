#pragma once

#include "app/model/voucher.h"

#include "app/modules/shared/ticked_rows.h"

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

// The vouchers of a review as the list draws them: every voucher once (shared with the presence check,
// so a status it writes shows in its row), the ones the filters let through, and the ticks. Each
// voucher's search text is lower-cased once.
class VoucherRows : public TickedRows {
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

    // The vouchers with what the search looks in, made where the vouchers are made (a worker), so the
    // screen that shows them does no per-voucher work on arrival.
    struct Listing {
        QList<std::shared_ptr<Voucher>> vouchers;
        std::vector<QString> searchText; // per voucher: number, debit and credit names, lower-cased
    };
    static Listing prepare(QList<std::shared_ptr<Voucher>> vouchers);

    explicit VoucherRows(QObject *parent = nullptr);

    void setVouchers(Listing listing);
    void setVouchers(QList<std::shared_ptr<Voucher>> vouchers) { setVouchers(prepare(std::move(vouchers))); }
    const QList<std::shared_ptr<Voucher>> &all() const { return m_all; }
    const std::shared_ptr<Voucher> &shownAt(int row) const { return m_all.at(recordAtRow(row)); }

    // Narrows the list; ticks of vouchers it hides go. True when ticks went.
    bool applyFilters(const Filters &filters);
    // The statuses (or references) of the vouchers changed inside the records.
    void statusesChanged();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    qsizetype recordCount() const override { return m_all.size(); }
    std::optional<qint64> idOf(qsizetype record) const override { return m_all.at(record)->id; }

private:
    QList<std::shared_ptr<Voucher>> m_all;
    std::vector<QString> m_searchText; // Listing::searchText
};
