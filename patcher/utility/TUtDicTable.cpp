/*
 * Loads two conversion tables from table files, turns each table's cells into a byte array, and
 * rewrites strings two bytes at a time through an array. Loading one side first empties the other
 * side's table and array, so after a successful load only that side holds data. Convert uses the
 * first array when it has data and the second otherwise. Each save writes that side's table
 * object, which a load with bDropTable leaves empty.
 */
#include "Utility/TUtDicTable.h"

#include "Utility/TUtReport.h"

// Fills Key and Value from two cells in a row starting at col. A cell at or past iCol, or a null
// cell, gives an empty string. col advances by two either way, so the next entry starts after this
// pair.
void TUtDicTableEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    Key = col < iCol && ppCells[col] ? *ppCells[col] : TUtString();
    ++col;
    Value = col < iCol && ppCells[col] ? *ppCells[col] : TUtString();
    ++col;
}

bool TUtDicTable::LoadTable(const char* pcFileName)
{
    return TUtTableLoader::LoadTable(pcFileName, 0);
}

// Both sides are cleared before anything is read. If the load fails or the file has no table, this
// side's array stays empty and the other side stays cleared.
bool TUtDicTable::_LoadSide(const char* pcFileName, bool bDropTable, TUtTable& kTable,
                            std::vector<unsigned char>& kArray, TUtTable& kOtherTable,
                            std::vector<unsigned char>& kOtherArray)
{
    kOtherArray.clear();
    kOtherArray.shrink_to_fit();
    kOtherTable.Clear();
    kArray.clear();
    kTable.Clear();
    if (!kTable.Load(pcFileName))
        return false;
    const TUtTableListData* pTable = kTable.GetFirstTable();
    if (!pTable)
    {
        // Conversion files are data: one without a table is refused, not asserted.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtDicTable", "%s holds no table", pcFileName);
        kTable.Clear();
        return false;
    }
    // The table reader bounds the cell count by the file's size.
    const int iCells = pTable->GetCellCount();
    kArray.resize(static_cast<size_t>(iCells));
    for (int i = 0; i < iCells; ++i)
    {
        const TUtString* pCell = pTable->GetCell(i);
        // Cell i becomes byte i, cut to its low eight bits: a cell of 300 is stored as 44 and -1
        // as 255. A missing cell gives 0.
        kArray[static_cast<size_t>(i)] = static_cast<unsigned char>(pCell ? pCell->ToInt() : 0);
    }
    // With the table dropped only the array remains, so a later save of this side writes the
    // cleared table.
    if (bDropTable)
        kTable.Clear();
    return true;
}

bool TUtDicTable::LoadFirstConversion(const char* pcFileName, bool bDropTable)
{
    return _LoadSide(pcFileName, bDropTable, m_kFirstTable, m_kFirst, m_kSecondTable, m_kSecond);
}

bool TUtDicTable::LoadSecondConversion(const char* pcFileName, bool bDropTable)
{
    return _LoadSide(pcFileName, bDropTable, m_kSecondTable, m_kSecond, m_kFirstTable, m_kFirst);
}

bool TUtDicTable::SaveFirstConversion(const char* pcFileName)
{
    return m_kFirstTable.Save(pcFileName, false);
}

bool TUtDicTable::SaveSecondConversion(const char* pcFileName)
{
    return m_kSecondTable.Save(pcFileName, false);
}

bool TUtDicTable::Convert(const TUtString& sSource, TUtString& sTarget, bool bAppend) const
{
    const std::vector<unsigned char>& kArray = !m_kFirst.empty() ? m_kFirst : m_kSecond;
    std::string sOut =
        bAppend ? std::string(sTarget.GetBuffer(), static_cast<size_t>(sTarget.GetLength())) : std::string();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sSource.GetBuffer());
    const int n = sSource.GetLength();
    // A lead byte of 0x80 or more takes the next byte as a 16-bit code whose output bytes sit at
    // 2*code and 2*code+1. For example, 0x81 0x40 gives code 33088, which reads indices 66176 and
    // 66177. A high byte in the last position is copied alone, so p[i+1] is never read past the
    // end.
    for (int i = 0; i < n;)
    {
        if (p[i] < 0x80 || i == n - 1)
        {
            sOut += static_cast<char>(p[i]);
            ++i;
            continue;
        }
        const size_t uCode = static_cast<size_t>(p[i]) * 256 + p[i + 1];
        // Both bytes of the code must lie inside the array.
        if (2 * uCode + 1 < kArray.size())
        {
            sOut += static_cast<char>(kArray[2 * uCode]);
            sOut += static_cast<char>(kArray[2 * uCode + 1]);
        }
        else
        {
            // A code outside the array becomes two spaces, so the output keeps two bytes for each
            // pair.
            sOut += "  ";
        }
        i += 2;
    }
    sTarget = sOut;
    // Every input is accepted, so the result is always true.
    return true;
}
