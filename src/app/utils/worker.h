#pragma once

#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include "app/utils/task.h"
#include <QCoro/QCoroFuture>

#include <memory>
#include <type_traits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Worker {

// Runs a piece of work on a worker thread and completes with its result on the awaiting thread.
// Whatever the work throws reaches the awaiting coroutine unchanged. The work gets its input by value
// and must not touch objects of the GUI thread. The result is handed over without a copy (a future's
// result() copies, and results here run to hundreds of MB).
template <typename Work> Task<std::invoke_result_t<Work &>> run(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    try {
        if constexpr (std::is_void_v<Result>) {
            auto future = QtConcurrent::run(std::move(work));
            co_await future;
        } else {
            auto future = QtConcurrent::run(
                [work = std::move(work)]() mutable { return std::make_shared<Result>(work()); });
            std::shared_ptr<Result> result = co_await future;
            future = {};
            co_return std::move(*result);
        }
    } catch (const QUnhandledException &wrapped) {
        // QtConcurrent wraps what is not a QException; hand on the original.
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

// Lets a large value go on a worker: freeing hundreds of MB (a voucher XML's reply) takes the GUI
// thread longer than a frame.
template <typename T> void dispose(T value)
{
    auto released = QtConcurrent::run([held = std::move(value)]() mutable { T gone = std::move(held); });
    Q_UNUSED(released);
}

// Hands back to the system the memory the allocator keeps after large frees (a screen of 50,000 vouchers
// left): glibc holds freed heap pages for reuse, so without this the process stays hundreds of MB larger
// than it needs. On a worker, since walking every arena takes longer than a frame. Elsewhere, nothing.
inline void giveBackMemory()
{
#if defined(__GLIBC__)
    auto trimmed = QtConcurrent::run([] { malloc_trim(0); });
    Q_UNUSED(trimmed);
#endif
}

// For the window, open for hours while screens of tens of thousands of records come and go. glibc gives
// every thread that allocates under contention a heap of its own (records read on workers, let go on the
// GUI thread, stay in the worker's heap, which shrinks only from its top), and after the first large block
// it frees it keeps every block below 32 MB in the heap rather than mapping it: five visits of a large
// review left the process 100 to 140 MB larger. Two heaps and large blocks always mapped (so unmapped when
// freed) keep it within a few tens of MB of where it started. Before the workers start; elsewhere,
// nothing.
inline void keepMemoryReturnable()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

// For a run that ends when its work does (the command line): a block freed is kept for the next one
// rather than unmapped, and the heap is not shrunk, so the replies and texts of one voucher type after
// another reuse memory instead of each touching fresh pages (a third of a run's system time went to
// those page faults). Elsewhere, nothing.
inline void keepMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace Worker
