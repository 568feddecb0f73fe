// Game tables through the row loaders, as the update server's files reach
// them: the bytes are a table text file, read and handed to an id-keyed loader
// (LoadFromTable), a batch of loaders for tables 1 to 3 (BatchLoadTableFrom)
// and string-table loaders of width 1 to 3. Every row a loader keeps must be
// the first row of the table with its key, holding that row's cells.
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTableLoader.h"
#include "table_same.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
bool Init()
{
    TUtSetReportHook(&dvtest::QuietReport);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    return true;
}

// A row keyed by its first cell that keeps the rest.
class KeptRow : public TUtTableEntry
{
public:
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override
    {
        TableCheck(col == 1 && ppCells[0] == nullptr);
        for (; col < iCol; ++col)
            m_Cells.push_back(*ppCells[col]);
    }
    std::vector<TUtString> m_Cells;
};

class KeptTable : public TUtTableLoader
{
public:
    TUtTableEntry* CreateEntry() override { return new KeptRow; }
};

// The loader holds, for each key, the first row of the table with that key.
void CheckKeyed(KeptTable& loader, TUtTableListData* pTable)
{
    const int iRows = pTable->GetDimSize(0), iColumns = pTable->GetDimSize(1);
    std::map<int, int> firstRow;
    for (int r = 0; r < iRows; ++r)
        firstRow.emplace(pTable->GetCell(r * iColumns)->ToInt(), r);
    TableCheck(loader.GetEntryCount() == int(firstRow.size()));
    for (const auto& kept : firstRow)
    {
        const KeptRow* pRow = static_cast<const KeptRow*>(loader.FindEntry(kept.first));
        TableCheck(pRow && pRow->EntryID == kept.first && int(pRow->m_Cells.size()) == iColumns - 1);
        for (int c = 1; c < iColumns; ++c)
            TableCheck(pRow->m_Cells[size_t(c - 1)] == *pTable->GetCell(kept.second * iColumns + c));
    }
}

bool IsRowTable(TUtTableListData* pTable)
{
    return pTable->GetDimSize(0) > 0 && pTable->GetDimSize(1) > 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bInit = Init();
    (void)s_bInit;
    if (size == 0)
        return 0;
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), size, "r");
    if (!pIn)
        return 0;
    TUtTable file;
    file.ReadText(pIn); // the tables read before an error are loaded too
    std::fclose(pIn);

    for (TUtTableListData* pTable = file.GetFirstTable(); pTable; pTable = file.GetNextTable())
    {
        KeptTable keyed;
        TableCheck(keyed.LoadFromTable(pTable) == IsRowTable(pTable));
        if (IsRowTable(pTable))
            CheckKeyed(keyed, pTable);

        for (int iWidth = 1; iWidth <= 3; ++iWidth)
        {
            TUtStringTableLoader strings(iWidth);
            const bool bFits = IsRowTable(pTable) && pTable->GetDimSize(1) == iWidth;
            TableCheck(strings.LoadFromTable(pTable) == bFits);
            TableCheck(strings.GetEntryCount() == (bFits ? pTable->GetDimSize(0) : 0));
            if (!bFits)
                continue;
            for (int r = 0; r < pTable->GetDimSize(0); ++r)
                for (int c = 0; c < iWidth; ++c)
                {
                    const TUtString* pCell = strings.GetStringCell(r, c);
                    TableCheck(pCell && *pCell == *pTable->GetCell(r * iWidth + c));
                }
            TableCheck(!strings.GetStringCell(pTable->GetDimSize(0), 0) && !strings.GetStringCell(0, iWidth));
        }
    }

    // A batch: each listed table to its own loader, the same as loading it alone.
    KeptTable aLoaders[3];
    TUtTableBatchEntry list[] = {{1, &aLoaders[0], true},
                                 {2, &aLoaders[1], true},
                                 {3, &aLoaders[2], true},
                                 {4, nullptr, true},
                                 {-1, nullptr, true}};
    const bool bAll = TUtTableLoader::BatchLoadTableFrom(file, list);
    bool bExpectAll = true;
    for (int i = 0; i < 4; ++i)
    {
        TUtTableListData* pTable = file.FindTable(list[i].iTableID);
        const bool bLoaded = pTable && list[i].pLoader && IsRowTable(pTable);
        TableCheck(list[i].bLoaded == bLoaded);
        bExpectAll = bExpectAll && bLoaded;
        if (bLoaded)
            CheckKeyed(aLoaders[i], pTable);
        else if (i < 3)
            TableCheck(aLoaders[i].GetEntryCount() == 0);
    }
    TableCheck(bAll == bExpectAll);
    return 0;
}
