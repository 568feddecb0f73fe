// The system's texts are GBK; what a program prints on its standard output
// and error is for the user's terminal, in the locale's character set. The
// client, the patcher, the launcher and the tools print through here, and so
// does the headless message box.
#pragma once

#include <string>

namespace plat
{
// The character set of the user's locale (LC_CTYPE of the environment),
// upper case; empty when unknown. Read once.
const std::string& TerminalCodeset();

// A GBK text for a terminal of the character set: kept for a GBK family set
// or plain ASCII text, converted otherwise (to UTF-8 for an empty set or the
// plain C locale's ASCII); what cannot be converted is shown as it is.
std::string TerminalTextIn(const std::string& sGbk, const std::string& sCodeset);

// The same for this process's terminal.
std::string TerminalText(const std::string& sGbk);
} // namespace plat
