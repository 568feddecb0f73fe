// The platform server in the test's own process with scripted clients on
// 127.0.0.1: the whole connect road, and each server's refusal of a wrong
// login code, client id or server identity.
#include "RoadClient.h"
#include "Server.h"

#include "testkit/RoadFixture.h"

#include "Distributed/TDsRouteIdentifyInfo.h"
#include "Distributed/TDsRouterSystem.h"
#include "Score/VSvEnScoreMap.h"
#include "Sync/TScBase.h"

#include "testkit/QuietReports.h"

#include <memory>
#include <vector>

using namespace platformserver;

namespace
{
const char* const kRoadScenario = "SERVERMANAGERID = 3;\n"
                                  "GAMEBASEID = 9;\n"
                                  "COMMUNITYID = 4;\n"
                                  "WORLDTIME = 43200;\n"
                                  "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                  "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                  "SCENEOBJECTS = 11, 0, 5, 12, 1001, 6, 13, 0, 7;\n";

typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

class RoadTest : public RoadFixture
{
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        std::string sError;
        ASSERT_TRUE(ParseScenario(kRoadScenario, "road.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }
    void DropPeers() override { m_kClients.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& pClient : m_kClients)
            pClient->Step(fDt);
    }

    RoadClient& NewClient(const RoadFaults& kFaults = RoadFaults())
    {
        m_kClients.push_back(std::make_unique<RoadClient>(kFaults));
        EXPECT_TRUE(m_kClients.back()->Login(m_pServer->GetMasterLoginPort()));
        return *m_kClients.back();
    }
    bool ObjectsConnected(RoadClient& kClient)
    {
        for (const SceneObject& kObject : m_kScenario.kSceneObjects)
        {
            VSvGameObjEntity* p =
                kClient.m_kEntities.FindObjEntity(VSvGameObjEntity::DEFAULT_ENTITY_TYPE, kObject.iEntityID);
            if (!p || p->GetConnectionState() != CON_STATE_CONNECTED)
                return false;
        }
        return true;
    }

    std::vector<std::unique_ptr<RoadClient>> m_kClients;
};
} // namespace

TEST_F(RoadTest, AClientWalksTheWholeRoadAndTheSceneReplicates)
{
    // Every back-end runs in the server manager under its scenario id.
    ServerManagerApp& kManager = m_pServer->GetServerManager();
    EXPECT_TRUE(kManager.FindStub(GAMEBASE_STUB, 9));
    EXPECT_TRUE(kManager.FindStub(REGION_STUB, 6));
    EXPECT_TRUE(kManager.FindStub(COMMUNITY_STUB, 4));

    RoadClient& kClient = NewClient();
    ASSERT_TRUE(RoundsUntil([&] { return kClient.m_bAllReady && ObjectsConnected(kClient); }));
    EXPECT_TRUE(kClient.m_kRefusals.empty());

    // Master login: the first free account, a login code and where to go next.
    EXPECT_EQ(kClient.m_iAccountID, 1001);
    EXPECT_GE(kClient.m_iLoginCode, 1);
    EXPECT_LE(kClient.m_iLoginCode, 65535);
    EXPECT_EQ(kClient.m_iLoginCode, m_pServer->GetDirectory().GetLoginCode(1001));
    EXPECT_EQ(kClient.m_kServerManagerAddress.GetHost(), "127.0.0.1");
    EXPECT_EQ(kClient.m_kServerManagerAddress.GetPort(), m_pServer->GetServerManagerPort());
    // Server manager: its id and the gamebase's; the client runs there under its account.
    EXPECT_EQ(kClient.m_iServerManagerID, 3);
    EXPECT_EQ(kClient.m_iGamebaseID, 9);
    EXPECT_TRUE(kManager.FindStub(VSV_CLIENT_STUB, 1001));
    // The gamebase was found by a route quest that the relay answered.
    TDsStub* pCarrier = kClient.Running(VSV_SERVER_MANAGER_STUB);
    ASSERT_TRUE(pCarrier);
    EXPECT_EQ(kClient.GetRouterSystem()->FindRouteInterface(TDsRouteIdentifyInfo(GAMEBASE_STUB, 9)),
              pCarrier);
    EXPECT_TRUE(kClient.Running(VSV_VIR_GAMEBASE_SERVER_STUB));
    // Gamebase: a client id, and the region's and the community's addresses.
    EXPECT_EQ(kClient.m_iClientID, 1);
    EXPECT_EQ(kClient.m_kRegionAddress,
              BackendAddress(REGION_STUB, 6, VSV_REGION_FROM_CLIENT_VIR_CONNECTION));
    EXPECT_EQ(kClient.m_kRegionAddress.GetChannelType(), 232 << 8);
    EXPECT_EQ(kClient.m_kCommunityAddress,
              BackendAddress(COMMUNITY_STUB, 4, VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION));
    EXPECT_TRUE(m_pServer->GetGamebase().FindClient(1));
    // Region: its identity with the three labels, stage-ready answered, the world time.
    EXPECT_EQ(kClient.m_iRegionInstance, 6);
    EXPECT_EQ(kClient.m_iRegionID, 7);
    EXPECT_EQ(kClient.m_kRegionLabels,
              (std::map<std::string, std::string>{
                  {"Name", "Plaza"}, {"SceneFile", "scene/plaza.scn"}, {"Client", "1"}}));
    EXPECT_EQ(kClient.m_iWorldTime, 43200);
    EXPECT_TRUE(m_pServer->GetRegion(0).FindClient(1));
    // Community: the client runs there under its client id.
    ASSERT_TRUE(RoundsUntil([&] { return m_pServer->GetCommunity().FindClient(1) != nullptr; }));

    // The scene: the proxy map with one record per object, each object's values.
    VSvGameMapEntity* pMap = kClient.m_kEntities.FindMapEntity(SCENE_MAP_TYPE);
    ASSERT_TRUE(pMap);
    EXPECT_EQ(pMap->GetContainerCount(), 3);
    EXPECT_EQ(kClient.m_kListener.m_iMapsConnected, 1);
    for (const SceneObject& kObject : m_kScenario.kSceneObjects)
    {
        SCOPED_TRACE(kObject.iEntityID);
        VSvGameObjEntity* p =
            kClient.m_kEntities.FindObjEntity(VSvGameObjEntity::DEFAULT_ENTITY_TYPE, kObject.iEntityID);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetPlayer(), kObject.iPlayer);
        EXPECT_EQ(p->GetElement3(), kObject.iValue);
        EXPECT_EQ(p->GetSyncRole(), int(SYNC_ROLE_PROXY));
    }
    // A later change of the owner reaches the proxy.
    m_pServer->GetRegion(0).FindObject(12)->SetElement3(60);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return kClient.m_kEntities.FindObjEntity(VSvGameObjEntity::DEFAULT_ENTITY_TYPE, 12)
                       ->GetElement3() == 60;
        }));
    // The region also owns an empty score map.
    VSvEnScoreMap* pScores = m_pServer->GetRegion(0).GetScoreMap();
    ASSERT_TRUE(pScores);
    EXPECT_EQ(pScores->GetEntityID(), VSvEnScoreMap::MakeScoreMapID(245, 1));
    EXPECT_EQ(pScores->GetContainerCount(), 0);
}

TEST_F(RoadTest, EachServerRefusesAWrongValue)
{
    dvtest::QuietReports quiet;
    struct Case
    {
        const char* pcWhat;
        RoadFaults kFaults;
        int iStubType; // the client's stub that gets the refusal
        int iReason;
    };
    std::vector<Case> kCases;
    auto add = [&](const char* pcWhat, int RoadFaults::*pField, int iStubType, int iReason)
    {
        RoadFaults kFaults;
        kFaults.*pField = 1;
        kCases.push_back({pcWhat, kFaults, iStubType, iReason});
    };
    add("server manager, login code", &RoadFaults::iServerManagerCode, VSV_SERVER_MANAGER_STUB, 5);
    add("gamebase, login code", &RoadFaults::iGamebaseCode, VSV_VIR_GAMEBASE_SERVER_STUB, 5);
    add("gamebase, server manager", &RoadFaults::iGamebaseServerManager, VSV_VIR_GAMEBASE_SERVER_STUB, 13);
    add("region, client id", &RoadFaults::iRegionClient, VSV_VIR_REGION_STUB, 13);
    add("region, login code", &RoadFaults::iRegionCode, VSV_VIR_REGION_STUB, 5);
    add("community, client id", &RoadFaults::iCommunityClient, VSV_VIR_COMMUNITY_SERVER_STUB, 13);
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        RoadClient& kClient = NewClient(c.kFaults);
        ASSERT_TRUE(RoundsUntil([&] { return kClient.HasRefusal(c.iStubType, c.iReason); }));
        // The refused stub is closed by the server a second later.
        ASSERT_TRUE(RoundsUntil([&] { return kClient.Running(c.iStubType) == nullptr; }));
        EXPECT_FALSE(kClient.m_bAllReady);
        EXPECT_EQ(kClient.m_kRefusals.size(), 1u);
        m_kClients.clear(); // its account is free again
        ASSERT_TRUE(RoundsUntil([&] { return m_pServer->GetDirectory().GetLoginCode(1001) == 0; }));
    }
}

TEST_F(RoadTest, TwoClientsGetTheirOwnIdsAndAThirdFindsNoAccount)
{
    dvtest::QuietReports quiet;
    RoadClient& kFirst = NewClient();
    RoadClient& kSecond = NewClient();
    ASSERT_TRUE(RoundsUntil([&] { return kFirst.m_bAllReady && kSecond.m_bAllReady; }));
    EXPECT_NE(kFirst.m_iAccountID, kSecond.m_iAccountID);
    EXPECT_NE(kFirst.m_iClientID, kSecond.m_iClientID);
    EXPECT_NE(kFirst.m_iLoginCode, kSecond.m_iLoginCode);
    EXPECT_EQ(kFirst.m_kRegionLabels["Client"], std::to_string(kFirst.m_iClientID));
    EXPECT_EQ(kSecond.m_kRegionLabels["Client"], std::to_string(kSecond.m_iClientID));

    // Every account is logged in: the third is told so and closed.
    RoadClient& kThird = NewClient();
    ASSERT_TRUE(RoundsUntil([&] { return kThird.HasRefusal(VSV_MASTER_LOGIN_SERVER_STUB, 6); }));
    EXPECT_EQ(kThird.m_iAccountID, 0);
}

TEST_F(RoadTest, ClientsMayNeitherUploadToNorTakeOverSceneObjects)
{
    dvtest::QuietReports quiet;
    RoadFaults kFaults;
    kFaults.iUploadObject = 13;
    RoadClient& kClient = NewClient(kFaults);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            VSvGameObjEntity* p =
                kClient.m_kEntities.FindObjEntity(VSvGameObjEntity::DEFAULT_ENTITY_TYPE, 12);
            return kClient.m_bAllReady && p && p->GetConnectionState() == CON_STATE_CONNECTED;
        }));
    // The object asked with an upload level never connects.
    for (int i = 0; i < 40; ++i)
        Round();
    VSvGameObjEntity* pRefused = kClient.m_kEntities.FindObjEntity(VSvGameObjEntity::DEFAULT_ENTITY_TYPE, 13);
    ASSERT_TRUE(pRefused);
    EXPECT_NE(pRefused->GetConnectionState(), CON_STATE_CONNECTED);

    // A connected proxy that asks for the role stays a proxy; the owner stays owner.
    VSvGameObjEntity* pProxy = kClient.m_kEntities.FindObjEntity(VSvGameObjEntity::DEFAULT_ENTITY_TYPE, 12);
    ASSERT_TRUE(pProxy->SwitchSyncRoleToOwner(pProxy->ConnectSyncStubID(), 10, 10));
    ASSERT_TRUE(RoundsUntil([&] { return pProxy->GetSwitchState() == 0; }));
    EXPECT_EQ(pProxy->GetSyncRole(), int(SYNC_ROLE_PROXY));
    EXPECT_EQ(m_pServer->GetRegion(0).FindObject(12)->GetSyncRole(), int(SYNC_ROLE_OWNER));
}
