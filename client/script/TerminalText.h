// The scripts' "print": what they print goes to the user's terminal in the
// locale's character set (platform/TerminalText.h). Both UIs (the window and
// the headless stand-in) and every stage's own state give it to scripts.
#pragma once

#include "platform/TerminalText.h"

struct lua_State;

namespace Nx
{
// A script's "print": its values joined by tabs as Lua's own print joins
// them, one line on the standard output in the terminal's character set.
int TerminalPrint(lua_State* L);
} // namespace Nx
