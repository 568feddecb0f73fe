// The middleware's system messages through the receive path, in messages per
// second: the server address (numbers, a virtual address and an address), the
// identity of a region (numbers and a three-label block) and the echo, each
// written with its key and built back through the middleware's factory as a
// new instance. And the world clock's tick.
#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtMemoryStream.h"
#include "World/VSvTimeManager.h"

#include <benchmark/benchmark.h>

namespace
{
void RoundTrip(benchmark::State& state, TDsMsg& msg)
{
    VSvSystemMsgFactory factory;
    TUtMemoryStream s(1024);
    for (auto _ : state)
    {
        s.Reset();
        msg.SerializeWithKey(s);
        s.SetBitPos(0);
        bool bError = false;
        TDsMsg* pMsg = TDsMsg::UnSerialize(s, factory, true, bError);
        benchmark::DoNotOptimize(pMsg);
        delete pMsg;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bits"] = double(s.GetBitSize());
}

void BM_ServerAddrRoundTrip(benchmark::State& state)
{
    VSvMsgServerAddr msg;
    msg.SetAddress(223, TDsAddress("192.168.10.20", 7000, TDsAddress::UNASSIGNED_PORT));
    msg.SetVirAddress(223, TDsVirAddress(232, 3, 1));
    msg.SetClientInfo(123456, 4321);
    RoundTrip(state, msg);
}
BENCHMARK(BM_ServerAddrRoundTrip);

void BM_IdentityInfoRoundTrip(benchmark::State& state)
{
    VSvMsgIdentityInfo msg;
    msg.m_iID = 2;
    msg.m_iSubID = 14;
    msg.m_Info.SetValue("Name", "Harbour");
    msg.m_Info.SetValue("SceneFile", "scene/harbour.scn");
    msg.m_Info.SetValue("Client", "123456");
    RoundTrip(state, msg);
}
BENCHMARK(BM_IdentityInfoRoundTrip);

void BM_EchoRoundTrip(benchmark::State& state)
{
    VSvMsgEcho msg;
    msg.m_sText = "gamebase";
    RoundTrip(state, msg);
}
BENCHMARK(BM_EchoRoundTrip);

void BM_WorldClockTick(benchmark::State& state)
{
    VSvTimeManager time;
    for (auto _ : state)
        time.Tick(0.0f);
    benchmark::DoNotOptimize(time.GetWorldTime());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldClockTick);
} // namespace
