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
} // namespace plat
