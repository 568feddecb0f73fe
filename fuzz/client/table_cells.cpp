// Game-table cells as a downloaded table file delivers them: the first byte
// picks the split separator, the rest is the cell. Every reader runs on it;
// an output is unchanged or parsed, a list never gains more pieces than the
// cell has bytes plus one, and a cell of 1024 bytes or more adds nothing.
// Where the scanf formats the readers were written from are defined (no
// number of ten digits or more), the readers must agree with scanf itself.
#include "tables/TableCell.h"

#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace Nx;

namespace
{
void Check(bool b)
{
    if (!b)
        std::abort();
}

// Runs once per process through the static in the entry point; TZ is pinned to UTC0 so that
// ScanfTime's mktime and the reader convert the same fields to the same instant whatever zone the
// host is in.
bool Init()
{
    dvtest::SilenceReports();
    setenv("TZ", "UTC0", 1);
    tzset();
    return true;
}

// scanf's %d is undefined past 32 bits; a run of ten digits may pass them.
bool HasLongNumber(const char* pc)
{
    int iRun = 0;
    for (; *pc; ++pc)
    {
        // iRun counts consecutive digits and any other byte resets it, so "123456789x0" peaks at
        // nine and passes while "1234567890" returns true at its tenth digit.
        iRun = (*pc >= '0' && *pc <= '9') ? iRun + 1 : 0;
        if (iRun >= 10)
            return true;
    }
    return false;
}

// One scan of the split, with the format of the separator.
void ScanfSplitOnce(const char* pcText, char cSeparator, char* pcHead, char* pcRest)
{
    // The scan set has to name the separator literally, so each supported byte gets its own
    // format; any other byte takes an alphanumeric head and skips exactly one byte of any kind.
    switch (cSeparator)
    {
    case ';':
        std::sscanf(pcText, "%[^;];%[^\n]", pcHead, pcRest);
        break;
    case ':':
        std::sscanf(pcText, "%[^:]:%[^\n]", pcHead, pcRest);
        break;
    case '.':
        std::sscanf(pcText, "%[^.].%[^\n]", pcHead, pcRest);
        break;
    case '-':
        std::sscanf(pcText, "%[^-]-%[^\n]", pcHead, pcRest);
        break;
    case ',':
        std::sscanf(pcText, "%[^,],%[^\n]", pcHead, pcRest);
        break;
    default:
        std::sscanf(pcText, "%[a-zA-Z0-9]%*c%[^\n]", pcHead, pcRest);
        break;
    }
}

std::vector<std::string> ScanfSplit(const char* pcText, char cSeparator)
{
    std::vector<std::string> pieces;
    char acHead[1024] = {}, acRest[1024] = {};
    ScanfSplitOnce(pcText, cSeparator, acHead, acRest);
    pieces.push_back(acHead);
    // The rest is copied into sText before the buffers are cleared and rescanned from. A scan
    // whose head matches nothing fails at once and leaves the rest empty, so "a;;b" gives ["a"]:
    // the second scan of ";b" ends the loop.
    while (acRest[0])
    {
        const std::string sText = acRest;
        std::memset(acHead, 0, sizeof acHead);
        std::memset(acRest, 0, sizeof acRest);
        ScanfSplitOnce(sText.c_str(), cSeparator, acHead, acRest);
        // Only the first head is kept when empty; later empty heads are dropped.
        if (acHead[0])
            pieces.push_back(acHead);
    }
    return pieces;
}

std::vector<int32_t> ScanfIntList(const char* pcText)
{
    std::vector<int32_t> values;
    std::string sText = pcText;
    // The do-while gives an empty text one value, 0, and a failed %d still pushes 0. "%*[^0-9]"
    // skips whatever follows the number, so "3,-4" gives [3, 4].
    do
    {
        int iValue = 0;
        char acRest[1024] = {};
        std::sscanf(sText.c_str(), "%d%*[^0-9]%[^\n]", &iValue, acRest);
        values.push_back(iValue);
        sText = acRest;
    } while (!sText.empty());
    return values;
}

bool ScanfTime(const char* pcText, int64_t& iOut)
{
    // iMinute starts at -1 so that a scan stopping before the fifth field is told apart from a
    // full one.
    int iYear = 0, iMonth = 0, iDay = 0, iHour = 0, iMinute = -1;
    std::sscanf(pcText, "%d%*c%d%*c%d%*[^0-9]%d:%d", &iYear, &iMonth, &iDay, &iHour, &iMinute);
    if (iMinute == -1)
        return false;
    struct tm when = {};
    // Years under 100 get 2000 added before the tm offset of 1900 is taken off.
    when.tm_year = (iYear < 100 ? iYear + 2000 : iYear) - 1900;
    when.tm_mon = iMonth - 1;
    when.tm_mday = iDay;
    when.tm_hour = iHour;
    when.tm_min = iMinute;
    // With -1 mktime decides daylight time itself; under UTC0 there is none.
    when.tm_isdst = -1;
    iOut = int64_t(mktime(&when));
    return true;
}

bool ScanfAddress(const std::string& sPart, uint32_t& uOut)
{
    // -1 marks a field sscanf left unfilled, and the loop below rejects it like any negative
    // field, as in "1.2.-3.4".
    int ai[4] = {-1, -1, -1, -1};
    if (sPart.size() > Table_MaxAddressLen)
        return false;
    std::sscanf(sPart.c_str(), "%d.%d.%d.%d", &ai[0], &ai[1], &ai[2], &ai[3]);
    for (int i : ai)
        if (i < 0)
            return false;
    uOut = (uint32_t(ai[0]) << 24) | (uint32_t(ai[1]) << 16) | (uint32_t(ai[2]) << 8) | uint32_t(ai[3]);
    return true;
}

void CheckDefined(const TUtString& sCell, char cSeparator)
{
    const char* pc = sCell.GetBuffer();
    const bool bList = sCell.GetLength() < Table_MaxStrLen;

    // Both sides start from the same values, so a field neither side fills must stay equal.
    int a = 111, b = 222, ra = 111, rb = 222;
    Table_ReadIntPair(sCell, &a, &b);
    std::sscanf(pc, "%d%*[^0-9]%d", &ra, &rb);
    Check(a == ra && b == rb);

    if (bList && sCell.GetLength() > 0)
    {
        TableStringList pieces;
        Table_Split(sCell, &pieces, cSeparator);
        const std::vector<std::string> expected = ScanfSplit(pc, cSeparator);
        Check(pieces.size() == expected.size());
        for (size_t i = 0; i < pieces.size(); ++i)
            Check(expected[i] == pieces[i].GetBuffer());

        TableIntList values;
        Table_ReadIntList(sCell, &values);
        Check(values == ScanfIntList(pc));
    }

    uint32_t uFrom = 7, uTo = 7;
    const int iRead = Table_ReadAddressPair(sCell, &uFrom, &uTo);
    // Each buffer holds the whole cell and its terminator, the most either conversion can write.
    std::vector<char> first(size_t(sCell.GetLength()) + 1, 0), second(size_t(sCell.GetLength()) + 1, 0);
    std::sscanf(pc, "%[^:]:%s", first.data(), second.data());
    uint32_t uExpected = 7;
    // An empty first part still lets bFirst hold, but the flag and uFrom checks also require the
    // part to be present; a second address is expected only after a present, parsed first one.
    const bool bFirst = !first[0] || ScanfAddress(first.data(), uExpected);
    Check(bool(iRead & TABLE_READ_FIRST) == (first[0] && bFirst));
    Check(uFrom == (first[0] && bFirst ? uExpected : 7u));
    const bool bSecond = bFirst && second[0] && ScanfAddress(second.data(), uExpected);
    Check(bool(iRead & TABLE_READ_SECOND) == bSecond);
    Check(uTo == (bSecond ? uExpected : 7u));

    int64_t t = 5, tExpected = 5;
    const bool bTime = Table_ReadTime(sCell, &t);
    const bool bScanned = sCell.GetLength() > 0 && ScanfTime(pc, tExpected);
    // Where mktime answers -1, the reader checks whether that was a failure.
    if (tExpected != -1)
        Check(bTime == bScanned && t == (bTime ? tExpected : 5));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static const bool s_bInit = Init();
    (void)s_bInit;
    // An empty input has no separator byte.
    if (uSize == 0 || uSize > 4096)
        return 0;
    const char cSeparator = char(pData[0]);
    const TUtString sCell(std::string(reinterpret_cast<const char*>(pData) + 1, uSize - 1));
    const size_t uBytes = uSize - 1;
    const bool bList = sCell.GetLength() < Table_MaxStrLen;

    // The flags start opposite: for the four words both must end equal to the word's value, and
    // for any other text both must be left as they were.
    bool bFlag = false, bOther = true;
    Table_ReadBool(&sCell, &bFlag);
    Table_ReadBool(&sCell, &bOther);
    const bool bWord = sCell == "1" || sCell == "0" || sCell == "true" || sCell == "false";
    Check(bWord ? bFlag == bOther && bFlag == (sCell == "1" || sCell == "true") : !bFlag && bOther);

    TableStringList pieces;
    Table_Split(sCell, &pieces, cSeparator);
    // n bytes hold at most n separators, hence at most n + 1 pieces.
    Check(pieces.size() <= uBytes + 1 && (bList || pieces.empty()));
    for (const TUtString& sPiece : pieces)
        Check(sPiece.GetLength() <= int(uBytes));

    TableIntList values;
    Table_ReadIntList(sCell, &values);
    Check(values.size() <= uBytes + 1 && (bList || values.empty()));

    TableAddressRanges ranges;
    Table_ReadAddressRanges(sCell, &ranges);
    Check(ranges.size() <= uBytes + 1 && (bList || ranges.empty()));

    // Each end the reader does not report as read must keep its starting value.
    int64_t iBegin = 5, iEnd = 6;
    const int iRead = Table_ReadTimeWindow(sCell, &iBegin, &iEnd);
    Check((iRead & TABLE_READ_FIRST) || iBegin == 5);
    Check((iRead & TABLE_READ_SECOND) || iEnd == 6);

    TableTimeWindows windows;
    Table_ReadTimeWindows(sCell, &windows);
    Check(windows.size() <= uBytes + 1 && (bList || windows.empty()));

    // Only cells without a run of ten digits are compared with scanf.
    if (!HasLongNumber(sCell.GetBuffer()))
        CheckDefined(sCell, cSeparator);
    return 0;
}
