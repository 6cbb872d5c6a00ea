/*
 * Turns a SendOrder into an import in two halves, both coroutines. prepareSend or prepareChosen
 * fills a PreparedSend, whose state says whether its xml is to be imported; sendPrepared consumes
 * it and returns a SendOutcome. Orders, listings and XML are moved from step to step, so counts
 * and copies needed later are taken before each move. WritesInFlight is the memory shared between
 * sends: preparing reads its marks for the selection and the voucher ids into lastUnanswered, and
 * sendPrepared sets or clears them by how Tally answered.
 */
#include "app/services/sync/voucher_send.h"

#include "app/services/backoffice/api_exception.h"
#include "app/services/backoffice/tally_service.h"
#include "app/services/net/writes_in_flight.h"
#include "app/services/tally/presence.h"
#include "app/utils/worker.h"

#include <QCoreApplication>

namespace {

// Empty text counts as blank too, so an XML reply of nothing or of mere line breaks ends as
// nothingReturned.
bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

QString heldWords(int held)
{
    return held > 0 ? QCoreApplication::translate("Presence", "%1 already in Tally").arg(held) : QString();
}

// The back office the order names; gone only while the application closes.
TallyService &serviceOf(const SendOrder &order)
{
    // Tested at each call, not once per send: prepareSend suspends between its two requests, and
    // the QPointer may have become null meanwhile.
    if (!order.service)
        throw ApiException(QCoreApplication::translate("VoucherSend", "The application is closing."));
    return *order.service;
}

void enter(const QPointer<SendProgress> &progress, SendProgress::Step step, qsizetype count = 0)
{
    if (progress)
        progress->enter(step, count);
}

// Leaves the coroutine by exception, so a stop takes effect only where this is called; a request
// already awaited is finished first.
void stopIfAsked(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw SendStopped{};
}

// Points at one of the progress object's own TaskProgress members, chosen by the member pointer.
// The result is null when the progress is already gone, and becomes null if it goes later.
QPointer<TaskProgress> part(const QPointer<SendProgress> &progress, TaskProgress SendProgress::*which)
{
    return progress ? QPointer<TaskProgress>(&(progress.data()->*which)) : QPointer<TaskProgress>();
}

} // namespace

QString PreparedSend::heldText() const
{
    return heldWords(held);
}

QString SendOutcome::heldText() const
{
    return heldWords(held);
}

QString SendOutcome::summary() const
{
    const QString result = sent.result.summary();
    const QString heldPart = heldText();
    if (heldPart.isEmpty())
        return result;
    // The separator appears only between two non-empty parts: with no import result and 7 held,
    // the summary is just "7 already in Tally".
    if (result.isEmpty())
        return heldPart;
    return result + QStringLiteral(" \u00B7 ") + heldPart;
}

Task<PreparedSend> prepareSend(TallyClient client, SendOrder order, std::stop_token stop,
                               QPointer<SendProgress> progress)
{
    PreparedSend prepared;
    // The same selection must give the same key on every send, since sendPrepared marks under it
    // and a later prepareSend looks it up. A new field that narrows the listing belongs here too;
    // sendAs is not part of it, so sending the same period as another type shares the mark.
    prepared.sendKey =
        QStringList{order.businessKey, order.typeId, order.from, order.to, order.stockGroupId}.join(
            QLatin1Char('|'));
    prepared.lastUnanswered = WritesInFlight::instance().unanswered(prepared.sendKey);

    enter(progress, SendProgress::Step::listing);
    auto fetching = serviceOf(order).getVoucherListing(order.typeId, order.from, order.to, order.businessKey,
                                                       order.stockGroupId);
    VoucherListing reply = co_await fetching;
    if (std::optional<QString> refusal = TallyService::listingRefused(reply.head, order.refusedWords)) {
        prepared.state = PreparedSend::State::refused;
        prepared.refusal = std::move(*refusal);
        prepared.order = std::move(order);
        co_return prepared;
    }
    // Read before the reply is moved into the worker's lambda below.
    prepared.inventory = reply.inventory;
    // Tens of thousands of records are read on a worker.
    auto reading =
        Worker::run([reply = std::move(reply)]() mutable { return PeriodListing::from(std::move(reply)); });
    PeriodListing listing = co_await reading;
    prepared.listed = listing.ids.size();
    if (listing.ids.isEmpty()) {
        prepared.state = PreparedSend::State::nothingListed;
        prepared.order = std::move(order);
        co_return prepared;
    }
    stopIfAsked(stop);

    // What Tally already holds is left out: a second send, a retry after a crash or a lost answer never
    // creates a voucher twice. Tally out of reach fails the send before anything is sent.
    enter(progress, SendProgress::Step::checking);
    // Copies the list of shared pointers, because the listing itself is moved into checkPresence
    // and pickReferences needs the records afterwards.
    const QList<std::shared_ptr<Voucher>> listed = listing.vouchers;
    auto asking =
        checkPresence(client, order.typeName, std::move(listing), part(progress, &SendProgress::checking));
    Presence presence = co_await asking;
    prepared.held = presence.held;
    // The references of what Tally held without one in the back office go with the send.
    if (order.storeReferences && !prepared.inventory)
        prepared.healed = pickReferences(listed, presence.answers, prepared.leftOut, presence.unreferenced);
    stopIfAsked(stop);
    if (presence.missingIds.isEmpty()) {
        // healed and leftOut are already filled here, so sendPrepared can still store references
        // although there is no XML.
        prepared.state = PreparedSend::State::allHeld;
        prepared.order = std::move(order);
        co_return prepared;
    }

    enter(progress, SendProgress::Step::preparing, presence.missingIds.size());
    auto preparing = serviceOf(order).getVoucherXml(order.typeId, order.from, order.to, order.businessKey,
                                                    presence.missingIds, order.sendAs);
    QString xml = co_await preparing;
    // Blank XML still passes on the ids and records, but sendPrepared imports only in the ready
    // state.
    prepared.state = isBlank(xml) ? PreparedSend::State::nothingReturned : PreparedSend::State::ready;
    prepared.xml = std::move(xml);
    prepared.sent = std::move(presence.missing);
    // Either source is enough: a mark on the selection stays true, otherwise one marked id among
    // the missing ones sets it. The ids are looked up before they are moved away below.
    prepared.lastUnanswered = prepared.lastUnanswered || WritesInFlight::instance().maybeHeldCount(
                                                             order.businessKey, presence.missingIds) > 0;
    prepared.ids = std::move(presence.missingIds);
    prepared.order = std::move(order);
    // The last point at which a stop is honoured; sendPrepared takes no stop token.
    stopIfAsked(stop);
    co_return prepared;
}

// sendKey stays empty because ticked vouchers are no period selection; sendPrepared then skips the
// selection mark and keeps only the marks by id. held stays 0 and healed empty, as Tally is not
// asked.
Task<PreparedSend> prepareChosen(SendOrder order, QList<qint64> ids, QList<std::shared_ptr<Voucher>> records)
{
    PreparedSend prepared;
    prepared.listed = ids.size();
    // Copied, not moved: the ids are still needed for the lookup and the request below.
    prepared.ids = ids;
    prepared.lastUnanswered = WritesInFlight::instance().maybeHeldCount(order.businessKey, ids) > 0;
    auto preparing = serviceOf(order).getVoucherXml(order.typeId, order.from, order.to, order.businessKey,
                                                    std::move(ids), order.sendAs);
    QString xml = co_await preparing;
    prepared.state = isBlank(xml) ? PreparedSend::State::nothingReturned : PreparedSend::State::ready;
    prepared.xml = std::move(xml);
    prepared.sent = std::move(records);
    prepared.order = std::move(order);
    co_return prepared;
}

Task<SendOutcome> sendPrepared(TallyClient client, PreparedSend prepared, QPointer<SendProgress> progress)
{
    SendOutcome outcome;
    outcome.listed = prepared.listed;
    outcome.held = prepared.held;
    // Both conditions must hold, so an inventory listing stores no references even when the order
    // asks for them.
    const bool storing = prepared.order.storeReferences && !prepared.inventory;

    // Handled before the ready check, since this state has work to do without an import. imported
    // stays false on this path.
    if (prepared.state == PreparedSend::State::allHeld) {
        // Nothing to import; the references Tally's vouchers still lack in the back office are stored.
        outcome.sent.references = prepared.leftOut;
        if (prepared.healed.isEmpty())
            co_return outcome;
        enter(progress, SendProgress::Step::savingHeld);
        try {
            const WritesInFlight::Guard writing; // a sign-out waits for the references
            auto storingHeld = storeVoucherReferences(VoucherTallyChecker(client, prepared.order.typeName),
                                                      prepared.order.service, prepared.order.businessKey, {},
                                                      {}, std::move(prepared.healed));
            const StoredReferences stored = co_await storingHeld;
            // Only the stored count is taken over, so the leftOut figures assigned above survive.
            outcome.sent.references.stored = stored.stored;
        } catch (const TallyException &e) {
            // A failure is recorded in the outcome instead of thrown. The TallyException handler
            // comes first because it also keeps whether Tally was offline.
            outcome.sent.referencesFailure = e.message();
            outcome.sent.referencesOffline = e.offline();
        } catch (const std::exception &e) {
            outcome.sent.referencesFailure = QString::fromUtf8(e.what());
        }
        co_return outcome;
    }
    if (prepared.state != PreparedSend::State::ready)
        co_return outcome; // nothing was there to send

    enter(progress, SendProgress::Step::sending);
    // These copies outlive the plan, which takes the XML and records with it; the handler and the
    // lines after the import need them to update the marks.
    const QString sendKey = prepared.sendKey;
    const QString businessKey = prepared.order.businessKey;
    const QList<qint64> sentIds = prepared.ids;
    VoucherImport plan{.xml = std::move(prepared.xml),
                       .typeName = prepared.order.typeName,
                       .sent =
                           prepared.inventory ? QList<std::shared_ptr<Voucher>>() : std::move(prepared.sent),
                       .storeReferences = storing,
                       .healed = std::move(prepared.healed),
                       .service = prepared.order.service,
                       .businessKey = prepared.order.businessKey,
                       .progress = part(progress, &SendProgress::saving)};
    try {
        auto importing = importAndStore(client, std::move(plan));
        SentToTally sent = co_await importing;
        outcome.sent = std::move(sent);
    } catch (const TallyException &e) {
        // Only an unanswered import marks the selection. A refusal or an unreachable Tally leaves
        // an earlier mark as it was.
        if (e.unanswered() && !sendKey.isEmpty())
            WritesInFlight::instance().setUnanswered(sendKey, true);
        // Three cases: unanswered marks the ids as maybe held; an answered failure clears them;
        // offline without having been sent leaves their marks untouched, since it tells nothing
        // new about an earlier send.
        if (e.unanswered() || !e.offline()) // reached Tally: it may hold them, or said it does not
            WritesInFlight::instance().setMaybeHeld(businessKey, sentIds, e.unanswered());
        throw;
    }
    outcome.imported = true;
    // Added after the import's result has replaced outcome.sent; set earlier, these figures would
    // be overwritten.
    outcome.sent.references.addLeftOut(prepared.leftOut);
    if (!sendKey.isEmpty())
        WritesInFlight::instance().setUnanswered(sendKey, false); // Tally answered for these
    WritesInFlight::instance().setMaybeHeld(businessKey, sentIds, false);
    co_return outcome;
}
