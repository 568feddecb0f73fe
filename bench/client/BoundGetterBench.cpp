// A bound getter of the game-object package (GameObject:GetID, with its
// argument check and the live-object check of its self) called from a Lua
// loop, beside a plain C function pushed with lua_pushcfunction that returns
// the same number, both in one state of the same run, which has the method
// lookup of the client's script state (ScriptMethodIndex.h). Each call runs
// 1,000 calls; the ratio is the bound getter's cost per call against the
// plain function's (the goal: at most twice).
#include "script/ScriptMethodIndex.h"
#include "script/SfxBindings.h"

#include "gamescene/GameObject.h"

#include "testkit/BenchPair.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <tolua++.h>

#include <cstdlib>

namespace
{
const char* const GETTER_SCRIPT = "function bound(n)\n"
                                  "  local sum = 0\n"
                                  "  for i = 1, n do sum = sum + object:GetID() end\n"
                                  "  return sum\n"
                                  "end\n"
                                  "function plain(n)\n"
                                  "  local sum = 0\n"
                                  "  for i = 1, n do sum = sum + plainid(object) end\n"
                                  "  return sum\n"
                                  "end\n";

const int GETTER_CALLS = 1000;

int PlainID(lua_State* L)
{
    lua_pushnumber(L, 7);
    return 1;
}

double CallGetters(lua_State* L, const char* pcFunction)
{
    lua_getglobal(L, pcFunction);
    lua_pushnumber(L, GETTER_CALLS);
    if (lua_pcall(L, 1, 1, 0) != 0)
        std::abort();
    const double d = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return d;
}

void BM_LuaBoundGetter(benchmark::State& st)
{
    // Entered in the live-object list for its life, as the scene's are.
    GameObject object(7, 1, nullptr, nullptr);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_GameObjectPackage_open(L);
    Nx::InstallMethodIndex(L);
    tolua_pushusertype(L, &object, "GameObject");
    lua_setglobal(L, "object");
    lua_pushcfunction(L, PlainID);
    lua_setglobal(L, "plainid");
    if (luaL_dostring(L, GETTER_SCRIPT) != 0 || CallGetters(L, "bound") != 7.0 * GETTER_CALLS)
        std::abort();
    dvbench::PairTimer timer;
    for (auto _ : st)
        timer.Both([&] { benchmark::DoNotOptimize(CallGetters(L, "bound")); },
                   [&] { benchmark::DoNotOptimize(CallGetters(L, "plain")); });
    timer.Report(st, GETTER_CALLS);
    lua_close(L);
}
BENCHMARK(BM_LuaBoundGetter);
} // namespace
