#include "tally_client.h"

#include "app/utils/formatters.h"
#include "reply_deadline.h"
#include "tally_reply.h"

#include <QException>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>


#include <cstring>
#include <memory>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcTally, "corvane.tally", QtInfoMsg)

namespace {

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
    return pieces.join(QStringLiteral("\" + $$StrByCharCode:34 + $$Lower:\""));
}

// Callers keep each task in a named variable before awaiting it: g++ 12 destroys temporaries that live
// across a co_await (such as a lambda's captures) twice.

bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    // Connection and transport failures (1-99), proxy failures (101-199) and the HTTP client's own
    // protocol failures (301-399).
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

} // namespace

TallyClient::TallyClient(int port)
    : m_port(port)
{
}

QUrl TallyClient::uri() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

TallyException TallyClient::offline() const
{
    return TallyException(QStringLiteral("Cannot reach Tally on port %1. Open Tally, load the company and make "
                                         "sure the HTTP/ODBC server is enabled on this port (Settings \u2192 "
                                         "Reconnect).")
                              .arg(m_port),
                          true);
}

TallyException TallyClient::unexpected(const QString &error)
{
    return TallyException(QStringLiteral("Unexpected problem while talking to Tally: %1").arg(error), false);
}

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

QCoro::Task<QByteArray> TallyClient::post(QByteArray body, Timeout timeout) const
{
    const int port = m_port;
    const TallyException unreachable = offline();

    // A manager of its own: nothing is pooled or kept alive between calls.
    QNetworkAccessManager manager;
    QNetworkRequest request(uri());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));

    const bool timedOut = co_await finishedBefore(reply.get(), timeout);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        throw TallyException(QStringLiteral("Tally replied with HTTP %1.").arg(status.toInt()), false);
    if (timedOut) {
        throw TallyException(
            QStringLiteral("Tally did not answer in time (port %1). Check that Tally is open and not busy.").arg(port),
            true);
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcTally) << "Tally request failed:" << reply->error() << reply->errorString();
        if (isConnectionFailure(reply->error()))
            throw unreachable;
        throw unexpected(reply->errorString());
    }
    try {
        QByteArray body = reply->readAll();
        co_return body;
    } catch (const std::exception &e) { // a reply larger than the memory left
        throw unexpected(QString::fromLocal8Bit(e.what()));
    }
}

QCoro::Task<QByteArray> TallyClient::send(QByteArray body, Timeout timeout) const
{
    QByteArray raw = co_await post(std::move(body), timeout);
    auto decoded = offThread([raw = std::move(raw)]() mutable { return tallyreply::decodeAndSanitize(std::move(raw)); });
    co_return co_await decoded;
}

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

QByteArray TallyClient::narrationCheckRequest(QDate date, const QString &narrationKey)
{
    return fill(QStringLiteral("<ENVELOPE>\n"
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
                {{"{kind}", kind == TallyMasterKind::ledger ? QStringLiteral("Ledgers") : QStringLiteral("Stock Items")}});
}

QCoro::Task<QByteArray> TallyClient::exportVouchers(QDate from, QDate to, QString voucherType) const
{
    QByteArray request = voucherRegisterRequest(from, to, voucherType);
    co_return co_await send(std::move(request), exportTimeout);
}

qsizetype TallyClient::countVouchers(const QByteArray &text)
{
    return tallyreply::countVouchers(text);
}

std::optional<VoucherLookup> TallyClient::readLookup(QByteArray text, bool readReferences)
{
    const auto document = tallyreply::parse(std::move(text));
    if (!document)
        return std::nullopt;
    // Collection replies open with a counter block that holds a VOUCHER element of its own.
    if (tallyreply::countElements(document->xml, "VOUCHER", 2) < 2)
        return VoucherLookup::notFound();
    VoucherLookup lookup{true, std::nullopt, std::nullopt};
    if (!readReferences)
        return lookup;
    const auto only = [&document](const char *name) -> std::optional<QString> {
        if (tallyreply::countElements(document->xml, name, 2) != 1)
            return std::nullopt;
        return tallyreply::innerText(tallyreply::firstElement(document->xml, name));
    };
    lookup.guid = only("GUID");
    lookup.alterId = only("ALTERID");
    return lookup;
}

QCoro::Task<VoucherLookup> TallyClient::lookupVoucher(bool readReferences, QDate date, QString narrationKey) const
{
    QByteArray request = narrationCheckRequest(date, narrationKey);
    QByteArray raw = co_await post(std::move(request), lookupTimeout);
    auto reading = offThread([raw = std::move(raw), readReferences]() mutable {
        return readLookup(tallyreply::decodeAndSanitize(std::move(raw)), readReferences);
    });
    const std::optional<VoucherLookup> lookup = co_await reading;
    if (!lookup)
        throw unreadable();
    co_return *lookup;
}

std::optional<QStringList> TallyClient::readVoucherTypeNames(QByteArray text)
{
    const auto document = tallyreply::parse(std::move(text));
    if (!document)
        return std::nullopt;
    QStringList names;
    tallyreply::forEachElement(document->xml, "VOUCHERTYPE", [&names](const pugi::xml_node &type) {
        QString name;
        tallyreply::forEachElement(type, "NAME.LIST", [&name](const pugi::xml_node &list) {
            if (name.isEmpty())
                name = tallyreply::innerText(list.child("NAME")).trimmed();
        });
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    });
    return names;
}

QCoro::Task<QStringList> TallyClient::voucherTypeNames() const
{
    QByteArray request = voucherTypesRequest();
    QByteArray raw = co_await post(std::move(request), lookupTimeout);
    auto reading = offThread([raw = std::move(raw)]() mutable {
        return readVoucherTypeNames(tallyreply::decodeAndSanitize(std::move(raw)));
    });
    const std::optional<QStringList> names = co_await reading;
    if (!names)
        throw unreadable();
    co_return *names;
}

namespace {

// Finds every master element in one walk of the document: while the walk is inside a master it notes
// the first NAME, GUID and ALTERID below it. Masters nested in masters each count, in the order their
// elements open.
class MasterFinder : public pugi::xml_tree_walker {
public:
    struct Found {
        pugi::xml_node node;
        pugi::xml_node fields[3]; // NAME, GUID, ALTERID
    };

    explicit MasterFinder(const char *element)
        : m_element(element)
    {
    }

    bool for_each(pugi::xml_node &node) override
    {
        const int level = depth();
        while (!m_open.empty() && m_open.back().depth >= level)
            m_open.pop_back();
        if (node.type() != pugi::node_element)
            return true;
        const char *name = node.name();
        // Most elements are none of these; the first letter settles it without a full comparison.
        int field = -1;
        switch (name[0]) {
        case 'N':
            field = std::strcmp(name, "NAME") == 0 ? 0 : -1;
            break;
        case 'G':
            field = std::strcmp(name, "GUID") == 0 ? 1 : -1;
            break;
        case 'A':
            field = std::strcmp(name, "ALTERID") == 0 ? 2 : -1;
            break;
        default:
            break;
        }
        if (field >= 0) {
            for (const Open &open : m_open) {
                pugi::xml_node &slot = found[open.index].fields[field];
                if (!slot)
                    slot = node;
            }
        } else if (name[0] == m_element[0] && std::strcmp(name, m_element) == 0) {
            m_open.push_back(Open{found.size(), level});
            found.push_back(Found{node, {}});
        }
        return true;
    }

    std::vector<Found> found;

private:
    struct Open {
        std::size_t index;
        int depth;
    };

    const char *m_element;
    std::vector<Open> m_open;
};

std::optional<TallyMasterEntry> entryFor(const MasterFinder::Found &master)
{
    const QString name = tallyreply::innerText(master.fields[0]);
    if (name.trimmed().isEmpty())
        return std::nullopt;
    return TallyMasterEntry{name, tallyreply::innerText(master.fields[1]).trimmed(),
                            tallyreply::innerText(master.fields[2]).trimmed(), tallyreply::outerXml(master.node)};
}

} // namespace

std::optional<QList<TallyMasterEntry>> TallyClient::readMasters(QByteArray text, TallyMasterKind kind)
{
    const auto document = tallyreply::parse(std::move(text));
    if (!document)
        return std::nullopt;
    MasterFinder finder(kind == TallyMasterKind::ledger ? "LEDGER" : "STOCKITEM");
    document->xml.traverse(finder);

    // Writing the masters back out is most of the work on a large export; the document is only read
    // now, so a second thread takes half of it.
    const std::vector<MasterFinder::Found> &found = finder.found;
    std::vector<std::optional<TallyMasterEntry>> entries(found.size());
    const auto build = [&found, &entries](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            entries[i] = entryFor(found[i]);
    };
    const std::size_t half = found.size() / 2;
    if (found.size() >= 4096 && std::thread::hardware_concurrency() > 1) {
        std::thread helper(build, half, found.size());
        build(0, half);
        helper.join();
    } else {
        build(0, found.size());
    }

    QList<TallyMasterEntry> masters;
    masters.reserve(static_cast<qsizetype>(entries.size()));
    for (std::optional<TallyMasterEntry> &entry : entries) {
        if (entry)
            masters.append(std::move(*entry));
    }
    return masters;
}

QCoro::Task<QList<TallyMasterEntry>> TallyClient::exportMasters(TallyMasterKind kind) const
{
    QByteArray request = listOfAccountsRequest(kind);
    QByteArray raw = co_await post(std::move(request), exportTimeout);
    auto reading = offThread([raw = std::move(raw), kind]() mutable {
        return readMasters(tallyreply::decodeAndSanitize(std::move(raw)), kind);
    });
    const std::optional<QList<TallyMasterEntry>> masters = co_await reading;
    if (!masters)
        throw unreadable();
    co_return *masters;
}

QString TallyClient::stripEmptyCompany(const QString &xml)
{
    static const QRegularExpression empty(
        QStringLiteral("<SVCURRENTCOMPANY>\\s*</SVCURRENTCOMPANY>|<SVCURRENTCOMPANY\\s*/>"),
        QRegularExpression::CaseInsensitiveOption);
    QString stripped = xml;
    stripped.remove(empty);
    return stripped;
}

QCoro::Task<TallyImportResult> TallyClient::import(QString xml) const
{
    // Import XML for a long period runs to megabytes: prepare it off the GUI thread as well.
    auto preparing = offThread([xml = std::move(xml)] { return stripEmptyCompany(xml).toUtf8(); });
    QByteArray request = co_await preparing;
    QByteArray raw = co_await post(std::move(request), importTimeout);
    auto reading = offThread([raw = std::move(raw)]() mutable {
        return TallyImportResult::fromXml(tallyreply::decodeAndSanitize(std::move(raw)));
    });
    co_return co_await reading;
}
