// Script calls and scripted particles: a function handle's protected call
// beside bare lua_pcall calls of the same function, and one update of 1,000
// particles driven by Lua beside the same emitter driven by C++.
#include "basic/NxPlatform.h"
#include "platform/Clock.h"
#include "script/CLuaState.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
const char* const SCRIPT = "n = 0\n"
                           "function pass(e, p) return e end\n"
                           "sfx = {}\n"
                           "function sfx.InitParticle(e, p) n = n + 1 end\n"
                           "function sfx.UpdateParticle(e, p) n = n + 1 end\n";

void LoadScript(Nx::CLuaState& state)
{
    std::unique_ptr<Nx::CLuaFunction> pChunk(state.LoadBuffer("bench", SCRIPT));
    pChunk->CallNoArgs();
}

// The three call benchmarks run the same script function with the same two
// light-userdata arguments, and each leaves the stack as it found it.

// The handle: reads the global "ErrorHandler", pushes it, the function and the
// arguments, calls under protection with all results, copies the one result
// into the handle's result list and restores the stack.
void BM_LuaFunctionCall(benchmark::State& st)
{
    Nx::CLuaState state;
    LoadScript(state);
    std::unique_ptr<Nx::CLuaFunction> pPass(state.GetFunction("pass"));
    int a = 0, b = 0;
    Nx::CLuaValueList arguments{Nx::CLuaValue(&a), Nx::CLuaValue(&b)};
    for (auto _ : st)
        benchmark::DoNotOptimize(pPass->Call(arguments));
}
BENCHMARK(BM_LuaFunctionCall);

// A state with the script loaded and the function in a registry slot, for
// the bare calls.
struct BareSetup
{
    BareSetup()
    {
        LoadScript(state);
        lua_getglobal(L, "pass");
        iRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    Nx::CLuaState state;
    lua_State* L = state.GetLuaState();
    int iRef = LUA_NOREF;
    int a = 0, b = 0;
};

// The floor: no message handler, results dropped.
void BM_BareLuaPcall(benchmark::State& st)
{
    BareSetup s;
    for (auto _ : st)
    {
        const int iTop = lua_gettop(s.L);
        lua_rawgeti(s.L, LUA_REGISTRYINDEX, s.iRef);
        lua_pushlightuserdata(s.L, &s.a);
        lua_pushlightuserdata(s.L, &s.b);
        benchmark::DoNotOptimize(lua_pcall(s.L, 2, LUA_MULTRET, 0));
        lua_settop(s.L, iTop);
    }
}
BENCHMARK(BM_BareLuaPcall);

// The same handler as the handle uses: the global "ErrorHandler" read raw
// each call through its name kept in the registry, so a script may replace
// it; results dropped.
void BM_BareLuaPcallGlobalHandler(benchmark::State& st)
{
    BareSetup s;
    lua_pushstring(s.L, "ErrorHandler");
    const int iName = luaL_ref(s.L, LUA_REGISTRYINDEX);
    for (auto _ : st)
    {
        const int iTop = lua_gettop(s.L);
        lua_rawgeti(s.L, LUA_REGISTRYINDEX, iName);
        lua_rawget(s.L, LUA_GLOBALSINDEX);
        lua_rawgeti(s.L, LUA_REGISTRYINDEX, s.iRef);
        lua_pushlightuserdata(s.L, &s.a);
        lua_pushlightuserdata(s.L, &s.b);
        benchmark::DoNotOptimize(lua_pcall(s.L, 2, LUA_MULTRET, iTop + 1));
        lua_settop(s.L, iTop);
    }
}
BENCHMARK(BM_BareLuaPcallGlobalHandler);

// Particles that only count their calls, as the script above does.
class CountingEmitter : public Nx::Emitter
{
public:
    void InitParticle(Particle*) override { ++m_uCalls; }
    void UpdateParticle(Particle*) override { ++m_uCalls; }
    void SetRenderStates(Nx::IGraphics*) override {}
    uint32_t m_uCalls = 0;
};

// One update per iteration of a full pool of 1,000 particles that never die.
void RunParticles(benchmark::State& st, Nx::Emitter& emitter)
{
    plat::ManualClock clock;
    plat::ScopedClockSource source(clock);
    Nx::ResetClock();
    Nx::UpdateClock();
    emitter.SetMaxParticles(1000);
    emitter.SetFrequency(0);
    emitter.SetLifetime(0x7FFFFFFF);
    emitter.SetActive(Nx::Emitter::ENDLESS);
    for (auto _ : st)
    {
        clock.AdvanceNanoseconds(1000000);
        Nx::UpdateClock();
        emitter.Update();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * 1000);
}

void BM_ParticlesCpp(benchmark::State& st)
{
    CountingEmitter emitter;
    RunParticles(st, emitter);
}
BENCHMARK(BM_ParticlesCpp);

void BM_ParticlesLua(benchmark::State& st)
{
    Nx::CLuaState state;
    LoadScript(state);
    Nx::CtSfxSystem system(nullptr, nullptr, nullptr);
    system.SetScript(&state);
    Nx::CtSfx effect;
    RunParticles(st, effect);
}
BENCHMARK(BM_ParticlesLua);
} // namespace
