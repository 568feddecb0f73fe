// One page of a shelf that holds 10,000 goods on sale (GetLocalShelfGoodsList:
// the walk, the hot/new ordering and the page cut) against a plain walk of
// the same goods map that only counts the shelf's goods. The ordering is the
// page query's extra work; the ratio is reported as page_to_walk, and the
// page query's own time (BM_ShelfPage) should stay well under 1 ms.
#include "tables/MarketTables.h"

#include "testkit/PairedTiming.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const int kGoods = 10000;

struct Market
{
    Market()
    {
        dvtest::SilenceReports();
        std::string sGoods = "Table: 0\nDimension: 2," + std::to_string(kGoods) + ",9\nRawData:\n";
        std::string sTexts = "Table: 0\nDimension: 2," + std::to_string(kGoods) + ",6\nRawData:\n";
        std::string sCategories = "Table: 0\nDimension: 2,1,4\nRawData:\n\"3\",\"Shelf\",\"0\",\"0\"\n";
        for (int i = 1; i <= kGoods; ++i)
        {
            // Commas separate the cells across the lines too: none after the last.
            const std::string sID = std::to_string(i);
            const char* pcEnd = i < kGoods ? ",\n" : "\n";
            sGoods += "\"" + sID + "\",\"1\",\"501:1\",\"" + std::to_string(i % 4) +
                      "\",\"1\",\"1:10\",\"1:8\",\"0\",\"1\"" + pcEnd;
            sTexts += "\"" + sID + "\",\"goods\",\"desc\",\"sell\",\"icon\",\"" + (i % 2 ? "3" : "1;3") +
                      "\"" + pcEnd;
        }
        dvtest::PutFile(kFolder / "goods.tab", sGoods);
        dvtest::PutFile(kFolder / "goods_text.tab", sTexts);
        dvtest::PutFile(kFolder / "categories.tab", sCategories);
        kCategories.SetTableFolder(kFolder.Path());
        bLoaded = kCategories.LoadAllCategories() && kShelfGoods.LoadAllGoods(kFolder.Path().c_str()) &&
                  kShelfGoods.Goods().size() == size_t(kGoods);
    }
    dvtest::ScratchFolder kFolder{"dv_marketbench"};
    Nx::market::CtCategoryInfoManager kCategories;
    Nx::market::CtGoodsInfoManager kShelfGoods{&kCategories};
    bool bLoaded = false;
};

Market& TheMarket()
{
    static Market* s_pMarket = new Market();
    return *s_pMarket;
}

std::unique_ptr<std::vector<Nx::market::CtGoodsInfo*>> PageQuery()
{
    int iTotal = 0;
    std::unique_ptr<std::vector<Nx::market::CtGoodsInfo*>> p(new std::vector<Nx::market::CtGoodsInfo*>(
        TheMarket().kShelfGoods.GetLocalShelfGoodsList(3, 500, iTotal)));
    benchmark::DoNotOptimize(iTotal);
    return p;
}

int PlainWalk()
{
    int iCount = 0;
    for (const auto& kv : TheMarket().kShelfGoods.Goods())
    {
        const auto* p = static_cast<const Nx::market::CtGoodsInfo*>(kv.second.get());
        if (p->GetOnSale() && p->IsOnShelf(3))
            ++iCount;
    }
    benchmark::DoNotOptimize(iCount);
    return iCount;
}

void BM_ShelfPage(benchmark::State& state)
{
    if (!TheMarket().bLoaded)
    {
        state.SkipWithError("the market tables did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PageQuery());
}

void BM_ShelfPageVsWalk(benchmark::State& state)
{
    if (!TheMarket().bLoaded)
    {
        state.SkipWithError("the market tables did not load");
        return;
    }
    dvtest::TimePair(state, PageQuery, PlainWalk, "page_to_walk");
}
} // namespace

BENCHMARK(BM_ShelfPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShelfPageVsWalk)->UseManualTime()->Unit(benchmark::kMicrosecond);
