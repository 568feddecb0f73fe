// The update streams and the sync system's handlers against stand-in peer
// stubs: record and container limits per message, undo of a failed send,
// the handler cases of the protocol and a sync stub's life.
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScInteger.h"
#include "Sync/TScStreamMsg.h"
#include "Sync/TScSyncMap.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystem.h"
#include "Utility/TUtMemoryStream.h"

#include "testkit/DebugOutCapture.h"
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A peer stub that keeps a copy of every message's key and payload.
class PayloadStub : public FakePeerStub
{
public:
    using FakePeerStub::FakePeerStub;
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override
    {
        m_keys.push_back(pMsg->GetID());
        // Stream messages by their payload, the others by their fields.
        TUtMemoryStream fields(4096);
        TUtMemoryStream* p = pMsg->GetSendStream();
        if (p == nullptr)
        {
            pMsg->SerializeTo(fields);
            p = &fields;
        }
        m_payloads.push_back(std::vector<uint8_t>(p->GetBuffer(), p->GetBuffer() + p->GetByteSize()));
        m_bits.push_back(p->GetBitSize());
        if (m_pfnOnSend)
            m_pfnOnSend();
        return FakePeerStub::SendMsg(pMsg, bGuaranteed);
    }
    // Reads fields of payload i in order.
    std::vector<int> Fields(size_t i, std::vector<int> widths) const
    {
        std::vector<uint8_t> buf = m_payloads[i];
        buf.resize(buf.size() + 8);
        TUtMemoryStream s(buf.data(), int32_t(buf.size()), 0, m_bits[i]);
        s.SetCheckedMode(false);
        std::vector<int> out;
        for (int w : widths)
        {
            int v = 0;
            s.ReadInt(v, w);
            out.push_back(v);
        }
        return out;
    }
    // Run after each message is taken: what the application does meanwhile.
    std::function<void()> m_pfnOnSend;
    std::vector<int> m_keys;
    std::vector<std::vector<uint8_t>> m_payloads;
    std::vector<uint32_t> m_bits;
};

// The real system with stand-in stubs in place of an application's.
class TestSyncSystem : public TScSyncSystem
{
public:
    TestSyncSystem() : TScSyncSystem(0.2f) {}
    TDsStub* FindStub(const TUtIntTypeIntID& pair) const override
    {
        for (FakePeerStub* p : m_stubs)
            if (p->Pair() == pair)
                return p;
        return nullptr;
    }
    bool Handle(TDsMsg& msg, TDsStub* pStub)
    {
        msg.SetReceived(true);
        return HandleMsg(&msg, pStub);
    }
    std::vector<FakePeerStub*> m_stubs;
};

class Obj : public TScSyncObj
{
public:
    Obj(TScSyncSystemIf* pSystem, int iID) : TScSyncObj(pSystem)
    {
        a.SetRange(0, 1000, false);
        a.SetSyncLevel(5);
        AddSyncElement(&a);
        SetSyncTypeID(1, iID);
    }
    ~Obj() override { ClearSyncTypeID(); }
    void OnSyncDisconnected(int iReason) override { m_reasons.push_back(iReason); }
    void OnSyncConnected() override { ++m_iConnected; }
    void OnSwitchSyncRoleFail(int iCode) override { m_fails.push_back(iCode); }
    void OnSyncRoleSwitched() override { ++m_iSwitched; }
    bool AcceptSyncLevels(TDsStub*, int, int) override { return m_bAcceptLevels; }
    bool AcceptSwitchSyncRole(TDsStub*) override { return m_bAcceptSwitch; }
    TScInteger a{1};
    std::vector<int> m_reasons, m_fails;
    int m_iConnected = 0, m_iSwitched = 0;
    bool m_bAcceptLevels = true, m_bAcceptSwitch = false;
};

class Box : public TScContainer
{
public:
    explicit Box(int v = 0) : m_v(v) {}
    bool SerializeTo(TUtMemoryStream& s) override { return s.WriteInt(m_v, 32); }
    bool SerializeFrom(TUtMemoryStream& s) override { return s.ReadInt(m_v, 32); }
    int m_v;
};

// A container whose content is its value and iBytes more bytes.
class WideBox : public Box
{
public:
    WideBox(int v, int iBytes) : Box(v), m_iBytes(iBytes) {}
    bool SerializeTo(TUtMemoryStream& s) override
    {
        bool bOk = Box::SerializeTo(s);
        for (int i = 0; bOk && i < m_iBytes; ++i)
            bOk = s.WriteInt(0x5A, 8);
        return bOk;
    }
    int m_iBytes;
};

class Map : public TScSyncMap
{
public:
    Map(TScSyncSystemIf* pSystem, int iID) : TScSyncMap(true, pSystem) { SetSyncTypeID(2, iID); }
    ~Map() override { ClearSyncTypeID(); }
    TScContainer* CreateContainer() override { return new Box(); }
};

// The error code of the last message sent, a 118/9.
int Last(const PayloadStub& stub)
{
    return stub.Fields(stub.m_payloads.size() - 1, {32, 4})[1];
}

class SyncStreamTest : public testing::Test
{
protected:
    void SetUp() override { m_system.m_stubs = {&m_peer, &m_other}; }
    TScConnectedSyncObj* View(TScSyncBase& base, const FakePeerStub& stub)
    {
        return static_cast<TScConnectedSyncObj*>(m_system.AddConnectedSyncBase(&base, stub.Pair()));
    }
    // Owner objects 1..n, each seen by the peer as connected and then changed.
    void ChangedObjects(int n)
    {
        for (int i = 1; i <= n; ++i)
        {
            m_objs.push_back(std::make_unique<Obj>(&m_system, i));
            TScConnectedSyncObj* pView = View(*m_objs.back(), m_peer);
            pView->SetUpdateChangedEnabled(true);
            m_objs.back()->a = 100 + i;
        }
    }
    TestSyncSystem m_system;
    PayloadStub m_peer{7, 3};
    PayloadStub m_other{7, 4};
    std::vector<std::unique_ptr<Obj>> m_objs;
};
} // namespace

TEST_F(SyncStreamTest, ChangedObjectsGoOutSixtyRecordsAMessage)
{
    ChangedObjects(130);
    TScSyncStub* pSyncStub = m_system.FindSyncStub(m_peer.Pair());
    ASSERT_TRUE(pSyncStub);
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    ASSERT_EQ(3u, m_peer.m_keys.size());
    std::vector<int> counts;
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ID_OF_TScMsgUpdateChanged, m_peer.m_keys[i]);
        counts.push_back(m_peer.Fields(i, {6})[0]);
    }
    EXPECT_EQ(std::vector<int>({60, 60, 10}), counts);
    // Nothing changed since: the next pass sends nothing.
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    EXPECT_EQ(3u, m_peer.m_keys.size());
}

// The type-ids of the records of every update message sent, in order.
std::vector<int> RecordIDs(const PayloadStub& stub)
{
    std::vector<int> ids;
    for (size_t i = 0; i < stub.m_payloads.size(); ++i)
    {
        if (stub.m_keys[i] != ID_OF_TScMsgUpdateChanged)
            continue;
        std::vector<uint8_t> buf = stub.m_payloads[i];
        buf.resize(buf.size() + 8);
        TUtMemoryStream s(buf.data(), int32_t(buf.size()), 0, stub.m_bits[i]);
        s.SetCheckedMode(false);
        int iCount = 0;
        s.ReadInt(iCount, 6);
        for (int r = 0; r < iCount; ++r)
        {
            const uint32_t uStart = uint32_t(s.GetPos());
            int iLength = 0, iID = 0;
            s.ReadInt(iLength, 18);
            s.ReadInt(iID, 32);
            ids.push_back(iID & 0xFFFFFF);
            s.SetBitPos(uStart + uint32_t(iLength));
        }
    }
    return ids;
}

// A pass goes on where its last message stopped: every changed object once,
// in type-id order; objects that go while a message is out (the send runs
// the application) are left out, the one the next message was to start with
// among them.
TEST_F(SyncStreamTest, APassWritesEachObjectOnceAndSkipsObjectsGoneMeanwhile)
{
    ChangedObjects(130);
    TScSyncStub* pSyncStub = m_system.FindSyncStub(m_peer.Pair());
    ASSERT_TRUE(pSyncStub);
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    std::vector<int> all;
    for (int i = 1; i <= 130; ++i)
        all.push_back(i);
    EXPECT_EQ(all, RecordIDs(m_peer));

    for (auto& p : m_objs)
        p->a = p->a + 1;
    m_peer.m_keys.clear();
    m_peer.m_payloads.clear();
    m_peer.m_bits.clear();
    m_peer.m_pfnOnSend = [this]
    {
        if (m_peer.m_keys.size() == 1)
        {
            m_objs[60].reset(); // 61: the next message's first
            m_objs[99].reset(); // 100
        }
    };
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    m_peer.m_pfnOnSend = nullptr;
    std::vector<int> left;
    for (int i : all)
        if (i != 61 && i != 100)
            left.push_back(i);
    EXPECT_EQ(left, RecordIDs(m_peer));
    // Besides the two objects' disconnect messages, three update messages.
    std::vector<int> counts;
    for (size_t i = 0; i < m_peer.m_keys.size(); ++i)
        if (m_peer.m_keys[i] == ID_OF_TScMsgUpdateChanged)
            counts.push_back(m_peer.Fields(i, {6})[0]);
    EXPECT_EQ(std::vector<int>({60, 60, 8}), counts);
}

TEST_F(SyncStreamTest, AFailedSendIsUndoneAndTheDataGoesOutNextPass)
{
    ChangedObjects(2);
    TScSyncStub* pSyncStub = m_system.FindSyncStub(m_peer.Pair());
    const uint16_t uCount = m_objs[0]->GetChangeCount();
    m_peer.m_bFailSends = true;
    pSyncStub->Update();
    EXPECT_TRUE(pSyncStub->IsSendFailed());
    auto* pView = static_cast<TScConnectedSyncObj*>(pSyncStub->FindConnectedView(m_objs[0].get()));
    EXPECT_EQ(uint16_t(uCount - 1), pView->GetLastSentChangeCount());
    m_peer.m_bFailSends = false;
    m_peer.m_keys.clear();
    pSyncStub->Update();
    ASSERT_EQ(std::vector<int>({ID_OF_TScMsgUpdateChanged}), m_peer.m_keys);
    EXPECT_EQ(2, m_peer.Fields(0, {6})[0]);
    EXPECT_EQ(uCount, pView->GetLastSentChangeCount());

    // A full update of an object at count 0 undone: 65535, and full content again.
    Obj fresh(&m_system, 500);
    fresh.a = 5;
    ASSERT_EQ(0, fresh.GetChangeCount());
    TScConnectedSyncObj* pFresh = View(fresh, m_peer);
    pFresh->RequestStream(0);
    m_peer.m_bFailSends = true;
    pSyncStub->SendFirstTimeUpdateAll(&m_peer);
    EXPECT_EQ(65535, pFresh->GetLastSentChangeCount());
    EXPECT_TRUE(pFresh->IsStreamPending(0));
    EXPECT_FALSE(pFresh->IsUpdateChangedEnabled());
}

// A failed send undoes what its own pass wrote, never what went out in an
// earlier pass: the next pass sends again only the object changed since.
TEST_F(SyncStreamTest, AnUndoneSendLeavesWhatEarlierPassesWroteAlone)
{
    ChangedObjects(3);
    TScSyncStub* pSyncStub = m_system.FindSyncStub(m_peer.Pair());
    ASSERT_TRUE(pSyncStub);
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    ASSERT_EQ(std::vector<int>({1, 2, 3}), RecordIDs(m_peer));

    m_objs[1]->a = 7;
    m_peer.m_bFailSends = true;
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    EXPECT_TRUE(pSyncStub->IsSendFailed());
    for (int i : {0, 2})
    {
        auto* pView =
            static_cast<TScConnectedSyncObj*>(pSyncStub->FindConnectedView(m_objs[size_t(i)].get()));
        EXPECT_EQ(m_objs[size_t(i)]->GetChangeCount(), pView->GetLastSentChangeCount()) << i;
        EXPECT_EQ(m_objs[size_t(i)]->a.GetChangeCount(), pView->GetElement(0)->GetLastSent()) << i;
    }
    m_peer.m_bFailSends = false;
    m_peer.m_keys.clear();
    m_peer.m_payloads.clear();
    m_peer.m_bits.clear();
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    EXPECT_EQ(std::vector<int>({2}), RecordIDs(m_peer));
}

// A view stands for whatever base is registered under its type-id: a base
// registered anew under it is the one the next pass writes, and once that
// one is gone nothing is written for the type-id.
TEST_F(SyncStreamTest, APassWritesTheBaseRegisteredLastUnderAViewsTypeID)
{
    ChangedObjects(1);
    TScSyncStub* pSyncStub = m_system.FindSyncStub(m_peer.Pair());
    ASSERT_TRUE(pSyncStub);
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    ASSERT_EQ(std::vector<int>({1}), RecordIDs(m_peer));
    {
        DebugOutCapture log; // the registry's line about the key it replaced
        Obj successor(&m_system, 1);
        // Counts past the first object's, so that the view sees a change.
        successor.a = 899;
        successor.a = 900;
        ASSERT_NE(m_objs[0]->GetChangeCount(), successor.GetChangeCount());
        m_peer.m_keys.clear();
        m_peer.m_payloads.clear();
        m_peer.m_bits.clear();
        pSyncStub->SendUpdateChangedMsg(&m_peer);
        ASSERT_EQ(std::vector<int>({1}), RecordIDs(m_peer));
        // count 6, length 18, type-id 32, element count 2, index 2, value 10
        EXPECT_EQ(900, m_peer.Fields(0, {6, 18, 32, 2, 2, 10})[5]);
    }
    m_objs[0]->a = 300;
    m_peer.m_keys.clear();
    m_peer.m_payloads.clear();
    m_peer.m_bits.clear();
    pSyncStub->SendUpdateChangedMsg(&m_peer);
    EXPECT_TRUE(RecordIDs(m_peer).empty());
}

TEST_F(SyncStreamTest, AContainerNoMapMessageCanHoldIsGivenUpAndTheOthersGoOut)
{
    // A map message holds 4096 bytes: container 2 never fits, container 4
    // fits only in a message of its own beginning.
    Map map(&m_system, 1);
    for (int id : {1, 3, 5})
        map.InsertContainer(id, new Box(id));
    map.InsertContainer(2, new WideBox(2, 5000));
    map.InsertContainer(4, new WideBox(4, 3000));
    auto* pView = static_cast<TScConnectedSyncMap*>(m_system.AddConnectedSyncBase(&map, m_peer.Pair()));
    for (int id = 1; id <= 5; ++id)
        pView->AddInserted(id);

    DebugOutCapture capture;
    // 1 goes, and the message ends before 2; the next one begins with 2,
    // which even an empty message cannot hold: it is given up, 3 and 4 go.
    EXPECT_TRUE(m_system.SendMapMsg(ID_OF_TScMapMsgInsertContainers, &m_peer, pView, &map));
    EXPECT_EQ(std::string::npos, capture.Text().find("does not fit"));
    EXPECT_TRUE(m_system.SendMapMsg(ID_OF_TScMapMsgInsertContainers, &m_peer, pView, &map));
    EXPECT_NE(std::string::npos,
              capture.Text().find("Container 2 of SyncMap 33554433 does not fit a map message, not sent"));
    EXPECT_TRUE(m_system.SendMapMsg(ID_OF_TScMapMsgInsertContainers, &m_peer, pView, &map));
    EXPECT_FALSE(m_system.SendMapMsg(ID_OF_TScMapMsgInsertContainers, &m_peer, pView, &map));
    EXPECT_TRUE(pView->Inserted().empty());

    ASSERT_EQ(3u, m_peer.m_keys.size());
    EXPECT_EQ(std::vector<int>({0x02000001, 1, 1, 1}), m_peer.Fields(0, {32, 7, 32, 32}));
    EXPECT_EQ(std::vector<int>({0x02000001, 2, 3, 3, 4, 4}), m_peer.Fields(1, {32, 7, 32, 32, 32, 32}));
    EXPECT_EQ(32u + 7u + 64u + 64u + 8u * 3000u, m_peer.m_bits[1]);
    EXPECT_EQ(std::vector<int>({0x02000001, 1, 5, 5}), m_peer.Fields(2, {32, 7, 32, 32}));
    for (uint32_t uBits : m_peer.m_bits)
        EXPECT_LE(uBits, 8u * uint32_t(TScMapMsgInsertContainers::BYTE_SIZE));
}

TEST_F(SyncStreamTest, MapMessagesCarryAtMost120ContainersAndSkipRemovedOnes)
{
    Map map(&m_system, 1);
    for (int id = 1; id <= 200; ++id)
        map.InsertContainer(id, new Box(id));
    auto* pView = static_cast<TScConnectedSyncMap*>(m_system.AddConnectedSyncBase(&map, m_peer.Pair()));
    for (int id = 1; id <= 200; ++id)
        pView->AddInserted(id);
    // Taken out after it was marked: it leaves the set unwritten.
    map._EraseContainer(5, false);
    EXPECT_TRUE(m_system.SendMapMsg(ID_OF_TScMapMsgInsertContainers, &m_peer, pView, &map));
    EXPECT_TRUE(m_system.SendMapMsg(ID_OF_TScMapMsgInsertContainers, &m_peer, pView, &map));
    EXPECT_FALSE(m_system.SendMapMsg(ID_OF_TScMapMsgInsertContainers, &m_peer, pView, &map));
    ASSERT_EQ(2u, m_peer.m_keys.size());
    EXPECT_EQ(std::vector<int>({0x02000001, 120, 1, 1, 2, 2, 3, 3, 4, 4, 6, 6}),
              m_peer.Fields(0, {32, 7, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}));
    EXPECT_EQ(79, m_peer.Fields(1, {32, 7})[1]);
    EXPECT_TRUE(pView->Inserted().empty());

    // A proxy map in state 2 reads them, then 118/102 connects it.
    TestSyncSystem proxySide;
    PayloadStub owner(7, 9);
    proxySide.m_stubs = {&owner};
    Map proxy(&proxySide, 1);
    proxy.Connect(owner.Pair(), 0);
    proxySide.SyncProcess(1, 0.1f);
    ASSERT_EQ(CON_STATE_CONNECTING, proxy.GetConnectionState());
    for (size_t i = 0; i < 2; ++i)
    {
        TScMapMsgInsertContainers in;
        TUtMemoryStream* pIn = in.GetRecvStream();
        pIn->SetCheckedMode(false);
        pIn->WriteStream(m_peer.m_payloads[i].data(), int(m_peer.m_bits[i]), false);
        pIn->SetBitPos(0);
        proxySide.Handle(in, &owner);
    }
    EXPECT_EQ(199, proxy.GetContainerCount());
    TScMapMsgConnected connected;
    connected.m_uSyncTypeID = 0x02000001;
    proxySide.Handle(connected, &owner);
    EXPECT_EQ(CON_STATE_CONNECTED, proxy.GetConnectionState());
    // A second one only logs.
    DebugOutCapture capture;
    proxySide.Handle(connected, &owner);
    EXPECT_NE(std::string::npos,
              capture.Text().find("Wrong connection state when receive CONNECTED message"));
}

TEST_F(SyncStreamTest, HandlerCases)
{
    Obj obj(&m_system, 1);
    Map map(&m_system, 2);
    // Connect for an unregistered id, or one of the other kind: 118/2, reason 2, value 0.
    for (uint32_t uID : {0x01000063u, 0x02000002u})
    {
        m_peer.m_keys.clear();
        TScMsgConnect connect;
        connect.m_uSyncTypeID = uID;
        m_system.Handle(connect, &m_peer);
        ASSERT_EQ(std::vector<int>({ID_OF_TScMsgDisconnect}), m_peer.m_keys);
        EXPECT_EQ(std::vector<int>({int(uID), 2, 0}),
                  m_peer.Fields(m_peer.m_payloads.size() - 1, {32, 4, 16}));
    }

    // A level change from a stub without a view logs and changes nothing.
    {
        DebugOutCapture capture;
        TScMsgSyncLevelChanged levels;
        levels.m_uSyncTypeID = uint32_t(obj.SyncTypeID());
        levels.m_iSyncLevelUL = 30;
        m_system.Handle(levels, &m_other);
        EXPECT_NE(std::string::npos, capture.Text().find("can't found syncobj(1:1) in it, skip change"));
    }
    // Levels arrive in 7 bits: clamped to 100.
    TScMsgConnect connect;
    connect.m_uSyncTypeID = uint32_t(obj.SyncTypeID());
    connect.m_iSyncLevelDL = 127;
    connect.m_iSyncLevelUL = 20;
    m_system.Handle(connect, &m_peer);
    auto* pView = static_cast<TScConnectedSyncObj*>(m_system.FindConnectedSyncBase(m_peer.Pair(), &obj));
    ASSERT_TRUE(pView);
    EXPECT_EQ(100, pView->GetDownloadLevel());
    EXPECT_TRUE(pView->IsStreamPending(0));

    // Switch codes: an offer to an owner is 5, a request to a proxy 6.
    m_peer.m_keys.clear();
    TScMsgSwitchSyncRoleFromOwner offer;
    offer.m_uSyncTypeID = uint32_t(obj.SyncTypeID());
    m_system.Handle(offer, &m_peer);
    ASSERT_EQ(std::vector<int>({ID_OF_TScMsgSwitchSyncRoleFailRslt}), m_peer.m_keys);
    EXPECT_EQ(5, Last(m_peer));
    // A request nobody offered, from an object that does not agree: code 0, still the owner.
    m_peer.m_keys.clear();
    TScMsgSwitchSyncRoleFromProxy ask;
    ask.m_uSyncTypeID = uint32_t(obj.SyncTypeID());
    m_system.Handle(ask, &m_peer);
    ASSERT_EQ(std::vector<int>({ID_OF_TScMsgSwitchSyncRoleFailRslt}), m_peer.m_keys);
    EXPECT_EQ(0, Last(m_peer));
    EXPECT_FALSE(obj.IsProxy());
    // The object agrees: content goes out and it becomes the asker's proxy.
    obj.m_bAcceptSwitch = true;
    m_peer.m_keys.clear();
    ask.m_iSyncLevelDL = 100;
    ask.m_iSyncLevelUL = 10;
    m_system.Handle(ask, &m_peer);
    EXPECT_EQ(ID_OF_TScMsgUpdateOneSyncObj, m_peer.m_keys.at(0));
    EXPECT_TRUE(obj.IsProxy());
    EXPECT_EQ(m_peer.Pair(), obj.ConnectSyncStubID());
    EXPECT_EQ(1, obj.m_iSwitched);
    m_peer.m_keys.clear();
    m_system.Handle(ask, &m_peer);
    EXPECT_EQ(6, Last(m_peer));
}

TEST_F(SyncStreamTest, SyncStubsGoWithTheirPeerOrTheirLastView)
{
    Obj bound(&m_system, 1), other(&m_system, 2);
    bound.Connect(m_peer.Pair(), 0);
    other.Connect(m_other.Pair(), 0);
    m_system.SyncProcess(1, 0.1f);
    ASSERT_EQ(2, m_system.GetSyncStubCount());
    m_peer.m_keys.clear();
    m_system.OnStubDisconnected(nullptr, &m_peer);
    EXPECT_EQ(nullptr, m_system.FindSyncStub(m_peer.Pair()));
    EXPECT_EQ(std::vector<int>({3}), bound.m_reasons);
    EXPECT_FALSE(bound.IsProxy());
    EXPECT_TRUE(m_peer.m_keys.empty());
    EXPECT_TRUE(other.IsProxy());
    EXPECT_TRUE(other.m_reasons.empty());

    // The last view gone: deleted at the stub's next tick, exactly at its period.
    other.Disconnect(4, false, false, nullptr, false);
    TScSyncStub* pSyncStub = m_system.FindSyncStub(m_other.Pair());
    ASSERT_TRUE(pSyncStub);
    pSyncStub->SetElapsed(0.1f);
    DebugOutCapture capture;
    m_system.SyncProcess(2, 0.1f);
    EXPECT_EQ(0, m_system.GetSyncStubCount());
    EXPECT_NE(std::string::npos, capture.Text().find("delete connected SyncStub(type:7,id:4)"));
}

TEST_F(SyncStreamTest, ARefusalReachesTheProxyAndAnOwnerMapKeepsItsCount)
{
    // Levels the object refuses: the proxy is told at once, no view stays.
    Obj obj(&m_system, 1);
    obj.m_bAcceptLevels = false;
    TScMsgConnect connect;
    connect.m_uSyncTypeID = uint32_t(obj.SyncTypeID());
    connect.m_iSyncLevelUL = 10;
    m_system.Handle(connect, &m_peer);
    ASSERT_EQ(ID_OF_TScMsgDisconnect, m_peer.m_keys.back());
    EXPECT_EQ(std::vector<int>({obj.SyncTypeID(), 2, 0}),
              m_peer.Fields(m_peer.m_payloads.size() - 1, {32, 4, 16}));
    EXPECT_EQ(nullptr, m_system.FindConnectedSyncBase(m_peer.Pair(), &obj));

    // A proxy that leaves does not hand the owner map its count, so the
    // next proxy with that count still gets the containers.
    Map map(&m_system, 2);
    map.InsertContainer(1, new Box(1));
    const uint16_t uCount = map.GetChangeCount();
    TScMapMsgConnect mapConnect;
    mapConnect.m_uSyncTypeID = uint32_t(map.SyncTypeID());
    mapConnect.m_uChangeCounter = TSC_NO_CHANGE;
    m_system.Handle(mapConnect, &m_peer);
    TScMapMsgDisconnect mapDisconnect;
    mapDisconnect.m_uSyncTypeID = uint32_t(map.SyncTypeID());
    mapDisconnect.m_uChangeCounter = TSC_NO_CHANGE;
    m_system.Handle(mapDisconnect, &m_peer);
    EXPECT_EQ(uCount, map.GetChangeCount());
    m_system.Handle(mapConnect, &m_other);
    EXPECT_EQ(std::vector<int>({ID_OF_TScMapMsgInsertContainers, ID_OF_TScMapMsgConnected}), m_other.m_keys);
}
