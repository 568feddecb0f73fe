/*
 * Gives one shared configuration and reads values from it, falling back to the caller's default
 * when a key is absent; a value that is not a whole number also logs a warning. CutDoubleByteText
 * shortens text to a byte limit without splitting a two-byte character.
 */
#include "Utility/PatcherConfig.h"

#include "Utility/TUtLog.h"

#include <cerrno>
#include <cstdlib>

TUtConfiguration& PatcherConfig()
{
    static TUtConfiguration s_config(false);
    return s_config;
}

TUtString GetConfigText(const char* pcKey, const char* pcDefault)
{
    TUtString sValue;
    if (PatcherConfig().GetValue(pcKey, sValue))
        return sValue;
    return pcDefault;
}

bool ParseWholeNumber(const char* pcText, int32_t& riValue)
{
    const char* pc = pcText;
    if (*pc == '+' || *pc == '-')
        ++pc;
    // At least one digit must follow the optional sign, so "", "-" and "12a" fail; "3000000000"
    // passes here but fails the int32 range check.
    if (*pc < '0' || *pc > '9')
        return false;
    for (const char* p = pc; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    errno = 0;
    const long long ll = std::strtoll(pcText, nullptr, 10);
    if (errno != 0 || ll < INT32_MIN || ll > INT32_MAX)
        return false;
    riValue = int32_t(ll);
    return true;
}

int32_t GetConfigInt(const char* pcKey, int32_t iDefault)
{
    TUtString sValue;
    if (!PatcherConfig().GetValue(pcKey, sValue))
        return iDefault;
    int32_t iValue = 0;
    if (ParseWholeNumber(sValue.GetBuffer(), iValue))
        return iValue;
    debug_out.DisplayMsg(0, TUT_LOG_WARNING, "GetConfigInt", "%s = '%s' is no whole number; %d is used",
                         pcKey, sValue.GetBuffer(), iDefault);
    return iDefault;
}

TUtString CutDoubleByteText(const TUtString& sText, size_t nMaxBytes)
{
    const char* pc = sText.GetBuffer();
    const size_t n = size_t(sText.GetLength());
    size_t i = 0;
    while (i < n)
    {
        // A high-bit byte starts a two-byte pair unless it is last. Example: 'a', 0xB0, 0xA1 with
        // limit 2 keeps only 'a', since the pair would end at byte 3.
        const size_t nChar = (static_cast<unsigned char>(pc[i]) & 0x80) && i + 1 < n ? 2 : 1;
        if (i + nChar > nMaxBytes)
            break;
        i += nChar;
    }
    return TUtString(std::string(pc, i));
}
