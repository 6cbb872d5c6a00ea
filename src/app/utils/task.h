#pragma once

#include <QCoro/QCoroTask>

#include <utility>

// What every coroutine of this code base returns: a QCoro task that cannot be dropped. A task nobody
// keeps runs to its first wait and ends unheard: its failure is lost, and whatever waits for its end (a
// screen's "syncing", a queue's "draining") waits for ever. So a dropped Task does not compile
// (-Werror=unused-result); one that nobody awaits goes to detach(), which says how it failed.
template <typename T = void> class [[nodiscard]] Task : public QCoro::Task<T> {
public:
    Task() noexcept = default;
    using QCoro::Task<T>::Task;
    // QCoro's own coroutines (and the promise behind every coroutine) hand back QCoro's task.
    Task(QCoro::Task<T> &&task) noexcept
        : QCoro::Task<T>(std::move(task))
    {
    }
};
