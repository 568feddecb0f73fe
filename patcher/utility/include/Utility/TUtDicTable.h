// A table of rows that map one text to another, and the conversion of
// double-byte text through a 65536-code table of two-byte codes, loaded from
// a table file: the cells are byte values, two per code, in code order.
#pragma once

#include "Utility/TUtString.h"
#include "Utility/TUtTable.h"
#include "Utility/TUtTableLoader.h"

#include <vector>

class TUtDicTableEntry : public TUtTableEntry
{
public:
    // After the id: the key, then the value.
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    TUtString Key;
    TUtString Value;
};

class TUtDicTable : public TUtTableLoader
{
public:
    TUtDicTable() : TUtTableLoader(false) {}
    TUtTableEntry* CreateEntry() override { return new TUtDicTableEntry(); }

    // The rows of table 0 of the file.
    bool LoadTable(const char* pcFileName);

    // One side at a time: loading a side frees the other. With bDropTable
    // only the conversion array is kept, not the table it came from. A file
    // without a table is refused with a log line.
    bool LoadFirstConversion(const char* pcFileName, bool bDropTable);
    bool LoadSecondConversion(const char* pcFileName, bool bDropTable);
    bool SaveFirstConversion(const char* pcFileName);
    bool SaveSecondConversion(const char* pcFileName);

    // Converts double-byte characters through the loaded array (the first side
    // when loaded, else the second); other bytes are copied. A code the array
    // does not cover becomes two blanks.
    bool Convert(const TUtString& sSource, TUtString& sTarget, bool bAppend) const;

    int GetFirstLength() const { return static_cast<int>(m_kFirst.size()); }
    int GetSecondLength() const { return static_cast<int>(m_kSecond.size()); }

private:
    bool _LoadSide(const char* pcFileName, bool bDropTable, TUtTable& kTable,
                   std::vector<unsigned char>& kArray, TUtTable& kOtherTable,
                   std::vector<unsigned char>& kOtherArray);

    TUtTable m_kFirstTable;
    TUtTable m_kSecondTable;
    std::vector<unsigned char> m_kFirst;
    std::vector<unsigned char> m_kSecond;
};
