/*
 * Parses packed table cells into flags, integers, lists, IPv4 ranges and local times by running
 * scanf-like steps of CellScan over a view of the cell, cut at its first NUL by TextOf. The list
 * readers split the cell with Table_Split and pass each piece to a two-part reader, stopping at
 * the first piece whose first part fails. Warnings name the file of the innermost live
 * TableCellSource on the calling thread, kept in a thread-local pointer that each source saves and
 * restores, so sources must end in the reverse order of their start.
 */
#include "tables/TableCell.h"

#include "Utility/TUtReport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

namespace Nx
{
namespace
{
// Only the pointer is stored, not the characters, so the name given to TableCellSource must
// outlive that source.
thread_local const char* t_pcSourceFile = "";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiAlnum(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The blanks a scanf conversion skips in the C locale.
bool IsBlank(char c)
{
    // '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The scanf conversions the cells were specified with, over a bounded view,
// with no buffer of fixed size behind them. Each step answers whether it
// matched; a failed step ends the scan as it ends scanf.
class CellScan
{
public:
    // The position m_i only moves forward, and a failed step may already have consumed blanks or a
    // sign.
    explicit CellScan(std::string_view sText) : m_sText(sText) {}

    // %d: blanks, an optional sign, at least one digit; saturates at 32 bits.
    bool Int(int32_t& iOut)
    {
        while (m_i < m_sText.size() && IsBlank(m_sText[m_i]))
            ++m_i;
        bool bNegative = false;
        if (m_i < m_sText.size() && (m_sText[m_i] == '+' || m_sText[m_i] == '-'))
            bNegative = m_sText[m_i++] == '-';
        if (m_i >= m_sText.size() || !IsDigit(m_sText[m_i]))
            return false;
        // The negative limit is 2147483648, so "-2147483648" reads exactly and its negation
        // narrows to INT32_MIN.
        const int64_t iLimit = bNegative ? -int64_t(std::numeric_limits<int32_t>::min())
                                         : int64_t(std::numeric_limits<int32_t>::max());
        int64_t iValue = 0;
        for (; m_i < m_sText.size() && IsDigit(m_sText[m_i]); ++m_i)
            if (iValue < iLimit)
                iValue = std::min(iLimit, iValue * 10 + (m_sText[m_i] - '0'));
        iOut = int32_t(bNegative ? -iValue : iValue);
        return true;
    }
    // %[...] and %*[...]: at least one character of the set.
    template <class TInSet> bool Run(std::string_view* pOut, TInSet inSet)
    {
        const size_t iStart = m_i;
        while (m_i < m_sText.size() && inSet(m_sText[m_i]))
            ++m_i;
        if (m_i == iStart)
            return false;
        // A null pOut is the %*[...] form, which matches and skips the run without storing it.
        if (pOut)
            *pOut = m_sText.substr(iStart, m_i - iStart);
        return true;
    }
    // %s: blanks, then at least one character that is not a blank.
    bool Word(std::string_view* pOut)
    {
        while (m_i < m_sText.size() && IsBlank(m_sText[m_i]))
            ++m_i;
        return Run(pOut, [](char c) { return !IsBlank(c); });
    }
    bool Literal(char c)
    {
        if (m_i >= m_sText.size() || m_sText[m_i] != c)
            return false;
        ++m_i;
        return true;
    }
    // %*c
    bool AnyChar()
    {
        if (m_i >= m_sText.size())
            return false;
        ++m_i;
        return true;
    }
    // %[^\n]
    bool Line(std::string_view* pOut)
    {
        return Run(pOut, [](char c) { return c != '\n'; });
    }

private:
    std::string_view m_sText;
    size_t m_i = 0;
};

bool NotDigit(char c)
{
    return !IsDigit(c);
}

// The cell as the C string the readers see: it ends at its first NUL.
std::string_view TextOf(const TUtString& sCell)
{
    const char* pc = sCell.GetBuffer();
    // strnlen bounds the search by the stored length, so the view stops at an embedded NUL, or at
    // the length when there is none.
    return std::string_view(pc, strnlen(pc, size_t(sCell.GetLength())));
}

// A list cell long enough to be suspect is refused before it is split.
bool FitsList(const TUtString& sCell, const char* pcReader)
{
    if (sCell.GetLength() < Table_MaxStrLen)
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcReader,
              "%s: a cell of %d characters (at most %d) is ignored", TableCellSource::File(),
              sCell.GetLength(), int(Table_MaxStrLen) - 1);
    return false;
}

// One step of the split: the head and the rest of the text.
void SplitOnce(std::string_view sText, char cSeparator, std::string_view& sHead, std::string_view& sRest)
{
    // Clearing both first means a failed match gives an empty head and rest, which ends
    // Table_Split's loop.
    sHead = sRest = std::string_view();
    CellScan scan(sText);
    switch (cSeparator)
    {
    case ';':
    case ':':
    case '.':
    case '-':
    case ',':
        // The head must be non-empty and followed by the separator: with ',' the text "a,b" gives
        // "a" and "b", while ",a" matches nothing.
        if (scan.Run(&sHead, [cSeparator](char c) { return c != cSeparator; }) && scan.Literal(cSeparator))
            scan.Line(&sRest);
        break;
    default:
        // Other separators split after a run of letters and digits and drop exactly one character
        // of any kind: with '|', "ab c" gives "ab" and "c".
        if (scan.Run(&sHead, IsAsciiAlnum) && scan.AnyChar())
            scan.Line(&sRest);
        break;
    }
}

// "a.b.c.d" with no number missing or negative.
bool ReadAddress(std::string_view sText, uint32_t& uOut)
{
    if (sText.size() > Table_MaxAddressLen)
        return false;
    // -1 marks a number not read, because the chain stops at its first failed step; the loop below
    // rejects these together with any negative number read.
    int32_t ai[4] = {-1, -1, -1, -1};
    CellScan scan(sText);
    if (scan.Int(ai[0]) && scan.Literal('.') && scan.Int(ai[1]) && scan.Literal('.') && scan.Int(ai[2]) &&
        scan.Literal('.'))
        scan.Int(ai[3]);
    for (int32_t i : ai)
        if (i < 0)
            return false;
    uOut = (uint32_t(ai[0]) << 24) | (uint32_t(ai[1]) << 16) | (uint32_t(ai[2]) << 8) | uint32_t(ai[3]);
    return true;
}

bool FitsInt(int64_t i)
{
    return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
}

bool ReadTimeText(std::string_view sText, int64_t* piOut)
{
    if (sText.empty())
        return false;
    // iMinute is written only when every earlier step matched, so -1 afterwards means the text
    // stopped short.
    int32_t iYear = 0, iMonth = 0, iDay = 0, iHour = 0, iMinute = -1;
    CellScan scan(sText);
    if (scan.Int(iYear) && scan.AnyChar() && scan.Int(iMonth) && scan.AnyChar() && scan.Int(iDay) &&
        scan.Run(nullptr, NotDigit) && scan.Int(iHour) && scan.Literal(':'))
        scan.Int(iMinute);
    if (iMinute == -1)
        return false;
    // Two-digit years count from 2000: 9 gives 2009 and tm_year 109.
    const int64_t iFullYear = iYear < 100 ? int64_t(iYear) + 2000 : iYear;
    // Done in 64 bits and checked, so the int fields of struct tm only get values they can hold.
    if (!FitsInt(iFullYear - 1900) || !FitsInt(int64_t(iMonth) - 1))
        return false;
    struct tm when = {};
    when.tm_year = int(iFullYear - 1900);
    when.tm_mon = iMonth - 1;
    when.tm_mday = iDay;
    when.tm_hour = iHour;
    when.tm_min = iMinute;
    when.tm_sec = 0;
    when.tm_isdst = -1;
    const time_t t = mktime(&when);
    if (t == time_t(-1))
    {
        // -1 is also one second before 1970: it is a time only when the
        // normalised record is that second's local time.
        struct tm check;
        if (!localtime_r(&t, &check) || check.tm_year != when.tm_year || check.tm_mon != when.tm_mon ||
            check.tm_mday != when.tm_mday || check.tm_hour != when.tm_hour || check.tm_min != when.tm_min ||
            check.tm_sec != when.tm_sec)
            return false;
    }
    *piOut = int64_t(t);
    return true;
}

bool ReadTimePart(std::string_view sPart, int64_t* piOut)
{
    // The length bound is applied here; ReadTimeText itself has none.
    return !sPart.empty() && sPart.size() <= Table_MaxTimeLen && ReadTimeText(sPart, piOut);
}
} // namespace

void Table_ReadBool(const TUtString* pCell, bool* pOut)
{
    if (!pCell)
        return;
    // There is no trimming, so " 1" or "True" leave *pOut unchanged.
    if (*pCell == "1")
        *pOut = true;
    else if (*pCell == "0")
        *pOut = false;
    else if (*pCell == "true")
        *pOut = true;
    else if (*pCell == "false")
        *pOut = false;
}

void Table_ReadIntPair(const TUtString& sCell, int32_t* piFirst, int32_t* piSecond)
{
    CellScan scan(TextOf(sCell));
    int32_t i = 0;
    if (!scan.Int(i))
        return;
    *piFirst = i;
    // The non-digit run swallows a minus sign, so "-3,-4" gives -3 and 4.
    if (scan.Run(nullptr, NotDigit) && scan.Int(i))
        *piSecond = i;
}

void Table_Split(const TUtString& sCell, TableStringList* pOut, char cSeparator)
{
    if (sCell.IsEmpty() || !FitsList(sCell, "Table_Split Warning !"))
        return;
    std::string_view sHead, sRest;
    SplitOnce(TextOf(sCell), cSeparator, sHead, sRest);
    // The first head is appended even when empty.
    pOut->push_back(TUtString(std::string(sHead)));
    while (!sRest.empty())
    {
        SplitOnce(sRest, cSeparator, sHead, sRest);
        if (!sHead.empty())
            pOut->push_back(TUtString(std::string(sHead)));
    }
}

void Table_ReadIntList(const TUtString& sCell, TableIntList* pOut)
{
    if (sCell.IsEmpty() || !FitsList(sCell, "Table_ReadIntList Warning !"))
        return;
    std::string_view sText = TextOf(sCell);
    do
    {
        int32_t iValue = 0;
        std::string_view sRest;
        CellScan scan(sText);
        // Each pass reads one number and the non-digits after it. "3;5;8" gives 3, then "5;8",
        // then "8", whose empty rest ends the loop.
        if (scan.Int(iValue) && scan.Run(nullptr, NotDigit))
            scan.Line(&sRest);
        // 0 is appended even when no number read; sRest is then empty and the list ends.
        pOut->push_back(iValue);
        sText = sRest;
    } while (!sText.empty());
}

int Table_ReadAddressPair(const TUtString& sCell, uint32_t* puFrom, uint32_t* puTo)
{
    std::string_view sFirst, sSecond;
    CellScan scan(TextOf(sCell));
    // The second part is read as a word, so blanks after the colon are skipped and it stops at the
    // next blank.
    if (scan.Run(&sFirst, [](char c) { return c != ':'; }) && scan.Literal(':'))
        scan.Word(&sSecond);
    int iRead = 0;
    uint32_t u = 0;
    if (!sFirst.empty())
    {
        // An unreadable first part returns 0 even when the second part would read.
        if (!ReadAddress(sFirst, u))
            return iRead;
        *puFrom = u;
        iRead |= TABLE_READ_FIRST;
    }
    if (!sSecond.empty() && ReadAddress(sSecond, u))
    {
        *puTo = u;
        iRead |= TABLE_READ_SECOND;
    }
    return iRead;
}

void Table_ReadAddressRanges(const TUtString& sCell, TableAddressRanges* pOut)
{
    if (sCell.GetLength() < 2)
        return;
    TableStringList pieces;
    Table_Split(sCell, &pieces, ',');
    for (const TUtString& sPiece : pieces)
    {
        uint32_t uFrom = 0xFFFFFFFFu, uTo = 0xFFFFFFFFu;
        const int iRead = Table_ReadAddressPair(sPiece, &uFrom, &uTo);
        if (!(iRead & TABLE_READ_FIRST))
            break;
        if (!(iRead & TABLE_READ_SECOND))
            uTo = uFrom;
        (*pOut)[uFrom] = uTo;
    }
}

bool Table_ReadTime(const TUtString& sCell, int64_t* piOut)
{
    return ReadTimeText(TextOf(sCell), piOut);
}

int Table_ReadTimeWindow(const TUtString& sCell, int64_t* piBegin, int64_t* piEnd)
{
    std::string_view sBegin, sEnd;
    CellScan scan(TextOf(sCell));
    if (scan.Run(&sBegin, [](char c) { return c != ','; }) && scan.Literal(','))
        scan.Line(&sEnd);
    int iRead = 0;
    if (ReadTimePart(sBegin, piBegin))
        iRead |= TABLE_READ_FIRST;
    if (ReadTimePart(sEnd, piEnd))
        iRead |= TABLE_READ_SECOND;
    return iRead;
}

void Table_ReadTimeWindows(const TUtString& sCell, TableTimeWindows* pOut)
{
    if (sCell.GetLength() < 2)
        return;
    TableStringList pieces;
    Table_Split(sCell, &pieces, ';');
    for (const TUtString& sPiece : pieces)
    {
        int64_t iBegin = 0, iEnd = 0;
        // An end that does not read stays 0, and a repeated begin overwrites the earlier window.
        if (!(Table_ReadTimeWindow(sPiece, &iBegin, &iEnd) & TABLE_READ_FIRST))
            break;
        (*pOut)[iBegin] = iEnd;
    }
}

TableCellSource::TableCellSource(const char* pcFile) : m_pcOuter(t_pcSourceFile)
{
    // A null name is stored as "", so File never returns null.
    t_pcSourceFile = pcFile ? pcFile : "";
}

TableCellSource::~TableCellSource()
{
    t_pcSourceFile = m_pcOuter;
}

const char* TableCellSource::File()
{
    return t_pcSourceFile;
}
bool Table_ReadWholeInt(const std::string& sPiece, int32_t* piOut)
{
    size_t i = 0;
    if (i < sPiece.size() && (sPiece[i] == '+' || sPiece[i] == '-'))
        ++i;
    if (i == sPiece.size())
        return false;
    for (size_t k = i; k < sPiece.size(); ++k)
        if (sPiece[k] < '0' || sPiece[k] > '9')
            return false;
    // errno is cleared so that a stale ERANGE is not taken as overflow; the digit check leaves
    // strtoll nothing to skip or stop at.
    errno = 0;
    const long long llValue = std::strtoll(sPiece.c_str(), nullptr, 10);
    // "99999999999" fits in long long but exceeds INT_MAX, so it is refused.
    if (errno == ERANGE || llValue < INT_MIN || llValue > INT_MAX)
        return false;
    *piOut = int32_t(llValue);
    return true;
}
} // namespace Nx
