#pragma once

#include "app/utils/task.h"

#include <optional>

// QCoro::waitFor never returns from a task that throws, so a failure is caught inside a task of its own.
template <typename Exception, typename T> Task<std::optional<Exception>> capture(Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const Exception &e) {
        co_return e;
    }
    co_return std::nullopt;
}

// Runs the task to its end; the exception of the given type it failed with, if any.
template <typename Exception, typename T> std::optional<Exception> failureOf(Task<T> task)
{
    return QCoro::waitFor(capture<Exception>(std::move(task)));
}
