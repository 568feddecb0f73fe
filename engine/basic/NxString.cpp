/*
 * Implements the engine's two strings on one template: narrow String over GBK bytes and wide
 * WString over UTF-16 units. Alongside them it provides whole-file loading and saving, conversion
 * between the two through iconv, and path splitting. Each string keeps its text terminated and
 * sized by m_uLength, in inline storage until Reserve moves it to a heap buffer. Operations that
 * walk characters follow the pair rules of StringUnit, so they keep two-unit characters whole and
 * never read a second unit as a letter or a separator. Conversions reuse per-thread iconv
 * descriptors and buffers.
 */
#include "basic/NxString.h"

#include "basic/NxFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
namespace Detail
{
// Files above this size are not read into a string.
static const uint64_t MAX_FILE_UNITS = 0x7FFFFFF0u;

// Counts units up to the terminator; a null text has length 0.
template <typename Derived, typename C> uint32_t StringBase<Derived, C>::TextLength(const C* pcText)
{
    uint32_t n = 0;
    if (pcText)
        while (pcText[n])
            ++n;
    return n;
}

// Makes room for uUnits plus the terminator. Nothing moves when the inline store or the current
// heap buffer is already big enough. Otherwise the capacity at least doubles, e.g. capacity 40 and
// a need of 45 give 80. The copy includes the terminator, so the text stays valid while the old
// buffer is freed.
template <typename Derived, typename C> void StringBase<Derived, C>::Reserve(uint32_t uUnits)
{
    if (uUnits == 0)
        return;
    uint64_t uNeed = uint64_t(uUnits) + 1;
    if (uNeed <= m_uCapacity || uNeed <= INLINE_UNITS)
        return;
    uint64_t uNew = uint64_t(m_uCapacity) * 2;
    if (uNew < uNeed)
        uNew = uNeed;
    if (uNew > 0xFFFFFFFFu)
        uNew = 0xFFFFFFFFu;
    C* pcNew = new C[uNew];
    std::memcpy(pcNew, c_str(), (size_t(m_uLength) + 1) * sizeof(C));
    delete[] m_pcHeap;
    m_pcHeap = pcNew;
    m_uCapacity = uint32_t(uNew);
}

// The new units are left unset for the caller to fill, as LoadFromFile does.
template <typename Derived, typename C> C* StringBase<Derived, C>::SetLength(uint32_t uUnits)
{
    Reserve(uUnits);
    m_uLength = uUnits;
    Buffer()[uUnits] = 0;
    return Buffer();
}

template <typename Derived, typename C> void StringBase<Derived, C>::Clear()
{
    m_uLength = 0;
    Buffer()[0] = 0;
}

// Unlike Clear, this gives back the heap buffer and returns to inline storage.
template <typename Derived, typename C> void StringBase<Derived, C>::Free()
{
    delete[] m_pcHeap;
    m_pcHeap = nullptr;
    m_uCapacity = 0;
    m_uLength = 0;
    m_acInline[0] = 0;
}

template <typename Derived, typename C> void StringBase<Derived, C>::Assign(const C* pcText, uint32_t uUnits)
{
    const C* pcOwn = c_str();
    // The text may point into this string's own buffer, which Clear and a heap move would
    // overwrite, so it is copied aside first.
    if (uUnits && pcText >= pcOwn && pcText < pcOwn + m_uLength + 1)
    {
        // A part of this string: keep it out of the way while the buffer changes.
        std::unique_ptr<C[]> copy(new C[uUnits]);
        std::memcpy(copy.get(), pcText, uUnits * sizeof(C));
        Clear();
        Append(copy.get(), uUnits);
        return;
    }
    Clear();
    Append(pcText, uUnits);
}

template <typename Derived, typename C>
Derived& StringBase<Derived, C>::Append(const C* pcText, uint32_t uUnits)
{
    // A null text or zero units changes nothing.
    if (!pcText || uUnits == 0)
        return static_cast<Derived&>(*this);
    const C* pcOwn = c_str();
    // A source inside this string is recorded as an offset, because Reserve may move the buffer.
    // The pointer is rebuilt after Reserve, and memmove allows the overlap.
    bool bOwn = pcText >= pcOwn && pcText < pcOwn + m_uLength + 1;
    size_t uOffset = bOwn ? size_t(pcText - pcOwn) : 0;
    uint64_t uTotal = uint64_t(m_uLength) + uUnits;
    // A total that would reach the 32-bit limit is refused as a whole, leaving the string as it
    // was.
    if (uTotal >= 0xFFFFFFFFu)
        return static_cast<Derived&>(*this); // beyond what a string can hold
    Reserve(uint32_t(uTotal));
    if (bOwn)
        pcText = c_str() + uOffset;
    std::memmove(Buffer() + m_uLength, pcText, uUnits * sizeof(C));
    m_uLength = uint32_t(uTotal);
    Buffer()[m_uLength] = 0;
    return static_cast<Derived&>(*this);
}

template <typename Derived, typename C> Derived& StringBase<Derived, C>::Append(const C* pcText)
{
    return Append(pcText, TextLength(pcText));
}

template <typename Derived, typename C> Derived& StringBase<Derived, C>::Append(const Derived& other)
{
    return Append(other.c_str(), other.IsEmpty() ? 0 : other.m_uLength);
}

template <typename Derived, typename C> Derived& StringBase<Derived, C>::AppendChar(C ch)
{
    // A zero unit would end the text early, so it is not appended.
    if (ch == 0)
        return static_cast<Derived&>(*this);
    return Append(&ch, 1);
}

// No-case comparison of units: ASCII letters fold, except the second unit of a
// two-unit character (a GBK trail byte may fall on a letter), which compares
// exactly. The pair state follows the first text; both texts agree on it up to
// the first difference, since the lead units must be equal.
template <typename C> class NoCaseUnits
{
public:
    typedef typename StringUnit<C>::Unsigned U;
    explicit NoCaseUnits(bool bStartsInPair = false) : m_bExact(bStartsInPair) {}
    bool Equal(C a, C b)
    {
        U ua = U(a), ub = U(b);
        // Compares the two units, then records whether the next unit is the second unit of a pair.
        // Only a lead met in folding mode starts a pair, so the unit after a second unit is folded
        // again.
        bool bSame = m_bExact ? ua == ub : ToLowerAscii(ua) == ToLowerAscii(ub);
        m_bExact = !m_bExact && StringUnit<C>::IsPairLead(ua);
        return bSame;
    }

private:
    bool m_bExact;
};

// Runs all n units through one NoCaseUnits, so the pair state carries from unit to unit.
// bStartsInPair says that the first unit is itself a second unit.
template <typename C> static bool UnitsEqualNoCase(const C* a, const C* b, uint32_t n, bool bStartsInPair)
{
    NoCaseUnits<C> units(bStartsInPair);
    for (uint32_t i = 0; i < n; ++i)
        if (!units.Equal(a[i], b[i]))
            return false;
    return true;
}

// Whether the unit at i is the second unit of a two-unit character.
template <typename C> static bool IsSecondUnit(const C* p, uint32_t i)
{
    // Walks from the start, because a unit alone cannot tell whether it ends a pair; the cost
    // grows with i.
    bool bSecond = false;
    for (uint32_t k = 0; k < i; ++k)
        bSecond = !bSecond && StringUnit<C>::IsPairLead(typename StringUnit<C>::Unsigned(p[k]));
    return bSecond;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::EqualsNoCase(const Derived& other) const
{
    // Texts of different lengths are never equal, and testing the lengths first spares the unit
    // walk.
    if (m_uLength != other.m_uLength)
        return false;
    return UnitsEqualNoCase(c_str(), other.c_str(), m_uLength, false);
}

// Orders by unsigned unit values, so GBK bytes above 0x7F sort after ASCII. A text that is a
// prefix of the other sorts first, because its terminator is the smaller unit: "ab" against "abc"
// meets 0 against 'c' and returns -1.
template <typename Derived, typename C> int StringBase<Derived, C>::Compare(const Derived& other) const
{
    typedef typename StringUnit<C>::Unsigned U;
    const C* a = c_str();
    const C* b = other.c_str();
    for (;; ++a, ++b)
    {
        U ua = U(*a), ub = U(*b);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (ua == 0)
            return 0;
    }
}

template <typename Derived, typename C> bool StringBase<Derived, C>::IsEqualNoCase(const C* pcText) const
{
    // A null text counts as empty, so an empty string equals both null and "".
    bool bTextEmpty = !pcText || !*pcText;
    if (IsEmpty())
        return bTextEmpty;
    if (bTextEmpty)
        return false;
    const C* a = c_str();
    NoCaseUnits<C> units;
    // Walks both texts together until a difference or the shared terminator. A terminator against
    // any other unit is a difference, so texts of unequal length fail.
    for (;; ++a, ++pcText)
    {
        if (!units.Equal(*a, *pcText))
            return false;
        if (*a == 0)
            return true;
    }
}

template <typename Derived, typename C> bool StringBase<Derived, C>::StartsWithNoCase(const C* pcText) const
{
    // An empty prefix gives false, not true.
    if (IsEmpty() || !pcText || !*pcText)
        return false;
    uint32_t n = TextLength(pcText);
    if (n > m_uLength)
        return false;
    return UnitsEqualNoCase(c_str(), pcText, n, false);
}

template <typename Derived, typename C> bool StringBase<Derived, C>::EndsWithNoCase(const C* pcText) const
{
    if (IsEmpty() || !pcText || !*pcText)
        return false;
    uint32_t n = TextLength(pcText);
    if (n > m_uLength)
        return false;
    // The suffix may start on the second unit of a pair, so the comparison starts in the state the
    // text has at that point.
    return UnitsEqualNoCase(c_str() + (m_uLength - n), pcText, n, IsSecondUnit(c_str(), m_uLength - n));
}

template <typename Derived, typename C> uint32_t StringBase<Derived, C>::CharUnitsAt(uint32_t i) const
{
    const C* p = c_str();
    // Returns two units only when a lead is followed, within the text, by a valid trail. A lead at
    // the end, or before a unit that is not a trail, counts as one unit.
    if (uint64_t(i) + 1 < m_uLength && StringUnit<C>::IsPairLead(typename StringUnit<C>::Unsigned(p[i])) &&
        StringUnit<C>::IsPairTrail(typename StringUnit<C>::Unsigned(p[i + 1])))
        return 2;
    return 1;
}

template <typename Derived, typename C>
uint32_t StringBase<Derived, C>::WholeCharEnd(uint32_t a, uint32_t b) const
{
    // Steps by whole characters from a and stops before one that would cross b. E.g. for the units
    // x, lead, trail with a = 0, b = 2 ends at 1, which leaves the pair out, while b = 3 ends at
    // 3.
    uint32_t i = a;
    while (i < b)
    {
        uint32_t n = CharUnitsAt(i);
        if (i + n > b)
            break;
        i += n;
    }
    return i;
}

template <typename Derived, typename C>
void StringBase<Derived, C>::OrderRange(uint32_t& a, uint32_t& b) const
{
    // Callers may pass the ends in either order. b is clamped to the length but a is not, so a may
    // stay past the end of the text.
    if (a > b)
    {
        uint32_t t = a;
        a = b;
        b = t;
    }
    if (b > m_uLength)
        b = m_uLength;
}

template <typename Derived, typename C>
uint32_t StringBase<Derived, C>::FirstWordChar(uint32_t a, uint32_t b) const
{
    typedef typename StringUnit<C>::Unsigned U;
    const C* p = c_str();
    // Stops at an embedded terminator as well as at b, and returns END when no word character
    // comes first.
    for (uint32_t i = a; i < b && p[i] != 0; ++i)
        if (IsWordChar(U(p[i])))
            return i;
    return END;
}

template <typename Derived, typename C>
uint32_t StringBase<Derived, C>::Find(const Derived& needle, bool bCaseSensitive, uint32_t uStart,
                                      uint32_t uEnd, bool bReverse) const
{
    typedef typename StringUnit<C>::Unsigned U;
    const uint32_t uLen = m_uLength;
    // A failed search and an empty needle both return the length of the text, not END; callers
    // test for a result at or past the length.
    if (needle.IsEmpty())
        return uLen;
    if (uEnd > uLen)
        uEnd = uLen;
    const uint32_t m = needle.Length();
    // Rejects a needle that cannot fit between uStart and uEnd. E.g. with length 10, m = 3 and
    // uStart = 8, 8 + 2 reaches 10, so the length comes back at once.
    if (uint64_t(uStart) + m - 1 >= uLen || uEnd < m || uEnd - m < uStart)
        return uLen;
    const C* pcText = c_str();
    const C* pcNeedle = needle.c_str();
    // Without case, a candidate that starts on the second unit of a character
    // compares that unit exactly: the pair state runs along the text.
    bool bSecond = !bCaseSensitive && IsSecondUnit(pcText, uStart);
    auto matches = [&](uint32_t p)
    {
        if (!bCaseSensitive)
            return UnitsEqualNoCase(pcText + p, pcNeedle, m, bSecond);
        for (uint32_t k = 0; k < m; ++k)
            if (U(pcText[p + k]) != U(pcNeedle[k]))
                return false;
        return true;
    };
    auto advance = [&](uint32_t p)
    {
        if (!bCaseSensitive)
            bSecond = !bSecond && StringUnit<C>::IsPairLead(U(pcText[p]));
    };
    if (!bReverse)
    {
        // Candidates run from uStart to the last start that leaves room for the needle; an
        // embedded terminator ends the search.
        for (uint32_t p = uStart; p <= uEnd - m; ++p)
        {
            if (pcText[p] == 0)
                return uLen;
            if (matches(p))
                return p;
            advance(p);
        }
        return uLen;
    }
    // The last match: found walking forwards, so that the pair state is known.
    uint32_t uFound = uLen;
    // Tests every candidate in range and keeps the last match, so a reverse search costs as much
    // as a full forward one. E.g. "abcab" with "ab" matches at 0 and then at 3, and returns 3.
    for (uint32_t p = uStart; p <= uEnd - m; ++p)
    {
        if (matches(p))
            uFound = p;
        advance(p);
    }
    return uFound;
}

// Counts raw units, with no pair rule.
template <typename Derived, typename C> uint32_t StringBase<Derived, C>::CountChar(C ch) const
{
    uint32_t n = 0;
    const C* p = c_str();
    for (uint32_t i = 0; i < m_uLength; ++i)
        if (p[i] == ch)
            ++n;
    return n;
}

template <typename Derived, typename C>
uint32_t StringBase<Derived, C>::Replace(const Derived& find, const Derived& replacement, bool bCaseSensitive)
{
    // An empty find or an empty replacement does nothing and returns 0, so this call cannot delete
    // text.
    if (find.IsEmpty() || replacement.IsEmpty())
        return 0;
    Derived result;
    uint32_t uCount = 0, uPos = 0;
    const uint32_t m = find.Length();
    // Matches are taken left to right without overlap, each search starting after the previous
    // match, and the text between matches is copied unchanged. E.g. "aaaa" with "aa" replaced by
    // "b" gives "bb" and returns 2.
    for (;;)
    {
        uint32_t uAt = Find(find, bCaseSensitive, uPos, END, false);
        if (uAt >= m_uLength)
            break;
        result.Append(c_str() + uPos, uAt - uPos);
        result.Append(replacement);
        uPos = uAt + m;
        ++uCount;
    }
    if (uCount == 0)
        return 0;
    result.Append(c_str() + uPos, m_uLength - uPos);
    // The result is built aside and assigned once at the end, so every search above reads the
    // original text.
    Assign(result.c_str(), result.Length());
    return uCount;
}

template <typename Derived, typename C>
bool StringBase<Derived, C>::SubString(Derived& out, uint32_t a, uint32_t b) const
{
    // A range that is empty after ordering and clamping clears out and returns false. out may be
    // this string, because Assign copies its own text aside.
    OrderRange(a, b);
    if (a >= b)
    {
        out.Clear();
        return false;
    }
    out.Assign(c_str() + a, b - a);
    return true;
}

template <typename Derived, typename C>
bool StringBase<Derived, C>::TrimmedSubString(Derived& out, uint32_t a, uint32_t b) const
{
    typedef typename StringUnit<C>::Unsigned U;
    OrderRange(a, b);
    const C* p = c_str();
    // Trims blanks from both ends first, then pulls the end back so that no pair is cut. E.g. "
    // ab  " over the whole range gives "ab".
    while (a < b && IsBlankChar(U(p[a])))
        ++a;
    while (b > a && IsBlankChar(U(p[b - 1])))
        --b;
    return SubString(out, a, WholeCharEnd(a, b));
}

template <typename Derived, typename C>
uint32_t StringBase<Derived, C>::WrapSubString(Derived& out, uint32_t uStart, uint32_t uEnd) const
{
    typedef typename StringUnit<C>::Unsigned U;
    const uint32_t uLen = m_uLength;
    const C* p = c_str();
    // A break point is sought only when the range ends inside the text; a range that reaches the
    // end is taken as it is.
    if (uEnd < uLen && uStart < uEnd)
    {
        // The last break at or before uEnd: a blank (skipped), or a point next
        // to a double-unit character (text without blanks still wraps there).
        uint32_t uBest = uStart;
        bool bAtBlank = false, bPrevDouble = false;
        // Scans whole characters up to and including uEnd and keeps the last break. A break is
        // either a blank, which is skipped when the next line starts, or a boundary before or
        // after a two-unit character, which is kept. E.g. "ab cd ef" with uStart 0 and uEnd 4
        // breaks at the blank at 2, sets out to "ab" and returns 3.
        for (uint32_t i = uStart; i <= uEnd;)
        {
            uint32_t n = CharUnitsAt(i);
            if (i > uStart)
            {
                if (IsBlankChar(U(p[i])))
                {
                    uBest = i;
                    bAtBlank = true;
                }
                else if (bPrevDouble || n == 2)
                {
                    uBest = i;
                    bAtBlank = false;
                }
            }
            bPrevDouble = n == 2;
            i += n;
        }
        if (uBest > uStart)
        {
            SubString(out, uStart, uBest);
            return bAtBlank ? uBest + 1 : uBest;
        }
    }
    // With no break point the range is cut at uEnd, pulled back to a whole character. When not
    // even one whole character fits, the first character is taken whole, which may pass uEnd by
    // one unit.
    uint32_t uCut = uEnd;
    if (uStart < uCut && uCut < uLen)
    {
        // Never cut a character in two; take it whole when it is all there is.
        uint32_t uWhole = WholeCharEnd(uStart, uCut);
        uCut = uWhole > uStart ? uWhole : uStart + CharUnitsAt(uStart);
    }
    SubString(out, uStart, uCut);
    return uCut;
}

template <typename Derived, typename C>
uint32_t StringBase<Derived, C>::NextLine(Derived& out, uint32_t uStart, uint32_t uEnd) const
{
    typedef typename StringUnit<C>::Unsigned U;
    OrderRange(uStart, uEnd);
    const C* p = c_str();
    // Skips units that are not word characters. With no word character the line is empty and the
    // length is returned, which ends a caller's loop.
    uint32_t i = FirstWordChar(uStart, uEnd);
    if (i == END)
    {
        out.Clear();
        return m_uLength;
    }
    uint32_t j = i;
    // The line ends at CR, LF, a terminator or uEnd, whichever comes first, without cutting a
    // pair, and trailing blanks are then dropped. The returned position is the end of the kept
    // text, not a point past the line break.
    while (j < uEnd && p[j] != '\r' && p[j] != '\n' && p[j] != 0)
    {
        uint32_t n = CharUnitsAt(j);
        if (j + n > uEnd)
            break;
        j += n;
    }
    while (j > i && IsBlankChar(U(p[j - 1])))
        --j;
    SubString(out, i, j);
    return j;
}

template <typename Derived, typename C>
uint32_t StringBase<Derived, C>::NextWord(Derived& out, uint32_t uStart, uint32_t uEnd) const
{
    typedef typename StringUnit<C>::Unsigned U;
    OrderRange(uStart, uEnd);
    const C* p = c_str();
    uint32_t i = FirstWordChar(uStart, uEnd);
    if (i == END)
    {
        out.Clear();
        return m_uLength;
    }
    uint32_t j = i;
    // A word runs over word units and over whole two-unit characters of any kind. It ends at the
    // first single unit that is not a word character, or at uEnd.
    while (j < uEnd)
    {
        uint32_t n = CharUnitsAt(j);
        if ((n == 1 && !IsWordChar(U(p[j]))) || j + n > uEnd)
            break;
        j += n;
    }
    SubString(out, i, j);
    return j;
}

template <typename Derived, typename C>
bool StringBase<Derived, C>::SplitAt(Derived& left, C ch, Derived& right) const
{
    if (IsEmpty())
        return false;
    const C* p = c_str();
    // Walks by characters, so a second unit equal to ch does not split. The parts are built in
    // temporaries first, so left or right may be this string. E.g. "key=value" split at '=' gives
    // "key" and "value"; when ch is absent the outputs stay untouched and false is returned.
    for (uint32_t i = 0; i < m_uLength;)
    {
        uint32_t n = CharUnitsAt(i);
        if (n == 1 && p[i] == ch)
        {
            Derived sLeft, sRight;
            SubString(sLeft, 0, i);
            SubString(sRight, i + 1, m_uLength);
            left.Assign(sLeft.c_str(), sLeft.Length());
            right.Assign(sRight.c_str(), sRight.Length());
            return true;
        }
        i += n;
    }
    return false;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::Remove(uint32_t a, uint32_t b)
{
    // Removes the units [a, b). b is clamped to the length, an empty range returns false, and the
    // move carries the terminator along.
    if (b > m_uLength)
        b = m_uLength;
    if (a >= b)
        return false;
    C* p = Buffer();
    std::memmove(p + a, p + b, (size_t(m_uLength) - b + 1) * sizeof(C));
    m_uLength -= b - a;
    return true;
}

template <typename Derived, typename C> uint32_t StringBase<Derived, C>::StripColorTags()
{
    for (uint32_t i = 0; i < m_uLength;)
    {
        const C* p = c_str();
        // Removes any eight units that open with '[' and have ']' seven units later, whatever lies
        // between. E.g. "x[abcdef]y" becomes "xy". After a removal the same index is checked
        // again, so tags that follow each other all go, and the pointer is read again because the
        // text moved.
        if (p[i] == '[' && uint64_t(i) + 7 < m_uLength && p[i + 7] == ']')
        {
            Remove(i, i + 8);
            continue;
        }
        i += CharUnitsAt(i);
    }
    return m_uLength;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::IsInteger() const
{
    // Accepts a leading minus or digit followed only by ASCII digits; blanks, a plus sign and
    // exponents are refused.
    if (IsEmpty())
        return false;
    const C* p = c_str();
    if (p[0] != '-' && !IsAsciiDigit(typename StringUnit<C>::Unsigned(p[0])))
        return false;
    for (uint32_t i = 1; i < m_uLength; ++i)
        if (!IsAsciiDigit(typename StringUnit<C>::Unsigned(p[i])))
            return false;
    return true;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::IsNumber() const
{
    if (IsEmpty())
        return false;
    const C* p = c_str();
    if (p[0] != '-' && !IsAsciiDigit(typename StringUnit<C>::Unsigned(p[0])))
        return false;
    // Same shape as IsInteger, with at most one point after the first unit. E.g. "-1.5" passes and
    // "1.2.3" fails at the second point.
    bool bPoint = false;
    for (uint32_t i = 1; i < m_uLength; ++i)
    {
        if (p[i] == '.')
        {
            if (bPoint)
                return false;
            bPoint = true;
        }
        else if (!IsAsciiDigit(typename StringUnit<C>::Unsigned(p[i])))
            return false;
    }
    return true;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToBool(bool& bOut) const
{
    static const C acOne[] = {'1', 0};
    static const C acTrue[] = {'t', 'r', 'u', 'e', 0};
    // Always succeeds. "1" or "true" in any ASCII case give true, and every other text, the empty
    // one included, gives false.
    bOut = IsEqualNoCase(acOne) || IsEqualNoCase(acTrue);
    return true;
}

template <typename Derived, typename C>
bool StringBase<Derived, C>::ScanText(char* pcOut, uint32_t uOutBytes) const
{
    if (IsEmpty() || uOutBytes == 0)
        return false;
    const C* p = c_str();
    // Copies at most uOutBytes - 1 units and adds the terminator. Any unit above 0x7F becomes
    // 0x7F, which is not part of any number, so sscanf stops there.
    uint32_t n = m_uLength < uOutBytes - 1 ? m_uLength : uOutBytes - 1;
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t u = typename StringUnit<C>::Unsigned(p[i]);
        pcOut[i] = u < 0x80 ? char(u) : char(0x7F);
    }
    pcOut[n] = 0;
    return true;
}

template <typename Derived, typename C>
template <typename Scan>
bool StringBase<Derived, C>::WithScanText(Scan scan) const
{
    if (IsEmpty())
        return false;
    // Texts under 128 units use the stack buffer and longer ones get a heap buffer of length plus
    // one, so ScanText never cuts them.
    char acSmall[128];
    std::vector<char> big;
    char* pcText = acSmall;
    if (m_uLength >= sizeof(acSmall))
    {
        big.resize(size_t(m_uLength) + 1);
        pcText = big.data();
    }
    ScanText(pcText, m_uLength + 1);
    return scan(pcText);
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToInt(int32_t& iOut) const
{
    int i;
    // sscanf skips leading blanks and ignores whatever follows the number, so "12abc" reads as 12.
    // A text that does not start with a number leaves iOut unchanged and returns false.
    if (!WithScanText([&](const char* pc) { return std::sscanf(pc, "%d", &i) == 1; }))
        return false;
    iOut = i;
    return true;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToUInt(uint32_t& uOut) const
{
    unsigned u;
    if (!WithScanText([&](const char* pc) { return std::sscanf(pc, "%u", &u) == 1; }))
        return false;
    uOut = u;
    return true;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToFloat(float& fOut) const
{
    float f;
    if (!WithScanText([&](const char* pc) { return std::sscanf(pc, "%f", &f) == 1; }))
        return false;
    fOut = f;
    return true;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToDouble(double& dOut) const
{
    double d;
    if (!WithScanText([&](const char* pc) { return std::sscanf(pc, "%lf", &d) == 1; }))
        return false;
    dOut = d;
    return true;
}

// The low bits of a number read with "%d" or "%u".
template <typename Derived, typename C>
template <typename Read, typename Small>
bool StringBase<Derived, C>::ReadLowBits(Small& out) const
{
    Read value;
    if (!ReadAs(value))
        return false;
    // The value is read at full width and cut down by the cast. E.g. ToUInt8 on "300" reads 300
    // and stores 44.
    out = Small(value);
    return true;
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ReadAs(int32_t& iOut) const
{
    return ToInt(iOut);
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ReadAs(uint32_t& uOut) const
{
    return ToUInt(uOut);
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToInt8(int8_t& iOut) const
{
    return ReadLowBits<int32_t>(iOut);
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToUInt8(uint8_t& uOut) const
{
    return ReadLowBits<uint32_t>(uOut);
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToInt16(int16_t& iOut) const
{
    return ReadLowBits<int32_t>(iOut);
}

template <typename Derived, typename C> bool StringBase<Derived, C>::ToUInt16(uint16_t& uOut) const
{
    return ReadLowBits<uint32_t>(uOut);
}

// Only these two unit types are instantiated, so the template definitions here serve String and
// WString alone.
template class StringBase<String, char>;
template class StringBase<WString, char16_t>;

// Whole-file reading shared by both strings: every byte, up to the limit.
static bool ReadWholeFile(const char* pcPath, std::vector<char>& bytes)
{
    std::FILE* pFile = OpenFile(pcPath, "rb");
    if (!pFile)
        return false;
    bytes.clear();
    // Reads in 64 KiB chunks until fread returns nothing. A file longer than MAX_FILE_UNITS bytes
    // fails, and bytes then holds what was read up to that point.
    char acChunk[65536];
    size_t uRead;
    bool bOk = true;
    while ((uRead = std::fread(acChunk, 1, sizeof(acChunk), pFile)) > 0)
    {
        if (bytes.size() + uRead > MAX_FILE_UNITS)
        {
            bOk = false;
            break;
        }
        bytes.insert(bytes.end(), acChunk, acChunk + uRead);
    }
    std::fclose(pFile);
    return bOk;
}

static bool WriteWholeFile(const char* pcPath, const void* pData, size_t uBytes)
{
    std::FILE* pFile = OpenFile(pcPath, "wb");
    if (!pFile)
        return false;
    bool bOk = std::fwrite(pData, 1, uBytes, pFile) == uBytes;
    // The result of fclose is checked too, because buffered data is written at close and a failure
    // there loses it.
    return (std::fclose(pFile) == 0) && bOk;
}
} // namespace Detail

// ---------------------------------------------------------------- String

String::String(const char* pcText)
{
    Append(pcText);
}

String::String(const char* pcText, uint32_t uBytes)
{
    Append(pcText, uBytes);
}

// The base starts empty and the other text is appended into this string's own storage.
String::String(const String& other) : StringBase()
{
    Append(other);
}

// The unused int only selects this formatting constructor; a null or empty format leaves the
// string empty.
String::String(int, const char* pcFormat, ...)
{
    if (!pcFormat || !*pcFormat)
        return;
    va_list args;
    va_start(args, pcFormat);
    AppendVFormat(pcFormat, args);
    va_end(args);
}

String::String(const WString& wide)
{
    ConvertToNarrow(wide.c_str(), wide.Length(), *this);
}

String::String(const String& a, const char* pcB)
{
    Append(a);
    Append(pcB);
}

String& String::operator=(const char* pcText)
{
    Assign(pcText, TextLength(pcText));
    return *this;
}

String& String::operator=(const String& other)
{
    // Self-assignment is skipped; any other text is copied, an empty one as zero units.
    if (&other != this)
        Assign(other.c_str(), other.IsEmpty() ? 0 : other.Length());
    return *this;
}

String& String::operator=(const char16_t* pcWide)
{
    // Converts from UTF-16 to GBK; a null text clears the string.
    ConvertToNarrow(pcWide, pcWide ? uint32_t(std::char_traits<char16_t>::length(pcWide)) : 0, *this);
    return *this;
}

String& String::operator=(const WString& wide)
{
    ConvertToNarrow(wide.c_str(), wide.Length(), *this);
    return *this;
}

void String::AppendVFormat(const char* pcFormat, va_list args)
{
    va_list copy;
    // The first pass works on a copy, so args stays whole for a second pass. Results under 512
    // bytes come from the stack buffer, and longer ones are formatted again at their exact size.
    // E.g. a 600-byte result is measured at 600, then written into 601 bytes.
    va_copy(copy, args);
    char acSmall[512];
    int iLen = std::vsnprintf(acSmall, sizeof(acSmall), pcFormat, copy);
    va_end(copy);
    if (iLen <= 0)
        return; // nothing, or a format the C library refused
    if (size_t(iLen) < sizeof(acSmall))
    {
        Append(acSmall, uint32_t(iLen));
        return;
    }
    // Formatted aside first: an argument may be this string's own text.
    std::unique_ptr<char[]> big(new char[size_t(iLen) + 1]);
    std::vsnprintf(big.get(), size_t(iLen) + 1, pcFormat, args);
    Append(big.get(), uint32_t(iLen));
}

String& String::Format(const char* pcFormat, ...)
{
    // Formats into a separate string and assigns it at the end, so the arguments may be this
    // string's own text.
    String sResult;
    if (pcFormat)
    {
        va_list args;
        va_start(args, pcFormat);
        sResult.AppendVFormat(pcFormat, args);
        va_end(args);
    }
    return *this = sResult;
}

String& String::AppendFormat(const char* pcFormat, ...)
{
    if (!pcFormat)
        return *this;
    va_list args;
    va_start(args, pcFormat);
    AppendVFormat(pcFormat, args);
    va_end(args);
    return *this;
}

String String::FormatThousands(uint32_t uValue)
{
    char acText[32];
    // Splits the value into groups of three, and the spaces that %3d puts in the inner groups
    // become '0'. E.g. 1005 prints as "1,  5" and ends as "1,005", and 1234567 gives "1,234,567".
    uint32_t uUnits = uValue % 1000, uThousands = (uValue / 1000) % 1000, uMillions = uValue / 1000000;
    if (uMillions)
        std::snprintf(acText, sizeof(acText), "%u,%3d,%3d", uMillions, int(uThousands), int(uUnits));
    else if (uThousands)
        std::snprintf(acText, sizeof(acText), "%u,%3d", uThousands, int(uUnits));
    else
        std::snprintf(acText, sizeof(acText), "%u", uUnits);
    for (char* p = acText; *p; ++p)
        if (*p == ' ')
            *p = '0';
    return String(acText);
}

bool String::LoadFromFile(const char* pcPath)
{
    std::vector<char> bytes;
    if (!Detail::ReadWholeFile(pcPath, bytes))
        return false;
    // On failure the string keeps its old text. On success it holds every byte of the file,
    // embedded zeros included.
    char* p = SetLength(uint32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    return true;
}

bool String::SaveToFile(const char* pcPath) const
{
    // An empty string writes no file and returns false.
    if (IsEmpty())
        return false;
    return Detail::WriteWholeFile(pcPath, c_str(), Length());
}

// ---------------------------------------------------------------- WString

WString::WString(const char16_t* pcText)
{
    Append(pcText);
}

WString::WString(const WString& other) : StringBase()
{
    Append(other);
}

WString::WString(int, const char16_t* pcFormat, ...)
{
    if (!pcFormat || !*pcFormat)
        return;
    va_list args;
    va_start(args, pcFormat);
    AppendVFormat(pcFormat, args);
    va_end(args);
}

WString::WString(const String& text)
{
    ConvertToWide(text.c_str(), text.Length(), *this);
}

WString::WString(const char* pcText)
{
    ConvertToWide(pcText, pcText ? uint32_t(std::strlen(pcText)) : 0, *this);
}

WString& WString::operator=(const char16_t* pcText)
{
    Assign(pcText, TextLength(pcText));
    return *this;
}

WString& WString::operator=(const WString& other)
{
    if (&other != this)
        Assign(other.c_str(), other.IsEmpty() ? 0 : other.Length());
    return *this;
}

WString& WString::operator=(const char* pcText)
{
    ConvertToWide(pcText, pcText ? uint32_t(std::strlen(pcText)) : 0, *this);
    return *this;
}

WString& WString::operator=(const String& text)
{
    ConvertToWide(text.c_str(), text.Length(), *this);
    return *this;
}

void WString::AppendVFormat(const char16_t* pcFormat, va_list args)
{
    // The C library formats wide text in wchar_t (32 bits here): the format is
    // widened unit by unit and the result narrowed back to UTF-16.
    std::vector<wchar_t> format;
    // Each UTF-16 unit becomes one wchar_t, so a surrogate pair in the format passes through as
    // two values.
    for (const char16_t* p = pcFormat; *p; ++p)
        format.push_back(wchar_t(*p));
    format.push_back(0);
    std::vector<wchar_t> out(1024);
    va_list copy;
    va_copy(copy, args);
    // vswprintf returns a negative value when the output does not fit. The retry uses args, which
    // is still untouched because the first pass used a copy.
    int iLen = std::vswprintf(out.data(), out.size(), format.data(), copy);
    va_end(copy);
    if (iLen < 0)
    {
        // Too long for the buffer (or refused): try once with room to spare.
        out.assign(65536, 0);
        iLen = std::vswprintf(out.data(), out.size(), format.data(), args);
        if (iLen < 0)
            return;
    }
    WString sResult;
    // Copies at most FORMAT_UNITS units. Values above 0xFFFF become surrogate pairs, e.g. 0x1F600
    // gives 0xD83D then 0xDE00. A pair that would pass the cap is dropped, and values past
    // 0x10FFFF become 0xFFFD.
    for (int i = 0; i < iLen && sResult.Length() < FORMAT_UNITS; ++i)
    {
        uint32_t u = uint32_t(out[size_t(i)]);
        if (u >= 0x10000 && u <= 0x10FFFF)
        {
            if (sResult.Length() + 2 > FORMAT_UNITS)
                break;
            u -= 0x10000;
            sResult.AppendChar(char16_t(0xD800 + (u >> 10)));
            sResult.AppendChar(char16_t(0xDC00 + (u & 0x3FF)));
        }
        else
            sResult.AppendChar(u < 0x10000 ? char16_t(u) : char16_t(0xFFFD));
    }
    Append(sResult);
}

WString& WString::Format(const char16_t* pcFormat, ...)
{
    WString sResult;
    if (pcFormat)
    {
        va_list args;
        va_start(args, pcFormat);
        sResult.AppendVFormat(pcFormat, args);
        va_end(args);
    }
    return *this = sResult;
}

WString& WString::AppendFormat(const char16_t* pcFormat, ...)
{
    if (!pcFormat)
        return *this;
    va_list args;
    va_start(args, pcFormat);
    AppendVFormat(pcFormat, args);
    va_end(args);
    return *this;
}

WString WString::FormatThousands(uint32_t uValue)
{
    // The narrow text holds only digits and commas, so each byte widens to the same unit.
    String sNarrow = String::FormatThousands(uValue);
    WString sWide;
    for (uint32_t i = 0; i < sNarrow.Length(); ++i)
        sWide.AppendChar(char16_t(sNarrow.CharAt(i)));
    return sWide;
}

bool WString::LoadFromFile(const char* pcPath)
{
    std::vector<char> bytes;
    if (!Detail::ReadWholeFile(pcPath, bytes))
        return false;
    // Reads the bytes as little-endian UTF-16 units; an odd last byte is dropped.
    uint32_t uUnits = uint32_t(bytes.size() / 2);
    char16_t* p = SetLength(uUnits);
    for (uint32_t i = 0; i < uUnits; ++i)
        p[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    return true;
}

bool WString::SaveToFile(const char* pcPath) const
{
    if (IsEmpty())
        return false;
    // Writes little-endian unit pairs, the layout LoadFromFile reads.
    std::vector<uint8_t> bytes(size_t(Length()) * 2);
    const char16_t* p = c_str();
    for (uint32_t i = 0; i < Length(); ++i)
    {
        bytes[2 * i] = uint8_t(p[i]);
        bytes[2 * i + 1] = uint8_t(p[i] >> 8);
    }
    return Detail::WriteWholeFile(pcPath, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- conversions

namespace
{
// One conversion descriptor per direction and thread (iconv keeps state).
struct Converter
{
    // iconv_open returns iconv_t(-1) on failure; that value is kept and tested, and never closed.
    iconv_t cd;
    Converter(const char* pcTo, const char* pcFrom) : cd(iconv_open(pcTo, pcFrom)) {}
    ~Converter()
    {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

// Runs iconv over the whole input into out; an input unit that cannot be
// converted becomes the replacement and conversion goes on after it. The
// callers pass a buffer of their thread that keeps its storage, so that a
// text set again and again (labels each frame) costs no allocation.
void Convert(iconv_t cd, const char* pcIn, size_t uInBytes, size_t uInStep, size_t uOutBound,
             const char* pcReplacement, size_t uReplacementBytes, std::vector<char>& out)
{
    // Sizes out to the caller's bound plus slack, then trims it to what was written. A descriptor
    // that failed to open gives empty output.
    out.resize(uOutBound + 8);
    if (cd == iconv_t(-1))
    {
        out.clear();
        return;
    }
    // Resets the shift state that a previous text on this thread may have left in the descriptor.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* pIn = const_cast<char*>(pcIn);
    size_t uInLeft = uInBytes;
    char* pOut = out.data();
    size_t uOutLeft = out.size();
    while (uInLeft > 0)
    {
        // iconv returns something other than -1 once all input is converted. On an invalid
        // sequence the replacement is written and uInStep input bytes are skipped. An incomplete
        // sequence at the end gets one replacement and ends the loop.
        if (iconv(cd, &pIn, &uInLeft, &pOut, &uOutLeft) != size_t(-1))
            break;
        if (errno == E2BIG || uOutLeft < uReplacementBytes)
            break; // cannot happen with the bound; stop rather than overrun
        std::memcpy(pOut, pcReplacement, uReplacementBytes);
        pOut += uReplacementBytes;
        uOutLeft -= uReplacementBytes;
        if (errno == EINVAL)
            break; // an incomplete character at the end
        size_t uSkip = uInStep < uInLeft ? uInStep : uInLeft;
        pIn += uSkip;
        uInLeft -= uSkip;
    }
    out.resize(size_t(pOut - out.data()));
}

// A thread's conversion buffers keep at most this much between texts: a
// rare long document gives its storage back.
constexpr size_t kKeptConversionBytes = 64 * 1024;
void TrimConversionBuffer(std::vector<char>& rBuffer)
{
    // Swapping with an empty vector is what frees the capacity; clear alone would keep it.
    if (rBuffer.capacity() > kKeptConversionBytes)
        std::vector<char>().swap(rBuffer);
}
} // namespace

void ConvertToWide(const char* pcText, uint32_t uBytes, WString& out)
{
    out.Clear();
    if (!pcText || uBytes == 0)
        return;
    // thread_local gives each thread its own descriptor and buffer, so conversions on different
    // threads never share iconv state.
    thread_local Converter toWide("UTF-16LE", "GBK");
    static const char acReplacement[2] = {'?', 0};
    // Each GBK byte gives at most one UTF-16 unit.
    thread_local std::vector<char> bytes;
    // The replacement is '?' as one UTF-16LE unit, and one input byte is skipped per bad sequence.
    Convert(toWide.cd, pcText, uBytes, 1, size_t(uBytes) * 2, acReplacement, 2, bytes);
    uint32_t uUnits = uint32_t(bytes.size() / 2);
    char16_t* p = out.SetLength(uUnits);
    for (uint32_t i = 0; i < uUnits; ++i)
        p[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    TrimConversionBuffer(bytes);
    // A zero inside the text ends it, as a C text would.
    out.SetLength(uint32_t(std::char_traits<char16_t>::length(out.c_str())));
}

void ConvertToNarrow(const char16_t* pcText, uint32_t uUnits, String& out)
{
    out.Clear();
    if (!pcText || uUnits == 0)
        return;
    thread_local Converter toNarrow("GBK", "UTF-16LE");
    thread_local std::vector<char> in;
    // Lays the units out as little-endian bytes, the order the UTF-16LE descriptor reads.
    in.resize(size_t(uUnits) * 2);
    for (uint32_t i = 0; i < uUnits; ++i)
    {
        in[2 * i] = char(uint8_t(pcText[i]));
        in[2 * i + 1] = char(uint8_t(pcText[i] >> 8));
    }
    // Each unit gives at most two GBK bytes.
    thread_local std::vector<char> bytes;
    // A bad unit is skipped two bytes at a time and becomes one '?' byte. strnlen then cuts at the
    // first zero, as ConvertToWide does.
    Convert(toNarrow.cd, in.data(), in.size(), 2, size_t(uUnits) * 2, "?", 1, bytes);
    out.Append(bytes.data(), uint32_t(::strnlen(bytes.data(), bytes.size())));
    TrimConversionBuffer(in);
    TrimConversionBuffer(bytes);
}

// ---------------------------------------------------------------- paths

namespace
{
// Both slash kinds count. Only single units are tested, so a second unit that equals a separator
// is not taken. Returns END when there is no separator.
template <typename S> uint32_t LastSeparator(const S& sPath)
{
    uint32_t uLast = S::END;
    for (uint32_t i = 0; i < sPath.Length();)
    {
        uint32_t n = sPath.CharUnitsAt(i);
        if (n == 1 && (sPath.CharAt(i) == '/' || sPath.CharAt(i) == '\\'))
            uLast = i;
        i += n;
    }
    return uLast;
}

template <typename S> uint32_t LastDot(const S& sPath)
{
    // Finds the last '.' unit anywhere in the text, or END.
    for (uint32_t i = sPath.Length(); i > 0; --i)
        if (sPath.CharAt(i - 1) == '.')
            return i - 1;
    return S::END;
}

template <typename S> S FileNameOf(const S& sPath)
{
    // Without a separator the whole path is the name. E.g. "data/maps/a.bin" gives "a.bin".
    uint32_t uSep = LastSeparator(sPath);
    if (uSep == S::END)
        return sPath;
    S sOut;
    sPath.SubString(sOut, uSep + 1, sPath.Length());
    return sOut;
}

template <typename S> S DirectoryOf(const S& sPath)
{
    S sOut;
    uint32_t uSep = LastSeparator(sPath);
    // Keeps the trailing separator, so "data/maps/a.bin" gives "data/maps/"; a bare name gives an
    // empty string.
    if (uSep != S::END)
        sPath.SubString(sOut, 0, uSep + 1);
    return sOut;
}

template <typename S> S ExtensionOf(const S& sPath)
{
    S sOut;
    // Returns the text after the last dot, without the dot: "a.bin" gives "bin", and a text with
    // no dot gives an empty string.
    uint32_t uDot = LastDot(sPath);
    if (uDot != S::END)
        sPath.SubString(sOut, uDot + 1, sPath.Length());
    return sOut;
}

template <typename S> S WithoutExtension(const S& sPath)
{
    uint32_t uDot = LastDot(sPath);
    // A dot at the very start does not count, so ".cfg" comes back unchanged.
    if (uDot == S::END || uDot == 0)
        return sPath;
    S sOut;
    sPath.SubString(sOut, 0, uDot);
    return sOut;
}
} // namespace

// These overloads only pick the template for each string type.
String GetFileName(const String& sPath)
{
    return FileNameOf(sPath);
}
String GetDirectory(const String& sPath)
{
    return DirectoryOf(sPath);
}
String GetExtension(const String& sPath)
{
    return ExtensionOf(sPath);
}
String RemoveExtension(const String& sPath)
{
    return WithoutExtension(sPath);
}
WString GetFileName(const WString& sPath)
{
    return FileNameOf(sPath);
}
WString GetDirectory(const WString& sPath)
{
    return DirectoryOf(sPath);
}
WString GetExtension(const WString& sPath)
{
    return ExtensionOf(sPath);
}
WString RemoveExtension(const WString& sPath)
{
    return WithoutExtension(sPath);
}
} // namespace Nx
