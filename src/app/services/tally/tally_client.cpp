// Talking to Tally: one HTTP exchange per request, its failures told as Tally's user needs them, and the
// heavy work on each reply handed to a worker. The request bodies are in tally_requests.cpp, the readers
// of the replies in tally_readers.cpp.
#include "app/services/tally/tally_client.h"

#include "app/services/net/writes_in_flight.h"

#include "app/services/net/reply_reader.h"
#include "app/services/net/send_once.h"
#include "app/services/tally/tally_reply.h"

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

#include <algorithm>
#include <atomic>
#include <memory>

Q_LOGGING_CATEGORY(lcTally, "corvane.tally", QtInfoMsg)

namespace {

bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    // Connection and transport failures (1-99), proxy failures (101-199) and the HTTP client's own
    // protocol failures (301-399).
    const int code = static_cast<int>(error);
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
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(app);
    return manager;
}

// The reply decoded and sanitised; refused when it breaks off before its end (a connection closed early
// without a length to tell): half an export must never pass for a whole one.
QByteArray wholeText(TallyClient::RawReply raw, bool writes = false)
{
    QByteArray text = tallyreply::decodeAndSanitize(std::move(raw.bytes));
    // A reply framed by its length or its chunks came whole: one that still breaks off is unreadable, not
    // cut short on the way.
    if (!tallyreply::endsWhole(text))
        throw raw.framed ? TallyClient::unreadable() : TallyClient::cutShort(writes);
    return text;
}

} // namespace

namespace {
std::atomic<qint64> defaultReplyLimit{2048LL * 1024 * 1024};
std::atomic<qint64> defaultImportMs{std::chrono::milliseconds(TallyClient::importTimeout).count()};
} // namespace

void TallyClient::setDefaultImportTimeout(Timeout timeout)
{
    defaultImportMs.store(timeout.count());
}

TallyClient::TallyClient(int port, QString company)
    : m_port(port)
    , m_maxReplyBytes(defaultReplyLimit.load())
    , m_company(company.trimmed())
{
}

QString TallyClient::destination() const
{
    return m_company.isEmpty()
               ? QCoreApplication::translate("TallyClient", "the active company (port %1)").arg(m_port)
               : QCoreApplication::translate("TallyClient", "%1 (port %2)")
                     .arg(m_company, QString::number(m_port)); // a % in the name stays
}

void TallyClient::setDefaultMaxReplyBytes(qint64 bytes)
{
    defaultReplyLimit.store(bytes);
}

QUrl TallyClient::uri() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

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
    return TallyException(
        QCoreApplication::translate("TallyClient", "Unexpected problem while talking to Tally: %1")
            .arg(error),
        false);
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
        return unexpected(QCoreApplication::translate("TallyClient", "unknown error"));
    }
}

TallyException TallyClient::unreadable()
{
    return TallyException(
        QCoreApplication::translate("TallyClient", "Tally sent a reply that could not be read."), false);
}

TallyException TallyClient::notLoaded(const QString &company)
{
    return TallyException(
        QCoreApplication::translate("TallyClient", "Open '%1' in Tally (it is not loaded), then try again.")
            .arg(company),
        false);
}

TallyException TallyClient::wrongCompany(const QString &named, const QString &chosen)
{
    return TallyException(
        QCoreApplication::translate(
            "TallyClient",
            "ZELVO prepared these vouchers for '%1', but this company is tied to '%2' in Tally.")
            .arg(named, chosen),
        false);
}

TallyException TallyClient::refused(const QString &words)
{
    if (words.isEmpty())
        return TallyException(QCoreApplication::translate("TallyClient", "Tally refused the request."),
                              false);
    // Tally could not make a company current: none is open (an empty name), or the one named is not
    // loaded. Said as what to do, with Tally's own words after it.
    static const QRegularExpression noCompany(
        QStringLiteral("^\\s*Could not set 'SVCurrentCompany' to '(.*)'\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = noCompany.match(words); match.hasMatch()) {
        const QString company = match.captured(1).trimmed();
        const QString whatToDo =
            company.isEmpty() ? QCoreApplication::translate(
                                    "TallyClient",
                                    "No company is open in Tally. Open the company in Tally, then try again.")
                              : notLoaded(company).message();
        return TallyException(
            whatToDo + QCoreApplication::translate("TallyClient", " (Tally: %1)").arg(words.trimmed()),
            false);
    }
    return TallyException(
        QCoreApplication::translate("TallyClient", "Tally refused the request: %1").arg(words), false);
}

Task<TallyClient::RawReply> TallyClient::post(QByteArray body, Timeout timeout, Effect effect,
                                              std::stop_token stop) const
{
    const int port = m_port;
    const TallyException unreachable = offline();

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
    // An import goes out once: the network layer never sends it again when its reply is lost (see
    // SendOnceDevice). The device goes with the reply.
    QPointer<SendOnceDevice> once;
    QNetworkReply *posted = nullptr;
    if (effect == Effect::writes) {
        auto *device = new SendOnceDevice(std::move(body));
        request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
        posted = manager->post(request, device);
        device->setParent(posted);
        once = device;
    } else {
        posted = manager->post(request, body);
    }
    // The reply belongs to the manager too: it is gone if the manager went first (at exit).
    const QPointer<QNetworkReply> reply(posted);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater(); // the coroutine may be running inside one of its signals
    });
    // Whether the whole request reached Tally: after that, a time-out does not mean it was not carried out.
    auto sentWhole = std::make_shared<bool>(false);
    QObject::connect(reply.data(), &QNetworkReply::uploadProgress, reply.data(),
                     [sentWhole](qint64 sent, qint64 total) {
                         // Qt reports 0 of 0 once the exchange ends, so the whole request, once sent, stays
                         // sent.
                         *sentWhole = *sentWhole || (total > 0 && sent == total);
                     });

    const qint64 limit = m_maxReplyBytes;
    auto reading = readReply(reply.data(), timeout, limit, std::move(stop));
    ReplyRead read = co_await reading;
    if (!reply) // its manager went with the application
        throw unreachable;
    QObject::disconnect(reply.data(), &QNetworkReply::uploadProgress, nullptr, nullptr);
    // An import every byte of which left our hands may have reached Tally whole.
    *sentWhole = *sentWhole || (once && once->handedOutWhole());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (read.abandoned)
        throw ReadAbandoned{};
    if (read.tooLarge) {
        qCWarning(lcTally) << "Tally's reply is over the limit of" << limit << "bytes";
        throw TallyException(
            QCoreApplication::translate(
                "TallyClient",
                "Tally's reply is larger than %1 MiB, the most this application accepts (port %2).")
                .arg(limit / (1024 * 1024))
                .arg(port),
            false, effect == Effect::writes);
    }
    // Tally answers every request with 200, its refusals too: anything else is another program.
    if (status.isValid() && status.toInt() != 200) {
        throw TallyException(QStringLiteral("Something other than Tally answers on port %1 (HTTP %2). Check "
                                            "the port in Settings.")
                                 .arg(port)
                                 .arg(status.toInt()),
                             false);
    }
    if (read.timedOut && *sentWhole && effect == Effect::writes) {
        throw TallyException(
            QStringLiteral("Tally did not answer in time. It may still be importing: check Tally "
                           "before sending again."),
            true, true);
    }
    if (read.timedOut) {
        throw TallyException(
            QCoreApplication::translate(
                "TallyClient",
                "Tally did not answer in time (port %1). Check that Tally is open and not busy.")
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
        if (isConnectionFailure(reply->error()))
            throw unreachable;
        throw unexpected(reply->errorString());
    }
    const bool framed = reply->header(QNetworkRequest::ContentLengthHeader).isValid() ||
                        reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    co_return RawReply{std::move(read.body), framed};
}

TallyException TallyClient::cutShort(bool writes)
{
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

Task<QByteArray> TallyClient::send(QByteArray body, Timeout timeout) const
{
    auto awaited = post(std::move(body), timeout);
    RawReply raw = co_await awaited;
    auto decoded = offThread([raw = std::move(raw)]() mutable { return wholeText(std::move(raw)); });
    co_return co_await decoded;
}

Task<QByteArray> TallyClient::exportVouchers(QDate from, QDate to, QString voucherType) const
{
    auto exporting = exportVoucherRegister(from, to, std::move(voucherType));
    VoucherExport exported = co_await exporting;
    co_return std::move(exported.text);
}

Task<TallyClient::VoucherExport> TallyClient::exportVoucherRegister(QDate from, QDate to, QString voucherType,
                                                                    std::stop_token stop) const
{
    QByteArray request = named(voucherRegisterRequest(from, to, voucherType));
    auto awaited = post(std::move(request), exportTimeout, Effect::readOnly, std::move(stop));
    RawReply raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw)]() mutable {
        VoucherExport exported{wholeText(std::move(raw)), 0};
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

Task<QList<BookVoucher>> TallyClient::voucherBook(QDate from, QDate to, QString voucherType,
                                                  std::stop_token stop) const
{
    QByteArray request = named(voucherRegisterRequest(from, to, voucherType));
    auto awaited = post(std::move(request), exportTimeout, Effect::readOnly, std::move(stop));
    RawReply raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw)]() mutable {
        const QByteArray text = wholeText(std::move(raw));
        return readBookVouchers(text);
    });
    co_return co_await reading;
}

Task<QList<BookVoucher>> TallyClient::vouchersByGuid(QStringList guids) const
{
    QByteArray request = vouchersByGuidRequest(guids);
    if (request.isEmpty())
        co_return QList<BookVoucher>();
    auto awaited = post(named(std::move(request)), exportTimeout);
    RawReply raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw)]() mutable {
        const QByteArray text = wholeText(std::move(raw));
        return readBookVouchers(text);
    });
    co_return co_await reading;
}

Task<VoucherLookup> TallyClient::lookupVoucher(bool readReferences, QDate date, QString narrationKey) const
{
    QByteArray request = named(narrationCheckRequest(date, narrationKey));
    auto awaited = post(std::move(request), lookupTimeout);
    RawReply raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw), readReferences]() mutable {
        return readLookup(wholeText(std::move(raw)), readReferences);
    });
    co_return co_await reading;
}

Task<NarrationIndex> TallyClient::narrationsOfPeriod(QDate from, QDate to) const
{
    QByteArray request = named(periodVouchersRequest(from, to));
    auto awaited = post(std::move(request), exportTimeout);
    RawReply raw = co_await awaited;
    auto reading = offThread(
        [raw = std::move(raw)]() mutable { return NarrationIndex::read(wholeText(std::move(raw))); });
    co_return co_await reading;
}

Task<QStringList> TallyClient::voucherTypeNames() const
{
    QByteArray request = named(voucherTypesRequest());
    auto awaited = post(std::move(request), lookupTimeout);
    RawReply raw = co_await awaited;
    auto reading = offThread(
        [raw = std::move(raw)]() mutable { return readVoucherTypeNames(wholeText(std::move(raw))); });
    co_return co_await reading;
}

Task<QList<TallyMasterEntry>> TallyClient::exportMasters(TallyMasterKind kind) const
{
    QByteArray request = named(listOfAccountsRequest(kind));
    auto awaited = post(std::move(request), exportTimeout);
    RawReply raw = co_await awaited;
    auto reading = offThread(
        [raw = std::move(raw), kind]() mutable { return readMasters(wholeText(std::move(raw)), kind); });
    co_return co_await reading;
}

Task<TallyImportResult> TallyClient::import(QString xml, std::optional<Timeout> deadline) const
{
    const Timeout timeout = deadline.value_or(Timeout(defaultImportMs.load()));
    // Import XML for a long period runs to megabytes: prepare it off the GUI thread as well.
    auto preparing = offThread(
        [xml = std::move(xml), company = m_company] { return prepareImport(xml, company).toUtf8(); });
    QByteArray request = co_await preparing;
    // Into the chosen company or nowhere: one not loaded is said as such before anything is sent.
    auto checking = checkCompanyLoaded();
    co_await checking;
    auto awaited = post(std::move(request), timeout, Effect::writes);
    RawReply raw = co_await awaited;
    auto reading = offThread([raw = std::move(raw)]() mutable {
        return TallyImportResult::fromXml(wholeText(std::move(raw), true));
    });
    co_return co_await reading;
}

Task<QStringList> TallyClient::loadedCompanies() const
{
    auto awaited = post(loadedCompaniesRequest(), lookupTimeout);
    RawReply raw = co_await awaited;
    auto reading =
        offThread([raw = std::move(raw)]() mutable { return readCompanyNames(wholeText(std::move(raw))); });
    co_return co_await reading;
}

Task<> TallyClient::checkCompanyLoaded() const
{
    if (m_company.isEmpty())
        co_return;
    auto asking = loadedCompanies();
    const QStringList loaded = co_await asking;
    const bool found = std::any_of(loaded.cbegin(), loaded.cend(), [this](const QString &name) {
        return name.trimmed().compare(m_company, Qt::CaseInsensitive) == 0;
    });
    if (!found)
        throw notLoaded(m_company);
}
