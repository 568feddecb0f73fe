#include "Utility/TUtNumber.h"

#include "Utility/TUtAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Decimal text of a value built digit by digit from its magnitude, so that
// the most negative value gives its full text.
template <typename TSigned, typename TUnsigned> TUtString DigitText(TSigned iValue)
{
    char acText[32];
    char* pc = acText + sizeof(acText);
    *--pc = 0;
    TUnsigned uMagnitude = iValue < 0 ? static_cast<TUnsigned>(0) - static_cast<TUnsigned>(iValue)
                                      : static_cast<TUnsigned>(iValue);
    do
    {
        *--pc = static_cast<char>('0' + uMagnitude % 10);
        uMagnitude /= 10;
    } while (uMagnitude);
    if (iValue < 0)
        *--pc = '-';
    return TUtString(pc);
}

// '0' in front until the text has width characters.
TUtString PadWithZeros(const TUtString& sText, int iWidth)
{
    if (sText.GetLength() >= iWidth)
        return sText;
    TUtString sPadded(nullptr, iWidth);
    for (int i = sText.GetLength(); i < iWidth; ++i)
        sPadded += '0';
    sPadded += sText;
    return sPadded;
}

// True when the format holds exactly one conversion and it takes a double.
bool IsOneFloatFormat(const char* pcFormat)
{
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

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The full text of one double through a checked format: no fixed buffer cuts it.
TUtString FloatText(double dValue, const char* pcFormat)
{
    TUT_ASSERT(IsOneFloatFormat(pcFormat));
    char acText[256];
    int iLength = std::snprintf(acText, sizeof(acText), pcFormat, dValue);
    if (iLength < 0)
        return TUtString();
    if (static_cast<size_t>(iLength) < sizeof(acText))
        return TUtString(acText);
    std::string sText(static_cast<size_t>(iLength) + 1, '\0');
    std::snprintf(&sText[0], sText.size(), pcFormat, dValue);
    sText.resize(static_cast<size_t>(iLength));
    return TUtString(sText);
}
#pragma GCC diagnostic pop
} // namespace

// ---- TUtInteger ----

TUtString TUtInteger::ToString() const
{
    return DigitText<int32_t, uint32_t>(m_iValue);
}

TUtString TUtInteger::ToString(int iWidth) const
{
    return PadWithZeros(ToString(), iWidth);
}

TUtString TUtInteger::ToStringRadix(int iRadix) const
{
    if (iRadix < 2 || iRadix > 36)
        return TUtString();
    if (iRadix == 10)
        return ToString();
    const char* pcDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    char acText[40];
    char* pc = acText + sizeof(acText);
    *--pc = 0;
    uint32_t uValue = static_cast<uint32_t>(m_iValue);
    do
    {
        *--pc = pcDigits[uValue % static_cast<uint32_t>(iRadix)];
        uValue /= static_cast<uint32_t>(iRadix);
    } while (uValue);
    return TUtString(pc);
}

// ---- TUtLong, TUtLongLong ----

TUtString TUtLong::ToString() const
{
    return DigitText<int32_t, uint32_t>(m_iValue);
}

TUtString TUtLong::ToString(int iWidth) const
{
    return PadWithZeros(ToString(), iWidth);
}

TUtString TUtLongLong::ToString() const
{
    return DigitText<int64_t, uint64_t>(m_iValue);
}

TUtString TUtLongLong::ToString(int iWidth) const
{
    return PadWithZeros(ToString(), iWidth);
}

// ---- TUtFloat, TUtDouble ----

TUtFloat::TUtFloat(const TUtString& sText)
    : m_fValue(sText.IsEmpty() ? 0.0f : static_cast<float>(std::strtod(sText.GetBuffer(), nullptr)))
{
}

TUtString TUtFloat::ToString() const
{
    return FloatText(m_fValue, "%f");
}

TUtString TUtFloat::ToString(const char* pcFormat) const
{
    return FloatText(m_fValue, pcFormat ? pcFormat : "%f");
}

TUtDouble::TUtDouble(const TUtString& sText) : m_dValue(std::strtod(sText.GetBuffer(), nullptr)) {}

TUtString TUtDouble::ToString() const
{
    return FloatText(m_dValue, "%e");
}

TUtString TUtDouble::ToString(const char* pcFormat) const
{
    return FloatText(m_dValue, pcFormat ? pcFormat : "%e");
}

// ---- TUtFlag ----

TUtFlag::TUtFlag(int32_t iCount) : m_iCount(0), m_puWords(nullptr)
{
    if (iCount < 1)
        return;
    m_puWords = new (std::nothrow) uint32_t[(static_cast<size_t>(iCount) + 3) / 4]();
    if (m_puWords)
        m_iCount = iCount;
}

TUtFlag::TUtFlag(const TUtFlag& other) : TUtFlag(other.m_iCount)
{
    if (m_puWords)
        std::memcpy(m_puWords, other.m_puWords, (static_cast<size_t>(m_iCount) + 3) / 4 * sizeof(uint32_t));
}

TUtFlag& TUtFlag::operator=(const TUtFlag& other)
{
    if (this != &other)
    {
        TUtFlag copy(other);
        std::swap(m_iCount, copy.m_iCount);
        std::swap(m_puWords, copy.m_puWords);
    }
    return *this;
}

TUtFlag::~TUtFlag()
{
    delete[] m_puWords;
}

void TUtFlag::Set(int32_t iIndex, bool bOn)
{
    if (!m_puWords || iIndex < 0 || iIndex >= m_iCount)
        return;
    uint32_t uBit = 1u << (iIndex % 4);
    if (bOn)
        m_puWords[iIndex / 4] |= uBit;
    else
        m_puWords[iIndex / 4] &= ~uBit;
}

bool TUtFlag::Test(int32_t iIndex) const
{
    if (!m_puWords || iIndex < 0 || iIndex >= m_iCount)
        return false;
    return (m_puWords[iIndex / 4] >> (iIndex % 4)) & 1u;
}

TUtString TUtFlag::ToString() const
{
    TUtString sText(nullptr, m_iCount);
    for (int32_t i = m_iCount - 1; i >= 0; --i)
        sText += Test(i) ? '1' : '0';
    return sText;
}
