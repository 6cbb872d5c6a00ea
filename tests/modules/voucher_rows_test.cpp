/*
 * Checks two list models, one for accounting vouchers held by shared pointer and one for stock
 * vouchers held by value, by loading a small fixed list and comparing rows, ticks and emitted
 * signals after each step. The steps within a test build on one another: ticks left by one call
 * are the starting point of the next, so reordering them changes the expected values. Ticks are
 * addressed by voucher id, whereas the signals and role lookups speak of rows in the currently
 * narrowed list.
 */
#include "app/modules/inventory_vouchers/controllers/inventory_vouchers_controller.h"
#include "app/modules/vouchers/controllers/voucher_rows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// A null id makes a voucher that is listed but cannot be ticked. Leaving out inTally gives a third
// state, neither yes nor no.
std::shared_ptr<Voucher> voucher(std::optional<qint64> id, const QString &number, const QString &debit,
                                 const QString &credit, qint64 userId, std::optional<bool> inTally = {})
{
    auto v = std::make_shared<Voucher>();
    v->id = id;
    v->voucherNumber = number;
    // The ledger needs a value before its name can be reached through the arrow on the next line.
    v->debitLedger = VoucherLedger{};
    v->debitLedger->name = debit;
    v->creditLedger = VoucherLedger{};
    v->creditLedger->name = credit;
    v->userId = userId;
    v->inTally = inTally;
    return v;
}

// Row and id differ by one (id 1 sits in row 0), so a mix-up of the two shows in the expected
// values. Row 2 has no Tally status and row 3 has no id; the expected lists below depend on this
// order.
QList<std::shared_ptr<Voucher>> sample()
{
    return {voucher(1, u"17"_qs, u"Sharma Traders"_qs, u"Sales & Services"_qs, 1, true),
            voucher(2, u"18"_qs, u"Cash"_qs, u"Sales & Services"_qs, 2, false),
            voucher(3, u"19"_qs, u"Sharma Traders"_qs, u"Sales & Services"_qs, 1),
            voucher(std::nullopt, u"20"_qs, u"HDFC Bank"_qs, u"Cash"_qs, 2, true)};
}

InventoryVoucher stockVoucher(std::optional<qint64> id, const QString &number, const QString &from,
                              const QString &to)
{
    InventoryVoucher voucher;
    voucher.id = id;
    voucher.voucherNumber = number;
    voucher.sourceLocation = StockLocation{};
    voucher.sourceLocation->name = from;
    voucher.destinationLocation = StockLocation{};
    voucher.destinationLocation->name = to;
    return voucher;
}

} // namespace

// Qt Test runs each private slot as a test. Each one builds its own model, so no ticks or filters
// carry over between them.
class VoucherRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The _data suffix ties this table to the test of the same name, which runs once per row.
    // Values must be streamed in column order and with the column's exact type.
    void filtersKeepOrderAndDropHiddenTicks_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("inTally");     // -1 any, 0 no, 1 yes
        QTest::addColumn<QList<int>>("rows"); // indexes into the sample, in order
        QTest::newRow("none") << QString() << QString() << -1 << QList<int>{0, 1, 2, 3};
        QTest::newRow("search trimmed, any case, both ledgers")
            << QString() << u"  cASH "_qs << -1 << QList<int>{1, 3};
        QTest::newRow("search number") << QString() << u"19"_qs << -1 << QList<int>{2};
        // Voucher 17 does have Sharma Traders as its debit ledger, so this would match row 0 if
        // the fields were joined with a space before searching.
        QTest::newRow("no match across fields") << QString() << u"17 sharma"_qs << -1 << QList<int>{};
        QTest::newRow("staff") << u"2"_qs << QString() << -1 << QList<int>{1, 3};
        QTest::newRow("in Tally") << QString() << QString() << 1 << QList<int>{0, 3};
        QTest::newRow("not in Tally; unchecked passes neither")
            << QString() << QString() << 0 << QList<int>{1};
        // Staff 1 and "sharma" both leave rows 0 and 2; row 2 then falls out because its Tally
        // status is unset.
        QTest::newRow("all three") << u"1"_qs << u"sharma"_qs << 1 << QList<int>{0};
    }
    void filtersKeepOrderAndDropHiddenTicks()
    {
        QFETCH(QString, staff);
        QFETCH(QString, search);
        QFETCH(int, inTally);
        QFETCH(QList<int>, rows);
        VoucherRows model;
        // Listens to the model's signals and fails the test when they contradict its contents.
        // Declared after the model, so it is destroyed first.
        QAbstractItemModelTester tester(&model);
        const QList<std::shared_ptr<Voucher>> vouchers = sample();
        model.setVouchers(vouchers);
        // Ticks everything before filtering, so that any tick missing afterwards was dropped by
        // the filter. Row 3 has no id and is passed over.
        model.toggleAll();
        QCOMPARE(model.selectedIds(), (QList<qint64>{1, 2, 3}));
        // Turns the table's -1 into no condition, 0 into false and 1 into true.
        model.applyFilters({staff, search, inTally < 0 ? std::nullopt : std::optional<bool>(inTally == 1)});
        QCOMPARE(model.shownCount(), rows.size());
        QList<qint64> kept;
        for (int i = 0; i < rows.size(); ++i) {
            // Compares pointers, so the model must hand back the very same record, not an equal
            // one.
            QCOMPARE(model.shownAt(i), vouchers.at(rows.at(i)));
            if (vouchers.at(rows.at(i))->id)
                kept.append(*vouchers.at(rows.at(i))->id);
        }
        QCOMPARE(model.selectedIds(), kept);
    }

    void ticksRedrawTheirRowsOnly()
    {
        VoucherRows model;
        QAbstractItemModelTester tester(&model);
        const QList<std::shared_ptr<Voucher>> vouchers = sample();
        model.setVouchers(vouchers);
        // The spies are attached after loading, so signals from setVouchers are not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.toggle(2);
        model.toggle(1);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(reset.size(), 0);
        // Ids come back in the order they were ticked, not in row order.
        QCOMPARE(model.selectedIds(), (QList<qint64>{2, 1}));
        QVERIFY(!model.allSelected()); // the voucher without an id cannot be ticked
        QVERIFY(model.data(model.index(1), VoucherRows::SelectedRole).toBool());
        QVERIFY(!model.data(model.index(3), VoucherRows::HasIdRole).toBool());

        // A status written into the shared record shows in its row.
        vouchers.at(2)->inTally = true;
        // A plain write through the shared pointer emits nothing, so the model has to be told.
        model.statusesChanged();
        QCOMPARE(model.data(model.index(2), VoucherRows::StatusRole).toString(), u"yes"_qs);

        // Only the ticks that were sent go; one made meanwhile stays.
        model.toggle(3);
        model.unselect({2, 1});
        QCOMPARE(model.selectedIds(), QList<qint64>{3});

        // Narrowing takes the old rows away and puts the new ones in, never a reset (a view destroys every
        // delegate on a reset and keeps them for reuse otherwise); narrowing to nothing and back too.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.applyFilters({QString(), u"sharma"_qs, std::nullopt});
        model.applyFilters({QString(), u"nobody"_qs, std::nullopt});
        model.applyFilters({});
        QCOMPARE(reset.size(), 0);
        // Four rows go and two come for "sharma", those two go for "nobody", then four come back:
        // two removals and two insertions, as an empty side emits no signal.
        QCOMPARE(removed.size(), 2);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.last().at(2).toInt(), 3); // rows 0 to 3
        QCOMPARE(model.idAtRow(1), std::optional<qint64>(2));

        // Narrowed, a tick redraws its row where the narrowing put it; a narrowing that hides it drops it.
        model.applyFilters({QString(), u"sharma"_qs, std::nullopt}); // rows: vouchers 1 and 3
        changed.clear();
        // Voucher 3 lost its earlier tick when "nobody" hid it, so this ticks it again instead of
        // clearing it. It is row 1 here, though row 2 in the full list.
        model.toggle(3);
        model.toggle(1);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 0);
        QVERIFY(model.data(model.index(1), VoucherRows::SelectedRole).toBool());
        // The result is true when the narrowing dropped a tick. The wider search two lines on
        // hides nothing ticked and gives false.
        QVERIFY(model.applyFilters({QString(), u"19"_qs, std::nullopt})); // voucher 1's tick goes
        QCOMPARE(model.selectedIds(), QList<qint64>{3});
        QVERIFY(!model.applyFilters({QString(), u"sharma"_qs, std::nullopt}));
        QVERIFY(model.applyFilters({QString(), u"18"_qs, std::nullopt}));
        QCOMPARE(model.selectedIds(), QList<qint64>());
    }

    // The stock rows follow the same pattern: the search narrows through an index (no copies of the
    // records), ticks of hidden vouchers go, and a tick redraws its own row.
    void stockRowsSearchAndTick()
    {
        StockVoucherRows model;
        QAbstractItemModelTester tester(&model);
        const QList<InventoryVoucher> vouchers{
            stockVoucher(201, u"ST-1"_qs, u"Main Location"_qs, u"Warehouse"_qs),
            stockVoucher(202, u"ST-2"_qs, u"Warehouse"_qs, u"Shop Floor"_qs),
            stockVoucher(std::nullopt, u"ST-3"_qs, u"Main"_qs, u"Shop"_qs)};
        model.setVouchers(vouchers);
        QCOMPARE(model.rowCount(), 3);
        // constData does not detach the list, so equal addresses prove that both lists share one
        // buffer.
        QCOMPARE(model.all().constData(), vouchers.constData()); // shared, not copied

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.toggle(202);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        // With 202 already ticked, this completes the selection instead of clearing it, and 201 is
        // added behind it.
        model.toggleAll();
        QCOMPARE(model.selectedIds(), (QList<qint64>{202, 201}));
        QVERIFY(!model.allSelected()); // the voucher without an id

        // Matches the destinations of ST-2 and ST-3. ST-1 is hidden, taking the tick of 201 with
        // it, hence true.
        QVERIFY(model.search(u"  SHOP "_qs));
        QCOMPARE(model.shownCount(), 2);
        QCOMPARE(model.shownAt(0).voucherNumber, u"ST-2"_qs);
        QCOMPARE(model.data(model.index(1), StockVoucherRows::NumberRole).toString(), u"#ST-3"_qs);
        QCOMPARE(model.selectedIds(), QList<qint64>{202});
        // Row 1 exists but its voucher has no id; row 5 is past the end. Both give an empty
        // result.
        QCOMPARE(model.idAtRow(1), std::nullopt);
        QCOMPARE(model.idAtRow(5), std::nullopt);
        QVERIFY(!model.search(u"st-"_qs));
        QCOMPARE(model.shownCount(), 3);
        QVERIFY(model.data(model.index(1), StockVoucherRows::SelectedRole).toBool());
        QVERIFY(model.search(u"main\nware"_qs)); // no match across two fields: the last tick goes
        QCOMPARE(model.shownCount(), 0);
        QVERIFY(model.selectedIds().isEmpty());
    }
};

// Supplies main(). The moc include has to follow the class, because a Q_OBJECT class defined in a
// .cpp file needs its generated code compiled in the same place.
QTEST_MAIN(VoucherRowsTest)
#include "voucher_rows_test.moc"
