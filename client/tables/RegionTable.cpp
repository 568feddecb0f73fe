/*
 * Adds the match and AI file names, read from the two cells after the discrete region's, to a
 * world row.
 */
#include "tables/RegionTable.h"

namespace Nx
{
void RegionEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    VSvWrDiscreteRegion::ParseRow(ppCells, iCol, col);
    if (!IsRowParsed() || col + 2 > iCol)
        return;
    m_sMatchFile = *ppCells[col++];
    m_sAIFile = *ppCells[col++];
}
} // namespace Nx
