#pragma once

#include "app/utils/user_feedback.h"

#include "app/utils/task.h"

// Runs a task that a press in QML (or a signal) starts and nobody awaits, so that none of its failures is
// lost. The screen's own handlers come first and say what they expect; whatever still escapes the task is
// logged and told to the user as "Something went wrong: …". A task whose screen was left (ScopeEnded)
// ends quietly. The feedback must outlive the task (the window's does); none only logs.
void detach(Task<> task, UserFeedback *feedback);
