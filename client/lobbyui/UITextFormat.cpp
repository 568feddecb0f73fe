/*
 * Fills text-table formats with string arguments in one pass. Any text whose placeholders don't
 * fit its arguments is refused instead of partly filled. FormatUIText does the parse and the final
 * count check; FormatUITextOrRaw logs a refusal and falls back to the unfilled text.
 */
#include "lobbyui/UITextFormat.h"

#include "Utility/TUtReport.h"

#include <cctype>
#include <cstring>

namespace Nx
{
bool FormatUIText(const std::string& sFormat, const std::vector<std::string>& kArgs, std::string& sOut)
{
    sOut.clear();
    size_t uHighest = 0;
    size_t uInOrder = 0;
    for (size_t i = 0; i < sFormat.size(); ++i)
    {
        if (sFormat[i] != '%')
        {
            sOut += sFormat[i];
            continue;
        }
        // A lone '%' at the very end is a placeholder of neither kind.
        if (i + 1 >= sFormat.size())
            return false;
        const char cNext = sFormat[i + 1];
        if (cNext == '%')
        {
            sOut += '%';
            ++i;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(cNext)))
        {
            size_t uEnd = i + 1;
            size_t uIndex = 0;
            // Digits are taken only while the index is below 1000, so a longer number leaves uEnd
            // on a digit and fails the closing-'%' check; "%12%" gives 12 with uEnd on its closing
            // '%'.
            while (uEnd < sFormat.size() && std::isdigit(static_cast<unsigned char>(sFormat[uEnd])) &&
                   uIndex < 1000)
                uIndex = uIndex * 10 + size_t(sFormat[uEnd++] - '0');
            if (uEnd >= sFormat.size() || sFormat[uEnd] != '%' || uIndex == 0 || uIndex > kArgs.size() ||
                uInOrder != 0)
                return false;
            sOut += kArgs[uIndex - 1];
            uHighest = uIndex > uHighest ? uIndex : uHighest;
            i = uEnd;
            continue;
        }
        if (std::strchr("sdiu", cNext) == nullptr || uHighest != 0 || uInOrder >= kArgs.size())
            return false;
        sOut += kArgs[uInOrder++];
        ++i;
    }
    // Positional texts are judged by their highest index, in-order texts by how many arguments
    // they used: "%2% of %1%" with {a, b} gives "b of a" and passes.
    return (uHighest != 0 ? uHighest : uInOrder) == kArgs.size();
}

std::string FormatUITextOrRaw(const std::string& sFormat, const std::vector<std::string>& kArgs,
                              const char* pcTitle, int iTextID)
{
    std::string sOut;
    if (FormatUIText(sFormat, kArgs, sOut))
        return sOut;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
              "text %d does not take its %d arguments: shown as it stands", iTextID, int(kArgs.size()));
    return sFormat;
}
} // namespace Nx
