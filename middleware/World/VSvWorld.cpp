/*
 * Turns table rows into discrete regions and serves them to the world. ParseRow reads each
 * region's own cells and marks the row. LoadFromTable drops unmarked rows after the base load.
 * VSvWrDiscreteWorld finds regions and walks them by handle through the table loader.
 */
#include "World/VSvWorld.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <vector>

namespace
{
// A row of another class stays null.
VSvWrRegion* AsRegion(TUtTableEntry* pEntry)
{
    return dynamic_cast<VSvWrDiscreteRegion*>(pEntry);
}
} // namespace

void VSvWrDiscreteRegion::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    // Cleared first, so any early return leaves the row marked unparsed for LoadFromTable to drop.
    m_bRowParsed = false;
    // A col beyond iCol - OWN_CELLS means fewer than OWN_CELLS cells remain from col.
    if (iCol < MIN_ROW_CELLS || col < 0 || col > iCol - OWN_CELLS)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvWrDiscreteRegion::ParseRow()",
                  "region %d: row of %d cells has no value, flag and maximum visitors at column %d, skipped",
                  EntryID, iCol, col);
        return;
    }
    // A null cell in the range stops the parse before any field changes.
    for (int c = col; c < col + OWN_CELLS; ++c)
        if (ppCells[c] == nullptr)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvWrDiscreteRegion::ParseRow()",
                      "region %d: column %d is the row's key, skipped", EntryID, c);
            return;
        }
    // col advances past each cell read, leaving it just after the region's cells; on a refused row
    // it stays where it was.
    m_fValue = ppCells[col++]->ToFloat();
    m_iFlag = ppCells[col++]->ToInt();
    m_iMaxVisitor = ppCells[col++]->ToInt();
    m_bRowParsed = true;
}

bool VSvWrRegionTable::LoadFromTable(TUtTableListData* pTable)
{
    if (!TUtTableLoader::LoadFromTable(pTable))
        return false;
    // IDs are gathered first and removed only after CloseGetEntry, so no entry is removed while
    // the walk is open.
    std::vector<int> kRefused;
    int iHandle = -1;
    for (TUtTableEntry* pEntry = GetFirstEntry(iHandle); pEntry != nullptr; pEntry = GetNextEntry(iHandle))
    {
        auto* pRegion = dynamic_cast<VSvWrDiscreteRegion*>(pEntry);
        // Rows of other classes are kept.
        if (pRegion != nullptr && !pRegion->IsRowParsed())
            kRefused.push_back(pEntry->EntryID);
    }
    CloseGetEntry(iHandle);
    for (int iID : kRefused)
        RemoveEntry(iID);
    return true;
}

VSvWrDiscreteWorld::VSvWrDiscreteWorld(TUtTableLoader* pRegionMap) : m_pRegionMap(pRegionMap)
{
    // Asserted here because every method below dereferences the loader.
    TUT_ASSERT(m_pRegionMap);
}

int VSvWrDiscreteWorld::GetRegionCount() const
{
    return m_pRegionMap->GetEntryCount();
}

VSvWrRegion* VSvWrDiscreteWorld::GetRegion(int iRegionID) const
{
    return AsRegion(m_pRegionMap->FindEntry(iRegionID));
}

VSvWrRegion* VSvWrDiscreteWorld::GetFirstRegion(int& iHandle)
{
    // A first row of another class yields null here, even when more rows follow.
    return AsRegion(m_pRegionMap->GetFirstEntry(iHandle));
}

VSvWrRegion* VSvWrDiscreteWorld::GetNextRegion(int iHandle)
{
    return AsRegion(m_pRegionMap->GetNextEntry(iHandle));
}

bool VSvWrDiscreteWorld::EndRegions(int iHandle)
{
    return m_pRegionMap->CloseGetEntry(iHandle);
}
