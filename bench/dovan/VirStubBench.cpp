// Small messages between two applications through virtual stubs over a relay,
// against standard stubs connected directly, in one run. Three applications
// in one process over TCP on 127.0.0.1: the client and the server connect
// their standard stubs to a relay (router in relay mode); the client's
// virtual stubs ride its one standard stub to the relay, which forwards each
// message bit for bit to the server's standard stub, which builds it into the
// accepted virtual stub it names; the server's application hands it to the
// counting system. The direct rows send the same messages from a standard
// stub of the client to one of the server, with the relay still run each
// round. range(0): virtual stubs on the one carrier (0: the direct
// standard stubs); range(1): messages per round, spread over the stubs.
// Counter: messages per second taken by the server's system. BM_VirStubVsDirect
// times both paths in one benchmark and reports their ratio.
#include "Distributed/TDsApp.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsVirStub.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"
#include "testkit/BenchPair.h"
#include "testkit/QuietReports.h"

#include "StubBenchSupport.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace
{
using namespace stubbench;

enum
{
    CLIENT_TYPE = 50, // the client's carrier and the relay's stubs for clients
    SERVER_TYPE = 60, // the server's carrier and the relay's stubs for servers
    VIR_TYPE = 70,
    DIRECT_TYPE = 80,
    CHANNEL = 5, // the server's virtual acceptor in its carrier's manager
    SERVER_ID = 20,
};

class BenchStdStub : public TDsStdStub
{
public:
    explicit BenchStdStub(int iType) : m_iType(iType) {}
    const char* GetStubName() const override { return "BenchStdStub"; }
    int GetStubType() const override { return m_iType; }
    int m_iType;
};

class BenchVirStub : public TDsVirStub
{
public:
    explicit BenchVirStub(int iType) : m_iType(iType) {}
    const char* GetStubName() const override { return "BenchVirStub"; }
    int GetStubType() const override { return m_iType; }
    int m_iType;
};

template <class Base, class Stub> class BenchManager : public Base
{
public:
    template <class... Args> explicit BenchManager(int iType, Args... args) : Base(args...), m_iType(iType) {}
    int GetStubType() const override { return m_iType; }
    TDsStub* _NewStub() override
    {
        Stub* pStub = new Stub(m_iType);
        this->AddStub(pStub);
        return pStub;
    }
    int m_iType;
};

typedef BenchManager<TDsConnectorStdStubManager, BenchStdStub> StdConnector;
typedef BenchManager<TDsAcceptorStdStubManager, BenchStdStub> StdAcceptor;
typedef BenchManager<TDsConnectorVirStubManager, BenchVirStub> VirConnector;
typedef BenchManager<TDsAcceptorVirStubManager, BenchVirStub> VirAcceptor;

// Gives standard stubs the ids of their type, virtual stubs their local ids,
// and runs every hand-shaken stub.
class BenchApp : public TDsApp
{
public:
    BenchApp(std::map<int, int> kIDs, bool bRelay) : m_kIDs(std::move(kIDs))
    {
        m_kMsgs.RegisterFactoryEntry(new TUtSerialFactEntryT<BenchIntMsg>());
        m_kRouter.SetRelayMode(bRelay);
        MergeMsgFactory(&m_kMsgs);
        RegisterSystem(&m_kRouter);
        RegisterSystem(&m_kSystem);
        Initialize();
    }
    ~BenchApp() override
    {
        // Managers go first: their stubs tell the router they are gone.
        for (auto it = m_kManagers.rbegin(); it != m_kManagers.rend(); ++it)
        {
            UnregisterStubManager(it->get());
            it->reset();
        }
        UnregisterSystem(&m_kSystem);
        UnregisterSystem(&m_kRouter);
    }
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        TDsApp::OnConnected(pMsg, pStub);
        const bool bVir = pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_VIR;
        pStub->SetStubID(bVir ? pStub->GetLocalID() : m_kIDs[pStub->GetStubType()]);
        pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
    }
    // Registered and run as a connection does it; owned.
    template <class Manager> Manager* Adopt(Manager* pManager)
    {
        pManager->SetConnectionType(pManager->GetStubType());
        pManager->SetMsgFactory(GetMsgFactory());
        pManager->SetMsgReceiver(this, false);
        RegisterStubManager(pManager);
        m_kManagers.emplace_back(pManager);
        return pManager;
    }

    std::map<int, int> m_kIDs;
    TDsSerializableFactory m_kMsgs;
    TDsRouterSystem m_kRouter;
    CountingSystem m_kSystem;
    std::vector<std::unique_ptr<TDsStubManager>> m_kManagers;
};

class Triangle
{
public:
    Triangle()
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
    }
    ~Triangle()
    {
        if (m_pClient)
            for (int i = 0; i < 3; ++i)
                Round();
        m_pClient.reset();
        m_pServer.reset();
        m_pRelay.reset();
        TDsTransportLayer::Instance()->Run(0, 0.0f);
        while (TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
        TUtSetReportHook(m_pfnOld);
        TNwSetDebugLineHook(m_pfnOldLine);
    }

    // The carriers through the relay, the direct pair and iVirStubs virtual
    // stubs, all running.
    bool Open(int iVirStubs)
    {
        m_pRelay =
            std::make_unique<BenchApp>(std::map<int, int>{{CLIENT_TYPE, 10}, {SERVER_TYPE, SERVER_ID}}, true);
        m_pClient = std::make_unique<BenchApp>(std::map<int, int>{{CLIENT_TYPE, 1}, {DIRECT_TYPE, 1}}, false);
        m_pServer = std::make_unique<BenchApp>(std::map<int, int>{{SERVER_TYPE, 1}, {DIRECT_TYPE, 1}}, false);
        StdConnector* pClientCarrier =
            m_pClient->Adopt(new StdConnector(CLIENT_TYPE, nullptr, nullptr, TDSLINKPROTOCOL_TCP));
        StdConnector* pServerCarrier =
            m_pServer->Adopt(new StdConnector(SERVER_TYPE, nullptr, nullptr, TDSLINKPROTOCOL_TCP));
        StdConnector* pDirect =
            m_pClient->Adopt(new StdConnector(DIRECT_TYPE, nullptr, nullptr, TDSLINKPROTOCOL_TCP));
        const std::vector<std::pair<StdConnector*, TDsStdStubManager*>> kPairs = {
            {pClientCarrier,
             m_pRelay->Adopt(new StdAcceptor(CLIENT_TYPE, nullptr, nullptr, TDSLINKPROTOCOL_TCP))},
            {pServerCarrier,
             m_pRelay->Adopt(new StdAcceptor(SERVER_TYPE, nullptr, nullptr, TDSLINKPROTOCOL_TCP))},
            {pDirect, m_pServer->Adopt(new StdAcceptor(DIRECT_TYPE, nullptr, nullptr, TDSLINKPROTOCOL_TCP))},
        };
        std::vector<TDsStdStub*> kConnectors;
        for (const auto& kPair : kPairs)
        {
            TDsAcceptorStdStubManager* pAcceptor = static_cast<TDsAcceptorStdStubManager*>(kPair.second);
            if (!pAcceptor->Listen(TDsAddress("127.0.0.1", 0, TDsAddress::UNASSIGNED_PORT), false))
                return false;
            const int iPort = pAcceptor->GetListenLink()->GetLocalAddress().GetPort();
            kConnectors.push_back(
                kPair.first->Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT),
                                     ConnectOnce(), TDsStubChoice::REUSE));
        }
        m_pDirect = kConnectors[2];
        if (!RoundsUntil(
                [&]
                {
                    for (const auto& kPair : kPairs)
                        if (kPair.first->GetRunningCount() != 1 || kPair.second->GetRunningCount() != 1)
                            return false;
                    return true;
                }))
            return false;

        VirAcceptor* pListener = m_pServer->Adopt(new VirAcceptor(VIR_TYPE, nullptr));
        pListener->Listen(TDsVirAddress(SERVER_TYPE, SERVER_ID, CHANNEL), pServerCarrier, false);
        VirConnector* pVirConnector = m_pClient->Adopt(new VirConnector(VIR_TYPE, nullptr));
        for (int i = 0; i < iVirStubs; ++i)
        {
            TDsVirStub* pStub = pVirConnector->Connect(TDsVirAddress(SERVER_TYPE, SERVER_ID, CHANNEL),
                                                       pClientCarrier, ConnectOnce(), TDsStubChoice::NEW);
            if (pStub == nullptr)
                return false;
            m_kVirStubs.push_back(pStub);
        }
        return RoundsUntil(
            [&] {
                return pVirConnector->GetRunningCount() == iVirStubs &&
                       pListener->GetRunningCount() == iVirStubs;
            });
    }
    void Round(float fElapsed = 0.0f)
    {
        ++m_iRound;
        for (BenchApp* pApp : {m_pClient.get(), m_pRelay.get(), m_pServer.get()})
            pApp->RunSystems(m_iRound, fElapsed);
    }
    bool RoundsUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000; ++i)
        {
            if (done())
                return true;
            Round(0.01f);
            ::poll(nullptr, 0, i < 100 ? 0 : 1);
        }
        return false;
    }
    int64_t Taken() const { return m_pServer->m_kSystem.m_iSeen; }

    TUtReportHook m_pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    TNwDebugLineHook m_pfnOldLine = TNwSetDebugLineHook(&QuietLine);
    std::unique_ptr<BenchApp> m_pRelay, m_pClient, m_pServer;
    TDsStdStub* m_pDirect = nullptr;
    std::vector<TDsVirStub*> m_kVirStubs;
    int m_iRound = 0;
};

void BM_VirStubMessages(benchmark::State& state)
{
    const int iVirStubs = int(state.range(0));
    const int iPerRound = int(state.range(1));
    int64_t nSent = 0, nTaken = 0;
    {
        Triangle kNet;
        if (!kNet.Open(iVirStubs))
        {
            state.SkipWithError("the stubs did not reach the running state over loopback");
            return;
        }
        std::vector<TDsStub*> kSenders(kNet.m_kVirStubs.begin(), kNet.m_kVirStubs.end());
        if (kSenders.empty())
            kSenders.push_back(kNet.m_pDirect);
        const int64_t iBefore = kNet.Taken();
        BenchIntMsg msg;
        size_t uNext = 0;
        for (auto _ : state)
        {
            for (int i = 0; i < iPerRound; ++i)
            {
                msg.m_iValue = i;
                kSenders[uNext]->SendMsg(&msg, true);
                if (++uNext == kSenders.size())
                    uNext = 0;
            }
            kNet.Round();
            nSent += iPerRound;
        }
        kNet.RoundsUntil([&] { return kNet.Taken() - iBefore >= nSent; });
        nTaken = kNet.Taken() - iBefore;
    }
    if (nTaken != nSent)
        state.SkipWithError("messages lost");
    state.counters["msgs/s"] = benchmark::Counter(double(nTaken), benchmark::Counter::kIsRate);
}

// range(0): virtual stubs on the carrier; range(1): messages per round. In
// every iteration, by turns, the messages sent through the virtual stubs
// (over the relay) and as many through the direct standard stub, each side
// running rounds until the server's system has taken all of its own: the
// same job on each, the processor time per message of both and their ratio.
// Every connected socket writes at once (see SendEveryWriteAtOnce), so that
// a round moves what was sent in it on both paths.
void BM_VirStubVsDirect(benchmark::State& state)
{
    const int iVirStubs = int(state.range(0));
    const int iPerRound = int(state.range(1));
    dvbench::PairTimer timer;
    Triangle kNet;
    if (!kNet.Open(iVirStubs))
    {
        state.SkipWithError("the stubs did not reach the running state over loopback");
        return;
    }
    // The carriers' two connections to the relay and the direct one, both ends.
    if (SendEveryWriteAtOnce() != 6)
    {
        state.SkipWithError("the six connected sockets could not all be set to send at once");
        return;
    }
    // A message of each side: a virtual stub leaves its address on what it sends.
    BenchIntMsg viaRelayMsg, directMsg;
    size_t uNext = 0;
    bool bLost = false;
    auto deliver = [&](BenchIntMsg& msg, auto nextSender)
    {
        const int64_t iTarget = kNet.Taken() + iPerRound;
        for (int i = 0; i < iPerRound; ++i)
        {
            msg.m_iValue = i;
            nextSender()->SendMsg(&msg, true);
        }
        for (int i = 0; i < 1000 && kNet.Taken() < iTarget; ++i)
            kNet.Round();
        bLost |= kNet.Taken() < iTarget;
    };
    auto viaRelay = [&]
    {
        deliver(viaRelayMsg,
                [&]
                {
                    TDsStub* p = kNet.m_kVirStubs[uNext];
                    uNext = (uNext + 1) % kNet.m_kVirStubs.size();
                    return p;
                });
    };
    auto direct = [&] { deliver(directMsg, [&] { return kNet.m_pDirect; }); };
    for (auto _ : state)
    {
        state.SetIterationTime(timer.Both(viaRelay, direct));
        if (bLost)
        {
            state.SkipWithError("messages lost");
            return;
        }
    }
    timer.Report(state, iPerRound, "ns");
}
} // namespace

BENCHMARK(BM_VirStubVsDirect)
    ->ArgNames({"vir_stubs", "per_round"})
    ->Args({1, 16})
    ->Args({1, 256})
    ->Args({100, 256})
    ->UseManualTime();
BENCHMARK(BM_VirStubMessages)
    ->ArgNames({"vir_stubs", "per_round"})
    ->Args({0, 16})
    ->Args({1, 16})
    ->Args({100, 16})
    ->Args({0, 256})
    ->Args({1, 256})
    ->Args({100, 256})
    ->UseRealTime();
