#include "app/services/tally/tally_client.h"
#include "app/services/tally/voucher_checker.h"
#include "sandbox/tally_stand_in.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include "support/await_failure.h"

#include "app/utils/task.h"

using sandbox::TallyStandIn;

namespace {

const QString offlineMessage =
    u"Cannot reach Tally on port %1. Open Tally, load the company and make sure the "
    "HTTP/ODBC server is enabled on this port (Settings → Reconnect)."_qs;

// Both arguments go into the XML as they are, so a caller has to escape them itself: an ampersand
// in a narration is passed as &amp;. Whatever the narration, the voucher is a Sales voucher number
// 17 of 10 June 2024, which is why the look-ups in these tests ask for that day. Its two entries,
// -100.00 and 100.00, balance.
QString voucherImport(const QString &narration, const QString &ledger = u"Cash"_qs)
{
    // The company selector is left empty on purpose: importThenLookUpRoundTrip checks that it is
    // gone from what is posted, and requestsActOnTheCompanyTied that a company's name takes its
    // place. The two-argument form of arg() fills both markers in one pass, so a %2 inside a
    // narration would not be replaced by the ledger.
    return uR"(<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>
<REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY></SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC>
<REQUESTDATA><TALLYMESSAGE xmlns:UDF="TallyUDF"><VOUCHER VCHTYPE="Sales" ACTION="Create">
<DATE>20240610</DATE><VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>17</VOUCHERNUMBER>
<NARRATION>%1</NARRATION>
<ALLLEDGERENTRIES.LIST><LEDGERNAME>%2</LEDGERNAME><AMOUNT>-100.00</AMOUNT></ALLLEDGERENTRIES.LIST>
<ALLLEDGERENTRIES.LIST><LEDGERNAME>Sales &amp; Services</LEDGERNAME><AMOUNT>100.00</AMOUNT></ALLLEDGERENTRIES.LIST>
</VOUCHER></TALLYMESSAGE></REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>)"_qs.arg(narration, ledger);
}

// The date is plain text and not a QDate, so that tests can pass one with a time or one that
// cannot be read. Presence and alter ID are not set, which lets a test tell "not checked" from
// "not there".
std::shared_ptr<Voucher> voucher(const QString &number, const QString &date, std::optional<QString> guid = {})
{
    auto v = std::make_shared<Voucher>();
    v->voucherNumber = number;
    v->voucherDate = date;
    v->tallyGuid = guid;
    return v;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table of rows
// for the slot of the same name, which then runs once per row.
class TallyClientTest : public QObject {
    Q_OBJECT

private:
    // Made anew for each test and each data row, so faults, imported vouchers and the request
    // count of one cannot reach the next.
    std::unique_ptr<TallyStandIn> m_tally;
    // Keeps its value after m_tally->stop(), which is what lets a test address a port that no
    // longer answers and still compare the port named in the message.
    int m_port = 0;

private Q_SLOTS:
    // Qt Test calls this before each test function and, where there is a table, before each of its
    // rows. A failed check here skips the test itself.
    void init()
    {
        m_tally = std::make_unique<TallyStandIn>();
        m_port = m_tally->start();
        QVERIFY(m_port > 0);
    }
    void cleanup() { m_tally.reset(); }

    void postsUtf8XmlToTheRootPath()
    {
        const TallyClient client(m_port);
        // Just builds the address; nothing is sent to port 9000.
        QCOMPARE(TallyClient(9000).uri().toString(), u"http://127.0.0.1:9000"_qs);
        const QStringList names = QCoro::waitFor(client.voucherTypeNames());
        QCOMPARE(m_tally->lastPath(), std::string("/"));
        // Letter case and spaces in the header carry no meaning here, so both are taken out first:
        // "application/xml; charset=UTF-8" would pass as well.
        QCOMPARE(QByteArray::fromStdString(m_tally->lastContentType()).toLower().replace(" ", ""),
                 QByteArray("application/xml;charset=utf-8"));
        QCOMPARE(QByteArray::fromStdString(m_tally->lastRequest()), TallyClient::voucherTypesRequest());
        QCOMPARE(names.first(), u"Sales"_qs);
        QVERIFY(names.contains(u"Stock Journal"_qs));
    }

    void failures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offline");
        QTest::newRow("http 500")
            << 1
            << u"Something other than Tally answers on port %1 (HTTP 500). Check the port in "
               "Settings."_qs
            << false;
        QTest::newRow("deadline passed")
            << 2 << u"Tally did not answer in time (port %1). Check that Tally is open and not busy."_qs
            << true;
        QTest::newRow("closed mid-reply") << 3 << offlineMessage << true;
        QTest::newRow("refused") << 4 << offlineMessage << true;
        QTest::newRow("unreadable xml") << 5 << u"Tally sent a reply that could not be read."_qs << false;
        QTest::newRow("empty body where xml is read")
            << 6 << u"Tally sent a reply that could not be read."_qs << false;
        // Whole by its length, its XML breaking off all the same: Tally's own doing, not the connection's.
        QTest::newRow("a whole reply whose xml breaks off")
            << 7 << u"Tally sent a reply that could not be read."_qs << false;
    }
    // Sets one fault, makes one request and compares both the wording and the offline flag, since
    // the two can go wrong separately.
    void failures()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(bool, offline);
        // At most one field is set per row. Fault 4 sets none: it stops the server below instead,
        // so that the connection itself is refused.
        TallyStandIn::Faults faults;
        faults.httpStatus = fault == 1 ? 500 : 0;
        faults.delayMs = fault == 2 ? 3000 : 0;
        faults.closeMidReply = fault == 3;
        faults.unreadableXml = fault == 5;
        faults.emptyBody = fault == 6;
        faults.xmlBreaksOff = fault == 7;
        m_tally->setFaults(faults);
        if (fault == 4)
            m_tally->stop();

        const TallyClient client(m_port);
        std::optional<TallyException> error;
        if (fault == 2)
            error = failureOf<TallyException>(
                client.send(TallyClient::voucherTypesRequest(), std::chrono::milliseconds(300)));
        else
            error = failureOf<TallyException>(client.voucherTypeNames());
        QVERIFY(error);
        // A connection closed after half the reply: depending on when Qt notices, a connection lost or a
        // reply cut short (both say to check Tally; neither passes half an answer on).
        if (fault == 3 && error->message() == TallyClient::cutShort(false).message())
            return;
        // The port is filled in only where the text has a marker: QString::arg() prints a warning
        // when there is nothing to replace.
        QCOMPARE(error->message(), message.contains(u"%1"_qs) ? message.arg(m_port) : message);
        QCOMPARE(error->offline(), offline);
    }

    // Covers a port that is open but silent, unlike the refused port of failures(): connecting
    // succeeds, so nothing but the deadline can end the request.
    void aDeadlineOnASilentPortEndsTheRequest()
    {
        // Something accepts the connection and never answers. Twice, with the same client: the deadline's
        // end must leave nothing behind that a later signal could reach.
        QTcpServer silent;
        // With no port given, the system picks a free one. Listening is enough for a connection to
        // be made; no code here reads from it or writes to it.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const TallyClient client(silent.serverPort());
        for (int round = 0; round < 2; ++round) {
            const auto error = failureOf<TallyException>(
                client.send(TallyClient::voucherTypesRequest(), std::chrono::milliseconds(200)));
            QVERIFY(error);
            QCOMPARE(error->message(),
                     u"Tally did not answer in time (port %1). Check that Tally is open and not busy."_qs.arg(
                         silent.serverPort()));
            QVERIFY(error->offline());
        }
        QTest::qWait(50); // the replies let go on the next turn of the event loop
    }

    // Rows 2 and 5 are imports and expect the warning that vouchers may already be in Tally; the
    // others are exports, where trying again does no harm and the text says so or names the limit.
    void brokenTransportsNeverPassForAWholeReply_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        const QString cut =
            u"Tally's reply was cut short. Check that Tally is open and not busy, then try again."_qs;
        QTest::newRow("export cut at 55% without a length") << 1 << cut;
        QTest::newRow("import cut without a length")
            << 2
            << u"Tally's reply was cut short. It may have imported the vouchers: check Tally before sending again."_qs;
        // The announced length is 3 GiB against a limit of 8 MiB, so the refusal has to name the
        // limit and not a broken connection.
        QTest::newRow("a length over the limit")
            << 3 << u"Tally's reply is larger than 8 MiB, the most this application accepts (port %1)."_qs;
        QTest::newRow("an endless reply")
            << 4 << u"Tally's reply is larger than 8 MiB, the most this application accepts (port %1)."_qs;
        // The connection ends before a byte of answer: the network layer's cue to send it again.
        QTest::newRow("import carried out, then hung up")
            << 5
            << u"Tally's reply was cut short. It may have imported the vouchers: check Tally before sending again."_qs;
    }
    // Runs each fault twice on one client and then a request without faults, so a failure that
    // left the client unusable would show.
    void brokenTransportsNeverPassForAWholeReply()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        TallyStandIn::Faults faults;
        // A share of 1.0 means the reply is not cut; rows 1 and 2 close after 55% of it. Without a
        // length in the reply, the closed connection looks like an ordinary end, so the cut has to
        // be recognised in some other way.
        faults.closeAfterShare = fault <= 2 ? 0.55 : 1.0;
        faults.announcedBytes = fault == 3 ? 3LL * 1024 * 1024 * 1024 : 0;
        faults.endless = fault == 4;
        faults.hangUpAfterImport = fault == 5;
        m_tally->setFaults(faults);
        TallyClient client(m_port);
        // 8 * 1024 * 1024 bytes is the "8 MiB" the expected messages name; change one and the
        // other must follow.
        client.setMaxReplyBytes(8 * 1024 * 1024);
        const QDate from(2024, 1, 1), to(2024, 12, 31);
        // Both starting values are taken before the loop because the checks below count up from
        // them over the two rounds.
        const int requestsBefore = m_tally->requestCount();
        const std::size_t vouchersBefore = m_tally->company().vouchers.size();
        for (int round = 0; round < 2; ++round) {
            std::optional<TallyException> error;
            if (fault == 2 || fault == 5)
                error = failureOf<TallyException>(client.import(voucherImport(u"Sales-41"_qs)));
            else
                error = failureOf<TallyException>(client.exportVoucherRegister(from, to, u"Sales"_qs));
            QVERIFY(error);
            QCOMPARE(error->message(), message.contains(u"%1"_qs) ? message.arg(m_port) : message);
            // Something did answer in all five rows, so none counts as Tally being out of reach.
            // Only the two imports are "unanswered", meaning that their outcome is unknown.
            QVERIFY(!error->offline());
            QCOMPARE(error->unanswered(), fault == 2 || fault == 5);
            // With the round counted from 0, the first round expects one more request and one more
            // voucher than before, the second two more. A request silently sent again would raise
            // both numbers and leave the voucher in Tally twice.
            if (fault == 5) { // sent once a round, and imported once
                QCOMPARE(m_tally->requestCount(), requestsBefore + round + 1);
                QCOMPARE(m_tally->company().vouchers.size(), vouchersBefore + std::size_t(round) + 1);
            }
        }
        // Whole, the same export passes.
        m_tally->setFaults({});
        // Same client, same limit: the failures above came from the transport and not from the
        // limit being too low for this export.
        QVERIFY(QCoro::waitFor(client.exportVoucherRegister(from, to, u"Sales"_qs)).count > 0);
    }

    // offThread() runs the function it is given and turns a foreign exception into a
    // TallyException carrying its what() text; a TallyException thrown inside comes out with its
    // own message, without the "Unexpected problem" words in front.
    void anyOtherFailureIsAnUnexpectedProblem()
    {
        // Every failure of the HTTP exchange itself is a status or a connection failure; what is left is
        // what the work on a reply throws, such as running out of memory on a huge export.
        const auto error =
            failureOf<TallyException>(TallyClient::offThread([]() -> QByteArray { throw std::bad_alloc(); }));
        QVERIFY(error);
        // The end of this text is whatever the standard library's bad_alloc returns from what(),
        // so it depends on the library in use.
        QCOMPARE(error->message(), u"Unexpected problem while talking to Tally: std::bad_alloc"_qs);
        QVERIFY(!error->offline());
        const auto own = failureOf<TallyException>(
            TallyClient::offThread([]() -> QByteArray { throw TallyClient::unreadable(); }));
        QVERIFY(own);
        QCOMPARE(own->message(), TallyClient::unreadable().message());
    }

    // Takes two replies that are unusual but not failures. An empty body is a valid result of
    // send(), while the same body fails in failures() where it is read as XML.
    void emptyAndUtf16RepliesAreText()
    {
        const TallyClient client(m_port);
        TallyStandIn::Faults faults;
        faults.emptyBody = true;
        m_tally->setFaults(faults);
        QCOMPARE(QCoro::waitFor(client.send("<ENVELOPE/>", std::chrono::seconds(5))), QByteArray());

        // Clears emptyBody first; otherwise both faults would be on and there would be no text to
        // decode.
        faults = {};
        faults.utf16 = true;
        m_tally->setFaults(faults);
        const QList<TallyMasterEntry> ledgers = QCoro::waitFor(client.exportMasters(TallyMasterKind::ledger));
        QStringList names;
        for (const TallyMasterEntry &entry : ledgers)
            names.append(entry.name().toString());
        QVERIFY(names.contains(u"Sales & Services"_qs));
        // A name outside Latin script shows that the UTF-16 was really decoded: dropping every
        // second byte would still give the plain English names correctly, but not this one.
        QVERIFY(names.contains(u"राम स्टोर्स"_qs));
        QVERIFY(!ledgers.first().guid().isEmpty());
        // No space may be left in front of the alter ID, so it can be compared and shown as it is.
        QVERIFY(!ledgers.first().alterId().startsWith(u' '));
        QVERIFY(ledgers.first().xml().startsWith("<LEDGER NAME="));
    }

    void voucherRegisterExportFiltersAndCounts()
    {
        const TallyClient client(m_port);
        const QByteArray march =
            QCoro::waitFor(client.exportVouchers(QDate(2024, 3, 1), QDate(2024, 3, 31), u"Sales"_qs));
        // One Sales voucher lies in March and, further down, two in the whole of 2024, so the
        // dates really narrow the export.
        QCOMPARE(TallyClient::countVouchers(march), 1);
        // Tally's markers arrive as Tally writes them, and are gone once read.
        const QByteArray request =
            TallyClient::voucherRegisterRequest(QDate(2024, 3, 1), QDate(2024, 3, 31), u"Sales"_qs);
        QVERIFY(QByteArray::fromStdString(m_tally->answer(request.toStdString()))
                    .contains("<UDF:VCHTAXTYPE>&#4; Not Applicable"));
        QVERIFY(!march.contains("&#4;"));
        QVERIFY(march.contains("<UDF:VCHTAXTYPE> Not Applicable"));
        const QByteArray all =
            QCoro::waitFor(client.exportVouchers(QDate(2024, 1, 1), QDate(2024, 12, 31), u"Sales"_qs));
        QCOMPARE(TallyClient::countVouchers(all), 2);
        // A voucher type that Tally does not have gives an export with no vouchers, not a failure.
        QCOMPARE(TallyClient::countVouchers(QCoro::waitFor(
                     client.exportVouchers(QDate(2024, 1, 1), QDate(2024, 12, 31), u"No Such Type"_qs))),
                 0);
    }

    // Imports a voucher and finds it again by date and narration, then shows how narrow the match
    // is: the day must be the same and the whole key must fit, while letter case does not count.
    void importThenLookUpRoundTrip()
    {
        const TallyClient client(m_port);
        const TallyImportResult result = QCoro::waitFor(client.import(voucherImport(u"Sales-17"_qs)));
        QVERIFY(result.isClean());
        QCOMPARE(result.summary(), u"Created 1 · Altered 0"_qs);
        // The empty company selector was taken out before posting.
        QVERIFY(m_tally->lastRequest().find("SVCURRENTCOMPANY") == std::string::npos);

        // A new voucher goes to the end of the list, so back() is the one just imported.
        const sandbox::TallyVoucher stored = m_tally->company().vouchers.back();
        for (const QString &key : {u"Sales-17"_qs, u"sales-17"_qs, u"SALES-17"_qs}) {
            const VoucherLookup lookup = QCoro::waitFor(client.lookupVoucher(true, QDate(2024, 6, 10), key));
            QVERIFY(lookup.found);
            QCOMPARE(lookup.guid, std::optional<QString>(QString::fromStdString(stored.guid)));
            // Spaces around the alter ID are left out of the comparison; the number is what has to
            // agree.
            QCOMPARE(lookup.alterId->trimmed(), QString::number(stored.alterId));
        }
        // One day off finds nothing, and neither does a longer key that merely begins with the
        // stored narration.
        QVERIFY(!QCoro::waitFor(client.lookupVoucher(true, QDate(2024, 6, 11), u"Sales-17"_qs)).found);
        QVERIFY(!QCoro::waitFor(client.lookupVoucher(true, QDate(2024, 6, 10), u"Sales-17 extra"_qs)).found);
        // A quote cannot widen the filter.
        QVERIFY(
            !QCoro::waitFor(client.lookupVoucher(true, QDate(2024, 6, 10), u"x\" or \"Sales-17"_qs)).found);
    }

    // With a Tally company chosen, the import XML names it: put in where the XML names none, kept where it
    // names the same (letter case aside), refused before sending where it names another.
    void importsAreNamedForTheCompanyChosen_data()
    {
        // A row fills either posted or refusal and leaves the other empty; the test tells from
        // this whether an exception is expected.
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("refusal");
        // The name is plain text when handed to the client and escaped in the XML, so "Verma &
        // Sons" has to appear as "Verma &amp; Sons".
        const QString named = u"<SVCURRENTCOMPANY>Verma &amp; Sons</SVCURRENTCOMPANY>"_qs;
        QTest::newRow("empty element")
            << u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES><SVCURRENTCOMPANY> "
               "</SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC></IMPORTDATA>"_qs
            << u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES>%1</STATICVARIABLES>"
               "</REQUESTDESC></IMPORTDATA>"_qs.arg(named)
            << QString();
        // The missing element is put in as the first child of REQUESTDESC, in front of REPORTNAME.
        QTest::newRow("no static variables")
            << u"<IMPORTDATA><REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME></REQUESTDESC></IMPORTDATA>"_qs
            << u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES>%1</STATICVARIABLES><REPORTNAME>Vouchers</"
               u"REPORTNAME>"
               "</REQUESTDESC></IMPORTDATA>"_qs.arg(named)
            << QString();
        // A self-closed element has no inside to write to, so a filled one goes in front of it and
        // the empty one stays.
        QTest::newRow("static variables closed where they open")
            << u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES /></REQUESTDESC></IMPORTDATA>"_qs
            << u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES>%1</STATICVARIABLES><STATICVARIABLES "
               u"/></REQUESTDESC>"
               "</IMPORTDATA>"_qs.arg(named)
            << QString();
        // Here REQUESTDESC is missing as well, so both levels are created, at the start of
        // IMPORTDATA.
        QTest::newRow("no description") << u"<IMPORTDATA><REQUESTDATA/></IMPORTDATA>"_qs
                                        << u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES>%1</STATICVARIABLES>"
                                           "</REQUESTDESC><REQUESTDATA/></IMPORTDATA>"_qs.arg(named)
                                        << QString();
        // Differs from the chosen name in every way that must not matter: lower-case tags, spaces
        // around the name, other letter case and a numeric reference for the ampersand. The XML
        // must come back unchanged, not rewritten with the chosen spelling.
        const QString same = u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES><svcurrentcompany> VERMA &#38; sons "
                             "</svcurrentcompany></STATICVARIABLES></REQUESTDESC></IMPORTDATA>"_qs;
        QTest::newRow("the same company") << same << same << QString();
        QTest::newRow("another company") << u"<IMPORTDATA><REQUESTDESC><STATICVARIABLES><SVCURRENTCOMPANY>"
                                            u"Sharma &amp; Co</SVCURRENTCOMPANY>"
                                            "</STATICVARIABLES></REQUESTDESC></IMPORTDATA>"_qs
                                         << QString()
                                         << u"ZELVO prepared these vouchers for 'Sharma & Co', but this "
                                            u"company is tied to 'Verma & Sons' in "
                                            "Tally."_qs;
        // Without an IMPORTDATA element there is no place for the name. Sending it regardless
        // would import into whichever company is active, so it is refused.
        QTest::newRow("nowhere to name it")
            << u"<ENVELOPE/>"_qs << QString()
            << u"ZELVO's XML has no place to name the Tally company 'Verma & Sons' "
               "in, so it was not sent."_qs;
    }
    void importsAreNamedForTheCompanyChosen()
    {
        QFETCH(QString, xml);
        QFETCH(QString, posted);
        QFETCH(QString, refusal);
        // With no company chosen, preparing an import comes down to taking out the empty selector,
        // for all of these rows.
        QCOMPARE(TallyClient::prepareImport(xml, QString()),
                 TallyClient::stripEmptyCompany(xml)); // as before
        // Either outcome is checked against its own column. A row that should be refused but is
        // not fails on the empty posted text; a row that should pass but throws fails on the empty
        // refusal.
        try {
            QCOMPARE(TallyClient::prepareImport(xml, u"Verma & Sons"_qs), posted);
            QVERIFY(refusal.isEmpty());
        } catch (const TallyException &e) {
            QCOMPARE(e.message(), refusal);
            // Nothing was sent, so the user must not be told that Tally is out of reach or that an
            // import may have gone through.
            QVERIFY(!e.offline() && !e.unanswered());
        }
    }

    // Two companies loaded, the other one active: every request of a client tied to one acts on that one;
    // one tied to a company not loaded sends no import and says so; one tied to none acts on the active one.
    void requestsActOnTheCompanyTied()
    {
        // The company loaded by init() stays the active one, the one that company() without a name
        // returns.
        m_tally->load(sandbox::TallyCompany::demo("Verma & Sons", "11111111-2222-4333-8444-555555555555"));
        const TallyClient tied(m_port, u"VERMA & SONS"_qs);
        // The client shows the name in the spelling it was given, although Tally writes it "Verma
        // & Sons"; the requests below match it all the same.
        QCOMPARE(tied.destination(), u"VERMA & SONS (port %1)"_qs.arg(m_port));
        QCOMPARE(TallyClient(m_port).destination(), u"the active company (port %1)"_qs.arg(m_port));
        QCOMPARE(QCoro::waitFor(tied.loadedCompanies()),
                 (QStringList{u"Demo Traders"_qs, u"Verma & Sons"_qs}));

        const TallyImportResult result = QCoro::waitFor(tied.import(voucherImport(u"Sales-17"_qs)));
        QVERIFY(result.isClean());
        QVERIFY(m_tally->lastRequest().find("<SVCURRENTCOMPANY>VERMA &amp; SONS</SVCURRENTCOMPANY>") !=
                std::string::npos);
        // Rests on both companies starting with the same number of vouchers: after the import the
        // tied one has exactly one more, and the active one has none added.
        QCOMPARE(m_tally->company("Verma & Sons")->vouchers.size(), m_tally->company().vouchers.size() + 1);
        // The same question to the same port gets opposite answers, depending only on the company
        // the client is tied to.
        QVERIFY(QCoro::waitFor(tied.lookupVoucher(false, QDate(2024, 6, 10), u"Sales-17"_qs)).found);
        QVERIFY(!QCoro::waitFor(TallyClient(m_port).lookupVoucher(false, QDate(2024, 6, 10), u"Sales-17"_qs))
                     .found);
        QCOMPARE(
            QCoro::waitFor(tied.exportVoucherRegister(QDate(2024, 6, 10), QDate(2024, 6, 10), u"Sales"_qs))
                .count,
            1);
        QCOMPARE(
            QCoro::waitFor(tied.narrationsOfPeriod(QDate(2024, 6, 10), QDate(2024, 6, 10))).voucherCount(),
            1);
        QVERIFY(!QCoro::waitFor(tied.voucherTypeNames()).isEmpty());
        const QList<TallyMasterEntry> masters = QCoro::waitFor(tied.exportMasters(TallyMasterKind::ledger));
        // The demo company was loaded with a GUID beginning 11111111-, so this prefix shows whose
        // masters were exported.
        QVERIFY(!masters.isEmpty() && masters.first().guid().startsWith(u"11111111-"_qs));

        const TallyClient away(m_port, u"Closed Books"_qs);
        // An import to a company that is not loaded costs one request, the list of companies, and
        // then stops. A second request here would mean the vouchers had been posted after all.
        const int before = m_tally->requestCount();
        const std::optional<TallyException> refused =
            failureOf<TallyException>(away.import(voucherImport(u"Sales-99"_qs)));
        QVERIFY(refused);
        QCOMPARE(refused->message(), u"Open 'Closed Books' in Tally (it is not loaded), then try again."_qs);
        QCOMPARE(m_tally->requestCount(), before + 1); // the list of companies only
        QVERIFY(m_tally->lastRequest().find("List of Companies") != std::string::npos);
        // A read names it too, and Tally's refusal says the same.
        const std::optional<TallyException> read = failureOf<TallyException>(away.voucherTypeNames());
        // Only the beginning is compared, which leaves room for words of Tally's own after it.
        QVERIFY(read && read->message().startsWith(refused->message()));
    }

    // The narration is escaped for the XML, while the look-up key is plain text, so the ampersand
    // is written in two ways for the same voucher. The quotes must be matched as characters and
    // must not end the text inside the query.
    void aQuotedNarrationIsFoundExactly()
    {
        const TallyClient client(m_port);
        QVERIFY(QCoro::waitFor(client.import(voucherImport(u"Sales-\"A\"&amp;B"_qs))).isClean());
        QVERIFY(QCoro::waitFor(client.lookupVoucher(false, QDate(2024, 6, 10), u"SALES-\"a\"&b"_qs)).found);
    }

    void importFailuresInBothReplyShapes_data()
    {
        QTest::addColumn<bool>("tallyPrime");
        QTest::newRow("RESPONSE") << false;
        QTest::newRow("IMPORTRESULT") << true;
    }
    void importFailuresInBothReplyShapes()
    {
        QFETCH(bool, tallyPrime);
        TallyStandIn::Faults faults;
        faults.erp9ImportReply = !tallyPrime;
        m_tally->setFaults(faults);
        const TallyClient client(m_port);
        // The ledger "Nobody" is not in the demo company. A refused voucher does not throw: the
        // exchange worked, and the result carries the error count and Tally's line about it.
        const TallyImportResult bad =
            QCoro::waitFor(client.import(voucherImport(u"Sales-18"_qs, u"Nobody"_qs)));
        QVERIFY(!bad.isClean());
        QCOMPARE(bad.errors, 1);
        QCOMPARE(bad.lineErrors, QStringList{u"Ledger 'Nobody' does not exist!"_qs});
        // The second import uses the same client and shape, so the count of errors cannot be
        // something that reply always contains.
        const TallyImportResult good = QCoro::waitFor(client.import(voucherImport(u"Sales-19"_qs)));
        QVERIFY(good.isClean());
        QCOMPARE(good.created, 1);
    }

    void mastersComeBackExactlyAsTallyWroteThem()
    {
        // The List of Accounts comes as Tally sends it: UTF-16LE, CR LF line ends, other kinds of master
        // mixed in, references for line breaks, a raw control byte, lists holding only white space.
        const TallyClient client(m_port);
        const QList<TallyMasterEntry> ledgers = QCoro::waitFor(client.exportMasters(TallyMasterKind::ledger));
        // Fetches the same list again as raw text to compare the entries with. send() has already
        // turned the UTF-16 into UTF-8, which is why byte literals can be searched for in it.
        const QByteArray reply = QCoro::waitFor(client.send(
            TallyClient::listOfAccountsRequest(TallyMasterKind::ledger), std::chrono::seconds(30)));
        // Makes sure that other kinds of master are in the reply; otherwise picking out the
        // ledgers would prove nothing.
        QVERIFY(reply.contains("<GROUP NAME=") && reply.contains("<CURRENCY NAME=") &&
                reply.contains("<VOUCHERTYPE NAME="));
        int sundryDebtors = 0;
        for (const TallyMasterEntry &ledger : ledgers) {
            QVERIFY(ledger.xml().startsWith("<LEDGER NAME="));
            QVERIFY(reply.contains(ledger.xml())); // byte for byte
            sundryDebtors += ledger.xml().contains("<PARENT>Sundry Debtors</PARENT>") ? 1 : 0;
        }
        const auto &masters = m_tally->company().masters;
        QCOMPARE(ledgers.size(), std::count_if(masters.begin(), masters.end(),
                                               [](const auto &m) { return m.kind == "LEDGER"; }));
        QVERIFY(sundryDebtors > 0);
        const QByteArray cash = ledgers.first().xml().toByteArray();
        QCOMPARE(ledgers.first().name().toString(), u"Cash"_qs);
        // An entry has to hold the whole element with its nested lists, not just its first lines.
        QVERIFY(cash.size() > 1500);
        QVERIFY(cash.contains("Main Road&#13;&#10;Near Market"));
        // The space after \x05 also ends the hex escape; a letter from a to f straight after it
        // would be read as part of the number.
        QVERIFY(cash.contains("Opening \x05 balance"));
        QVERIFY(cash.contains("<LEDGERCLOSINGVALUES.LIST>      </LEDGERCLOSINGVALUES.LIST>\r\n"));
        QVERIFY(!cash.contains("&#4;"));
    }

    // Tally's error replies are failures with Tally's words wherever a reply is read, never "nothing found";
    // an import answered so is not clean.
    void refusalsAreFailures_data()
    {
        QTest::addColumn<bool>("noCompany");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown request")
            << false << u"Tally refused the request: Unknown Request, cannot be processed"_qs;
        QTest::newRow("no company open") << true
                                         << u"No company is open in Tally. Open the company in Tally, then "
                                            u"try again. (Tally: Could not set "
                                            "'SVCurrentCompany' to '')"_qs;
    }
    void refusalsAreFailures()
    {
        QFETCH(bool, noCompany);
        QFETCH(QString, message);
        TallyStandIn::Faults faults;
        // The one column switches between two faults, so exactly one of them is on in each row.
        faults.noCompany = noCompany;
        faults.unknownRequest = !noCompany;
        m_tally->setFaults(faults);
        const TallyClient client(m_port);
        // Gives empty text when the request did not fail, so the comparison reports a missing
        // failure instead of reading an empty optional.
        const auto said = [](const std::optional<TallyException> &error) {
            return error ? error->message() : QString();
        };
        QCOMPARE(said(failureOf<TallyException>(client.voucherTypeNames())), message);
        QCOMPARE(said(failureOf<TallyException>(client.exportMasters(TallyMasterKind::stockItem))), message);
        QCOMPARE(
            said(failureOf<TallyException>(client.lookupVoucher(true, QDate(2024, 3, 5), u"Sales-1"_qs))),
            message);
        QCOMPARE(said(failureOf<TallyException>(
                     client.exportVouchers(QDate(2024, 1, 1), QDate(2024, 12, 31), u"Sales"_qs))),
                 message);

        // An import answered with a refusal returns a result instead of throwing, unlike the reads
        // above, so a caller has to ask isClean().
        const TallyImportResult result = QCoro::waitFor(client.import(voucherImport(u"Sales-30"_qs)));
        QVERIFY(!result.isClean());
        QCOMPARE(result.understood, noCompany); // a line error is understood; words alone are not a report
        QCOMPARE(m_tally->company().vouchers.size(), TallyStandIn().company().vouchers.size());
    }

    void anImportWithoutAnAnswerMayStillBeApplied()
    {
        // The whole request reached Tally and no answer came in time: the user must check Tally before
        // sending again, and indeed Tally applies it after all.
        TallyStandIn::Faults faults;
        faults.delayMs = 1500;
        m_tally->setFaults(faults);
        const std::size_t before = m_tally->company().vouchers.size();
        const TallyClient client(m_port);
        const auto error = failureOf<TallyException>(
            client.import(voucherImport(u"Sales-31"_qs), std::chrono::milliseconds(300)));
        QVERIFY(error);
        QCOMPARE(
            error->message(),
            u"Tally did not answer in time. It may still be importing: check Tally before sending again."_qs);
        QVERIFY(error->unanswered());
        QVERIFY(error->offline()); // the automatic syncs still skip the rest as unreachable
        // Keeps checking for up to 5 seconds while the event loop runs, as the voucher appears
        // only after the client has reported its failure.
        QTRY_COMPARE_WITH_TIMEOUT(m_tally->company().vouchers.size(), before + 1, 5000);

        // A look-up that times out says what it always said.
        const auto lookup = failureOf<TallyException>(
            client.send(TallyClient::voucherTypesRequest(), std::chrono::milliseconds(300)));
        QVERIFY(lookup && lookup->message().startsWith(u"Tally did not answer in time (port"_qs));
    }

    // Follows one checker through a normal check, a check that asks for references, a Tally that
    // goes away midway and an empty list. The records are reused from step to step, so the order
    // of the steps matters.
    void presenceCheckReportsProgressAndStopsAtAFailure()
    {
        const TallyClient client(m_port);
        QVERIFY(QCoro::waitFor(client.import(voucherImport(u"Sales-17"_qs))).isClean());
        // The checker looks for the narration made of its voucher type, a hyphen and the voucher
        // number: number 17 is found through the narration "Sales-17" imported above.
        const VoucherTallyChecker checker(client, u"Sales"_qs);

        // The four cases are a GUID already known, a voucher in Tally whose date has a time after
        // it, one not in Tally, and a day-first date that cannot be read.
        auto known = voucher(u"99"_qs, u"2024-06-10"_qs, u"guid-known"_qs);
        auto present = voucher(u"17"_qs, u"2024-06-10 10:00:00"_qs);
        auto absent = voucher(u"18"_qs, u"2024-06-10"_qs);
        auto undated = voucher(u"17"_qs, u"10-06-2024"_qs);
        const int before = m_tally->requestCount();
        QVector<QPair<int, int>> progress;
        TaskProgress reports;
        connect(&reports, &TaskProgress::progressed, [&progress](int done, int total) {
            progress.append({done, total});
        });
        QCoro::waitFor(checker.checkAll({known, present, absent, undated}, false, &reports));
        // Progress counts vouchers and not requests: four steps for a single question, including
        // the two vouchers nothing was asked about.
        QCOMPARE(progress, (QVector<QPair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
        QCOMPARE(m_tally->requestCount() - before,
                 1); // June at once; none for the known GUID or the bad date
        QCOMPARE(known->inTally, std::optional<bool>(true));
        QCOMPARE(present->inTally, std::optional<bool>(true));
        QVERIFY(!present->tallyGuid); // not asked for
        QCOMPARE(absent->inTally, std::optional<bool>(false));
        // With no readable date there is nothing to ask, so the status stays unset; false would
        // claim that Tally had been asked.
        QVERIFY(!undated->inTally);

        // Asking for references replaces the GUID; a voucher not found keeps its own.
        absent->tallyGuid = u"kept"_qs;
        QVERIFY(QCoro::waitFor(checker.check(present, true)));
        QCOMPARE(present->tallyGuid,
                 std::optional<QString>(QString::fromStdString(m_tally->company().vouchers.back().guid)));
        QVERIFY(!QCoro::waitFor(checker.check(absent, true)));
        QCOMPARE(absent->tallyGuid, std::optional<QString>(u"kept"_qs));
        // What each look-up answered, apart from what the records carry: nothing for the one not found.
        const QList<VoucherLookup> answers = QCoro::waitFor(checker.checkAll({present, absent, known}, true));
        // The answers come in the order of the vouchers passed in, one for each, so a caller can
        // pair them by index.
        QCOMPARE(answers.size(), 3);
        QVERIFY(answers[0].found && answers[0].guid && answers[0].alterId);
        QCOMPARE(answers[0].guid, present->tallyGuid);
        QCOMPARE(answers[1], VoucherLookup::notFound());
        QCOMPARE(absent->tallyGuid, std::optional<QString>(u"kept"_qs));
        QCOMPARE(answers[2], VoucherLookup::notFound()); // Tally does not know guid-known's number

        // Tally goes away once June is answered: July fails, August keeps its status.
        auto first = voucher(u"17"_qs, u"2024-06-10"_qs);
        auto second = voucher(u"17"_qs, u"2024-07-10"_qs);
        auto third = voucher(u"18"_qs, u"2024-08-10"_qs);
        // Set beforehand so that a change would show: after a failure, a month not reached must
        // keep the status it had.
        third->inTally = true;
        progress.clear();
        // Runs when the first voucher is reported, after June is answered and before July is
        // asked. It is disconnected afterwards so that later reports do not call it again.
        const auto stopTally = connect(&reports, &TaskProgress::progressed, [&] { m_tally->stop(); });
        const auto error =
            failureOf<TallyException>(checker.checkAll({first, second, third}, false, &reports));
        disconnect(stopTally);
        QVERIFY(error);
        QVERIFY(error->offline());
        QCOMPARE(progress, (QVector<QPair<int, int>>{{1, 3}}));
        QCOMPARE(first->inTally, std::optional<bool>(true));
        QVERIFY(!second->inTally);
        QCOMPARE(third->inTally, std::optional<bool>(true));

        progress.clear();
        QCoro::waitFor(checker.checkAll({}, false, &reports));
        QVERIFY(progress.isEmpty());
    }

    // A screen left during a check: the request in flight completes, no later month is asked, and a
    // progress object that has gone is not called.
    void aStoppedPresenceCheckEndsAfterTheLookUpInFlight()
    {
        const VoucherTallyChecker checker(TallyClient(m_port), u"Sales"_qs);
        auto first = voucher(u"17"_qs, u"2024-06-10"_qs);
        auto second = voucher(u"18"_qs, u"2024-07-10"_qs);
        // July's status is true while Tally has no such voucher: asking about July would turn it
        // to false.
        second->inTally = true;
        std::stop_source stop;
        auto reports = std::make_unique<TaskProgress>();
        // Becomes null once the object is deleted, which is how the check can tell that no one is
        // left to report to.
        QPointer<TaskProgress> watched = reports.get();
        const int before = m_tally->requestCount();
        auto checking = checker.checkAll({first, second}, false, watched, stop.get_token());
        // The stop is requested and the progress object deleted before the event loop runs again,
        // so June's answer arrives with both already done.
        stop.request_stop();
        reports.reset();
        QCoro::waitFor(std::move(checking));
        QCOMPARE(m_tally->requestCount() - before, 1); // the one already in flight
        // The answer to the question in flight is still written to its voucher; stopping does not
        // discard it.
        QCOMPARE(first->inTally, std::optional<bool>(false));
        QCOMPARE(second->inTally, std::optional<bool>(true));
    }

    // Many vouchers checked a month at a time give exactly what one question a voucher gives: status,
    // GUID and alter ID, with and without references, for narrations in mixed case, with quotes and
    // ampersands, keys shared on one day, text after the key, several voucher types, and dates missing,
    // unreadable, with a time, or on either side of a month's end.
    void aPeriodCheckAnswersAsOneByOne()
    {
        sandbox::TallyCompany company = sandbox::TallyCompany::demo();
        // A fixed seed gives the same vouchers on each run, so a failure can be repeated. Adding
        // or removing a draw anywhere shifts all the later ones.
        QRandomGenerator random(20261215);
        const QStringList types{u"Sales"_qs, u"Receipt"_qs, u"Journal"_qs};
        // Multiples of 7 are put in quotes and other multiples of 11 get an ampersand: 14 becomes
        // "14" with its quotes, 22 becomes A&B 22, and 5 stays 5. As 0 is a multiple of 7, it is
        // quoted too.
        const auto numberOf = [](int n) {
            return n % 7 == 0 ? u"\"%1\""_qs.arg(n) : n % 11 == 0 ? u"A&B %1"_qs.arg(n) : QString::number(n);
        };
        // Offsets 0 to 4 fall in May, 5 to 34 in June and 35 to 42 in July, so both month ends lie
        // inside the range.
        const auto dayOf = [](int d) { return QDate(2024, 5, 27).addDays(d); }; // 27 May to 8 July
        QList<std::pair<int, int>> held; // (day, number) of each Tally voucher
        for (int i = 0; i < 300; ++i) {
            const QString type = types.at(random.bounded(3));
            const int n = random.bounded(60);
            const int day = random.bounded(43);
            held.append({day, n});
            QString narration = type + u'-' + numberOf(n);
            // Three of the six outcomes leave the narration as it is, so about half the vouchers
            // match their key to the letter.
            switch (random.bounded(6)) {
            case 0:
                narration = narration.toUpper();
                break;
            case 1:
                narration = narration.toLower();
                break;
            case 2:
                narration += u" (copy)"_qs;
                break;
            default:
                break;
            }
            const std::string date = dayOf(day).toString(u"yyyyMMdd"_qs).toStdString();
            // The number field gets the plain n, so the quoted and ampersand forms stand in the
            // narration alone, the text that look-ups go by.
            company.addVoucher(date, type.toStdString(), std::to_string(n), narration.toStdString(), {});
            if (random.bounded(10) == 0) // the same key twice on one day
                company.addVoucher(date, type.toStdString(), std::to_string(n), narration.toStdString(), {});
        }
        TallyStandIn tally(company);
        const TallyClient client(tally.start());

        QList<std::shared_ptr<Voucher>> periodWise;
        QList<std::shared_ptr<Voucher>> oneByOne;
        for (int i = 0; i < 400; ++i) {
            // Mostly one Tally holds something of (of some type), the rest anything.
            const auto [day, n] = random.bounded(3) > 0
                                      ? held.at(random.bounded(int(held.size())))
                                      : std::pair<int, int>{random.bounded(43), random.bounded(60)};
            QString date = dayOf(day).toString(Qt::ISODate);
            switch (random.bounded(12)) {
            case 0:
                date = QString();
                break;
            case 1:
                date = u"10-06-2024"_qs;
                break;
            case 2:
                date += u" 10:30:00"_qs;
                break;
            default:
                break;
            }
            // About one voucher in five starts with the GUID "earlier", which shows whether both
            // ways keep or replace an existing GUID alike.
            auto v = voucher(numberOf(n), date,
                             random.bounded(5) == 0 ? std::optional<QString>(u"earlier"_qs) : std::nullopt);
            // An empty date stands for no date at all, so it is stored as missing and not as empty
            // text.
            if (date.isEmpty())
                v->voucherDate = std::nullopt;
            periodWise.append(v);
            // A separate copy with the same starting values, so that neither way of checking sees
            // what the other wrote.
            oneByOne.append(std::make_shared<Voucher>(*v));
        }
        for (const QString &type : types) {
            for (const bool readReferences : {false, true}) {
                const VoucherTallyChecker checker(client, type);
                // Read again in each pass, because the single look-ups further down raise the same
                // counter.
                const int before = tally.requestCount();
                const QList<VoucherLookup> answers =
                    QCoro::waitFor(checker.checkAll(periodWise, readReferences));
                // Three questions for 400 vouchers, one for each month the dates touch; vouchers
                // without a readable date add none.
                QCOMPARE(tally.requestCount() - before, 3); // May, June, July
                for (qsizetype i = 0; i < oneByOne.size(); ++i) {
                    const std::shared_ptr<Voucher> &single = oneByOne[i];
                    // The status is cleared so that it can only come from this pass. GUID and
                    // alter ID carry over from pass to pass in both lists and have to stay equal
                    // throughout.
                    single->inTally = std::nullopt;
                    const bool found = QCoro::waitFor(checker.check(single, readReferences));
                    // Names the voucher in the failure text; with 400 of them in six passes, a
                    // bare failed check would not say which one differs.
                    const QString what = u"%1 %2 on %3"_qs.arg(type, *single->voucherNumber,
                                                               single->voucherDate.value_or(u"(none)"_qs));
                    QVERIFY2(periodWise[i]->inTally == single->inTally, qPrintable(what));
                    QVERIFY2(periodWise[i]->tallyGuid == single->tallyGuid, qPrintable(what));
                    QVERIFY2(periodWise[i]->tallyAlterId == single->tallyAlterId, qPrintable(what));
                    QVERIFY2(answers[i].found == found, qPrintable(what));
                }
            }
        }
        // Some of each kind were met.
        const auto count = [&](auto predicate) {
            return std::count_if(periodWise.cbegin(), periodWise.cend(), predicate);
        };
        // Two lists of nothing but "not found" would agree as well, so these counts make sure that
        // each status occurred. They see the state after the last pass, Journal with references.
        QVERIFY(count([](const auto &v) { return v->inTally == std::optional<bool>(true); }) > 20);
        QVERIFY(count([](const auto &v) { return v->inTally == std::optional<bool>(false); }) > 20);
        QVERIFY(count([](const auto &v) { return !v->inTally; }) > 5);
    }

    // A month Tally will not answer as a whole is asked one voucher at a time; an unreachable Tally is not.
    void aRefusedPeriodFallsBackToOneByOne()
    {
        const TallyClient client(m_port);
        QVERIFY(QCoro::waitFor(client.import(voucherImport(u"Sales-17"_qs))).isClean());
        // Set after the import so that it affects the check alone.
        TallyStandIn::Faults refusing;
        refusing.noPeriodCheck = true;
        m_tally->setFaults(refusing);
        const VoucherTallyChecker checker(client, u"Sales"_qs);
        auto present = voucher(u"17"_qs, u"2024-06-10"_qs);
        auto absent = voucher(u"18"_qs, u"2024-06-11"_qs);
        const int before = m_tally->requestCount();
        const QList<VoucherLookup> answers = QCoro::waitFor(checker.checkAll({present, absent}, true));
        // One refused question for June and then one for each of the two vouchers make three.
        QCOMPARE(m_tally->requestCount() - before, 3); // the month, then each voucher
        QVERIFY(answers[0].found && answers[0].guid);
        QCOMPARE(present->tallyGuid, answers[0].guid);
        QCOMPARE(absent->inTally, std::optional<bool>(false));

        m_tally->stop();
        // By now present carries a GUID, so with no references asked for it is absent that still
        // makes the checker send a question. The failure must come out as offline, not be taken
        // for a refused month.
        const auto error = failureOf<TallyException>(checker.checkAll({present, absent}, false));
        QVERIFY(error && error->offline());
    }
};

// Provides a main() with a QCoreApplication, enough for the network and timers without a display.
// The .moc file is included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TallyClientTest)
#include "tally_client_test.moc"
