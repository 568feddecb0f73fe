// Vector3f additions in a Lua loop through the maths package beside the same
// sums on plain Lua tables of three numbers, both in one state of the same run.
// Each call runs 1,000 additions; the ratio is the package's cost per sum
// against the plain table's.
#include "script/MathsBindings.h"

#include "testkit/BenchPair.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
const char* const SCRIPT = "function vectors(n)\n"
                           "  local sum, step = Vector3f(0, 0, 0), Vector3f(1, 2, 3)\n"
                           "  for i = 1, n do sum = sum + step end\n"
                           "  return sum.x\n"
                           "end\n"
                           "local function add(a, b) return {a[1] + b[1], a[2] + b[2], a[3] + b[3]} end\n"
                           "function tables(n)\n"
                           "  local sum, step = {0, 0, 0}, {1, 2, 3}\n"
                           "  for i = 1, n do sum = add(sum, step) end\n"
                           "  return sum[1]\n"
                           "end\n";

const int SUMS = 1000;

double CallSums(lua_State* L, const char* pcFunction)
{
    lua_getglobal(L, pcFunction);
    lua_pushnumber(L, SUMS);
    if (lua_pcall(L, 1, 1, 0) != 0)
        std::abort();
    const double d = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return d;
}

void BM_LuaVector3fAdditions(benchmark::State& st)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_MathsPackage_open(L);
    if (luaL_dostring(L, SCRIPT) != 0)
        std::abort();
    dvbench::PairTimer timer;
    for (auto _ : st)
        timer.Both([&] { benchmark::DoNotOptimize(CallSums(L, "vectors")); },
                   [&] { benchmark::DoNotOptimize(CallSums(L, "tables")); });
    timer.Report(st, SUMS);
    lua_close(L);
}
BENCHMARK(BM_LuaVector3fAdditions);
} // namespace
