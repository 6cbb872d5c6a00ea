// Any bytes as a reply from the back office, through the reading every call's reply gets: the content
// coding, the character set, the JSON and the user-facing message, then the "status" and message pickers
// the operations use. The first four bytes choose the reply's headers; the rest is the body, compressed
// here for the gzip and deflate choices so that whole streams reach the reading too. An ApiException
// (a reply over the size limit, a body in an unreadable character set, an error entry of the wrong kind)
// is a designed refusal; anything else escaping, a crash or a sanitizer report is a finding.

#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/api_service.h"
#include "app/services/backoffice/tally_service.h"

#include <zlib.h>

#include <array>
#include <cstdint>

namespace {

const std::array<const char *, 12> contentTypes{
    "application/json",
    "application/json; charset=utf-8",
    "application/json; charset=\"ISO-8859-1\"",
    "text/html; charset=UTF-8",
    "text/html",
    "application/xml",
    "text/xml; charset=utf-16",
    "application/json; charset=Shift_JIS",
    "text/plain; charset=no-such-set",
    "application/problem+json",
    "",
    "application/vnd.api+xml; charset=windows-1252",
};
const std::array<int, 7> statuses{200, 401, 422, 500, 404, 302, 0};

// Compresses with zlib: windowBits 15 + 16 for gzip, 15 for the zlib wrapper, -15 for a bare stream.
QByteArray compressed(QByteArrayView bytes, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))),
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

void pick(const ApiResponse &response)
{
    const QString fallback = QStringLiteral("fallback");
    if (TallyService::failure(response, fallback).isNull())
        std::abort();
    TallyService::rawMessage(response, fallback);
    TallyService::refused(response, fallback);
    // A write never passes on a reply that opens as JSON and cannot be read.
    ApiResponse written = response;
    written.requestSent = true;
    const QString writeFailure = TallyService::writeFailure(written, fallback);
    if (written.statusCode == 200 && written.bodyText) {
        const QString text = written.bodyText->trimmed();
        if ((text.startsWith(u'{') || text.startsWith(u'[')) &&
            parseJson(text.toStdString()).is_discarded() &&
            !writeFailure.endsWith(TallyService::maySavedMessage))
            std::abort();
    }
    TallyService::listingRefused(response.body, fallback);
    response.body.dump(); // what a log line or a retry would do with it
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    ApiService::Reply reply;
    reply.contentType = contentTypes[data[0] % contentTypes.size()];
    reply.status = statuses[data[2] % statuses.size()];
    reply.reason = QStringLiteral("Reason");
    reply.limit = data[3] & 1 ? 64 : 1 << 20;
    const QByteArrayView body(reinterpret_cast<const char *>(data + 4), static_cast<qsizetype>(size - 4));
    switch (data[1] % 6) {
    case 0:
        reply.bytes = body.toByteArray();
        break;
    case 1:
        reply.encoding = "gzip";
        reply.bytes = compressed(body, 15 + 16);
        break;
    case 2:
        reply.encoding = "deflate";
        reply.bytes = compressed(body, 15);
        break;
    case 3:
        reply.encoding = "deflate";
        reply.bytes = compressed(body, -15);
        break;
    case 4:
        reply.encoding = "gzip";
        reply.bytes = body.toByteArray();
        break; // whatever the stream holds
    default:
        reply.encoding = "br";
        reply.bytes = body.toByteArray();
        break; // a coding never asked for
    }

    for (const bool json : {true, false}) {
        try {
            const ApiResponse response =
                json ? ApiService::handleResponse(reply) : ApiService::handleRawResponse(reply);
            if (response.statusCode == 1 && response.statusText.value_or(QString()).isEmpty())
                std::abort(); // no usable reply, and nothing to tell the user
            pick(response);
        } catch (const ApiException &) {
        }
    }
    return 0;
}
