// The world table ("world"): the game rooms (regions) of the platform, one
// row each. A row is both a discrete region of the middleware and a table
// row; the region stage finds a room by its id and loads the game script the
// row names.
//
//   col 0 region id (key), 1 float, 2 kind, 3 maximum visitors (read by the
//   discrete region), 4 match file, 5 AI file (the room's game script)
#pragma once

#include "tables/GameTable.h"

#include "World/VSvWorld.h"

namespace Nx
{
class RegionEntry : public VSvWrDiscreteRegion
{
public:
    enum
    {
        COLUMNS = 6,
    };

    // The discrete region's three cells, then the match and AI files. A row
    // the discrete region refused reads nothing more.
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    TUtString AIFile() const { return m_sAIFile; }
    TUtString MatchFile() const { return m_sMatchFile; }

private:
    TUtString m_sAIFile;
    TUtString m_sMatchFile;
};

class RegionTable : public GameTableLoader
{
public:
    RegionTable() : GameTableLoader(RegionEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new RegionEntry; }

    // The row of that region id, or null.
    RegionEntry* GetEntry(int iID) const { return static_cast<RegionEntry*>(FindEntry(iID)); }
    // The room a row found through the loader belongs to (null for null).
    static RegionEntry* FromEntry(TUtTableEntry* pEntry) { return static_cast<RegionEntry*>(pEntry); }

protected:
    bool KeepRow(TUtTableEntry* pRow) const override { return FromEntry(pRow)->IsRowParsed(); }
};
} // namespace Nx
