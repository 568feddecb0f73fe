// Small messages from a connecting standard stub to an accepting one over
// TCP on 127.0.0.1, each frame: the sender's stub packs them, its manager's
// run step flushes, the network step polls, the receiver's manager runs its
// stubs, which build every message with the application's factory and hand it
// through the manager to the application and the system that takes it.
// Counter: messages per second. BM_StubVsLink holds a stub pair and a bare
// link pair (the link benchmark's, unthrottled) in one process and runs a
// frame of each in every iteration, the same messages per frame: the links
// the stubs are built on are the floor of the stub path. Both frames poll
// every socket of the process (the network step is process-wide), so each
// pays for the other's idle sockets alike, and all four connected sockets
// send every write at once: left to the kernel, the hand-shaken stub
// connection had its small writes held back and read in bulk (one read in
// about 90 frames against one a frame on the links), which put the stub path
// below its floor at 16 messages a frame. It reports the processor time per
// message of each and their ratio.
#include "Distributed/TDsApp.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsSystem.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtReport.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "platform/KeyFile.h"
#include "testkit/BenchPair.h"
#include "testkit/QuietReports.h"

#include "LinkPair.h"
#include "StubBenchSupport.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <memory>

namespace
{
using namespace stubbench;

// A connector manager and an application with an acceptor, hand-shaken.
struct StubPair
{
    TUtReportHook pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    TNwDebugLineHook pfnOldLine = TNwSetDebugLineHook(&QuietLine);
    TDsSerializableFactory msgs;
    TDsSerializableFactory connectorFactory;
    std::unique_ptr<TDsApp> pApp;
    CountingSystem system;
    std::unique_ptr<BenchManager<TDsAcceptorStdStubManager>> pAcceptor;
    std::unique_ptr<BenchManager<TDsConnectorStdStubManager>> pConnector;
    TDsMsgHandler sink;
    TDsStdStub* pSender = nullptr;

    bool Open()
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
        msgs.RegisterFactoryEntry(new TUtSerialFactEntryT<BenchIntMsg>());
        connectorFactory.MergeFactory(TDsSystemMsgFactory(), false);
        connectorFactory.RegisterFactoryEntry(new TUtSerialFactEntryT<BenchIntMsg>());
        pApp = std::make_unique<TDsApp>();
        pApp->MergeMsgFactory(&msgs);
        pApp->RegisterSystem(&system);
        pAcceptor = std::make_unique<BenchManager<TDsAcceptorStdStubManager>>(nullptr);
        pAcceptor->SetConnectionType(BENCH_CONNECTION_TYPE);
        pApp->RegisterStubManager(pAcceptor.get());
        if (!pAcceptor->Listen(TDsAddress("127.0.0.1", 0, TDsAddress::UNASSIGNED_PORT), false))
            return false;
        const int iPort = pAcceptor->GetListenLink()->GetLocalAddress().GetPort();
        pConnector = std::make_unique<BenchManager<TDsConnectorStdStubManager>>(&connectorFactory);
        pConnector->SetMsgReceiver(&sink, false);
        pConnector->SetConnectionType(BENCH_CONNECTION_TYPE);
        pSender = pConnector->Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT),
                                      ConnectOnce(), TDsStubChoice::REUSE);
        for (int i = 0; i < 5000 && pSender &&
                        !(pSender->StubState() >= TDsBase::TDS_SERVICE_CONNECTED &&
                          pAcceptor->GetHandshakenCount() == 1);
             ++i)
        {
            Frame();
            ::poll(nullptr, 0, 1);
        }
        return pSender && pSender->StubState() >= TDsBase::TDS_SERVICE_CONNECTED;
    }
    void Frame()
    {
        pConnector->Run(0, 0.0f);
        TDsTransportLayer::Instance()->Run(0, 0.0f);
        pAcceptor->Run(0, 0.0f);
    }
    ~StubPair()
    {
        pConnector.reset();
        pAcceptor.reset();
        if (pApp)
            pApp->UnregisterSystem(&system);
        pApp.reset();
        TDsTransportLayer::Instance()->Run(0, 0.0f);
        while (TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
        TUtSetReportHook(pfnOld);
        TNwSetDebugLineHook(pfnOldLine);
    }
};

// range(0): messages per frame; range(1): 1 through the application to its
// system, 0 to the manager's receiver alone.
void BM_StubMessages(benchmark::State& state)
{
    const int iPerFrame = int(state.range(0));
    const bool bApp = state.range(1) != 0;
    int64_t nSent = 0, nTaken = 0;
    {
        StubPair pair;
        if (!pair.Open())
        {
            state.SkipWithError("no hand-shake over loopback");
            return;
        }
        if (!bApp)
            pair.pAcceptor->SetMsgReceiver(&pair.system, false);
        BenchIntMsg msg;
        for (auto _ : state)
        {
            for (int i = 0; i < iPerFrame; ++i)
            {
                msg.m_iValue = i;
                pair.pSender->SendMsg(&msg, true);
            }
            pair.Frame();
            nSent += iPerFrame;
        }
        for (int i = 0; i < 5000 && pair.system.m_iSeen < nSent; ++i)
        {
            pair.Frame();
            ::poll(nullptr, 0, i < 100 ? 0 : 1);
        }
        nTaken = pair.system.m_iSeen;
    }
    if (nTaken != nSent)
        state.SkipWithError("messages lost");
    state.counters["msgs/s"] = benchmark::Counter(double(nTaken), benchmark::Counter::kIsRate);
}
// range(0): messages per frame.
void BM_StubVsLink(benchmark::State& state)
{
    const int iPerFrame = int(state.range(0));
    int64_t nSent = 0, nStubTaken = 0, nLinkTaken = 0;
    dvbench::PairTimer timer;
    {
        StubPair stubs;
        if (!stubs.Open())
        {
            state.SkipWithError("no hand-shake over loopback");
            return;
        }
        linkbench::LinkPair links;
        links.bEndNetwork = false; // the stub pair ends it, after both
        if (!links.Open())
        {
            state.SkipWithError("no loopback connection");
            return;
        }
        // Both connections send each frame's bytes at once, or the stubs'
        // (hand-shaken) connection has its writes held back and read in bulk.
        if (SendEveryWriteAtOnce() != 4)
        {
            state.SkipWithError("the four connected sockets could not all be set to send at once");
            return;
        }
        BenchIntMsg stubMsg;
        LinkIntMsg linkMsg;
        int iStamp = 0;
        auto stubFrame = [&]
        {
            for (int i = 0; i < iPerFrame; ++i)
            {
                stubMsg.m_iValue = i;
                stubs.pSender->SendMsg(&stubMsg, true);
            }
            stubs.Frame();
        };
        auto linkFrame = [&]
        {
            for (int i = 0; i < iPerFrame; ++i)
            {
                linkMsg.m_iValue = i;
                links.pSender->SendMsg(&linkMsg, true);
            }
            links.pSender->Flush();
            links.layer.Run(++iStamp, 0.0f);
            nLinkTaken += links.Drain();
        };
        // The two go first by turns: neither gains from the order.
        for (auto _ : state)
        {
            state.SetIterationTime(timer.Both(stubFrame, linkFrame));
            nSent += iPerFrame;
        }
        for (int i = 0; i < 5000 && (stubs.system.m_iSeen < nSent || nLinkTaken < nSent); ++i)
        {
            stubs.Frame();
            nLinkTaken += links.Drain();
            ::poll(nullptr, 0, i < 100 ? 0 : 1);
        }
        nStubTaken = stubs.system.m_iSeen;
    }
    if (nStubTaken != nSent || nLinkTaken != nSent)
        state.SkipWithError("messages lost");
    timer.Report(state, iPerFrame, "ns");
}
} // namespace

BENCHMARK(BM_StubVsLink)->ArgName("per_frame")->Arg(16)->Arg(256)->UseManualTime();
BENCHMARK(BM_StubMessages)
    ->ArgNames({"per_frame", "app"})
    ->Args({16, 1})
    ->Args({256, 1})
    ->Args({16, 0})
    ->Args({256, 0})
    ->UseRealTime();
