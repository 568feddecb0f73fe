// A stage's full script state (CtScript: the stage restrictions and every
// registration of the client) made and closed, beside a bare state with the
// standard libraries, in one run: a stage switch makes one. Reported: the
// milliseconds of each per state, their ratio, and the bytes of Lua memory
// each holds once made.
#include "script/CtScript.h"

#include "testkit/BenchPair.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
double StageStateBytes(lua_State* L)
{
    return double(lua_gc(L, LUA_GCCOUNT, 0)) * 1024.0 + double(lua_gc(L, LUA_GCCOUNTB, 0));
}

void BM_StageScriptState(benchmark::State& st)
{
    double dStageBytes = 0, dBareBytes = 0;
    dvbench::PairTimer timer;
    for (auto _ : st)
        timer.Both(
            [&]
            {
                std::unique_ptr<Nx::CtScript> pScript(new Nx::CtScript);
                dStageBytes = StageStateBytes(pScript->GetLuaState());
                benchmark::DoNotOptimize(pScript.get());
            },
            [&]
            {
                lua_State* L = luaL_newstate();
                luaL_openlibs(L);
                dBareBytes = StageStateBytes(L);
                benchmark::DoNotOptimize(L);
                lua_close(L);
            });
    timer.Report(st, 1, "ms");
    st.counters["path_bytes"] = dStageBytes;
    st.counters["base_bytes"] = dBareBytes;
}
BENCHMARK(BM_StageScriptState);
} // namespace
