#include "app/services/net/reply_reader.h"

#include "app/services/net/writes_in_flight.h"
#include "app/utils/later_ptr.h"

#include <QNetworkRequest>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {

// Qt hands the body over in pieces of at most this, so taking one never holds the window up.
constexpr qint64 pieceBytes = 2 * 1024 * 1024;

// What the signal handlers share with the waiting coroutine. Held by both, so a late signal never
// touches a coroutine frame that has ended.
struct Reading {
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
    bool abandoned = false;
    bool stopping = false;
};

void stop(QNetworkReply *reply, Reading &state)
{
    if (state.stopping)
        return;
    state.stopping = true;
    state.body = QByteArray(); // the memory goes back now, not when the caller gives up
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void take(QNetworkReply *reply, Reading &state, qint64 maxBytes)
{
    if (state.stopping)
        return;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() > maxBytes) {
        state.tooLarge = true;
        stop(reply, state);
        return;
    }
    if (announced.isValid() && state.body.capacity() <= announced.toLongLong())
        state.body.reserve(announced.toLongLong() +
                           1); // no regrowth (and copy) of a large body; +1: see below
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    if (available > maxBytes - state.body.size()) {
        state.tooLarge = true;
        stop(reply, state);
        return;
    }
    // Straight into the body, one copy (readAll would first gather Qt's pieces into one of its own).
    // One byte more than Qt holds: asking past its buffer is what tells Qt the buffer was emptied, so it
    // fetches the next piece. Read exactly what it holds and a reply with a read buffer size stalls, its
    // rest waiting in the connection until the deadline.
    const qsizetype had = state.body.size();
    state.body.resize(had + available + 1);
    state.body.resize(had + qMax<qint64>(0, reply->read(state.body.data() + had, available + 1)));
}

} // namespace

Task<ReplyRead> readReply(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes,
                          std::stop_token userStop)
{
    auto state = std::make_shared<Reading>();
    // The limit on what the network layer itself holds. Qt 6.4 passes a reply's read buffer size to its HTTP
    // thread only through a connection made when the request starts, a turn of the event loop after post():
    // a size set before that never reaches it, and the HTTP thread then reads the socket as fast as the
    // server writes, into queued pieces nobody bounds (and, busy reading, never sees an abort). Set once
    // more on the next turn, after the start (queued behind it), it reaches the HTTP thread before the
    // connection is even made.
    reply->setReadBufferSize(pieceBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(pieceBytes); }, Qt::QueuedConnection);

    const QMetaObject::Connection metaData =
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [reply, state, maxBytes] { take(reply, *state, maxBytes); });
    const QMetaObject::Connection ready = QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [reply, state, maxBytes] { take(reply, *state, maxBytes); });

    LaterPtr<QTimer> timer(new QTimer);
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, reply, [reply, state] {
        if (state->stopping) // refused already, and aborted: it ends on its own
            return;
        state->timedOut = true;
        stop(reply, *state);
    });
    timer->start(deadline);

    // A stopping program ends what it reads, unless a write is under way (this may be its look-up).
    WritesInFlight &writes = WritesInFlight::instance();
    const auto abandon = [reply, state] {
        if (state->stopping || WritesInFlight::instance().count() > 0)
            return;
        state->abandoned = true;
        stop(reply, *state);
    };
    const QMetaObject::Connection abandoning =
        QObject::connect(&writes, &WritesInFlight::readsAbandonedNow, reply, abandon);
    if (writes.readsAbandoned())
        abandon();
    // The user stopped this read (on the GUI thread, where the reply lives).
    const std::stop_callback stopped(userStop, [reply, state] {
        if (state->stopping)
            return;
        state->abandoned = true;
        stop(reply, *state);
    });

    if (!reply->isFinished())
        co_await reply;
    timer->stop();
    take(reply, *state, maxBytes); // what came with the end
    QObject::disconnect(metaData);
    QObject::disconnect(ready);
    QObject::disconnect(abandoning);

    ReplyRead read;
    read.timedOut = state->timedOut;
    read.abandoned = state->abandoned;
    read.tooLarge = state->tooLarge && !state->timedOut;
    if (!state->stopping) {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        read.shortOfLength = announced.isValid() && announced.toLongLong() != state->body.size();
        read.body = std::move(state->body);
    }
    co_return read;
}
