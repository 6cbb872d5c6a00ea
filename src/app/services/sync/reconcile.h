#pragma once

#include "app/model/voucher_types.h"
#include "app/services/sync/auto_sync.h"
#include "app/services/tally/book_vouchers.h"
#include "app/services/tally/presence.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Where a voucher stands between the back office's books and Tally's.
enum class BookState { inStep, differs, changedInTally, goneFromTally, notInTally, onlyInTally };
inline constexpr int bookStateCount = 6;
// "In step", "Differs", …, as the screen and the command line say it.
QString bookStateText(BookState state);
// The same within a sentence: "in step", "changed in Tally".
QString bookStateWords(BookState state);
// "in-step", "differs", … for machines (JSON, the screen's chips).
QString bookStateKey(BookState state);

// One field that does not agree, with both values as plain text ("2360.00", "2024-06-10"); an empty
// value: that side has none (a ledger line only one side has).
struct FieldDifference {
    enum class Kind { text, date, amount, quantity };
    Kind kind = Kind::text;
    QString field; // "Date", "Amount of Sales Account", "Quantity of Cotton Fabric (Main Location)"
    QString zelvo;
    QString tally;

    // "Amount of Sales Account: 2,360.00 in ZELVO, 2,630.00 in Tally"
    QString describe() const;
};

struct ReconciledVoucher {
    BookState state = BookState::inStep;
    QString type; // the back-office voucher type the voucher was reconciled under
    QString number;
    QDate date;
    std::optional<qint64> zelvoId; // none: only in Tally
    QString tallyGuid;             // Tally's, or the one the back office stores
    std::optional<qint64> storedAlterId;
    std::optional<qint64> tallyAlterId;
    QList<FieldDifference> differences;
    // Only in Tally: its amounts and inventory lines against nothing in ZELVO, for the table of fields.
    QList<FieldDifference> tallyOnly;

    // What the table's last column says: the differences, or why the state is what it is.
    QString detail() const;
};

// One voucher type's reconciliation: how many vouchers stand in each state, and each one not in step.
struct TypeReconciliation {
    QString type;
    std::array<int, bookStateCount> counts{};
    QList<ReconciledVoucher> notInStep;

    int total() const;
    int count(BookState state) const { return counts[static_cast<int>(state)]; }
    // "12 in step · 1 differs · 2 not in Tally"
    QString summary() const;
};

// The GUIDs the back office stores that the period's Tally vouchers do not carry: moved to another
// period or type in Tally, or gone from it.
QStringList guidsNotAmong(const PeriodListing &listing, const QList<BookVoucher> &tally);

// Matches a type's back-office vouchers to Tally's, by the stored GUID first, else by the narration the
// send gives them ("type-number", letter case aside) on their date, and compares each pair as a person
// would: date, voucher type, number, each ledger's amount, each inventory line. zelvoXml: the XML the
// back office sends for the listing's vouchers (matched to them by date and number); tally: Tally's
// vouchers of the type in the period; elsewhere: Tally's vouchers found by a stored GUID outside them.
// Linear in the vouchers (one hash look-up each).
TypeReconciliation reconcileType(const QString &typeName, const PeriodListing &listing,
                                 const QList<BookVoucher> &zelvoXml, const QList<BookVoucher> &tally,
                                 const QList<BookVoucher> &elsewhere);

// The vouchers not in step as CSV: UTF-8 with a byte-order mark, one line per differing field (one for a
// voucher without any), amounts as plain decimals, dates as yyyy-MM-dd.
QByteArray reconciliationCsv(const QList<TypeReconciliation> &types);
QByteArray reconciliationCsvHeader();
QByteArray reconciliationCsvLines(const ReconciledVoucher &voucher);

// Reads a period's vouchers from both sides, one chosen back-office voucher type after the other, and
// reconciles them. It only reads: nothing is posted to Tally or the back office, no reference is stored.
class ReconcileRun : public SyncRun {
    Q_OBJECT

public:
    ReconcileRun(QPointer<TallyService> service, QString businessKey, TallyClient tally,
                 QList<VoucherType> types, QDate from, QDate to, QObject *parent = nullptr);

    // One per type, in order, once its line has ended with a reconciliation (empty for a line that failed).
    const QList<std::optional<TypeReconciliation>> &results() const { return m_results; }
    // Vouchers not in step over every type reconciled.
    int notInStepCount() const;

    static constexpr int guidsPerRequest = 200;

protected:
    QStringList labels() const override;
    Task<> beforeLines() override;
    Task<> syncType(int index) override;

private:
    QList<VoucherType> m_types;
    QList<std::optional<TypeReconciliation>> m_results;
};
