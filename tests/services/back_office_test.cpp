#include "app/config/initial_bindings.h"
#include "app/config/service_registry.h"
#include "app/routes/navigator.h"
#include "app/routes/session_screens.h"
#include "app/services/backoffice/auth_service.h"
#include "app/services/backoffice/form_body.h"
#include "app/services/backoffice/session.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_import_result.h"
#include "app/utils/user_feedback.h"
#include "sandbox/backoffice_stand_in.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/await_failure.h"
#include <QUuid>

#include "app/utils/task.h"

using sandbox::BackOfficeStandIn;

namespace {

// Stands in for the user interface: notices are collected in the order they come and dismissals
// are counted, so tests can check what a user would have been told without a window.
class RecordingFeedback : public UserFeedback {
public:
    void notify(const Notification &notification) override { shown.append(notification); }
    void dismiss() override { ++dismissed; }
    // Answers no at once. The co_return makes the body a coroutine, so callers can await it like
    // an implementation that really asks.
    Task<bool> confirm(Confirmation) override { co_return false; }
    Task<> showImportResult(const TallyImportResult &) override { co_return; }
    QList<Notification> shown;
    int dismissed = 0;
};

// A route with a name and a view address but an empty third member, so no controller factory is
// given. That is enough where a test looks only at the name of the current route.
RouteDefinition plainRoute(const QString &name)
{
    return RouteDefinition{name, QUrl(u"qrc:/none.qml"_qs), {}};
}

} // namespace

class BackOfficeTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is shared by its tests; they stay apart because init
    // picks a new file name in it for each run.
    QTemporaryDir m_dir;
    std::unique_ptr<BackOfficeStandIn> m_office;
    std::unique_ptr<LocalStorageService> m_storage;
    std::unique_ptr<ServiceRegistry> m_registry;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<SessionScreens> m_sessionScreens;
    // Held by value, unlike its neighbours, and emptied by assignment in init. The object keeps
    // its address from one test to the next.
    RecordingFeedback m_feedback;
    std::unique_ptr<TallyService> m_service;
    std::unique_ptr<AuthService> m_auth;

    AppSettings settings() const
    {
        AppSettings settings = AppSettings::defaults();
        settings.syncBaseUrl = QUrl(QString::fromStdString(m_office->syncBaseUrl()));
        settings.erpBaseUrl = QUrl(QString::fromStdString(m_office->erpBaseUrl()));
        return settings;
    }

    void signIn()
    {
        m_storage->setUser(User{u"Asha Verma"_qs,
                                QString::fromStdString(m_office->issueToken(BackOfficeStandIn::demoEmail))});
    }

    // What a raw fault on the probe path turns into.
    ApiResponse probeJson(int status, const std::string &body, const std::string &type = "application/json")
    {
        // The fault is set for the same path that is posted to next, so status, body and content
        // type are chosen by the caller and the returned ApiResponse is purely the client's
        // reading of them. waitFor keeps the event loop turning until the task is done.
        m_office->setFault("probe", BackOfficeStandIn::Fault{status, body, type});
        return QCoro::waitFor(m_service->postDataXml(u"probe"_qs, ordered_json::object()));
    }

    // The body of the latest request to the path, as raw text. Comparing it whole pins the order
    // and the escaping of the fields too, not just their values.
    std::string lastBody(const std::string &path) const { return m_office->last(path).body; }

private Q_SLOTS:
    // A form body written as it is read, in pieces of any size (an encoding cut between two reads
    // included) or after a seek, is the body written at once, and its size is known beforehand.
    void aFormBodyReadInPiecesIsTheWholeBody_data()
    {
        QTest::addColumn<int>("piece");
        // The small sizes cut through three-character escapes such as %26 at changing places. The
        // largest, 1048576 bytes, exceeds the whole body, since 200000 bytes escape to at most
        // 600000 characters and the other fields add a few more; that row reads everything in one
        // go.
        for (const int piece : {1, 2, 3, 5, 4096, 1 << 20})
            QTest::addRow("%d bytes a read", piece) << piece;
    }
    void aFormBodyReadInPiecesIsTheWholeBody()
    {
        QFETCH(int, piece);
        QByteArray value(200000, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated. The upper
        // bound is exclusive, so the values run from 0 to 255 and reach the bytes that need
        // escaping as well as those that do not.
        QRandomGenerator random(7);
        for (char &c : value)
            c = static_cast<char>(random.bounded(256));
        const FormBody body({{QByteArrayLiteral("xml"), value},
                             {QByteArrayLiteral("key"), QByteArrayLiteral("a b&c")},
                             {QByteArrayLiteral("empty"), QByteArray()}});
        const QByteArray whole = body.encoded();
        QCOMPARE(body.size(), whole.size());
        // A space becomes a plus sign and an ampersand becomes %26, while a field without a value
        // still contributes its name and the equals sign.
        QVERIFY(whole.endsWith("&key=a+b%26c&empty="));
        // Undoes the encoding of the first field. The first raw ampersand ends it, because one
        // inside the value would be escaped, and mid(4) drops "xml=". Plus signs turn into spaces
        // before the percent escapes are decoded; the other way round, a real plus that came out
        // of %2B would be turned into a space too.
        QCOMPARE(QByteArray::fromPercentEncoding(whole.left(whole.indexOf('&')).mid(4).replace('+', ' ')),
                 value);

        FormBodyDevice device(body, body.size());
        // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so the piece
        // sizes asked for are the ones the device has to serve.
        QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QByteArray read;
        while (!device.atEnd())
            read.append(device.read(piece));
        QCOMPARE(read, whole);
        QCOMPARE(device.read(10), QByteArray());
        // Seeks back from the end, to the start, one byte in and just past the middle, then to the
        // very end, where mid gives an empty array and the read must do the same.
        for (const qint64 at : {qint64(0), qint64(1), qint64(whole.size() / 2 + 1), qint64(whole.size())}) {
            QVERIFY(device.seek(at));
            QCOMPARE(device.read(piece), whole.mid(at, piece));
        }
    }

    // Qt Test calls this before each test function and before each row of a data-driven one. The
    // order follows the dependencies: settings() needs the running server for its addresses, the
    // session needs the storage, and the session screens need session and navigator. Signing in
    // comes last, so tests start with a valid token.
    void init()
    {
        m_office = std::make_unique<BackOfficeStandIn>();
        QVERIFY(m_office->start() > 0);
        // The file name and the last argument each get a fresh UUID, so nothing kept under one
        // run's names, token included, turns up in the next. The version given here is the one the
        // tests later meet with newer ones.
        m_storage = std::make_unique<LocalStorageService>(
            u"1.0.9"_qs, m_dir.filePath(QUuid::createUuid().toString() + u".json"_qs),
            u"Corvane Sync test "_qs + QUuid::createUuid().toString());
        m_registry = std::make_unique<ServiceRegistry>();
        m_navigator = std::make_unique<Navigator>(
            *m_registry, QList<RouteDefinition>{plainRoute(u"/home"_qs), plainRoute(u"/login"_qs)});
        // Starting on /home makes a later move to /login visible as a change of route.
        m_navigator->replaceAll(u"/home"_qs);
        m_feedback = RecordingFeedback();
        m_session = std::make_unique<Session>(*m_storage);
        m_sessionScreens = std::make_unique<SessionScreens>(*m_session, *m_navigator, m_feedback);
        m_service = std::make_unique<TallyService>(settings(), *m_storage);
        m_auth = std::make_unique<AuthService>(settings(), *m_storage);
        // Both services report to the same session. A TallyService that a test builds for itself
        // is not connected, so a 401 met there would not reach m_session.
        connect(m_service.get(), &ApiService::sessionExpired, m_session.get(), &Session::expire);
        connect(m_auth.get(), &ApiService::sessionExpired, m_session.get(), &Session::expire);
        signIn();
    }

    // Takes things down against the direction in which they were built: the services before the
    // storage they were given, the session screens before session and navigator, the navigator
    // before its registry. The server goes last, when none of its clients is left.
    void cleanup()
    {
        m_service.reset();
        m_auth.reset();
        m_sessionScreens.reset();
        m_session.reset();
        m_navigator.reset();
        m_registry.reset();
        // Lets the storage finish its work on the token before it is destroyed. The signIn in init
        // and the clearData in some tests may have started such work.
        QCoro::waitFor(m_storage->tokenSettled());
        m_storage.reset();
        m_office.reset();
    }

    void messagePicking_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<std::optional<QString>>("statusText");
        const QByteArray json("application/json");
        // A body that cannot be read turns a 200 into status code 1, so callers do not take it for
        // a success. The 500 in the next row keeps its own code, and in both the text names the
        // HTTP status.
        QTest::newRow("200 not json")
            << 200 << QByteArray("OK") << QByteArray("text/plain") << 1
            << std::optional<QString>(u"The server sent an unexpected reply (HTTP 200)."_qs);
        QTest::newRow("500 html page")
            << 500 << QByteArray("<html><body>Oops</body></html>") << QByteArray("text/html") << 500
            << std::optional<QString>(u"The server sent an unexpected reply (HTTP 500)."_qs);
        QTest::newRow("errors list") << 422 << QByteArray(R"({"errors":[{"code":"email","message":"M"}]})")
                                     << json << 422 << std::optional<QString>(u"M"_qs);
        // Order matters inside an entry: with "code" first the entry's message is used, with
        // "message" first the text falls back to the reason phrase of the status, here
        // "Unprocessable Entity".
        QTest::newRow("errors entry without code first")
            << 422 << QByteArray(R"({"errors":[{"message":"M","code":"c"}]})") << json << 422
            << std::optional<QString>(u"Unprocessable Entity"_qs);
        QTest::newRow("message first") << 422 << QByteArray(R"({"message":"M","status":false})") << json
                                       << 422 << std::optional<QString>(u"M"_qs);
        // Same rule at the top level: "message" supplies the text when it is the first member.
        // Behind "status" it is passed over and the reason phrase takes its place.
        QTest::newRow("message second") << 422 << QByteArray(R"({"status":false,"message":"M"})") << json
                                        << 422 << std::optional<QString>(u"Unprocessable Entity"_qs);
        // The first member is "messages", whose name merely begins with "message", and that is
        // enough for "message" to be looked up. Its number 12 comes out as the text "12".
        QTest::newRow("first member begins with message")
            << 400 << QByteArray(R"({"messages":["a"],"message":12})") << json << 400
            << std::optional<QString>(u"12"_qs);
        // A null message leaves no text at all, not the reason phrase. An operation can then put
        // in its own words, as the "import error" row of operationFailures shows.
        QTest::newRow("message first but null")
            << 400 << QByteArray(R"({"message":null})") << json << 400 << std::optional<QString>();
        QTest::newRow("list body") << 404 << QByteArray("[1,2]") << json << 404
                                   << std::optional<QString>(u"Not Found"_qs);
        QTest::newRow("text body keeps status")
            << 409 << QByteArray("\"busy\"") << json << 409 << std::optional<QString>(u"Conflict"_qs);
        // The byte C3 opens a two-byte UTF-8 sequence, but a quotation mark follows. The body
        // therefore is not valid JSON text and gets the same treatment as a plain "OK".
        QTest::newRow("invalid utf-8 json")
            << 200 << QByteArray("{\"a\":\"\xC3\"}") << json << 1
            << std::optional<QString>(u"The server sent an unexpected reply (HTTP 200)."_qs);
    }
    void messagePicking()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, statusCode);
        QFETCH(std::optional<QString>, statusText);
        const ApiResponse reply = probeJson(status, body.toStdString(), type.toStdString());
        QCOMPARE(reply.statusCode, statusCode);
        QCOMPARE(reply.statusText, statusText);
    }

    void bodiesAreDecodedByTheirCharset()
    {
        // In ISO-8859-1 the byte E9 is é. Read as UTF-8 it would be an unfinished sequence, so
        // this passes only if the charset in the header is honoured.
        const ApiResponse latin =
            probeJson(200, "{\"name\":\"caf\xE9\"}", "application/json; charset=ISO-8859-1");
        QCOMPARE(latin.body["name"].get<std::string>(), std::string("café"));
        // A reply of just null arrives as the string "null", not as a JSON null.
        const ApiResponse null = probeJson(200, "null");
        QVERIFY(null.body.is_string());
        QCOMPARE(null.body.get<std::string>(), std::string("null"));

        // Raw calls without a charset: XML and JSON are UTF-8 (an XML declaration's encoding wins), other
        // bodies Latin-1; bytes invalid for the charset fail the call.
        m_office->setFault("getMastersXml", BackOfficeStandIn::Fault{200, "<A>\xE9</A>", "text/plain"});
        QCOMPARE(QCoro::waitFor(m_service->getMasterXml(u"BK-DEMO-1"_qs, u"unit"_qs)), u"<A>é</A>"_qs);
        m_office->setFault("getMastersXml", BackOfficeStandIn::Fault{200, "<A>Caf\xC3\xA9 \xE2\x82\xB9</A>",
                                                                     "application/xml"});
        // C3 A9 is é and E2 82 B9 is the rupee sign in UTF-8; read as Latin-1 they would give five
        // stray characters in place of two.
        QCOMPARE(QCoro::waitFor(m_service->getMasterXml(u"BK-DEMO-1"_qs, u"unit"_qs)), u"<A>Café ₹</A>"_qs);
        m_office->setFault(
            "getMastersXml",
            BackOfficeStandIn::Fault{200, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>\xE9</A>",
                                     "text/xml"});
        QCOMPARE(QCoro::waitFor(m_service->getMasterXml(u"BK-DEMO-1"_qs, u"unit"_qs)),
                 u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>é</A>"_qs);
        m_office->setFault("getMastersXml", BackOfficeStandIn::Fault{200, "<A>\xE9</A>", "text/xml"});
        // No charset in the header and no XML declaration, so UTF-8 applies, and E9 followed by an
        // opening bracket is not valid there. The same bytes passed above as text/plain. The next
        // case names utf-8 outright and fails alike.
        QVERIFY(failureOf<ApiException>(m_service->getMasterXml(u"BK-DEMO-1"_qs, u"unit"_qs)));
        m_office->setFault("getMastersXml",
                           BackOfficeStandIn::Fault{200, "<A>\xE9</A>", "text/xml; charset=utf-8"});
        QVERIFY(failureOf<ApiException>(m_service->getMasterXml(u"BK-DEMO-1"_qs, u"unit"_qs)));
        // An error entry whose message is neither text nor null fails the call.
        m_office->setFault("probe",
                           BackOfficeStandIn::Fault{422, R"({"errors":[{"code":"x","message":5}]})"});
        QVERIFY(failureOf<ApiException>(m_service->postDataXml(u"probe"_qs, ordered_json::object())));
    }

    void noReplyForRefusedConnectionsAndDeadlines()
    {
        // The answer is held back for 800 ms while the service waits 200 ms, so the deadline
        // passes first. The result has status code 1, the no-reply text and no headers.
        m_office->setFault("companies", BackOfficeStandIn::Fault{0, {}, {}, 800});
        m_service->setTimeout(std::chrono::milliseconds(200));
        ApiResponse late = QCoro::waitFor(m_service->postData(u"companies"_qs, ordered_json::object()));
        QCOMPARE(late.statusCode, 1);
        QCOMPARE(late.statusText, std::optional<QString>(ApiService::noReplyMessage));
        QVERIFY(late.headers.isEmpty());

        // With the server stopped the connection is refused, and the caller sees the same status
        // and text as after a missed deadline. The raw calls hand this back as an ApiResponse,
        // while getVoucherXml and getVoucherTypes throw an ApiException with the same words.
        m_office->stop();
        const ApiResponse refused = QCoro::waitFor(m_service->postDataXmlNew(u"getVouchers"_qs, {}));
        QCOMPARE(refused.statusCode, 1);
        QCOMPARE(refused.statusText, std::optional<QString>(ApiService::noReplyMessage));
        const auto error = failureOf<ApiException>(
            m_service->getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs));
        QCOMPARE(error->message(), ApiService::noReplyMessage);
        QCOMPARE(failureOf<ApiException>(m_service->getVoucherTypes(u"BK-DEMO-1"_qs))->message(),
                 ApiService::noReplyMessage);
    }

    void requestsCarryTheTokenAndTheirFieldsInOrder()
    {
        // Read from the storage before the calls, so the Authorization header is compared with the
        // token that is really stored.
        const QString token = m_storage->accessToken();
        QCoro::waitFor(m_service->getVoucherTypes(u"BK-DEMO-1"_qs));
        BackOfficeStandIn::Received json = m_office->last("getVoucherTypes");
        QCOMPARE(json.path, std::string("/api/sync-panel/getVoucherTypes"));
        QCOMPARE(json.contentType, std::string("application/json; charset=UTF-8"));
        QCOMPARE(json.accept, std::string("application/json"));
        QCOMPARE(QString::fromStdString(json.authorization), u"Bearer "_qs + token);
        QCOMPARE(json.body, std::string(R"({"business_key":"BK-DEMO-1"})"));

        // The ids travel as one field, joined by commas that are escaped as %2C. The voucher type
        // is left out of the call, yet its field is still sent with an empty value.
        QCoro::waitFor(m_service->getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs,
                                                {12, 15, 18}));
        BackOfficeStandIn::Received form = m_office->last("getVouchersXml");
        QCOMPARE(form.contentType, std::string("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(QString::fromStdString(form.authorization), u"Bearer "_qs + token);
        QCOMPARE(
            form.body,
            std::string("voucher_type_id=1&start_date=2024-06-01&end_date=2024-06-30&business_key=BK-DEMO-1"
                        "&voucher_ids=12%2C15%2C18&selectedVoucherType="));

        // The reverse case: no ids, so voucher_ids stays in the body with nothing after the equals
        // sign, while the type name has its spaces and ampersand escaped.
        QCoro::waitFor(m_service->getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs,
                                                {}, u"Sales & Co"_qs));
        QCOMPARE(lastBody("getVouchersXml"),
                 std::string("voucher_type_id=1&start_date=2024-06-01&end_date=2024-06-30"
                             "&business_key=BK-DEMO-1&voucher_ids=&selectedVoucherType=Sales+%26+Co"));
        QCoro::waitFor(
            m_service->getVouchers(u"4"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs, u"1"_qs));
        QCOMPARE(lastBody("getVouchers"),
                 std::string("voucher_type_id=4&start_date=2024-06-01&end_date=2024-06-30"
                             "&business_key=BK-DEMO-1&stock_group=1"));
        QCoro::waitFor(m_service->getMasterXml(u"BK-DEMO-1"_qs, u"stock-group"_qs));
        QCOMPARE(lastBody("getMastersXml"), std::string("business_key=BK-DEMO-1&type=stock-group"));
        // For an import the XML is the first field, and an empty voucher type is still written at
        // the end.
        QCoro::waitFor(m_service->importVouchers(u"BK-DEMO-1"_qs, u""_qs, QByteArrayLiteral("<ENVELOPE/>")));
        QCOMPARE(lastBody("importVouchers"),
                 std::string("xml=%3CENVELOPE%2F%3E&business_key=BK-DEMO-1&selectedVoucherType="));
        // sendLedger returns an optional failure text, so an empty result means done and the
        // negation checks for success. The Ä goes out as its two UTF-8 bytes, %C3%84.
        QVERIFY(!QCoro::waitFor(m_service->sendLedger(u"BK-DEMO-1"_qs, u"<LEDGER NAME=\"Ä\"/>"_qs)));
        QCOMPARE(lastBody("storeLedgers"),
                 std::string("business_key=BK-DEMO-1&xml=%3CLEDGER+NAME%3D%22%C3%84%22%2F%3E"));

        m_storage->clearData(); // a refused sign-in while signed in would count as an expired session
        // The spaces around the password are part of it and must arrive as typed, not trimmed.
        QCoro::waitFor(m_auth->login(u"a@b.example"_qs, u" p w "_qs));
        QCOMPARE(lastBody("login"), std::string(R"({"email":"a@b.example","password":" p w "})"));
        // Nobody signed in: "Bearer " and no token (the server's parser drops the trailing space).
        QCOMPARE(QByteArray::fromStdString(m_office->last("login").authorization).trimmed(),
                 QByteArray("Bearer"));
        // Signs in again, because the calls below need a token after clearData took it away.
        signIn();
        // capture turns a thrown ApiException into a value, so the outcome of the call cannot end
        // the test. What counts is the request: a call without parameters still sends an empty
        // object.
        QCoro::waitFor(capture<ApiException>(m_service->getCompanies()));
        QCOMPARE(lastBody("companies"), std::string("{}"));

        auto voucher = std::make_shared<Voucher>();
        voucher->id = 101;
        voucher->tallyGuid = u"g-1"_qs;
        auto bare = std::make_shared<Voucher>();
        bare->id = 102;
        // The three lists run in parallel: position one describes voucher 101 and position two
        // voucher 102. A missing value has to be sent as null, since leaving it out would shift
        // later entries onto the wrong voucher.
        QCoro::waitFor(m_service->sendGuidToZelvo(u"BK-DEMO-1"_qs, {voucher, bare}));
        QCOMPARE(
            lastBody("storeGuid"),
            std::string(
                R"({"business_key":"BK-DEMO-1","voucher_id":[101,102],"guid":["g-1",null],"alter_id":[null,null]})"));
        Ledger ledger;
        ledger.name = u"Cash"_qs;
        ledger.tallyAlterId = u"7"_qs;
        // Ledgers are identified by name instead of id, and the missing guid again holds its place
        // as null. The alter id remains text, "7" and not 7.
        QCoro::waitFor(m_service->updateZelvoLedgerGuid(u"BK-DEMO-1"_qs, {ledger}));
        QCOMPARE(
            lastBody("updateLedgerGuid"),
            std::string(
                R"({"business_key":"BK-DEMO-1","ledger_name":["Cash"],"guid":[null],"alter_id":["7"]})"));
        Item item;
        item.name = u"Buttons"_qs;
        item.tallyGuid = u"g-9"_qs;
        QCoro::waitFor(m_service->updateZelvoItemGuid(u"BK-DEMO-1"_qs, {item}));
        QCOMPARE(
            lastBody("updateItemGuid"),
            std::string(
                R"({"business_key":"BK-DEMO-1","item_name":["Buttons"],"guid":["g-9"],"alter_id":[null]})"));

        // Empty reference lists send nothing.
        const int before = static_cast<int>(m_office->received().size());
        QCoro::waitFor(m_service->sendGuidToZelvo(u"BK-DEMO-1"_qs, {}));
        QCoro::waitFor(m_service->updateZelvoLedgerGuid(u"BK-DEMO-1"_qs, {}));
        QCoro::waitFor(m_service->updateZelvoItemGuid(u"BK-DEMO-1"_qs, {}));
        // The number of received requests is unchanged after three calls with empty lists, so they
        // finished without contacting the server.
        QCOMPARE(static_cast<int>(m_office->received().size()), before);
    }

    void operationFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Among these rows only companies and getVoucherTypes pass the HTTP status on in the
        // exception. For the other operations the optional stays empty and the message carries the
        // whole explanation.
        QTest::addColumn<std::optional<int>>("statusCode");
        // The status is the text "true", not the boolean. For the company list that is not a
        // success, and since the reply brings no message, the operation's own wording is used,
        // without a status code.
        QTest::newRow("companies status not true")
            << "companies" << 200 << QByteArray(R"({"status":"true","data":[]})")
            << TallyService::adviseRetry(u"Could not load companies."_qs) << std::optional<int>();
        // A list where an object is expected fails even with a 200. With no message to be found,
        // the reason phrase "OK" becomes the text.
        QTest::newRow("companies list body")
            << "companies" << 200 << QByteArray("[]") << "OK" << std::optional<int>(200);
        QTest::newRow("companies error")
            << "companies" << 500 << QByteArray(R"({"message":"Down for maintenance"})")
            << "Down for maintenance" << std::optional<int>(500);
        QTest::newRow("listing error") << "getVoucherTypes" << 500 << QByteArray(R"({"status":false})")
                                       << "Internal Server Error" << std::optional<int>(500);
        // A message made up of spaces counts as none, so the user gets the operation's own words
        // rather than an empty notice.
        QTest::newRow("listing blank message")
            << "getVoucherTypes" << 500 << QByteArray(R"({"message":"  "})")
            << TallyService::adviseRetry(u"Could not load voucher types."_qs) << std::optional<int>(500);
        QTest::newRow("vouchers text") << "getVouchers" << 200 << QByteArray("OK")
                                       << "The server sent an unexpected reply." << std::optional<int>();
        // This is a form call, and an HTML error page gives it the operation's own wording.
        // Compare "ledger guid error" below, a JSON call, where an unreadable body gives the
        // general text with the HTTP status.
        QTest::newRow("vouchers error")
            << "getVouchers" << 500 << QByteArray("<html/>")
            << TallyService::adviseRetry(u"Failed to fetch vouchers."_qs) << std::optional<int>();
        QTest::newRow("voucher xml error")
            << "getVouchersXml" << 422 << QByteArray(R"({"message":"No such type"})") << "No such type"
            << std::optional<int>();
        QTest::newRow("master xml json message")
            << "getMastersXml" << 500 << QByteArray(R"({"message":"Boom"})") << "Boom"
            << std::optional<int>();
        QTest::newRow("master xml html")
            << "getMastersXml" << 500 << QByteArray("<html>Error</html>")
            << TallyService::adviseRetry(u"Could not fetch the master data."_qs) << std::optional<int>();
        QTest::newRow("import error")
            << "importVouchers" << 500 << QByteArray(R"({"message":null})")
            << TallyService::adviseRetry(u"Import into ZELVO failed."_qs) << std::optional<int>();
        QTest::newRow("store guid error")
            << "storeGuid" << 422 << QByteArray(R"({"errors":[{"code":"guid","message":"Bad guid"}]})")
            << "Bad guid" << std::optional<int>();
        QTest::newRow("ledger guid error")
            << "updateLedgerGuid" << 500 << QByteArray("oops")
            << "The server sent an unexpected reply (HTTP 500)." << std::optional<int>();
        // Readable JSON without a message: the reason phrase is used, as for "listing error".
        QTest::newRow("item guid error") << "updateItemGuid" << 500 << QByteArray(R"({"x":1})")
                                         << "Internal Server Error" << std::optional<int>();
        // A refusal of the user's rights says what to do, unless the back office says it in its own words.
        QTest::newRow("listing forbidden") << "getVoucherTypes" << 403 << QByteArray(R"({"x":1})")
                                           << TallyService::forbiddenMessage << std::optional<int>(403);
        QTest::newRow("voucher xml forbidden")
            << "getVouchersXml" << 403 << QByteArray("<html>Forbidden</html>")
            << TallyService::forbiddenMessage << std::optional<int>();
        QTest::newRow("import forbidden") << "importVouchers" << 403 << QByteArray("<html>Forbidden</html>")
                                          << TallyService::forbiddenMessage << std::optional<int>();
        QTest::newRow("store guid forbidden") << "storeGuid" << 403 << QByteArray(R"({"x":1})")
                                              << TallyService::forbiddenMessage << std::optional<int>();
        // Its words, and what to do after them; a reason phrase alone says nothing more.
        QTest::newRow("forbidden in the back office's words")
            << "storeGuid" << 403 << QByteArray(R"({"message":"Only owners may sync"})")
            << u"Only owners may sync. "_qs + TallyService::forbiddenMessage << std::optional<int>();
        QTest::newRow("form call forbidden in the back office's words")
            << "importVouchers" << 403 << QByteArray(R"({"message":"This action is unauthorized."})")
            << u"This action is unauthorized. "_qs + TallyService::forbiddenMessage << std::optional<int>();
        // Differs from the bare reason phrase by a full stop. It still says nothing more, so it is
        // not put in front of the advice.
        QTest::newRow("forbidden said as Forbidden.")
            << "getVouchersXml" << 403 << QByteArray(R"({"message":"Forbidden."})")
            << TallyService::forbiddenMessage << std::optional<int>();
    }
    // Sets the row's fault on the path named like the operation, makes the matching call and
    // compares the exception's message and status code.
    void operationFailures()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(std::optional<int>, statusCode);
        // The content type follows from the body: one that starts with an angle bracket goes out
        // as HTML, the rest as JSON, even where a row such as "oops" is not valid JSON.
        m_office->setFault(operation.toStdString(),
                           BackOfficeStandIn::Fault{status, body.toStdString(),
                                                    body.startsWith('<') ? "text/html" : "application/json"});
        const QString key = u"BK-DEMO-1"_qs;
        // One named ledger and one named item, because the update calls send nothing for an empty
        // list, and a request that is not sent cannot meet the fault.
        Ledger ledger;
        ledger.name = u"Cash"_qs;
        Item item;
        item.name = u"Buttons"_qs;
        // Stays empty when no branch matches or the call succeeds. Either way the check after the
        // branches stops the test, so a misspelled operation in a row cannot pass unnoticed.
        std::optional<ApiException> error;
        if (operation == u"companies")
            error = failureOf<ApiException>(m_service->getCompanies());
        else if (operation == u"getVoucherTypes")
            error = failureOf<ApiException>(m_service->getVoucherTypes(key));
        else if (operation == u"getVouchers")
            error = failureOf<ApiException>(
                m_service->getVouchers(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, key));
        else if (operation == u"getVouchersXml")
            error = failureOf<ApiException>(
                m_service->getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, key));
        else if (operation == u"getMastersXml")
            error = failureOf<ApiException>(m_service->getMasterXml(key, u"ledger"_qs));
        else if (operation == u"importVouchers")
            error =
                failureOf<ApiException>(m_service->importVouchers(key, u""_qs, QByteArrayLiteral("<A/>")));
        else if (operation == u"storeGuid")
            error = failureOf<ApiException>(m_service->sendGuidToZelvo(key, {std::make_shared<Voucher>()}));
        else if (operation == u"updateLedgerGuid")
            error = failureOf<ApiException>(m_service->updateZelvoLedgerGuid(key, {ledger}));
        else if (operation == u"updateItemGuid")
            error = failureOf<ApiException>(m_service->updateZelvoItemGuid(key, {item}));
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->statusCode(), statusCode);
    }

    void listingsAndMasterUploadsAreTolerant()
    {
        m_office->setFault("getVoucherTypes",
                           BackOfficeStandIn::Fault{200, R"({"data":[{"id":1,"name":"A"},"x",{"id":"2"}]})"});
        // Three entries in, two out: the text "x" is not an object and is skipped, while the entry
        // whose id is the text "2" and that has no name is kept.
        QCOMPARE(QCoro::waitFor(m_service->getVoucherTypes(u"BK-DEMO-1"_qs)).size(), 2);
        m_office->setFault("getVoucherTypes", BackOfficeStandIn::Fault{200, R"({"status":true})"});
        // A reply that says success but has no data member reads as an empty list, not as a
        // failure.
        QVERIFY(QCoro::waitFor(m_service->getVoucherTypes(u"BK-DEMO-1"_qs)).isEmpty());
        m_office->setFault("getStockGroups", BackOfficeStandIn::Fault{200, R"([{"id":1,"name":"Fabrics"}])"});
        // The list may also be the whole reply, without an object around it.
        QCOMPARE(QCoro::waitFor(m_service->getStockGroups(u"BK-DEMO-1"_qs)).size(), 1);

        m_office->setFault("companies",
                           BackOfficeStandIn::Fault{200, R"({"status":true,"version":"1.1.0","data":null})"});
        QVERIFY(QCoro::waitFor(m_service->getCompanies()).isEmpty());
        // The version that comes with the company list is stored even when the list itself is
        // null.
        QCOMPARE(m_storage->latestVersion(), std::optional<QString>(u"1.1.0"_qs));

        m_office->setFault("storeItems", BackOfficeStandIn::Fault{500, R"({"message":"Item exists"})"});
        // sendItem reports failure through its return value and does not throw, so the texts are
        // compared as optionals. The server's message comes first; an HTML page gives the
        // operation's own words, and a stopped server the no-reply text.
        QCOMPARE(QCoro::waitFor(m_service->sendItem(u"BK-DEMO-1"_qs, u"<STOCKITEM/>"_qs)),
                 std::optional<QString>(u"Item exists"_qs));
        m_office->setFault("storeItems", BackOfficeStandIn::Fault{500, "<html/>", "text/html"});
        QCOMPARE(QCoro::waitFor(m_service->sendItem(u"BK-DEMO-1"_qs, u"<STOCKITEM/>"_qs)),
                 std::optional<QString>(TallyService::adviseRetry(u"Could not send item."_qs)));
        m_office->stop();
        QCOMPARE(QCoro::waitFor(m_service->sendLedger(u"BK-DEMO-1"_qs, u"<LEDGER/>"_qs)),
                 std::optional<QString>(ApiService::noReplyMessage));
    }

    // A 200 is read as its sender means it, for every operation that writes or hands data on: "status" or
    // "success" saying failure is a failure in the reply's own words; a write is done only when the reply
    // says success, and one that does not says so with whatever words it has.
    void aReplyIsReadAsItsSenderMeansIt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty: done
        // Eight operations share one row shape: a 200 with status false must fail with the reply's
        // message, whether the operation writes or reads.
        for (const char *path : {"importVouchers", "storeGuid", "updateLedgerGuid", "updateItemGuid",
                                 "storeLedgers", "storeItems", "getVouchersXml", "getMastersXml"})
            QTest::newRow(path) << QString::fromLatin1(path)
                                << QByteArray(R"({"status":false,"message":"Voucher type Sales is locked."})")
                                << u"Voucher type Sales is locked."_qs;
        const QString maySaved = TallyService::maySavedMessage;
        // These three cover the ways a write is made and reported: a form body with a thrown
        // failure, a JSON body with a thrown failure, and a form body whose failure is returned.
        for (const char *path : {"importVouchers", "storeGuid", "storeLedgers"}) {
            const QString at = QString::fromLatin1(path);
            // Gives row names such as "storeGuid success true". The byte array is a temporary that
            // lives until the end of the whole statement, long enough for newRow, which keeps a
            // copy of the name.
            const auto row = [&at](const char *shape) { return (at + u' ' + QLatin1String(shape)).toUtf8(); };
            QTest::newRow(row("success false").constData())
                << at << QByteArray(R"({"success":false,"message":"Could not import"})")
                << u"Could not import"_qs;
            QTest::newRow(row("status error").constData())
                << at << QByteArray(R"({"status":"error","message":"Database busy"})") << u"Database busy"_qs;
            QTest::newRow(row("success true").constData())
                << at << QByteArray(R"({"success":true})") << QString();
            QTest::newRow(row("status ok").constData())
                << at << QByteArray(R"({"status":"OK","message":"Saved"})") << QString();
            QTest::newRow(row("status true").constData())
                << at << QByteArray(R"({"status":true,"message":"Saved"})") << QString();
            // Where "status" and "success" contradict each other, the failure wins.
            QTest::newRow(row("the two disagree").constData())
                << at << QByteArray(R"({"status":true,"success":false,"message":"Half done"})")
                << u"Half done"_qs;
            // Words alone prove neither success nor failure, so the write does not count as done.
            // The reply's text is kept, closed with a full stop, and followed by the hint that the
            // data may have been saved.
            QTest::newRow(row("words alone").constData())
                << at << QByteArray(R"({"message":"Imported"})") << u"Imported. "_qs + maySaved;
            QTest::newRow(row("a status that says neither").constData())
                << at << QByteArray(R"({"status":"queued","message":"Queued for later"})")
                << u"Queued for later. "_qs + maySaved;
            // Addition binds tighter than the stream operator, so the texts are joined before they
            // enter the row.
            QTest::newRow(row("nothing said").constData())
                << at << QByteArray("{}") << TallyService::unexpectedReplyMessage + u' ' + maySaved;
        }
        QTest::newRow("no message: the operation's own")
            << u"storeGuid"_qs << QByteArray(R"({"status":"failed"})")
            << TallyService::adviseRetry(u"Could not save Tally references in ZELVO."_qs);
        // The text "false" counts as a failure here just as the boolean does.
        QTest::newRow("a read that says it failed")
            << u"getVouchersXml"_qs << QByteArray(R"({"success":"false","message":"No XML"})")
            << u"No XML"_qs;
    }
    void aReplyIsReadAsItsSenderMeansIt()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        m_office->setFault(path.toStdString(), BackOfficeStandIn::Fault{200, body.toStdString()});
        const QString key = u"BK-DEMO-1"_qs;
        // The reference calls need a filled list to send anything at all, so voucher, ledger and
        // item are prepared for whichever branch the row takes.
        auto voucher = std::make_shared<Voucher>();
        voucher->id = 17;
        Ledger ledger;
        ledger.name = u"Cash"_qs;
        Item item;
        item.name = u"Silk"_qs;
        std::optional<QString> failed;
        // Brings both styles of reporting to one form: a thrown message lands in failed, where the
        // returned texts of sendLedger and sendItem go directly. The task is taken by value and
        // moved on, as failureOf consumes it.
        const auto thrown = [&failed](auto task) {
            if (const auto error = failureOf<ApiException>(std::move(task)))
                failed = error->message();
        };
        if (path == u"importVouchers")
            thrown(m_service->importVouchers(key, u"Sales"_qs, QByteArrayLiteral("<ENVELOPE/>")));
        else if (path == u"storeGuid")
            thrown(m_service->sendGuidToZelvo(key, {voucher}));
        else if (path == u"updateLedgerGuid")
            thrown(m_service->updateZelvoLedgerGuid(key, {ledger}));
        else if (path == u"updateItemGuid")
            thrown(m_service->updateZelvoItemGuid(key, {item}));
        else if (path == u"storeLedgers")
            failed = QCoro::waitFor(m_service->sendLedger(key, u"<LEDGER/>"_qs));
        else if (path == u"storeItems")
            failed = QCoro::waitFor(m_service->sendItem(key, u"<STOCKITEM/>"_qs));
        else if (path == u"getVouchersXml")
            thrown(m_service->getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, key));
        else
            thrown(m_service->getMasterXml(key, u"unit"_qs));
        // An empty failure column means the call must succeed, which shows as an empty optional,
        // not as an empty text.
        QCOMPARE(failed, failure.isEmpty() ? std::optional<QString>() : std::optional<QString>(failure));
    }

    void noCookieIsKeptOrSent()
    {
        BackOfficeStandIn::Fault withCookie;
        withCookie.setCookie = "session=first-user; Path=/";
        m_office->setFault("getVoucherTypes", withCookie);
        QCoro::waitFor(m_service->getVoucherTypes(u"BK-DEMO-1"_qs));
        // Without the fault the second request gets an ordinary answer. Its Cookie header must be
        // empty, though the reply before it set a cookie for the whole site.
        m_office->clearFaults();
        QCoro::waitFor(m_service->getVoucherTypes(u"BK-DEMO-1"_qs));
        QCOMPARE(m_office->last("getVoucherTypes").cookie, std::string());
    }

    // A 401 in the middle of a batch signs out; the rest of the batch is never sent.
    void nothingIsSentOnceSignedOut()
    {
        const int before = m_office->count("getVoucherTypes");
        m_office->expireTokens();
        for (int i = 0; i < 3; ++i) {
            const auto error = failureOf<ApiException>(m_service->getVoucherTypes(u"BK-DEMO-1"_qs));
            QVERIFY(error);
            QCOMPARE(error->statusCode(), std::optional<int>(401));
        }
        QCOMPARE(m_office->count("getVoucherTypes") - before, 1);
        QVERIFY(!m_storage->isLoggedIn());
        // An operation that was not part of the batch is refused as well, with the text for an
        // expired session and without a request.
        const auto refused = failureOf<ApiException>(
            m_service->importVouchers(u"BK-DEMO-1"_qs, u"Sales"_qs, QByteArrayLiteral("<X/>")));
        QCOMPARE(refused->message(), ApiService::expiredMessage);
        QCOMPARE(m_office->count("importVouchers"), 0);
    }

    // A body that is not whole never passes for the whole voucher XML.
    void aReplyCutShortIsAFailure_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("closed before the announced length") << true;
        QTest::newRow("compressed body that does not decompress") << false;
    }
    void aReplyCutShortIsAFailure()
    {
        QFETCH(bool, cutShort);
        // (A type the stand-in does not compress itself.)
        BackOfficeStandIn::Fault fault{200, std::string(200000, 'x'), "application/octet-stream"};
        // The one flag picks between two faults that exclude each other: a connection closed
        // early, or a compressed body that cannot be unpacked. Both must end in the same message.
        fault.cutShort = cutShort;
        fault.brokenGzip = !cutShort;
        m_office->setFault("getVouchersXml", fault);
        const auto error = failureOf<ApiException>(
            m_service->getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs));
        QVERIFY(error);
        QCOMPARE(error->message(), u"The server's reply was cut short. Please try again."_qs);
    }

    void aReplyOverTheSizeLimitFails_data()
    {
        QTest::addColumn<long long>("chunkedBytes");
        QTest::newRow("announced length") << 0LL;
        // Chunks announce no total, so the limit has to be applied while the body is being read.
        // In the other row the length in the headers already exceeds it.
        QTest::newRow("endless chunks") << 64LL * 1024 * 1024;
    }
    void aReplyOverTheSizeLimitFails()
    {
        QFETCH(long long, chunkedBytes);
        AppSettings small = settings();
        small.maxReplyMiB = 1;
        TallyService service(small, *m_storage);
        // With a limit of 1 MiB, the first row sends one body of 2 MiB. The second sends 64 KiB
        // pieces up to 64 MiB, far beyond the point where the reading should have stopped.
        BackOfficeStandIn::Fault fault{200, std::string(chunkedBytes ? 65536 : 2 * 1024 * 1024, 'x'),
                                       "application/xml"};
        fault.chunkedBytes = chunkedBytes;
        m_office->setFault("getVouchersXml", fault);
        const auto error = failureOf<ApiException>(
            service.getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs));
        QVERIFY(error);
        QCOMPARE(error->message(),
                 u"The server's reply is larger than 1 MiB, the most this application accepts."_qs);
        // Within the limit it is read whole.
        m_office->setFault("getVouchersXml",
                           BackOfficeStandIn::Fault{200, std::string(1000 * 1000, 'y'), "application/xml"});
        // 1000000 bytes lie just below the limit of 1048576. The same service reads them after
        // having refused the larger reply, so the refusal leaves it usable.
        QCOMPARE(QCoro::waitFor(
                     service.getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs))
                     .size(),
                 1000 * 1000);
    }

    void aReplyAnnouncingMoreThanTheLimitIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("path");
        // Covers form calls that return JSON and XML, a write, and a JSON call.
        for (const char *path : {"getVouchers", "getVouchersXml", "importVouchers", "getVoucherTypes"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void aReplyAnnouncingMoreThanTheLimitIsRefusedAtOnce()
    {
        // 2 GiB announced, the default limit is 1 GiB: refused on the headers, twice, and nothing is left for
        // a late signal to reach.
        QFETCH(QString, path);
        BackOfficeStandIn::Fault fault{200, std::string(4096, '{'), "application/json"};
        // Only 4096 bytes of body are there; the size lies in the announcement. A client that
        // waited for the rest would not get to the expected message.
        fault.announcedBytes = 2147483648LL;
        m_office->setFault(path.toStdString(), fault);
        const QString key = u"BK-DEMO-1"_qs;
        for (int round = 0; round < 2; ++round) {
            std::optional<ApiException> error;
            if (path == u"getVouchers")
                error = failureOf<ApiException>(
                    m_service->getVouchers(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, key));
            else if (path == u"getVouchersXml")
                error = failureOf<ApiException>(
                    m_service->getVoucherXml(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, key));
            else if (path == u"importVouchers")
                error = failureOf<ApiException>(
                    m_service->importVouchers(key, u"Sales"_qs, QByteArrayLiteral("<ENVELOPE/>")));
            else
                error = failureOf<ApiException>(m_service->getVoucherTypes(key));
            // The message names the limit as 1024 MiB. For an import it also ends with the hint
            // that the data may have been saved, because the request had been delivered before its
            // reply was turned down.
            QVERIFY(error);
            QVERIFY2(error->message().startsWith(u"The server's reply is larger than 1024 MiB"_qs),
                     qPrintable(error->message()));
            if (path == u"importVouchers") // it went out whole
                QVERIFY(error->message().endsWith(TallyService::maySavedMessage));
        }
        QTest::qWait(50); // the replies let go on the next turn of the event loop
    }

    void aWriteWhoseReplyIsLostMaySayItSaved_data()
    {
        QTest::addColumn<QString>("path");
        // A number that the test turns into a fault. 1 cuts the reply, 2 delays it past the
        // deadline and 5 hangs up without one. 6, 7 and 8 answer with an HTML page, an empty body
        // and an empty object. 3 wraps a refusal in too many brackets, and 4 sends half of it.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("first");
        const QString cut = u"The server's reply was cut short."_qs;
        const QString silent = u"The server did not answer."_qs;
        const QString unexpected = u"The server sent an unexpected reply."_qs;
        for (const char *path : {"importVouchers", "storeGuid", "storeLedgers"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(path) + u": stored, reply cut"_qs))
                << QString::fromLatin1(path) << 1 << cut;
            QTest::newRow(qPrintable(QString::fromLatin1(path) + u": stored, no answer"_qs))
                << QString::fromLatin1(path) << 2 << silent;
            // The connection closed before a byte of answer: the network layer's cue to send it again.
            QTest::newRow(qPrintable(QString::fromLatin1(path) + u": stored, hung up"_qs))
                << QString::fromLatin1(path) << 5 << silent;
            // Stored, and answered by something that is not the back office's answer to a write.
            QTest::newRow(qPrintable(QString::fromLatin1(path) + u": an HTML page"_qs))
                << QString::fromLatin1(path) << 6 << unexpected;
            QTest::newRow(qPrintable(QString::fromLatin1(path) + u": empty"_qs))
                << QString::fromLatin1(path) << 7 << unexpected;
            QTest::newRow(qPrintable(QString::fromLatin1(path) + u": {}"_qs))
                << QString::fromLatin1(path) << 8 << unexpected;
        }
        // The reply does hold a refusal, but one that cannot be read. It therefore must not be
        // reported as "Not saved.", and the write counts as undecided.
        QTest::newRow("importVouchers: a refusal nested too deep") << u"importVouchers"_qs << 3 << unexpected;
        QTest::newRow("importVouchers: a refusal cut with a matching length")
            << u"importVouchers"_qs << 4 << unexpected;
        QTest::newRow("storeLedgers: a refusal nested too deep") << u"storeLedgers"_qs << 3 << unexpected;
        QTest::newRow("storeGuid: a refusal cut with a matching length")
            << u"storeGuid"_qs << 4 << unexpected;
    }
    void aWriteWhoseReplyIsLostMaySayItSaved()
    {
        QFETCH(QString, path);
        QFETCH(int, fault);
        QFETCH(QString, first);
        TallyService service(settings(), *m_storage);
        // Short enough to keep the test quick, and well below the 1500 ms by which fault 2 delays
        // its answer.
        service.setTimeout(std::chrono::milliseconds(500));
        BackOfficeStandIn::Fault broken;
        // Faults 1, 2 and 5 to 8 store the data before the reply goes wrong; 3 and 4 answer with a
        // refusal and store nothing.
        const bool stored = fault <= 2 || fault >= 5;
        // These three leave the content of the answer alone and spoil its delivery, so one of the
        // three settings below is switched on for each.
        if (fault <= 2 || fault == 5) {
            broken.storeFirst = true;
            broken.cutShort = fault == 1;
            broken.delayMs = fault == 2 ? 1500 : 0;
            broken.hangUp = fault == 5;
        } else if (fault >= 6) {
            broken =
                BackOfficeStandIn::Fault{200,
                                         fault == 6 ? "<html><body>Please sign in to the Wi-Fi</body></html>"
                                         : fault == 7 ? ""
                                                      : "{}",
                                         fault == 6 ? "text/html" : "application/json"};
            broken.storeFirst = true;
        } else {
            // Fault 3 puts the refusal inside 300 nested arrays. Fault 4 sends its first half with
            // a length that matches, so the transfer looks complete and the damage shows only when
            // the JSON is parsed.
            const std::string refusal = R"({"status":false,"message":"Not saved."})";
            broken = BackOfficeStandIn::Fault{200, fault == 3 ? std::string(300, '[') + refusal +
                                                                    std::string(300, ']')
                                                              : refusal.substr(0, refusal.size() / 2)};
        }
        m_office->setFault(path.toStdString(), broken);
        const QString key = u"BK-DEMO-1"_qs;
        const QByteArray xml("<ENVELOPE><VOUCHER><DATE>20240610</DATE><VOUCHERNUMBER>7</VOUCHERNUMBER>"
                             "<NARRATION>Sales-7</NARRATION></VOUCHER></ENVELOPE>");
        auto voucher = std::make_shared<Voucher>();
        voucher->id = 1;
        voucher->tallyGuid = u"guid-1"_qs;
        // The second round shows that the service still works after the first failure and gives
        // the same answer. It also sets the expected number of requests below to two.
        for (int round = 0; round < 2; ++round) {
            std::optional<QString> failure;
            if (path == u"importVouchers") {
                if (const auto error = failureOf<ApiException>(service.importVouchers(key, u"Sales"_qs, xml)))
                    failure = error->message();
            } else if (path == u"storeGuid") {
                if (const auto error = failureOf<ApiException>(service.sendGuidToZelvo(key, {voucher})))
                    failure = error->message();
            } else {
                failure = QCoro::waitFor(service.sendLedger(key, u"<LEDGER NAME=\"Cash\"/>"_qs));
            }
            // The first part says what went wrong with the reply, the second that the data may
            // have been saved. Both throwing and returning operations have been brought to one
            // optional by now.
            QCOMPARE(failure, std::optional<QString>(first + u' ' + TallyService::maySavedMessage));
        }
        // The back office stored each round's once: nothing was sent a second time.
        QCOMPARE(m_office->count(path.toStdString()), 2);
        // Looks at the data itself, not just at the request count: one stored import for each
        // round.
        if (path == u"importVouchers" && stored)
            QCOMPARE(m_office->data().company("BK-DEMO-1")->importedFromTally.size(), std::size_t(2));

        // A request that never reached the back office says only that.
        m_office->stop();
        // Here the request could not be delivered, so the message comes without the hint that
        // something may have been saved.
        const auto unreached = failureOf<ApiException>(service.importVouchers(key, u"Sales"_qs, xml));
        QVERIFY(unreached);
        QCOMPARE(unreached->message(), ApiService::noReplyMessage);
    }

    void aListingIsReadWheneverItsDataIsAList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("status true") << QByteArray(R"({"status":true,"data":[]})") << QString();
        QTest::newRow("no status, a list") << QByteArray(R"({"data":[{"id":1}]})") << QString();
        // An explicit refusal outweighs the list that comes with it, and the reply's own message
        // is used.
        QTest::newRow("status false with a list")
            << QByteArray(R"({"status":false,"message":"Locked.","data":[]})") << u"Locked."_qs;
        QTest::newRow("no status, no list") << QByteArray(R"({"message":"Try later."})") << u"Try later."_qs;
        QTest::newRow("a text status with a list") << QByteArray(R"({"status":"ok","data":[]})") << QString();
        // Without a status it is the list that makes a listing readable. An object in its place is
        // refused, and as there is no message, the fallback text given by the caller is returned.
        QTest::newRow("no status, data not a list") << QByteArray(R"({"data":{}})") << u"fallback"_qs;
    }
    void aListingIsReadWheneverItsDataIsAList()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, refusal);
        // Judges a parsed reply directly, without a request. An empty optional means the listing
        // may be read; otherwise it holds the text of the refusal.
        const std::optional<QString> refused =
            TallyService::listingRefused(parseJson(reply.toStdString()), u"fallback"_qs);
        QCOMPARE(refused, refusal.isEmpty() ? std::nullopt : std::optional<QString>(refusal));
    }

    void jsonNestedBeyondTheLimitIsAnUnexpectedReply_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        // The limit itself is still accepted and one level more is not, which pins the boundary
        // from both sides.
        QTest::newRow("at the limit") << maxJsonDepth << true;
        QTest::newRow("one beyond") << maxJsonDepth + 1 << false;
        QTest::newRow("a bomb") << 100000 << false;
    }
    void jsonNestedBeyondTheLimitIsAnUnexpectedReply()
    {
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        // Brackets inside strings do not count.
        const std::string body = std::string(depth, '[') + "\"[[[{{{\"" + std::string(depth, ']');
        // The array is nested to the row's depth around a string with six opening brackets. If
        // those were counted, the row at the limit would be refused.
        const ApiResponse reply = probeJson(200, body);
        QCOMPARE(reply.statusCode, accepted ? 200 : 1);
        if (!accepted)
            QCOMPARE(reply.statusText,
                     std::optional<QString>(u"The server sent an unexpected reply (HTTP 200)."_qs));
    }

    void anExpiredSessionSignsOutOnce()
    {
        QSignalSpy replaced(m_navigator.get(), &Navigator::replacedAll);
        m_office->expireTokens();
        // Two calls meet the 401 at once: the user is signed out once.
        auto first = capture<ApiException>(m_service->getVoucherTypes(u"BK-DEMO-1"_qs));
        // Made before the first call is waited for, so both belong to the same expired token.
        // Wrapping them in capture lets the second fail without an exception leaving the test.
        auto second = capture<ApiException>(
            m_service->getVouchers(u"1"_qs, u"2024-06-01"_qs, u"2024-06-30"_qs, u"BK-DEMO-1"_qs));
        const std::optional<ApiException> error = QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QVERIFY(error);
        // The first caller gets the server's own words and the 401, while the general notice about
        // the expired session goes to the user separately.
        QCOMPARE(error->message(), u"Unauthenticated."_qs);
        QCOMPARE(error->statusCode(), std::optional<int>(401));
        QVERIFY(!m_storage->user());
        QCOMPARE(m_navigator->currentRoute(), u"/login"_qs);
        QCOMPARE(replaced.count(), 1);
        QVERIFY(m_feedback.shown.isEmpty()); // not before 300 ms
        // Keeps the event loop turning until the delayed notice arrives. By then earlier notices
        // have been dismissed once, and just one new notice is shown.
        QTRY_COMPARE(m_feedback.shown.size(), 1);
        QCOMPARE(m_feedback.dismissed, 1);
        QCOMPARE(m_feedback.shown.first().kind, Notification::Kind::plain);
        QCOMPARE(m_feedback.shown.first().message, u"Your session has expired. Please sign in again."_qs);
        QCOMPARE(m_feedback.shown.first().durationMs, 4000);

        // Signed out: a 401 changes nothing but the reply.
        m_navigator->replaceAll(u"/home"_qs);
        QCoro::waitFor(capture<ApiException>(m_service->getVoucherTypes(u"BK-DEMO-1"_qs)));
        QCOMPARE(m_navigator->currentRoute(), u"/home"_qs);
        // Waits longer than the 300 ms delay of the notice, so a second one would have arrived by
        // the time the count is checked.
        QTest::qWait(400);
        QCOMPARE(m_feedback.shown.size(), 1);
    }

    void aPlainHttpBackOfficeElsewhereNeverGetsTheToken()
    {
        AppSettings unsafe = settings();
        unsafe.erpBaseUrl = QUrl(u"http://erp.example.com/api/sync-panel/"_qs);
        TallyService service(unsafe, *m_storage);
        const auto error = failureOf<ApiException>(service.getVoucherTypes(u"BK-DEMO-1"_qs));
        QVERIFY(error);
        QVERIFY(error->message().contains(u"not secure"_qs));
    }

    void roundTrip()
    {
        // init has signed in already. Signed out, the 401 for the wrong password is just a
        // rejected login; otherwise it would count as an expired session and lead to /login.
        m_storage->clearData();
        const ApiResponse wrong =
            QCoro::waitFor(m_auth->login(QString::fromLatin1(BackOfficeStandIn::demoEmail), u"nope"_qs));
        QCOMPARE(wrong.statusCode, 401);
        QCOMPARE(wrong.body["message"].get<std::string>(),
                 std::string("These credentials do not match our records."));
        QCOMPARE(m_navigator->currentRoute(), u"/home"_qs); // nobody was signed in: nothing happens
        const ApiResponse login =
            QCoro::waitFor(m_auth->login(QString::fromLatin1(BackOfficeStandIn::demoEmail),
                                         QString::fromLatin1(BackOfficeStandIn::demoPassword)));
        QCOMPARE(login.statusCode, 200);
        // login returns the reply without throwing, and the user in it is stored here by hand. The
        // calls that follow take their token from this entry.
        m_storage->setUser(User::fromJson(login.body["data"]));

        m_office->setVersion("1.0.10");
        const QList<Company> companies = QCoro::waitFor(m_service->getCompanies());
        QCOMPARE(companies.size(), 3);
        QCOMPARE(m_storage->latestVersion(), std::optional<QString>(u"1.0.10"_qs));
        // The optional is dereferenced without a check of its own. The size check above has
        // returned already if the list is not the expected three companies.
        const QString key = *companies.first().businessKey;

        const QList<VoucherType> types = QCoro::waitFor(m_service->getVoucherTypes(key));
        QCOMPARE(*types.first().name, u"Sales"_qs);
        const ordered_json reply = QCoro::waitFor(m_service->getVouchers(
            QString::number(*types.first().id), u"2024-06-01"_qs, u"2024-06-30"_qs, key));
        QVERIFY(reply["is_inventory"] == ordered_json(false));
        QList<std::shared_ptr<Voucher>> vouchers;
        // The vouchers are copied into shared pointers because sendGuidToZelvo takes them in that
        // form.
        for (const Voucher &v : Voucher::fromListJson(reply["data"]))
            vouchers.append(std::make_shared<Voucher>(v));
        QCOMPARE(vouchers.size(), 2);
        QCOMPARE(vouchers.first()->debitLedger->name, std::optional<QString>(u"Sharma Traders"_qs));

        // Asks for the XML of the first voucher alone. The listing held two for the same type and
        // dates, so the absence of Sales-18 shows that the id narrows the result.
        const QString xml =
            QCoro::waitFor(m_service->getVoucherXml(QString::number(*types.first().id), u"2024-06-01"_qs,
                                                    u"2024-06-30"_qs, key, {*vouchers.first()->id}));
        QVERIFY(xml.contains(u"<NARRATION>Sales-17</NARRATION>"_qs));
        QVERIFY(!xml.contains(u"Sales-18"_qs));

        vouchers.first()->tallyGuid = u"guid-17"_qs;
        vouchers.first()->tallyAlterId = u"18733"_qs;
        QCoro::waitFor(m_service->sendGuidToZelvo(key, {vouchers.first()}));
        const ordered_json again = QCoro::waitFor(m_service->getVouchers(
            QString::number(*types.first().id), u"2024-06-01"_qs, u"2024-06-30"_qs, key));
        // Parsed from a fresh listing, not taken from the local object changed above, so the
        // comparison shows that the references reached the server and were kept there.
        const Voucher stored = Voucher::fromJson(again["data"][0]);
        QCOMPARE(stored.tallyGuid, std::optional<QString>(u"guid-17"_qs));
        QCOMPARE(stored.tallyAlterId, std::optional<QString>(u"18733"_qs));
    }

    void theServicesAreRegisteredLazilyAndRecreatable()
    {
        ServiceRegistry registry;
        // Sets up a registry of its own through the application's binding code, with a separate
        // file in the temporary folder. The checks below tell registered, meaning it can be built,
        // from built.
        InitialBindings::dependencies(registry, settings(), m_dir.filePath(u"registry.json"_qs), nullptr,
                                      nullptr);
        // Nothing that talks to the back office exists before it is first asked for.
        QVERIFY(registry.isRegistered<AuthService>() && !registry.isBuilt<AuthService>());
        QVERIFY(registry.isRegistered<TallyService>() && !registry.isBuilt<TallyService>());
        // The first look-up builds the service and the next one returns the same object, while
        // AuthService stays unbuilt. The QPointer makes a later deletion visible.
        const QPointer<TallyService> first = registry.find<TallyService>();
        QVERIFY(first);
        QCOMPARE(registry.find<TallyService>(), first.data());
        QVERIFY(!registry.isBuilt<AuthService>());

        // Removed, it is deleted; the next look-up builds a new one.
        registry.remove<TallyService>();
        // Null right after the removal, with no turn of the event loop between, so the object is
        // deleted within the call. The registration survives it, which is why the next find can
        // build a replacement.
        QVERIFY(!first);
        QVERIFY(registry.isRegistered<TallyService>() && !registry.isBuilt<TallyService>());
        QVERIFY(registry.find<TallyService>());
        QVERIFY(registry.find<AuthService>());
    }
};

// Runs under a QCoreApplication, which provides the event loop for the network calls and timers
// without needing a display.
QTEST_GUILESS_MAIN(BackOfficeTest)
#include "back_office_test.moc"
