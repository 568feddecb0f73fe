// The client's texts are GBK; what it prints on its standard output is for
// the user's terminal, in the locale's character set. Both UIs (the window
// and the headless stand-in) print through here.
#pragma once

#include <string>

struct lua_State;

namespace Nx
{
// The character set of the user's locale (LC_CTYPE), upper case; empty
// when unknown. Read once.
const std::string& TerminalCodeset();

// A GBK text for a terminal of the character set: kept for a GBK family
// set or plain ASCII text, converted otherwise (UTF-8 for an empty or
// ASCII set); what cannot be converted is shown as it is.
std::string TerminalTextIn(const std::string& sGbk, const std::string& sCodeset);

// The same for this process's terminal.
inline std::string TerminalText(const std::string& sGbk)
{
    return TerminalTextIn(sGbk, TerminalCodeset());
}

// A script's "print": its values joined by tabs as Lua's own print joins
// them, one line on the standard output in the terminal's character set.
int TerminalPrint(lua_State* L);
} // namespace Nx
