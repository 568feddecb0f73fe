// Texts of the text table used as formats with Boost's placeholders: "%1%",
// "%2%"... by position, or "%s", "%d", "%i", "%u" taken in order; "%%" is a
// percent sign. The table is data from the update server, so a text whose
// placeholders do not match the arguments is refused, never guessed at.
#pragma once

#include <string>
#include <vector>

namespace Nx
{
// The text with its placeholders filled. False (sOut unspecified) when the
// text mixes the two kinds, has a placeholder of neither kind, names an
// argument that is not given, or leaves an argument unused at the end (the
// cases a Boost format throws on).
bool FormatUIText(const std::string& sFormat, const std::vector<std::string>& kArgs, std::string& sOut);

// The filled text, or the raw text with a warning under the title (naming
// the text id) when it does not take the arguments.
std::string FormatUITextOrRaw(const std::string& sFormat, const std::vector<std::string>& kArgs,
                              const char* pcTitle, int iTextID);
} // namespace Nx
