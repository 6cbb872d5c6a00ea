/*
 * Awaits a task nobody else awaits and turns an escaping exception into a log entry and, given a
 * feedback, a message to the user.
 */
#include "detached.h"

#include <QCoreApplication>

#include "app/utils/task_scope.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcTasks, "corvane.tasks", QtWarningMsg)

namespace {

Task<> reporting(Task<> task, UserFeedback *feedback)
{
    QString failure;
    try {
        co_await task;
        // Success leaves here, so the lines after the handlers run only for a failure.
        co_return;
    } catch (const ScopeEnded &) {
        // This handler must stay ahead of the broader ones, or leaving a screen could be reported
        // as a failure.
        co_return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QCoreApplication::translate("Detached", "an error of an unknown kind");
    }
    qCWarning(lcTasks) << "A task ended with a failure nobody handled:" << failure;
    if (feedback)
        feedback->notify(Notification{Notification::Kind::error,
                                      QCoreApplication::translate("Detached", "Something went wrong"),
                                      failure, 6000});
}

} // namespace

void detach(Task<> task, UserFeedback *feedback)
{
    // The one task let go on purpose: the coroutine frees itself when it ends, and says its failure.
    static_cast<void>(reporting(std::move(task), feedback));
}
