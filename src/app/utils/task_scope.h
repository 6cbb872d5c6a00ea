#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "app/utils/task.h"

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

// Thrown into a coroutine whose scope ended while it waited: it unwinds that coroutine without running
// any more of its steps. Deliberately not a std::exception, so handlers written for failures (which show
// them on the screen) never catch it.
struct ScopeEnded {};

// Ties the coroutines an object starts to that object's life. A coroutine awaits each step through the
// scope; once the scope has ended (its owner closed or destroyed), the step in flight still runs to its
// end, but the awaiting coroutine does not go on: it unwinds with ScopeEnded. Loops read the stop token
// and end after the step in flight.
//
// A write that must complete together with the steps that keep data consistent (an import into Tally and
// the reference write-back after it) is written as one coroutine that does not touch its caller, and
// awaited as one step: leaving the screen skips only what follows it.
//
//     auto loading = scope()(m_service.getCompanies());   // named first (g++ 12, see below)
//     QList<Company> companies = co_await loading;      // into a local, never into a member
//
// g++ 12 reads the owner while resuming `m_member = co_await step;`, before the step's ScopeEnded is
// thrown (a use after free under ASan once the owner is gone): always await into a local.
//
// The rule for every co_await in this code base (g++ 12 destroys temporaries that live across a
// suspension twice, and miscompiles co_await inside ?:):
//   - the operand of co_await is a named local: `auto step = f(a, b); T t = co_await step;`, never
//     `co_await f(a, b)` (the task is itself a temporary, and so is every QString, lambda or
//     initializer-list argument made on that line);
//   - `co_await std::move(task)` of a named task is the same thing and is fine;
//   - no co_await inside ?:, && or ||: branch with if;
//   - the result goes into a local (above), then into a member;
//   - a coroutine member function is never called on a temporary object
//     (`TallyClient(port).loadedCompanies()`): the coroutine keeps `this` and reads it after its first
//     wait, when the temporary is gone. Name the object first: `const TallyClient client(port);`.
class TaskScope {
public:
    TaskScope()
        : m_state(std::make_shared<State>())
    {
    }
    ~TaskScope() { end(); }
    TaskScope(const TaskScope &) = delete;
    TaskScope &operator=(const TaskScope &) = delete;

    void end()
    {
        m_state->ended = true;
        m_state->stop.request_stop();
    }
    bool ended() const { return m_state->ended; }
    std::stop_token stopToken() const { return m_state->stop.get_token(); }

    // Awaits the task; the awaiting coroutine resumes only while the scope lasts.
    template <typename T> Task<T> operator()(Task<T> task) const { return guarded(m_state, std::move(task)); }

private:
    struct State {
        bool ended = false;
        std::stop_source stop;
    };

    template <typename T> static Task<T> guarded(std::shared_ptr<const State> state, Task<T> task)
    {
        // Only the state is used past the wait: the scope itself may be gone by then.
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await task;
            } catch (...) {
                failure = std::current_exception();
            }
            if (state->ended)
                throw ScopeEnded{};
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await task);
            } catch (...) {
                failure = std::current_exception();
            }
            if (state->ended)
                throw ScopeEnded{};
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    std::shared_ptr<State> m_state;
};

// How a long operation tells the screen how far it is: the screen connects to the signal; the operation
// holds the object through a QPointer, so a screen that has gone is simply not told.
class TaskProgress : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void report(int done, int total) { Q_EMIT progressed(done, total); }

Q_SIGNALS:
    void progressed(int done, int total);
};
