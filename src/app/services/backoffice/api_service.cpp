#include "app/services/backoffice/api_service.h"

#include "app/services/net/writes_in_flight.h"

#include "app/services/backoffice/error_response.h"
#include "app/services/net/reply_reader.h"
#include "app/services/net/send_once.h"
#include "app/services/store/local_storage_service.h"
#include "app/utils/formatters.h"
#include "app/utils/later_ptr.h"
#include "app/utils/worker.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <zlib.h>

#include <array>

Q_LOGGING_CATEGORY(lcApi, "corvane.api", QtInfoMsg)

namespace {

struct Decoded {
    QString text;
    bool valid = true;
};

bool isXmlType(const QByteArray &mediaType)
{
    return mediaType == "application/xml" || mediaType == "text/xml" || mediaType.endsWith("+xml");
}

// The encoding an XML declaration at the start of the body names, if any.
QByteArray xmlDeclaredEncoding(const QByteArray &bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0 || end > 200)
        return {};
    static const QRegularExpression pattern(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(bytes.left(end)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The body as text, in the charset the reply names. Without one, JSON and XML are UTF-8 as their own
// standards say (an XML declaration's encoding wins); other bodies are Latin-1, as is a name that is
// not known.
QByteArray charsetOf(const QByteArray &contentType, const QByteArray &bytes)
{
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        if (part.toLower().startsWith("charset="))
            charset = part.mid(8).trimmed().replace('"', "");
    }
    if (charset.isEmpty() && mediaType == "application/json")
        charset = "UTF-8";
    if (charset.isEmpty() && isXmlType(mediaType)) {
        charset = xmlDeclaredEncoding(bytes);
        if (charset.isEmpty())
            charset = "UTF-8";
    }
    return charset;
}

bool isUtf8(const QByteArray &charset)
{
    return charset.compare("utf-8", Qt::CaseInsensitive) == 0 ||
           charset.compare("utf8", Qt::CaseInsensitive) == 0;
}

Decoded decodeAs(const QByteArray &charset, QByteArrayView bytes)
{
    QStringDecoder decoder(charset.isEmpty() ? "ISO-8859-1" : charset.constData(),
                           QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Latin1);
    Decoded decoded;
    decoded.text = decoder.decode(bytes);
    decoded.valid = !decoder.hasError();
    return decoded;
}

// The errors Qt derives from an HTTP status alone (400 is "invalid operation", 404 "not found", 500
// "internal server error"): with that status at hand they are replies. Any other error (the connection
// closed before the announced length, a compressed body that does not decompress, a proxy failure)
// means the body is not whole, whatever status came before it.
bool namesOnlyTheStatus(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return code == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           code == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

QString tooLargeMessage(qint64 limit)
{
    return ApiService::tr("The server's reply is larger than %1 MiB, the most this application accepts.")
        .arg(limit / (1024 * 1024));
}

// The body as its Content-Encoding has it (gzip or deflate are asked for; Qt's own decompression takes a
// stream cut short for a whole one). Nothing when the stream is damaged or does not end; over the limit
// once decompressed is a failure of its own.
std::optional<QByteArray> decodeContent(const QByteArray &encoding, QByteArray bytes, qint64 limit)
{
    if (encoding.isEmpty() || encoding == "identity")
        return bytes;
    int windowBits = 0;
    if (encoding == "gzip" || encoding == "x-gzip")
        windowBits = 15 + 16;
    else if (encoding == "deflate")
        windowBits = 15; // with the zlib wrapper, as HTTP says; a bare stream is tried after
    else
        return std::nullopt; // a coding we never asked for
    const auto inflateWith = [&bytes, limit](int bits) -> std::optional<QByteArray> {
        z_stream stream{};
        if (inflateInit2(&stream, bits) != Z_OK)
            return std::nullopt;
        stream.next_in = reinterpret_cast<Bytef *>(bytes.data());
        stream.avail_in = static_cast<uInt>(bytes.size());
        QByteArray out;
        // A gzip stream ends with its size (modulo 4 GiB): room for it at once spares copying a growing
        // body of tens of MB over and over. Only a hint, never above the limit.
        if (bits > 15 && bytes.size() >= 18) {
            const auto *end = reinterpret_cast<const unsigned char *>(bytes.constData() + bytes.size());
            const qint64 told =
                qint64(end[-4]) | qint64(end[-3]) << 8 | qint64(end[-2]) << 16 | qint64(end[-1]) << 24;
            const qint64 mostPossible = qint64(bytes.size()) * 1032; // deflate's largest ratio
            out.reserve(qMin(qMin(told, mostPossible), limit) + 1);
        }
        std::array<char, 1 << 16> chunk{};
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = static_cast<uInt>(chunk.size());
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                break;
            out.append(chunk.data(), static_cast<qsizetype>(chunk.size() - stream.avail_out));
            if (out.size() > limit) {
                inflateEnd(&stream);
                throw ApiException(tooLargeMessage(limit));
            }
        } while (result == Z_OK);
        const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
        inflateEnd(&stream);
        return whole ? std::optional<QByteArray>(std::move(out)) : std::nullopt;
    };
    std::optional<QByteArray> decoded = inflateWith(windowBits);
    if (!decoded && encoding == "deflate")
        decoded = inflateWith(-15);
    return decoded;
}

// The back office is told nothing it set earlier: no cookie is kept or sent (after signing out and in
// as someone else, the first user's server session must not follow).
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

ApiService::ApiService(AppSettings settings, LocalStorageService &storage, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_storage(storage)
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_writeNetwork(std::make_unique<QNetworkAccessManager>())
{
    m_network->setCookieJar(new NoCookies(m_network.get()));
    m_writeNetwork->setCookieJar(new NoCookies(m_writeNetwork.get()));
}

ApiService::~ApiService()
{
    // Calls still waiting complete now (as "no reply"), so nothing waits forever on a reply that is gone.
    for (QNetworkAccessManager *manager : {m_network.get(), m_writeNetwork.get()}) {
        const QList<QNetworkReply *> inFlight = manager->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : inFlight)
            reply->abort();
    }
}

QString ApiService::token() const
{
    return m_storage.accessToken();
}

ApiResponse ApiService::noReply(const QString &message, bool requestSent)
{
    ApiResponse response;
    response.statusCode = 1;
    response.statusText = message;
    response.requestSent = requestSent;
    return response;
}

QByteArray ApiService::formBody(const FormFields &fields)
{
    FormBody::Fields bytes;
    bytes.reserve(fields.size());
    for (const auto &[name, value] : fields)
        bytes.append({name.toUtf8(), value.toUtf8()});
    return FormBody(std::move(bytes)).encoded();
}

Task<ApiResponse> ApiService::postData(QString path, ordered_json fields)
{
    auto awaited = sendJson(m_settings.syncBaseUrl, std::move(path), std::move(fields), Effect::reads);
    co_return co_await awaited;
}

Task<ApiResponse> ApiService::postDataXml(QString path, ordered_json fields, Effect effect)
{
    auto awaited = sendJson(m_settings.erpBaseUrl, std::move(path), std::move(fields), effect);
    co_return co_await awaited;
}

std::optional<ApiResponse> ApiService::signedOut(const QString &path) const
{
    if (path == QLatin1String("login") || !token().isEmpty())
        return std::nullopt;
    ApiResponse refused;
    refused.statusCode = 401;
    refused.statusText = expiredMessage;
    refused.body = ordered_json{{"message", expiredMessage.toStdString()}};
    return refused;
}

Task<ApiResponse> ApiService::sendJson(QUrl base, QString path, ordered_json fields, Effect effect)
{
    if (std::optional<ApiResponse> refused = signedOut(path))
        co_return *refused;
    const QUrl url(base.toString() + path);
    QByteArray body = QByteArray::fromStdString(fields.dump());
    QByteArray contentType = QByteArrayLiteral("application/json; charset=UTF-8");
    // A refused sign-in is an answer to the sign-in, not the end of a session (someone may be signed in).
    const bool signingIn = path == QLatin1String("login");
    auto sending = send(url, std::move(contentType), std::move(body), true, effect, nullptr, signingIn);
    co_return co_await sending;
}

Task<ApiResponse> ApiService::postDataXmlNew(QString path, FormFields fields, Effect effect)
{
    if (std::optional<ApiResponse> refused = signedOut(path))
        co_return *refused;
    const QUrl url(m_settings.erpBaseUrl.toString() + path);
    QByteArray body = formBody(fields);
    QByteArray contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
    auto awaited = send(url, std::move(contentType), std::move(body), false, effect);
    co_return co_await awaited;
}

Task<ApiResponse> ApiService::postFormStreamed(QString path, FormBody::Fields fields)
{
    if (std::optional<ApiResponse> refused = signedOut(path))
        co_return *refused;
    const QUrl url(m_settings.erpBaseUrl.toString() + path);
    // The size takes a pass over the values: a worker makes it, the values shared, not copied.
    FormBody body(std::move(fields));
    auto measuring = Worker::run([body] { return body.size(); });
    const qint64 size = co_await measuring;
    auto device = std::make_shared<FormBodyDevice>(std::move(body), size);
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QByteArray contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
    auto awaited = send(url, std::move(contentType), {}, false, Effect::writes, std::move(device));
    co_return co_await awaited;
}

Task<ApiResponse> ApiService::send(QUrl url, QByteArray contentType, QByteArray body, bool json,
                                   Effect effect, std::shared_ptr<QIODevice> upload, bool signingIn)
{
    QPointer<ApiService> guard(this);
    auto exchanging =
        exchange(std::move(url), std::move(contentType), std::move(body), json, effect, std::move(upload));
    Reply reply = co_await exchanging;
    const bool requestSent = reply.requestSent;
    if (!guard)
        co_return noReply(noReplyMessage, requestSent);
    if (!reply.failure.isEmpty())
        co_return noReply(reply.failure, requestSent);
    if (reply.status == 401 && !signingIn)
        handleUnauthorized();
    // Decoding (and parsing) a reply of hundreds of MB would freeze the window: a worker does it.
    auto reading = Worker::run([whole = std::move(reply), json]() mutable {
        ApiResponse response = json ? handleResponse(std::move(whole)) : handleRawResponse(std::move(whole));
        response.requestSent = true;
        return response;
    });
    ApiResponse response = co_await reading;
    // A service that went meanwhile (the application closing) gives its callers nothing to go on with.
    if (!guard)
        co_return noReply(noReplyMessage, true);
    co_return response;
}

Task<ApiService::Reply> ApiService::exchange(QUrl url, QByteArray contentType, QByteArray body, bool json,
                                             Effect effect, std::shared_ptr<QIODevice> upload)
{
    // The token goes only to the configured back office, and never over plain HTTP to another machine.
    const QString problem = AppSettings::baseUrlProblem(url);
    if (!problem.isEmpty()) {
        qCWarning(lcApi).noquote() << problem;
        throw ApiException(problem);
    }

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", contentType);
    if (json)
        request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token().toUtf8());
    // Named here, so Qt leaves the body compressed and we can tell a whole stream from one cut short.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    // A redirect could carry the token somewhere else; the back office has no reason to send one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A write's body goes out once; its connection is its own, closed after the reply.
    std::shared_ptr<SendOnceDevice> once;
    if (effect == Effect::writes) {
        once = upload ? std::make_shared<SendOnceDevice>(std::move(upload))
                      : std::make_shared<SendOnceDevice>(std::move(body));
        upload = once;
        request.setRawHeader("Connection", "close");
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    if (upload)
        request.setHeader(QNetworkRequest::ContentLengthHeader, upload->size());
    QNetworkAccessManager &network = effect == Effect::writes ? *m_writeNetwork : *m_network;
    // An upload device is read as the request goes out; it outlives the reply (released first).
    const LaterPtr<QNetworkReply> reply(upload ? network.post(request, upload.get())
                                               : network.post(request, body));
    // The network layer reads the upload until the reply is gone (it goes later than this coroutine, with
    // deleteLater): the device lives as long as the reply.
    if (upload)
        connect(reply.get(), &QObject::destroyed, reply.get(), [keep = upload] {});
    // Whether the whole request reached the server: after that, a lost reply does not mean nothing was done.
    auto sentWhole = std::make_shared<bool>(false);
    connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), [sentWhole](qint64 sent, qint64 total) {
        // Qt reports 0 of 0 once the exchange ends, so the whole request, once sent, stays sent.
        *sentWhole = *sentWhole || (total > 0 && sent == total);
    });

    const qint64 limit = m_settings.maxReplyBytes();
    auto reading = readReply(reply.get(), m_timeout, limit);
    ReplyRead read = co_await reading;
    disconnect(reply.get(), &QNetworkReply::uploadProgress, nullptr, nullptr);
    // A reply has begun (its status came) only once the request was taken whole; a write whose every byte
    // left our hands may have been taken whole too.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool reached = *sentWhole || status.isValid() || (once && once->handedOutWhole());
    if (read.abandoned)
        throw ReadAbandoned{};
    if (read.tooLarge) {
        qCWarning(lcApi) << "Reply over the limit for" << url.path();
        Reply refused;
        refused.requestSent = reached;
        refused.failure = tooLargeMessage(limit);
        co_return refused;
    }

    if (read.timedOut || !status.isValid() || !namesOnlyTheStatus(reply->error()) || read.shortOfLength) {
        // Only the path is logged: the token and the fields stay out of logs.
        qCInfo(lcApi) << "No reply for" << url.path() << (read.timedOut ? "(time-out)" : "")
                      << reply->error();
        Reply lost;
        lost.requestSent = reached;
        lost.failure = !read.timedOut && status.isValid() ? cutShortMessage : noReplyMessage;
        co_return lost;
    }
    qCDebug(lcApi) << url.path() << status.toInt();

    Reply result;
    result.status = status.toInt();
    result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        result.headers.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    result.contentType = reply->rawHeader("Content-Type");
    result.encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    result.limit = limit;
    result.requestSent = true;
    result.bytes = std::move(read.body);
    co_return result;
}

bool ApiService::decompress(Reply &reply)
{
    std::optional<QByteArray> content = decodeContent(reply.encoding, std::move(reply.bytes), reply.limit);
    if (!content)
        return false;
    reply.bytes = std::move(*content);
    reply.encoding.clear();
    return true;
}

ApiResponse ApiService::handleRawResponse(Reply reply)
{
    if (!decompress(reply))
        return noReply(cutShortMessage);
    // A voucher XML runs to hundreds of MB: never more than the bytes, their UTF-8 string and the text
    // at once. A UTF-8 body is its own UTF-8 string; the bytes go before the text is made.
    const QByteArray charset = charsetOf(reply.contentType, reply.bytes);
    std::string utf8;
    if (isUtf8(charset)) {
        utf8.assign(reply.bytes.constData(), static_cast<std::size_t>(reply.bytes.size()));
        reply.bytes = QByteArray();
    }
    const Decoded decoded =
        decodeAs(charset, utf8.empty() ? QByteArrayView(reply.bytes)
                                       : QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    reply.bytes = QByteArray();
    if (!decoded.valid)
        throw ApiException(tr("The server's reply could not be read in the character set it names."));
    ApiResponse response;
    response.statusCode = reply.status;
    response.statusText = reply.reason;
    response.headers = reply.headers;
    response.bodyText = decoded.text;
    response.body = isUtf8(charset) ? std::move(utf8) : decoded.text.toStdString();
    return response;
}

ApiResponse ApiService::handleResponse(Reply reply)
{
    if (!decompress(reply))
        return noReply(cutShortMessage);
    const QByteArray charset = charsetOf(reply.contentType, reply.bytes);
    const Decoded decoded = decodeAs(charset, reply.bytes);
    ordered_json value;
    bool parsed = false;
    if (decoded.valid) {
        // A UTF-8 body is parsed from its bytes; any other is parsed from its text made UTF-8.
        value = isUtf8(charset) ? parseJson(std::string_view(reply.bytes.constData(),
                                                             static_cast<std::size_t>(reply.bytes.size())))
                                : parseJson(decoded.text.toStdString());
        parsed = !value.is_discarded();
    }
    reply.bytes = QByteArray();
    if (!parsed) {
        ApiResponse unexpected;
        unexpected.statusCode = reply.status == 200 ? 1 : reply.status;
        unexpected.statusText = tr("The server sent an unexpected reply (HTTP %1).").arg(reply.status);
        return unexpected;
    }
    if (value.is_null())
        value = decoded.text.toStdString();

    ApiResponse full;
    full.statusCode = reply.status;
    full.statusText = reply.reason;
    full.headers = reply.headers;
    full.bodyText = decoded.text;
    full.body = value;
    if (reply.status == 200 || value.is_string())
        return full;

    if (value.is_object() && !value.empty()) {
        const auto first = value.begin();
        // The back office's error bodies are told apart by their first member.
        if (first.key() == "errors" && first.value().is_array() && !first.value().empty() &&
            first.value().front().is_object() && !first.value().front().empty() &&
            first.value().front().begin().key() == "code") {
            const ErrorResponse errors = ErrorResponse::fromJson(value);
            ApiResponse response;
            response.statusCode = reply.status;
            response.statusText = errors.errors.constFirst().message;
            response.body = value;
            return response;
        }
        if (first.key().rfind("message", 0) == 0) {
            ApiResponse response;
            response.statusCode = reply.status;
            response.statusText = asString(member(value, "message"));
            response.body = value;
            return response;
        }
    }
    return full;
}

void ApiService::handleUnauthorized()
{
    // Several calls may fail together: the session ends once.
    if (m_storage.isLoggedIn())
        Q_EMIT sessionExpired();
}
