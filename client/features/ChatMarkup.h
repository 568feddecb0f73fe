// Player text on its way to the UI's rich text: a line break tag "[CRLF]"
// or a colour tag such as "[FF0000]" typed by a player must not start a
// paragraph or a colour in anyone's chat window, and a cut must not split a
// double-byte (GBK) character.
#pragma once

#include <cstddef>
#include <string>

namespace Nx
{
// The "[" of every "[CRLF]" and bracketed six-hex-digit tag becomes the
// full-width bracket (GBK A3 DB): the text reads the same and sets nothing.
// Double-byte characters are stepped over whole, so a trail byte that looks
// like "[" is left alone.
std::string NeutraliseMarkup(const std::string& sText);

// At most uMaxBytes of the text, ending at the last whole character.
std::string CutToWholeCharacters(const std::string& sText, size_t uMaxBytes);
} // namespace Nx
