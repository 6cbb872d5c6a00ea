#pragma once

#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/form_body.h"
#include "app/services/store/app_settings.h"
#include "app/utils/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include "app/utils/task.h"

#include <chrono>
#include <memory>
#include <optional>

class LocalStorageService;
class QNetworkAccessManager;

// What every back-office call completes with. statusCode 1 means there was no usable reply.
struct ApiResponse {
    int statusCode = 1;
    std::optional<QString> statusText;
    QHash<QString, QString> headers;
    std::optional<QString> bodyText;
    ordered_json body; // JSON calls: the decoded body; raw calls: the body text; null for none
    // The whole request reached the back office: when no usable reply came, it may still have acted on it.
    bool requestSent = false;
};

using FormFields = QList<QPair<QString, QString>>;

// The HTTP layer to the back office: builds each request with the current token, waits at most
// 300 s for the whole reply, turns network failures into a reply record, decodes the body, picks the
// user-facing message out of an error reply, and reports an expired session when the back office
// answers 401 to a signed-in user (the shell signs out). It never throws for an HTTP status; the
// operations decide what is a failure.
class ApiService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(300);
    static inline const QString noReplyMessage =
        QStringLiteral("Could not reach the server. Please check your internet connection.");
    static inline const QString cutShortMessage =
        QStringLiteral("The server's reply was cut short. Please try again.");
    static inline const QString expiredMessage =
        QStringLiteral("Your session has expired. Please sign in again.");

    ApiService(AppSettings settings, LocalStorageService &storage, QObject *parent = nullptr);
    ~ApiService() override;

    // Whether a request changes what the back office holds. A write goes out once, on a connection of its
    // own: the network layer never sends it again when its reply is lost (see SendOnceDevice), and the
    // reply record then says the request was sent (requestSent). Reads may be sent again.
    enum class Effect { reads, writes };

    Task<ApiResponse> postData(QString path, ordered_json fields);
    Task<ApiResponse> postDataXml(QString path, ordered_json fields, Effect effect = Effect::reads);
    Task<ApiResponse> postDataXmlNew(QString path, FormFields fields, Effect effect = Effect::reads);
    // As postDataXmlNew, for values given as UTF-8 bytes: the body is encoded as it is sent, so a value of
    // hundreds of MB is never copied into an encoded whole. Always a write.
    Task<ApiResponse> postFormStreamed(QString path, FormBody::Fields fields);

    QString token() const;
    LocalStorageService &localStorageService() const { return m_storage; }
    const AppSettings &settings() const { return m_settings; }

    // Shorter limits for tests; the application always waits 300 s.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    static ApiResponse noReply(const QString &message = noReplyMessage, bool requestSent = false);
    // The standard application/x-www-form-urlencoded body, in UTF-8, fields in the given order.
    static QByteArray formBody(const FormFields &fields);

    // A reply as it came off the wire, and the reading of it: run on a worker, they touch nothing but the
    // reply, and take whatever bytes the server sent.
    struct Reply {
        int status = 0;
        QString reason;
        QHash<QString, QString> headers;
        QByteArray contentType;
        QByteArray encoding;      // Content-Encoding, lower case
        QByteArray bytes;         // as they came, still compressed when encoding says so
        qint64 limit = 0;         // the most the body may be, decompressed too
        QString failure;          // set when there is no usable reply (none came, it was cut, or too large)
        bool requestSent = false; // the whole request reached the server
    };

    // The body as it was before compression; false when the stream is damaged or cut short.
    static bool decompress(Reply &reply);
    // A JSON call's reply, and a raw call's (its body kept as text).
    static ApiResponse handleResponse(Reply reply);
    static ApiResponse handleRawResponse(Reply reply);

Q_SIGNALS:
    // The back office refused the stored token. Emitted before the failing call completes.
    void sessionExpired();

private:
    Task<ApiResponse> sendJson(QUrl base, QString path, ordered_json fields, Effect effect);
    // Posts and reads the reply (JSON or raw) into the call's record.
    Task<ApiResponse> send(QUrl url, QByteArray contentType, QByteArray body, bool json, Effect effect,
                           std::shared_ptr<QIODevice> upload = {}, bool signingIn = false);
    // Posts; a reply with its failure set when there is no usable reply (time-out, connection or client
    // failure, cut short, over the size limit). The body is upload when one is given (read as the
    // request goes out), else body.
    Task<Reply> exchange(QUrl url, QByteArray contentType, QByteArray body, bool json, Effect effect,
                         std::shared_ptr<QIODevice> upload);
    // Once signed out (a 401 mid-batch, or signing out), nothing but a sign-in is sent: the call is
    // answered here as the back office would, with 401 and the expired-session message.
    std::optional<ApiResponse> signedOut(const QString &path) const;
    void handleUnauthorized();

    AppSettings m_settings;
    LocalStorageService &m_storage;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Writes only: each on a fresh connection, closed after its reply, so a write never meets a kept-alive
    // connection the server closed meanwhile (which would now fail instead of being sent again).
    std::unique_ptr<QNetworkAccessManager> m_writeNetwork;
    std::chrono::milliseconds m_timeout = defaultTimeout;
};
