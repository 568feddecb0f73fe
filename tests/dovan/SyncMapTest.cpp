// Sync maps and containers against the fake sync system: what the owner's
// changes leave in its peers' views, containers that go by themselves, and
// what a proxy does with its owner's records.
#include "MsgTestSupport.h"
#include "Sync/TScMsg.h"
#include "Sync/TScSyncMap.h"
#include "SyncTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Stores one value written and read as 16 bits, and counts its own destruction through an optional
// counter so a test can see exactly which containers a map deleted; a null counter means nothing
// is counted.
class TestContainer : public TScContainer
{
public:
    explicit TestContainer(int iValue = 0, int* piDeleted = nullptr)
        : m_iValue(iValue), m_piDeleted(piDeleted)
    {
    }
    ~TestContainer() override
    {
        if (m_piDeleted)
            ++*m_piDeleted;
    }
    // Body writes the same 16-bit width, so a record built there reads back whole and leaves the
    // stream positioned just past it.
    bool SerializeTo(TUtMemoryStream& s) override { return s.WriteInt(m_iValue, 16); }
    bool SerializeFrom(TUtMemoryStream& s) override { return s.ReadInt(m_iValue, 16); }
    int m_iValue;
    int* m_piDeleted;
};

// Logs every hook as "verb id", so a test can compare both which hooks ran and their order against
// one expected vector.
class TestMap : public TScSyncMap
{
public:
    using TScSyncMap::TScSyncMap;
    ~TestMap() override { ClearSyncTypeID(); }
    TScContainer* CreateContainer() override { return new TestContainer(); }
    void OnContainerInserted(TScContainer* p) override { m_log.push_back("inserted " + Id(p)); }
    void OnContainerUpdated(TScContainer* p) override { m_log.push_back("updated " + Id(p)); }
    void OnContainerErasing(TScContainer* p) override { m_log.push_back("erasing " + Id(p)); }
    void OnContainerErased(int32_t iID) override { m_log.push_back("erased " + std::to_string(iID)); }
    static std::string Id(TScContainer* p) { return std::to_string(p->GetContainerID()); }
    std::vector<std::string> m_log;
};

class SyncMapTest : public testing::Test
{
protected:
    // Inserted and Erased return copies of the view's sets; anything meant to clear the real sets
    // must go through View directly.
    std::set<int32_t> Inserted(TScSyncMap& map, FakePeerStub& peer) { return View(map, peer)->Inserted(); }
    std::set<int32_t> Erased(TScSyncMap& map, FakePeerStub& peer) { return View(map, peer)->Erased(); }
    TScConnectedSyncMap* View(TScSyncMap& map, FakePeerStub& peer)
    {
        return static_cast<TScConnectedSyncMap*>(m_system.FindConnectedSyncBase(peer.Pair(), &map));
    }
    // A body in a stream, read from its start.
    static TUtMemoryStream& Body(TUtMemoryStream& s, int iValue)
    {
        s.WriteInt(iValue, 16);
        s.SetBitPos(0);
        return s;
    }

    FakeSyncSystem m_system;
    FakePeerStub m_peer{7, 3};
};
} // namespace

TEST_F(SyncMapTest, TheLastOfInsertAndEraseIsWhatThePeerGets)
{
    TestMap map(true, &m_system);
    map.SetSyncTypeID(254, 1);
    m_system.AddConnectedSyncBase(&map, m_peer.Pair());
    map.InsertContainer(7, new TestContainer(1));
    map.EraseContainer(7);
    EXPECT_TRUE(Inserted(map, m_peer).empty());
    EXPECT_EQ(Erased(map, m_peer), std::set<int32_t>{7});

    // Reinserting id 7 moves it from the erased set back to the inserted one, so the peer ends up
    // with only the last operation.
    map.InsertContainer(7, new TestContainer(2));
    EXPECT_EQ(Inserted(map, m_peer), std::set<int32_t>{7});
    EXPECT_TRUE(Erased(map, m_peer).empty());
    EXPECT_EQ(map.GetChangeCount(), 2);

    // This clears the view's own set; clearing the copy from Inserted would leave it unchanged.
    // Changed on a held container then marks its id as inserted again.
    View(map, m_peer)->Inserted().clear();
    map.FindContainer(7)->Changed();
    EXPECT_EQ(Inserted(map, m_peer), std::set<int32_t>{7});
}

TEST_F(SyncMapTest, AContainerThatGoesLeavesItsMapOnce)
{
    int iDeleted = 0;
    TestMap map(true, &m_system);
    map.SetSyncTypeID(254, 2);
    m_system.AddConnectedSyncBase(&map, m_peer.Pair());
    // Deleting a container while it sits in the map takes it out of the map and records its id as
    // erased for the peer, with exactly one deletion counted.
    auto* p = new TestContainer(1, &iDeleted);
    map.InsertContainer(5, p);
    delete p;
    EXPECT_EQ(iDeleted, 1);
    EXPECT_EQ(map.FindContainer(5), nullptr);
    EXPECT_EQ(Erased(map, m_peer), std::set<int32_t>{5});

    // Replaced under its id: the old one is deleted and does not take the new one along.
    map.InsertContainer(6, new TestContainer(1, &iDeleted));
    MsgReportRecorder reports;
    auto* pNew = new TestContainer(2, &iDeleted);
    // Reinserting under id 6 deletes the earlier container (the count goes 1 to 2) and leaves the
    // new one in place; erasing by pointer then deletes that one too (count 3).
    map.InsertContainer(6, pNew);
    EXPECT_EQ(iDeleted, 2);
    EXPECT_EQ(map.FindContainer(6), pNew);
    map.EraseContainer(pNew);
    EXPECT_EQ(iDeleted, 3);
    EXPECT_EQ(map.GetContainerCount(), 0);

    // Detached: gone from the map, not deleted.
    TestContainer kept(3, &iDeleted);
    // The container lives on the stack, so it is detached rather than erased: detaching clears its
    // map pointer and does not delete it.
    map.InsertContainer(8, &kept);
    map.DetachContainer(&kept);
    EXPECT_EQ(map.FindContainer(8), nullptr);
    EXPECT_EQ(kept.GetSyncMap(), nullptr);
}

TEST_F(SyncMapTest, AMapDeletesTheContainersItOwnsOnlyThem)
{
    int iDeleted = 0;
    // Declared before the block so it outlives both maps; the block's end deletes only the two
    // containers the owning map holds, giving a count of 2.
    TestContainer outside(1, &iDeleted);
    {
        TestMap owning(true, &m_system);
        owning.InsertContainer(1, new TestContainer(1, &iDeleted));
        owning.InsertContainer(2, new TestContainer(2, &iDeleted));
        TestMap borrowing(false, &m_system);
        borrowing.InsertContainer(3, &outside);
    }
    EXPECT_EQ(iDeleted, 2);
    EXPECT_EQ(outside.GetSyncMap(), nullptr);
}

TEST_F(SyncMapTest, AProxyIgnoresLocalChangesAndAppliesItsOwnersRecords)
{
    TestMap proxy(false, &m_system);
    proxy.SetSyncTypeID(254, 3);
    m_system.AddStub(m_peer);
    ASSERT_TRUE(proxy.Connect(m_peer.Pair(), 0));
    // After connecting, the proxy owns the containers it builds from records, even though it was
    // constructed as non-owning.
    proxy._ConnectProcess(0, 0);
    EXPECT_EQ(m_peer.SentIDs(), std::vector<int>{ID_OF_TScMapMsgConnect});
    EXPECT_TRUE(proxy.OwnsContainers());

    TestContainer local(1);
    // A proxy drops local inserts, so the stack container is neither held nor deleted.
    proxy.InsertContainer(1, &local);
    EXPECT_EQ(proxy.GetContainerCount(), 0);

    // While connecting: new ids are built without the hook; a known id is an error.
    TUtMemoryStream a(8), b(8), c(8), d(8);
    EXPECT_TRUE(proxy.ReadInsertRecord(4, Body(a, 40)));
    // A second record for id 4 while connecting fails but still consumes its 16 bits, so any
    // record after it in the same stream stays aligned.
    EXPECT_FALSE(proxy.ReadInsertRecord(4, Body(b, 41)));
    EXPECT_EQ(b.GetPos(), 16); // consumed
    EXPECT_EQ(static_cast<TestContainer*>(proxy.FindContainer(4))->m_iValue, 40);
    EXPECT_TRUE(proxy.m_log.empty());

    // Once connected, a known id updates in place, a new id inserts, erasing 4 runs erasing then
    // erased, and the unknown id 99 is ignored without a log entry, leaving only container 5.
    proxy.SetConnectionState(CON_STATE_CONNECTED);
    EXPECT_TRUE(proxy.ReadInsertRecord(4, Body(c, 42)));
    EXPECT_TRUE(proxy.ReadInsertRecord(5, Body(d, 50)));
    proxy.ApplyEraseRecord(4);
    proxy.ApplyEraseRecord(99);
    EXPECT_EQ(proxy.m_log, (std::vector<std::string>{"updated 4", "inserted 5", "erasing 4", "erased 4"}));
    EXPECT_EQ(proxy.GetContainerCount(), 1);
    // Nothing a proxy took from its owner goes back to it.
    EXPECT_TRUE(Inserted(proxy, m_peer).empty());
    EXPECT_TRUE(Erased(proxy, m_peer).empty());
}

TEST_F(SyncMapTest, AnEraseAndReinsertByTheOwnerLeavesEverySideHoldingTheContainer)
{
    FakePeerStub proxyStub(7, 5);
    m_system.AddStub(m_peer);
    m_system.AddStub(proxyStub);
    TestMap owner(true, &m_system);
    owner.SetSyncTypeID(254, 4);
    TestMap proxy(false, &m_system);
    proxy.SetSyncTypeID(254, 5);
    proxy.Connect(m_peer.Pair(), 0);
    proxy._ConnectProcess(0, 0);
    proxy.SetConnectionState(CON_STATE_CONNECTED);
    m_system.AddConnectedSyncBase(&owner, proxyStub.Pair());

    // What the owner's view of the proxy holds goes across, as the map messages would carry it.
    const auto deliver = [&]
    {
        TScConnectedSyncMap* pView = View(owner, proxyStub);
        for (int32_t id : pView->Inserted())
        {
            TUtMemoryStream s(8);
            owner.FindContainer(id)->SerializeTo(s);
            s.SetBitPos(0);
            proxy.ReadInsertRecord(id, s);
        }
        for (int32_t id : pView->Erased())
            proxy.ApplyEraseRecord(id);
        pView->Inserted().clear();
        pView->Erased().clear();
    };
    owner.InsertContainer(7, new TestContainer(70));
    deliver();
    owner.EraseContainer(7);
    deliver();
    owner.InsertContainer(7, new TestContainer(71));
    deliver();
    ASSERT_NE(owner.FindContainer(7), nullptr);
    ASSERT_NE(proxy.FindContainer(7), nullptr);
    EXPECT_EQ(static_cast<TestContainer*>(proxy.FindContainer(7))->m_iValue, 71);
    // The proxy has nothing of its own to send its owner.
    EXPECT_TRUE(Inserted(proxy, m_peer).empty());
    EXPECT_TRUE(Erased(proxy, m_peer).empty());
}

TEST_F(SyncMapTest, AMapWithoutASyncSystemOnlyCountsItsChanges)
{
    TestMap map(true, nullptr);
    map.InsertContainer(1, new TestContainer(1));
    map.EraseContainer(1);
    EXPECT_EQ(map.GetChangeCount(), 1);
    EXPECT_EQ(map.GetContainerCount(), 0);
}
