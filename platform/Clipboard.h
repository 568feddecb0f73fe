// The clipboard. The window layer installs hooks onto the desktop's
// clipboard; until then (and in headless runs) a clipboard of the process
// keeps the text, so copy and paste still work inside the program.
#pragma once

#include <string>

namespace plat
{
typedef bool (*ClipboardSetHook)(const char* text);
typedef bool (*ClipboardGetHook)(std::string& out);

// Both null restore the clipboard of the process.
void SetClipboardHooks(ClipboardSetHook pfnSet, ClipboardGetHook pfnGet);

// Texts are the system's 8-bit text. Set fails for null; Get is true exactly when there was text.
bool SetClipboardText(const char* text);
bool GetClipboardText(std::string& out);
} // namespace plat
