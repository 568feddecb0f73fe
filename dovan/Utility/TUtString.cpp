/*
 * Implements a byte string that keeps its text either in a small buffer inside the object or in a
 * heap block, always NUL-terminated, with its length stored beside it. Content changes run through
 * _AllocMemory, _Append and _Assign, which grow the buffer, handle text taken from the string's
 * own buffer, and report allocation failure. Searching, cutting and case changes can treat a byte
 * with its high bit set as the first of a two-byte character, so positions never fall between its
 * two bytes. Formatting goes through a fixed stack buffer, and the file form is an optional 4-byte
 * length followed by the raw text.
 */
#include "Utility/TUtString.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtFormat.h"
#include "Utility/TUtNumberText.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtReport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>

char TUtString::_m_cNullPtr = 0;
// The empty string that Mid returns for ranges it rejects.
const TUtString TUtString::_m_sEmpty;

namespace
{
// Up to this capacity a string grows in 16-byte steps (small strings keep
// tight buffers); beyond it by half its capacity, so long appends stay linear.
const int kLinearGrowthLimit = 4096;
// Largest length a string can hold (capacity must fit a signed 32-bit value).
const int64_t kMaxLength = INT32_MAX - 32;

// A byte with the high bit set starts a double-byte character; every double-byte walk here steps
// two bytes past it.
inline bool IsLead(char c)
{
    return (static_cast<unsigned char>(c) & 0x80) != 0;
}

inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Walks whole characters from 0 while below iLimit; returns where the walk stops.
inline int WalkChars(const char* pc, int iLimit)
{
    // Example: over 'a', a lead byte, its second byte and 'b', with iLimit 2, the walk goes 0, 1,
    // 3 and returns 3, which tells the caller that position 2 is a second byte.
    int i = 0;
    while (i < iLimit)
        i += IsLead(pc[i]) ? 2 : 1;
    return i;
}

// The search of Find on raw bytes: pcStep holds the bytes whose high bit
// decides the double-byte step (the string's own bytes, not an upper-case copy).
int FindBytes(const char* pcHay, int iHayLength, const char* pcStep, const char* pcWhat, int iWhatLength,
              int iStart, bool bDoubleByte)
{
    // An empty needle or haystack never matches, and a negative start counts as 0. The last
    // candidate start is iHayLength - iWhatLength, so a needle longer than the haystack gives -1
    // at once.
    if (iHayLength == 0 || iWhatLength == 0)
        return -1;
    int iLast = iHayLength - iWhatLength;
    int i = std::max(iStart, 0);
    while (i <= iLast)
    {
        if (std::memcmp(pcHay + i, pcWhat, iWhatLength) == 0)
            return i;
        // In double-byte mode a lead byte is stepped over together with its partner, so a match
        // never starts on a second byte.
        i += (bDoubleByte && IsLead(pcStep[i])) ? 2 : 1;
    }
    return -1;
}

// Formats printf-style into a 1024-byte buffer; a result longer than the
// limit is cut, never inside a double-byte character, and reported.
__attribute__((format(printf, 3, 0))) int FormatLimited(char (&acBuffer)[TUtString::FORMAT_MAX_LENGTH + 2],
                                                        const char* pcTitle, const char* pcFormat,
                                                        va_list args)
{
    // vsnprintf returns the full length the text would need, so a value above the limit means the
    // buffer holds only a truncated copy. A null format or an encoding error gives an empty text
    // and 0.
    int iLength = pcFormat ? std::vsnprintf(acBuffer, sizeof(acBuffer), pcFormat, args) : -1;
    if (iLength < 0)
    {
        acBuffer[0] = 0;
        return 0;
    }
    if (iLength <= TUtString::FORMAT_MAX_LENGTH)
        return iLength;
    // At this point the buffer holds FORMAT_MAX_LENGTH + 1 written bytes; DoubleByteCut places the
    // end at the limit or one byte below it.
    int iCut =
        TUtString::DoubleByteCut(acBuffer, TUtString::FORMAT_MAX_LENGTH + 1, TUtString::FORMAT_MAX_LENGTH);
    acBuffer[iCut] = 0;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "text of %d characters cut to %d",
              iLength, iCut);
    return iCut;
}
} // namespace

int TUtString::DoubleByteCut(const char* pcText, int iLength, int iMax)
{
    // A text that already fits keeps its length, and a negative length counts as 0. Otherwise
    // characters are walked up to iMax, and when a double-byte character straddles iMax the cut
    // moves one byte back. Example: iMax 4 over 'abc' followed by a lead byte at 3 walks 0, 1, 2,
    // 3, 5 and returns 3.
    if (iLength <= iMax)
        return std::max(iLength, 0);
    int i = WalkChars(pcText, iMax);
    return i > iMax ? iMax - 1 : iMax;
}

// ---- construction ----

TUtString::TUtString(const char* pcText) : TUtString()
{
    // strnlen stops the scan at kMaxLength, so a longer or unterminated text is taken only up to
    // that length; a null pointer leaves the string empty.
    if (pcText)
        _Assign(pcText, static_cast<int>(strnlen(pcText, kMaxLength)));
}

TUtString::TUtString(const TUtString& other) : TUtString()
{
    _Assign(other.m_pcData, other.m_iLength);
}

TUtString::TUtString(TUtString&& other) noexcept : TUtString()
{
    // Through the swap, the moved-from string takes over this fresh string's empty state.
    _Swap(other);
}

TUtString::TUtString(const std::string& sText) : TUtString()
{
    // The length is clamped to kMaxLength before the narrowing cast, so a longer std::string is
    // cut instead of wrapping to a negative int.
    _Assign(sText.data(), static_cast<int>(std::min<size_t>(sText.size(), kMaxLength)));
}

TUtString::TUtString(const char* pcText, int iReserve) : TUtString()
{
    int iLength = pcText ? static_cast<int>(strnlen(pcText, kMaxLength)) : 0;
    // Reserving first means _Assign finds the capacity already there, and appends up to iReserve
    // need no further allocation.
    _AllocMemory(std::max(iLength, iReserve), false);
    _Assign(pcText, iLength);
}

TUtString::TUtString(char c) : TUtString()
{
    _Append(&c, 1);
}

TUtString::TUtString(int iValue, int iWidth) : TUtString(TUtZeroPadded(TUtDecimalText(iValue), iWidth)) {}

TUtString::TUtString(float fValue, const char* pcFormat)
    : TUtString(TUtFloatText(fValue, pcFormat ? pcFormat : "%f"))
{
}

TUtString::~TUtString()
{
    // Only a heap block is freed; the inline buffer is part of the object.
    if (_OnHeap())
        std::free(m_pcData);
}

void TUtString::_Swap(TUtString& other) noexcept
{
    // Inline buffers are copied instead of having their pointers swapped, because an inline
    // string's m_pcData points into its own object; swapping only the pointers would leave each
    // string reading the other's storage. Our own inline bytes are saved first because they are
    // overwritten before they reach the other string.
    char acMine[INLINE_SIZE];
    const bool bMineInline = _IsInline(), bTheirsInline = other._IsInline();
    char* pcMine = m_pcData;
    if (bMineInline)
        std::memcpy(acMine, m_acInline, sizeof(acMine));
    if (bTheirsInline)
    {
        std::memcpy(m_acInline, other.m_acInline, sizeof(m_acInline));
        m_pcData = m_acInline;
    }
    else
        m_pcData = other.m_pcData;
    if (bMineInline)
    {
        std::memcpy(other.m_acInline, acMine, sizeof(acMine));
        other.m_pcData = other.m_acInline;
    }
    else
        other.m_pcData = pcMine;
    std::swap(m_iCapacity, other.m_iCapacity);
    std::swap(m_iLength, other.m_iLength);
}

// ---- growth ----

void TUtString::_AllocFailed()
{
    // The failure is shown to the user, not only logged, before the assertion.
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TUtString::_AllocMemory() error !",
              "can't allocate memory any more !");
    TUtAssert("0");
}

void TUtString::_AllocMemory(int iSize, bool bKeep)
{
    // A request that the current capacity already covers does nothing. Capacity counts the
    // terminator, so an iSize equal to the capacity still grows.
    if (iSize <= 0 || iSize < m_iCapacity)
        return;
    if (iSize > kMaxLength)
        _AllocFailed();
    int64_t iCapacity;
    // The first buffer is exact: iSize bytes plus the terminator. Later growth rounds up past
    // iSize to a multiple of 16, so 20 gives 32 and 32 gives 48. From kLinearGrowthLimit on, the
    // new capacity is at least one and a half times the old one, rounded up to 16, so 8192 becomes
    // 12288. The result never exceeds kMaxLength + 1.
    if (m_iCapacity == 0)
        iCapacity = static_cast<int64_t>(iSize) + 1;
    else
    {
        iCapacity = (static_cast<int64_t>(iSize) / 16 + 1) * 16;
        if (iSize >= kLinearGrowthLimit)
            iCapacity =
                std::max<int64_t>(iCapacity, (static_cast<int64_t>(m_iCapacity) * 3 / 2 + 15) / 16 * 16);
        iCapacity = std::min<int64_t>(iCapacity, kMaxLength + 1);
    }

    // The text is kept only when the caller asks for it, a buffer exists and the text fits the new
    // size; in every other case the string comes out empty.
    const bool bKeepText = bKeep && _HasBuffer() && m_iLength < iSize;
    // A heap string never moves back into the inline buffer, so this path applies only before the
    // first heap allocation.
    if (iCapacity <= INLINE_SIZE && !_OnHeap())
    {
        // The buffer inside the string holds it: nothing to allocate.
        if (!bKeepText)
        {
            m_iLength = 0;
            m_acInline[0] = 0;
        }
        m_pcData = m_acInline;
        m_iCapacity = static_cast<int32_t>(iCapacity);
        return;
    }
    char* pcNew;
    if (bKeepText && _OnHeap())
    {
        // realloc keeps the contents and may extend the block in place.
        pcNew = static_cast<char*>(std::realloc(m_pcData, static_cast<size_t>(iCapacity)));
        if (!pcNew)
            _AllocFailed();
    }
    else
    {
        pcNew = static_cast<char*>(std::malloc(static_cast<size_t>(iCapacity)));
        if (!pcNew)
            _AllocFailed();
        // Leaving the inline buffer, or discarding the text, takes a fresh block; any old heap
        // block is freed only after the copy.
        if (bKeepText)
            std::memcpy(pcNew, m_pcData, static_cast<size_t>(m_iLength) + 1);
        else
        {
            pcNew[0] = 0;
            m_iLength = 0;
        }
        if (_OnHeap())
            std::free(m_pcData);
    }
    m_pcData = pcNew;
    m_iCapacity = static_cast<int32_t>(iCapacity);
}

void TUtString::_Append(const char* pcText, int iLength)
{
    if (iLength <= 0)
        return;
    // The sum is taken in 64 bits, so two large lengths cannot wrap around.
    int64_t iNewLength = static_cast<int64_t>(m_iLength) + iLength;
    if (iNewLength > kMaxLength)
        iNewLength = kMaxLength + 1; // fails in _AllocMemory
    // The text may lie in our own buffer (self-append): keep its offset.
    bool bOwn = _HasBuffer() && _Owns(pcText);
    ptrdiff_t iOffset = pcText - m_pcData;
    // Growth can move the buffer, through realloc or from inline storage to the heap, so the
    // source pointer is rebuilt from the saved offset afterwards.
    _AllocMemory(static_cast<int>(iNewLength), true);
    if (bOwn)
        pcText = m_pcData + iOffset;
    std::memmove(m_pcData + m_iLength, pcText, static_cast<size_t>(iLength));
    m_iLength += iLength;
    // The terminator is rewritten after every append, so the buffer always ends with a NUL at
    // m_iLength.
    m_pcData[m_iLength] = 0;
}

void TUtString::_Assign(const char* pcText, int iLength)
{
    // A zero or negative length empties the string but keeps its buffer.
    if (iLength <= 0)
    {
        Empty();
        return;
    }
    // A text from our own buffer is shorter than the buffer: no growth.
    if (!(_HasBuffer() && _Owns(pcText)))
        _AllocMemory(iLength, false);
    // Skipping growth also matters because _AllocMemory with bKeep false empties the string and
    // would lose a source that lies inside it; memmove then handles the overlap.
    std::memmove(m_pcData, pcText, static_cast<size_t>(iLength));
    m_iLength = iLength;
    m_pcData[m_iLength] = 0;
}

// ---- access and comparison ----

char TUtString::GetAt(int iIndex) const
{
    // An index out of range, negative included, reads as 0 instead of failing.
    return iIndex < 0 || iIndex >= m_iLength ? 0 : m_pcData[iIndex];
}

bool TUtString::operator==(const TUtString& other) const
{
    // Lengths are compared first, so strings of different length never reach memcmp; zero bytes
    // inside the text take part in the comparison.
    return this == &other ||
           (m_iLength == other.m_iLength && std::memcmp(m_pcData, other.m_pcData, m_iLength) == 0);
}

bool TUtString::operator==(const char* pcText) const
{
    if (!pcText)
        return false;
    // strnlen stops at m_iLength + 1, so a long C string is scanned only as far as needed to see
    // that its length differs. A null pointer equals nothing, not even an empty string.
    size_t iLength = strnlen(pcText, static_cast<size_t>(m_iLength) + 1);
    return iLength == static_cast<size_t>(m_iLength) && std::memcmp(m_pcData, pcText, iLength) == 0;
}

bool TUtString::operator==(char c) const
{
    return m_iLength == 1 && m_pcData[0] == c;
}

bool TUtString::operator<(const TUtString& other) const
{
    if (this == &other)
        return false;
    int iCommon = std::min(m_iLength, other.m_iLength);
    int iOrder = std::memcmp(m_pcData, other.m_pcData, iCommon); // unsigned bytes
    // When one string is a prefix of the other, the shorter one comes first, e.g. 'ab' < 'abc'.
    return iOrder != 0 ? iOrder < 0 : m_iLength < other.m_iLength;
}

bool TUtString::IsNumber() const
{
    if (m_iLength == 0)
        return false;
    // Accepts leading spaces, an optional sign and a digit, then only digits, spaces and at most
    // one dot, with the NUL terminator ending the scan. Examples: ' -12.5' and '1 2' pass; '.5',
    // '1.2.3' and '1e3' do not.
    const char* pc = m_pcData;
    while (*pc == ' ')
        ++pc;
    if (*pc == '+' || *pc == '-')
        ++pc;
    if (!IsDecimalDigit(*pc))
        return false;
    bool bDot = false;
    for (; *pc; ++pc)
    {
        if (*pc == '.')
        {
            if (bDot)
                return false;
            bDot = true;
        }
        else if (!IsDecimalDigit(*pc) && *pc != ' ')
            return false;
    }
    return true;
}

// ---- assignment and concatenation ----

TUtString& TUtString::operator=(const TUtString& other)
{
    // Self-assignment is skipped; otherwise the existing buffer is reused whenever it is large
    // enough.
    if (this != &other)
        _Assign(other.m_pcData, other.m_iLength);
    return *this;
}

TUtString& TUtString::operator=(TUtString&& other) noexcept
{
    // A buffer that holds the text is kept, as for any assignment; otherwise
    // the other's buffer is taken rather than copied.
    if (m_iCapacity > other.m_iLength || this == &other)
    {
        if (this != &other)
            _Assign(other.m_pcData, other.m_iLength);
        return *this;
    }
    // The swap happens only when our capacity, which counts the terminator, cannot hold the
    // other's text; the moved-from string then gets our old buffer and text.
    _Swap(other);
    return *this;
}

TUtString& TUtString::operator=(const char* pcText)
{
    _Assign(pcText, pcText ? static_cast<int>(strnlen(pcText, kMaxLength)) : 0);
    return *this;
}

TUtString& TUtString::_AssignTextSlow(const char* pcText, int iLength)
{
    int n = 0;
    if (pcText && iLength > 0)
    {
        // The text stops at the first zero byte within iLength, so n counts only the bytes before
        // it.
        const void* pZero = std::memchr(pcText, 0, static_cast<size_t>(iLength));
        n = pZero ? static_cast<int>(static_cast<const char*>(pZero) - pcText) : iLength;
    }
    // A string without a buffer (a fresh table cell) gets exactly n + 1 bytes,
    // as _AllocMemory gives it, without the general path's checks; a short
    // text goes into the string's own buffer.
    if (n > 0 && n < 4096 && !_HasBuffer())
    {
        // Anything outside this path, including n of 0 or n of 4096 and more, goes through
        // _Assign, where an empty text only empties the string.
        char* pcNew = m_acInline;
        if (n + 1 > INLINE_SIZE)
        {
            pcNew = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
            if (!pcNew)
                _AllocFailed();
        }
        std::memcpy(pcNew, pcText, static_cast<size_t>(n));
        pcNew[n] = 0;
        m_pcData = pcNew;
        m_iCapacity = n + 1;
        m_iLength = n;
        return *this;
    }
    _Assign(pcText, n);
    return *this;
}

TUtString& TUtString::operator+=(const TUtString& other)
{
    // Appending a string to itself works, because _Append rebuilds the source pointer after
    // growing.
    _Append(other.m_pcData, other.m_iLength);
    return *this;
}

TUtString& TUtString::operator+=(const char* pcText)
{
    if (pcText)
        _Append(pcText, static_cast<int>(strnlen(pcText, kMaxLength)));
    return *this;
}

TUtString TUtString::operator+(char c) const
{
    TUtString result;
    // The full length is reserved first, so the appends that follow cause no further allocation.
    result._AllocMemory(m_iLength + 1, false);
    result._Append(m_pcData, m_iLength);
    result._Append(&c, 1);
    return result;
}

TUtString TUtString::operator+(const TUtString& other) const
{
    TUtString result;
    // As in the char form, one allocation of the combined length serves both appends.
    result._AllocMemory(m_iLength + other.m_iLength, false);
    result._Append(m_pcData, m_iLength);
    result._Append(other.m_pcData, other.m_iLength);
    return result;
}

TUtString TUtString::operator+(const char* pcText) const
{
    // The text is first turned into a temporary string, so a null pointer acts as an empty text.
    return *this + TUtString(pcText);
}

TUtString operator+(const char* pcText, const TUtString& s)
{
    return TUtString(pcText) + s;
}

void TUtString::Insert(int iPosition, const TUtString& other)
{
    if (other.m_iLength == 0)
        return;
    // Inserting a string into itself goes through a copy, because the growth and the shift below
    // would change the bytes being inserted.
    if (&other == this)
    {
        TUtString copy(other);
        Insert(iPosition, copy);
        return;
    }
    // The position is clamped to 0..length, so an insert out of range lands at one end.
    iPosition = std::min(std::max(iPosition, 0), m_iLength);
    int iTail = m_iLength - iPosition;
    int iInserted = other.m_iLength;
    // Example: inserting 'cd' at 2 into 'abef' appends to give 'abefcd', moves 'ef' right to give
    // 'abefef', then copies 'cd' in to give 'abcdef'.
    _Append(other.m_pcData, iInserted); // grows; the bytes are moved into place below
    std::memmove(m_pcData + iPosition + iInserted, m_pcData + iPosition, static_cast<size_t>(iTail));
    std::memcpy(m_pcData + iPosition, other.m_pcData, static_cast<size_t>(iInserted));
}

void TUtString::Empty()
{
    // A string without a buffer has nothing to clear; a buffer is kept and only its text is
    // dropped.
    if (_HasBuffer())
    {
        m_iLength = 0;
        m_pcData[0] = 0;
    }
}

void TUtString::CopyTo(char* pcDestination) const
{
    // The terminator is copied too, so the destination needs at least GetLength() + 1 bytes.
    if (pcDestination)
        std::memcpy(pcDestination, m_pcData, static_cast<size_t>(m_iLength) + 1);
}

// ---- search and editing ----

int TUtString::Find(const TUtString& what, bool bCaseSensitive, int iStart, bool bDoubleByte) const
{
    if (bCaseSensitive)
        return FindBytes(m_pcData, m_iLength, m_pcData, what.m_pcData, what.m_iLength, iStart, bDoubleByte);
    // The upper-case copies keep the same length and byte positions, since only ASCII letters
    // change, so a hit in them is a valid position in this string.
    TUtString sUpper = GetUpper(), sWhatUpper = what.GetUpper();
    return FindBytes(sUpper.m_pcData, m_iLength, m_pcData, sWhatUpper.m_pcData, what.m_iLength, iStart,
                     bDoubleByte);
}

int TUtString::FindChar(char c, int iStart, bool bBackwards) const
{
    int iStep = bBackwards ? -1 : 1;
    // A start outside 0..length-1 finds nothing; searching backwards, the scan runs from iStart
    // down to 0.
    for (int i = iStart; i >= 0 && i < m_iLength; i += iStep)
    {
        if (m_pcData[i] == c)
            return i;
    }
    return -1;
}

TUtString TUtString::Mid(int iStart, int iCount, bool bDoubleByte) const
{
    // The whole range must lie inside the string: a negative start, a count below 1 or a range
    // past the end gives an empty result, not a clamped one.
    if (iStart < 0 || iStart >= m_iLength || iCount < 1 || static_cast<int64_t>(iStart) + iCount > m_iLength)
        return _m_sEmpty;
    if (bDoubleByte)
    {
        // Example: over 'a', a lead byte, its second byte and 'b', with iStart 2, the walk returns
        // 3, so the start moves to the character after the split one.
        int i = WalkChars(m_pcData, iStart);
        if (i > iStart)
        {
            // The start falls on a second byte.
            if (++iStart >= m_iLength)
                return _m_sEmpty;
        }
        iCount = std::min(iCount, m_iLength - iStart);
        while (i < iStart + iCount)
            i += IsLead(m_pcData[i]) ? 2 : 1;
        // If the last character straddles the end, one byte is dropped from the count so that
        // character is left out.
        if (i > iStart + iCount && --iCount < 1)
            return _m_sEmpty;
    }
    iCount = std::min(iCount, m_iLength - iStart);
    TUtString result;
    result._Assign(m_pcData + iStart, iCount);
    return result;
}

void TUtString::CutLeft(int n, bool bDoubleByte)
{
    if (n <= 0)
        return;
    if (n >= m_iLength)
    {
        Empty();
        return;
    }
    // When the cut falls on a second byte, one more byte is removed, so the result never starts
    // inside a character.
    if (bDoubleByte && WalkChars(m_pcData, n) > n && ++n >= m_iLength)
    {
        Empty();
        return;
    }
    // The tail moves together with its terminator, and the buffer keeps its capacity.
    std::memmove(m_pcData, m_pcData + n, static_cast<size_t>(m_iLength - n) + 1);
    m_iLength -= n;
}

void TUtString::CutRight(int n, bool bDoubleByte)
{
    if (n <= 0)
        return;
    if (n >= m_iLength)
    {
        Empty();
        return;
    }
    int iLength = m_iLength - n;
    // DoubleByteCut moves the end one byte lower when it would split a character.
    if (bDoubleByte)
        iLength = DoubleByteCut(m_pcData, m_iLength, iLength);
    m_iLength = iLength;
    m_pcData[m_iLength] = 0;
}

int TUtString::Replace(const TUtString& what, const TUtString& with, bool bCaseSensitive)
{
    // An empty string or an empty pattern finds nothing and returns 0.
    if (what.m_iLength == 0 || m_iLength == 0)
        return 0;
    // Upper-case copies are made once, not per occurrence.
    TUtString sHay, sWhat;
    const char* pcHay = m_pcData;
    const char* pcWhat = what.m_pcData;
    if (!bCaseSensitive)
    {
        sHay = GetUpper();
        sWhat = what.GetUpper();
        pcHay = sHay.m_pcData;
        pcWhat = sWhat.m_pcData;
    }
    TUtString result;
    int iCount = 0, iPos = 0, iHit;
    int iWhat = what.m_iLength;
    // Matches are found left to right without overlap, and the search resumes after each one; e.g.
    // in 'aaaa', replacing 'aa' with 'b' gives 'bb' and returns 2. The search here never takes
    // double-byte steps.
    while ((iHit = FindBytes(pcHay, m_iLength, m_pcData, pcWhat, iWhat, iPos, false)) >= 0)
    {
        result._Append(m_pcData + iPos, iHit - iPos);
        result += with;
        ++iCount;
        iPos = iHit + iWhat;
    }
    // With no match, the string is left exactly as it was.
    if (iCount == 0)
        return 0;
    result._Append(m_pcData + iPos, m_iLength - iPos);
    *this = result; // keeps our buffer when it is large enough
    return iCount;
}

int TUtString::ReplaceChar(char cFrom, char cTo)
{
    int iCount = 0;
    for (int i = 0; i < m_iLength; ++i)
    {
        if (m_pcData[i] == cFrom)
        {
            m_pcData[i] = cTo;
            ++iCount;
        }
    }
    return iCount;
}

TUtString& TUtString::RemoveFirst(const TUtString& what)
{
    int iWhat = what.m_iLength;
    // This is a case-sensitive byte search from position 0; an empty pattern finds nothing and
    // leaves the string unchanged.
    int iPos = Find(what, true, 0, false);
    if (iPos >= 0)
    {
        std::memmove(m_pcData + iPos, m_pcData + iPos + iWhat,
                     static_cast<size_t>(m_iLength - iPos - iWhat) + 1);
        m_iLength -= iWhat;
    }
    return *this;
}

namespace
{
// Changes the ASCII letters from cFirst to cLast by iDelta, skipping
// double-byte characters (and a zero byte with the byte after it).
int ChangeCase(char* pc, int iLength, char cFirst, char cLast, int iDelta)
{
    int iCount = 0;
    for (int i = 0; i < iLength; ++i)
    {
        char c = pc[i];
        if (c == 0 || IsLead(c))
            ++i;
        else if (c >= cFirst && c <= cLast)
        {
            pc[i] = static_cast<char>(c + iDelta);
            ++iCount;
        }
    }
    return iCount;
}
} // namespace

int TUtString::MakeUpper()
{
    // Returns how many letters were changed; MakeLower counts the same way.
    return ChangeCase(m_pcData, m_iLength, 'a', 'z', -0x20);
}

int TUtString::MakeLower()
{
    return ChangeCase(m_pcData, m_iLength, 'A', 'Z', 0x20);
}

TUtString TUtString::GetUpper() const
{
    TUtString result(*this);
    result.MakeUpper();
    return result;
}

TUtString TUtString::GetLower() const
{
    TUtString result(*this);
    result.MakeLower();
    return result;
}

void TUtString::Reverse()
{
    // Bytes are reversed one by one, without regard to double-byte characters.
    std::reverse(m_pcData, m_pcData + m_iLength);
}

// ---- conversion ----

int32_t TUtString::ToInt() const
{
    // The length is passed in, so parsing stays within the string's own bytes; ToInt64 and ToFloat
    // do the same.
    return TUtTextToInt32(m_pcData, static_cast<size_t>(m_iLength));
}

int64_t TUtString::ToInt64() const
{
    return TUtTextToInt64(m_pcData, static_cast<size_t>(m_iLength));
}

float TUtString::ToFloat() const
{
    return TUtTextToFloat(m_pcData, static_cast<size_t>(m_iLength));
}

int TUtString::Format(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    int iLength = FormatV(pcFormat, args);
    va_end(args);
    return iLength;
}

int TUtString::AppendFormat(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    int iLength = AppendFormatV(pcFormat, args);
    va_end(args);
    return iLength;
}

int TUtString::FormatV(const char* pcFormat, va_list args)
{
    char acBuffer[FORMAT_MAX_LENGTH + 2];
    // The stack buffer keeps the result within FORMAT_MAX_LENGTH. The returned length is the one
    // after any cut, and the text replaces the current contents.
    int iLength = FormatLimited(acBuffer, "TUtString::Format()", pcFormat, args);
    _Assign(acBuffer, iLength);
    return iLength;
}

int TUtString::AppendFormatV(const char* pcFormat, va_list args)
{
    char acBuffer[FORMAT_MAX_LENGTH + 2];
    // Works like FormatV, except that the cut text is appended to the current contents.
    int iLength = FormatLimited(acBuffer, "TUtString::AppendFormat()", pcFormat, args);
    _Append(acBuffer, iLength);
    return iLength;
}

void TUtString::XorKey(const TUtString& key)
{
    if (m_iLength == 0 || key.m_iLength == 0)
        return;
    // When the key is this same string it would change while being used, hence the copy.
    if (&key == this)
    {
        TUtString copy(key);
        XorKey(copy);
        return;
    }
    // The key is applied starting at its middle byte and wraps to its start: with a 5-byte key the
    // bytes used are 2, 3, 4, 0, 1, 2 and so on. Applying the same key twice restores the text,
    // since XOR undoes itself, and the length stays the same even where a byte becomes zero.
    int k = key.m_iLength / 2;
    for (int i = 0; i < m_iLength; ++i)
    {
        m_pcData[i] = static_cast<char>(m_pcData[i] ^ key.m_pcData[k]);
        if (++k == key.m_iLength)
            k = 0;
    }
}

TUtString TUtString::ToFullWidth() const
{
    TUtString result;
    for (int i = 0; i < m_iLength; ++i)
    {
        char c = m_pcData[i];
        // Digits, ASCII letters, space, '-' and '+' each map to a two-byte code written high byte
        // first. Other bytes are copied as they are, with a lead byte and its partner kept
        // together.
        int iCode = 0;
        if (IsDecimalDigit(c))
            iCode = 0xA2AF + (c - '0');
        else if (c >= 'A' && c <= 'Z')
            iCode = 0xA2CF + (c - 'A');
        else if (c >= 'a' && c <= 'v')
            iCode = 0xA2E9 + (c - 'a');
        else if (c >= 'w' && c <= 'z')
            iCode = 0xA340 + (c - 'w');
        else if (c == ' ')
            iCode = 0xA140;
        else if (c == '-')
            iCode = 0xA277;
        else if (c == '+')
            iCode = 0xA1CF;

        if (iCode)
        {
            result += static_cast<char>(iCode >> 8);
            result += static_cast<char>(iCode & 0xFF);
        }
        else if (IsLead(c) && i + 1 < m_iLength)
        {
            // A lead byte at the very end has no partner and goes to the else branch, which copies
            // it alone.
            result._Append(m_pcData + i, 2);
            ++i;
        }
        else
            result += c;
    }
    return result;
}

// ---- file form ----

int TUtString::WriteToFile(FILE* pFile, bool bWithLength) const
{
    if (!pFile)
        return 0;
    // The optional prefix is the length in 4 bytes as TUtPutU32 writes it, the form that
    // ReadFromFile reads back.
    if (bWithLength)
    {
        uint32_t uLength = static_cast<uint32_t>(m_iLength);
        unsigned char acLength[4];
        TUtPutU32(acLength, uLength);
        if (std::fwrite(acLength, sizeof(acLength), 1, pFile) != 1)
            return 0;
    }
    // The return value counts text bytes only, so an empty string writes at most the prefix and
    // returns 0.
    if (m_iLength == 0)
        return 0;
    TUT_ASSERT(_HasBuffer());
    return static_cast<int>(std::fwrite(m_pcData, 1, static_cast<size_t>(m_iLength), pFile));
}

int TUtString::ReadFromFile(FILE* pFile, bool bAppend)
{
    if (!pFile)
        return 0;
    unsigned char acLength[4];
    if (std::fread(acLength, sizeof(acLength), 1, pFile) != 1)
        return 0;
    int32_t iLength = static_cast<int32_t>(TUtGetU32(acLength));
    // A zero or negative length, including a stored value of 2^31 or more that reads as negative,
    // returns 0 and leaves the string unchanged.
    if (iLength < 1)
        return 0;
    // The length comes from the file: read in pieces, so that memory follows
    // the bytes actually there, not the length claimed.
    std::string sBytes;
    char acPiece[65536];
    while (static_cast<int64_t>(sBytes.size()) < iLength)
    {
        size_t iWant = std::min(sizeof(acPiece), static_cast<size_t>(iLength) - sBytes.size());
        size_t iGot = std::fread(acPiece, 1, iWant, pFile);
        sBytes.append(acPiece, iGot);
        // A short read ends the loop; e.g. a prefix of 10 with only 6 bytes left in the file
        // yields 6 bytes.
        if (iGot < iWant)
            break;
    }
    // The text ends at the first zero byte, while the return value counts all bytes read, so the
    // two can differ.
    int iText = static_cast<int>(strnlen(sBytes.data(), sBytes.size()));
    if (bAppend)
        _Append(sBytes.data(), iText);
    else
        _Assign(sBytes.data(), iText);
    return static_cast<int>(sBytes.size());
}

// ---- output ----

TUtOut& operator<<(TUtOut& out, const TUtString& s)
{
    return out << s.GetBuffer();
}

std::ostream& operator<<(std::ostream& out, const TUtString& s)
{
    // Exactly GetLength() bytes are written, so zero bytes inside the text are written as well.
    return out.write(s.GetBuffer(), s.GetLength());
}
