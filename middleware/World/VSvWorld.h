// The game world as the client sees it: regions, each run by a region server,
// described by the rows of the world table.
#pragma once

#include "Utility/TUtString.h"
#include "Utility/TUtTableLoader.h"

#include <cstdint>

class VSvWrRegion
{
public:
    virtual ~VSvWrRegion() = default;
    // 0 for a region of no particular kind; 1 for a world-table row.
    virtual int RegionKind() const { return 0; }
    virtual int RegionID() const = 0;
    virtual TUtString Name() const = 0;
    virtual TUtString SceneFile() const = 0;
    virtual float GetValue() const = 0;
    virtual bool GetFlag() const = 0;
    virtual int32_t MaxVisitor() const = 0;
};

// One row of the world table. Its parser reads the value, the flag and the
// maximum visitors; the name and scene file are filled by whoever derives.
class VSvWrDiscreteRegion : public VSvWrRegion, public TUtTableEntry
{
public:
    enum
    {
        MIN_ROW_CELLS = 5,
        OWN_CELLS = 3,
    };

    int RegionKind() const override { return 1; }
    int RegionID() const override { return EntryID; }
    TUtString Name() const override { return m_sName; }
    TUtString SceneFile() const override { return m_sSceneFile; }
    float GetValue() const override { return m_fValue; }
    bool GetFlag() const override { return m_iFlag == 1; }
    int32_t MaxVisitor() const override { return m_iMaxVisitor; }

    // From the cell that col names: value (float), flag and maximum visitors
    // (integers); col moves on by 3. A row of fewer than 5 cells, or without
    // the three cells at col, is logged and left unparsed (col unchanged):
    // derived rows read nothing further, and VSvWrRegionTable drops it.
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    bool IsRowParsed() const { return m_bRowParsed; }

    void SetName(const TUtString& sName) { m_sName = sName; }
    void SetSceneFile(const TUtString& sSceneFile) { m_sSceneFile = sSceneFile; }

protected:
    float m_fValue = 1.0f;
    TUtString m_sName;
    TUtString m_sSceneFile;
    int32_t m_iFlag = 1;
    int32_t m_iMaxVisitor = 0;

private:
    bool m_bRowParsed = false;
};

// A world table: rows are VSvWrDiscreteRegion objects (derived tables make
// their own rows), and rows their parser refused are not kept.
class VSvWrRegionTable : public TUtTableLoader
{
public:
    explicit VSvWrRegionTable(bool bRowIndexed = false) : TUtTableLoader(bRowIndexed) {}
    bool LoadFromTable(TUtTableListData* pTable) override;
    TUtTableEntry* CreateEntry() override { return new VSvWrDiscreteRegion(); }
};

class VSvWrWorld
{
public:
    virtual ~VSvWrWorld() = default;
    virtual int GetRegionCount() const = 0;
    // Null when no region has the id.
    virtual VSvWrRegion* GetRegion(int iRegionID) const = 0;
    // A walk over the regions on an iteration handle, closed by EndRegions.
    virtual VSvWrRegion* GetFirstRegion(int& iHandle) = 0;
    virtual VSvWrRegion* GetNextRegion(int iHandle) = 0;
    virtual bool EndRegions(int iHandle) = 0;
};

// A world whose regions are the rows of a loaded table (not owned; must be
// given, assertion "m_pRegionMap").
class VSvWrDiscreteWorld : public VSvWrWorld
{
public:
    explicit VSvWrDiscreteWorld(TUtTableLoader* pRegionMap);

    int GetRegionCount() const override;
    VSvWrRegion* GetRegion(int iRegionID) const override;
    VSvWrRegion* GetFirstRegion(int& iHandle) override;
    VSvWrRegion* GetNextRegion(int iHandle) override;
    bool EndRegions(int iHandle) override;

private:
    TUtTableLoader* m_pRegionMap;
};
