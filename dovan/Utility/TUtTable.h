// Table files: any number of tables, each with an integer id, a list of
// dimension sizes and a flat row-major array of text cells (row r, column c of
// an R x C table is cell r * C + c).
//
// Text form (.tab), tokens split at , # tab CR and the double quote:
//   Table: 7                      # anything after '#' is a comment
//   Dimension: 2,2,3
//   RawData: 1,"GBK text, with a comma and #",
//            2,,"c"               # two commas in a row: an empty cell
// Keywords are matched in any letter case; a quoted cell is taken as it is
// (there is no escape: a cell cannot hold a double quote in this form).
// Cells missing at the end of the data (after a final comma) stay empty.
//
// Binary form (.btb): a compressed TUtFile body, every integer u32 little-endian:
//   table count, then per table: id, n, n sizes, and every cell as a length L
//   followed by L bytes.
//
// Everything read is checked before it is allocated: sizes below 1 (text) or
// negative (binary), tables above MAX_CELLS cells, and counts and lengths that
// pass the end of a binary body are reported and fail the load. What a file
// declares is bounded by its size: a binary cell holds at least its length,
// and the tables of a text file together declare at most TEXT_FREE_CELLS +
// TEXT_CELLS_PER_BYTE cells per byte of the file, so memory and time follow
// the bytes read.
#pragma once

#include "Utility/TUtList.h"
#include "Utility/TUtString.h"

#include <cstdint>
#include <cstdio>
#include <set>

class TUtPath;
class TUtTokenizer;

// A name without drive and folder, put in the folder; any other name unchanged.
// Table names go to the table folder, configuration names to the configuration folder.
TUtString TUtPlaceInFolder(const TUtPath& folder, const TUtString& sName);

// One table: its id, sizes and cells.
class TUtTableListData : public TUtListData
{
public:
    enum
    {
        // The largest table a file may declare (each cell costs a string
        // header even when empty): 4,194,304 cells.
        MAX_CELLS = 1 << 22,
    };

    TUtTableListData();
    ~TUtTableListData() override;
    TUtTableListData(const TUtTableListData&) = delete;
    TUtTableListData& operator=(const TUtTableListData&) = delete;

    int GetTableID() const { return m_iTableID; }
    void SetTableID(int iTableID) { m_iTableID = iTableID; }

    // Replaces sizes and cells with count sizes (at least one) and as many empty
    // cells as their product. False, leaving the table as it was, for a size
    // below 0 or a product above MAX_CELLS. A size of 0 gives a table without cells.
    bool SetDimensions(const int32_t* piSizes, int iCount);

    // Null when the index is negative or not below the cell count.
    TUtString* GetCell(int iIndex);
    const TUtString* GetCell(int iIndex) const;
    // Ignored outside the range.
    void SetCell(int iIndex, const TUtString& sText);
    // The product of the sizes, 0 when there are none.
    int GetCellCount() const { return m_iRowDataSize; }
    int GetDimCount() const { return m_piDimSizes ? m_piDimSizes[0] : 0; }
    // 0 when d is not below the dimension count.
    int GetDimSize(int d) const;

private:
    friend class TUtTable; // the binary reader makes the cells directly
    void _Free();
    // SetDimensions; without makeCells the storage is left raw for the caller
    // to construct the cells in order, counting them in m_iMade (the table is
    // not usable until every cell is made).
    bool _SetDimensions(const int32_t* piSizes, int iCount, bool bMakeCells);

    int m_iTableID;
    int32_t* m_piDimSizes; // [0] the count n, [1..n] the sizes
    int m_iRowDataSize;
    // Storage for every cell in one piece; the first m_iMade are constructed.
    TUtString* m_pCells;
    int m_iMade;
};

class TUtTable
{
public:
    TUtTable();
    virtual ~TUtTable();
    TUtTable(const TUtTable&) = delete;
    TUtTable& operator=(const TUtTable&) = delete;

    // Reads a file and appends its tables; true when it was read without error.
    // "x.tab" and "x.btb" choose the form; a name without extension is tried
    // as name.btb, then name.tab. A name without folder lies in the table folder.
    bool Load(const char* pcFileName);
    // Writes every table to the name with its extension replaced by ".btb" or
    // ".tab". The text form refuses (before touching the file) a cell holding a
    // double quote, a cell that is exactly a comma or ends inside a double-byte
    // character, and a table without cells: none of them could be read back.
    bool Save(const char* pcFileName, bool bBinary);
    void Clear();

    // The list owns the table.
    void AddTable(TUtTableListData* pTable);
    TUtTableListData* GetFirstTable();
    TUtTableListData* GetNextTable();
    TUtTableListData* FindTable(int iTableID);
    int GetTableCount() const { return m_Tables.GetCount(); }
    const TUtString& GetFileName() const { return m_sFileName; }

    bool ReadText(FILE* pFile);
    bool ReadBinary(FILE* pFile);
    // False, writing nothing, when a table cannot be written as text (see Save).
    bool WriteText(FILE* pFile);
    void WriteBinary(FILE* pFile);

    enum
    {
        // Room for hand-written tables that leave their trailing cells out.
        TEXT_FREE_CELLS = 1 << 16,
        TEXT_CELLS_PER_BYTE = 16,
    };

    // Splits the path into the process-wide table folder TUtTablePath.
    static void SetTableDirectory(const char* pcPath);
    // A name without drive and folder, put in the table folder.
    static TUtString ResolveName(const char* pcFileName);

private:
    enum
    {
        KEYWORD_TABLE,
        KEYWORD_COLON,
        KEYWORD_COMMENT,
        KEYWORD_DIMENSION,
        KEYWORD_RAWDATA,
        KEYWORD_COUNT,
    };
    // Cell-token reader results.
    enum
    {
        TOKEN_OK = 0,
        TOKEN_NO_QUOTE = -1,
        TOKEN_QUOTED_COMMA = -2,
        TOKEN_COLON = -3,
        TOKEN_END = -4,
    };

    void _Report(const char* pcTitle, const char* pcFormat, ...) __attribute__((format(printf, 3, 4)));
    int _Line() const;
    int _ReadCellToken(TUtString& sToken, bool& bQuoted);
    int _ReadQuoted(TUtString& sToken);
    // The keyword the token is (never a quoted one), or -1.
    int _KeywordOf(const TUtString& sToken, bool bQuoted) const;
    // 1 found, 0 end of input (or a reader failure), -1 another keyword.
    int _ExpectKeyword(int iKeyword);
    bool _ReadTable(TUtTableListData* pTable);
    bool _ReadDimensions(TUtTableListData* pTable);
    bool _ReadCells(TUtTableListData* pTable);
    // Stores a cell token at i: a comma leaves the cell empty and is read again
    // as the next separator. False (the token pushed back) when it is a keyword,
    // which ends the table's data.
    bool _PlaceCell(TUtTableListData* pTable, int i, const TUtString& sToken, bool bQuoted);
    // The first table and cell that the text form cannot hold; false when none.
    bool _FindUnwritable(int& iTableID, int& iCell, const char*& pcWhy);

    TUtString m_sFileName;
    TUtLList m_Tables;
    TUtTokenizer* m_pTokenizer;
    int m_iKeywordIndex;
    int m_iLastTableID;
    // Cells the text being read may still declare.
    int64_t m_iCellBudget;
    std::set<int> m_TableIDs;
    uint8_t m_ucMsgMode;
};
