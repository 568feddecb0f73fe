// Sync stubs with scripted streaming messages: the start phase, the order of
// a pass and what a failed send undoes, the congested-link delay of
// update-changed over a standard stub, and the map step.
#include "MsgTestSupport.h"
#include "StubTestSupport.h"
#include "Sync/TScMsg.h"
#include "Sync/TScSyncMap.h"
#include "Sync/TScSyncStub.h"
#include "SyncTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// A streaming message whose fills the test scripts: each fill "writes" one
// message until iFills are done; with bStall a fill writes nothing without
// finishing.
struct Script
{
    int iFills[2] = {0, 0};
    bool bStall = false;
    std::vector<std::string> log;
};

class ScriptedMsg : public TScStreamingMsgIf
{
public:
    ScriptedMsg(int iKind, Script* pScript) : m_iKind(iKind), m_pScript(pScript) {}
    TDsMsg* GetMsg() override { return &m_msg; }
    void BindViews(TScViewMap*) override { Log("bind"); }
    void UnbindViews() override { Log("unbind"); }
    void ClearWrittenFlags(TScSyncStub*) override {}
    void SetAllDone(bool bDone) override
    {
        m_bDone = bDone;
        m_iLeft = m_pScript->iFills[m_iKind];
    }
    bool IsAllDone() const override { return m_bDone; }
    bool Serialize(TScSyncStub*) override
    {
        if (m_pScript->bStall)
            return false;
        if (m_iLeft == 0)
        {
            m_bDone = true;
            return false;
        }
        Log("fill");
        m_bDone = --m_iLeft == 0;
        return true;
    }
    void ResetSendStream() override {}
    void UndoSerializeTo(TScSyncStub*) override { Log("undo"); }

private:
    void Log(const char* pc) { m_pScript->log.push_back(std::to_string(m_iKind) + " " + pc); }
    int m_iKind;
    Script* m_pScript;
    TScMapMsgConnected m_msg;
    bool m_bDone = false;
    int m_iLeft = 0;
};

class SyncStubTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_system.m_pfnMakeStreaming = [this](int iKind) { return new ScriptedMsg(iKind, &m_script); };
        m_system.AddStub(m_peer);
    }
    FakeSyncSystem m_system;
    FakePeerStub m_peer{7, 3};
    Script m_script;
};

// A stand-in link that reports a congested send side.
class BusyLinkImpl : public FakeLinkImpl
{
public:
    bool IsAnySendBufferFull() override { return m_bBusy; }
    int GetQueuedSendPackets() override { return m_bBusy ? 31 : 0; }
    bool m_bBusy = true;
};
} // namespace

TEST_F(SyncStubTest, TheStartPhaseLiesWithinThePeriod)
{
    for (int i = 0; i < 200; ++i)
    {
        TScSyncStub stub(m_peer.Pair(), &m_system, 0.2f);
        EXPECT_GE(stub.GetElapsed(), 0.0f);
        EXPECT_LT(stub.GetElapsed(), 0.2f);
        EXPECT_EQ(stub.GetPeriod(), 0.2f);
    }
}

TEST_F(SyncStubTest, APassSendsFirstUpdatesThenChangesAndAFailedSendUndoesIt)
{
    TScSyncStub stub(m_peer.Pair(), &m_system, 0.2f);
    m_script.iFills[0] = 2;
    m_script.iFills[1] = 1;
    stub.Update();
    EXPECT_EQ(m_script.log, (std::vector<std::string>{"0 bind", "0 fill", "0 fill", "0 unbind", "1 bind",
                                                      "1 fill", "1 unbind"}));
    EXPECT_EQ(m_peer.m_sent.size(), 3u);
    EXPECT_TRUE(m_peer.m_sent[0].bGuaranteed);

    // A failed send undoes the pass and skips the rest of the step's objects.
    m_script.log.clear();
    m_peer.m_bFailSends = true;
    stub.Update();
    EXPECT_EQ(m_script.log, (std::vector<std::string>{"0 bind", "0 fill", "0 undo", "0 unbind"}));
    EXPECT_TRUE(stub.IsSendFailed());

    // A fill that writes nothing without finishing ends the pass.
    m_script.log.clear();
    m_peer.m_bFailSends = false;
    m_script.bStall = true;
    const size_t uSent = m_peer.m_sent.size();
    stub.Update();
    EXPECT_EQ(m_peer.m_sent.size(), uSent);
    EXPECT_FALSE(stub.IsSendFailed());

    // A peer stub that went is looked up again, and is not there.
    m_system.m_stubs.clear();
    m_script.log.clear();
    stub.Update();
    EXPECT_TRUE(m_script.log.empty());
}

TEST_F(SyncStubTest, ACongestedStandardLinkDelaysUpdateChangedSeventeenSteps)
{
    TDsTransportLayer layer;
    TestStdStub std(9);
    std.SetStubInnerID(TUtIntTypeIntID(1, 1));
    std.SetStubID(4);
    TDsTransportLayerLink* pLink = layer.CreateLink(TDSLINKPROTOCOL_TCP);
    pLink->SetImpl(new BusyLinkImpl());
    std.AssignLink(pLink);
    std.SetState(TDsBase::TDS_SERVICE_RUNNING);
    m_system.m_stubs[TUtIntTypeIntID(9, 4)] = &std;
    TScSyncStub stub(TUtIntTypeIntID(9, 4), &m_system, 0.2f);
    m_script.iFills[0] = 1;
    m_script.iFills[1] = 1;
    MsgReportRecorder reports;
    for (int iStep = 1; iStep <= 17; ++iStep)
    {
        m_script.log.clear();
        stub.Update();
        // First updates are never delayed.
        EXPECT_EQ(m_script.log, (std::vector<std::string>{"0 bind", "0 fill", "0 unbind"}));
        EXPECT_EQ(stub.GetBusyCount(), iStep);
    }
    EXPECT_TRUE(reports.All().empty()) << reports.Dump();
    m_script.log.clear();
    stub.Update();
    EXPECT_EQ(m_script.log.size(), 6u);
    EXPECT_TRUE(reports.Has("TScSyncStub::SendUpdateChangedMsg() warning!",
                            "Send buffer full more than 17 times when update changed !(stubID:4)"));
    EXPECT_EQ(stub.GetBusyCount(), 0);
    std.SetState(TDsBase::TDS_SERVICE_DISCONNECTED);

    // Other stub classes are never held back.
    TScSyncStub plain(m_peer.Pair(), &m_system, 0.2f);
    m_script.log.clear();
    plain.Update();
    EXPECT_EQ(m_script.log.size(), 6u);
}

TEST_F(SyncStubTest, TheMapStepConnectsOwnerViewsOnceTheirInsertsAreOut)
{
    struct Map : TScSyncMap
    {
        using TScSyncMap::TScSyncMap;
        ~Map() override { ClearSyncTypeID(); }
        TScContainer* CreateContainer() override { return nullptr; }
    };
    Map owner(true, &m_system);
    owner.SetSyncTypeID(254, 9);
    owner.AdvanceSyncChangeCount();
    TScSyncStub stub(m_peer.Pair(), &m_system, 0.2f);
    auto* pView = static_cast<TScConnectedSyncMap*>(stub.AddConnectedView(&owner));
    pView->AddInserted(1);
    pView->AddInserted(2);
    m_system.m_iInsertsPerMsg = 1;

    stub.UpdateMaps(&m_peer);
    EXPECT_EQ(m_system.m_mapMsgs, std::vector<int>{104});
    EXPECT_FALSE(pView->IsConnectedSent());
    stub.UpdateMaps(&m_peer);
    EXPECT_EQ(m_system.m_mapMsgs, (std::vector<int>{104, 104}));
    EXPECT_TRUE(pView->IsConnectedSent());
    EXPECT_EQ(m_peer.SentIDs(), std::vector<int>{ID_OF_TScMapMsgConnected});
    EXPECT_EQ(m_peer.m_sent[0].sBody, Field(254u << 24 | 9, 32));
    stub.UpdateMaps(&m_peer);
    EXPECT_EQ(m_system.m_mapMsgs, (std::vector<int>{104, 104, 104, 105}));

    // A proxy that connects with the owner's count is told at once.
    Map second(true, &m_system);
    second.SetSyncTypeID(254, 10);
    auto* pSame = static_cast<TScConnectedSyncMap*>(stub.AddConnectedView(&second));
    pSame->SetLastSentChangeCount(second.GetChangeCount());
    pSame->AddInserted(5);
    m_system.m_mapMsgs.clear();
    stub.UpdateMaps(&m_peer);
    EXPECT_TRUE(pSame->IsConnectedSent());

    // A proxy's own view of its owner counts as connected at once.
    Map proxy(true, &m_system);
    proxy.SetSyncTypeID(254, 11);
    proxy.SetSyncRole(SYNC_ROLE_PROXY);
    auto* pProxyView = static_cast<TScConnectedSyncMap*>(stub.AddConnectedView(&proxy));
    stub.UpdateMaps(&m_peer);
    EXPECT_TRUE(pProxyView->IsConnectedSent());
    proxy.SetSyncRole(SYNC_ROLE_OWNER);
}

// The view map keeps its nodes in a pool of its own: walks that remove the
// view they stand on, a map emptied (every node back in the pool, which then
// lets its blocks go) and filled again all keep the map's order and lookups.
TEST(SyncViewMap, WalksRemovalsAndARefillAfterEveryNodeWentBack)
{
    // Not owning: the values are marks, never views.
    TScViewMap views(false);
    auto mark = [](int i) { return reinterpret_cast<TScConnectedSyncBase*>(uintptr_t(i) * 16); };
    for (int round = 0; round < 2; ++round)
    {
        const int iCount = round == 0 ? 1000 : 300;
        for (int i = iCount; i >= 1; --i) // against the key order
            views.Insert(i, mark(i));
        ASSERT_EQ(views.Count(), iCount);
        int iHandle = -1, iExpected = 1;
        for (TScConnectedSyncBase* p = views.GetFirst(iHandle); p != nullptr; p = views.GetNext(iHandle))
        {
            ASSERT_EQ(p, mark(iExpected)) << round;
            if (iExpected % 2 == 0)
                views.Remove(iExpected);
            ++iExpected;
        }
        views.CloseGet(iHandle);
        EXPECT_EQ(iExpected, iCount + 1);
        EXPECT_EQ(views.Count(), iCount / 2);
        EXPECT_EQ(views.Find(7), mark(7));
        EXPECT_EQ(views.Find(8), nullptr);
        if (round == 0)
            views.RemoveAll();
        else
            for (int i = 1; i <= iCount; i += 2)
                EXPECT_TRUE(views.Remove(i));
        EXPECT_EQ(views.Count(), 0);
    }
    views.Insert(5, mark(5));
    EXPECT_EQ(views.Find(5), mark(5));
}
