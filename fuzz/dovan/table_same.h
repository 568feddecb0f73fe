// Shared by the table fuzz targets: a round trip must give the same tables.
#pragma once

#include "Utility/TUtTable.h"

#include <cstdlib>

inline void TableCheck(bool b)
{
    if (!b)
        std::abort();
}

// Aborts unless both hold the same ids, sizes and cells in the same order.
inline void TableCheckSame(TUtTable& a, TUtTable& b)
{
    TableCheck(a.GetTableCount() == b.GetTableCount());
    TUtTableListData* pB = b.GetFirstTable();
    for (TUtTableListData* pA = a.GetFirstTable(); pA; pA = a.GetNextTable(), pB = b.GetNextTable())
    {
        TableCheck(pB && pA->GetTableID() == pB->GetTableID() && pA->GetCellCount() == pB->GetCellCount() &&
                   pA->GetDimCount() == pB->GetDimCount());
        for (int d = 0; d < pA->GetDimCount(); ++d)
            TableCheck(pA->GetDimSize(d) == pB->GetDimSize(d));
        for (int i = 0; i < pA->GetCellCount(); ++i)
            TableCheck(*pA->GetCell(i) == *pB->GetCell(i));
    }
}
