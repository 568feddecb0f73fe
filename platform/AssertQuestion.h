// The question a failed engine check asks: break into the debugger, go on, or go
// on and never ask again for that check. The window layer installs a hook that
// shows a real box when a display allows it; the default (headless runs) writes
// the question to standard error and answers "continue", so nothing waits.
#pragma once

namespace plat
{
enum AssertAnswer
{
    ASSERT_ANSWER_BREAK,    // Yes: break into the debugger
    ASSERT_ANSWER_CONTINUE, // No
    ASSERT_ANSWER_SILENCE,  // Cancel, or the box closed: continue and silence the check
};

typedef AssertAnswer (*AssertQuestionHook)(const char* pcCaption, const char* pcText);

// Null restores the default. Returns the hook installed before (null for the default).
AssertQuestionHook SetAssertQuestionHook(AssertQuestionHook pfnHook);

AssertAnswer AskAssertQuestion(const char* pcCaption, const char* pcText);

// Whether a debugger (a tracer) is attached to the process.
bool IsDebuggerAttached();
} // namespace plat
