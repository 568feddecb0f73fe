// Two applications of this process joined over real sockets on 127.0.0.1:
// the owner accepts with stubs of one middleware class, the client connects
// with stubs of another. Each side knows the middleware's system messages,
// gives its stubs ids from its own counter and records the 474s it receives.
// Time is a hand-driven clock; a round advances it by 50 ms and runs both
// applications' systems.
#pragma once

#include "Distributed/TDsApp.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStdStubManager.h"
#include "Messages/VSvSystemMsg.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"

#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A middleware standard stub of any stub type.
template <int Type> class MwTypedStdStub : public VSvStdStub
{
public:
    const char* GetStubName() const override { return "MwTypedStdStub"; }
    int GetStubType() const override { return Type; }
};

template <class Stub, class Base> class MwStubManager : public Base
{
public:
    MwStubManager() : Base(nullptr, nullptr, TDSLINKPROTOCOL_TCP) {}
    int GetStubType() const override { return m_iType; }
    TDsStub* _NewStub() override
    {
        Stub* pStub = new Stub();
        this->AddStub(pStub);
        return pStub;
    }

    const int m_iType = Stub().GetStubType();
};

struct MwDisconnectArrival
{
    int iReason;
    int iID;
    TDsStub* pStub;
};

class MwApp : public TDsApp
{
public:
    explicit MwApp(int iFirstStubID) : m_iNextStubID(iFirstStubID) { MergeMsgFactory(&m_kFactory); }
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        pStub->SetStubID(m_iNextStubID++);
        pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
        TDsApp::OnConnected(pMsg, pStub);
    }
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        if (auto* pNotice = dynamic_cast<TDsMsgStubDisconnected*>(pMsg))
            m_kDisconnects.push_back({pNotice->m_iReason, VSvStub::GetStubKey(pStub)});
        TDsApp::OnDisconnected(pMsg, pStub);
    }
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        if (auto* pReq = dynamic_cast<VSvMsgDisconnectReq*>(pMsg))
        {
            m_kDisconnectReqs.push_back({pReq->m_iReason, pReq->m_iID, pStub});
            return true;
        }
        return TDsApp::HandleMsg(pMsg, pStub);
    }

    int m_iNextStubID;
    VSvSystemMsgFactory m_kFactory;
    std::vector<MwDisconnectArrival> m_kDisconnectReqs;
    // The reason and key of every stub of this application that went.
    std::vector<std::pair<int, TUtIntTypeIntID>> m_kDisconnects;
};

// The network of a test on a hand-driven clock: the install folder of the
// source tree, the time-stamp counter measured on the clock, the transport
// layer run at every step.
inline void MwNetworkUp(plat::ManualClock& kClock)
{
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    TNwNetwork::Initialize();
    kClock.SetAdvancePerRead(10000);
    TUtFastTimer::Calibrate(1.0f, true);
    kClock.SetAdvancePerRead(0);
    TDsTransportLayer::Instance()->SetRunInterval(0.0f);
}

template <class OwnerStubClass, class ClientStubClass> class MwLoopbackTest : public ::testing::Test
{
protected:
    typedef MwStubManager<OwnerStubClass, TDsAcceptorStdStubManager> Acceptor;
    typedef MwStubManager<ClientStubClass, TDsConnectorStdStubManager> Connector;

    void SetUp() override
    {
        MwNetworkUp(m_clock);
        m_pOwnerApp = std::make_unique<MwApp>(300);
        m_pClientApp = std::make_unique<MwApp>(1);
        m_pAcceptor = std::make_unique<Acceptor>();
        m_pOwnerApp->RegisterStubManager(m_pAcceptor.get());
        ASSERT_TRUE(m_pAcceptor->Listen(TDsAddress("127.0.0.1", 0, TDsAddress::UNASSIGNED_PORT), false));
        const int iPort = m_pAcceptor->GetListenLink()->GetLocalAddress().GetPort();
        m_pConnector = std::make_unique<Connector>();
        m_pClientApp->RegisterStubManager(m_pConnector.get());
        BeforeInitialize();
        ASSERT_TRUE(m_pOwnerApp->Initialize());
        ASSERT_TRUE(m_pClientApp->Initialize());
        TDsConnectOptions kOnce;
        kOnce.bReconnect = kOnce.bRetryConnect = false;
        m_pClientStub = m_pConnector->Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT),
                                              kOnce, TDsStubChoice::REUSE);
        ASSERT_TRUE(m_pClientStub);
        ASSERT_TRUE(RoundsUntil(
            [this] { return m_pAcceptor->GetRunningCount() == 1 && m_pConnector->GetRunningCount() == 1; }));
    }
    void TearDown() override
    {
        BeforeTearDown();
        m_pConnector.reset();
        m_pAcceptor.reset();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pOwnerApp.reset();
        m_pClientApp.reset();
        MwNetworkDown();
    }
    // Systems registered here take part in the applications' initialisation.
    virtual void BeforeInitialize() {}
    // Objects bound to the applications go before the managers do.
    virtual void BeforeTearDown() {}
    // Runs after both applications' systems in every round.
    virtual void AfterRound(int /*iCount*/, float /*fElapsed*/) {}

    void Round()
    {
        m_clock.AdvanceSeconds(0.05);
        ++m_iCount;
        m_pOwnerApp->RunSystems(m_iCount, 0.05f);
        m_pClientApp->RunSystems(m_iCount, 0.05f);
        AfterRound(m_iCount, 0.05f);
    }
    // Rounds until done() holds, yielding a millisecond between them so that
    // the kernel moves the loopback bytes; false after 2000 rounds.
    bool RoundsUntil(const std::function<bool()>& done)
    {
        return ::RoundsUntil(done, [this] { Round(); });
    }
    // The client's stub as the owner application knows it.
    TDsStub* OwnerStub() const
    {
        for (int i = 300; i < m_pOwnerApp->m_iNextStubID; ++i)
            if (TDsStub* pStub = m_pAcceptor->FindStub(i))
                return pStub;
        return nullptr;
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_scope{m_clock};
    std::unique_ptr<MwApp> m_pOwnerApp;
    std::unique_ptr<MwApp> m_pClientApp;
    std::unique_ptr<Acceptor> m_pAcceptor;
    std::unique_ptr<Connector> m_pConnector;
    TDsStdStub* m_pClientStub = nullptr;
    int m_iCount = 0;
};
