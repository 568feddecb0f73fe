// The engine's strings: Nx::String (8-bit GBK text) and Nx::WString (UTF-16).
//
// Short texts live in a buffer inside the object; a longer text moves to one heap
// buffer that the string keeps until it is destroyed. Equality ignores ASCII case,
// ordering does not. Scans treat bytes from 0x80 up as text, and a GBK lead byte
// with its trail byte (or a UTF-16 surrogate pair) as one character, so trimming,
// wrapping, word and line cuts never split a Chinese character.
//
// Both types are moved bitwise by the engine arrays: they hold no pointer into
// themselves (the heap pointer is null while the inline buffer is in use), and a
// string whose bytes are all zero is a valid empty string.
#pragma once

#include "basic/NxArrayTraits.h"

#include <cstdarg>
#include <cstdint>

namespace Nx
{
class String;
class WString;

// Character helpers used by the scans. Values are unsigned units.
inline bool IsAsciiDigit(uint32_t uCh)
{
    return uCh >= '0' && uCh <= '9';
}
inline uint32_t ToLowerAscii(uint32_t uCh)
{
    return (uCh >= 'A' && uCh <= 'Z') ? uCh + ('a' - 'A') : uCh;
}
// '!' to 'z', and every unit from 0x80 up (text of other scripts). '{', '|',
// '}', '~' and the controls are not word characters.
inline bool IsWordChar(uint32_t uCh)
{
    return (uCh >= 33 && uCh <= 122) || uCh >= 0x80;
}
// Blanks of the scans: every unit below 33.
inline bool IsBlankChar(uint32_t uCh)
{
    return uCh < 33;
}
// A GBK double-byte character: lead 0x81..0xFE, trail 0x40..0xFE except 0x7F.
inline bool IsGbkLead(uint32_t uCh)
{
    return uCh >= 0x81 && uCh <= 0xFE;
}
inline bool IsGbkTrail(uint32_t uCh)
{
    return uCh >= 0x40 && uCh <= 0xFE && uCh != 0x7F;
}

namespace Detail
{
template <typename C> struct StringUnit;

template <> struct StringUnit<char>
{
    typedef unsigned char Unsigned;
    static bool IsPairLead(uint32_t u) { return IsGbkLead(u); }
    static bool IsPairTrail(uint32_t u) { return IsGbkTrail(u); }
};

template <> struct StringUnit<char16_t>
{
    typedef char16_t Unsigned;
    static bool IsPairLead(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
    static bool IsPairTrail(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
};

// Storage and the operations that do not depend on the unit width. Derived is
// String or WString.
template <typename Derived, typename C> class StringBase
{
public:
    typedef C Unit;
    // Units of the inline buffer, terminator included.
    static constexpr uint32_t INLINE_UNITS = 52;
    // The position that means "not found" and "to the end" is the length.
    static constexpr uint32_t END = 0xFFFFFFFFu;

    // Storage.
    void Reserve(uint32_t uUnits);
    C* SetLength(uint32_t uUnits);
    void Clear();
    // Empty, and the heap buffer released.
    void Free();
    const C* c_str() const { return m_pcHeap ? m_pcHeap : m_acInline; }
    uint32_t Length() const { return m_uLength; }
    uint32_t Capacity() const { return m_uCapacity; }
    bool IsOnHeap() const { return m_pcHeap != nullptr; }
    const C* At(uint32_t i) const { return c_str() + i; }
    C* At(uint32_t i) { return Buffer() + i; }
    // The unit as the type's own signed or unsigned value.
    C CharAt(uint32_t i) const { return c_str()[i]; }
    bool IsEmpty() const { return m_uLength == 0 || c_str()[0] == 0; }
    bool IsNotEmpty() const { return !IsEmpty(); }

    Derived& Append(const C* pcText);
    Derived& Append(const C* pcText, uint32_t uUnits);
    Derived& Append(const Derived& other);
    Derived& AppendChar(C ch);

    // Comparison.
    bool IsEqualNoCase(const C* pcText) const;
    bool StartsWithNoCase(const C* pcText) const;
    bool EndsWithNoCase(const C* pcText) const;
    friend bool operator==(const Derived& a, const Derived& b) { return a.EqualsNoCase(b); }
    friend bool operator!=(const Derived& a, const Derived& b) { return !a.EqualsNoCase(b); }
    // Unit by unit, unsigned, as strcmp orders bytes: case matters.
    friend bool operator<(const Derived& a, const Derived& b) { return a.Compare(b) < 0; }

    // Searching and editing. Positions are unit indices.
    uint32_t Find(const Derived& needle, bool bCaseSensitive = true, uint32_t uStart = 0, uint32_t uEnd = END,
                  bool bReverse = false) const;
    uint32_t CountChar(C ch) const;
    uint32_t Replace(const Derived& find, const Derived& replacement, bool bCaseSensitive = true);
    bool SubString(Derived& out, uint32_t a, uint32_t b) const;
    bool TrimmedSubString(Derived& out, uint32_t a, uint32_t b) const;
    uint32_t WrapSubString(Derived& out, uint32_t uStart, uint32_t uEnd) const;
    uint32_t WrapLine(Derived& out, uint32_t uStart, uint32_t uEnd) const
    {
        return WrapSubString(out, uStart, uEnd);
    }
    uint32_t NextLine(Derived& out, uint32_t uStart, uint32_t uEnd = END) const;
    uint32_t NextWord(Derived& out, uint32_t uStart, uint32_t uEnd = END) const;
    bool SplitAt(Derived& left, C ch, Derived& right) const;
    bool Remove(uint32_t a, uint32_t b);
    uint32_t StripColorTags();

    // Numbers.
    bool IsInteger() const;
    bool IsNumber() const;
    bool ToBool(bool& bOut) const;
    bool ToInt(int32_t& iOut) const;
    bool ToUInt(uint32_t& uOut) const;
    bool ToFloat(float& fOut) const;
    bool ToDouble(double& dOut) const;
    bool ToInt8(int8_t& iOut) const;
    bool ToUInt8(uint8_t& uOut) const;
    bool ToInt16(int16_t& iOut) const;
    bool ToUInt16(uint16_t& uOut) const;

    // Units that make one character at i: 2 for a GBK pair or a surrogate pair, else 1.
    uint32_t CharUnitsAt(uint32_t i) const;

protected:
    StringBase() : m_pcHeap(nullptr), m_uLength(0), m_uCapacity(0) { m_acInline[0] = 0; }
    ~StringBase() { delete[] m_pcHeap; }
    StringBase(const StringBase&) = delete;
    StringBase& operator=(const StringBase&) = delete;

    C* Buffer() { return m_pcHeap ? m_pcHeap : m_acInline; }
    void Assign(const C* pcText, uint32_t uUnits);
    bool EqualsNoCase(const Derived& other) const;
    int Compare(const Derived& other) const;
    // The text as 7-bit bytes for the C library's readers: units from 0x80 up
    // become 0x7F, which no reader accepts. False for an empty string.
    bool ScanText(char* pcOut, uint32_t uOutBytes) const;
    // Calls scan with the text as 7-bit bytes; false for an empty string.
    template <typename Scan> bool WithScanText(Scan scan) const;
    // a and b in order, b at most the length.
    void OrderRange(uint32_t& a, uint32_t& b) const;
    // The first word character in [a, b) before any zero unit, or END.
    uint32_t FirstWordChar(uint32_t a, uint32_t b) const;
    bool ReadAs(int32_t& iOut) const;
    bool ReadAs(uint32_t& uOut) const;
    template <typename Read, typename Small> bool ReadLowBits(Small& out) const;
    // The end of the last whole character that starts in [a, b).
    uint32_t WholeCharEnd(uint32_t a, uint32_t b) const;
    static uint32_t TextLength(const C* pcText);

    C m_acInline[INLINE_UNITS];
    C* m_pcHeap;
    uint32_t m_uLength;
    uint32_t m_uCapacity;
};
} // namespace Detail

class String : public Detail::StringBase<String, char>
{
public:
    String() {}
    String(const char* pcText);
    String(const char* pcText, uint32_t uBytes);
    String(const String& other);
    // The printf result of the format; the tag carries no value (pass 0).
    String(int iTag, const char* pcFormat, ...) __attribute__((format(printf, 3, 4)));
    explicit String(const WString& wide);
    // a followed by b: a name and an extension.
    String(const String& a, const char* pcB);

    String& operator=(const char* pcText);
    String& operator=(const String& other);
    String& operator=(const char16_t* pcWide);
    String& operator=(const WString& wide);

    String& Format(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
    String& AppendFormat(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));

    static String FormatThousands(uint32_t uValue);

    // Whole-file load and save; paths go through the data-path resolver.
    bool LoadFromFile(const char* pcPath);
    bool SaveToFile(const char* pcPath) const;

private:
    void AppendVFormat(const char* pcFormat, va_list args) __attribute__((format(printf, 2, 0)));
};

class WString : public Detail::StringBase<WString, char16_t>
{
public:
    // Formatting results are cut to this many units.
    static constexpr uint32_t FORMAT_UNITS = 1022;

    WString() {}
    WString(const char16_t* pcText);
    WString(const WString& other);
    // The printf result of the format (numbers; wide string arguments as "%ls"
    // with wchar_t text), at most FORMAT_UNITS units.
    WString(int iTag, const char16_t* pcFormat, ...);
    explicit WString(const String& text);
    explicit WString(const char* pcText);

    WString& operator=(const char16_t* pcText);
    WString& operator=(const WString& other);
    WString& operator=(const char* pcText);
    WString& operator=(const String& text);

    WString& Format(const char16_t* pcFormat, ...);
    WString& AppendFormat(const char16_t* pcFormat, ...);

    static WString FormatThousands(uint32_t uValue);

    // The units as raw little-endian pairs, no byte-order mark.
    bool LoadFromFile(const char* pcPath);
    bool SaveToFile(const char* pcPath) const;

private:
    void AppendVFormat(const char16_t* pcFormat, va_list args);
};

NX_BITWISE_MOVABLE(String);
NX_BITWISE_MOVABLE(WString);

// Conversions between GBK and UTF-16 (iconv, "GBK" fixed, never the locale).
// A byte or unit that has no counterpart becomes '?' (U+003F), as the system's
// code-page conversion does.
void ConvertToWide(const char* pcText, uint32_t uBytes, WString& out);
void ConvertToNarrow(const char16_t* pcText, uint32_t uUnits, String& out);

// Path helpers: both separators, '/' and '\'.
String GetFileName(const String& sPath);
String GetDirectory(const String& sPath);
String GetExtension(const String& sPath);
String RemoveExtension(const String& sPath);
WString GetFileName(const WString& sPath);
WString GetDirectory(const WString& sPath);
WString GetExtension(const WString& sPath);
WString RemoveExtension(const WString& sPath);
} // namespace Nx
