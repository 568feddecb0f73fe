// Script calls and scripted particles: a function handle's protected call
// beside a bare lua_pcall of the same function, and one update of 1,000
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

// The same function from a registry slot, two light userdata, no handler.
void BM_BareLuaPcall(benchmark::State& st)
{
    Nx::CLuaState state;
    LoadScript(state);
    lua_State* L = state.GetLuaState();
    lua_getglobal(L, "pass");
    const int iRef = luaL_ref(L, LUA_REGISTRYINDEX);
    int a = 0, b = 0;
    for (auto _ : st)
    {
        const int iTop = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, iRef);
        lua_pushlightuserdata(L, &a);
        lua_pushlightuserdata(L, &b);
        benchmark::DoNotOptimize(lua_pcall(L, 2, LUA_MULTRET, 0));
        lua_settop(L, iTop);
    }
}
BENCHMARK(BM_BareLuaPcall);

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
