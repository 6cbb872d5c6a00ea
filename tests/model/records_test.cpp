/*
 * Checks how records are read from JSON and written back. Reading is lenient: a member is
 * converted where it can be and left empty where it cannot. The listing tests hold the readers of
 * VoucherListing to one reference: wholeRead parses the whole text and reads its data list record
 * by record, listingRead runs a reader, and both boil the result down to one string to compare.
 * The last tests pin what toJson writes, key order included, by comparing dumped text.
 */
#include "app/model/companies.h"
#include "app/model/inventory_vouchers.h"
#include "app/model/item.h"
#include "app/model/ledger.h"
#include "app/model/stock_group.h"
#include "app/model/user.h"
#include "app/model/voucher.h"
#include "app/model/voucher_listing.h"
#include "app/model/voucher_types.h"
#include "app/model/zelvo_users.h"

#include <QTest>

#include <functional>

namespace {
ordered_json parse(const char *text)
{
    return ordered_json::parse(text);
}

// A listing as parsing it whole and reading "data" record by record makes it: head, flag and records as
// JSON text, or "none" when it is refused.
QString wholeRead(const QByteArray &text)
{
    // Text that cannot be parsed and text whose top level is no object both count as refused,
    // which a reader has to report as an empty optional.
    ordered_json whole = parseJson(text.toStdString());
    if (whole.is_discarded() || !whole.is_object())
        return u"none"_qs;
    // A flag that is missing or is not a boolean means accounting, so only a literal true selects
    // the stock records.
    const ordered_json &flag = member(whole, "is_inventory");
    const bool inventory = flag.is_boolean() && flag.get<bool>();
    ordered_json records = ordered_json::array();
    // The check guards the indexing below too: whole is not const, so whole["data"] on a missing
    // key would insert a null and change the head that is dumped.
    if (member(whole, "data").is_array()) {
        if (inventory) {
            for (const InventoryVoucher &voucher : InventoryVoucher::fromListJson(whole["data"]))
                records.push_back(voucher.toJson());
        } else {
            for (const Voucher &voucher : Voucher::fromListJson(whole["data"]))
                records.push_back(voucher.toJson());
        }
        // The list is emptied but its key stays, so the head keeps data in its place among the
        // other members; data that is no list stays in the head as it came.
        whole["data"] = ordered_json::array();
    }
    // The word between head and records keeps the flag visible when there are none: {"data":[]}
    // gives {"data":[]} accounting [].
    return QString::fromStdString(whole.dump() + (inventory ? " stock " : " accounting ") + records.dump());
}

// The same from one of the listing's readers.
QString listingRead(const QByteArray &text,
                    const std::function<std::optional<VoucherListing>(std::string_view)> &read)
{
    // The string made here lives only until the end of this statement, so a listing that kept
    // views into the text would dangle when its records are written below.
    const std::optional<VoucherListing> listing = read(text.toStdString());
    if (!listing)
        return u"none"_qs;
    ordered_json records = ordered_json::array();
    // Both lists are written out whatever the flag says, so records a reader left behind in the
    // other list show up as extra ones.
    for (const std::shared_ptr<Voucher> &voucher : listing->vouchers)
        records.push_back(voucher->toJson());
    for (const InventoryVoucher &voucher : listing->stockVouchers)
        records.push_back(voucher.toJson());
    return QString::fromStdString(listing->head.dump() + (listing->inventory ? " stock " : " accounting ") +
                                  records.dump());
}
} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Numeric text becomes a number, a fraction is cut and not rounded (3.9 gives 3, 17.9 gives
    // 17), a number becomes text, and an unknown member such as extra is ignored.
    void membersAreConvertedNotRejected()
    {
        const Company company = Company::fromJson(
            parse(R"({"id":"17","sync_user_id":3.9,"company_name":42,"business_key":"BK-1","extra":1})"));
        QCOMPARE(company.id, std::optional<qint64>(17));
        QCOMPARE(company.syncUserId, std::optional<qint64>(3));
        QCOMPARE(company.companyName, std::optional<QString>(u"42"_qs));
        QCOMPARE(company.businessKey, std::optional<QString>(u"BK-1"_qs));
        QVERIFY(!company.createdAt);

        QVERIFY(!VoucherType::fromJson(parse(R"({"id":"letters"})")).id);
        QCOMPARE(StockGroup::fromJson(parse(R"({"id":17.9})")).id, std::optional<qint64>(17));
        // The amount is kept as text, and a JSON number keeps its fraction on the way: 1500.0 does
        // not shrink to 1500.
        const Voucher amountAsNumber = Voucher::fromJson(parse(R"({"amount":1500.0})"));
        QCOMPARE(amountAsNumber.amount, std::optional<QString>(u"1500.0"_qs));
    }

    void emptyObjectGivesEmptyRecord()
    {
        const Voucher v = Voucher::fromJson(parse("{}"));
        QVERIFY(!v.id && !v.voucherNumber && !v.voucherDate && !v.debitLedgerId && !v.creditLedgerId);
        QVERIFY(!v.amount && !v.userId && !v.tallyGuid && !v.tallyAlterId);
        QVERIFY(!v.debitLedger && !v.creditLedger && !v.user && !v.inTally);
        const Ledger ledger = Ledger::fromJson(parse(R"({"name":null})"));
        QVERIFY(!ledger.name && !ledger.id && !ledger.tallyGuid && !ledger.tallyAlterId);
    }

    void nestedRecordsOnlyFromObjects()
    {
        const Voucher v = Voucher::fromJson(parse(R"({
            "debit_ledger": "Cash",
            "credit_ledger": {"id": 9, "name": "Sales"},
            "user": {"id": 3, "name": "Asha"},
            "tally_guid": "abc-1"
        })"));
        QVERIFY(!v.debitLedger);
        QVERIFY(v.creditLedger);
        QCOMPARE(v.creditLedger->id, std::optional<qint64>(9));
        QCOMPARE(v.creditLedger->name, std::optional<QString>(u"Sales"_qs));
        QVERIFY(v.user);
        QCOMPARE(v.user->id, std::optional<qint64>(3));
        QCOMPARE(v.user->name, std::optional<QString>(u"Asha"_qs));
        QCOMPARE(v.tallyGuid, std::optional<QString>(u"abc-1"_qs));
        // A GUID in the JSON does not set inTally, which stays unknown until something else fills
        // it.
        QVERIFY(!v.inTally);

        const InventoryVoucher stock = InventoryVoucher::fromJson(parse(R"({
            "source_location": {"id": "4", "name": "Main"}, "destination_location": [1],
            "source_total_amt": 10, "destination_total_amt": "12.50"
        })"));
        QCOMPARE(stock.sourceLocation->id, std::optional<qint64>(4));
        QVERIFY(!stock.destinationLocation);
        QCOMPARE(stock.sourceTotalAmt, std::optional<QString>(u"10"_qs));
        QCOMPARE(stock.destinationTotalAmt, std::optional<QString>(u"12.50"_qs));
    }

    void listsKeepOnlyObjectsInOrder()
    {
        QCOMPARE(Company::fromListJson(parse(R"([{"id":1}, 5, "x", {"id":2}, null, [3]])")).size(), 2);
        const QList<ZelvoUser> users = ZelvoUser::fromListJson(parse(R"([{"name":"b"}, {"name":"a"}])"));
        QCOMPARE(users.size(), 2);
        QCOMPARE(users[0].name, std::optional<QString>(u"b"_qs));
        QVERIFY(Item::fromListJson(parse(R"({"id":1})")).isEmpty());
        QVERIFY(InventoryVoucher::fromListJson(parse("null")).isEmpty());
    }

    // A listing read straight into records is what reading it whole gives, whatever its shape, by either
    // reader (and the fast one hands what it cannot parse to the other: a 20-digit id).
    void listingReadAsItStreams_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Two records come out of six elements: 5, x, null and the inner array are skipped, so id
        // 9 is not read as a voucher. The last one repeats id, and its voucher_date is an object
        // where text is expected.
        QTest::newRow("accounting") << QByteArray(
            R"({"status":true,"is_inventory":false,"data":[{"id":1,"voucher_number":17,"amount":1180.50,)"
            R"("debit_ledger":{"id":3,"name":"Cash"},"user":{"name":["a",{"b":null}]}},)"
            R"(5,"x",null,[{"id":9}],{"id":"2","id":3,"voucher_date":{"d":[1,2]}}],"message":"ok"})");
        QTest::newRow("stock") << QByteArray(
            R"({"is_inventory":true,"data":[{"id":4,"source_location":{"name":"Main"}},{"id":5}]})");
        QTest::newRow("flag after the list") << QByteArray(R"({"data":[{"id":4}],"is_inventory":true})");
        QTest::newRow("flag changed after the list")
            << QByteArray(R"({"is_inventory":false,"data":[{"id":4}],"is_inventory":true})");
        // Vouchers 1 and 2 have to be dropped again once the second data arrives, leaving only 3.
        QTest::newRow("a later data takes the place")
            << QByteArray(R"({"data":[{"id":1},{"id":2}],"status":false,"data":[{"id":3}]})");
        QTest::newRow("a later data that is no list") << QByteArray(R"({"data":[{"id":1}],"data":null})");
        // Only a data member at the top level holds records. Here the top one is an object, so
        // neither inner list counts.
        QTest::newRow("data in a member is left alone")
            << QByteArray(R"({"meta":{"data":[{"id":1}]},"data":{"x":[{"id":2}]}})");
        QTest::newRow("a number past 64 bits")
            << QByteArray(R"({"data":[{"id":123456789012345678901234,"voucher_number":1e400}]})");
        QTest::newRow("escapes and duplicates in a ledger")
            << QByteArray("{\"data\":[{\"debit_ledger\":{\"name\":\"A\\u00e9\\n\",\"name\":\"B\\\"q\"},"
                          "\"debit_ledger\":{\"id\":\"7\"}}]}");
        QTest::newRow("no data") << QByteArray(R"({"status":false,"message":"No vouchers"})");
        QTest::newRow("empty list") << QByteArray(R"({"data":[]})");
        QTest::newRow("not an object") << QByteArray(R"([{"id":1}])");
        // The text breaks off after a complete record, so a reader already holds one when it meets
        // the error.
        QTest::newRow("not JSON") << QByteArray(R"({"data":[{"id":1},)");
        QTest::newRow("bad UTF-8") << QByteArray("{\"data\":[{\"voucher_number\":\"\xff\"}]}");
        QTest::newRow("too deep") << "{\"data\":[" + QByteArray(300, '[') + QByteArray(300, ']') + "]}";
    }
    void listingReadAsItStreams()
    {
        QFETCH(QByteArray, text);
        const QString whole = wholeRead(text);
        QCOMPARE(listingRead(text, [](std::string_view t) { return VoucherListing::read(t); }), whole);
        QCOMPARE(listingRead(text, &VoucherListing::readStreamed), whole);
        // Read for its references only: the same listing, each voucher with its id and references.
        const auto references = [](std::optional<VoucherListing> listing) {
            if (!listing)
                return u"none"_qs;
            QStringList said{QString::fromStdString(listing->head.dump())};
            for (const std::shared_ptr<Voucher> &v : listing->vouchers)
                said << QString::number(v->id.value_or(-1)) + u'|' + v->tallyGuid.value_or(u"-"_qs) + u'|' +
                            v->tallyAlterId.value_or(u"-"_qs);
            return said.join(u'\n');
        };
        const std::string utf8 = text.toStdString();
        QCOMPARE(references(VoucherListing::read(utf8, VoucherListing::Part::references)),
                 references(VoucherListing::read(utf8)));
    }

    void toJsonWritesNullsAndLeavesOutWhatIsNotSent()
    {
        Voucher v = Voucher::fromJson(parse(R"({"id":5,"tally_alter_id":"77","user":{"id":1,"name":"A"}})"));
        v.inTally = true;
        const ordered_json out = v.toJson();
        QVERIFY(!out.contains("tally_alter_id"));
        QVERIFY(!out.contains("debit_ledger"));
        // out is const, so indexing cannot add a missing key and the key has to be there: a plain
        // member without a value is written as null, while an empty nested record such as
        // debit_ledger is left out.
        QVERIFY(out["voucher_number"].is_null());
        QCOMPARE(out["user"].dump(), std::string(R"({"id":1,"name":"A"})"));
        // The count pins the set of members, so one added to or dropped from toJson shows up here
        // even if no check names it.
        QCOMPARE(out.size(), std::size_t(9));

        const InventoryVoucher stock =
            InventoryVoucher::fromJson(parse(R"({"id":1,"source_total_amt":"5"})"));
        QCOMPARE(stock.toJson().dump(), std::string(R"({"id":1,"voucher_number":null,"voucher_date":null})"));

        // The order of keys is that of toJson and not of the input, and the id read from text goes
        // out as a number.
        QCOMPARE(VoucherType::fromJson(parse(R"({"id":"3","name":"Sales"})")).toJson().dump(),
                 std::string(R"({"name":"Sales","id":3})"));
        QCOMPARE(Item::fromJson(parse(R"({"name":"Bolt"})")).toJson().dump(),
                 std::string(R"({"name":"Bolt","id":null,"tally_guid":null,"tally_alter_id":null})"));
    }

    void userReadsMembersAsText()
    {
        const User user = User::fromJson(parse(R"({"name":"Ravi","token":123})"));
        QCOMPARE(user.name, std::optional<QString>(u"Ravi"_qs));
        QCOMPARE(user.token, std::optional<QString>(u"123"_qs));
        QCOMPARE(User{}.toJson().dump(), std::string(R"({"name":null,"token":null})"));
    }
};

// No test here needs an event loop, so no application object is made. The moc file follows because
// the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(RecordsTest)
#include "records_test.moc"
