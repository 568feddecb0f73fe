// Sync systems in three applications of this process over real sockets on
// 127.0.0.1: one owns an object and a map, two connect proxies to them
// through standard stubs. Owner changes reach both proxies, a proxy's upload
// reaches the owner and the other proxy but is not echoed back, levels and
// maps follow, and a lost stub disconnects what was bound to it.
#include "Distributed/TDsApp.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScInteger.h"
#include "Sync/TScSyncMap.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystem.h"
#include "Utility/TUtMemoryStream.h"

#include "ChannelTestSupport.h"
#include "StubTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const int kSyncType = 41;
const int kSyncConnectionType = 223;
const int kObjType = 1, kObjID = 7, kMapType = 2, kMapID = 1;

// Counts the containers of every insertion message as it arrives.
class RecordingSync : public TScSyncSystem
{
public:
    RecordingSync() : TScSyncSystem(0.2f) {}
    void OnSyncMapInsertContainers(TDsMsg* pMsg, TDsStub* pStub) override
    {
        TUtMemoryStream& s = *pMsg->GetRecvStream();
        const int32_t iPos = s.GetPos();
        int iType = 0, iCount = 0;
        s.SetBitPos(0);
        if (s.ReadInt(iType, 32) && s.ReadInt(iCount, 7))
            m_kInsertCounts.push_back(iCount);
        s.SetBitPos(uint32_t(iPos));
        TScSyncSystem::OnSyncMapInsertContainers(pMsg, pStub);
    }
    std::vector<int> m_kInsertCounts;
};

class SyncApp : public TDsApp
{
public:
    explicit SyncApp(int iFirstStubID) : m_iNextStubID(iFirstStubID)
    {
        MergeMsgFactory(&m_kFactory);
        RegisterSystem(&m_kSync);
    }
    ~SyncApp() override { UnregisterSystem(&m_kSync); }
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        pStub->SetStubID(m_iNextStubID++);
        pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
        TDsApp::OnConnected(pMsg, pStub);
    }

    int m_iNextStubID;
    StubTestMsgFactory m_kFactory;
    RecordingSync m_kSync;
};

// Element 0 is the owner's (level 5), element 1 may come up from a proxy (level -10).
class Obj : public TScSyncObj
{
public:
    explicit Obj(TScSyncSystem& sync, int iID = kObjID) : TScSyncObj(&sync)
    {
        a.SetRange(0, 1000, false);
        a.SetSyncLevel(5);
        b.SetRange(0, 1000, false);
        b.SetSyncLevel(-10);
        AddSyncElement(&a);
        AddSyncElement(&b);
        SetSyncTypeID(kObjType, iID);
    }
    ~Obj() override { ClearSyncTypeID(); }
    void OnSyncConnected() override { m_log.push_back("connected"); }
    void OnSyncDisconnected(int iReason) override
    {
        m_log.push_back("disconnected " + std::to_string(iReason));
    }
    void OnSyncElementChanged(int iIndex, TScElement*) override
    {
        m_log.push_back("element " + std::to_string(iIndex));
    }
    void OnSyncRoleSwitched() override
    {
        m_log.push_back(IsProxy() ? "switched to proxy" : "switched to owner");
    }
    void OnSwitchSyncRoleFail(int iCode) override
    {
        m_log.push_back("switch failed " + std::to_string(iCode));
    }
    bool AcceptSwitchSyncRole(TDsStub*) override { return m_bGivesRoleAway; }

    TScInteger a{1};
    TScInteger b{2};
    std::vector<std::string> m_log;
    bool m_bGivesRoleAway = false;
};

class Box : public TScContainer
{
public:
    explicit Box(int iValue = 0) : m_iValue(iValue) {}
    bool SerializeTo(TUtMemoryStream& s) override { return s.WriteInt(m_iValue, 32); }
    bool SerializeFrom(TUtMemoryStream& s) override { return s.ReadInt(m_iValue, 32); }
    int m_iValue;
};

class Map : public TScSyncMap
{
public:
    explicit Map(TScSyncSystem& sync, int iID = kMapID) : TScSyncMap(true, &sync)
    {
        SetSyncTypeID(kMapType, iID);
    }
    ~Map() override { ClearSyncTypeID(); }
    TScContainer* CreateContainer() override { return new Box(); }
    void OnSyncConnected() override { m_iConnectedCount = GetContainerCount(); }
    int Value(int iID) const
    {
        auto* pBox = static_cast<Box*>(FindContainer(iID));
        return pBox ? pBox->m_iValue : -1;
    }
    int m_iConnectedCount = -1;
};

class SyncLoopbackTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CalibrateOn(m_clock);
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
        m_pOwnerApp = std::make_unique<SyncApp>(200);
        for (auto& p : m_pProxyApps)
            p = std::make_unique<SyncApp>(100);
        m_pAcceptor = std::make_unique<TestAcceptor>(kSyncType, nullptr);
        m_pAcceptor->SetConnectionType(kSyncConnectionType);
        m_pOwnerApp->RegisterStubManager(m_pAcceptor.get());
        ASSERT_TRUE(m_pAcceptor->Listen(TDsAddress("127.0.0.1", 0, TDsAddress::UNASSIGNED_PORT), false));
        const int iPort = m_pAcceptor->GetListenLink()->GetLocalAddress().GetPort();
        for (int i = 0; i < 2; ++i)
        {
            m_pConnectors[i] = std::make_unique<TestConnector>(kSyncType, nullptr);
            m_pConnectors[i]->SetConnectionType(kSyncConnectionType);
            m_pProxyApps[i]->RegisterStubManager(m_pConnectors[i].get());
            m_pStubs[i] =
                m_pConnectors[i]->Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT),
                                          TDsConnectOptions(), TDsStubChoice::REUSE);
            ASSERT_TRUE(m_pStubs[i]);
        }
        for (SyncApp* pApp : Apps())
            ASSERT_TRUE(pApp->Initialize());
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return m_pAcceptor->GetRunningCount() == 2 && m_pConnectors[0]->GetRunningCount() == 1 &&
                       m_pConnectors[1]->GetRunningCount() == 1;
            }));
    }
    void TearDown() override
    {
        for (auto& p : m_pConnectors)
            p.reset();
        m_pAcceptor.reset();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pOwnerApp.reset();
        for (auto& p : m_pProxyApps)
            p.reset();
        NetTest::TearDown();
    }
    std::vector<SyncApp*> Apps() { return {m_pOwnerApp.get(), m_pProxyApps[0].get(), m_pProxyApps[1].get()}; }
    void Round()
    {
        Advance(0.05);
        ++m_iCount;
        for (SyncApp* pApp : Apps())
        {
            pApp->RunSystems(m_iCount, 0.05f);
            pApp->m_kSync.SyncProcess(m_iCount, 0.05f);
        }
    }
    bool RoundsUntil(const std::function<bool()>& done)
    {
        return Until(done, [this] { Round(); });
    }
    // The owner's stub as the proxy application names it.
    TUtIntTypeIntID OwnerPair(int i) const { return TUtIntTypeIntID(kSyncType, m_pStubs[i]->StubID()); }
    // Proxy i's stub as the owner names it.
    TUtIntTypeIntID ProxyPair(int i) const { return TUtIntTypeIntID(kSyncType, 200 + i); }
    // Proxy 0's object connected to the owner's, whose element a holds the
    // value; proxy 0's stub as the owner names it (null when the owner has no
    // view of it).
    TUtIntTypeIntID ConnectProxy0(Obj& owner, int iValue, Obj& proxy)
    {
        owner.a = iValue;
        owner.CommitAll();
        proxy.SetSyncLevels(100, 10);
        EXPECT_TRUE(proxy.Connect(OwnerPair(0), 0));
        EXPECT_TRUE(RoundsUntil([&] { return proxy.GetConnectionState() == CON_STATE_CONNECTED; }));
        for (int id : {200, 201})
            if (m_pOwnerApp->m_kSync.FindConnectedSyncBase(TUtIntTypeIntID(kSyncType, id), &owner))
                return TUtIntTypeIntID(kSyncType, id);
        return TUtIntTypeIntID();
    }
    // After a switch: each side moves values the way its new role says. The
    // new proxy's upload level is the one its request carried.
    void ExpectValuesFlowFrom(Obj& newOwner, Obj& newProxy, bool bProxyUploads)
    {
        newOwner.a = 321;
        EXPECT_TRUE(RoundsUntil([&] { return newProxy.a.GetValue() == 321; }));
        newProxy.b = 44;
        newProxy.a = 999; // never the proxy's to change
        if (bProxyUploads)
        {
            EXPECT_TRUE(RoundsUntil([&] { return newOwner.b.GetValue() == 44; }));
        }
        for (int i = 0; i < 10; ++i)
            Round();
        EXPECT_EQ(bProxyUploads ? 44 : 2, newOwner.b.GetValue());
        EXPECT_EQ(321, newOwner.a.GetValue());
    }

    std::unique_ptr<SyncApp> m_pOwnerApp;
    std::unique_ptr<SyncApp> m_pProxyApps[2];
    std::unique_ptr<TestAcceptor> m_pAcceptor;
    std::unique_ptr<TestConnector> m_pConnectors[2];
    TDsStdStub* m_pStubs[2] = {};
    int m_iCount = 0;
};
} // namespace

TEST_F(SyncLoopbackTest, AnOwnerAndTwoProxiesStayInStep)
{
    Obj owner(m_pOwnerApp->m_kSync);
    owner.a = 11;
    owner.CommitAll();
    Obj proxy0(m_pProxyApps[0]->m_kSync), proxy1(m_pProxyApps[1]->m_kSync);
    Obj* proxies[2] = {&proxy0, &proxy1};
    // The owner's stub ids come from its accept order; find each proxy's.
    for (int i = 0; i < 2; ++i)
    {
        proxies[i]->SetSyncLevels(100, 10);
        ASSERT_TRUE(proxies[i]->Connect(OwnerPair(i), 0));
    }
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return proxy0.GetConnectionState() == CON_STATE_CONNECTED &&
                   proxy1.GetConnectionState() == CON_STATE_CONNECTED;
        }));
    for (Obj* p : proxies)
    {
        EXPECT_EQ(11, p->a.GetValue());
        EXPECT_EQ(std::vector<std::string>({"connected"}), p->m_log);
        EXPECT_TRUE(p->IsProxy());
    }
    EXPECT_EQ(2, m_pOwnerApp->m_kSync.GetSyncStubCount());

    // Owner to both proxies.
    owner.a = 500;
    ASSERT_TRUE(RoundsUntil([&] { return proxy0.a.GetValue() == 500 && proxy1.a.GetValue() == 500; }));

    // Proxy 0 uploads; the owner takes it and passes it to proxy 1, not back.
    proxy0.m_log.clear();
    proxy0.b = 33;
    ASSERT_TRUE(RoundsUntil([&] { return owner.b.GetValue() == 33 && proxy1.b.GetValue() == 33; }));
    for (int i = 0; i < 10; ++i)
        Round();
    EXPECT_EQ(std::vector<std::string>(), proxy0.m_log);
    // The owner's element does not go up.
    proxy1.a = 999;
    for (int i = 0; i < 10; ++i)
        Round();
    EXPECT_EQ(500, owner.a.GetValue());

    // New levels of a connected proxy reach the owner's view of it.
    TUtIntTypeIntID pair0;
    for (int id : {200, 201})
    {
        auto* pView = static_cast<TScConnectedSyncObj*>(
            m_pOwnerApp->m_kSync.FindConnectedSyncBase(TUtIntTypeIntID(kSyncType, id), &owner));
        ASSERT_TRUE(pView);
        EXPECT_EQ(10, pView->GetUploadLevel());
    }
    proxy0.SetSyncLevels(60, 20);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            int iMatched = 0;
            for (int id : {200, 201})
            {
                auto* pView = static_cast<TScConnectedSyncObj*>(
                    m_pOwnerApp->m_kSync.FindConnectedSyncBase(TUtIntTypeIntID(kSyncType, id), &owner));
                if (pView && pView->GetUploadLevel() == 20 && pView->GetDownloadLevel() == 60)
                {
                    pair0 = TUtIntTypeIntID(kSyncType, id);
                    ++iMatched;
                }
            }
            return iMatched == 1;
        }));

    // Proxy 0's stub goes: the owner drops its sync stub at once, proxy 0
    // disconnects with reason 3, proxy 1 stays.
    TDsStub* pAccepted = m_pAcceptor->FindStub(pair0.m_iID);
    ASSERT_TRUE(pAccepted);
    pAccepted->Disconnect(0, 0.0f, true);
    ASSERT_TRUE(RoundsUntil([&] { return proxy0.GetConnectionState() == CON_STATE_DISCONNECTED; }));
    EXPECT_EQ(nullptr, m_pOwnerApp->m_kSync.FindSyncStub(pair0));
    EXPECT_EQ(1, m_pOwnerApp->m_kSync.GetSyncStubCount());
    EXPECT_EQ(std::vector<std::string>({"disconnected 3"}), proxy0.m_log);
    EXPECT_FALSE(proxy0.IsProxy());
    EXPECT_EQ(CON_STATE_CONNECTED, proxy1.GetConnectionState());
    owner.a = 7;
    ASSERT_TRUE(RoundsUntil([&] { return proxy1.a.GetValue() == 7; }));
}

TEST_F(SyncLoopbackTest, AProxyMapReceivesTheContainersThenFollowsTheOwner)
{
    Map owner(m_pOwnerApp->m_kSync);
    for (int id = 1; id <= 3; ++id)
        owner.InsertContainer(id, new Box(id * 10));
    Map proxy(m_pProxyApps[0]->m_kSync);
    ASSERT_TRUE(proxy.Connect(OwnerPair(0), 0));
    ASSERT_TRUE(RoundsUntil([&] { return proxy.GetConnectionState() == CON_STATE_CONNECTED; }));
    // Every container arrived before the connected notice.
    EXPECT_EQ(3, proxy.m_iConnectedCount);
    EXPECT_EQ(20, proxy.Value(2));

    owner.InsertContainer(4, new Box(40));
    owner.EraseContainer(1);
    static_cast<Box*>(owner.FindContainer(3))->m_iValue = 31;
    owner.FindContainer(3)->Changed();
    ASSERT_TRUE(
        RoundsUntil([&] { return proxy.Value(4) == 40 && proxy.Value(1) == -1 && proxy.Value(3) == 31; }));
    EXPECT_EQ(3, proxy.GetContainerCount());
    // A proxy's own changes stay local.
    proxy.EraseContainer(2);
    for (int i = 0; i < 10; ++i)
        Round();
    EXPECT_EQ(20, proxy.Value(2));
    EXPECT_EQ(20, static_cast<Box*>(owner.FindContainer(2))->m_iValue);
}

TEST_F(SyncLoopbackTest, AProxyAsksForTheOwnerRoleAndTheOwnerHandsItOver)
{
    Obj owner(m_pOwnerApp->m_kSync), proxy(m_pProxyApps[0]->m_kSync);
    const TUtIntTypeIntID kProxyStub = ConnectProxy0(owner, 11, proxy);
    ASSERT_FALSE(kProxyStub.IsNull());

    // Asked without an offer, the owner refuses unless its object agrees.
    ASSERT_TRUE(proxy.SwitchSyncRoleToOwner(TUtIntTypeIntID(), 100, 0));
    ASSERT_TRUE(RoundsUntil([&] { return proxy.GetSwitchState() == 0; }));
    EXPECT_EQ(std::vector<std::string>({"connected", "switch failed 0"}), proxy.m_log);
    EXPECT_TRUE(proxy.IsProxy());
    EXPECT_FALSE(owner.IsProxy());

    owner.m_bGivesRoleAway = true;
    proxy.m_log.clear();
    ASSERT_TRUE(proxy.SwitchSyncRoleToOwner(TUtIntTypeIntID(), 100, 10));
    ASSERT_TRUE(RoundsUntil([&] { return !proxy.IsProxy() && owner.IsProxy(); }));
    EXPECT_EQ(std::vector<std::string>({"switched to owner"}), proxy.m_log);
    EXPECT_EQ(std::vector<std::string>({"switched to proxy"}), owner.m_log);
    EXPECT_EQ(11, proxy.a.GetValue());
    EXPECT_EQ(CON_STATE_CONNECTED, owner.GetConnectionState());
    EXPECT_EQ(kProxyStub, owner.ConnectSyncStubID());
    EXPECT_EQ(0, m_pOwnerApp->m_kSync.GetSwitchingCount());
    EXPECT_EQ(0, m_pProxyApps[0]->m_kSync.GetSwitchingCount());
    ExpectValuesFlowFrom(proxy, owner, true);
}

TEST_F(SyncLoopbackTest, AnOwnerOffersItsRoleToAProxy)
{
    Obj owner(m_pOwnerApp->m_kSync), proxy(m_pProxyApps[0]->m_kSync);
    const TUtIntTypeIntID kProxyStub = ConnectProxy0(owner, 12, proxy);
    ASSERT_FALSE(kProxyStub.IsNull());

    ASSERT_TRUE(owner.SwitchSyncRoleToOwner(kProxyStub, 100, 10));
    ASSERT_TRUE(RoundsUntil([&] { return !proxy.IsProxy() && owner.IsProxy(); }));
    EXPECT_EQ(std::vector<std::string>({"connected", "switched to owner"}), proxy.m_log);
    EXPECT_EQ(std::vector<std::string>({"switched to proxy"}), owner.m_log);
    EXPECT_EQ(kProxyStub, owner.ConnectSyncStubID());
    EXPECT_EQ(0, owner.GetSwitchState());
    EXPECT_EQ(0, m_pOwnerApp->m_kSync.GetSwitchingCount());
    // The proxy takes an offer asking for levels 100 and 0: nothing goes up.
    ExpectValuesFlowFrom(proxy, owner, false);
}

TEST_F(SyncLoopbackTest, AProxyOfAnObjectTheOwnerDoesNotHaveDisconnectsWithReason2)
{
    Obj owner(m_pOwnerApp->m_kSync);
    Obj asking(m_pProxyApps[0]->m_kSync, kObjID + 1);
    ASSERT_TRUE(asking.Connect(OwnerPair(0), 0));
    ASSERT_TRUE(RoundsUntil([&] { return !asking.m_log.empty(); }));
    EXPECT_EQ(std::vector<std::string>({"disconnected 2"}), asking.m_log);
    EXPECT_EQ(CON_STATE_DISCONNECTED, asking.GetConnectionState());
    EXPECT_FALSE(asking.IsProxy());
    EXPECT_EQ(0, m_pProxyApps[0]->m_kSync.GetConnectingCount());
    EXPECT_EQ(0, m_pOwnerApp->m_kSync.CountConnectedSyncStubs(&owner));
}

TEST_F(SyncLoopbackTest, TwoHundredPendingContainersGoOutAs120Then80)
{
    // 120 is the most one message carries (7-bit count); with every one of
    // the 200 still in the map the rest is 80. (79 is what is left when one
    // container leaves the map after it was marked, as a unit test does.)
    Map owner(m_pOwnerApp->m_kSync);
    for (int id = 1; id <= 200; ++id)
        owner.InsertContainer(id, new Box(id));
    Map proxy(m_pProxyApps[0]->m_kSync);
    ASSERT_TRUE(proxy.Connect(OwnerPair(0), 0));
    ASSERT_TRUE(RoundsUntil([&] { return proxy.GetConnectionState() == CON_STATE_CONNECTED; }));
    EXPECT_EQ(std::vector<int>({120, 80}), m_pProxyApps[0]->m_kSync.m_kInsertCounts);
    EXPECT_EQ(200, proxy.m_iConnectedCount);
    EXPECT_EQ(200, proxy.GetContainerCount());
    EXPECT_EQ(137, proxy.Value(137));
}
