/*
 * Checks how Tally masters are matched with back-office masters and how the result is shown in a
 * list. The data goes one way: linkByName writes a GUID and alter id into back-office masters that
 * have none, compare turns the Tally list into rows that are new, changed or up to date, and
 * MasterRows filters, ticks and marks them. Linking has to come before comparing, because compare
 * matches by GUID and not by name. NameIndex, which finds positions by name, is tested against a
 * plain hash.
 */
#include "app/modules/master_sync/controllers/master_rows.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// The default alter id of 7 is what the filter test relies on: Cash, with 7 on both sides, is up
// to date, and HDFC Bank, with 1 in the back office, is changed.
TallyMasterEntry entry(const QString &name, const QString &guid, const QString &alterId = u"7"_qs)
{
    return TallyMasterEntry{name, guid, alterId, "<LEDGER NAME=\"" + name.toUtf8() + "\"/>"};
}

// Without a GUID the master is unlinked; an empty GUID counts the same, as Twice shows below.
ZelvoMaster master(const QString &name, std::optional<QString> guid = {}, std::optional<QString> alterId = {})
{
    return ZelvoMaster{name, std::move(guid), std::move(alterId)};
}

// Reads through the model's roles alone, so it lists what a view would get, in row order, as
// name:status.
QStringList statuses(const MasterRows &rows)
{
    QStringList shown;
    for (int i = 0; i < rows.rowCount(); ++i)
        shown.append(rows.data(rows.index(i), MasterRows::NameRole).toString() + u':' +
                     rows.data(rows.index(i), MasterRows::StatusRole).toString());
    return shown;
}

} // namespace

class MasterRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Linked: exactly the same name, once among the unlinked back-office masters, to a Tally master with a
    // GUID (the later of two sharing a name). Not: another case or spaces, a master already linked, a name
    // two unlinked masters carry, a Tally master without a GUID.
    void linkingByName()
    {
        const QList<TallyMasterEntry> tally{entry(u"Sharma Traders"_qs, u"g-1"_qs, u"101"_qs),
                                            entry(u"Cash"_qs, u"g-2"_qs),
                                            entry(u"HDFC Bank"_qs, u"g-3"_qs),
                                            entry(u"Verma & Sons"_qs, u"g-4"_qs),
                                            entry(u"No Guid"_qs, QString()),
                                            entry(u"Twice"_qs, u"g-5"_qs),
                                            entry(u"Twice"_qs, u"g-6"_qs, u"9"_qs),
                                            entry(u"Shared"_qs, u"g-7"_qs)};
        QList<ZelvoMaster> zelvo{
            master(u"Sharma Traders"_qs), master(u"cash"_qs),
            master(u" HDFC Bank"_qs),     master(u"Verma & Sons"_qs, u"g-old"_qs, u"1"_qs),
            master(u"No Guid"_qs),        master(u"Twice"_qs, u""_qs),
            master(u"Shared"_qs),         master(u"Shared"_qs)};
        // Changes zelvo in place and returns the positions it linked, which index zelvo and not
        // tally: 0 is Sharma Traders, 5 is Twice.
        const QList<qsizetype> linked = mastercompare::linkByName(zelvo, tally);
        QCOMPARE(linked, (QList<qsizetype>{0, 5}));
        QCOMPARE(zelvo[0].tallyGuid, std::optional<QString>(u"g-1"_qs));
        QCOMPARE(zelvo[0].tallyAlterId, std::optional<QString>(u"101"_qs));
        QCOMPARE(zelvo[5].tallyGuid, std::optional<QString>(u"g-6"_qs));
        QCOMPARE(zelvo[5].tallyAlterId, std::optional<QString>(u"9"_qs));
        QVERIFY(!zelvo[1].tallyGuid && !zelvo[2].tallyGuid && !zelvo[4].tallyGuid && !zelvo[6].tallyGuid &&
                !zelvo[7].tallyGuid);
        QCOMPARE(zelvo[3].tallyGuid, std::optional<QString>(u"g-old"_qs));

        const QList<MasterRow> rows = mastercompare::compare(zelvo, tally);
        QCOMPARE(rows.size(), tally.size());
        QVERIFY(rows[0].upToDate); // linked just now
        QVERIFY(!rows[1].inZelvo); // cash is not Cash
        QVERIFY(!rows[4].inZelvo); // no GUID: always new
        // Only g-6 was linked, so the earlier Twice is still new while the later one is up to
        // date.
        QVERIFY(!rows[5].inZelvo && rows[6].upToDate);
        QCOMPARE(rows[7].entry.name().toString(), u"Shared"_qs);
        QVERIFY(!rows[7].inZelvo);
    }

    // Each name's last position and, from any position, the one before it of the same name, for lists
    // with many repeats, the empty name, and names that differ only in case or by a character.
    void indexingNames_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("distinct");
        // distinct is the bound of the random draw, so with 1 each draw gives 0, the empty name;
        // the rows "one" and "all alike" are made of it alone.
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("all alike") << 300 << 1;
        QTest::newRow("some repeats") << 5000 << 700;
        QTest::newRow("all differ") << 5000 << 5000;
    }
    void indexingNames()
    {
        QFETCH(int, count);
        QFETCH(int, distinct);
        const auto nameOf = [](int n) {
            // 0 gives the empty name, odd numbers a Devanagari one and even numbers a Latin one,
            // so the index also meets text outside Latin-1.
            return n == 0 ? QString() : (n % 2 ? u"शर्मा %1"_qs : u"Sharma %1"_qs).arg(n);
        };
        QRandomGenerator random(count);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(nameOf(random.bounded(distinct)));
        const mastercompare::NameIndex index =
            mastercompare::NameIndex::of(names, [](const QString &name) -> const QString & { return name; });
        QCOMPARE(index.size(), count);
        QHash<QString, qsizetype> last;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // last holds the latest position seen so far, so it has to be asked before position i
            // goes in. For the names A, B, A it gives -1, -1 and 0; after the loop it holds the
            // final positions used below.
            QCOMPARE(index.before(i), last.value(names[i], -1));
            last.insert(names[i], i);
        }
        // Goes 50 past the names that can be drawn, so names that are surely absent are asked for
        // as well and have to give -1.
        for (int n = 0; n < distinct + 50; ++n)
            QCOMPARE(index.last(nameOf(n)), last.value(nameOf(n), -1));
        QCOMPARE(index.last(u"sharma 3"_qs), -1);
        QCOMPARE(index.last(u"Sharma 3 "_qs), -1);
    }

    void comparingByGuidAndAlterId_data()
    {
        QTest::addColumn<QString>("tallyAlterId");
        QTest::addColumn<std::optional<QString>>("zelvoAlterId");
        QTest::addColumn<bool>("upToDate");
        QTest::newRow("the same") << u"103"_qs << std::optional<QString>(u"103"_qs) << true;
        QTest::newRow("the same once trimmed") << u" 103"_qs << std::optional<QString>(u"103 \n"_qs) << true;
        QTest::newRow("another") << u"104"_qs << std::optional<QString>(u"103"_qs) << false;
        QTest::newRow("none in the back office") << u"104"_qs << std::optional<QString>() << false;
        QTest::newRow("none on either side") << QString() << std::optional<QString>() << true;
    }
    void comparingByGuidAndAlterId()
    {
        QFETCH(QString, tallyAlterId);
        QFETCH(std::optional<QString>, zelvoAlterId);
        QFETCH(bool, upToDate);
        const QList<MasterRow> rows =
            mastercompare::compare({master(u"Other name"_qs, u"g-1"_qs, zelvoAlterId)},
                                   {entry(u"Cash"_qs, u"g-1"_qs, tallyAlterId)});
        QVERIFY(rows[0].inZelvo); // names play no part
        QCOMPARE(rows[0].upToDate, upToDate);
    }

    // Filter and search in one pass; ticks by name, dropped when hidden, shared by rows of one name; a
    // state redraws only the rows of its name and survives a reload.
    void filteringTickingAndResults()
    {
        MasterRows rows;
        // Watches each change of the model for breaches of the item model contract and reports
        // them as test failures.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<ZelvoMaster> zelvo{master(u"a"_qs, u"g-cash"_qs, u"7"_qs),
                                 master(u"b"_qs, u"g-bank"_qs, u"1"_qs)};
        rows.setRows(mastercompare::compare(
            zelvo, {entry(u"Cash"_qs, u"g-cash"_qs), entry(u"HDFC Bank"_qs, u"g-bank"_qs),
                    entry(u"Sharma Traders"_qs, u"g-st"_qs), entry(u"Sharma Traders"_qs, u"g-st2"_qs)}));
        // Pending means new or changed: HDFC Bank and both Sharma Traders rows, but not Cash.
        QCOMPARE(rows.pendingCount(), 3);
        // The first field picks by state, yes for pending rows and no for those up to date; empty
        // lets both through.
        rows.applyFilter({u"yes"_qs, QString()});
        QCOMPARE(statuses(rows),
                 (QStringList{u"HDFC Bank:changed"_qs, u"Sharma Traders:new"_qs, u"Sharma Traders:new"_qs}));
        rows.applyFilter({u"no"_qs, QString()});
        QCOMPARE(statuses(rows), QStringList{u"Cash:upToDate"_qs});
        rows.applyFilter({QString(), u"  SHARMA "_qs});
        QCOMPARE(rows.shownCount(), 2);
        rows.toggle(u"Sharma Traders"_qs);
        QVERIFY(rows.allSelected()); // one name, both rows
        QCOMPARE(rows.data(rows.index(1), MasterRows::SelectedRole).toBool(), true);
        rows.applyFilter({});
        rows.toggle(u"Cash"_qs);
        // The names come in the order they were ticked, not in row order: Cash is row 0 but was
        // ticked last.
        QCOMPARE(rows.selectedNames(), (QList<QString>{u"Sharma Traders"_qs, u"Cash"_qs}));
        rows.applyFilter({QString(), u"bank"_qs});
        QCOMPARE(rows.selectedCount(), 0);
        rows.toggleAll();
        QCOMPARE(rows.selectedNames(), QList<QString>{u"HDFC Bank"_qs});
        rows.toggleAll();
        QCOMPARE(rows.selectedCount(), 0);

        rows.applyFilter({});
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        rows.setState(u"Sharma Traders"_qs, SyncState::failed, u"Ledger name exists"_qs);
        QCOMPARE(changed.size(), 2);
        for (const QList<QVariant> &signal : changed)
            QVERIFY(signal.at(0).toModelIndex().row() >= 2);
        QCOMPARE(rows.data(rows.index(3), MasterRows::StateRole).toString(), u"failed"_qs);
        QCOMPARE(rows.data(rows.index(3), MasterRows::ErrorRole).toString(), u"Ledger name exists"_qs);
        rows.setState(u"Cash"_qs, SyncState::done);
        // auto makes copies here, so they outlast clearResults and the new rows and can be handed
        // back at the end.
        const auto states = rows.states();
        const auto errors = rows.errors();
        rows.clearResults();
        rows.setRows(rows.rows());
        rows.applyFilter({});
        rows.restoreResults(states, errors);
        QCOMPARE(rows.data(rows.index(0), MasterRows::StateRole).toString(), u"done"_qs);
        QCOMPARE(rows.error(u"Sharma Traders"_qs), u"Ledger name exists"_qs);
    }

    // A name whose lower case is longer than itself (İ) must not shift where the names after it are
    // searched.
    void searchingPastLongerLowerCase()
    {
        // The checks below depend on this. With two such letters, İZMİR Agency is 12 units long
        // and 14 in lower case, so positions taken from the lower-case text run 2 ahead of the
        // original from the next name on.
        QCOMPARE(u"İ"_qs.toLower().size(), 2);
        MasterRows rows;
        rows.setRows(mastercompare::compare({}, {entry(u"İZMİR Agency"_qs, u"g-1"_qs),
                                                 entry(u"Sharma Traders"_qs, u"g-2"_qs),
                                                 entry(u"Verma Sons"_qs, u"g-3"_qs)}));
        rows.applyFilter({QString(), u"agency"_qs});
        QCOMPARE(statuses(rows), QStringList{u"İZMİR Agency:new"_qs});
        rows.applyFilter({QString(), u"cysh"_qs}); // across the end of one name and the start of the next
        QCOMPARE(rows.shownCount(), 0);
        rows.applyFilter({QString(), u"sharma"_qs});
        QCOMPARE(statuses(rows), QStringList{u"Sharma Traders:new"_qs});
        // Both names hold more than one s, yet each row is shown once.
        rows.applyFilter({QString(), u"s"_qs});
        QCOMPARE(rows.shownCount(), 2);
    }
};

QTEST_GUILESS_MAIN(MasterRowsTest)
#include "master_rows_test.moc"
