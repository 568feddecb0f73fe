// Row lookups that panels, features and scripts make with ids taken from
// other data. A missing row is not fatal: the lookup logs one error line per
// table and id (naming both) and the caller answers the field's default.
#pragma once

#include "tables/GameTable.h"

#include <set>

namespace Nx
{
class MissingRows
{
public:
    // The row of that id in the table, or null after logging (the first time
    // for this id) under the title, which names the lookup.
    TUtTableEntry* Find(const GameTableLoader& table, int iID, const char* pcTitle) const;

private:
    mutable std::set<int> m_Reported;
};

// The first row in key order for which the test holds, or null; takes no
// walk handle.
template <class Row, class Test> Row* FirstRow(const GameTableLoader& table, Test test)
{
    return static_cast<Row*>(
        table.VisitRows([&](const TUtTableEntry& row) { return test(static_cast<const Row&>(row)); }));
}

// The number of rows for which the test holds.
template <class Row, class Test> int CountRows(const GameTableLoader& table, Test test)
{
    int iCount = 0;
    FirstRow<Row>(table,
                  [&](const Row& row)
                  {
                      iCount += test(row) ? 1 : 0;
                      return false;
                  });
    return iCount;
}
} // namespace Nx
