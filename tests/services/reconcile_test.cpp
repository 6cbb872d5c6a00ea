#include "app/model/voucher_types.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/sync/reconcile.h"
#include "app/services/tally/book_vouchers.h"
#include "app/services/tally/tally_client.h"
#include "app/services/tally/tally_reply.h"
#include "sandbox/backoffice_stand_in.h"
#include "sandbox/drift_demo.h"
#include "sandbox/tally_stand_in.h"
#include "support/await_failure.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/utils/task.h"

using sandbox::TallyStandIn;

namespace {

// An empty guid or alterId leaves the field unset instead of storing an empty string. Such a
// voucher has no reference to Tally, which decides between "gone-from-tally" and "not-in-tally"
// further down.
std::shared_ptr<Voucher> listed(qint64 id, const QString &number, const QString &date,
                                const QString &guid = {}, const QString &alterId = {})
{
    auto voucher = std::make_shared<Voucher>();
    voucher->id = id;
    voucher->voucherNumber = number;
    voucher->voucherDate = date;
    if (!guid.isEmpty())
        voucher->tallyGuid = guid;
    if (!alterId.isEmpty())
        voucher->tallyAlterId = alterId;
    return voucher;
}

// The type is fixed to Sales and the narration is derived from the number, so number 23 gets
// "Sales-23". Dates must be ISO text, since QDate::fromString gives an invalid date for anything
// else.
BookVoucher book(const QString &date, const QString &number, QList<BookLine> lines, const QString &guid = {},
                 std::optional<qint64> alterId = std::nullopt)
{
    BookVoucher voucher;
    voucher.date = QDate::fromString(date, Qt::ISODate);
    voucher.type = u"Sales"_qs;
    voucher.number = number;
    voucher.narration = u"Sales-"_qs + number;
    voucher.guid = guid;
    voucher.alterId = alterId;
    voucher.ledgers = std::move(lines);
    return voucher;
}

// The result of Decimal::read goes in as it is, so text without a readable number gives a line
// with no amount, not an error.
BookLine line(const QString &ledger, const QString &amount)
{
    return BookLine{ledger, Decimal::read(amount), QString()};
}

// Gives one string per voucher that is not in step: state key, number and detail. Vouchers in step
// leave no trace here, so the tests check them separately through count().
QStringList described(const TypeReconciliation &result)
{
    QStringList lines;
    for (const ReconciledVoucher &voucher : result.notInStep)
        lines.append(bookStateKey(voucher.state) + u' ' + voucher.number + u": "_qs + voucher.detail());
    return lines;
}

VoucherType type(qint64 id, const QString &name)
{
    VoucherType t;
    t.id = id;
    t.name = name;
    return t;
}

// The back-office stand-in and a service signed in to it.
struct SignedIn {
    // Order matters: the office is started before its addresses are asked for, and the user gets a
    // token issued by that same office. A failed start is only recorded, because a QVERIFY in here
    // would return from the constructor without ending the test; each test checks started itself.
    explicit SignedIn(sandbox::BackOffice books = sandbox::BackOffice::demo())
        : office(std::move(books))
    {
        started = office.start() > 0;
        settings.syncBaseUrl = QUrl(QString::fromStdString(office.syncBaseUrl()));
        settings.erpBaseUrl = QUrl(QString::fromStdString(office.erpBaseUrl()));
        storage.setUser(User{u"Asha Verma"_qs, QString::fromStdString(office.issueToken(
                                                   sandbox::BackOfficeStandIn::demoEmail))});
        service = std::make_unique<TallyService>(settings, storage);
    }

    // Members are destroyed in reverse order, so the service goes first, then the storage and
    // settings it was given, then the directory, and the office last.
    sandbox::BackOfficeStandIn office;
    bool started = false;
    QTemporaryDir dir;
    AppSettings settings = AppSettings::defaults();
    // Must stay below dir, whose path its initializer uses. The new UUID gives each instance its
    // own name, so that tests do not meet under a shared one.
    LocalStorageService storage{u"1.0.9"_qs, dir.filePath(u"settings.json"_qs),
                                u"Corvane Sync test "_qs + QUuid::createUuid().toString()};
    std::unique_ptr<TallyService> service;
};

} // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data fills the table for its
// namesake, which then runs once per row and picks up the columns with QFETCH.
class ReconcileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row without plain text expects read() to give no value. The other rows show that plain()
    // and grouped() pad to at least two places and that grouping is by threes whatever the input
    // used: 1,23,456.5 comes out as 123,456.50.
    void decimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("signed") << u"-1180.00"_qs << u"-1180.00"_qs << u"-1,180.00"_qs;
        QTest::newRow("right-aligned with a unit") << u" 200.00 MTR"_qs << u"200.00"_qs << u"200.00"_qs;
        QTest::newRow("separators") << u"1,23,456.5"_qs << u"123456.50"_qs << u"123,456.50"_qs;
        QTest::newRow("more places") << u"0.125"_qs << u"0.125"_qs << u"0.125"_qs;
        QTest::newRow("rate") << u"450.00/Nos"_qs << u"450.00"_qs << u"450.00"_qs;
        // Three numbers stand in this text, and the one after the equals sign counts: -8000.00,
        // not the 100.00 in foreign currency or the rate of 80.00.
        QTest::newRow("foreign currency")
            << u"-$ 100.00 @ \u20B9 80.00/$ = -\u20B9 8000.00"_qs << u"-8000.00"_qs << u"-8,000.00"_qs;
        // Places beyond the ninth are accepted as long as they are zeros. The next row has a 1 in
        // the tenth place and is refused rather than rounded.
        QTest::newRow("trailing zeros past nine places") << u"1.5000000000000"_qs << u"1.50"_qs << u"1.50"_qs;
        QTest::newRow("too precise") << u"1.0000000001"_qs << QString() << QString();
        QTest::newRow("no number") << u"Nos"_qs << QString() << QString();
    }
    void decimals()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, grouped);
        const std::optional<Decimal> value = Decimal::read(text);
        QCOMPARE(value.has_value(), !plain.isEmpty());
        // For the rows that expect no value the optional is empty here, so it must not be
        // dereferenced.
        if (value) {
            QCOMPARE(value->plain(), plain);
            QCOMPARE(value->grouped(), grouped);
        }
        // Exact: a tenth and two tenths are three tenths, 2360 is 2,360.00.
        QCOMPARE(*Decimal::read(u"0.1"_qs) + *Decimal::read(u"0.2"_qs), *Decimal::read(u"0.3"_qs));
        QCOMPARE(*Decimal::read(u"2360"_qs), *Decimal::read(u"2,360.00"_qs));
    }

    // Tally's export, in either encoding, and a collection reply (its counter block holds a VOUCHER of its
    // own) are read into the same vouchers, inventory lines and all.
    void readsTallyVouchers_data()
    {
        QTest::addColumn<bool>("utf16");
        QTest::newRow("UTF-8") << false;
        QTest::newRow("UTF-16") << true;
    }
    void readsTallyVouchers()
    {
        QFETCH(bool, utf16);
        sandbox::TallyCompany company = sandbox::TallyCompany::demo();
        sandbox::TallyVoucher &moved = company.addVoucher(
            "20240615", "Sales", "7", "Sales-7", {{"Cash", "-4500.00"}, {"Sales & Services", "4500.00"}});
        // The godown ends in the three UTF-8 bytes of U+20B9. That character lies outside Latin-1,
        // so a reply decoded in the wrong encoding would fail the godown comparison.
        moved.stock = {{"Cotton Fabric", "Warehouse \xE2\x82\xB9", "10 Nos", "450.00/Nos", "4500.00", false}};
        const std::string guid = moved.guid;
        TallyStandIn tally(company);
        const auto read = [&](const QByteArray &request) {
            std::string reply = tally.answer(request.toStdString());
            if (utf16)
                reply = sandbox::toUtf16le(reply);
            return readBookVouchers(tallyreply::decodeAndSanitize(QByteArray::fromStdString(reply)));
        };
        const QList<BookVoucher> june =
            read(TallyClient::voucherRegisterRequest(QDate(2024, 6, 1), QDate(2024, 6, 30), u"Sales"_qs));
        QCOMPARE(june.size(), 1);
        const BookVoucher &voucher = june.first();
        QCOMPARE(voucher.date, QDate(2024, 6, 15));
        QCOMPARE(voucher.type, u"Sales"_qs);
        QCOMPARE(voucher.number, u"7"_qs);
        QCOMPARE(voucher.guid, QString::fromStdString(guid));
        QVERIFY(voucher.alterId.has_value());
        QCOMPARE(voucher.ledgers.size(), 2);
        // XML requires the ampersand to be escaped in the reply, so this name also shows that the
        // entity is turned back into a character.
        QCOMPARE(voucher.ledgers.at(1).ledger, u"Sales & Services"_qs);
        QCOMPARE(voucher.ledgers.at(1).amount->plain(), u"4500.00"_qs);
        QCOMPARE(voucher.stock.size(), 1);
        const StockLine &stock = voucher.stock.first();
        QCOMPARE(stock.item, u"Cotton Fabric"_qs);
        QCOMPARE(stock.godown, u"Warehouse \u20B9"_qs);
        QCOMPARE(stock.way, StockLine::Way::out);
        // "10 Nos" is split into a quantity of 10.00 and the unit Nos, and "450.00/Nos" is reduced
        // to the rate 450.00.
        QCOMPARE(stock.quantity->plain(), u"10.00"_qs);
        QCOMPARE(stock.unit, u"Nos"_qs);
        QCOMPARE(stock.rate->plain(), u"450.00"_qs);

        // The second GUID contains a quote and is left out, while the first is still asked for.
        // When no usable GUID remains, the request itself is empty.
        const QList<BookVoucher> byGuid =
            read(TallyClient::vouchersByGuidRequest({QString::fromStdString(guid), u"no\"such"_qs}));
        QCOMPARE(byGuid.size(), 1);
        QCOMPARE(byGuid.first().guid, QString::fromStdString(guid));
        // A GUID that could end the formula's quotes is never asked about.
        QVERIFY(TallyClient::vouchersByGuidRequest({u"x\" OR 1 = 1 OR \"y"_qs}).isEmpty());
    }

    // Each way two vouchers can stand, with what differs described exactly.
    void matchesAndCompares()
    {
        // The listing carries ids and references to Tally, the zelvo list the amounts. Its
        // vouchers have no GUID, but share number and date with the listing's entries.
        PeriodListing listing;
        listing.ids = {1, 2, 3, 4, 5, 6};
        // Vouchers 18 and 23 have no reference; the other four do. Only 17 will find its stored
        // alter ID unchanged (131); 20 was stored with 133 and Tally now holds 134.
        listing.vouchers = {listed(1, u"17"_qs, u"2024-06-10"_qs, u"G-17"_qs, u"131"_qs),
                            listed(2, u"18"_qs, u"2024-06-11"_qs),
                            listed(3, u"20"_qs, u"2024-06-20"_qs, u"G-20"_qs, u"133"_qs),
                            listed(4, u"21"_qs, u"2024-06-22"_qs, u"G-21"_qs, u"136"_qs),
                            listed(5, u"23"_qs, u"2024-06-28"_qs),
                            listed(6, u"24"_qs, u"2024-06-29"_qs, u"G-24"_qs, u"140"_qs)};
        const QList<BookVoucher> zelvo = {
            book(u"2024-06-10"_qs, u"17"_qs,
                 {line(u"Sharma Traders"_qs, u"-1180.00"_qs), line(u"Sales & Services"_qs, u"1180.00"_qs)}),
            book(u"2024-06-11"_qs, u"18"_qs,
                 {line(u"Cash"_qs, u"-250.50"_qs), line(u"Sales & Services"_qs, u"250.50"_qs)}),
            book(u"2024-06-20"_qs, u"20"_qs,
                 {line(u"Sharma Traders"_qs, u"-2360.00"_qs), line(u"Sales Account"_qs, u"2360"_qs)}),
            book(u"2024-06-22"_qs, u"21"_qs, {}),
            book(u"2024-06-28"_qs, u"23"_qs, {}),
            book(u"2024-06-29"_qs, u"24"_qs,
                 {line(u"Cash"_qs, u"-10"_qs), line(u"Sales Account"_qs, u"10"_qs)})};
        // For 17 the two sales lines add up to 1000 + 180.00 = 1180.00, equal to the single line
        // on the other side. Voucher 22 exists only in this list; 21, 23 and 24 are absent from
        // it.
        const QList<BookVoucher> tally = {
            // The same amounts, the lines in the other order, one ledger split over two lines, the name in
            // other letter case.
            book(u"2024-06-10"_qs, u"17"_qs,
                 {line(u"SALES & SERVICES"_qs, u"1000"_qs), line(u"Sharma Traders"_qs, u"-1180"_qs),
                  line(u"Sales & Services"_qs, u"180.00"_qs)},
                 u"G-17"_qs, 131),
            book(u"2024-06-11"_qs, u"18"_qs,
                 {line(u"Cash"_qs, u"-205.50"_qs), line(u"Sales & Services"_qs, u"250.50"_qs)}, u"G-18"_qs,
                 132),
            book(u"2024-06-20"_qs, u"20"_qs,
                 {line(u"Sharma Traders"_qs, u"-2360.00"_qs), line(u"Sales Account"_qs, u"2630.00"_qs)},
                 u"G-20"_qs, 134),
            book(u"2024-06-25"_qs, u"22"_qs, {}, u"G-22"_qs, 135)};
        // Voucher 24's reference is found outside the period: its date was moved in Tally.
        const QList<BookVoucher> elsewhere = {
            book(u"2024-07-03"_qs, u"24"_qs,
                 {line(u"Cash"_qs, u"-10"_qs), line(u"Sales Account"_qs, u"10"_qs)}, u"G-24"_qs, 141)};
        // G-17 and G-20 are among Tally's vouchers of the period, and 18 and 23 have no GUID to
        // look for. What remains are the references that need a lookup beyond the period.
        QCOMPARE(guidsNotAmong(listing, tally), (QStringList{u"G-21"_qs, u"G-24"_qs}));

        // The elsewhere list settles the two missing references: G-24 is in it, so 24 counts as
        // changed with a new date, while G-21 is not, so 21 is gone. Voucher 18 has no reference,
        // yet is still paired with its Tally counterpart; without a stored alter ID it merely
        // differs. Vouchers found only in Tally come after the listed ones.
        const TypeReconciliation result = reconcileType(u"Sales"_qs, listing, zelvo, tally, elsewhere);
        QCOMPARE(
            described(result),
            (QStringList{
                u"differs 18: Amount of Cash: -250.50 in ZELVO, -205.50 in Tally"_qs,
                u"changed-in-tally 20: Amount of Sales Account: 2,360.00 in ZELVO, 2,630.00 in Tally "
                u"\u2013 altered in Tally after it was sent (alter ID 134, was 133)"_qs,
                u"gone-from-tally 21: Tally no longer holds the voucher ZELVO's reference names (G-21)"_qs,
                u"not-in-tally 23: Tally has no voucher \"Sales-23\" on this date"_qs,
                u"changed-in-tally 24: Date: 29 Jun 2024 in ZELVO, 03 Jul 2024 in Tally "
                u"\u2013 altered in Tally after it was sent (alter ID 141, was 140)"_qs,
                u"only-in-tally 22: No ZELVO voucher of the period matches it"_qs}));
        QCOMPARE(result.count(BookState::inStep), 1);
        // Six listed vouchers plus number 22, which only Tally has.
        QCOMPARE(result.total(), 7);
        QCOMPARE(result.summary(),
                 u"1 in step \u00B7 1 differs \u00B7 2 changed in Tally \u00B7 1 gone from Tally "
                 u"\u00B7 1 not in Tally \u00B7 1 only in Tally"_qs);

        // The table as CSV: a line per differing field, plain decimals and ISO dates, a formula defused.
        ReconciledVoucher odd = result.notInStep.first();
        // odd is a copy, so result keeps its real field name. The formula's own quotes must also
        // be doubled in the CSV, and the field wrapped in quotes.
        odd.differences.first().field = u"=HYPERLINK(\"x\")"_qs;
        const QByteArray csv = reconciliationCsvHeader() + reconciliationCsvLines(odd) +
                               reconciliationCsvLines(result.notInStep.at(2));
        // Voucher 21 has no differing field but still gets one line, with field and both values
        // blank. The GUID for 18 comes from Tally's voucher, as the listing has none; the one for
        // 21 comes from the listing, as Tally has no voucher.
        QCOMPARE(csv, QByteArray(
                          "\xEF\xBB\xBF"
                          "State,Voucher type,Number,Date,Field,ZELVO,Tally,ZELVO id,Tally GUID\r\n"
                          "Differs,Sales,18,2024-06-11,\"'=HYPERLINK(\"\"x\"\")\",-250.50,-205.50,2,G-18\r\n"
                          "Gone from Tally,Sales,21,2024-06-22,,,,4,G-21\r\n"));
    }

    // Against both stand-ins over HTTP, in both of Tally's encodings, twice: one voucher of each state is
    // found and described, and neither side was written to.
    void aRunReadsBothSidesAndWritesNothing_data()
    {
        QTest::addColumn<bool>("utf16");
        QTest::newRow("UTF-8") << false;
        QTest::newRow("UTF-16") << true;
    }
    void aRunReadsBothSidesAndWritesNothing()
    {
        QFETCH(bool, utf16);
        sandbox::TallyCompany company = sandbox::TallyCompany::demo();
        company.addMaster("VOUCHERTYPE", "Stock Transfer", "Stock Journal");
        sandbox::BackOffice books = sandbox::BackOffice::demo();
        sandbox::addDrift(company, books);
        TallyStandIn tally(company);
        QVERIFY(tally.start() > 0);
        // Set before the first request, so that all replies of the run come in the row's encoding.
        TallyStandIn::Faults faults;
        faults.utf16 = utf16;
        tally.setFaults(faults);
        SignedIn zelvo(std::move(books));
        QVERIFY(zelvo.started);
        sandbox::BackOfficeStandIn &office = zelvo.office;
        TallyService &service = *zelvo.service;

        const sandbox::TallyCompany drifted = tally.company();
        const auto alterId = [&drifted](const char *narration) {
            for (const sandbox::TallyVoucher &v : drifted.vouchers) {
                if (v.narration == narration)
                    return v.alterId;
            }
            return 0L;
        };
        // Kept as a baseline, so the check after the loop counts only imports made by the runs.
        const int importsBefore = tally.importCount();
        for (int round = 0; round < 2; ++round) {
            auto run = std::make_shared<ReconcileRun>(&service, u"BK-DEMO-1"_qs, TallyClient(tally.port()),
                                                      QList<VoucherType>{type(1, u"Sales"_qs),
                                                                         type(2, u"Receipt"_qs),
                                                                         type(4, u"Stock Transfer"_qs)},
                                                      QDate(2024, 6, 1), QDate(2024, 6, 30));
            QCoro::waitFor(SyncRun::start(run));
            QCOMPARE(run->results().size(), 3);
            // Results are optionals in the order the types were passed in: Sales, Receipt, Stock
            // Transfer. They have to be filled before the dereferences below.
            for (const std::optional<TypeReconciliation> &result : run->results())
                QVERIFY(result);
            const TypeReconciliation &sales = *run->results().at(0);
            QCOMPARE(sales.count(BookState::inStep), 1); // its ledger lines in the other order in Tally
            // Voucher 20 was altered once after it was sent, so the stored alter ID is the current
            // one minus 1.
            QCOMPARE(
                described(sales),
                (QStringList{
                    u"differs 18: Amount of Cash: -250.50 in ZELVO, -205.50 in Tally; Amount of Sales & "
                    u"Services: 250.50 in ZELVO, 205.50 in Tally"_qs,
                    u"changed-in-tally 20: Amount of Sales & Services: 2,360.00 in ZELVO, 2,630.00 in "
                    u"Tally; Amount of Sharma Traders: -2,360.00 in ZELVO, -2,630.00 in Tally \u2013 "
                    u"altered in Tally after it was sent (alter ID %1, was %2)"_qs.arg(alterId("Sales-20"))
                        .arg(alterId("Sales-20") - 1),
                    u"gone-from-tally 21: Tally no longer holds the voucher ZELVO's reference names (%1)"_qs
                        .arg(sales.notInStep.at(2).tallyGuid),
                    u"only-in-tally 22: No ZELVO voucher of the period matches it"_qs}));
            QCOMPARE(described(*run->results().at(1)),
                     QStringList{u"not-in-tally 5: Tally has no voucher \"Receipt-5\" on this date"_qs});
            QCOMPARE(described(*run->results().at(2)),
                     QStringList{
                         u"not-in-tally ST-1: Tally has no voucher \"Stock Transfer-ST-1\" on this date"_qs});
            // One voucher out of step is enough to put a type's row at attention. The total below
            // is four for Sales and one for each of the other two types.
            QCOMPARE(run->rows().at(0).state, SyncState::attention);
            QCOMPARE(run->notInStepCount(), 6);
        }
        // Only reads: nothing imported into Tally, nothing posted to the back office.
        QCOMPARE(tally.importCount(), importsBefore);
        // These counts can be compared with zero directly, because the office was created for this
        // test row and nothing but the runs has used it.
        for (const char *write : {"importVouchers", "storeGuid", "updateLedgerGuid", "updateItemGuid",
                                  "storeLedgers", "storeItems"})
            QCOMPARE(office.count(write), 0);

        // Once the stock transfer is sent, its inventory lines agree: item, quantity, rate, value, godowns.
        const QString xml = QCoro::waitFor(
            service.getVoucherXml(u"4"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs));
        QCOMPARE(QCoro::waitFor(TallyClient(tally.port()).import(xml)).created, 1);
        // The imported voucher is the last in the company. Its copy is needed for the GUID by
        // which it is altered below.
        sandbox::TallyVoucher sent = tally.company().vouchers.back();
        auto run = std::make_shared<ReconcileRun>(&service, u"BK-DEMO-1"_qs, TallyClient(tally.port()),
                                                  QList<VoucherType>{type(4, u"Stock Transfer"_qs)},
                                                  QDate(2024, 6, 1), QDate(2024, 6, 30));
        QCoro::waitFor(SyncRun::start(run));
        QCOMPARE(described(*run->results().at(0)), QStringList());
        QCOMPARE(run->rows().at(0).state, SyncState::done);
        // … and a quantity changed in Tally is told.
        QVERIFY(tally.alterVoucher(sent.guid, [](sandbox::TallyVoucher &v) {
            for (sandbox::TallyStockLine &line : v.stock) {
                if (line.inward)
                    line.quantity = "12 Nos";
            }
        }));
        // The same run object is started again, and its earlier, empty result has to give way to
        // the new one.
        QCoro::waitFor(SyncRun::start(run));
        QCOMPARE(
            described(*run->results().at(0)),
            QStringList{
                u"differs ST-1: Quantity of Cotton Fabric (Warehouse, in): 10.00 Nos in ZELVO, 12.00 Nos in "
                u"Tally"_qs});
    }

    // The back office's XML is read as what Tally is sent would be: a byte-order mark and the references XML
    // forbids (Tally's marks of built-in names) are passed over, not taken for an unreadable reply.
    void readsTheBackOfficesXmlAsTallyWould()
    {
        SignedIn zelvo;
        QVERIFY(zelvo.started);
        // Replaces the answer to this one call with a status, body and content type of the test's
        // choosing. The body opens with a byte-order mark, and its godown name starts with a
        // reference to U+0004, which XML 1.0 does not allow. The name must come out as "Main
        // Location", without the space that followed the reference.
        zelvo.office.setFault(
            "getVouchersXml",
            sandbox::BackOfficeStandIn::Fault{
                200,
                "\xEF\xBB\xBF<ENVELOPE><BODY><DATA><TALLYMESSAGE><VOUCHER VCHTYPE=\"Stock Transfer\">"
                "<DATE>20240615</DATE><VOUCHERNUMBER>ST-1</VOUCHERNUMBER><INVENTORYENTRIESOUT.LIST>"
                "<STOCKITEMNAME>Cotton Fabric</STOCKITEMNAME><ACTUALQTY>10 Nos</ACTUALQTY>"
                "<BATCHALLOCATIONS.LIST><GODOWNNAME>&#4; Main Location</GODOWNNAME></BATCHALLOCATIONS.LIST>"
                "</INVENTORYENTRIESOUT.LIST></VOUCHER></TALLYMESSAGE></DATA></BODY></ENVELOPE>",
                "text/xml; charset=utf-8"});
        QList<BookVoucher> read;
        // The coroutine reaches read and zelvo through the lambda's captures, which live in the
        // lambda object and not in the coroutine. It therefore has to be a named local that
        // outlasts the task, not a temporary.
        const auto reading = [&]() -> Task<> {
            auto asking =
                zelvo.service->getVoucherBook(u"4"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs);
            read = co_await asking;
        };
        // Drives the task to its end and hands back the ApiException it threw, if there was one,
        // so that a refused reply is reported with its message.
        const std::optional<ApiException> failure = failureOf<ApiException>(reading());
        QVERIFY2(!failure, failure ? qPrintable(failure->message()) : "");
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().number, u"ST-1"_qs);
        QCOMPARE(read.first().stock.size(), 1);
        QCOMPARE(read.first().stock.first().godown, u"Main Location"_qs);
    }
};

// Runs the tests under a QCoreApplication, which gives the network calls and QCoro::waitFor an
// event loop without needing a display. The moc include below is required because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(ReconcileTest)
#include "reconcile_test.moc"
