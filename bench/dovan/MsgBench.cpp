// Encoding and decoding of messages, in messages per second: a plain core
// message (498), a typed one (499), and a stream message with a 1 KB payload,
// each written with its key and built back through a factory, as new
// instances and into the shared prototype.
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStreamMsg.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtSerialFactEntry.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchBlobMsg : public TDsStreamMsgT<4096>
{
    TDS_MSG_CLASS(BenchBlobMsg, 9)
    BenchBlobMsg() { SetBaseType(104); }
};

// The application's factory with the core messages merged in.
struct BenchFactory : TDsSerializableFactory
{
    BenchFactory()
    {
        SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        MergeFactory(TDsSystemMsgFactory(), false);
        RegisterFactoryEntry(new TUtSerialFactEntryT<BenchBlobMsg>());
    }
};

template <class Msg> void Fill(Msg&) {}
template <> void Fill(TDsMsgStubConnectChecking& m)
{
    m.m_iStubType = 200;
    m.m_iConnectionType = 223;
    m.m_iLocalID = 4242;
}
template <> void Fill(TDsMsgStubConnectSetting& m)
{
    m.m_iStubType = 226;
    m.m_InnerID = TUtIntTypeIntID(0x7F000001, 0x1F90FFFF);
}
template <> void Fill(BenchBlobMsg& m)
{
    for (int i = 0; i < 256; ++i)
        m.GetSendStream()->WriteInt(i * 7919, 32);
}

template <class Msg> void BM_Encode(benchmark::State& state)
{
    Msg msg;
    Fill(msg);
    TUtMemoryStream s(8192);
    for (auto _ : state)
    {
        s.Reset();
        msg.SerializeWithKey(s);
        benchmark::DoNotOptimize(s.GetBuffer());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bits"] = double(s.GetBitSize());
}

template <class Msg> void BM_Decode(benchmark::State& state)
{
    const bool bNew = state.range(0) != 0;
    BenchFactory factory;
    Msg msg;
    Fill(msg);
    TUtMemoryStream s(8192);
    msg.SerializeWithKey(s);
    for (auto _ : state)
    {
        s.SetBitPos(0);
        bool bError = false;
        TDsMsg* pMsg = TDsMsg::UnSerialize(s, factory, bNew, bError);
        benchmark::DoNotOptimize(pMsg);
        if (bNew)
            delete pMsg;
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK_TEMPLATE(BM_Encode, TDsMsgStubConnectChecking)->Name("MsgEncode/plain_498");
BENCHMARK_TEMPLATE(BM_Encode, TDsMsgStubConnectSetting)->Name("MsgEncode/typed_499");
BENCHMARK_TEMPLATE(BM_Encode, BenchBlobMsg)->Name("MsgEncode/stream_1KB");
BENCHMARK_TEMPLATE(BM_Decode, TDsMsgStubConnectChecking)->Name("MsgDecode/plain_498")->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(BM_Decode, TDsMsgStubConnectSetting)->Name("MsgDecode/typed_499")->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(BM_Decode, BenchBlobMsg)->Name("MsgDecode/stream_1KB")->Arg(1)->Arg(0);
