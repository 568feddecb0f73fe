// Message boxes. The window layer installs a hook that shows a real one when
// a display allows it; the default (headless runs) writes "title: text" to
// standard error and answers at once, so nothing waits for a user.
#pragma once

namespace plat
{
typedef void (*MessageBoxHook)(const char* title, const char* text);

// Null restores the default. Returns the hook installed before (null for the default).
MessageBoxHook SetMessageBoxHook(MessageBoxHook pfnHook);

// Shows text under title with an OK button and returns when it is closed.
void ShowMessageBox(const char* title, const char* text);

// The yes/no form: answers true for yes. The default answer is the one a
// headless run gives (after writing "title: text" to standard error) and the
// button a real box preselects.
typedef bool (*QuestionHook)(const char* title, const char* text, bool defaultYes);
QuestionHook SetQuestionHook(QuestionHook pfnHook);
bool AskYesNo(const char* title, const char* text, bool defaultYes);
} // namespace plat
