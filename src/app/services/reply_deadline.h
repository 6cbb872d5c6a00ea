#pragma once

#include <QNetworkReply>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>

#include <chrono>

// Waits for the whole reply, for at most the given time (Qt's own transfer time-out only limits idle
// time). Gives true when the deadline passed and the reply was aborted; an aborted reply reports
// "cancelled" either way, so this is the only way to tell.
inline QCoro::Task<bool> finishedBefore(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(limit);
    co_await reply;
    co_return timedOut;
}
