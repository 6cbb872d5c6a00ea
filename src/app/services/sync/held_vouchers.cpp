/*
 * Gathers the GUID and alter ID of the vouchers the back office lists for a period into a set, and
 * cuts from a Tally export the messages whose vouchers are all in that set. HeldVouchers::read()
 * fills the set one listing at a time, and leaveOutHeld() then reads the export as XML against it.
 * Both sides build their keys through the same key(), so stored and exported references are
 * trimmed and normalised alike. The resulting ExportSelection carries the bytes to post and the
 * counts from which its texts are made.
 */
#include "app/services/sync/held_vouchers.h"

#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/net/writes_in_flight.h"
#include "app/services/tally/tally_client.h"
#include "app/services/tally/xml_reader.h"
#include "app/utils/formatters.h"
#include "app/utils/worker.h"

#include <QCoreApplication>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The view returned points into the caller's bytes and copies nothing, so it must not outlive
// them. Text of nothing but spaces comes back empty.
QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// An alter ID as a number is written without its leading zeros ("0103" is 103); anything else as it is.
QByteArrayView asNumber(QByteArrayView alterId)
{
    if (alterId.isEmpty())
        return alterId;
    for (const char c : alterId) {
        if (c < '0' || c > '9')
            return alterId;
    }
    // The last digit is kept whatever it is: "000" becomes "0" and not an empty text, which would
    // equal a missing alter ID.
    qsizetype zeros = 0;
    while (zeros + 1 < alterId.size() && alterId[zeros] == '0')
        ++zeros;
    return alterId.sliced(zeros);
}

} // namespace

// Joins the two parts with a control character, so the pairs "ab", "12" and "ab1", "2" cannot run
// together into one key. A GUID " ab " with alter ID "0103" gives "ab", the separator and "103".
QByteArray HeldVouchers::key(QByteArrayView guid, QByteArrayView alterId)
{
    const QByteArrayView id = trimmed(guid);
    const QByteArrayView version = asNumber(trimmed(alterId));
    QByteArray key;
    key.reserve(id.size() + 1 + version.size());
    key.append(id).append('\x1f').append(version);
    return key;
}

void HeldVouchers::add(QByteArrayView guid, QByteArrayView alterId)
{
    // Without this check all records lacking a GUID would share keys made of the alter ID alone
    // and match one another.
    if (!trimmed(guid).isEmpty())
        m_keys.insert(key(guid, alterId));
}

bool HeldVouchers::holds(QByteArrayView guid, QByteArrayView alterId) const
{
    return !trimmed(guid).isEmpty() && m_keys.contains(key(guid, alterId));
}

Task<HeldVouchers> HeldVouchers::read(QPointer<TallyService> service, QString businessKey, QDate from,
                                      QDate to, std::stop_token stop)
{
    const QString start = Fmt::apiDate(from);
    const QString end = Fmt::apiDate(to);
    const auto closing = [] {
        return ApiException(QCoreApplication::translate("HeldVouchers", "The application is closing."));
    };
    if (!service)
        throw closing();
    auto listingTypes = service->getVoucherTypes(businessKey);
    const QList<VoucherType> types = co_await listingTypes;
    HeldVouchers held;
    for (const VoucherType &type : types) {
        if (!type.id)
            continue;
        // Asked before each request, so a stop made while a listing is being read takes effect
        // once that listing has been collected.
        if (stop.stop_requested())
            throw ReadAbandoned{};
        // The service may be destroyed during any co_await above, which clears the QPointer; it
        // has to be tested again after each wait before it is used.
        if (!service)
            throw closing();
        auto fetching = service->getVoucherReferences(QString::number(*type.id), start, end, businessKey);
        VoucherListing listing = co_await fetching;
        // The fallback text handed in is empty, so a refusal without words of its own can be told
        // apart and gets the shorter message below.
        if (const std::optional<QString> refusal = TallyService::listingRefused(listing.head, QString())) {
            const QString name = type.name.value_or(QString());
            throw ApiException(
                refusal->isEmpty()
                    ? QCoreApplication::translate("HeldVouchers", "ZELVO did not list its %1 vouchers.")
                          .arg(name)
                    : QCoreApplication::translate("HeldVouchers", "ZELVO did not list its %1 vouchers: %2")
                          .arg(name, *refusal));
        }
        // Only the references are kept; the records go on the worker.
        auto collecting = Worker::run([held = std::move(held), listing = std::move(listing)]() mutable {
            for (const std::shared_ptr<Voucher> &voucher : std::as_const(listing.vouchers)) {
                // A record with a GUID and no alter ID is stored with an empty version. It then
                // matches an exported voucher whose ALTERID is missing or blank, and no numbered
                // one.
                if (voucher->tallyGuid)
                    held.add(voucher->tallyGuid->toUtf8(),
                             voucher->tallyAlterId.value_or(QString()).toUtf8());
            }
            listing = VoucherListing();
            return std::move(held);
        });
        // The set travels into the worker and comes back with its result. The loop waits here, so
        // nothing touches the moved-from set meanwhile and the next listing adds to the full one.
        held = co_await collecting;
    }
    co_return held;
}

QString ExportSelection::heldText() const
{
    if (leftOut == 0)
        return QString();
    return kept == 0 ? QCoreApplication::translate("HeldVouchers", "All %1 already in ZELVO").arg(leftOut)
                     : QCoreApplication::translate("HeldVouchers", "%1 already in ZELVO").arg(leftOut);
}

QString ExportSelection::importedText() const
{
    // An export without any voucher ends here too and gives an empty text, as heldText() then has
    // nothing to say.
    if (kept == 0)
        return heldText();
    const QString imported = QCoreApplication::translate("HeldVouchers", "Imported %1").arg(kept);
    return leftOut == 0 ? imported : imported + QStringLiteral(" \u00B7 ") + heldText();
}

// Works in two passes: the reader notes the byte span of each message to drop, then the bytes
// around those spans are copied. Nothing is written anew from parsed XML, which is what keeps the
// rest unchanged.
ExportSelection leaveOutHeld(QByteArray text, const HeldVouchers &held)
{
    using tallyreply::XmlReader;
    ExportSelection selection;
    // The spans of the messages to leave out, in order.
    std::vector<std::pair<qsizetype, qsizetype>> leave;
    {
        XmlReader reader(text);
        int messageDepth = 0;
        qsizetype messageBegin = 0;
        qsizetype messageVouchers = 0;
        bool messageHeld = true;
        int voucherDepth = 0;
        tallyreply::TextCapture guid;
        tallyreply::TextCapture alterId;
        QByteArray guidText;
        QByteArray alterIdText;
        for (;;) {
            const XmlReader::Token token = reader.next();
            if (token == XmlReader::invalid)
                throw TallyClient::unreadable();
            if (token == XmlReader::done)
                break;
            if (token == XmlReader::startElement) {
                const QByteArrayView name = reader.name();
                if (messageDepth == 0 && voucherDepth == 0 && name == "TALLYMESSAGE") {
                    // The depth of the opening tag is remembered to recognise the matching end
                    // tag; while it is set, a nested TALLYMESSAGE does not begin a new span.
                    messageDepth = reader.depth();
                    messageBegin = reader.markupBegin();
                    messageVouchers = 0;
                    messageHeld = true;
                } else if (voucherDepth == 0 && name == "VOUCHER") {
                    voucherDepth = reader.depth();
                    // Cleared for each voucher, or one without a GUID would be judged by the GUID
                    // of the voucher before it.
                    guidText.clear();
                    alterIdText.clear();
                } else if (voucherDepth > 0 && reader.depth() == voucherDepth + 1) {
                    // The depth test above admits direct children of VOUCHER alone; a GUID or
                    // ALTERID deeper down belongs to some inner element and must not replace the
                    // voucher's own.
                    if (name == "GUID" && !guid.active())
                        guid.start(reader);
                    else if (name == "ALTERID" && !alterId.active())
                        alterId.start(reader);
                }
            }
            if (guid.feed(reader, token))
                guidText = guid.text().toByteArray();
            if (alterId.feed(reader, token))
                alterIdText = alterId.text().toByteArray();
            if (token != XmlReader::endElement)
                continue;
            if (voucherDepth > 0 && reader.depth() == voucherDepth) {
                voucherDepth = 0;
                if (messageDepth > 0) {
                    ++messageVouchers;
                    // One voucher that is not held keeps the whole message: with one held and one
                    // new voucher, both are posted and kept grows by 2.
                    messageHeld = messageHeld && held.holds(guidText, alterIdText);
                } else {
                    ++selection.kept; // outside any message: never left out
                }
            } else if (messageDepth > 0 && reader.depth() == messageDepth) {
                messageDepth = 0;
                // messageHeld starts out true, so the count is needed as well: a message without
                // vouchers, such as one carrying masters, would otherwise be cut.
                if (messageVouchers > 0 && messageHeld) {
                    leave.emplace_back(messageBegin, reader.markupEnd());
                    selection.leftOut += messageVouchers;
                } else {
                    selection.kept += messageVouchers;
                }
            }
        }
    }
    if (leave.empty()) {
        selection.text = std::move(text);
        return selection;
    }
    // The exact size of what remains, for a single allocation: 1000 bytes less the spans 100 to
    // 300 and 500 to 600 leave 700.
    qsizetype size = text.size();
    for (const auto &[begin, end] : leave)
        size -= end - begin;
    selection.text.reserve(size);
    qsizetype at = 0;
    // Copies the gaps between spans, which works because they are in ascending order and never
    // overlap. For the spans 100 to 300 and 500 to 600 it takes 0 to 100 and 300 to 500, and the
    // tail from 600 follows after the loop.
    for (const auto &[begin, end] : leave) {
        selection.text.append(QByteArrayView(text).sliced(at, begin - at));
        at = end;
    }
    selection.text.append(QByteArrayView(text).sliced(at));
    return selection;
}
