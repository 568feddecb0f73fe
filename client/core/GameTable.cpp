/*
 * Loads one two-dimensional table from a table file into the loader's entries, then drops each row
 * that KeepRow refuses. LoadTable opens the file and passes it to LoadTableFrom, which finds the
 * table by id. LoadTableFrom raises m_bInFile only around its own LoadFromTable call, so only that
 * load's error messages name the file; a direct LoadFromTable call reports an unnamed file. Every
 * load first clears the earlier entries.
 */
#include "core/GameTable.h"

#include "Utility/TUtReport.h"
#include "Utility/TUtTable.h"

#include <vector>

namespace Nx
{
namespace
{
const char* const kUnnamed = "(unnamed table file)";

const char* NameOf(const TUtString& sFile)
{
    return sFile.IsEmpty() ? kUnnamed : sFile.GetBuffer();
}
} // namespace

// Returns the current cell and moves to the next column. A missing cell reads as one shared empty
// string, so callers never receive a null reference.
const TUtString& TableRowReader::Next()
{
    static const TUtString s_sNone;
    const TUtString* pCell = m_ppCells[m_col++];
    return pCell ? *pCell : s_sNone;
}

bool GameTableLoader::LoadTable(const char* pcFileName, int iTableID)
{
    RemoveAll();
    m_sFileName = pcFileName;
    TUtTable file;
    if (!file.Load(pcFileName))
        return false;
    if (!LoadTableFrom(file, iTableID))
        return false;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "LoadTable", "%s %d ok.", pcFileName, iTableID);
    return true;
}

bool GameTableLoader::LoadTableFrom(TUtTable& file, int iTableID)
{
    RemoveAll();
    m_sFileName = file.GetFileName();
    TUtTableListData* pTable = file.FindTable(iTableID);
    if (!pTable)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "GameTableLoader::LoadTable Error !",
                  "%s: cannot load table with id %d", NameOf(m_sFileName), iTableID);
        return false;
    }
    // Only this load's own table is known to come from this file.
    m_bInFile = true;
    const bool bLoaded = LoadFromTable(pTable);
    m_bInFile = false;
    return bLoaded;
}

bool GameTableLoader::LoadFromTable(TUtTableListData* pTable)
{
    const char* pcFile = m_bInFile ? NameOf(m_sFileName) : kUnnamed;
    const int iDimensions = pTable->GetDimCount();
    const int iColumns = pTable->GetDimSize(1);
    // A table with fewer columns than the rows need is refused before any row is read. Extra
    // columns are accepted.
    if (iDimensions != 2 || iColumns < m_iColumns)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "GameTableLoader::LoadFromTable Error !",
                  "%s: table %d has %d columns in %d dimensions, its rows need %d columns in 2; not loaded",
                  pcFile, pTable->GetTableID(), iColumns, iDimensions, m_iColumns);
        return false;
    }
    // An empty table counts as a successful load with no entries.
    if (pTable->GetDimSize(0) == 0)
        return true;
    {
        TableCellSource source(pcFile);
        TUtTableLoader::LoadFromTable(pTable);
    }
    // Ids are gathered during the walk and removed only after the walk is closed, so the list
    // never changes while it is being iterated.
    std::vector<int> dropped;
    int iHandle = -1;
    for (TUtTableEntry* pRow = GetFirstEntry(iHandle); pRow; pRow = GetNextEntry(iHandle))
        if (!KeepRow(pRow))
            dropped.push_back(pRow->EntryID);
    CloseGetEntry(iHandle);
    for (int iID : dropped)
        RemoveEntry(iID);
    return true;
}
} // namespace Nx
