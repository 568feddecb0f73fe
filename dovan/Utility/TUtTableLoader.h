// Game tables as row objects. A loader reads one table of a table file and
// makes one row per table row through CreateEntry; the row parses its own
// columns. Rows are kept in ascending key order, keyed by the integer in their
// first column or by their row number.
//
//   class ItemRow : public TUtTableEntry {
//       void ParseRow(const TUtString** cells, int iCol, int& col) override
//       { m_sName = *cells[col++]; m_iPrice = cells[col++]->ToInt(); }
//   };
//   class ItemTable : public TUtTableLoader {
//       TUtTableEntry* CreateEntry() override { return new ItemRow; }
//   };
//   ItemTable items;  items.LoadTable("items", 0);
#pragma once

#include "Utility/TUtContainer.h"
#include "Utility/TUtString.h"

#include <deque>

class TUtTable;
class TUtTableListData;

class TUtTableEntry
{
public:
    TUtTableEntry() : EntryID(0) {}
    virtual ~TUtTableEntry() {}
    // cells holds the row's iCol cells; this class's fields start at col, and
    // col is left past them, so that a derived row lets its base parse first.
    // Rows keyed by id get col 1 and a null cells[0] (the key's column).
    virtual void ParseRow(const TUtString** ppCells, int iCol, int& col) = 0;

    int EntryID;
};

class TUtTableLoader;

// One entry of a BatchLoadTable list; a table id of -1 ends the list.
struct TUtTableBatchEntry
{
    int iTableID;
    TUtTableLoader* pLoader;
    bool bLoaded; // out: the loader accepted its table
};

class TUtTableLoader
{
public:
    explicit TUtTableLoader(bool bRowIndexed = false);
    virtual ~TUtTableLoader();
    TUtTableLoader(const TUtTableLoader&) = delete;
    TUtTableLoader& operator=(const TUtTableLoader&) = delete;

    // Rows from a table with at least one row and one column (dimension 0:
    // rows, 1: columns); false for an empty one. Rows keyed by id whose key is
    // already held are logged and dropped.
    virtual bool LoadFromTable(TUtTableListData* pTable);
    virtual TUtTableEntry* CreateEntry() = 0;

    // Replaces the rows with those of the table with that id in the file. True
    // when the file was read, holds the table and LoadFromTable took it; a
    // table the loader refused answers false with a log line and leaves no
    // rows. A table without rows or columns loads empty (see _LoadsAsEmpty).
    bool LoadTable(const char* pcFileName, int iTableID);
    // The same on a file already read.
    bool LoadTableFrom(TUtTable& file, int iTableID);
    // The file of the last LoadTable or LoadTableFrom, for log lines; empty
    // before either.
    const TUtString& GetFileName() const { return m_sFileName; }
    // Reads the file once and hands each listed table to its loader (rows are
    // added, not replaced). False when the file does not load or a listed table
    // was not loaded; each of those is logged.
    static bool BatchLoadTable(const char* pcFileName, TUtTableBatchEntry* pList);
    // The same on a file already read.
    static bool BatchLoadTableFrom(TUtTable& file, TUtTableBatchEntry* pList);

    void RemoveAll() { m_Rows.RemoveAll(); }
    int GetEntryCount() const { return m_Rows.Count(); }
    // Walks in ascending key order on one of four handles; the handle stays
    // taken, also after the last row, until CloseGetEntry.
    TUtTableEntry* GetFirstEntry(int& iHandle) { return m_Rows.GetFirst(iHandle); }
    TUtTableEntry* GetNextEntry(int iHandle) { return m_Rows.GetNext(iHandle, false); }
    bool CloseGetEntry(int iHandle) { return m_Rows.CloseGet(iHandle); }
    // The key of the row last returned on the handle, -1 when none.
    int GetEntryKey(int iHandle) const;
    TUtTableEntry* FindEntry(int iID) const { return m_Rows.Find(iID); }
    bool RemoveEntry(int iID) { return m_Rows.Remove(iID); }

protected:
    // A row number already held: the "duplicated entry" line is written.
    bool _IsHeld(int iKey, const char* pcFoundText);
    // True while LoadTable or LoadTableFrom hands its table to LoadFromTable:
    // the table is GetFileName()'s. A table of a batch load or of a direct
    // call comes from no file the loader knows.
    bool _IsLoadingFile() const { return m_bLoadingFile; }
    // Whether a table LoadFromTable answered false for still counts as loaded,
    // without rows: by default one without rows or columns, from which the
    // base loads nothing but refuses nothing either.
    virtual bool _LoadsAsEmpty(const TUtTableListData* pTable) const;

    TUtSafePtrMap<int, TUtTableEntry> m_Rows;
    bool m_bRowIndexed;

private:
    TUtString m_sFileName;
    bool m_bLoadingFile = false;
};

// A row kept whole: one text per column.
class TUtStringTableEntry : public TUtTableEntry
{
public:
    explicit TUtStringTableEntry(int iWidth) : m_iWidth(iWidth) {}
    // iCol must equal the width (the loader makes sure of it).
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    int GetWidth() const { return m_iWidth; }
    // Null outside 0..width-1.
    const TUtString* GetCell(int iColumn) const;

private:
    std::deque<TUtString> m_Cells;
    int m_iWidth;
};

// Rows keyed by row number, each a TUtStringTableEntry of the loader's width.
class TUtStringTableLoader : public TUtTableLoader
{
public:
    explicit TUtStringTableLoader(int iWidth) : TUtTableLoader(true), m_iWidth(iWidth) {}

    // A table whose column count is not the width is refused with a log line.
    bool LoadFromTable(TUtTableListData* pTable) override;
    TUtTableEntry* CreateEntry() override { return new TUtStringTableEntry(m_iWidth); }

    // Null when the row does not exist or the column is outside 0..width-1.
    TUtString* GetStringCell(int iID, int iColumn) const;

private:
    int m_iWidth;
};
