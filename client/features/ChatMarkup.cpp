/*
 * Walks player text one character at a time, taking a GBK lead byte and the byte after it as one
 * character. Escaping markup and cutting by byte count therefore never act on the middle of a
 * double-byte character.
 */
#include "features/ChatMarkup.h"

#include <cctype>
#include <cstring>

namespace Nx
{
namespace
{
// A GBK lead byte opens a two-byte character.
bool IsGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

size_t CharacterSize(const std::string& sText, size_t uAt)
{
    // A lead byte at the very end has no trail byte, so it counts as a single byte.
    return IsGbkLead(static_cast<unsigned char>(sText[uAt])) && uAt + 1 < sText.size() ? 2 : 1;
}

bool OpensTag(const std::string& sText, size_t uAt)
{
    if (sText.compare(uAt, 6, "[CRLF]") == 0)
        return true;
    // A colour tag needs eight bytes, '[' then six hex digits then ']'. A shorter remainder or
    // another closing byte is plain text.
    if (uAt + 8 > sText.size() || sText[uAt + 7] != ']')
        return false;
    for (size_t i = 1; i <= 6; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(sText[uAt + i])))
            return false;
    return true;
}
} // namespace

std::string NeutraliseMarkup(const std::string& sText)
{
    static const char kFullWidthBracket[] = "\xA3\xDB";
    std::string sOut;
    sOut.reserve(sText.size());
    for (size_t i = 0; i < sText.size();)
    {
        const size_t uSize = CharacterSize(sText, i);
        if (uSize == 1 && sText[i] == '[' && OpensTag(sText, i))
            sOut += kFullWidthBracket;
        else
            sOut.append(sText, i, uSize);
        i += uSize;
    }
    return sOut;
}

std::string CutToWholeCharacters(const std::string& sText, size_t uMaxBytes)
{
    if (sText.size() <= uMaxBytes)
        return sText;
    size_t uEnd = 0;
    while (uEnd < sText.size())
    {
        const size_t uSize = CharacterSize(sText, uEnd);
        // Example: cutting "ab" plus two GBK characters at 5 bytes keeps "ab" and the first
        // character (4 bytes), not half of the second.
        if (uEnd + uSize > uMaxBytes)
            break;
        uEnd += uSize;
    }
    return sText.substr(0, uEnd);
}
} // namespace Nx
