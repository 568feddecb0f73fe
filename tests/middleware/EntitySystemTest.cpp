// The client's entity system in an application of its own, driven by hand:
// create-maps and their refusals, the objects a connected map lists (made,
// reused, removed, queued), the delay-load list and bad containers.
#include "Distributed/TDsApp.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Scene/VSvScMsg.h"
#include "Utility/TUtMemoryStream.h"
#include "testkit/DebugOutCapture.h"

#include "MwEntityTestSupport.h"
#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
const int kEsMapType = 251, kEsMapID = 9, kEsObjType = 246;

// The sync system is registered before the entity system. The destructor clears the entity system
// first, then unregisters in reverse order.
class HostApp : public TDsApp
{
public:
    HostApp()
    {
        RegisterSystem(&m_kSync);
        RegisterSystem(&m_kSystem);
    }
    ~HostApp() override
    {
        m_kSystem.Clear();
        UnregisterSystem(&m_kSystem);
        UnregisterSystem(&m_kSync);
    }
    StubSyncSystem m_kSync;
    OpenEntitySystem m_kSystem;
};

class EntitySystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CalibrateOnce();
        m_pApp = std::make_unique<HostApp>();
        ASSERT_TRUE(m_pApp->Initialize());
        System().SetListener(&m_kListener);
        // 245 is m_kRegion's stub type, so create-maps from it are accepted. A create-map from
        // type 229 is refused with a warning further down.
        System().AddCreateMapStubType(245);
    }
    OpenEntitySystem& System() { return m_pApp->m_kSystem; }

    void CreateMap(int iType, int iID, TDsStub* pStub)
    {
        VSvScMsgCreateMap msg;
        msg.m_iMapType = iType;
        msg.m_iMapID = iID;
        // The message goes through the application's HandleMsg with pStub as the sender.
        m_pApp->HandleMsg(&msg, pStub);
    }
    // The map of kEsMapType, made by a create-map from the region stub.
    VSvGameMapEntity* Map()
    {
        // Map creates the map only when it is absent, so repeated calls return the same map
        // without a second create-map.
        if (!System().FindMapEntity(kEsMapType))
            CreateMap(kEsMapType, kEsMapID, &m_kRegion);
        return System().FindMapEntity(kEsMapType);
    }
    // A container record as the owner's insert message carries it.
    bool Insert(VSvGameMapEntity* pMap, int iKey, int iType)
    {
        VSvGameMeContainer body(iKey, iType);
        TUtMemoryStream s(64);
        body.SerializeTo(s);
        // The stream is rewound after writing. Without the rewind, ReadInsertRecord would start
        // after the written bits.
        s.SetBitPos(0);
        return pMap->ReadInsertRecord(iKey, s);
    }
    // The map's first content has arrived.
    VSvGameMapEntity* ConnectedMap(const std::vector<int>& kKeys)
    {
        VSvGameMapEntity* pMap = Map();
        for (int iKey : kKeys)
            EXPECT_TRUE(Insert(pMap, iKey, int(uint32_t(iKey) >> 24)));
        // Setting the state to connected and then calling OnSyncConnected stands for the map's
        // first content having arrived. The listed objects are made or queued at that point.
        pMap->SetConnectionState(CON_STATE_CONNECTED);
        pMap->OnSyncConnected();
        return pMap;
    }
    void Steps(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            // The listener's step is raised before each run, so the connections of one run are
            // counted under one step.
            ++m_kListener.m_iStep;
            System().RunDelayLoadList(5);
        }
    }

    // m_kRegion is declared before m_pApp, so it is destroyed after the application that may still
    // point at it.
    RecordingStub m_kRegion{245, 1};
    SceneListener m_kListener;
    std::unique_ptr<HostApp> m_pApp;
};

// Keys builds consecutive keys: Keys(246, 1, 3) gives the keys of ids 1, 2 and 3 of type 246.
std::vector<int> Keys(int iType, int iFrom, int iCount)
{
    std::vector<int> k;
    for (int i = 0; i < iCount; ++i)
        k.push_back(EntityKey(iType, iFrom + i));
    return k;
}
} // namespace

TEST_F(EntitySystemTest, ACreateMapMakesAProxyMapThroughItsSender)
{
    EXPECT_STREQ("EntitySystem", System().GetName().GetBuffer());
    // The entity system reports the fixed system id 104 and uses the host's sync system.
    EXPECT_EQ(104, System().GetSystemID());
    EXPECT_EQ(&m_pApp->m_kSync, System().GetSyncSystem());
    FileReports reports;
    VSvGameMapEntity* pMap = Map();
    ASSERT_NE(nullptr, pMap);
    EXPECT_EQ(kEsMapType, pMap->GetEntityType());
    EXPECT_EQ(EntityKey(kEsMapType, kEsMapID), pMap->SyncTypeID());
    EXPECT_EQ(pMap, m_pApp->m_kSync.FindMapEntity(kEsMapType, kEsMapID));
    EXPECT_TRUE(pMap->IsProxy());
    EXPECT_EQ(CON_STATE_REQUESTING, pMap->GetConnectionState());
    EXPECT_EQ(m_kRegion.Pair(), pMap->ConnectSyncStubID());
    // The report names type 245 and id 1, which are those of the sending stub.
    EXPECT_TRUE(Reported(reports, "Connect to Type 245 ID 1"));
}

TEST_F(EntitySystemTest, CreateMapsFromOtherStubsOrOfType0AreDropped)
{
    // There are two ways to be refused: a sender of stub type 229, which is not in the create-map
    // list, gives a warning; a map type of 0 gives an error. Neither leaves a map behind.
    RecordingStub manager(229, 1);
    const struct
    {
        int iType;
        TDsStub* pStub;
        int iKind;
    } kCases[] = {
        {kEsMapType, &manager, TUT_REPORT_KIND_WARNING},
        {0, &m_kRegion, TUT_REPORT_KIND_ERROR},
    };
    for (const auto& c : kCases)
    {
        FileReports reports;
        CreateMap(c.iType, kEsMapID, c.pStub);
        EXPECT_EQ(0, System().GetMapEntityCount());
        EXPECT_TRUE(ReportedKind(reports, c.iKind));
    }
    EXPECT_EQ(nullptr, m_pApp->m_kSync.FindMapEntity(kEsMapType, kEsMapID));
}

TEST_F(EntitySystemTest, ASecondCreateMapKeepsOrReplacesTheMap)
{
    VSvGameMapEntity* pMap = ConnectedMap(Keys(kEsObjType, 1, 3));
    Steps(1);
    EXPECT_EQ(3, System().GetObjEntityCount());

    // The same type and id: the same map, emptied, asking for everything again.
    FileReports reports;
    // The same type and id keep the map but empty it and put it back to requesting. The three
    // objects already made stay.
    CreateMap(kEsMapType, kEsMapID, &m_kRegion);
    EXPECT_EQ(pMap, System().FindMapEntity(kEsMapType));
    EXPECT_EQ(0, pMap->GetContainerCount());
    EXPECT_EQ(TSC_NO_CHANGE, pMap->GetChangeCount());
    EXPECT_EQ(CON_STATE_REQUESTING, pMap->GetConnectionState());
    EXPECT_TRUE(Reported(reports, " Map Type 251 id 9 already exist, clear all"));
    EXPECT_EQ(3, System().GetObjEntityCount());

    // Another id: a new map; the old one goes with the duplicate warning and
    // takes its waiting objects off the list.
    ConnectedMap(Keys(kEsObjType, 1, 3));
    EXPECT_EQ(3, System().GetDelayLoadCount());
    {
        DebugOutCapture log;
        // A different id makes a new map. It empties the delay-load list and leaves no current
        // map.
        CreateMap(kEsMapType, kEsMapID + 1, &m_kRegion);
        EXPECT_TRUE(log.Contains("inserting an obj with duplicated key"));
    }
    VSvGameMapEntity* pNew = System().FindMapEntity(kEsMapType);
    ASSERT_NE(nullptr, pNew);
    EXPECT_EQ(kEsMapID + 1, pNew->GetSyncID());
    EXPECT_EQ(nullptr, m_pApp->m_kSync.FindMapEntity(kEsMapType, kEsMapID));
    EXPECT_EQ(pNew, m_pApp->m_kSync.FindMapEntity(kEsMapType, kEsMapID + 1));
    EXPECT_EQ(0, System().GetDelayLoadCount());
    EXPECT_EQ(nullptr, System().GetCurrentMap());
    Steps(1);
    // The three are the ones connected in the first step; nothing has connected since.
    EXPECT_EQ(3u, m_kListener.m_kConnecting.size());
}

TEST_F(EntitySystemTest, AConnectedMapReusesMakesAndRemovesObjects)
{
    const int A = EntityKey(kEsObjType, 1), B = EntityKey(kEsObjType, 2), C = EntityKey(kEsObjType, 3);
    // A and C exist before the map connects. A is listed by the map and is reused, C is not listed
    // and is removed, and B is new, so B is the only key the listener is asked for.
    VSvGameObjEntity* pA = System()._CreateObjEntity(kEsObjType, A);
    ASSERT_NE(nullptr, System()._CreateObjEntity(kEsObjType, C));
    // Clearing here counts only the map's own requests, not the ones made by the two
    // _CreateObjEntity calls.
    m_kListener.m_kAsked.clear();
    ConnectedMap({B, A});
    EXPECT_EQ(1, m_kListener.m_iMapsConnected);
    EXPECT_EQ(pA, System().FindObjEntityByKey(A));
    EXPECT_EQ(std::vector<int>{B}, m_kListener.m_kAsked);
    EXPECT_EQ(std::vector<int>{C}, m_kListener.m_kRemoved);
    EXPECT_EQ(nullptr, System().FindObjEntityByKey(C));
    EXPECT_EQ(nullptr, m_pApp->m_kSync.FindObjEntity(C));
    EXPECT_EQ(pA, System().FindObjEntity(kEsObjType, 1));
    Steps(1);
    // A connects before B, although the map listed B first.
    EXPECT_EQ((std::vector<int>{A, B}), m_kListener.m_kConnecting);
    for (int iKey : {A, B})
    {
        VSvGameObjEntity* p = System().FindObjEntityByKey(iKey);
        EXPECT_EQ(CON_STATE_REQUESTING, p->GetConnectionState());
        EXPECT_EQ(m_kRegion.Pair(), p->ConnectSyncStubID());
    }
}

TEST_F(EntitySystemTest, TwelveObjectsConnectFiveFiveAndTwo)
{
    ConnectedMap(Keys(kEsObjType, 1, 12));
    EXPECT_EQ(12, System().GetDelayLoadCount());
    Steps(4);
    // The fourth step finds nothing to connect, so PerStep has three entries.
    EXPECT_EQ((std::vector<int>{5, 5, 2}), m_kListener.PerStep());
    EXPECT_EQ(Keys(kEsObjType, 1, 12), m_kListener.m_kConnecting);
}

TEST_F(EntitySystemTest, AThousandObjectsConnectFiveAStep)
{
    ConnectedMap(Keys(kEsObjType, 1, 1000));
    // 1000 objects at 5 a step need exactly 200 steps.
    Steps(200);
    EXPECT_EQ(1000u, m_kListener.m_kConnecting.size());
    const std::vector<int> kPerStep = m_kListener.PerStep();
    EXPECT_EQ(200u, kPerStep.size());
    EXPECT_EQ(5, *std::max_element(kPerStep.begin(), kPerStep.end()));
    // The sync system's connecting count is one more than the thousand objects.
    EXPECT_EQ(1000, m_pApp->m_kSync.GetConnectingCount() - 1);
}

TEST_F(EntitySystemTest, ErasedWhileWaitingIsNeverConnected)
{
    const std::vector<int> kKeys = Keys(kEsObjType, 1, 12);
    VSvGameMapEntity* pMap = ConnectedMap(kKeys);
    Steps(1);
    // After one step ids 1 to 5 are connecting. kKeys[1] is id 2, which is already connecting;
    // kKeys[11] is id 12, which is still waiting. Both are removed as objects and as containers.
    pMap->ApplyEraseRecord(kKeys[1]);
    pMap->ApplyEraseRecord(kKeys[11]);
    EXPECT_EQ((std::vector<int>{kKeys[1], kKeys[11]}), m_kListener.m_kRemoved);
    EXPECT_EQ(10, System().GetObjEntityCount());
    EXPECT_EQ(10, pMap->GetContainerCount());
    Steps(3);
    // The 5 from the first step plus the 6 still waiting make 11, and id 12 never appears.
    EXPECT_EQ(11u, m_kListener.m_kConnecting.size());
    EXPECT_EQ(0, std::count(m_kListener.m_kConnecting.begin(), m_kListener.m_kConnecting.end(), kKeys[11]));
}

TEST_F(EntitySystemTest, ObjectsInsertedAfterTheMapConnectedConnectAtOnce)
{
    VSvGameMapEntity* pMap = ConnectedMap(Keys(kEsObjType, 1, 2));
    const int iLate = EntityKey(kEsObjType, 50);
    // An insert into an already connected map connects at once instead of waiting in the queue.
    // The two queued objects follow on the next step, making 3.
    ASSERT_TRUE(Insert(pMap, iLate, kEsObjType));
    EXPECT_EQ(std::vector<int>{iLate}, m_kListener.m_kConnecting);
    EXPECT_EQ(std::vector<int>{iLate}, m_kListener.m_kInserted);
    EXPECT_EQ(m_kRegion.Pair(), System().FindObjEntityByKey(iLate)->ConnectSyncStubID());
    Steps(1);
    EXPECT_EQ(3u, m_kListener.m_kConnecting.size());
}

TEST_F(EntitySystemTest, BadContainersAreLoggedAndSkipped)
{
    // The listener refuses type 7. Keys with type byte 1 but record types 0, 300 and -1 are
    // skipped, type 7 is refused, and only iGood is made.
    m_kListener.m_kRefused.insert(7);
    FileReports reports;
    const int iGood = EntityKey(6, 1);
    // Keys whose type byte says one thing while the record says another.
    VSvGameMapEntity* pMap = Map();
    ASSERT_TRUE(Insert(pMap, EntityKey(1, 1), 0));
    ASSERT_TRUE(Insert(pMap, EntityKey(1, 2), 300));
    ASSERT_TRUE(Insert(pMap, EntityKey(1, 3), -1));
    ASSERT_TRUE(Insert(pMap, EntityKey(7, 4), 7));
    ASSERT_TRUE(Insert(pMap, iGood, 6));
    pMap->SetConnectionState(CON_STATE_CONNECTED);
    pMap->OnSyncConnected();
    EXPECT_EQ(1, System().GetObjEntityCount());
    EXPECT_NE(nullptr, System().FindObjEntityByKey(iGood));
    EXPECT_TRUE(Reported(reports, "GameEntity not Crated type 7"));
    EXPECT_TRUE(Reported(reports, "Entity type 300"));
    // Inserted one by one, the same.
    ASSERT_TRUE(Insert(pMap, EntityKey(2, 1), 256));
    EXPECT_EQ(1, System().GetObjEntityCount());
    Steps(1);
    EXPECT_EQ(std::vector<int>{iGood}, m_kListener.m_kConnecting);
}

TEST_F(EntitySystemTest, ResultsPlayersAndClear)
{
    FileReports reports;
    VSvScMsgCreateResult result;
    result.m_iObjType = 6;
    result.m_iObjID = 17;
    // A create-result with the default m_iResult reports nothing. Result 3 gives exactly one
    // warning naming the type and id.
    m_pApp->HandleMsg(&result, &m_kRegion);
    EXPECT_EQ(0u, reports.Count());
    result.m_iResult = 3;
    m_pApp->HandleMsg(&result, &m_kRegion);
    ASSERT_EQ(1u, reports.Count());
    EXPECT_EQ("VSvCtEntitySystem::VSvScMsgCreateResult Fail", reports.All()[0].sTitle);
    EXPECT_EQ("Create Type 6, Create ID 17", reports.All()[0].sText);
    EXPECT_EQ(TUT_REPORT_KIND_WARNING, reports.All()[0].iKind);

    ConnectedMap(Keys(kEsObjType, 1, 3));
    // With one of the three objects marked as a player, the other two count as NPCs.
    System().FindObjEntityByKey(EntityKey(kEsObjType, 2))->SetPlayer(1);
    EXPECT_EQ(1, System().CountPlayerEntities());
    EXPECT_EQ(2, System().CountNpcEntities());
    // Clear empties objects, maps and the delay-load list, but keeps the listener. No queued
    // object connects afterwards.
    System().Clear();
    EXPECT_EQ(0, System().GetObjEntityCount());
    EXPECT_EQ(0, System().GetMapEntityCount());
    EXPECT_EQ(0, System().GetDelayLoadCount());
    EXPECT_EQ(&m_kListener, System().GetListener());
    EXPECT_EQ(nullptr, m_pApp->m_kSync.FindMapEntity(kEsMapType, kEsMapID));
    Steps(1);
    EXPECT_TRUE(m_kListener.m_kConnecting.empty());
}

TEST_F(EntitySystemTest, TheProcessWideCreatorIsAskedFirst)
{
    // The process-wide factory is restored right after use so that it does not reach later tests.
    // While it is set, objects are made without asking the listener.
    const VSvGameEntityCreator pfnOld =
        SetGameEntityFactory([](int iType) -> VSvGameObjEntity* { return new TypedGameEntity(iType); });
    ConnectedMap(Keys(kEsObjType, 1, 2));
    SetGameEntityFactory(pfnOld);
    EXPECT_EQ(2, System().GetObjEntityCount());
    EXPECT_TRUE(m_kListener.m_kAsked.empty());
}

TEST_F(EntitySystemTest, TheEntityMessagesCarryTheEntitysTypeAndId)
{
    RecordingStub peer(229, 2);
    TypedGameEntity entity(kEsObjType, &System());
    entity.Register(70);
    entity.SetChangeCount(12);
    EXPECT_TRUE(System().SendQueryAuthor(&entity, &peer));
    EXPECT_TRUE(System().SendAuthor(&entity, &peer));
    EXPECT_TRUE(System().SendCreateObject(71, &entity, &peer));
    // A null peer or a null entity returns false and sends nothing, so m_kSent holds only the
    // three successful sends, all guaranteed.
    EXPECT_FALSE(System().SendAuthor(&entity, nullptr));
    EXPECT_FALSE(System().SendCreateObject(71, nullptr, &peer));
    EXPECT_EQ((std::vector<int>{ID_OF_VSvScMsgQueryAuthor, ID_OF_VSvScMsgAuthor, ID_OF_VSvScMsgCreateObject}),
              peer.m_kSent);
    EXPECT_TRUE(peer.m_bAllGuaranteed);
    // Query-author and author bodies are the type in 32 bits, then the id 70 in 32 bits.
    const std::string sTypeID = Field(kEsObjType, 32) + Field(70, 32);
    EXPECT_EQ(sTypeID, peer.m_kBodies[0]);
    EXPECT_EQ(sTypeID, peer.m_kBodies[1]);
    TUtMemoryStream list(512);
    ASSERT_TRUE(entity.SerializeSyncElementList(list, true, true));
    // The create-object body is the change count 12 in 32 bits, then the element list, then the
    // type in 8 bits and the new id 71 in 24 bits.
    EXPECT_EQ(Field(12, 32) + Bits(list) + Field(kEsObjType, 8) + Field(71, 24), peer.m_kBodies[2]);
}
