// The core library's string: a mutable, NUL-terminated byte string with value
// semantics. It assumes no character set; the system's texts are GBK bytes,
// and the operations that take a doubleByte flag (and MakeUpper, MakeLower,
// ToFullWidth always) treat a byte with its high bit set as the first of a
// two-byte character, so that they never split one.
//
// Strings without storage share one static empty buffer: creating, copying
// and destroying empty strings never allocates. A string keeps its buffer
// until it is destroyed (emptying keeps it). A buffer of up to INLINE_SIZE
// bytes lies inside the string itself (most texts are short: table cells,
// names, numbers), so such strings never allocate either; the capacity a
// string reports is the same wherever its buffer lies. Texts are C strings: what comes
// from a char pointer ends at its first zero byte. Zero bytes that XorKey
// puts inside a string are kept by copies, assignment and appending (they
// work on the length), but the text-reading operations stop at them.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>

class TUtOut;

class TUtString
{
public:
    // Longest text one Format or AppendFormat call produces; longer results
    // are cut (never inside a double-byte character) with a warning.
    enum
    {
        FORMAT_MAX_LENGTH = 1022,
        // Bytes of the buffer inside the string (terminator included).
        INLINE_SIZE = 16,
    };

    constexpr TUtString() : m_iCapacity(0), m_iLength(0), m_pcData(&_m_cNullPtr), m_acInline{} {}
    // NULL or "" gives the shared empty buffer; otherwise exactly strlen+1 bytes.
    TUtString(const char* pcText);
    // Exactly length+1 bytes (none for an empty source).
    TUtString(const TUtString& other);
    TUtString(TUtString&& other) noexcept;
    TUtString(const std::string& sText);
    // Room for max(strlen(text), reserve) bytes; NULL counts as "".
    TUtString(const char* pcText, int iReserve);
    // The one-character string.
    explicit TUtString(char c);
    // Decimal text; with width > 0 padded in front with '0' to width
    // characters ('00-5' for -5 and width 4).
    explicit TUtString(int iValue, int iWidth = 0);
    // The float through the given printf format, "%f" for NULL.
    explicit TUtString(float fValue, const char* pcFormat = nullptr);
    ~TUtString();

    int GetLength() const { return m_iLength; }
    // Size of the owned buffer (terminator included); 0 without one.
    int GetCapacity() const { return m_iCapacity; }
    bool IsEmpty() const { return m_iLength == 0; }
    // Never NULL.
    const char* GetBuffer() const { return m_pcData; }
    // The byte at the index; 0 outside 0..length-1.
    char GetAt(int iIndex) const;

    bool operator==(const TUtString& other) const;
    // False for NULL.
    bool operator==(const char* pcText) const;
    bool operator==(char c) const;
    bool operator!=(const TUtString& other) const { return !(*this == other); }
    bool operator!=(const char* pcText) const { return !(*this == pcText); }
    // Bytes compared as unsigned values; on a tie the shorter is less.
    bool operator<(const TUtString& other) const;
    // Optional blanks, one sign, a digit, then only digits, blanks and at most one '.'.
    bool IsNumber() const;

    TUtString& operator=(const TUtString& other);
    TUtString& operator=(TUtString&& other) noexcept;
    TUtString& operator=(const char* pcText);
    // The text in the iLength bytes at pcText: up to its first zero byte
    // among them, as every text ends. Nothing past them is read, so the
    // bytes need no terminator (a cell of a table body, for one).
    TUtString& AssignText(const char* pcText, int iLength)
    {
        // The common cell: a short text for a string without a buffer, copied
        // into the string's own buffer in one pass that stops at a zero byte.
        if (pcText && iLength > 0 && iLength < INLINE_SIZE && !_HasBuffer())
        {
            int n = 0;
            for (; n < iLength && pcText[n] != 0; ++n)
                m_acInline[n] = pcText[n];
            if (n > 0)
            {
                m_acInline[n] = 0;
                m_pcData = m_acInline;
                m_iCapacity = n + 1;
                m_iLength = n;
            }
            return *this;
        }
        return _AssignTextSlow(pcText, iLength);
    }
    TUtString& operator+=(char c)
    {
        if (m_iLength + 1 < m_iCapacity) // the common case stays inline
        {
            m_pcData[m_iLength++] = c;
            m_pcData[m_iLength] = 0;
            return *this;
        }
        _Append(&c, 1);
        return *this;
    }
    // Appending a string to itself doubles it.
    TUtString& operator+=(const TUtString& other);
    TUtString& operator+=(const char* pcText);
    TUtString operator+(char c) const;
    TUtString operator+(const TUtString& other) const;
    TUtString operator+(const char* pcText) const;
    // The position is clamped into 0..length.
    void Insert(int iPosition, const TUtString& other);
    // Length 0; the buffer is kept.
    void Empty();
    // Copies the bytes and the terminator; nothing for NULL.
    void CopyTo(char* pcDestination) const;

    // First occurrence at or after start, -1 when absent. Case-insensitive
    // search compares upper-case copies (ASCII letters only). With doubleByte
    // a match never starts on the second byte of a character.
    int Find(const TUtString& what, bool bCaseSensitive = true, int iStart = 0,
             bool bDoubleByte = false) const;
    // First byte equal to c from start, stepping forwards (or backwards); -1 when none.
    int FindChar(char c, int iStart = 0, bool bBackwards = false) const;
    // count bytes from start; empty when the range leaves the string. With
    // doubleByte a start on a second byte moves forward by one and an end
    // that would split a character moves back by one.
    TUtString Mid(int iStart, int iCount, bool bDoubleByte = false) const;
    // Drop n bytes from the front / the end; with doubleByte one more rather
    // than split a character.
    void CutLeft(int n, bool bDoubleByte = false);
    void CutRight(int n, bool bDoubleByte = false);
    // Replaces every occurrence (single bytes, left to right); returns the count.
    int Replace(const TUtString& what, const TUtString& with, bool bCaseSensitive = true);
    int ReplaceChar(char cFrom, char cTo);
    // Removes the first case-sensitive occurrence, if any.
    TUtString& RemoveFirst(const TUtString& what);
    // ASCII letters only, double-byte characters skipped; return the number of bytes changed.
    int MakeUpper();
    int MakeLower();
    TUtString GetUpper() const;
    TUtString GetLower() const;
    // Reverses the bytes.
    void Reverse();

    // Blanks, then '+', '-' or a "0x" prefix (not both), then decimal digits
    // up to the first non-digit, or every remaining byte as a hexadecimal
    // digit (other bytes count as 0). Wraps on overflow.
    int32_t ToInt() const;
    int32_t ToLong() const { return ToInt(); }
    int64_t ToInt64() const;
    // Blanks, a sign, digits, '.', digits; single precision, no exponent.
    float ToFloat() const;

    // printf-style replacement of the contents; returns the new length.
    int Format(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
    // printf-style append; returns the number of bytes appended.
    int AppendFormat(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
    int FormatV(const char* pcFormat, va_list args) __attribute__((format(printf, 2, 0)));
    int AppendFormatV(const char* pcFormat, va_list args) __attribute__((format(printf, 2, 0)));

    // XORs byte i with the key's byte (keylength/2 + i) mod keylength; the
    // same call undoes it. The result may hold zero bytes within its length.
    void XorKey(const TUtString& key);
    // Copy with ASCII digits, letters, blank, '-' and '+' in full width (Big5 codes).
    TUtString ToFullWidth() const;

    // With withLength a 32-bit little-endian length comes first (a failed
    // write returns 0); then the bytes without terminator. Returns the number
    // of text bytes written (0 for an empty string).
    int WriteToFile(FILE* pFile, bool bWithLength = true) const;
    // Reads the 32-bit length, then up to that many bytes; assigns (or
    // appends) them as a C string and returns the number read. A failed
    // length read or a length below 1 returns 0 and leaves the string alone.
    int ReadFromFile(FILE* pFile, bool bAppend = false);

    // Length of the longest prefix of pcText (iLength bytes) that has at most
    // iMax bytes and does not end inside a double-byte character.
    static int DoubleByteCut(const char* pcText, int iLength, int iMax);

private:
    // Ensures room for iSize bytes before the terminator, keeping the
    // contents when bKeep is set.
    void _AllocMemory(int iSize, bool bKeep);
    [[noreturn]] static void _AllocFailed();
    void _Append(const char* pcText, int iLength);
    void _Assign(const char* pcText, int iLength);
    // AssignText for every other string and text.
    TUtString& _AssignTextSlow(const char* pcText, int iLength);
    bool _Owns(const char* pc) const { return pc >= m_pcData && pc <= m_pcData + m_iLength; }
    bool _HasBuffer() const { return m_pcData != &_m_cNullPtr; }
    bool _IsInline() const { return m_pcData == m_acInline; }
    bool _OnHeap() const { return _HasBuffer() && !_IsInline(); }
    // Exchanges buffers, lengths and capacities (inline buffers by their bytes).
    void _Swap(TUtString& other) noexcept;

    // The capacity the growth rules give, whether the buffer is inline or not.
    int32_t m_iCapacity;
    int32_t m_iLength;
    // &_m_cNullPtr, m_acInline or a heap block.
    char* m_pcData;
    char m_acInline[INLINE_SIZE];

    static char _m_cNullPtr;
    static const TUtString _m_sEmpty;
};

TUtString operator+(const char* pcText, const TUtString& s);

TUtOut& operator<<(TUtOut& out, const TUtString& s);
std::ostream& operator<<(std::ostream& out, const TUtString& s);
