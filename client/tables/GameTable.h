// The base of the client's game tables. Its rows read a fixed number of
// columns, so a table file with fewer is refused before any row is parsed:
// the file comes from the update server, and a short row would otherwise be
// read past its cells. Rows whose own parse refused them are dropped after
// the load. A refused file leaves no rows, answers false and writes one log
// line naming the file, the columns found and the columns needed.
#pragma once

#include "tables/TableCell.h"

#include "Utility/TUtString.h"
#include "Utility/TUtTableLoader.h"

#include <cstdint>

class TUtTableListData;

namespace Nx
{
// Reads a row's cells in column order, moving the running column index on by
// one a cell. The loader has made sure the row has every cell read.
class TableRowReader
{
public:
    TableRowReader(const TUtString** ppCells, int& col) : m_ppCells(ppCells), m_col(col) {}

    const TUtString& Next();
    int32_t Int() { return Next().ToInt(); }
    float Float() { return Next().ToFloat(); }
    TUtString Text() { return Next(); }
    void Bool(bool& bOut) { Table_ReadBool(&Next(), &bOut); }
    void Pair(int32_t& iFirst, int32_t& iSecond) { Table_ReadIntPair(Next(), &iFirst, &iSecond); }
    void List(TableIntList& out) { Table_ReadIntList(Next(), &out); }
    void Ranges(TableAddressRanges& out) { Table_ReadAddressRanges(Next(), &out); }
    void Windows(TableTimeWindows& out) { Table_ReadTimeWindows(Next(), &out); }

private:
    const TUtString** m_ppCells;
    int& m_col;
};

class GameTableLoader : public TUtTableLoader
{
public:
    explicit GameTableLoader(int iColumns) : m_iColumns(iColumns) {}

    // Refuses a table of other than two dimensions or of fewer columns than
    // the rows read; a table of no rows loads empty. A refused table makes
    // LoadTable and LoadTableFrom answer false. Tables handed to it directly
    // (a batch load) are logged unnamed.
    bool LoadFromTable(TUtTableListData* pTable) override;

    int GetColumnCount() const { return m_iColumns; }

    // Every row in ascending key order, handed to visit until it answers
    // true; that row, or null. Takes none of the four walk handles, which
    // scripts hold while they iterate, so a whole-table lookup never fails
    // for want of one. visit must not add or remove rows.
    template <class Visit> TUtTableEntry* VisitRows(Visit visit) const
    {
        for (const auto& entry : m_Rows.GetStorage())
            if (visit(*entry.second))
                return entry.second;
        return nullptr;
    }

protected:
    // False drops the row after the load; the row has logged why.
    virtual bool KeepRow(TUtTableEntry* pRow) const
    {
        (void)pRow;
        return true;
    }
    // Every table this loader takes, an empty one too, it answers true for.
    bool _LoadsAsEmpty(const TUtTableListData*) const override { return false; }

private:
    int m_iColumns;
};
} // namespace Nx
