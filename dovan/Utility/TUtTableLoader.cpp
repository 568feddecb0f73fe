/*
 * Turns the tables of a read TUtTable into row objects kept in m_Rows, keyed by an integer.
 * LoadFromTable walks the rows of a two-dimensional table, gathers one pointer per column and
 * hands them to each new row's ParseRow before inserting it. LoadTable and LoadTableFrom replace
 * all rows and record the file name, setting m_bLoadingFile only while LoadFromTable runs.
 * BatchLoadTableFrom adds rows, handing each table of one file to the loader listed for its id.
 * The string variant keeps whole rows keyed by row number and first checks the width.
 */
#include "Utility/TUtTableLoader.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTable.h"

#include <vector>

TUtTableLoader::TUtTableLoader(bool bRowIndexed) : m_Rows(true), m_bRowIndexed(bRowIndexed) {}

TUtTableLoader::~TUtTableLoader() {}

// Logs the key followed by the caller's text and returns true when a row with that key is already
// in m_Rows; the caller then skips the row.
bool TUtTableLoader::_IsHeld(int iKey, const char* pcFoundText)
{
    if (!m_Rows.Find(iKey))
        return false;
    debug_out << "Warning: TUtTableLoader::LoadTable(). duplicated entry " << iKey << pcFoundText;
    return true;
}

bool TUtTableLoader::LoadFromTable(TUtTableListData* pTable)
{
    // GetDimSize answers 0 for a dimension the table lacks, so a one-dimensional table is refused
    // here like an empty one.
    const int iRows = pTable->GetDimSize(0);
    const int iColumns = pTable->GetDimSize(1);
    if (iRows == 0 || iColumns == 0)
        return false;
    // One pointer per column, reused for every row; each slot is rewritten before ParseRow sees
    // it.
    std::vector<const TUtString*> cells(size_t(iColumns), nullptr);
    for (int r = 0; r < iRows; ++r)
    {
        // The row is made before its key is known, so a duplicate must be deleted here: it was
        // never inserted.
        TUtTableEntry* pRow = CreateEntry();
        const int iFirst = r * iColumns;
        int iKey = r;
        int col = 0;
        if (!m_bRowIndexed)
        {
            // Keyed rows take the integer in column 0; e.g. with 3 columns, row 2 takes its key
            // from cell 6, cells[0] is null and ParseRow starts at col 1 with cells 7 and 8.
            iKey = pTable->GetCell(iFirst)->ToInt();
            if (_IsHeld(iKey, " found, ignore entry\n"))
            {
                delete pRow;
                continue;
            }
            col = 1;
        }
        for (int c = 0; c < iColumns; ++c)
            cells[size_t(c)] = c < col ? nullptr : pTable->GetCell(iFirst + c);
        pRow->EntryID = iKey;
        pRow->ParseRow(cells.data(), iColumns, col);
        m_Rows.Insert(iKey, pRow);
    }
    return true;
}

bool TUtTableLoader::_LoadsAsEmpty(const TUtTableListData* pTable) const
{
    return pTable->GetDimSize(0) == 0 || pTable->GetDimSize(1) == 0;
}

bool TUtTableLoader::LoadTableFrom(TUtTable& file, int iTableID)
{
    RemoveAll();
    m_sFileName = file.GetFileName();
    TUtTableListData* pTable = file.FindTable(iTableID);
    if (!pTable)
    {
        debug_out << "TUtTableLoader::LoadTable(), cannot load table with id " << iTableID << "\n";
        return false;
    }
    // Set only around this call, so an override's _IsLoadingFile is true only for a table from
    // this file.
    m_bLoadingFile = true;
    const bool bLoaded = LoadFromTable(pTable);
    m_bLoadingFile = false;
    // A false from LoadFromTable still succeeds, with no rows, when _LoadsAsEmpty accepts the
    // table, e.g. one with 0 rows.
    if (bLoaded || _LoadsAsEmpty(pTable))
        return true;
    // The loader has said why; no rows of a refused table are kept.
    RemoveAll();
    debug_out << "Error! TUtTableLoader::LoadTable(), table with id " << iTableID << " of "
              << (m_sFileName.IsEmpty() ? "(unnamed table file)" : m_sFileName.GetBuffer())
              << " refused by its loader, not loaded\n";
    return false;
}

bool TUtTableLoader::LoadTable(const char* pcFileName, int iTableID)
{
    // Rows are dropped and the name kept before reading, so a file that fails to load leaves an
    // empty loader; LoadTableFrom then overwrites the name with the file's own.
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

bool TUtTableLoader::BatchLoadTable(const char* pcFileName, TUtTableBatchEntry* pList)
{
    // The list must end with an id of -1; every flag is cleared first, so a file that fails to
    // load leaves each entry unloaded.
    for (TUtTableBatchEntry* p = pList; p->iTableID != -1; ++p)
        p->bLoaded = false;
    TUtTable file;
    if (!file.Load(pcFileName))
        return false;
    return BatchLoadTableFrom(file, pList);
}

bool TUtTableLoader::BatchLoadTableFrom(TUtTable& file, TUtTableBatchEntry* pList)
{
    for (TUtTableBatchEntry* p = pList; p->iTableID != -1; ++p)
        p->bLoaded = false;
    // Each table goes only to the first list entry with its id; an entry without a loader stays
    // unloaded and is reported below. _LoadsAsEmpty is not consulted here, so an empty table
    // counts as not loaded.
    for (TUtTableListData* pTable = file.GetFirstTable(); pTable; pTable = file.GetNextTable())
        for (TUtTableBatchEntry* p = pList; p->iTableID != -1; ++p)
            if (p->iTableID == pTable->GetTableID())
            {
                if (p->pLoader)
                    p->bLoaded = p->pLoader->LoadFromTable(pTable);
                break;
            }
    bool bAll = true;
    for (TUtTableBatchEntry* p = pList; p->iTableID != -1; ++p)
        if (!p->bLoaded)
        {
            debug_out << "Error! TUtTableLoader::BatchLoadTable(), table index " << p->iTableID
                      << " not loaded\n";
            bAll = false;
        }
    return bAll;
}

int TUtTableLoader::GetEntryKey(int iHandle) const
{
    int iKey = -1;
    return m_Rows.GetCurrentKey(iHandle, iKey) ? iKey : -1;
}

// Cells from col up to the width are appended; a null cell, such as the key column, is stored as
// empty text, so with col 0 the deque index equals the column.
void TUtStringTableEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    TUT_ASSERT(m_iWidth == iCol);
    for (; col < m_iWidth; ++col)
        m_Cells.push_back(ppCells[col] ? *ppCells[col] : TUtString());
}

const TUtString* TUtStringTableEntry::GetCell(int iColumn) const
{
    if (iColumn < 0 || size_t(iColumn) >= m_Cells.size())
        return nullptr;
    return &m_Cells[size_t(iColumn)];
}

bool TUtStringTableLoader::LoadFromTable(TUtTableListData* pTable)
{
    const int iRows = pTable->GetDimSize(0);
    const int iColumns = pTable->GetDimSize(1);
    if (iRows == 0 || iColumns == 0)
        return false;
    // A table of another width is the data's fault, not the program's.
    if (iColumns != m_iWidth)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtStringTableLoader::LoadFromTable() error !",
                  "table %d has %d columns, the loader expects %d", pTable->GetTableID(), iColumns, m_iWidth);
        return false;
    }
    std::vector<const TUtString*> cells(size_t(iColumns), nullptr);
    for (int r = 0; r < iRows; ++r)
    {
        // Row numbers are the keys, so a row already held from an earlier load into this loader is
        // kept and the table's row with that number is skipped.
        if (_IsHeld(r, "found, ignore entry\n"))
            continue;
        TUtStringTableEntry* pRow = new TUtStringTableEntry(m_iWidth);
        for (int c = 0; c < iColumns; ++c)
            cells[size_t(c)] = pTable->GetCell(r * iColumns + c);
        pRow->EntryID = r;
        int col = 0;
        pRow->ParseRow(cells.data(), iColumns, col);
        m_Rows.Insert(r, pRow);
    }
    return true;
}

TUtString* TUtStringTableLoader::GetStringCell(int iID, int iColumn) const
{
    // The cast relies on every row of this loader being a TUtStringTableEntry; the const is cast
    // away so callers can change the stored text.
    const TUtStringTableEntry* pRow = static_cast<const TUtStringTableEntry*>(FindEntry(iID));
    return pRow ? const_cast<TUtString*>(pRow->GetCell(iColumn)) : nullptr;
}
