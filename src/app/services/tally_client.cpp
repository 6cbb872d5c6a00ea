/*
 * Exchanges XML with Tally over HTTP on this machine: it builds the requests, posts them and turns
 * the replies into counts, look-ups, name lists, master records and import results. Network
 * traffic goes through post(), which returns the raw body or throws an exception worded for the
 * user. The calling coroutine then moves the bytes into offThread(), where wholeText() decodes
 * them and rejects a broken-off reply before a reader sees it. The look-up, narration, voucher
 * type and master readers are visitors run by the local readReply() template, which also turns
 * unreadable XML and Tally's own error replies into exceptions.
 */
#include "tally_client.h"

#include "app/services/writes_in_flight.h"

#include "app/utils/formatters.h"
#include "reply_reader.h"
#include "tally_reply.h"
#include "xml_reader.h"

#include <QCoreApplication>
#include <QException>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <QSet>

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

// Debug messages are off at this level, so the failure details that post() logs with qCDebug
// appear only when logging rules enable them.
Q_LOGGING_CATEGORY(lcTally, "corvane.tally", QtInfoMsg)

namespace {

// Replaces each placeholder wherever it occurs, one pair after another, in the text as filled so
// far. A value that contained a later placeholder would have it filled in too, so the requests
// below put free text last, and that order has to stay. Values go in as they are: escaping them is
// the caller's job.
QByteArray fill(QString text, std::initializer_list<std::pair<const char *, QString>> values)
{
    for (const auto &[name, value] : values)
        text.replace(QLatin1String(name), value);
    return text.toUtf8();
}

// The key goes inside the double quotes of a TDL formula. A quote in it would end the quoted text and
// let the rest rewrite the filter, so each quote is spliced in as a character code instead, and every
// piece after it is lower-cased on its own (TDL applies $$Lower to one operand only).
QString formulaKey(const QString &key)
{
    const QStringList pieces = Fmt::xmlEscape(key).split(QLatin1Char('"'));
    // Pieces A and B become A" + $$StrByCharCode:34 + $$Lower:"B. The request template supplies
    // the opening $$Lower:" and the last quote, so the joined text is still one expression. A key
    // of one piece gets nothing added.
    return pieces.join(QStringLiteral("\" + $$StrByCharCode:34 + $$Lower:\""));
}

bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    // Connection and transport failures (1-99), proxy failures (101-199) and the HTTP client's own
    // protocol failures (301-399).
    const int code = static_cast<int>(error);
    // Codes 201 to 299 (content errors) and 401 to 499 (server errors) are left out: there
    // something did answer, so Tally is not reported as unreachable.
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

// The HTTP client of the requests made on the application's thread. A manager runs a thread of its own,
// so one made for every request would start and join a thread per look-up (most of what a presence check
// of many vouchers cost). Connections are still never shared: every request asks for "Connection: close",
// so each exchange has its own connection, closed once the reply is in. Elsewhere a request has a
// manager of its own.
QNetworkAccessManager *applicationManager()
{
    QCoreApplication *app = QCoreApplication::instance();
    // A network manager may be used only on the thread it lives in, so other threads get null here
    // and post() makes a manager for that one request.
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    // The application owns the manager and deletes it at exit. The QPointer then turns null
    // instead of dangling, and the test below would make a new one for a new application object.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(app);
    return manager;
}

// The reply decoded and sanitised; refused when it breaks off before its end (a connection closed early
// without a length to tell): half an export must never pass for a whole one.
QByteArray wholeText(QByteArray raw, bool writes = false)
{
    QByteArray text = tallyreply::decodeAndSanitize(std::move(raw));
    // Tested on the decoded text, before parsing. The writes flag chooses the message: after an
    // import, a cut reply has to warn that the vouchers may already be in Tally.
    if (!tallyreply::endsWhole(text))
        throw TallyClient::cutShort(writes);
    return text;
}

} // namespace

namespace {
// 2147483648 bytes, one more than a 32-bit int holds, so the LL is needed. The value is atomic
// because clients can be made on one thread while another sets it.
std::atomic<qint64> defaultReplyLimit{2048LL * 1024 * 1024};
} // namespace

TallyClient::TallyClient(int port)
    : m_port(port)
    , m_maxReplyBytes(defaultReplyLimit.load())
{
}

// Reaches clients constructed afterwards; an existing one keeps the limit it read in its
// constructor.
void TallyClient::setDefaultMaxReplyBytes(qint64 bytes)
{
    defaultReplyLimit.store(bytes);
}

QUrl TallyClient::uri() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// The final true marks the failure as Tally being out of reach. VoucherTallyChecker::checkAll()
// tests this through offline() and gives up, where for other failures it goes on to ask voucher by
// voucher.
TallyException TallyClient::offline() const
{
    return TallyException(
        QStringLiteral("Cannot reach Tally on port %1. Open Tally, load the company and make "
                       "sure the HTTP/ODBC server is enabled on this port (Settings \u2192 "
                       "Reconnect).")
            .arg(m_port),
        true);
}

TallyException TallyClient::unexpected(const QString &error)
{
    return TallyException(QStringLiteral("Unexpected problem while talking to Tally: %1").arg(error), false);
}

// Call it only from inside a catch block: the bare throw rethrows the exception being handled, and
// without one the program terminates. A TallyException comes back as it was, so its flags survive;
// anything else is wrapped as an unexpected problem.
TallyException TallyClient::fromCurrentException()
{
    try {
        throw;
    } catch (const TallyException &e) {
        return e;
    } catch (const std::exception &e) {
        return unexpected(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return unexpected(QStringLiteral("unknown error"));
    }
}

TallyException TallyClient::unreadable()
{
    return TallyException(QStringLiteral("Tally sent a reply that could not be read."), false);
}

TallyException TallyClient::refused(const QString &words)
{
    if (words.isEmpty())
        return TallyException(QStringLiteral("Tally refused the request."), false);
    return TallyException(QStringLiteral("Tally refused the request: %1").arg(words), false);
}

// Posts the body, waits for the reply and sorts the outcome. The order of the tests after the wait
// matters: what readReply() found out and the HTTP status come before the general network error,
// which would give a vaguer message or lose the warning that an import may have been carried out.
QCoro::Task<QByteArray> TallyClient::post(QByteArray body, Timeout timeout, Effect effect) const
{
    // The port and the unreachable exception, and further down the size limit, are taken from the
    // client before the wait. Nothing after it touches a member, so the client may be gone by
    // then.
    const int port = m_port;
    const TallyException unreachable = offline();

    // Declared before the reply and its guard, so it is destroyed after them: locals go in reverse
    // order.
    std::unique_ptr<QNetworkAccessManager> ownManager;
    QNetworkAccessManager *manager = applicationManager();
    if (!manager) {
        ownManager = std::make_unique<QNetworkAccessManager>();
        manager = ownManager.get();
    }
    QNetworkRequest request(uri());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/xml; charset=utf-8"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Nothing kept alive between calls, and nothing compressed (Tally answers plain XML).
    request.setRawHeader("Connection", "close");
    request.setRawHeader("Accept-Encoding", "identity");
    // The reply belongs to the manager too: it is gone if the manager went first (at exit).
    const QPointer<QNetworkReply> reply(manager->post(request, body));
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater(); // the coroutine may be running inside one of its signals
    });
    // Whether the whole request reached Tally: after that, a time-out does not mean it was not carried out.
    auto sentWhole = std::make_shared<bool>(false);
    // The flag has shared ownership because the reply can outlive this coroutine: deleteLater()
    // only schedules its end, and a progress signal may still arrive.
    QObject::connect(reply.data(), &QNetworkReply::uploadProgress, reply.data(),
                     [sentWhole](qint64 sent, qint64 total) {
                         // Qt reports 0 of 0 once the exchange ends, so the whole request, once sent, stays
                         // sent.
                         *sentWhole = *sentWhole || (total > 0 && sent == total);
                     });

    const qint64 limit = m_maxReplyBytes;
    auto reading = readReply(reply.data(), timeout, limit);
    ReplyRead read = co_await reading;
    if (!reply) // its manager went with the application
        throw unreachable;
    QObject::disconnect(reply.data(), &QNetworkReply::uploadProgress, nullptr, nullptr);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (read.abandoned)
        throw ReadAbandoned{};
    if (read.tooLarge) {
        qCWarning(lcTally) << "Tally's reply is over the limit of" << limit << "bytes";
        // A reply was already coming in, so an import may well have been carried out; the last
        // argument passes that on for Effect::writes.
        throw TallyException(
            QStringLiteral("Tally's reply is larger than %1 MB, the most this application accepts (port %2).")
                .arg(limit / (1024 * 1024))
                .arg(port),
            false, effect == Effect::writes);
    }
    // The status is invalid as long as no response header has come. Qt reports a 404 or 500 as a
    // network error as well, so testing the status first keeps the code in the message.
    if (status.isValid() && status.toInt() != 200)
        throw TallyException(QStringLiteral("Tally replied with HTTP %1.").arg(status.toInt()), false);
    // Needs all three: an export can simply be repeated, and an import that did not go out whole
    // has not been received in full.
    if (read.timedOut && *sentWhole && effect == Effect::writes) {
        throw TallyException(
            QStringLiteral("Tally did not answer in time. It may still be importing: check Tally "
                           "before sending again."),
            true, true);
    }
    // What remains is an export, or an import still being uploaded. It counts as Tally being out
    // of reach, like offline(), and the last argument tells whether the whole request had gone
    // out.
    if (read.timedOut) {
        throw TallyException(
            QStringLiteral("Tally did not answer in time (port %1). Check that Tally is open and not busy.")
                .arg(port),
            true, *sentWhole);
    }
    // Qt takes a connection closed before the announced length for the end of the body.
    if (read.shortOfLength && reply->error() == QNetworkReply::NoError)
        throw cutShort(effect == Effect::writes);
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcTally) << "Tally request failed:" << reply->error() << reply->errorString();
        // An import that reached Tally whole and lost its answer may have been carried out.
        if (effect == Effect::writes && (*sentWhole || status.isValid()))
            throw cutShort(true);
        // An import gets here only if it was not sent whole and no status came back, so calling
        // Tally unreachable does not hide one that may have gone through.
        if (isConnectionFailure(reply->error()))
            throw unreachable;
        throw unexpected(reply->errorString());
    }
    co_return std::move(read.body);
}

TallyException TallyClient::cutShort(bool writes)
{
    // Neither case is marked as out of reach, since Tally did begin to answer. The second flag,
    // set for imports alone, says that the request may have been carried out.
    if (writes) {
        return TallyException(
            QStringLiteral("Tally's reply was cut short. It may have imported the vouchers: check "
                           "Tally before sending again."),
            false, true);
    }
    return TallyException(
        QStringLiteral("Tally's reply was cut short. Check that Tally is open and not busy, then "
                       "try again."),
        false);
}

// The bytes are moved into the closure, which owns them while it runs elsewhere, and moved on from
// there into wholeText(); the lambda is mutable because a captured value could not be moved from
// otherwise. The other requests below hand over their replies in the same way.
QCoro::Task<QByteArray> TallyClient::send(QByteArray body, Timeout timeout) const
{
    auto awaited = post(std::move(body), timeout);
    QByteArray raw = co_await awaited;
    auto decoded = offThread([raw = std::move(raw)]() mutable { return wholeText(std::move(raw)); });
    co_return co_await decoded;
}

// The voucher type is free text and is escaped here, because fill() does not do it.
QByteArray TallyClient::voucherRegisterRequest(QDate from, QDate to, const QString &voucherType)
{
    return fill(QStringLiteral("<ENVELOPE>\n"
                               "  <HEADER>\n"
                               "    <TALLYREQUEST>Export Data</TALLYREQUEST>\n"
                               "  </HEADER>\n"
                               "  <BODY>\n"
                               "    <EXPORTDATA>\n"
                               "      <REQUESTDESC>\n"
                               "        <REPORTNAME>Voucher Register</REPORTNAME>\n"
                               "        <STATICVARIABLES>\n"
                               "          <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                               "          <SVFROMDATE TYPE=\"Date\">{from}</SVFROMDATE>\n"
                               "          <SVTODATE TYPE=\"Date\">{to}</SVTODATE>\n"
                               "          <VOUCHERTYPENAME>{type}</VOUCHERTYPENAME>\n"
                               "        </STATICVARIABLES>\n"
                               "      </REQUESTDESC>\n"
                               "    </EXPORTDATA>\n"
                               "  </BODY>\n"
                               "</ENVELOPE>\n"),
                {{"{from}", Fmt::tallyDate(from.startOfDay())},
                 {"{to}", Fmt::tallyDate(to.startOfDay())},
                 {"{type}", Fmt::xmlEscape(voucherType)}});
}

// Both ends of the period are the same {date}, so one day is searched. Tally does the matching:
// the filter compares the whole narration with the key, both in lower case, and the reply holds
// the vouchers that passed. readLookup() therefore just counts them.
QByteArray TallyClient::narrationCheckRequest(QDate date, const QString &narrationKey)
{
    return fill(
        QStringLiteral(
            "<ENVELOPE>\n"
            "  <HEADER>\n"
            "    <VERSION>1</VERSION>\n"
            "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
            "    <TYPE>Collection</TYPE>\n"
            "    <ID>Voucher Narration Check</ID>\n"
            "  </HEADER>\n"
            "  <BODY>\n"
            "    <DESC>\n"
            "      <STATICVARIABLES>\n"
            "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
            "        <SVFromDate TYPE=\"Date\">{date}</SVFromDate>\n"
            "        <SVToDate TYPE=\"Date\">{date}</SVToDate>\n"
            "      </STATICVARIABLES>\n"
            "      <TDL>\n"
            "        <TDLMESSAGE>\n"
            "          <COLLECTION NAME=\"Voucher Narration Check\">\n"
            "            <TYPE>Voucher</TYPE>\n"
            "            <FETCH>NARRATION,DATE,VOUCHERTYPENAME,VOUCHERNUMBER,ALTERID,REMOTEID</FETCH>\n"
            "            <FILTERS>VoucherNarrationFilter</FILTERS>\n"
            "          </COLLECTION>\n"
            "        <SYSTEM TYPE=\"Formulae\" NAME=\"VoucherNarrationFilter\">\n"
            "  $$Lower:$$String:$Narration = $$Lower:\"{key}\"\n"
            "</SYSTEM>\n"
            "        </TDLMESSAGE>\n"
            "      </TDL>\n"
            "    </DESC>\n"
            "  </BODY>\n"
            "</ENVELOPE>\n"),
        {{"{date}", Fmt::tallyDate(date.startOfDay())}, {"{key}", formulaKey(narrationKey)}});
}

// Has no filter, unlike narrationCheckRequest(): the vouchers of the period come back with their
// narrations, and NarrationIndex does the matching here. The fields it reads (DATE, NARRATION,
// GUID, ALTERID) have to stay in the FETCH list.
QByteArray TallyClient::periodVouchersRequest(QDate from, QDate to)
{
    return fill(QStringLiteral("<ENVELOPE>\n"
                               "  <HEADER>\n"
                               "    <VERSION>1</VERSION>\n"
                               "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                               "    <TYPE>Collection</TYPE>\n"
                               "    <ID>Voucher Period Check</ID>\n"
                               "  </HEADER>\n"
                               "  <BODY>\n"
                               "    <DESC>\n"
                               "      <STATICVARIABLES>\n"
                               "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                               "        <SVFromDate TYPE=\"Date\">{from}</SVFromDate>\n"
                               "        <SVToDate TYPE=\"Date\">{to}</SVToDate>\n"
                               "      </STATICVARIABLES>\n"
                               "      <TDL>\n"
                               "        <TDLMESSAGE>\n"
                               "          <COLLECTION NAME=\"Voucher Period Check\">\n"
                               "            <TYPE>Voucher</TYPE>\n"
                               "            <FETCH>DATE,VOUCHERTYPENAME,NARRATION,GUID,ALTERID</FETCH>\n"
                               "          </COLLECTION>\n"
                               "        </TDLMESSAGE>\n"
                               "      </TDL>\n"
                               "    </DESC>\n"
                               "  </BODY>\n"
                               "</ENVELOPE>\n"),
                {{"{from}", Fmt::tallyDate(from.startOfDay())}, {"{to}", Fmt::tallyDate(to.startOfDay())}});
}

QByteArray TallyClient::voucherTypesRequest()
{
    return QByteArrayLiteral("<ENVELOPE>\n"
                             "  <HEADER>\n"
                             "    <VERSION>1</VERSION>\n"
                             "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                             "    <TYPE>Collection</TYPE>\n"
                             "    <ID>VoucherType Collection</ID>\n"
                             "  </HEADER>\n"
                             "  <BODY>\n"
                             "    <DESC>\n"
                             "      <TDL>\n"
                             "        <TDLMESSAGE>\n"
                             "          <COLLECTION NAME=\"VoucherType Collection\">\n"
                             "            <TYPE>Vouchertype</TYPE>\n"
                             "            <FETCH>NAME</FETCH>\n"
                             "            <FETCH>VCHTYPE</FETCH>\n"
                             "          </COLLECTION>\n"
                             "        </TDLMESSAGE>\n"
                             "      </TDL>\n"
                             "    </DESC>\n"
                             "  </BODY>\n"
                             "</ENVELOPE>\n");
}

// Any kind other than ledger asks for stock items. readMasters() makes the same choice for the
// element it looks for, so a new kind has to be added in both places.
QByteArray TallyClient::listOfAccountsRequest(TallyMasterKind kind)
{
    return fill(QStringLiteral("<ENVELOPE>\n"
                               "  <HEADER>\n"
                               "    <TALLYREQUEST>Export Data</TALLYREQUEST>\n"
                               "  </HEADER>\n"
                               "  <BODY>\n"
                               "    <EXPORTDATA>\n"
                               "      <REQUESTDESC>\n"
                               "        <REPORTNAME>List of Accounts</REPORTNAME>\n"
                               "        <STATICVARIABLES>\n"
                               "          <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                               "          <ACCOUNTTYPE>{kind}</ACCOUNTTYPE>\n"
                               "        </STATICVARIABLES>\n"
                               "      </REQUESTDESC>\n"
                               "    </EXPORTDATA>\n"
                               "  </BODY>\n"
                               "</ENVELOPE>\n"),
                {{"{kind}", kind == TallyMasterKind::ledger ? QStringLiteral("Ledgers")
                                                            : QStringLiteral("Stock Items")}});
}

// Drops the count but keeps the checks: a cut or refused export still throws.
QCoro::Task<QByteArray> TallyClient::exportVouchers(QDate from, QDate to, QString voucherType) const
{
    auto exporting = exportVoucherRegister(from, to, std::move(voucherType));
    VoucherExport exported = co_await exporting;
    co_return std::move(exported.text);
}

QCoro::Task<TallyClient::VoucherExport> TallyClient::exportVoucherRegister(QDate from, QDate to,
                                                                           QString voucherType) const
{
    QByteArray request = voucherRegisterRequest(from, to, voucherType);
    auto awaited = post(std::move(request), exportTimeout);
    QByteArray raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw)]() mutable {
        VoucherExport exported{wholeText(std::move(raw)), 0};
        // Counted on exported.text because raw has been moved from by now. The refusal check costs
        // a second pass over the reply, so it is made only when no voucher was found.
        exported.count = tallyreply::countVouchers(exported.text);
        // A reply without vouchers may be Tally refusing the export (no company open): not "none there".
        if (exported.count == 0) {
            if (const std::optional<QString> words = refusalIn(exported.text))
                throw refused(*words);
        }
        return exported;
    });
    co_return co_await reading;
}

qsizetype TallyClient::countVouchers(const QByteArray &text)
{
    return tallyreply::countVouchers(text);
}

namespace {

// Reads a whole reply, handing each token to the reader's own work and to the refusal watch; a reply
// that is not readable XML, or one of Tally's error replies, fails with what the user is to be told.
template <typename Visit> void readReply(QByteArrayView text, Visit visit)
{
    tallyreply::XmlReader reader(text);
    tallyreply::RefusalWatch watch;
    for (;;) {
        const tallyreply::XmlReader::Token token = reader.next();
        if (token == tallyreply::XmlReader::invalid)
            throw TallyClient::unreadable();
        if (token == tallyreply::XmlReader::done)
            break;
        watch.see(reader, token);
        visit(reader, token);
    }
    // Decided after the last token, since a DATA with a LINEERROR is a refusal only if nothing
    // else turns up in it. By then the visitor has run over the error reply too; the throw
    // discards what it gathered.
    if (const std::optional<QString> words = watch.refusal())
        throw TallyClient::refused(*words);
}

} // namespace

// Unlike readReply(), takes unreadable XML as no refusal instead of throwing, so
// exportVoucherRegister() hands such text on as it came.
std::optional<QString> TallyClient::refusalIn(QByteArrayView text)
{
    tallyreply::XmlReader reader(text);
    tallyreply::RefusalWatch watch;
    for (tallyreply::XmlReader::Token token = reader.next(); token != tallyreply::XmlReader::done;
         token = reader.next()) {
        if (token == tallyreply::XmlReader::invalid)
            return std::nullopt;
        watch.see(reader, token);
    }
    return watch.refusal();
}

// Counts the VOUCHER elements and captures the first GUID and ALTERID. With one VOUCHER, the
// counter's, nothing is held; with three, two vouchers matched and held is 2. References and held
// are filled in only when readReferences is set.
VoucherLookup TallyClient::readLookup(QByteArrayView text, bool readReferences)
{
    using tallyreply::XmlReader;
    qsizetype vouchers = 0;
    qsizetype guids = 0;
    qsizetype alterIds = 0;
    tallyreply::TextCapture guid;
    tallyreply::TextCapture alterId;
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            if (reader.name() == "VOUCHER")
                ++vouchers;
            else if (reader.name() == "GUID" && ++guids == 1)
                guid.start(reader);
            else if (reader.name() == "ALTERID" && ++alterIds == 1)
                alterId.start(reader);
        }
        // Fed after the start above. A capture passes over start tokens, so the one that began it
        // does no harm.
        guid.feed(reader, token);
        alterId.feed(reader, token);
    });
    // Collection replies open with a counter block that holds a VOUCHER element of its own.
    if (vouchers < 2)
        return VoucherLookup::notFound();
    VoucherLookup lookup{true, std::nullopt, std::nullopt};
    if (readReferences) {
        // With two matching vouchers there is no telling whose GUID is meant, so the reference is
        // left out unless the reply holds exactly one. The same goes for the alter ID.
        if (guids == 1)
            lookup.guid = QString::fromUtf8(guid.text());
        if (alterIds == 1)
            lookup.alterId = QString::fromUtf8(alterId.text());
        // Less one for the counter's own element, and clamped before the cast so that a huge count
        // cannot wrap.
        lookup.held = static_cast<int>(std::min<qsizetype>(vouchers - 1, std::numeric_limits<int>::max()));
    }
    return lookup;
}

// One request for one voucher, matched inside Tally. narrationsOfPeriod() is the opposite: one
// request for a whole stretch of days, matched on this side.
QCoro::Task<VoucherLookup> TallyClient::lookupVoucher(bool readReferences, QDate date,
                                                      QString narrationKey) const
{
    QByteArray request = narrationCheckRequest(date, narrationKey);
    auto awaited = post(std::move(request), lookupTimeout);
    QByteArray raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw), readReferences]() mutable {
        return readLookup(wholeText(std::move(raw)), readReferences);
    });
    co_return co_await reading;
}

// Waits with the export time-out, because the reply carries the period's vouchers and not just the
// matches. The index is built in the same off-thread step as the decoding.
QCoro::Task<NarrationIndex> TallyClient::narrationsOfPeriod(QDate from, QDate to) const
{
    QByteArray request = periodVouchersRequest(from, to);
    auto awaited = post(std::move(request), exportTimeout);
    QByteArray raw = co_await awaited;
    auto reading = offThread(
        [raw = std::move(raw)]() mutable { return NarrationIndex::read(wholeText(std::move(raw))); });
    co_return co_await reading;
}

// The line feed keeps date and narration apart. Lower-casing gives the same case-blind match as
// the $$Lower filter in narrationCheckRequest(), so both ways of asking agree.
QString NarrationIndex::keyOf(const QString &tallyDate, const QString &narration)
{
    return tallyDate + QLatin1Char('\n') + narration.toLower();
}

// The day is written by Fmt::tallyDate and compared as text with the DATE of the reply, so both
// have to be in the same form. Vouchers with the same day and narration share an entry: two with
// one GUID each give guids 2, so the guid is left out and held is 2.
VoucherLookup NarrationIndex::find(QDate date, const QString &narrationKey, bool readReferences) const
{
    const auto found = m_entries.constFind(keyOf(Fmt::tallyDate(date.startOfDay()), narrationKey));
    if (found == m_entries.cend())
        return VoucherLookup::notFound();
    VoucherLookup lookup{true, std::nullopt, std::nullopt};
    if (readReferences) {
        if (found->guids == 1)
            lookup.guid = found->guid;
        if (found->alterIds == 1)
            lookup.alterId = found->alterId;
        lookup.held = found->vouchers;
    }
    return lookup;
}

NarrationIndex NarrationIndex::read(QByteArrayView text)
{
    using tallyreply::XmlReader;
    NarrationIndex index;
    // One voucher at a time: its date and narration (children of its own), and every GUID and ALTERID
    // below it. The counter block's VOUCHER is no voucher.
    int counterDepth = 0;
    // Zero means outside, which is unambiguous because the root is already at depth 1. While a
    // voucher is open, a VOUCHER nested in it starts nothing new.
    int voucherDepth = 0;
    tallyreply::TextCapture date;
    tallyreply::TextCapture narration;
    tallyreply::TextCapture guid;
    tallyreply::TextCapture alterId;
    Entry voucher;
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            const QByteArrayView name = reader.name();
            if (voucherDepth == 0) {
                if (name == "CMPINFO" && counterDepth == 0) {
                    counterDepth = reader.depth();
                } else if (name == "VOUCHER" && counterDepth == 0) {
                    voucherDepth = reader.depth();
                    // Without the reset, a voucher lacking a date or narration would be filed
                    // under the previous one's. The guid and alterId captures need none: their
                    // text is copied into this entry as they end.
                    voucher = Entry{};
                    date = {};
                    narration = {};
                }
            } else if (reader.depth() == voucherDepth + 1 && name == "DATE" && !date.active()) {
                // Direct children only: a DATE deeper down belongs to something inside the
                // voucher. If there are several at this level, the last one counts.
                date.start(reader);
            } else if (reader.depth() == voucherDepth + 1 && name == "NARRATION" && !narration.active()) {
                narration.start(reader);
            } else if (name == "GUID" && ++voucher.guids == 1) {
                // At whatever depth below the voucher, and counted even when not captured, because
                // find() gives a reference only when the count is exactly 1.
                guid.start(reader);
            } else if (name == "ALTERID" && ++voucher.alterIds == 1) {
                alterId.start(reader);
            }
        }
        date.feed(reader, token);
        narration.feed(reader, token);
        if (guid.feed(reader, token))
            voucher.guid = QString::fromUtf8(guid.text());
        if (alterId.feed(reader, token))
            voucher.alterId = QString::fromUtf8(alterId.text());
        if (token == XmlReader::endElement) {
            if (counterDepth > 0 && reader.depth() == counterDepth) {
                counterDepth = 0;
            } else if (voucherDepth > 0 && reader.depth() == voucherDepth) {
                voucherDepth = 0;
                ++index.m_vouchers;
                // Filed at the voucher's end, when its children have all been read. The date is
                // trimmed, but the narration is taken as it stands, so white space around it
                // counts in the match.
                Entry &entry = index.m_entries[keyOf(date.trimmed(), QString::fromUtf8(narration.text()))];
                ++entry.vouchers;
                entry.guids += voucher.guids;
                entry.alterIds += voucher.alterIds;
                // Keeps the first non-empty value among vouchers sharing the key; find() uses it
                // only if the summed count is 1.
                if (entry.guid.isEmpty())
                    entry.guid = voucher.guid;
                if (entry.alterId.isEmpty())
                    entry.alterId = voucher.alterId;
            }
        }
    });
    return index;
}

QStringList TallyClient::readVoucherTypeNames(QByteArrayView text)
{
    using tallyreply::XmlReader;
    // Each VOUCHERTYPE, in the order they open, takes the first non-empty NAME (the first NAME directly
    // in a NAME.LIST) below it. Types still waiting for theirs are kept in opening order, so a name found
    // goes to a front run of them: each type is settled once, whatever the nesting.
    std::vector<QString> typeNames;
    std::vector<std::size_t> openTypes;
    std::deque<std::size_t> waiting;
    struct NameList {
        int depth;
        std::size_t typesBefore; // the types opened before this list (its enclosing ones)
        bool nameTaken;
    };
    std::vector<NameList> lists;
    tallyreply::TextCapture name;
    // The name being captured goes to waiting types with an index below this one. If type 0 holds
    // type 1 and the list stands in type 1, typesBefore is 2 and both are settled; a type opened
    // after the list is not.
    std::size_t nameFor = 0;
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            if (reader.name() == "VOUCHERTYPE") {
                openTypes.push_back(typeNames.size());
                waiting.push_back(typeNames.size());
                typeNames.emplace_back();
            } else if (reader.name() == "NAME.LIST") {
                lists.push_back(NameList{reader.depth(), typeNames.size(), false});
            } else if (reader.name() == "NAME" && !lists.empty() &&
                       lists.back().depth == reader.depth() - 1 && !lists.back().nameTaken &&
                       !name.active()) {
                // Set when the NAME starts, so a second NAME in the same list is ignored even if
                // the first turns out empty.
                lists.back().nameTaken = true;
                nameFor = lists.back().typesBefore;
                name.start(reader);
            }
        }
        if (name.feed(reader, token)) {
            const QString found = name.trimmed();
            // An empty name settles nobody: the types keep waiting and a later list can still name
            // them.
            while (!found.isEmpty() && !waiting.empty() && waiting.front() < nameFor) {
                typeNames[waiting.front()] = found;
                waiting.pop_front();
            }
        }
        if (token == XmlReader::endElement) {
            if (reader.name() == "VOUCHERTYPE") {
                // A type closing without a name is the last one waiting, because the list is in
                // opening order and the types inside it have already closed. Taking it out keeps
                // later names from reaching it.
                if (!waiting.empty() && waiting.back() == openTypes.back())
                    waiting.pop_back();
                openTypes.pop_back();
            } else if (reader.name() == "NAME.LIST" && !lists.empty() &&
                       lists.back().depth == reader.depth()) {
                lists.pop_back();
            }
        }
    });
    QStringList names;
    QSet<QString> seen;
    for (QString &typeName : typeNames) {
        if (!typeName.isEmpty() && !seen.contains(typeName)) {
            // Remembered before the move below empties typeName. Unnamed types and repeats are
            // dropped, and the first occurrence keeps its place.
            seen.insert(typeName);
            names.append(std::move(typeName));
        }
    }
    return names;
}

QCoro::Task<QStringList> TallyClient::voucherTypeNames() const
{
    QByteArray request = voucherTypesRequest();
    auto awaited = post(std::move(request), lookupTimeout);
    QByteArray raw = co_await awaited;
    auto reading = offThread(
        [raw = std::move(raw)]() mutable { return readVoucherTypeNames(wholeText(std::move(raw))); });
    co_return co_await reading;
}

// Finds the master elements with their three fields and cuts each one's XML out of the reply by
// position. A master whose name is blank is left out of the result.
QList<TallyMasterEntry> TallyClient::readMasters(QByteArrayView text, TallyMasterKind kind)
{
    using tallyreply::XmlReader;
    const QByteArrayView element =
        kind == TallyMasterKind::ledger ? QByteArrayView("LEDGER") : QByteArrayView("STOCKITEM");
    static constexpr QByteArrayView fieldNames[3] = {"NAME", "GUID", "ALTERID"};
    struct Master {
        qsizetype begin = 0;
        qsizetype end = 0;
        QString fields[3]; // NAME, GUID, ALTERID
    };
    // Masters in the order they open. Each field goes to the masters open and still without it when its
    // element starts; those wait in opening order, so each is settled once, whatever the nesting.
    std::vector<Master> masters;
    std::vector<std::size_t> open;
    std::deque<std::size_t> waiting[3];
    tallyreply::TextCapture capture[3];
    std::size_t captureFor[3] = {0, 0, 0};
    readReply(text, [&](const XmlReader &reader, XmlReader::Token token) {
        if (token == XmlReader::startElement) {
            if (reader.name() == element) {
                open.push_back(masters.size());
                for (std::deque<std::size_t> &list : waiting)
                    list.push_back(masters.size());
                // The markup positions are offsets into text. The end stays 0 until the element
                // closes, which it has done by the time the reader reports done.
                masters.push_back(Master{reader.markupBegin(), 0, {}});
            } else {
                for (int field = 0; field < 3; ++field) {
                    if (reader.name() == fieldNames[field] && !capture[field].active() &&
                        !waiting[field].empty()) {
                        // Masters opened so far have indexes below this. One that opens while the
                        // field is being captured gets a higher index and keeps waiting for its
                        // own.
                        captureFor[field] = masters.size();
                        capture[field].start(reader);
                    }
                }
            }
        }
        for (int field = 0; field < 3; ++field) {
            if (!capture[field].feed(reader, token))
                continue;
            const QString value = QString::fromUtf8(capture[field].text());
            // Here an empty value settles the field too, unlike in readVoucherTypeNames(). The
            // first element of that name below a master decides, at whatever depth.
            while (!waiting[field].empty() && waiting[field].front() < captureFor[field]) {
                masters[waiting[field].front()].fields[field] = value;
                waiting[field].pop_front();
            }
        }
        if (token == XmlReader::endElement && reader.name() == element) {
            const std::size_t closing = open.back();
            open.pop_back();
            masters[closing].end = reader.markupEnd();
            for (std::deque<std::size_t> &list : waiting) {
                if (!list.empty() && list.back() == closing)
                    list.pop_back();
            }
        }
    });

    // Each master is written back exactly as it came. Only masters nested in masters can make that more
    // than the reply itself; past twice as much the reply is not one Tally writes, and is refused.
    qsizetype written = 0;
    for (const Master &master : masters) {
        if (!master.fields[0].trimmed().isEmpty())
            written += master.end - master.begin;
    }
    // In a 100-byte reply, named masters of 90, 80 and 70 bytes nested in each other would be
    // written out as 240 bytes, over the 200 allowed. Masters side by side cannot pass the size of
    // the reply.
    if (written > 2 * text.size())
        throw unreadable();
    QList<TallyMasterEntry> entries;
    entries.reserve(static_cast<qsizetype>(masters.size()));
    for (Master &master : masters) {
        if (master.fields[0].trimmed().isEmpty())
            continue;
        // toByteArray() makes a real copy, needed because the decoded reply is gone once
        // exportMasters() has its list. The name is moved untrimmed; only the two references are
        // trimmed.
        entries.append(TallyMasterEntry{std::move(master.fields[0]), master.fields[1].trimmed(),
                                        master.fields[2].trimmed(),
                                        text.sliced(master.begin, master.end - master.begin).toByteArray()});
    }
    return entries;
}

QCoro::Task<QList<TallyMasterEntry>> TallyClient::exportMasters(TallyMasterKind kind) const
{
    QByteArray request = listOfAccountsRequest(kind);
    auto awaited = post(std::move(request), exportTimeout);
    QByteArray raw = co_await awaited;
    auto reading = offThread(
        [raw = std::move(raw), kind]() mutable { return readMasters(wholeText(std::move(raw)), kind); });
    co_return co_await reading;
}

// Removes the company element when it holds nothing but white space or is self-closing, in upper
// or lower case. One that names a company is left alone.
QString TallyClient::stripEmptyCompany(const QString &xml)
{
    static const QRegularExpression empty(
        QStringLiteral("<SVCURRENTCOMPANY>\\s*</SVCURRENTCOMPANY>|<SVCURRENTCOMPANY\\s*/>"),
        QRegularExpression::CaseInsensitiveOption);
    QString stripped = xml;
    stripped.remove(empty);
    return stripped;
}

// Three steps: prepare the request, post it, read the result. Effect::writes in post() and the
// true given to wholeText() belong together: with both, a failure after the request has gone out
// tells the user to check Tally before sending again, which guards against importing vouchers
// twice.
QCoro::Task<TallyImportResult> TallyClient::import(QString xml, Timeout timeout) const
{
    // Import XML for a long period runs to megabytes: prepare it off the GUI thread as well.
    auto preparing = offThread([xml = std::move(xml)] { return stripEmptyCompany(xml).toUtf8(); });
    QByteArray request = co_await preparing;
    auto awaited = post(std::move(request), timeout, Effect::writes);
    QByteArray raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw)]() mutable {
        return TallyImportResult::fromXml(wholeText(std::move(raw), true));
    });
    co_return co_await reading;
}
