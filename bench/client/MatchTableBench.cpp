// A 10,000-row match list (63 columns, as the update server ships it in
// binary form) loaded into a MatchTable, against a plain TUtTable read of
// the same file. The match table reads the file the same way and then parses
// every row; that parse should cost no more than the read itself, so the
// ratio should stay at 2 or below.
// BM_MatchVsPlain times both in every iteration (processor time) and reports
// the ratio as match_to_plain; each side includes dropping its file's cells,
// neither the release of the rows.
#include "tables/MatchTable.h"

#include "Utility/TUtTable.h"
#include "testkit/PairedTiming.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
const int kRows = 10000;

// Cells of one match row; the id, region, app and a few numbers vary by row,
// and one row in ten has two opening windows.
std::string Cell(int r, int c)
{
    switch (c)
    {
    case 0:
        return std::to_string(1000 + r);
    case 1:
        return std::to_string(1000 + r % 50);
    case 2:
        return "false";
    case 3:
        return "欢乐斗地主" + std::to_string(r);
    case 5:
        return std::to_string(1 + r % 7);
    case 9:
    case 20:
    case 29:
    case 31:
        return "0,0";
    case 11:
        return std::to_string(r % 100) + "," + std::to_string(1000 + r);
    case 15:
        return "0.05";
    case 8:
    case 21:
    case 24:
    case 34:
    case 35:
    case 39:
    case 40:
        return "false";
    case 23:
    case 25:
    case 33:
    case 36:
        return "true";
    case 26:
        return "1," + std::to_string(20 + r % 30);
    case 30:
        return "0,600";
    case 32:
        return "100,0";
    case 37:
        return r % 10 == 0 ? "2026-01-01 20:00,2026-01-01 22:00;2026-01-02 20:00,2026-01-02 22:00" : "";
    case 51:
        return "3;17;54";
    case 56:
        return "scene/lobby.cs";
    case 57:
        return "script/table.es";
    case 58:
        return "ui/desk";
    case 59:
        return "ui/playerpanel.ui";
    case 17:
    case 38:
    case 41:
    case 42:
    case 43:
    case 54:
    case 55:
        return "";
    default:
        return std::to_string(c + r % 5);
    }
}

// The .btb file, written once.
const std::string& File()
{
    static dvtest::ScratchFolder s_dir("dv_matchbench");
    static const std::string s_sPath = []
    {
        TUtTable table;
        TUtTableListData* pTable = new TUtTableListData;
        pTable->SetTableID(0);
        const int32_t aiSizes[] = {kRows, Nx::MatchEntry::COLUMNS};
        pTable->SetDimensions(aiSizes, 2);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < Nx::MatchEntry::COLUMNS; ++c)
                pTable->SetCell(r * Nx::MatchEntry::COLUMNS + c, TUtString(Cell(r, c)));
        table.AddTable(pTable);
        const std::string sBase = s_dir / "matchlist";
        table.Save(sBase.c_str(), true);
        return sBase + ".btb";
    }();
    return s_sPath;
}

dvtest::QuietReports s_Quiet; // the loads' "ok." lines

std::unique_ptr<Nx::MatchTable> LoadMatches()
{
    std::unique_ptr<Nx::MatchTable> pMatches(new Nx::MatchTable);
    const bool bOK = pMatches->LoadTable(File().c_str(), 0);
    benchmark::DoNotOptimize(bOK);
    return pMatches;
}

// The plain read drops the file's cells, as the match table's load does.
bool ReadPlain()
{
    TUtTable table;
    return table.Load(File().c_str());
}

void BM_MatchTableLoad(benchmark::State& state)
{
    File();
    for (auto _ : state)
    {
        std::unique_ptr<Nx::MatchTable> pMatches = LoadMatches();
        state.PauseTiming();
        pMatches.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_PlainTableRead(benchmark::State& state)
{
    File();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPlain());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_MatchVsPlain(benchmark::State& state)
{
    File();
    dvtest::TimePair(state, LoadMatches, ReadPlain, "match_to_plain");
}
} // namespace

BENCHMARK(BM_MatchTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchVsPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
