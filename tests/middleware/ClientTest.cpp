// The client application: a fresh stage, the order its notices take, the
// server addresses it takes and refuses, the console words; and over
// 127.0.0.1 against scripted servers the whole connect road, the refusals
// of bad identities, a region switch, the echo and world clock, and a stage
// switch that hands everything to the next stage.
#include "Client/VSvCtClient.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouteIdentifyInfo.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsSystem.h"
#include "Entities/VSvEnSyncSystem.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Scene/VSvScMsg.h"
#include "Stubs/VSvStub.h"

#include "MwClientRoad.h"
#include "MwEntityTestSupport.h"
#include "MwTestSupport.h"
#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace road;

namespace
{
// Notes the connection notices that reach the systems.
class HookSystem : public TDsSystem
{
public:
    // Holds a reference to the caller's vector. The vector must outlive the hook, and entries from
    // the stage and from the system land in one shared sequence.
    explicit HookSystem(std::vector<std::string>& kOrder) : m_kOrder(kOrder) {}
    TUtString GetName() const override { return "Hooks"; }
    int GetSystemID() const override { return 60; }
    bool RegisterFactoryEntries() override { return true; }
    // The stub is ignored: the entry records only that the system saw the notice, so the test can
    // order it against the stage's entry.
    void OnStubConnected(TDsMsg*, TDsStub* pStub) override { m_kOrder.push_back("system 492"); }
    void OnStubDisconnected(TDsMsg*, TDsStub* pStub) override { m_kOrder.push_back("system 493"); }

    std::vector<std::string>& m_kOrder;
};

// Records each notice before handing it to Stage. Its entry therefore always precedes whatever the
// base handling passes on to the registered systems.
class OrderedStage : public Stage
{
public:
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        m_kOrder.push_back("stage 492");
        Stage::OnConnected(pMsg, pStub);
    }
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        m_kOrder.push_back("stage 493");
        Stage::OnDisconnected(pMsg, pStub);
    }

    // Owned by the stage and lent by reference to HookSystem, which appends to it.
    std::vector<std::string> m_kOrder;
};

class ClientStageTest : public ::testing::Test
{
protected:
    // Calibration runs before every test of this fixture, so each case starts from the same
    // calibrated state.
    void SetUp() override { CalibrateOnce(); }

    // Collects the reports written while a test runs. Reported() searches these, and Clear()
    // empties them between cases.
    FileReports m_reports;
};

// Builds a server-manager address as the client would receive it, on the loopback port given,
// carrying the login code the client should adopt if it takes the address.
VSvMsgServerAddr ManagerAddress(int iPort, int iLoginCode)
{
    VSvMsgServerAddr kAddr;
    kAddr.SetAddress(VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION, Loopback(iPort));
    kAddr.m_iLoginCode = iLoginCode;
    return kAddr;
}
} // namespace

TEST_F(ClientStageTest, AFreshStageHoldsItsConnectionsAndOnlyALoginCode)
{
    // A default-constructed client, with nothing initialized and no configuration set.
    VSvCtClient kStage;
    EXPECT_STREQ("Client", kStage.GetAppName().GetBuffer());
    // The login code is drawn at construction and lies in 1 to 65535. Zero is never a valid code.
    EXPECT_GE(kStage.GetLoginCode(), 1);
    EXPECT_LE(kStage.GetLoginCode(), 65535);
    // Six values must all start at zero, and the bool from IsRegionTranslating converts to 0 here.
    for (int iID : {kStage.GetAccountID(), kStage.GetClientID(), kStage.GetRegionID(),
                    kStage.GetRegionInstanceID(), kStage.GetGamebaseID(), kStage.IsRegionTranslating()})
        EXPECT_EQ(0, iID);
    // Every connection connects, its manager registered under its stub type.
    EXPECT_EQ(kStage.GetServerManagerConnection()->GetConnectorManager(false),
              kStage.FindStubManager(VSV_SERVER_MANAGER_STUB));
    EXPECT_EQ(kStage.GetMasterLoginConnection()->GetConnectorManager(false),
              kStage.FindStubManager(VSV_MASTER_LOGIN_SERVER_STUB));
    EXPECT_EQ(kStage.GetGamebaseConnection()->GetConnectorManager(false),
              kStage.FindStubManager(VSV_VIR_GAMEBASE_SERVER_STUB));
    EXPECT_EQ(kStage.GetRegionConnection()->GetConnectorManager(false),
              kStage.FindStubManager(VSV_VIR_REGION_STUB));
    EXPECT_EQ(kStage.GetCommunityConnection()->GetConnectorManager(false),
              kStage.FindStubManager(VSV_VIR_COMMUNITY_SERVER_STUB));
    EXPECT_EQ(kStage.GetEntitySystem(), kStage.FindSystem(VSV_ENTITY_SYSTEM_ID));
    // Only the region stub type creates maps in the entity system. The server manager stub does
    // not, which the next check confirms.
    EXPECT_TRUE(kStage.GetEntitySystem()->IsCreateMapStubType(VSV_VIR_REGION_STUB));
    EXPECT_FALSE(kStage.GetEntitySystem()->IsCreateMapStubType(VSV_SERVER_MANAGER_STUB));
    // Shutdown is accepted from the server manager and refused from a region stub.
    EXPECT_TRUE(kStage.IsShutdownAllowedFrom(VSV_SERVER_MANAGER_STUB));
    EXPECT_FALSE(kStage.IsShutdownAllowedFrom(VSV_VIR_REGION_STUB));
    // Without a stub nothing is sent.
    VSvMsgStageReady kReady;
    // Every send helper returns false while its stub is absent, and the same ready message is used
    // for all three.
    EXPECT_FALSE(kStage.SendToRegion(&kReady));
    EXPECT_FALSE(kStage.SendToGamebase(&kReady));
    EXPECT_FALSE(kStage.SendToCommunity(&kReady));

    // The codes come from the kernel: in range and not one fixed value.
    std::set<int> kCodes;
    // 64 draws over 65535 values should almost never collide much. Requiring more than 32 distinct
    // codes catches a fixed or badly narrowed source.
    for (int i = 0; i < 64; ++i)
    {
        const int iCode = VSvCtClient::DrawLoginCode();
        EXPECT_GE(iCode, 1);
        EXPECT_LE(iCode, 65535);
        kCodes.insert(iCode);
    }
    EXPECT_GT(kCodes.size(), 32u);
}

TEST_F(ClientStageTest, InitializeReadsTheMasterLoginAddressWithoutConnecting)
{
    // With no master-login address configured, Initialize fails and reports the missing flag.
    VSvCtClient kWithout;
    EXPECT_FALSE(kWithout.Initialize());
    EXPECT_TRUE(Reported(m_reports, "Can't retrieve MasterLoginServerConnectAddress flag !"));

    VSvCtClient kStage;
    // The keys are upper case, and the address and port come from configuration strings.
    kStage.GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
    kStage.GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", "4711");
    ASSERT_TRUE(kStage.Initialize());
    const auto& kAddrs = kStage.GetMasterLoginConnection()->GetConnectInfo()->GetAddrs();
    // Exactly one address is read, with port 4711 as configured.
    ASSERT_EQ(1u, kAddrs.size());
    EXPECT_EQ(4711, kAddrs[0].GetPort());
    // The login starts the connection.
    EXPECT_EQ(nullptr, kStage.GetMasterLoginStub());
}

TEST_F(ClientStageTest, EnterCarriesTheOwnPlayerID)
{
    VSvCtClient kFirst;
    EXPECT_EQ(0, kFirst.GetPlayerID());
    kFirst.SetPlayerID(4242);
    VSvCtClient kNext;
    EXPECT_EQ(0, kNext.GetPlayerID());
    // Enter copies the player id from the earlier stage, and the earlier stage keeps its own value
    // of 4242.
    kNext.Enter(&kFirst);
    EXPECT_EQ(4242, kNext.GetPlayerID());
    EXPECT_EQ(4242, kFirst.GetPlayerID());
}

// Each notice is recorded once by the stage override and once by the hook system, so the expected
// four entries give the exact order. Connected goes first to the stage and then to the systems,
// and disconnected does the same.
TEST_F(ClientStageTest, NoticesReachTheStageFirstAndEndInTheSystems)
{
    OrderedStage kStage;
    std::vector<std::string>& kOrder = kStage.m_kOrder;
    HookSystem kHooks(kOrder);
    kStage.RegisterSystem(&kHooks);
    VSvMasterLoginServerStub kLogin;
    VSvVirRegionStub kRegion;

    TDsMsgStubConnected kConnected;
    // HandleMsg returns true for both notices, whichever stub type they come through.
    EXPECT_TRUE(kStage.HandleMsg(&kConnected, &kLogin));
    TDsMsgStubDisconnected kDisconnected;
    EXPECT_TRUE(kStage.HandleMsg(&kDisconnected, &kRegion));
    EXPECT_EQ((std::vector<std::string>{"stage 492", "system 492", "stage 493", "system 493"}), kOrder);
    // A region disconnect outside a region switch logs the "known" line. The region-switch test
    // checks that this line is absent during translation.
    EXPECT_TRUE(Reported(m_reports, "Disconnect to virtual Region Server..."));
    EXPECT_TRUE(Reported(m_reports, "Disconnect Region known"));
    // kHooks is destroyed before kStage, so the stage must drop it first.
    kStage.UnregisterSystem(&kHooks);
}

TEST_F(ClientStageTest, ManagerAddressesAreTakenFromLoginAndGamebaseStubsOnly)
{
    // Each case names a sender stub type and says whether an address from it should be taken.
    struct Case
    {
        const char* pcFrom;
        std::function<std::unique_ptr<TDsStub>()> make;
        bool bTaken;
    };
    const Case kCases[] = {
        {"master login", [] { return std::make_unique<VSvMasterLoginServerStub>(); }, true},
        {"virtual gamebase", [] { return std::make_unique<VSvVirGamebaseServerStub>(); }, true},
        {"direct gamebase", [] { return std::make_unique<MwTypedStdStub<VSV_GAMEBASE_SERVER_STUB>>(); },
         true},
        {"server manager", [] { return std::make_unique<VSvServerManagerStub>(); }, false},
        {"region", [] { return std::make_unique<VSvVirRegionStub>(); }, false},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcFrom);
        m_reports.Clear();
        VSvCtClient kStage;
        const int iCode = kStage.GetLoginCode();
        std::unique_ptr<TDsStub> pFrom = c.make();
        // Chooses a code that differs from the stage's own: 4000 normally, 4001 if the drawn code
        // happens to be 4000. A taken address therefore always changes the code visibly.
        VSvMsgServerAddr kAddr = ManagerAddress(1, iCode == 4000 ? 4001 : 4000);
        kStage.HandleMsg(&kAddr, pFrom.get());
        EXPECT_EQ(c.bTaken, Reported(m_reports, "Recv Server Manager Addr..."));
        // When taken, the login code becomes the address's code. Otherwise the drawn code stays.
        EXPECT_EQ(c.bTaken ? kAddr.m_iLoginCode : iCode, kStage.GetLoginCode());
        // The connect info gains the one address only when it is taken, and stays empty otherwise.
        EXPECT_EQ(c.bTaken ? 1 : 0, kStage.GetServerManagerConnection()->GetConnectInfo()->Count());
    }
}

TEST_F(ClientStageTest, ANewerManagerAddressReplacesTheOlder)
{
    VSvCtClient kStage;
    VSvMasterLoginServerStub kLogin;
    VSvMsgServerAddr kFirst = ManagerAddress(1, 10);
    VSvMsgServerAddr kSecond = ManagerAddress(2, 11);
    // Two addresses arrive from the same login stub: port 1 with code 10, then port 2 with code
    // 11.
    kStage.HandleMsg(&kFirst, &kLogin);
    kStage.HandleMsg(&kSecond, &kLogin);
    const auto& kAddrs = kStage.GetServerManagerConnection()->GetConnectInfo()->GetAddrs();
    // The second address replaces the first rather than being appended, so one address remains, on
    // port 2.
    ASSERT_EQ(1u, kAddrs.size());
    EXPECT_EQ(2, kAddrs[0].GetPort());
    EXPECT_EQ(11, kStage.GetLoginCode());
    // The accepted port is also written into configuration as a string, so "2" is expected.
    const TUtString* pPort = kStage.GetConfig().GetValue("SERVERMANAGERCONNECTPORT");
    ASSERT_NE(nullptr, pPort);
    EXPECT_STREQ("2", pPort->GetBuffer());
    // The stub still connecting to the first address stopped.
    EXPECT_EQ(1, kStage.GetServerManagerConnection()->GetConnectorManager(false)->GetStubCount());
}

TEST_F(ClientStageTest, ConsoleWords)
{
    // Stage is the road's client stage, used here without any servers, so the console runs against
    // empty state.
    Stage kStage;
    struct Case
    {
        const char* pcLine;
        const char* pcLogged; // null: nothing of the client's
    };
    const Case kCases[] = {
        {"st", "    (null)         0         0"},
        {"ST", "    Region    Player       NPC"},
        {"cst", "Client ID 0; AccountID 0; LoginCode *****"},
        {"dumpobj 246", nullptr},
        {"dumpobj 246 1 2", nullptr},
        {"stx", nullptr},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcLine);
        m_reports.Clear();
        kStage.ProcessConsoleCommand(c.pcLine);
        // A null expectation means the report list must stay completely empty after the command.
        if (c.pcLogged)
            EXPECT_TRUE(Reported(m_reports, c.pcLogged));
        else
            EXPECT_EQ(0u, m_reports.Count());
    }
    // The credential never reaches the log.
    m_reports.Clear();
    kStage.ProcessConsoleCommand("cst");
    TUtString sCode;
    // Formats the real code as a decimal so the check below can prove that the unmasked value
    // never appears.
    sCode.Format("%d", kStage.GetLoginCode());
    EXPECT_FALSE(Reported(m_reports, std::string("LoginCode ") + sCode.GetBuffer()));
    // Without their stubs the echoes go nowhere.
    m_reports.Clear();
    // Both echo words need a running stub, so with none they neither send nor report.
    kStage.ProcessConsoleCommand("echotosm");
    kStage.ProcessConsoleCommand("echotorg");
    EXPECT_EQ(0u, m_reports.Count());
}

// ---------------------------------------------------------------- the road

namespace
{
// The object type matches the "dumpobj 246" console lines. kInstance and kRegionID are what the
// scripted region announces and the stage should adopt.
const int kMapType = 250, kObjType = 246, kInstance = 12, kRegionID = 4;

class ClientRoadTest : public RoadTest
{
protected:
    // Order matters: the manager comes first because the gamebase, region and community link to
    // its server port. The login server is told the manager's client port.
    void SetUp() override
    {
        RoadTest::SetUp();
        m_pManager = AddServer<ServerManager>();
        m_pGamebase = LinkServer<Gamebase>(m_pManager->ServerPort());
        m_pRegion = LinkServer<Region>(m_pManager->ServerPort(), kRegionServerID, kInstance, kRegionID);
        m_pCommunity = LinkServer<Community>(m_pManager->ServerPort());
        m_pLogin = AddServer<MasterLogin>(m_pManager->ClientPort());
    }
    void TearDown() override
    {
        // Client entity systems are cleared while the region-side map and objects still exist. A
        // stage that handed its systems away has none, hence the null test and void().
        for (auto& pStage : m_kStages)
            pStage->GetEntitySystem() ? pStage->GetEntitySystem()->Clear() : void();
        // The objects go before the map, which holds containers keyed to them. Servers and stages
        // are torn down last, by the base fixture.
        m_kObjects.clear();
        m_pMap.reset();
        RoadTest::TearDown();
    }
    // A server linked to the manager under the next id of the manager's.
    template <class T, class... Args> T* LinkServer(Args&&... args)
    {
        T* pServer = AddServer<T>(std::forward<Args>(args)...);
        // A failed wait is recorded, but the server is still returned so SetUp can go on.
        EXPECT_TRUE(RoundsUntil([pServer] { return pServer->IsLinked(); }));
        return pServer;
    }
    // A stage that logs in, as the login feature starts it.
    Stage* LogIn()
    {
        // The stage connects toward the login server's port. The listener counts the maps that
        // become connected in its entity system.
        Stage* pStage = AddStage(m_pLogin->Port());
        pStage->GetEntitySystem()->SetListener(&m_kListener);
        EXPECT_TRUE(pStage->GetMasterLoginConnection()->Go(false, false, true, true));
        return pStage;
    }
    // True once the reports hold the line logged when every connection of the stage is ready.
    bool AllReady() const { return Reported(m_reports, kAllReady); }

    // The region's scene: a map listing two objects, announced to the client.
    void AnnounceScene()
    {
        m_pMap = std::make_unique<VSvGameMapEntity>();
        m_pMap->SetSyncSystem(m_pRegion->GetSyncSystem());
        m_pMap->SetEntityType(kMapType);
        // Registered under id 1 to match m_iMapID in the create message below.
        m_pMap->Register(1);
        for (int i = 1; i <= 2; ++i)
        {
            auto pObj = std::make_unique<TypedGameEntity>(kObjType);
            pObj->SetSyncSystem(m_pRegion->GetSyncSystem());
            pObj->Register(i);
            // Each object is listed in the map under the same key it was registered with, so the
            // client can resolve both objects.
            m_pMap->InsertContainer(EntityKey(kObjType, i),
                                    new VSvGameMeContainer(EntityKey(kObjType, i), kObjType));
            m_kObjects.push_back(std::move(pObj));
        }
        VSvScMsgCreateMap kCreate;
        kCreate.m_iMapType = kMapType;
        kCreate.m_iMapID = 1;
        // Sent over the region's client stub. The client's entity system then builds the map and
        // its two objects.
        ASSERT_TRUE(m_pRegion->ClientStub()->SendMsg(&kCreate, true));
    }
    bool SceneConnected(Stage* pStage) const
    {
        VSvCtEntitySystem* pSystem = pStage->GetEntitySystem();
        // Requires exactly two objects, both connected. A partial scene keeps RoundsUntil waiting.
        if (pSystem->GetObjEntityCount() != 2)
            return false;
        for (int i = 1; i <= 2; ++i)
        {
            VSvGameObjEntity* p = pSystem->FindObjEntity(kObjType, i);
            if (!p || p->GetConnectionState() != CON_STATE_CONNECTED)
                return false;
        }
        return true;
    }

    ServerManager* m_pManager = nullptr;
    Gamebase* m_pGamebase = nullptr;
    Region* m_pRegion = nullptr;
    Community* m_pCommunity = nullptr;
    MasterLogin* m_pLogin = nullptr;
    SceneListener m_kListener;
    std::unique_ptr<VSvGameMapEntity> m_pMap;
    std::vector<std::unique_ptr<TypedGameEntity>> m_kObjects;
};
} // namespace

TEST_F(ClientRoadTest, TheStageWalksTheWholeRoadToPlay)
{
    Stage* pStage = LogIn();
    ASSERT_TRUE(RoundsUntil([this] { return AllReady(); }));

    // Master login: the account, and the stub under id 1.
    EXPECT_EQ(kAccountID, pStage->GetAccountID());
    // The first stub the stage gets is the master-login one, so it has id 1.
    EXPECT_EQ(1, pStage->GetMasterLoginStub()->StubID());
    // Server manager: named with the account and the code of its address.
    const Arrival kToManager = m_pManager->LastIdentity();
    EXPECT_EQ(kAccountID, kToManager.iID);
    EXPECT_EQ(0, kToManager.iSubID);
    // The manager sees the code that came with its address from the login server.
    EXPECT_EQ(kLoginCodeOfManager, kToManager.iLoginCode);
    EXPECT_EQ(kServerManagerID, pStage->GetServerManagerStub()->StubID());
    EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, pStage->GetServerManagerStub()->StubState());
    // Gamebase through the relay: its id from the manager's identity.
    EXPECT_EQ(kGamebaseID, pStage->GetGamebaseID());
    EXPECT_EQ(kGamebaseID, pStage->GetGamebaseStub()->StubID());
    const Arrival kToGamebase = m_pGamebase->LastIdentity();
    EXPECT_EQ(VSV_VIR_CLIENT_STUB, kToGamebase.iStubType);
    EXPECT_EQ(kAccountID, kToGamebase.iID);
    // Through the relay, the gamebase sees a client-type identity whose sub id is the server
    // manager's id.
    EXPECT_EQ(kServerManagerID, kToGamebase.iSubID);
    EXPECT_EQ(kLoginCodeOfManager, kToGamebase.iLoginCode);
    // Region: the client id and code of the region's address.
    EXPECT_EQ(kClientID, pStage->GetClientID());
    // The stage's login code ends as the region's code, replacing the manager's code.
    EXPECT_EQ(kLoginCodeOfRegion, pStage->GetLoginCode());
    const Arrival kToRegion = m_pRegion->LastIdentity();
    EXPECT_EQ(kClientID, kToRegion.iID);
    EXPECT_EQ(0, kToRegion.iSubID);
    EXPECT_EQ(kLoginCodeOfRegion, kToRegion.iLoginCode);
    EXPECT_EQ(kInstance, pStage->GetRegionInstanceID());
    EXPECT_EQ(kRegionID, pStage->GetRegionID());
    EXPECT_EQ(kInstance, pStage->GetRegionStub()->StubID());
    // m_kRegions lists each region the stage entered, in order, so a single entry means one region
    // so far.
    EXPECT_EQ(std::vector<int>{kRegionID}, pStage->m_kRegions);
    EXPECT_EQ(1, m_pRegion->Count(ID_OF_VSvMsgStageReady));
    EXPECT_TRUE(Reported(m_reports, "Get Scene information Name:Garden, ID:4, File:garden.scn"));
    EXPECT_TRUE(Reported(m_reports, "Client(55) to Region"));
    // Community: the client id alone.
    ASSERT_TRUE(RoundsUntil([this] { return m_pCommunity->Count(ID_OF_VSvMsgIdentityInfo) == 1; }));
    EXPECT_EQ(kClientID, m_pCommunity->LastIdentity().iID);
    EXPECT_EQ(0, m_pCommunity->LastIdentity().iLoginCode);
    // Every connection's notice reached the stage.
    const std::set<int> kConnected(pStage->m_kConnected.begin(), pStage->m_kConnected.end());
    EXPECT_EQ(
        (std::set<int>{VSV_MASTER_LOGIN_SERVER_STUB, VSV_SERVER_MANAGER_STUB, VSV_VIR_GAMEBASE_SERVER_STUB,
                       VSV_VIR_REGION_STUB, VSV_VIR_COMMUNITY_SERVER_STUB}),
        kConnected);

    // The region's scene reaches the client's entity system.
    AnnounceScene();
    ASSERT_TRUE(RoundsUntil([&] { return SceneConnected(pStage); }));
    EXPECT_EQ(1, m_kListener.m_iMapsConnected);
    m_reports.Clear();
    // An existing object with a valid id logs its line. The calls below log nothing: an extra
    // argument, a missing id, and id 3, which was never created.
    pStage->ProcessConsoleCommand("dumpobj 246 2");
    EXPECT_TRUE(Reported(m_reports, ":2, DLv 100"));
    m_reports.Clear();
    for (const char* pcLine : {"dumpobj 246 2 0", "dumpobj 246", "dumpobj 246 3"})
        pStage->ProcessConsoleCommand(pcLine);
    EXPECT_EQ(0u, m_reports.Count());
    pStage->ProcessConsoleCommand("st");
    TUtString sStatus;
    // The same three ten-wide columns as the header: instance, then player and NPC counts from the
    // entity system.
    sStatus.Format("%10d%10d%10d", kInstance, pStage->GetEntitySystem()->CountPlayerEntities(),
                   pStage->GetEntitySystem()->CountNpcEntities());
    EXPECT_TRUE(Reported(m_reports, sStatus.GetBuffer()));
}

TEST_F(ClientRoadTest, OnlyTheNewestManagerAddressIsConnected)
{
    // A second manager that the login server names first. The fixture's own manager comes second.
    ServerManager* pOld = AddServer<ServerManager>();
    // The login names the old manager first, then the road's.
    m_pLogin->m_iSecondManagerPort = m_pLogin->m_iManagerPort;
    m_pLogin->m_iManagerPort = pOld->ClientPort();
    Stage* pStage = LogIn();
    ASSERT_TRUE(RoundsUntil([this] { return AllReady(); }));
    // The old manager never held a running client connection and never received an identity.
    EXPECT_EQ(0, pOld->m_kForClients.GetAcceptorManager(false)->GetRunningCount());
    EXPECT_EQ(0, pOld->Count(ID_OF_VSvMsgIdentityInfo));
    // The connected manager saw the later address's code, one above kLoginCodeOfManager.
    EXPECT_EQ(kLoginCodeOfManager + 1, m_pManager->LastIdentity().iLoginCode);
    // The first connect attempt was stopped, so one stub remains.
    EXPECT_EQ(1, pStage->GetServerManagerConnection()->GetConnectorManager(false)->GetStubCount());
}

TEST_F(ClientRoadTest, BadIdentitiesAreRefusedWithReasonZero)
{
    struct Case
    {
        const char* pcWhat;
        int iManagerID;
        int iNamedClient;
        bool bRegionRefused;
    };
    // One case has the manager present the wrong own id, 20. The other has the region name a
    // different client. The side that refuses differs between the two.
    const Case kCases[] = {
        {"server manager 20", 20, kClientID, false},
        {"another client", kServerManagerID, kClientID + 1, true},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pManager->m_iOwnID = c.iManagerID;
        m_pRegion->m_iNamedClient = c.iNamedClient;
        // The two branches of the conditional are different types, so one is cast to the common
        // base.
        Server* pRefused = c.bRegionRefused ? static_cast<Server*>(m_pRegion) : m_pManager;
        pRefused->m_kDisconnectReasons.clear();
        Stage* pStage = LogIn();
        ASSERT_TRUE(RoundsUntil([&] { return !pRefused->m_kDisconnectReasons.empty(); }));
        // Exactly one disconnect, with reason 0.
        EXPECT_EQ(std::vector<int>{0}, pRefused->m_kDisconnectReasons);
        EXPECT_TRUE(Reported(m_reports, "refused"));
        EXPECT_FALSE(AllReady());
        EXPECT_EQ(0, pStage->GetRegionInstanceID());
        // The stage is dropped and a few rounds let the refused connection settle before the next
        // case reuses the same servers.
        DropStage(pStage);
        for (int i = 0; i < 5; ++i)
            Round();
        m_reports.Clear();
    }
}

TEST_F(ClientRoadTest, ASecondRegionAddressMovesTheClientToThatRegion)
{
    Region* pNext =
        LinkServer<Region>(m_pManager->ServerPort(), kSecondRegionServerID, kInstance + 1, kRegionID + 1);
    Stage* pStage = LogIn();
    ASSERT_TRUE(RoundsUntil([this] { return AllReady(); }));
    TDsStub* pOldStub = pStage->GetRegionStub();
    m_reports.Clear();

    m_pGamebase->SendRegionAddress(m_pGamebase->ClientStub(), kSecondRegionServerID);
    // The test first waits for translation to start, then for the instance to switch. By then
    // translation has ended again.
    ASSERT_TRUE(RoundsUntil([&] { return pStage->IsRegionTranslating() == 1; }));
    ASSERT_TRUE(RoundsUntil([&] { return pStage->GetRegionInstanceID() == kInstance + 1; }));
    EXPECT_EQ(0, pStage->IsRegionTranslating());
    EXPECT_EQ(kRegionID + 1, pStage->GetRegionID());
    EXPECT_TRUE(Reported(m_reports, "Disconnect Region on Translating"));
    // During a switch the old region's disconnect is logged as translating, not as a plain known
    // disconnect.
    EXPECT_FALSE(Reported(m_reports, "Disconnect Region known"));
    // Only the new address: one region stub, and the old region saw one client.
    ASSERT_TRUE(RoundsUntil(
        [&] { return pStage->GetRegionConnection()->GetConnectorManager(false)->GetLocalCount() == 1; }));
    EXPECT_NE(pOldStub, pStage->GetRegionStub());
    // The old region still counts one identity, so the client did not reconnect to it.
    EXPECT_EQ(1, m_pRegion->Count(ID_OF_VSvMsgIdentityInfo));
    EXPECT_EQ(1, pNext->Count(ID_OF_VSvMsgIdentityInfo));
    EXPECT_EQ(std::vector<int>({kRegionID, kRegionID + 1}), pStage->m_kRegions);
    ASSERT_TRUE(RoundsUntil([&] { return pNext->Count(ID_OF_VSvMsgStageReady) == 1; }));
}

TEST_F(ClientRoadTest, TheGamebaseEchoPacesTheWorldClock)
{
    Stage* pStage = LogIn();
    ASSERT_TRUE(RoundsUntil([this] { return AllReady(); }));
    const int iEchoesBefore = m_pGamebase->Count(ID_OF_VSvMsgEcho);
    // Just short of the period nothing goes; the step that reaches it sends one.
    Round(299.0f);
    Round(0.5f);
    EXPECT_EQ(iEchoesBefore, m_pGamebase->Count(ID_OF_VSvMsgEcho));
    Round(0.5f);
    ASSERT_TRUE(RoundsUntil([&] { return !pStage->m_kEchoes.empty(); }));
    EXPECT_EQ(iEchoesBefore + 1, m_pGamebase->Count(ID_OF_VSvMsgEcho));
    // m_kEchoes records the stub type of each echo that came home, here only the gamebase.
    EXPECT_EQ(std::vector<int>{VSV_VIR_GAMEBASE_SERVER_STUB}, pStage->m_kEchoes);
    const uint32_t uEchoMs = VSvStub::GetVSvStub(pStage->GetGamebaseStub())->GetEchoTime();
    EXPECT_GT(uEchoMs, 0u);
    // The echo time is kept in milliseconds and the clock in seconds: 40 ms would give 0.04.
    EXPECT_FLOAT_EQ(float(uEchoMs / 1000.0), m_kTime.GetLastEchoTime());

    // The world time: the server's plus half the echo for the transit.
    VSvMsgGameWorldTime kTime;
    kTime.m_iWorldTime = 5000000;
    ASSERT_TRUE(m_pGamebase->ClientStub()->SendMsg(&kTime, true));
    ASSERT_TRUE(RoundsUntil([&] { return m_kTime.GetWorldTime() >= 5000000; }));
    // The added transit must stay below 600000 above the sent value.
    EXPECT_LT(m_kTime.GetWorldTime(), uint64_t(5000000 + 10000 * 60));
}

TEST_F(ClientRoadTest, AnEchoThatDidNotStartHereLeavesTheClocksAlone)
{
    Stage* pStage = LogIn();
    ASSERT_TRUE(RoundsUntil([this] { return AllReady(); }));
    TDsStub* pGamebaseStub = pStage->GetGamebaseStub();
    // The server's own probes, sent with its clock 40 minutes away from ours:
    // read as our echo coming home, half of that would go into the world time.
    for (int iBounces : {0, -3})
    {
        VSvMsgEcho kEcho;
        // Stamped 2400000 ms, that is 40 minutes, before the local clock. The unsigned subtraction
        // wraps into int32 as the message field expects.
        kEcho.m_iSendTime = int32_t(VSvMsgEcho::ClockMilliseconds() - 2400000u);
        kEcho.m_iBounces = iBounces;
        kEcho.m_sText = "server probe";
        ASSERT_TRUE(m_pGamebase->ClientStub()->SendMsg(&kEcho, true));
        // The exact drop line names the bounce count, the stub name and the stub id, so each probe
        // is matched individually.
        const std::string sLine = "echo with " + std::to_string(iBounces) + " bounces from " +
                                  pGamebaseStub->GetStubName() + "#" +
                                  std::to_string(pGamebaseStub->StubID()) + " dropped";
        ASSERT_TRUE(RoundsUntil([&] { return Reported(m_reports, sLine); })) << iBounces;
    }
    EXPECT_TRUE(pStage->m_kEchoes.empty());
    // No echo time is recorded on the clock or the stub, and the probe's text produces no
    // echo-time report.
    EXPECT_EQ(0.0f, m_kTime.GetLastEchoTime());
    EXPECT_EQ(0u, VSvStub::GetVSvStub(pGamebaseStub)->GetEchoTime());
    EXPECT_FALSE(Reported(m_reports, "server probe Echo Time"));

    // The world time is the server's, with no transit added.
    VSvMsgGameWorldTime kTime;
    kTime.m_iWorldTime = 5000000;
    ASSERT_TRUE(m_pGamebase->ClientStub()->SendMsg(&kTime, true));
    ASSERT_TRUE(RoundsUntil([&] { return m_kTime.GetWorldTime() >= 5000000; }));
    // Only a minute of ticks is allowed above the sent value, since no transit is added.
    EXPECT_LT(m_kTime.GetWorldTime(), uint64_t(5000000 + VSvTimeManager::TICKS_PER_SECOND * 60));
}

TEST_F(ClientRoadTest, TheNextStageTakesEverythingOver)
{
    Stage* pFirst = LogIn();
    ASSERT_TRUE(RoundsUntil([this] { return AllReady(); }));
    AnnounceScene();
    ASSERT_TRUE(RoundsUntil([&] { return SceneConnected(pFirst); }));
    TDsStub* pRegionStub = pFirst->GetRegionStub();
    TDsStub* pGamebaseStub = pFirst->GetGamebaseStub();
    TDsStub* pCommunityStub = pFirst->GetCommunityStub();
    TDsStub* pManagerStub = pFirst->GetServerManagerStub();
    VSvCtEntitySystem* pEntities = pFirst->GetEntitySystem();
    const int iLoginCode = pFirst->GetLoginCode();
    auto* pConnections = pFirst->GetServerManagerConnection();

    Stage* pNext = AddStage(m_pLogin->Port());
    // Enter moves connections, stubs, systems and ids from the first stage into pNext.
    pNext->Enter(pFirst);
    EXPECT_EQ(pConnections, pNext->GetServerManagerConnection());
    EXPECT_EQ(pEntities, pNext->GetEntitySystem());
    EXPECT_EQ(pEntities, pNext->FindSystem(VSV_ENTITY_SYSTEM_ID));
    // The entity system's message factory entries move too, so a create-map message can still be
    // decoded.
    EXPECT_NE(nullptr, pNext->GetMsgFactory()->FindEntry(
                           TDsMakeMsgKey(VSV_ENTITY_SYSTEM_ID, ID_OF_VSvScMsgCreateMap)));
    EXPECT_EQ(pRegionStub, pNext->GetRegionStub());
    EXPECT_EQ(pGamebaseStub, pNext->GetGamebaseStub());
    EXPECT_EQ(pCommunityStub, pNext->GetCommunityStub());
    EXPECT_EQ(pManagerStub, pNext->GetServerManagerStub());
    for (int iType : {VSV_SERVER_MANAGER_STUB, VSV_MASTER_LOGIN_SERVER_STUB, VSV_VIR_GAMEBASE_SERVER_STUB,
                      VSV_VIR_REGION_STUB, VSV_VIR_COMMUNITY_SERVER_STUB})
    {
        EXPECT_NE(nullptr, pNext->FindStubManager(iType)) << iType;
        EXPECT_EQ(nullptr, pFirst->FindStubManager(iType)) << iType;
        // Each stub manager now delivers its messages to the new stage.
        EXPECT_EQ(pNext, pNext->FindStubManager(iType)->GetMsgReceiver()) << iType;
    }
    // Routes to the servers it talks to, answered through the server manager.
    for (TDsStub* pStub : {pRegionStub, pGamebaseStub, pCommunityStub})
    {
        // Region, gamebase and community stubs are virtual stubs, so their peer address identifies
        // the route.
        const TDsRouteIdentifyInfo kServer(static_cast<TDsVirStub*>(pStub)->GetPeerAddress());
        // The router dump must list each server's route.
        EXPECT_NE(std::string::npos,
                  std::string(pNext->GetRouterSystem()->Dump(kServer.UseInner(), false).GetBuffer())
                      .find(kServer.ToString().GetBuffer()));
        // The router dump must list each server's route, and lookups for it must resolve to the
        // manager stub.
        EXPECT_TRUE(RoundsUntil(
            [&] { return pNext->GetRouterSystem()->FindRouteInterface(kServer) == pManagerStub; }));
    }
    EXPECT_EQ(kAccountID, pNext->GetAccountID());
    EXPECT_EQ(kClientID, pNext->GetClientID());
    EXPECT_EQ(iLoginCode, pNext->GetLoginCode());
    EXPECT_EQ(kGamebaseID, pNext->GetGamebaseID());
    EXPECT_EQ(kInstance, pNext->GetRegionInstanceID());
    EXPECT_EQ(kRegionID, pNext->GetRegionID());
    // The first stage holds nothing of it any longer.
    EXPECT_EQ(nullptr, pFirst->GetServerManagerConnection());
    EXPECT_EQ(nullptr, pFirst->GetMasterLoginConnection());
    EXPECT_EQ(nullptr, pFirst->GetGamebaseConnection());
    EXPECT_EQ(nullptr, pFirst->GetRegionConnection());
    EXPECT_EQ(nullptr, pFirst->GetCommunityConnection());
    EXPECT_EQ(nullptr, pFirst->GetEntitySystem());
    EXPECT_EQ(nullptr, pFirst->FindSystem(VSV_ENTITY_SYSTEM_ID));

    // Dropping the first stage must leave the moved stubs running.
    DropStage(pFirst);
    for (int i = 0; i < 5; ++i)
        Round();
    for (TDsStub* pStub : {pRegionStub, pGamebaseStub, pManagerStub})
        EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, pStub->StubState());
    // A fresh echo through the moved gamebase stub comes home to pNext, so messages reach the new
    // stage.
    ASSERT_TRUE(pNext->SendEcho(pNext->GetGamebaseStub(), 2, "after the switch"));
    ASSERT_TRUE(RoundsUntil([&] { return !pNext->m_kEchoes.empty(); }));
    EXPECT_EQ(VSV_VIR_GAMEBASE_SERVER_STUB, pNext->m_kEchoes.front());

    // The entities still name the first stage's sync system, gone with it:
    // deleting them must not reach it.
    EXPECT_EQ(2, pEntities->GetObjEntityCount());
    // The objects are deleted while their sync system belongs to a stage that no longer exists.
    pEntities->Clear();
    EXPECT_EQ(0, pEntities->GetObjEntityCount());
}

TEST_F(ClientRoadTest, ConsoleEchoesAndBufferedMessagesReachTheirServers)
{
    Stage* pStage = LogIn();
    // Kept while the region's stub does not run.
    VSvMsgClientReady kReady;
    // Queued for the region stub of instance kInstance. The message stays buffered while that stub
    // is not running.
    pStage->AddBufferedMessage(VSV_VIR_REGION_STUB, kInstance, kReady);
    pStage->SendBufferedMessages();
    EXPECT_EQ(1, pStage->GetBufferedMessageCount());
    ASSERT_TRUE(RoundsUntil([this] { return AllReady(); }));
    // Once all connections are ready, the queued message is sent and the buffer empties.
    pStage->SendBufferedMessages();
    EXPECT_EQ(0, pStage->GetBufferedMessageCount());
    ASSERT_TRUE(RoundsUntil([this] { return m_pRegion->Count(ID_OF_VSvMsgClientReady) == 1; }));

    pStage->ProcessConsoleCommand("echotosm");
    pStage->ProcessConsoleCommand("echotorg");
    // The two echoes may return in either order, so they are compared as a set.
    ASSERT_TRUE(RoundsUntil([&] { return pStage->m_kEchoes.size() == 2; }));
    EXPECT_EQ((std::set<int>{VSV_SERVER_MANAGER_STUB, VSV_VIR_REGION_STUB}),
              std::set<int>(pStage->m_kEchoes.begin(), pStage->m_kEchoes.end()));
    // Only the gamebase's echo sets the world clock's transit time.
    EXPECT_EQ(0.0f, m_kTime.GetLastEchoTime());
}
