#pragma once

#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <type_traits>

namespace Worker {

// Runs a piece of work on a worker thread and completes with its result on the awaiting thread.
// Whatever the work throws reaches the awaiting coroutine unchanged. The work gets its input by value
// and must not touch objects of the GUI thread.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work &>> run(Work work)
{
    auto future = QtConcurrent::run(std::move(work));
    try {
        co_return co_await future;
    } catch (const QUnhandledException &wrapped) {
        // QtConcurrent wraps what is not a QException; hand on the original.
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

} // namespace Worker
