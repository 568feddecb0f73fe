// 5,000 item types ("items", 29 columns, and "item_text", 8 columns, as the
// update server ships them in binary form) loaded into an ItemInfoManager,
// against plain TUtTable reads of the same two files. The manager reads the
// files the same way, parses every row and merges each item with its texts;
// that work should cost no more than the reads themselves, so the ratio
// should stay at 2 or below.
// BM_ItemsVsPlain times both in every iteration (processor time) and reports
// the ratio as items_to_plain; each side includes dropping its files' cells
// (the manager's side also its loaders' rows), neither the release of the
// merged records.
#include "tables/ItemInfo.h"

#include "Utility/TUtTable.h"
#include "testkit/PairedTiming.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
const int kItems = 5000;

// Cells of one "items" row: the TID, bag, kind and level vary by item, one
// item in eight is limited to a few apps and one in five has an extra text.
std::string ItemCell(int r, int c)
{
    switch (c)
    {
    case 0:
        return std::to_string(1001 + r);
    case 2:
        return std::to_string(100 * (1 + r % 20));
    case 5:
        return std::to_string(1 + r % 4);
    case 6:
        return "99";
    case 13:
        return r % 3 == 0 ? "3" : "1";
    case 20:
        return std::to_string(r % 60);
    case 22:
        return std::to_string(r % 3);
    case Nx::item::ItemInfoEntry::APPS_CELL:
        return r % 8 == 0 ? "3;17;54" : "0";
    case Nx::item::ItemInfoEntry::UNUSED_CELL:
        return "";
    case Nx::item::ItemInfoEntry::EXTRA_CELL:
        return r % 5 == 0 ? "限时道具" + std::to_string(r) : "";
    default:
        return std::to_string((c + r) % 2);
    }
}

// Cells of one "item_text" row: the TID, name, descriptions, icon and hints.
std::string TextCell(int r, int c)
{
    switch (c)
    {
    case 0:
        return std::to_string(1001 + r);
    case 1:
        return "道具" + std::to_string(r);
    case 2:
        return "可以在牌桌上使用的道具，效果持续一局。";
    case 3:
        return "双击使用";
    case 4:
        return "item" + std::to_string(r % 300) + ".png";
    case 5:
        return "使用了道具" + std::to_string(r);
    default:
        return "";
    }
}

template <class TCell> void WriteTable(const std::string& sBase, int iColumns, TCell cell)
{
    TUtTable table;
    TUtTableListData* pTable = new TUtTableListData;
    pTable->SetTableID(0);
    const int32_t aiSizes[] = {kItems, iColumns};
    pTable->SetDimensions(aiSizes, 2);
    for (int r = 0; r < kItems; ++r)
        for (int c = 0; c < iColumns; ++c)
            pTable->SetCell(r * iColumns + c, TUtString(cell(r, c)));
    table.AddTable(pTable);
    table.Save(sBase.c_str(), true);
}

// The table folder holding "items.btb" and "item_text.btb", written once.
const dvtest::ScratchFolder& Folder()
{
    static dvtest::ScratchFolder s_dir("dv_itembench");
    static const bool s_bWritten = []
    {
        WriteTable(s_dir / "items", Nx::item::ItemInfoEntry::COLUMNS, ItemCell);
        WriteTable(s_dir / "item_text", Nx::item::ItemTextInfoEntry::COLUMNS, TextCell);
        return true;
    }();
    (void)s_bWritten;
    return s_dir;
}

const std::string& ItemsFile()
{
    static const std::string s_sPath = Folder() / "items.btb";
    return s_sPath;
}

const std::string& TextsFile()
{
    static const std::string s_sPath = Folder() / "item_text.btb";
    return s_sPath;
}

dvtest::QuietReports s_Quiet; // the loads' "ok." lines

std::unique_ptr<Nx::item::ItemInfoManager> LoadItems()
{
    std::unique_ptr<Nx::item::ItemInfoManager> pItems(new Nx::item::ItemInfoManager);
    const bool bOK = pItems->LoadItemContext(Folder().Path().c_str());
    benchmark::DoNotOptimize(bOK);
    return pItems;
}

// The plain reads drop each file's cells, as the manager's loaders do.
bool ReadPlain()
{
    bool bOK = false;
    {
        TUtTable table;
        bOK = table.Load(ItemsFile().c_str());
    }
    TUtTable table;
    return table.Load(TextsFile().c_str()) && bOK;
}

void BM_ItemInfoLoad(benchmark::State& state)
{
    Folder();
    for (auto _ : state)
    {
        std::unique_ptr<Nx::item::ItemInfoManager> pItems = LoadItems();
        state.PauseTiming();
        // A refused file would time an empty load.
        if (pItems->Count() != size_t(kItems))
        {
            state.SkipWithError("the item tables did not load every item");
            break;
        }
        pItems.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}

void BM_ItemPlainTableRead(benchmark::State& state)
{
    Folder();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlain());
    state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
}

void BM_ItemsVsPlain(benchmark::State& state)
{
    Folder();
    dvtest::TimePair(state, LoadItems, ReadPlain, "items_to_plain");
}
} // namespace

BENCHMARK(BM_ItemInfoLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemPlainTableRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsVsPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
