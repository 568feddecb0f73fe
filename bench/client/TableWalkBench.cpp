// A script's walk of a 10,000-row table through the table bindings
// (GetFirstEntry, then GetNextEntry until nil, reading each row's id),
// against the same walk in C++ over the same loaded table. Both run in every
// iteration (processor time); the benchmark reports the rows per second of
// each and the ratio of the script walk's time to the native one's.
#include "script/CtScript.h"
#include "tables/FeatureTables.h"

#include "testkit/BenchPair.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <fstream>
#include <string>

namespace
{
const int kWalkRows = 10000;

// The experience table's file: its rows are two numbers.
bool WriteWalkTable(const std::string& sPath)
{
    std::ofstream out(sPath);
    out << "Table: 0\nDimension: 2," << kWalkRows << ",2\nRawData:\n";
    for (int i = 1; i <= kWalkRows; ++i)
        out << '"' << i << "\",\"" << i * 10 << '"' << (i < kWalkRows ? "," : "") << "\n";
    return bool(out);
}

const char* const kWalkScript = "function walk(t) local r, h = t:GetFirstEntry(0) local n, sum = 0, 0 "
                                "while r do n = n + 1 sum = sum + r:EntryID() r = t:GetNextEntry(h) end "
                                "t:CloseGetEntry(h) return n, sum end";

void BM_TableWalkScriptVsNative(benchmark::State& state)
{
    dvtest::QuietReports kQuiet;
    dvtest::ScratchFolder kDir("table_walk_bench");
    const std::string sPath = kDir / "exp";
    Nx::ExpTable kTable;
    if (!WriteWalkTable(sPath + ".tab") || !kTable.LoadTable(sPath.c_str(), 0) ||
        kTable.GetEntryCount() != kWalkRows)
    {
        state.SkipWithError("the walk table did not load");
        return;
    }
    Nx::CtScript kScript;
    lua_State* L = kScript.GetLuaState();
    if (luaL_dostring(L, kWalkScript) != 0)
    {
        state.SkipWithError("the walk script did not compile");
        return;
    }
    double dScriptSum = 0;
    long long llNativeSum = 0;
    dvbench::PairTimer kTimer;
    for (auto _ : state)
    {
        kTimer.Both(
            [&]
            {
                lua_getglobal(L, "walk");
                tolua_pushusertype(L, &kTable, "ExpTable");
                lua_call(L, 1, 2);
                dScriptSum += lua_tonumber(L, -1);
                lua_pop(L, 2);
            },
            [&]
            {
                int iHandle = -1;
                for (TUtTableEntry* pRow = kTable.GetFirstEntry(iHandle); pRow;
                     pRow = kTable.GetNextEntry(iHandle))
                    llNativeSum += pRow->EntryID;
                kTable.CloseGetEntry(iHandle);
            });
    }
    if (dScriptSum != double(llNativeSum))
        state.SkipWithError("the two walks read different rows");
    kTimer.Report(state, kWalkRows);
    const double dRows = double(state.iterations()) * kWalkRows;
    if (kTimer.PathSeconds() > 0 && kTimer.BaseSeconds() > 0)
    {
        state.counters["script_rows_per_s"] = dRows / kTimer.PathSeconds();
        state.counters["native_rows_per_s"] = dRows / kTimer.BaseSeconds();
    }
}
BENCHMARK(BM_TableWalkScriptVsNative)->Unit(benchmark::kMillisecond);
} // namespace
