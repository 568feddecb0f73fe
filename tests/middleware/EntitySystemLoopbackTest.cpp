// A region owner and a client over 127.0.0.1: the owner holds a scene map
// listing its objects and announces it with a create-map; the client's
// entity system makes the proxy map, then the proxy objects, and connects
// them through the stub the create-map came by.
#include "Entities/VSvEnSyncSystem.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Scene/VSvScMsg.h"

#include "MwEntityTestSupport.h"
#include "MwLoopback.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// kMapID is the id the owner registers its map under and then announces. Every object registers
// with type kLoopObjType and an id from 1 upwards.
const int kLoopMapType = 251, kMapID = 3, kLoopObjType = 246;

class EntitySystemLoopbackTest : public MwLoopbackTest<VSvClientStub, MwTypedStdStub<VSV_VIR_REGION_STUB>>
{
protected:
    void BeforeInitialize() override
    {
        // Each application gets its own sync system, and the client also gets the entity system.
        // All of them are registered before the applications initialise.
        m_pOwnerApp->RegisterSystem(&m_kOwnerSync);
        m_pClientApp->RegisterSystem(&m_kClientSync);
        m_pClientApp->RegisterSystem(&m_kSystem);
        // The entity system accepts create-maps only from stub types added to it, so the region
        // stub type used in the fixture's base must be added here.
        m_kSystem.AddCreateMapStubType(VSV_VIR_REGION_STUB);
        m_kSystem.SetListener(&m_kListener);
    }
    void BeforeTearDown() override
    {
        // The entity system is cleared first, while the owner's objects and map that it may still
        // refer to are alive. Then the objects are released, and the map last.
        m_kSystem.Clear();
        m_kObjects.clear();
        m_pMap.reset();
    }
    // Each round syncs both sides, records the round number so the listener can group connections
    // per step, and then lets at most 5 waiting objects connect.
    void AfterRound(int iCount, float fElapsed) override
    {
        m_kOwnerSync.SyncProcess(iCount, fElapsed);
        m_kClientSync.SyncProcess(iCount, fElapsed);
        m_kListener.m_iStep = iCount;
        m_kSystem.RunDelayLoadList(5);
    }

    // The owner's map of iCount objects with ids 1..iCount.
    void OwnScene(int iMapID, int iCount)
    {
        // A new map replaces any earlier one, so each test owns a single scene map.
        m_pMap = std::make_unique<VSvGameMapEntity>();
        m_pMap->SetSyncSystem(&m_kOwnerSync);
        m_pMap->SetEntityType(kLoopMapType);
        m_pMap->Register(iMapID);
        for (int i = 1; i <= iCount; ++i)
            AddObject(i);
    }
    void AddObject(int iID)
    {
        auto pObj = std::make_unique<TypedGameEntity>(kLoopObjType);
        pObj->SetSyncSystem(&m_kOwnerSync);
        pObj->Register(iID);
        // Element3 is 100 plus the id, so the client can check that values crossed over: object 12
        // reads 112.
        pObj->SetElement3(100 + iID);
        // The container is keyed by the same type and id pair as the object, which lets the client
        // find the object for each container.
        m_pMap->InsertContainer(EntityKey(kLoopObjType, iID),
                                new VSvGameMeContainer(EntityKey(kLoopObjType, iID), kLoopObjType));
        m_kObjects.push_back(std::move(pObj));
    }
    void Announce(int iMapID)
    {
        VSvScMsgCreateMap msg;
        msg.m_iMapType = kLoopMapType;
        msg.m_iMapID = iMapID;
        ASSERT_TRUE(OwnerStub()->SendMsg(&msg, true));
    }
    bool AllConnected(int iCount)
    {
        // The count must match exactly, and every id from 1 to iCount must be found connected.
        if (m_kSystem.GetObjEntityCount() != iCount)
            return false;
        for (int i = 1; i <= iCount; ++i)
        {
            VSvGameObjEntity* p = m_kSystem.FindObjEntity(kLoopObjType, i);
            if (!p || p->GetConnectionState() != CON_STATE_CONNECTED)
                return false;
        }
        return true;
    }

    VSvEnSyncSystem m_kOwnerSync{0.2f};
    VSvEnSyncSystem m_kClientSync{0.2f};
    VSvCtEntitySystem m_kSystem;
    SceneListener m_kListener;
    std::unique_ptr<VSvGameMapEntity> m_pMap;
    std::vector<std::unique_ptr<TypedGameEntity>> m_kObjects;
};
} // namespace

TEST_F(EntitySystemLoopbackTest, TheClientBuildsTheOwnersScene)
{
    // Twelve objects with the limit of 5 per round connect over three rounds as 5, 5 and 2.
    OwnScene(kMapID, 12);
    Announce(kMapID);
    ASSERT_TRUE(RoundsUntil([this] { return m_kListener.m_iMapsConnected == 1; }));
    VSvGameMapEntity* pProxy = m_kSystem.FindMapEntity(kLoopMapType);
    ASSERT_NE(nullptr, pProxy);
    EXPECT_EQ(CON_STATE_CONNECTED, pProxy->GetConnectionState());
    EXPECT_EQ(12, pProxy->GetContainerCount());
    // The proxy's stub id pairs the region stub type with the client stub's id, that is, the stub
    // the create-map arrived by.
    EXPECT_EQ(TUtIntTypeIntID(VSV_VIR_REGION_STUB, m_pClientStub->StubID()), pProxy->ConnectSyncStubID());

    ASSERT_TRUE(RoundsUntil([this] { return AllConnected(12); }));
    EXPECT_EQ((std::vector<int>{5, 5, 2}), m_kListener.PerStep());
    EXPECT_EQ(12u, m_kListener.m_kConnected.size());
    EXPECT_EQ(112, m_kSystem.FindObjEntity(kLoopObjType, 12)->GetElement3());
    EXPECT_EQ(kLoopObjType, m_kSystem.FindObjEntity(kLoopObjType, 1)->GetEntityType());

    // Later changes of the owner's map reach the client one by one.
    AddObject(13);
    ASSERT_TRUE(RoundsUntil([this] { return AllConnected(13); }));
    EXPECT_EQ(std::vector<int>{EntityKey(kLoopObjType, 13)}, m_kListener.m_kInserted);
    m_pMap->EraseContainer(EntityKey(kLoopObjType, 2));
    ASSERT_TRUE(RoundsUntil([this] { return m_kSystem.GetObjEntityCount() == 12; }));
    EXPECT_EQ(std::vector<int>{EntityKey(kLoopObjType, 2)}, m_kListener.m_kRemoved);
    EXPECT_EQ(nullptr, m_kSystem.FindObjEntity(kLoopObjType, 2));
}

TEST_F(EntitySystemLoopbackTest, AnnouncedAgainTheMapConnectsAgain)
{
    OwnScene(kMapID, 3);
    Announce(kMapID);
    ASSERT_TRUE(RoundsUntil([this] { return AllConnected(3); }));
    VSvGameMapEntity* pProxy = m_kSystem.FindMapEntity(kLoopMapType);
    // A second announce of the same map reuses the same proxy. It raises the connected-map count
    // to 2 and reconnects the objects without removing any.
    Announce(kMapID);
    ASSERT_TRUE(RoundsUntil([this] { return m_kListener.m_iMapsConnected == 2; }));
    EXPECT_EQ(pProxy, m_kSystem.FindMapEntity(kLoopMapType));
    EXPECT_EQ(3, pProxy->GetContainerCount());
    ASSERT_TRUE(RoundsUntil([this] { return AllConnected(3); }));
    EXPECT_TRUE(m_kListener.m_kRemoved.empty());
}
