/*
 * Checks a game table's shape before the generic loader parses any row. Each parsed row can then
 * veto itself, and the vetoed rows are removed once the walk over all rows ends.
 */
#include "tables/GameTable.h"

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

const TUtString& TableRowReader::Next()
{
    static const TUtString s_sNone;
    // The index moves on even past a null cell, so later reads stay on their own columns. A null
    // cell reads as the shared empty string.
    const TUtString* pCell = m_ppCells[m_col++];
    return pCell ? *pCell : s_sNone;
}

bool GameTableLoader::LoadFromTable(TUtTableListData* pTable)
{
    const char* pcFile = _IsLoadingFile() ? NameOf(GetFileName()) : kUnnamed;
    const int iDimensions = pTable->GetDimCount();
    const int iColumns = pTable->GetDimSize(1);
    if (iDimensions != 2 || iColumns < m_iColumns)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "GameTableLoader::LoadFromTable Error !",
                  "%s: table %d has %d columns in %d dimensions, its rows need %d columns in 2; not loaded",
                  pcFile, pTable->GetTableID(), iColumns, iDimensions, m_iColumns);
        return false;
    }
    // A table of zero rows answers true without running the base load.
    if (pTable->GetDimSize(0) == 0)
        return true;
    {
        TableCellSource source(pcFile);
        TUtTableLoader::LoadFromTable(pTable);
    }
    // Ids are collected first and removed only after the walk, since VisitRows must not see rows
    // removed while it runs.
    std::vector<int> dropped;
    VisitRows(
        [&](TUtTableEntry& row)
        {
            if (!KeepRow(&row))
                dropped.push_back(row.EntryID);
            return false;
        });
    for (int iID : dropped)
        RemoveEntry(iID);
    return true;
}
} // namespace Nx
