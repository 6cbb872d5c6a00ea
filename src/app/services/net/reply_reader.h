#pragma once

#include <QByteArray>
#include <QNetworkReply>

#include "app/utils/task.h"

#include <chrono>
#include <stop_token>

// How a reply ended, with its body as it came off the wire.
struct ReplyRead {
    QByteArray body;
    bool timedOut = false; // the deadline passed first: the reply was aborted
    bool tooLarge = false; // the body (announced or received) passed the limit: the reply was aborted
    // Bytes received beyond what Content-Length announced, or fewer: Qt takes a connection closed early
    // for the end of the body.
    bool shortOfLength = false;
    bool abandoned = false; // the program is stopping (WritesInFlight::abandonReads): the reply was aborted
};

// Waits for a whole reply for at most the deadline (Qt's own transfer time-out only limits idle time),
// taking its body as it arrives in pieces: the body never holds more than maxBytes, and the transfer stops
// the moment the limit is passed (an announced length over it stops it before any body is read). A body
// without a length ends where the connection closes: the caller judges whether it is whole. The reply
// is aborted on a later turn of the event loop, never from inside one of its own signals or the timer's:
// the awaiting coroutine resumes on the reply's finished() and may let the reply go.
// Call it right after post(), before the event loop turns. The caller owns the reply and must release it
// with deleteLater() (LaterPtr).
// A stop asked through userStop ends the reading as a stopping program does (abandoned): for a read the user
// stopped.
Task<ReplyRead> readReply(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes,
                          std::stop_token userStop = {});
