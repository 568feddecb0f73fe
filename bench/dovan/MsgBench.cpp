// Encoding and decoding of messages, in messages per second: a plain core
// message (498), a typed one (499), a stream message with a 1 KB payload and a
// message carrying a configuration block, each written with its key and built
// back through a factory, as new instances and into the shared prototype.
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStreamMsg.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtMemoryStream.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchBlobMsg : public TDsStreamMsgT<4096>
{
    TDS_MSG_CLASS(BenchBlobMsg, 9)
    BenchBlobMsg() { SetBaseType(104); }
};

// A settings block as servers hand them to a game room: twenty labels with
// two or three values each.
class BenchConfigMsg : public TDsMsg
{
    TDS_MSG_CLASS(BenchConfigMsg, 10)
public:
    BenchConfigMsg() : m_Config(true) { SetBaseType(104); }
    BenchConfigMsg& operator=(const BenchConfigMsg& other)
    {
        TDsMsg::operator=(other);
        m_Config.Clear();
        m_Config.Copy(const_cast<TUtConfiguration&>(other.m_Config), false);
        return *this;
    }
    bool SerializeTo(TUtStream& stream) override
    {
        m_Config.Serialize(stream);
        return stream.GetErrorState(false) == TUtStream::ERROR_NONE;
    }
    bool SerializeFrom(TUtStream& stream) override
    {
        m_Config.Clear();
        return m_Config.Deserialize(stream);
    }
    TUtConfiguration m_Config;
};

// The application's factory with the core messages merged in.
struct BenchFactory : TDsSerializableFactory
{
    BenchFactory()
    {
        SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        MergeFactory(TDsSystemMsgFactory(), false);
        RegisterFactoryEntry(new TUtSerialFactEntryT<BenchBlobMsg>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<BenchConfigMsg>());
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

template <> void Fill(BenchConfigMsg& m)
{
    TUtString sText;
    for (int i = 0; i < 20; ++i)
        sText.AppendFormat("ROOM_SETTING_%02d = %d, %d%s;\n", i, i * 37, i * 1001, i % 2 ? ", on" : "");
    m.m_Config.ParseText(sText);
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
BENCHMARK_TEMPLATE(BM_Encode, BenchConfigMsg)->Name("MsgEncode/config_20_labels");
BENCHMARK_TEMPLATE(BM_Decode, TDsMsgStubConnectChecking)->Name("MsgDecode/plain_498")->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(BM_Decode, TDsMsgStubConnectSetting)->Name("MsgDecode/typed_499")->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(BM_Decode, BenchBlobMsg)->Name("MsgDecode/stream_1KB")->Arg(1)->Arg(0);
BENCHMARK_TEMPLATE(BM_Decode, BenchConfigMsg)->Name("MsgDecode/config_20_labels")->Arg(1)->Arg(0);
