// Table files as the update server delivers them: the bytes are a table text
// file, and its first table goes through LoadTableFrom into the world, match,
// app and app-level tables. Each table is refused with exactly one log line
// and keeps no row, or it was a table of rows at least as wide as its rows
// read and every kept row came from a row of it with that key.
#include "core/AppTable.h"
#include "core/MatchTable.h"
#include "core/RegionTable.h"

#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTable.h"
#include "Utility/TUtTime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace Nx;

namespace
{
int s_iReports = 0;

void CountReport(int, int, const char*, const char*)
{
    ++s_iReports;
}

// A fixed now: every schedule a row builds is the same on every run.
int64_t FixedNow()
{
    return 1249156800 + 3600;
}

bool Init()
{
    TUtSetReportHook(&CountReport);
    TUtSetTimeSource(&FixedNow);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    setenv("TZ", "UTC0", 1);
    tzset();
    return true;
}

void Check(bool b)
{
    if (!b)
        std::abort();
}

void CheckTable(GameTableLoader& table, TUtTable& file, TUtTableListData* pTable)
{
    s_iReports = 0;
    const bool bLoaded = table.LoadTableFrom(file, pTable->GetTableID());
    const int iRows = pTable->GetDimSize(0), iColumns = pTable->GetDimSize(1);
    const bool bFits = pTable->GetDimCount() == 2 && iColumns >= table.GetColumnCount();
    Check(bLoaded == bFits);
    if (!bLoaded)
    {
        Check(s_iReports == 1 && table.GetEntryCount() == 0);
        return;
    }
    std::set<int> keys;
    for (int r = 0; r < iRows; ++r)
        keys.insert(pTable->GetCell(r * iColumns)->ToInt());
    Check(table.GetEntryCount() <= int(keys.size()));
    int iHandle = -1;
    for (TUtTableEntry* pRow = table.GetFirstEntry(iHandle); pRow; pRow = table.GetNextEntry(iHandle))
        Check(keys.count(pRow->EntryID) == 1);
    table.CloseGetEntry(iHandle);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static const bool s_bInit = Init();
    (void)s_bInit;
    if (uSize == 0)
        return 0;
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), uSize, "r");
    if (!pIn)
        return 0;
    TUtTable file;
    file.ReadText(pIn); // the tables read before an error are kept
    std::fclose(pIn);
    TUtTableListData* pTable = file.GetFirstTable();
    if (!pTable)
        return 0;

    RegionTable world;
    MatchTable matches;
    AppTable apps;
    AppLevelTable levels;
    CheckTable(world, file, pTable);
    CheckTable(matches, file, pTable);
    CheckTable(apps, file, pTable);
    CheckTable(levels, file, pTable);
    return 0;
}
