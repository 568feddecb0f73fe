/*
 * Looks up a row by id. The first time an id is missing, it logs an error naming the table's file;
 * later misses of that id stay silent.
 */
#include "tables/TableRows.h"

#include "Utility/TUtReport.h"

namespace Nx
{
TUtTableEntry* MissingRows::Find(const GameTableLoader& table, int iID, const char* pcTitle) const
{
    TUtTableEntry* pRow = table.FindEntry(iID);
    if (!pRow && m_Reported.insert(iID).second)
    {
        const TUtString& sFile = table.GetFileName();
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle,
                  "table %s has no row %d; the default is used",
                  sFile.IsEmpty() ? "(unnamed)" : sFile.GetBuffer(), iID);
    }
    return pRow;
}
} // namespace Nx
