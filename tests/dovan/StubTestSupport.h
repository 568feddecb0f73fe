// Shared by the stub tests and the stub benchmark: a standard stub class of
// any type, connector and acceptor managers that make it (and can hand out
// links over stand-in implementations), a stand-in implementation whose
// connection the test controls, a handler that records what reaches it, and
// a factory of the test messages alone.
#pragma once

#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStdStubManager.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Distributed/TDsSystem.h"
#include "Network/TNwLastError.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"

#include "testkit/LinkTestSupport.h"

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

// A stub that is not connected again after its link is lost.
inline TDsConnectOptions NoReconnect()
{
    TDsConnectOptions kOptions;
    kOptions.bReconnect = false;
    return kOptions;
}

// What a stand-in did; kept apart so that it outlives the stand-in.
struct RigStats
{
    int iConnectCalls = 0;
    int iDisconnects = 0;
    bool bConnectedAtEnd = false;
};

// A stand-in whose connection, connect answers, peer address and network
// error codes the test sets.
class RigLinkImpl : public FakeLinkImpl
{
public:
    ~RigLinkImpl() override { m_pStats->bConnectedAtEnd = m_bConnected; }
    bool Connect(const TDsAddress&, bool, float, bool, bool) override
    {
        ++m_pStats->iConnectCalls;
        m_bConnected = m_bConnectSucceeds;
        return m_bConnected;
    }
    void Disconnect() override
    {
        ++m_pStats->iDisconnects;
        m_bConnected = false;
    }
    bool IsConnected() override { return m_bConnected; }
    TDsAddress GetPeerAddress() override { return m_Peer; }
    TDsAddress GetLocalAddress() override
    {
        return TDsAddress("127.0.0.1", 9000, TDsAddress::UNASSIGNED_PORT);
    }
    TDsTransportLayerLinkImpl* Accept() override
    {
        if (m_iWaiting == 0)
            return nullptr;
        --m_iWaiting;
        RigLinkImpl* pNew = new RigLinkImpl();
        pNew->m_bConnected = true;
        pNew->m_Peer = TDsAddress("127.0.0.1", 40000 + m_iWaiting, TDsAddress::UNASSIGNED_PORT);
        return pNew;
    }
    // Each packet handed out sets the next of these codes as the network error.
    TNwPacket* Recv() override
    {
        TNwPacket* p = FakeLinkImpl::Recv();
        if (p && !m_kErrors.empty())
        {
            TNwSetLastError(m_kErrors.front());
            m_kErrors.pop_front();
        }
        return p;
    }

    bool m_bConnected = false;
    bool m_bConnectSucceeds = true;
    RigStats m_kOwnStats;
    RigStats* m_pStats = &m_kOwnStats;
    TDsAddress m_Peer{"127.0.0.1", 8080, TDsAddress::UNASSIGNED_PORT};
    std::deque<int> m_kErrors;
};

inline RigLinkImpl* RigImpl(TDsStdStub* pStub)
{
    return pStub && pStub->GetLink() ? dynamic_cast<RigLinkImpl*>(pStub->GetLink()->GetImpl()) : nullptr;
}

// The transport operations of a stub that has none.
template <class Base> class NoTransport : public Base
{
public:
    void _RunRunning(int, float) override {}
    TUtIntTypeIntID _MakeInnerID(int) override { return TUtIntTypeIntID(); }
    void _RecvMsg() override {}
    bool _ConnectLink(bool, float) override { return false; }
    void _OnLinkConnected() override {}
    void _CloseLink(bool) override {}
};

class TestStdStub : public TDsStdStub
{
public:
    explicit TestStdStub(int iType) : m_iType(iType) { ++Living(); }
    ~TestStdStub() override
    {
        --Living();
        Destroyed().insert(this);
    }
    const char* GetStubName() const override { return "TestStdStub"; }
    int GetStubType() const override { return m_iType; }
    static int& Living()
    {
        static int s_iLiving = 0;
        return s_iLiving;
    }
    static std::set<const TDsStub*>& Destroyed()
    {
        static std::set<const TDsStub*> s_kDestroyed;
        return s_kDestroyed;
    }

private:
    int m_iType;
};

// A standard manager of TestStdStub. Links come from the layer given (the
// process-wide one when null), over stand-ins when bRig is set, or from
// MakeLink when it is set.
template <class Base> class TestStdStubManager : public Base
{
public:
    TestStdStubManager(int iStubType, TDsSerializableFactory* pFactory, int iProtocol = TDSLINKPROTOCOL_TCP,
                       bool bRig = false, TDsTransportLayer* pLayer = nullptr)
        : Base(pFactory, nullptr, iProtocol), m_iStubType(iStubType), m_bRig(bRig), m_pLayer(pLayer)
    {
    }
    int GetStubType() const override { return m_iStubType; }
    // Stubs refused by AddStub are handed back to the caller.
    TDsStub* _NewStub() override
    {
        TestStdStub* pStub = new TestStdStub(m_iStubType);
        this->AddStub(pStub);
        return pStub;
    }
    TDsTransportLayerLink* _CreateLink() override
    {
        if (MakeLink)
            return MakeLink();
        TDsTransportLayer* pLayer = m_pLayer ? m_pLayer : TDsTransportLayer::Instance();
        TDsTransportLayerLink* pLink = pLayer->CreateLink(this->GetLinkProtocol());
        if (m_bRig)
            pLink->SetImpl(m_pNextImpl ? m_pNextImpl : new RigLinkImpl());
        m_pNextImpl = nullptr;
        return pLink;
    }

    int m_iStubType;
    bool m_bRig;
    TDsTransportLayer* m_pLayer;
    // The stand-in the next link gets (owned by it), else a fresh one.
    RigLinkImpl* m_pNextImpl = nullptr;
    std::function<TDsTransportLayerLink*()> MakeLink;
};

typedef TestStdStubManager<TDsConnectorStdStubManager> TestConnector;
typedef TestStdStubManager<TDsAcceptorStdStubManager> TestAcceptor;

// What reached a handler: message id, the 493 reason or the test message's
// value, and the stub it came with.
struct Arrival
{
    int iID;
    int iValue;
    TDsStub* pStub;
};

class RecordingHandler : public TDsMsgHandler
{
public:
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        int iValue = 0;
        if (TDsMsgStubDisconnected* p = dynamic_cast<TDsMsgStubDisconnected*>(pMsg))
            iValue = p->m_iReason;
        else if (LinkIntMsg* p = dynamic_cast<LinkIntMsg*>(pMsg))
            iValue = p->m_iValue;
        else if (TDsMsgNetErrorMsg* p = dynamic_cast<TDsMsgNetErrorMsg*>(pMsg))
            iValue = p->m_iErrorCode;
        m_kArrivals.push_back({pMsg->GetID(), iValue, pStub});
        if (OnArrival)
            OnArrival(pMsg, pStub);
        return true;
    }
    int Count(int iID) const
    {
        int n = 0;
        for (const Arrival& a : m_kArrivals)
            n += a.iID == iID;
        return n;
    }
    std::vector<int> Values(int iID) const
    {
        std::vector<int> k;
        for (const Arrival& a : m_kArrivals)
            if (a.iID == iID)
                k.push_back(a.iValue);
        return k;
    }

    std::vector<Arrival> m_kArrivals;
    std::function<void(TDsMsg*, TDsStub*)> OnArrival;
};

// Records the test messages that reach it (system LINKTEST_SYSTEM), with their stubs.
class RecordingSystem : public TDsSystem
{
public:
    TUtString GetName() const override { return "Recording"; }
    int GetSystemID() const override { return LINKTEST_SYSTEM; }
    bool RegisterFactoryEntries() override { return true; }
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        if (LinkIntMsg* p = dynamic_cast<LinkIntMsg*>(pMsg))
            m_kGot.push_back({p->GetID(), p->m_iValue, pStub});
        return true;
    }
    std::vector<Arrival> m_kGot;
};

// The run loops' fast timers calibrate against a hand-driven clock.
inline void CalibrateOn(plat::ManualClock& kClock)
{
    kClock.SetAdvancePerRead(10000);
    TUtFastTimer::Calibrate(1.0f, true);
    kClock.SetAdvancePerRead(0);
}

// The test messages alone (an application's factory has the core ones).
class StubTestMsgFactory : public TDsSerializableFactory
{
public:
    StubTestMsgFactory()
    {
        RegisterFactoryEntry(new TUtSerialFactEntryT<LinkEmptyMsg>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<LinkIntMsg>());
    }
};
