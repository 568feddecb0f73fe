/*
 * Turns integer, floating and flag values into text through the TUtNumberText helpers, and keeps a
 * counted set of flags in heap words. Each integer class formats its own value the same way, with
 * an optional zero-padded width. TUtFlag owns its word array: the copy constructor and assignment
 * each allocate their own array, and the destructor frees it.
 */
#include "Utility/TUtNumber.h"

#include "Utility/TUtNumberText.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// ---- TUtInteger ----

TUtString TUtInteger::ToString() const
{
    return TUtString(TUtDecimalText(m_iValue));
}

TUtString TUtInteger::ToString(int iWidth) const
{
    return TUtString(TUtZeroPadded(TUtDecimalText(m_iValue), iWidth));
}

TUtString TUtInteger::ToStringRadix(int iRadix) const
{
    // Only radix 10 takes the signed path; every other radix works on the unsigned 32-bit pattern.
    if (iRadix < 2 || iRadix > 36)
        return TUtString();
    if (iRadix == 10)
        return ToString();
    const char* pcDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Radix 2 needs at most 32 digits plus the NUL, so 40 bytes always suffice.
    char acText[40];
    char* pc = acText + sizeof(acText);
    *--pc = 0;
    // The digits are produced least significant first and written backwards from the end of the
    // buffer. For example, -1 in radix 16 becomes 0xFFFFFFFF and prints "ffffffff".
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
    return TUtString(TUtDecimalText(m_iValue));
}

TUtString TUtLong::ToString(int iWidth) const
{
    return TUtString(TUtZeroPadded(TUtDecimalText(m_iValue), iWidth));
}

TUtString TUtLongLong::ToString() const
{
    return TUtString(TUtDecimalText(m_iValue));
}

TUtString TUtLongLong::ToString(int iWidth) const
{
    return TUtString(TUtZeroPadded(TUtDecimalText(m_iValue), iWidth));
}

// ---- TUtFloat, TUtDouble ----

TUtFloat::TUtFloat(const TUtString& sText)
    : m_fValue(sText.IsEmpty() ? 0.0f : static_cast<float>(std::strtod(sText.GetBuffer(), nullptr)))
{
}

TUtString TUtFloat::ToString() const
{
    return TUtString(TUtFloatText(m_fValue, "%f"));
}

TUtString TUtFloat::ToString(const char* pcFormat) const
{
    return TUtString(TUtFloatText(m_fValue, pcFormat ? pcFormat : "%f"));
}

// Unlike TUtFloat, an empty text is not special-cased here; it goes straight to strtod.
TUtDouble::TUtDouble(const TUtString& sText) : m_dValue(std::strtod(sText.GetBuffer(), nullptr)) {}

TUtString TUtDouble::ToString() const
{
    return TUtString(TUtFloatText(m_dValue, "%e"));
}

TUtString TUtDouble::ToString(const char* pcFormat) const
{
    return TUtString(TUtFloatText(m_dValue, pcFormat ? pcFormat : "%e"));
}

// ---- TUtFlag ----

TUtFlag::TUtFlag(int32_t iCount) : m_iCount(0), m_puWords(nullptr)
{
    if (iCount < 1)
        return;
    // (count + 3) / 4 words, zero-filled. For example, 5 flags take 2 words. If the allocation
    // fails, the count stays 0, so Set and Test treat the set as empty.
    m_puWords = new (std::nothrow) uint32_t[(static_cast<size_t>(iCount) + 3) / 4]();
    if (m_puWords)
        m_iCount = iCount;
}

TUtFlag::TUtFlag(const TUtFlag& other) : TUtFlag(other.m_iCount)
{
    // The delegating constructor has already sized the array to the other set's count, so the same
    // number of words is copied.
    if (m_puWords)
        std::memcpy(m_puWords, other.m_puWords, (static_cast<size_t>(m_iCount) + 3) / 4 * sizeof(uint32_t));
}

TUtFlag& TUtFlag::operator=(const TUtFlag& other)
{
    if (this != &other)
    {
        // Copy and swap: the temporary takes the old words and frees them when it goes out of
        // scope. If the allocation fails, this set ends up empty.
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
    // Flag 0 is the last character. For example, flags 0 and 2 set out of 3 give "101".
    for (int32_t i = m_iCount - 1; i >= 0; --i)
        sText += Test(i) ? '1' : '0';
    return sText;
}
