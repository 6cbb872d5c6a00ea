/*
 * Posts the operations of TallyService through the ApiService calls and turns each reply into
 * lists, listing records, XML text or an error message. Reads throw ApiException unless the status
 * is 200, then look inside the body, since a 200 may still carry a refusal; large bodies are
 * parsed on a worker. Writes are judged by writeFailure(), which accepts one only when the reply
 * itself says it was done. The import and the reference updates throw its text, while sendLedger()
 * and sendItem() return it. The helpers at the top read the verdict and message out of a reply for
 * both sides.
 */
#include "app/services/backoffice/tally_service.h"

#include "app/services/store/local_storage_service.h"
#include "app/services/tally/tally_exception.h"
#include "app/services/tally/tally_reply.h"
#include "app/utils/formatters.h"
#include "app/utils/worker.h"

namespace {

// The starting object of the JSON calls about one company; the reference writes add their arrays
// to it.
ordered_json keyOnly(const QString &businessKey)
{
    ordered_json fields = ordered_json::object();
    fields["business_key"] = businessKey.toStdString();
    return fields;
}

// A missing value becomes null instead of being left out, so the parallel arrays built from it
// keep one entry per record.
ordered_json textOrNull(const std::optional<QString> &text)
{
    // Both branches are spelled out as ordered_json because the conditional operator needs one
    // common type.
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

// How a reply says it went, in any of the shapes back offices use: a "status" or "success" member, as a
// boolean or a word. Either saying failure makes it a failure; a word that says neither (a number,
// "pending") leaves it unclear.
enum class Verdict { unsaid, done, failed, unclear };

// Weighs both members, the worse one winning. {"status": "ok", "success": false} is failed;
// {"status": "done", "success": "pending"} is unclear, and so is {"status": "pending", "success":
// true}, since a later done replaces only unsaid.
Verdict verdictOf(const ordered_json &body)
{
    // An array, a string or a discarded parse has no members to ask, so it comes out as unsaid,
    // not as a failure.
    if (!body.is_object())
        return Verdict::unsaid;
    Verdict verdict = Verdict::unsaid;
    for (const char *name : {"status", "success"}) {
        const ordered_json &said = member(body, name);
        Verdict one = Verdict::unsaid;
        if (said.is_boolean()) {
            one = said.get<bool>() ? Verdict::done : Verdict::failed;
        } else if (said.is_string()) {
            // Trimmed and lower-cased first, so " OK " counts as done.
            const QString word = QString::fromStdString(said.get<std::string>()).trimmed().toLower();
            if (word == u"success" || word == u"ok" || word == u"true" || word == u"done")
                one = Verdict::done;
            else if (word == u"error" || word == u"fail" || word == u"failed" || word == u"failure" ||
                     word == u"false")
                one = Verdict::failed;
            else
                one = Verdict::unclear;
        } else if (!said.is_null()) {
            // A number or a nested value, such as "status": 1, is not interpreted. A null member
            // leaves the verdict as it stood.
            one = Verdict::unclear;
        }
        // Returned at once, so that the other member cannot soften a failure.
        if (one == Verdict::failed)
            return one;
        // Unclear overrides an earlier done, but done never overrides an earlier unclear.
        if (one == Verdict::unclear || (one == Verdict::done && verdict == Verdict::unsaid))
            verdict = one;
    }
    return verdict;
}

// The reply's own words, when it has any.
std::optional<QString> messageOf(const ordered_json &body)
{
    // A blank message counts as none, so that callers fall back to their own text instead of
    // showing an empty one.
    const std::optional<QString> message = asString(member(body, "message"));
    if (message && !message->trimmed().isEmpty())
        return message->trimmed();
    return std::nullopt;
}

// A reply's body as JSON: the decoded object itself, or `parsed` holding the text parsed when it opens as
// JSON (a voucher XML of hundreds of MB is never parsed here), discarded when it cannot be read; null for
// any other reply.
const ordered_json *jsonBodyOf(const ApiResponse &reply, ordered_json &parsed)
{
    // The pointer returned aims into reply or into parsed, so both must outlive its use; callers
    // declare parsed next to it for that reason.
    if (reply.body.is_object())
        return &reply.body;
    const QString text = reply.bodyText ? *reply.bodyText : asString(reply.body).value_or(QString());
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    // Only the first character that is not a space decides: text opening with '<' leaves here
    // unparsed. The size test has to come first, as blank text leaves start past the last
    // character.
    if (start == text.size() || (text.at(start) != QLatin1Char('{') && text.at(start) != QLatin1Char('[')))
        return nullptr;
    parsed = parseJson(text.toStdString());
    return &parsed;
}

// Words as a sentence, to be followed by another.
QString asSentence(QString words)
{
    // "Saved" becomes "Saved." while "Saved!" stays as it is. Empty words would come out as a lone
    // full stop, so callers pass only text they know is not blank.
    if (!words.endsWith(QLatin1Char('.')) && !words.endsWith(QLatin1Char('!')) &&
        !words.endsWith(QLatin1Char('?')))
        words += QLatin1Char('.');
    return words;
}

} // namespace

// Builds the text for a 403. "Forbidden." gives the advice alone; "No access to this company"
// gives "No access to this company." followed by the advice.
QString TallyService::forbidden(const QString &words)
{
    // The reason phrase alone ("Forbidden") says nothing the advice does not.
    QString said = words.trimmed();
    // The stripped copy serves only the comparison; the words shown keep their own punctuation.
    QString bare = said;
    while (bare.endsWith(QLatin1Char('.')) || bare.endsWith(QLatin1Char('!')))
        bare.chop(1);
    // Empty words, or words made only of full stops and exclamation marks, end here too.
    if (bare.isEmpty() || bare.compare(QLatin1String("Forbidden"), Qt::CaseInsensitive) == 0)
        return forbiddenMessage;
    return asSentence(said) + QLatin1Char(' ') + forbiddenMessage;
}

// The message for a JSON call that failed, taken from the reply's statusText. It does not look
// into the body; rawMessage() does that for the raw calls.
QString TallyService::failure(const ApiResponse &reply, const QString &fallback)
{
    // A refusal of the user's rights: the back office's words, if any (the full record carries only the
    // reason phrase), then what to do about it.
    if (reply.statusCode == 403)
        return forbidden(reply.headers.isEmpty() ? reply.statusText.value_or(QString()) : QString());
    // Blank text is passed over for the fallback, so the user is not shown an empty error.
    if (reply.statusText && !reply.statusText->trimmed().isEmpty())
        return *reply.statusText;
    return fallback;
}

// The message for a raw call that failed. The body of such a call is kept as text, so a JSON error
// in it has to be parsed here to find its message.
QString TallyService::rawMessage(const ApiResponse &reply, const QString &fallback)
{
    // Status 1 means no usable reply, so the body is not searched and statusText tells what
    // happened.
    if (reply.statusCode == 1)
        return reply.statusText.value_or(noReplyMessage);
    ordered_json parsed;
    const ordered_json *body = jsonBodyOf(reply, parsed);
    std::optional<QString> message;
    // An array or a discarded parse has no message member to read; both lead to the fallback.
    if (body && body->is_object())
        message = messageOf(*body);
    // Tested after the body is read, so that the back office's own words can go before the advice.
    if (reply.statusCode == 403)
        return forbidden(message.value_or(QString()));
    return message.value_or(fallback);
}

// Finds a refusal sent with status 200 where XML was expected. Nothing returned means no refusal
// was found, not that the body is the XML asked for.
std::optional<QString> TallyService::refused(const ApiResponse &reply, const QString &fallback)
{
    // Other statuses are the caller's to handle; the XML calls throw on them before asking here.
    if (reply.statusCode != 200)
        return std::nullopt;
    ordered_json parsed;
    const ordered_json *body = jsonBodyOf(reply, parsed);
    if (!body)
        return std::nullopt;
    // One that opens as JSON and cannot be read (cut off, nested too deep) may be a refusal: never success.
    if (body->is_discarded())
        return unexpectedReplyMessage;
    // Only an outright failure counts. JSON with an unclear verdict or none passes as not refused,
    // unlike in writeFailure(), where it is not enough.
    if (verdictOf(*body) != Verdict::failed)
        return std::nullopt;
    return messageOf(*body).value_or(fallback);
}

// True only for an explicit done: unclear, unsaid, text that is not JSON and unreadable JSON all
// give false. The status code is not looked at.
bool TallyService::saysDone(const ApiResponse &reply)
{
    ordered_json parsed;
    const ordered_json *body = jsonBodyOf(reply, parsed);
    return body && verdictOf(*body) == Verdict::done;
}

// An empty result means the write was done; any other is the text to show. json tells how the call
// was made and so where an error status has its message: in statusText, or in the body text.
QString TallyService::writeFailure(const ApiResponse &reply, const QString &fallback, bool json)
{
    const QString unexpected = unexpectedReplyMessage + QLatin1Char(' ') + maySavedMessage;
    if (reply.statusCode == 1 && reply.requestSent) {
        // The request went out whole and no usable answer came: the back office may have stored it.
        QString what = reply.statusText.value_or(QString());
        // Compared by its opening words, so text that goes on after them is recognised as well.
        if (what.startsWith(QLatin1String("The server sent an unexpected reply")))
            return unexpected;
        // The stock messages are replaced because they would mislead here: one asks the user to
        // try again, though the write may already be stored, and the other says the server could
        // not be reached, though the request went out whole.
        if (what == cutShortMessage)
            what = tr("The server's reply was cut short.");
        else if (what == noReplyMessage || what.trimmed().isEmpty())
            what = tr("The server did not answer.");
        return what + QLatin1Char(' ') + maySavedMessage;
    }
    // Status 1 also comes here when the request did not go out whole; its message then carries no
    // warning that the data may have been saved.
    if (reply.statusCode != 200)
        return json ? failure(reply, fallback) : rawMessage(reply, fallback);
    // The reply read once. One that opens as JSON and cannot be read (cut off, nested too deep) may be a
    // refusal: never success.
    ordered_json parsed;
    const ordered_json *body = jsonBodyOf(reply, parsed);
    if (body && body->is_discarded())
        return unexpected;
    // A JSON array gives unsaid as well, so it is not taken for success.
    const Verdict verdict = body ? verdictOf(*body) : Verdict::unsaid;
    const std::optional<QString> message = body && body->is_object() ? messageOf(*body) : std::nullopt;
    if (verdict == Verdict::failed)
        return message.value_or(fallback);
    // Counted as done only when the reply says so: an HTML page (a proxy's, a captive portal's), an empty
    // body, an object that says neither, or one whose words alone may mean anything, may come from
    // anything in between. Its words are still told.
    if (verdict == Verdict::done)
        return QString();
    // {"message": "Queued"} gives "Queued." followed by the warning that the data may have been
    // saved.
    return message ? asSentence(*message) + QLatin1Char(' ') + maySavedMessage : unexpected;
}

QString TallyService::bodyOf(ApiResponse reply)
{
    // QString shares its characters between copies, so this stays cheap for a large body, and
    // disposing of the reply does not free them.
    QString text = reply.bodyText.value_or(QString());
    // The rest of the reply (the body once more, as UTF-8) goes on a worker: freeing it here would hold
    // the window up.
    Worker::dispose(std::move(reply));
    return text;
}

// Takes a bare array or an object with the rows in data, and returns an array in either case.
// {"data": [a, b]} gives two rows.
ordered_json TallyService::list(const ApiResponse &reply, const QString &what)
{
    if (reply.statusCode != 200)
        throw ApiException(failure(reply, adviseRetry(tr("Could not load %1.").arg(what))), reply.statusCode);
    // Tested before the verdict, since a bare array has no member that could say it failed.
    if (reply.body.is_array())
        return reply.body;
    // A listing that says it failed is the back office's refusal, not an empty list.
    if (verdictOf(reply.body) == Verdict::failed)
        throw ApiException(messageOf(reply.body).value_or(adviseRetry(tr("Could not load %1.").arg(what))),
                           reply.statusCode);
    // Data that is missing, null or not a list gives an empty listing, not an error.
    const ordered_json &data = member(reply.body, "data");
    return data.is_array() ? data : ordered_json::array();
}

// The common path of the plain listings. what is read again after the reply has arrived, so both
// pointers must stay valid across the wait; string literals do.
Task<ordered_json> TallyService::listing(const char *path, QString businessKey, const char *what)
{
    QString operation = QString::fromLatin1(path);
    ordered_json fields = keyOnly(businessKey);
    auto awaited = postDataXml(std::move(operation), std::move(fields));
    const ApiResponse reply = co_await awaited;
    co_return list(reply, QString::fromLatin1(what));
}

// Stricter than the other listings: status has to be the boolean true, so even the word "success"
// is refused here.
Task<QList<Company>> TallyService::getCompanies()
{
    QString path = QStringLiteral("companies");
    ordered_json fields = ordered_json::object();
    auto awaited = postData(std::move(path), std::move(fields));
    const ApiResponse reply = co_await awaited;
    if (reply.statusCode != 200 || !reply.body.is_object())
        throw ApiException(failure(reply, adviseRetry(tr("Could not load companies."))), reply.statusCode);
    const ordered_json &status = member(reply.body, "status");
    if (!status.is_boolean() || !status.get<bool>())
        throw ApiException(adviseRetry(tr("Could not load companies.")));
    // Reached only once the reply is accepted, so a refused one leaves the stored version as it
    // was.
    localStorageService().setLatestVersion(asString(member(reply.body, "version")));
    co_return Company::fromListJson(member(reply.body, "data"));
}

Task<QList<VoucherType>> TallyService::getVoucherTypes(QString businessKey)
{
    auto awaited = listing("getVoucherTypes", std::move(businessKey), "voucher types");
    // A refusal has already been thrown by listing(), so items is an array here, possibly empty.
    // The same holds for the four getters below.
    const ordered_json items = co_await awaited;
    co_return VoucherType::fromListJson(items);
}

Task<QList<StockGroup>> TallyService::getStockGroups(QString businessKey)
{
    auto awaited = listing("getStockGroups", std::move(businessKey), "stock groups");
    const ordered_json items = co_await awaited;
    co_return StockGroup::fromListJson(items);
}

Task<QList<ZelvoUser>> TallyService::getUsers(QString businessKey)
{
    auto awaited = listing("getUsers", std::move(businessKey), "users");
    const ordered_json items = co_await awaited;
    co_return ZelvoUser::fromListJson(items);
}

Task<QList<Ledger>> TallyService::getZelvoLedgers(QString businessKey)
{
    auto awaited = listing("getLedgers", std::move(businessKey), "ledgers");
    const ordered_json items = co_await awaited;
    co_return Ledger::fromListJson(items);
}

Task<QList<Item>> TallyService::getZelvoItems(QString businessKey)
{
    auto awaited = listing("getItems", std::move(businessKey), "items");
    const ordered_json items = co_await awaited;
    co_return Item::fromListJson(items);
}

// The request behind getVouchers(), getVoucherListing() and getVoucherReferences(). It checks only
// the status and hands the body on unparsed, so that parsing can happen on a worker.
Task<ApiResponse> TallyService::voucherListingReply(QString voucherTypeId, QString startDate, QString endDate,
                                                    QString businessKey, QString selectedStockGroup)
{
    FormFields fields{{QStringLiteral("voucher_type_id"), voucherTypeId},
                      {QStringLiteral("start_date"), startDate},
                      {QStringLiteral("end_date"), endDate},
                      {QStringLiteral("business_key"), businessKey},
                      {QStringLiteral("stock_group"), selectedStockGroup}};
    QString path = QStringLiteral("getVouchers");
    auto awaited = postDataXmlNew(std::move(path), std::move(fields));
    ApiResponse reply = co_await awaited;
    if (reply.statusCode != 200)
        throw ApiException(rawMessage(reply, adviseRetry(tr("Failed to fetch vouchers."))));
    co_return reply;
}

// Gives the listing as a JSON object, where getVoucherListing() gives records read from the same
// reply.
Task<ordered_json> TallyService::getVouchers(QString voucherTypeId, QString startDate, QString endDate,
                                             QString businessKey, QString selectedStockGroup)
{
    auto awaited = voucherListingReply(std::move(voucherTypeId), std::move(startDate), std::move(endDate),
                                       std::move(businessKey), std::move(selectedStockGroup));
    ApiResponse reply = co_await awaited;
    // A period of a large company runs to tens of MB of JSON: parsed (and the reply let go) on a worker.
    auto parsing = Worker::run([reply = std::move(reply)]() mutable {
        // A string body is parsed in place through a reference; only without one is bodyText
        // converted to UTF-8.
        ordered_json parsed = reply.body.is_string()
                                  ? parseJson(reply.body.get_ref<const std::string &>())
                                  : parseJson(reply.bodyText.value_or(QString()).toStdString());
        // Drops the text as soon as it is parsed, so that the text and the parsed tree are not
        // both held longer than needed. The lambda is mutable for this.
        reply = ApiResponse();
        if (parsed.is_discarded() || !parsed.is_object())
            throw ApiException(tr("The server sent an unexpected reply."));
        return parsed;
    });
    co_return co_await parsing;
}

Task<VoucherListing> TallyService::getVoucherListing(QString voucherTypeId, QString startDate,
                                                     QString endDate, QString businessKey,
                                                     QString selectedStockGroup)
{
    auto awaited = voucherListingReply(std::move(voucherTypeId), std::move(startDate), std::move(endDate),
                                       std::move(businessKey), std::move(selectedStockGroup));
    ApiResponse reply = co_await awaited;
    auto reading = readListing(std::move(reply), VoucherListing::Part::whole);
    co_return co_await reading;
}

// The same request without a stock group, of which only the references part is read.
Task<VoucherListing> TallyService::getVoucherReferences(QString voucherTypeId, QString startDate,
                                                        QString endDate, QString businessKey)
{
    auto awaited = voucherListingReply(std::move(voucherTypeId), std::move(startDate), std::move(endDate),
                                       std::move(businessKey), QString());
    ApiResponse reply = co_await awaited;
    auto reading = readListing(std::move(reply), VoucherListing::Part::references);
    co_return co_await reading;
}

Task<VoucherListing> TallyService::readListing(ApiResponse reply, VoucherListing::Part part)
{
    // Read into records on a worker as it is parsed, the reply let go there too.
    auto reading = Worker::run([reply = std::move(reply), part]() mutable {
        // The text is moved out of the reply, not copied, so it must be taken before the reply is
        // cleared below.
        const std::string utf8 = reply.body.is_string() ? std::move(reply.body.get_ref<std::string &>())
                                                        : reply.bodyText.value_or(QString()).toStdString();
        // utf8 now owns the text, so the rest of the reply, its UTF-16 copy included, is freed
        // before reading begins.
        reply = ApiResponse();
        std::optional<VoucherListing> listing = VoucherListing::read(utf8, part);
        if (!listing)
            throw ApiException(tr("The server sent an unexpected reply."));
        return std::move(*listing);
    });
    co_return co_await reading;
}

// A refusal has already been thrown by voucherXmlReply(), so what is left is to take out the text.
Task<QString> TallyService::getVoucherXml(QString voucherTypeId, QString startDate, QString endDate,
                                          QString businessKey, QList<qint64> voucherIds,
                                          QString selectedVoucherType)
{
    auto asking =
        voucherXmlReply(std::move(voucherTypeId), std::move(startDate), std::move(endDate),
                        std::move(businessKey), std::move(voucherIds), std::move(selectedVoucherType));
    ApiResponse reply = co_await asking;
    co_return bodyOf(std::move(reply));
}

Task<QList<BookVoucher>> TallyService::getVoucherBook(QString voucherTypeId, QString startDate,
                                                      QString endDate, QString businessKey)
{
    auto asking = voucherXmlReply(std::move(voucherTypeId), std::move(startDate), std::move(endDate),
                                  std::move(businessKey), {}, {});
    ApiResponse reply = co_await asking;
    // Read from the reply's own UTF-8 on a worker, the reply let go there too; as what is sent to Tally, a
    // byte-order mark and the character references XML forbids are passed over.
    auto reading = Worker::run([reply = std::move(reply)]() mutable {
        QByteArray text;
        {
            // Emptying the reply into a local of this block frees it at the closing brace, before
            // decoding starts; only the byte copy is held from then on.
            const ApiResponse held = std::exchange(reply, ApiResponse());
            // A reply without body text gives an empty book, not an error.
            if (!held.body.is_string())
                return QList<BookVoucher>();
            text = QByteArray::fromStdString(held.body.get_ref<const std::string &>());
        }
        text = tallyreply::decodeAndSanitize(std::move(text));
        // Unreadable XML is reported as an ApiException, so callers meet the same type as for a
        // failed request.
        try {
            return readBookVouchers(text, false);
        } catch (const TallyException &) {
            throw ApiException(unexpectedReplyMessage);
        }
    });
    co_return co_await reading;
}

// Requests voucher XML for getVoucherXml() and getVoucherBook(), and returns only a reply that has
// status 200 and is not a refusal.
Task<ApiResponse> TallyService::voucherXmlReply(QString voucherTypeId, QString startDate, QString endDate,
                                                QString businessKey, QList<qint64> voucherIds,
                                                QString selectedVoucherType)
{
    // The ids travel as one field: 12 and 15 are sent as "12,15", and an empty list as an empty
    // value.
    QStringList ids;
    for (const qint64 id : voucherIds)
        ids.append(QString::number(id));
    FormFields fields{{QStringLiteral("voucher_type_id"), voucherTypeId},
                      {QStringLiteral("start_date"), startDate},
                      {QStringLiteral("end_date"), endDate},
                      {QStringLiteral("business_key"), businessKey},
                      {QStringLiteral("voucher_ids"), ids.join(QLatin1Char(','))},
                      {QStringLiteral("selectedVoucherType"), selectedVoucherType}};
    QString path = QStringLiteral("getVouchersXml");
    auto awaited = postDataXmlNew(std::move(path), std::move(fields));
    ApiResponse reply = co_await awaited;
    const QString fallback = adviseRetry(tr("Failed to fetch the voucher XML."));
    if (reply.statusCode != 200)
        throw ApiException(rawMessage(reply, fallback));
    // Must come after the status check, as refused() returns nothing for other statuses. The
    // exception carries 200 here, which tells a refusal in the body from an error status.
    if (const std::optional<QString> refusal = refused(reply, fallback))
        throw ApiException(*refusal, reply.statusCode);
    co_return reply;
}

// Follows the same steps as voucherXmlReply(): first the status, then a refusal inside a 200, then
// the text.
Task<QString> TallyService::getMasterXml(QString businessKey, QString type)
{
    FormFields fields{{QStringLiteral("business_key"), businessKey}, {QStringLiteral("type"), type}};
    QString path = QStringLiteral("getMastersXml");
    auto awaited = postDataXmlNew(std::move(path), std::move(fields));
    ApiResponse reply = co_await awaited;
    const QString fallback = adviseRetry(tr("Could not fetch the master data."));
    if (reply.statusCode != 200)
        throw ApiException(rawMessage(reply, fallback));
    if (const std::optional<QString> refusal = refused(reply, fallback))
        throw ApiException(*refusal, reply.statusCode);
    co_return bodyOf(std::move(reply));
}

// The XML is moved into the form and encoded while it is sent, so a large import is not duplicated
// on the way; callers should move it in too.
Task<> TallyService::importVouchers(QString businessKey, QString voucherTypeText, QByteArray xml)
{
    FormBody::Fields fields{{QByteArrayLiteral("xml"), std::move(xml)},
                            {QByteArrayLiteral("business_key"), businessKey.toUtf8()},
                            {QByteArrayLiteral("selectedVoucherType"), voucherTypeText.toUtf8()}};
    QString path = QStringLiteral("importVouchers");
    auto awaited = postFormStreamed(std::move(path), std::move(fields));
    const ApiResponse reply = co_await awaited;
    const QString fallback = adviseRetry(tr("Import into ZELVO failed."));
    // An empty text means success. A reply with 200 that does not confirm the import throws with
    // that status; for other statuses the exception is built from the message alone.
    if (const QString failed = writeFailure(reply, fallback); !failed.isEmpty())
        throw reply.statusCode == 200 ? ApiException(failed, reply.statusCode) : ApiException(failed);
}

// Shared by the three reference updates. It throws unless the reply confirms the write.
Task<> TallyService::storeReferences(QString path, ordered_json fields, QString fallback)
{
    // The effect has to be given, because postDataXml() defaults to reads, and a read may be sent
    // again when its reply is lost.
    auto awaited = postDataXml(std::move(path), std::move(fields), Effect::writes);
    const ApiResponse reply = co_await awaited;
    if (const QString failed = writeFailure(reply, fallback, true); !failed.isEmpty())
        throw reply.statusCode == 200 ? ApiException(failed, reply.statusCode) : ApiException(failed);
}

// Sends the references as three parallel arrays in which position i of each belongs to voucher i.
// Ids 7 and none give "voucher_id": [7, null].
Task<> TallyService::sendGuidToZelvo(QString businessKey, QList<std::shared_ptr<Voucher>> vouchers)
{
    // With nothing to store no request is made, and the call completes as a success.
    if (vouchers.isEmpty())
        co_return;
    ordered_json ids = ordered_json::array(), guids = ordered_json::array(), alterIds = ordered_json::array();
    // Each pointer is dereferenced without a test, so the list must hold no null.
    for (const std::shared_ptr<Voucher> &voucher : vouchers) {
        ids.push_back(voucher->id ? ordered_json(*voucher->id) : ordered_json(nullptr));
        guids.push_back(textOrNull(voucher->tallyGuid));
        alterIds.push_back(textOrNull(voucher->tallyAlterId));
    }
    ordered_json fields = keyOnly(businessKey);
    fields["voucher_id"] = std::move(ids);
    fields["guid"] = std::move(guids);
    fields["alter_id"] = std::move(alterIds);
    QString path = QStringLiteral("storeGuid");
    QString fallback = adviseRetry(tr("Could not save Tally references in ZELVO."));
    auto awaited = storeReferences(std::move(path), std::move(fields), std::move(fallback));
    co_await awaited;
}

namespace {

// The same parallel arrays for any type with name, tallyGuid and tallyAlterId. Records go by name
// here, under the key given as nameField; a missing value is null, so positions still match.
template <typename Master>
ordered_json masterReferences(const QString &businessKey, const char *nameField, const QList<Master> &masters)
{
    ordered_json names = ordered_json::array(), guids = ordered_json::array(),
                 alterIds = ordered_json::array();
    for (const Master &master : masters) {
        names.push_back(textOrNull(master.name));
        guids.push_back(textOrNull(master.tallyGuid));
        alterIds.push_back(textOrNull(master.tallyAlterId));
    }
    ordered_json fields = keyOnly(businessKey);
    fields[nameField] = std::move(names);
    fields["guid"] = std::move(guids);
    fields["alter_id"] = std::move(alterIds);
    return fields;
}

} // namespace

Task<> TallyService::updateZelvoLedgerGuid(QString businessKey, QList<Ledger> ledgers)
{
    // An empty list completes without a request, as in sendGuidToZelvo().
    if (ledgers.isEmpty())
        co_return;
    ordered_json fields = masterReferences(businessKey, "ledger_name", ledgers);
    QString path = QStringLiteral("updateLedgerGuid");
    QString fallback = adviseRetry(tr("Could not update ledger references."));
    auto awaited = storeReferences(std::move(path), std::move(fields), std::move(fallback));
    co_await awaited;
}

Task<> TallyService::updateZelvoItemGuid(QString businessKey, QList<Item> items)
{
    if (items.isEmpty())
        co_return;
    ordered_json fields = masterReferences(businessKey, "item_name", items);
    QString path = QStringLiteral("updateItemGuid");
    QString fallback = adviseRetry(tr("Could not update item references."));
    auto awaited = storeReferences(std::move(path), std::move(fields), std::move(fallback));
    co_await awaited;
}

// Returns the failure text instead of throwing it, and nothing when the reply confirms the write.
Task<std::optional<QString>> TallyService::sendLedger(QString businessKey, QString xml)
{
    FormFields fields{{QStringLiteral("business_key"), businessKey}, {QStringLiteral("xml"), xml}};
    QString path = QStringLiteral("storeLedgers");
    // Marked as a write, so it goes out once, and a lost reply leads to the warning that the data
    // may have been saved.
    auto awaited = postDataXmlNew(std::move(path), std::move(fields), Effect::writes);
    const ApiResponse reply = co_await awaited;
    const QString fallback = adviseRetry(tr("Could not send ledger."));
    if (const QString failed = writeFailure(reply, fallback); !failed.isEmpty())
        co_return failed;
    co_return std::nullopt;
}

// Keeps the contract of sendLedger(): nothing on confirmed success, otherwise the text to show.
Task<std::optional<QString>> TallyService::sendItem(QString businessKey, QString xml)
{
    FormFields fields{{QStringLiteral("business_key"), businessKey}, {QStringLiteral("xml"), xml}};
    QString path = QStringLiteral("storeItems");
    auto awaited = postDataXmlNew(std::move(path), std::move(fields), Effect::writes);
    const ApiResponse reply = co_await awaited;
    const QString fallback = adviseRetry(tr("Could not send item."));
    if (const QString failed = writeFailure(reply, fallback); !failed.isEmpty())
        co_return failed;
    co_return std::nullopt;
}

// Judges a listing that is already decoded. {"status": "pending", "data": []} and {"success":
// true} are accepted; {} is refused with the fallback.
std::optional<QString> TallyService::listingRefused(const ordered_json &reply, const QString &fallback)
{
    // A listing is read whenever its data is a list; only one that says it failed, or holds no list and
    // does not say it succeeded, is a refusal.
    const Verdict verdict = verdictOf(reply);
    // Failed is ruled out first, so rows sent along with a failure are not accepted.
    if (verdict != Verdict::failed && (verdict == Verdict::done || member(reply, "data").is_array()))
        return std::nullopt;
    return messageOf(reply).value_or(fallback);
}
