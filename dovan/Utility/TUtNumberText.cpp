/*
 * Holds the text helpers behind the number classes: decimal and zero-padded integer text,
 * printf-style float text, and hand-written parsers for integers and floats. The float formatter
 * checks its format with IsOneFloatFormat before calling snprintf. The integer parser is one
 * unsigned template, and its result is cast to the signed width.
 */
#include "Utility/TUtNumberText.h"

#include "Utility/TUtAssert.h"

#include <cstdio>
#include <cstring>

namespace
{
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when the format holds exactly one conversion and it takes a double.
bool IsOneFloatFormat(const char* pcFormat)
{
    // Each '%' is followed past its flags, width, precision and an optional 'l'. A "%%" escape
    // does not count. Any other conversion, such as "%d" or a '*' width, rejects the whole format,
    // and so does a format with no conversion at all.
    int iConversions = 0;
    for (const char* pc = pcFormat; *pc; ++pc)
    {
        if (*pc != '%')
            continue;
        ++pc;
        if (*pc == '%')
            continue;
        pc += std::strspn(pc, "-+ #0");
        pc += std::strspn(pc, "0123456789");
        if (*pc == '.')
        {
            ++pc;
            pc += std::strspn(pc, "0123456789");
        }
        if (*pc == 'l')
            ++pc;
        if (!*pc || !std::strchr("eEfFgGaA", *pc))
            return false;
        ++iConversions;
    }
    return iConversions == 1;
}

template <typename TUnsigned> TUnsigned ParseInteger(const char* pc, size_t n)
{
    if (n == 0)
        return 0;
    const char* pcEnd = pc + n;
    // Leading spaces are skipped, then one of three prefixes is taken: '+', '-', or "0x" / "0X".
    // "0x" counts only when at least one character follows the '0'.
    while (*pc == ' ')
        ++pc;
    TUnsigned uValue = 0;
    bool bNegative = false, bHex = false;
    if (*pc == '+')
        ++pc;
    else if (*pc == '-')
    {
        ++pc;
        bNegative = true;
    }
    else if (*pc == '0' && pc + 1 < pcEnd)
    {
        ++pc;
        if (*pc == 'x' || *pc == 'X')
        {
            ++pc;
            bHex = true;
        }
    }
    if (bHex)
    {
        // Hex runs to the end of the n characters, and a character that is not a hex digit adds
        // digit 0. For example, "0x1g" gives 16.
        for (; pc < pcEnd; ++pc)
        {
            char c = *pc;
            unsigned iDigit = 0;
            if (IsDigit(c))
                iDigit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                iDigit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                iDigit = static_cast<unsigned>(c - 'A' + 10);
            uValue = uValue * 16 + iDigit;
        }
    }
    else
    {
        // Decimal stops at the first non-digit, so "-0x10" gives 0.
        for (; pc < pcEnd && IsDigit(*pc); ++pc)
            uValue = uValue * 10 + static_cast<unsigned>(*pc - '0');
    }
    // Negation and any overflow wrap modulo the unsigned width.
    return bNegative ? static_cast<TUnsigned>(0) - uValue : uValue;
}
} // namespace

std::string TUtDecimalText(int64_t iValue)
{
    char acText[32];
    char* pc = acText + sizeof(acText);
    // The magnitude is negated in unsigned arithmetic, so INT64_MIN works too. Its 19 digits plus
    // the sign fit the 32-byte buffer.
    uint64_t uMagnitude =
        iValue < 0 ? uint64_t(0) - static_cast<uint64_t>(iValue) : static_cast<uint64_t>(iValue);
    do
    {
        *--pc = static_cast<char>('0' + uMagnitude % 10);
        uMagnitude /= 10;
    } while (uMagnitude);
    if (iValue < 0)
        *--pc = '-';
    return std::string(pc, acText + sizeof(acText));
}

std::string TUtZeroPadded(const std::string& sText, int iWidth)
{
    // A width not above the length, 0 or negative included, returns the text unchanged.
    if (static_cast<int64_t>(sText.size()) >= iWidth)
        return sText;
    return std::string(static_cast<size_t>(iWidth) - sText.size(), '0') + sText;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string TUtFloatText(double dValue, const char* pcFormat)
{
    TUT_ASSERT(IsOneFloatFormat(pcFormat));
    // A first call with no buffer only measures the text. The second call writes into length + 1
    // bytes for the NUL, and the resize then drops that NUL.
    const int iLength = std::snprintf(nullptr, 0, pcFormat, dValue);
    if (iLength < 0)
        return std::string();
    std::string sText(static_cast<size_t>(iLength) + 1, '\0');
    std::snprintf(&sText[0], sText.size(), pcFormat, dValue);
    sText.resize(static_cast<size_t>(iLength));
    return sText;
}
#pragma GCC diagnostic pop

int32_t TUtTextToInt32(const char* pc, size_t n)
{
    return static_cast<int32_t>(ParseInteger<uint32_t>(pc, n));
}

int64_t TUtTextToInt64(const char* pc, size_t n)
{
    return static_cast<int64_t>(ParseInteger<uint64_t>(pc, n));
}

float TUtTextToFloat(const char* pc, size_t n)
{
    // n is checked only for 0. There is no exponent or hex form, and parsing stops at the first
    // character that does not fit.
    if (n == 0)
        return 0;
    while (*pc == ' ')
        ++pc;
    float fSign = 1;
    if (*pc == '+')
        ++pc;
    else if (*pc == '-')
    {
        ++pc;
        fSign = -1;
    }
    float fInteger = 0;
    for (; IsDigit(*pc); ++pc)
        fInteger = fInteger * 10 + static_cast<float>(*pc - '0');
    float fFraction = 0;
    if (*pc == '.')
    {
        int iDigits = 0;
        // The fraction digits are gathered as a whole number and then divided by 10 once per
        // digit. For example, "-1.25" gives 1 + 25 / 100, negated to -1.25.
        for (++pc; IsDigit(*pc); ++pc, ++iDigits)
            fFraction = fFraction * 10 + static_cast<float>(*pc - '0');
        while (iDigits-- > 0)
            fFraction /= 10;
    }
    return (fInteger + fFraction) * fSign;
}
