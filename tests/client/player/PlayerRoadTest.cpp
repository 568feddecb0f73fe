// The player model against the local platform server in this process, over
// 127.0.0.1: a lobby-like stage walks the connect road and takes the player
// data; a region-like stage takes its connections over and gets the region's
// player entities, the own one connected at levels 80 and 60 as the main
// player, every other at 40 and 20. The server's player objects are the
// owners; what is set on them reaches the client's players element by element.
#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"

#include "PlayerTestSupport.h"
#include "Server.h"

#include "Client/VSvCtClient.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Sync/TScBase.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platformserver;

namespace
{
const char* const kScenario = "SERVERMANAGERID = 3;\n"
                              "GAMEBASEID = 9;\n"
                              "COMMUNITYID = 4;\n"
                              "ACCOUNTS = alice, 1001;\n"
                              "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                              "PLAYERS = 5, 1001, \"Bob\", 12, 1, 3, 2, 500, 70, 9,\n"
                              "          7, 0, \"Ann\", 150, 2, 0, 0, 10, 0, 0;\n";

void PointAtMasterLogin(VSvCtClient& kStage, int iPort)
{
    kStage.GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
    TUtString sPort;
    sPort.Format("%d", iPort);
    kStage.GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", sPort);
}

// The lobby's part: the player centre, and no region of its own.
class LobbyStage : public ClientTest::RecordingLobbyStage
{
public:
    explicit LobbyStage(int iPort)
    {
        PointAtMasterLogin(*this, iPort);
        RegisterSystem(&m_kCenter);
    }
    ~LobbyStage() override { UnregisterSystem(&m_kCenter); }
    void Step(int iCount, float fDt)
    {
        RunSystems(iCount, fDt);
        OnSyncTimer(GetSyncTimer(), 1, fDt);
    }

    Nx::CtPlayerCenter m_kCenter;
};

// The region's part: every entity a net entity, player entities the player
// system's players.
class PlayerRegionStage : public ClientTest::RecordingRegionStage, public VSvCtEntityEvent
{
public:
    PlayerRegionStage(std::vector<std::string>& kCalls, int iPort) : RecordingRegionStage(kCalls)
    {
        PointAtMasterLogin(*this, iPort);
        RegisterSystem(&m_kPlayers);
    }
    ~PlayerRegionStage() override
    {
        if (GetEntitySystem())
            GetEntitySystem()->Clear();
        UnregisterSystem(&m_kPlayers);
    }
    void Step(int iCount, float fDt)
    {
        RunSystems(iCount, fDt);
        OnSyncTimer(GetSyncTimer(), 1, fDt);
    }
    // What the stage switch does: the connections and the own player id come over.
    void TakeOver(LobbyStage& kLobby)
    {
        Enter(&kLobby);
        GetEntitySystem()->SetListener(this);
        SendStageReady();
    }

    VSvGameObjEntity* CreateGameEntity(int iEntityType, int /*iContainerKey*/) override
    {
        return new Nx::NetEntity(iEntityType);
    }
    void OnObjEntityConnecting(VSvGameObjEntity* pEntity) override
    {
        const bool bOwn = bUploadAll || (pEntity->SyncTypeID() & 0xFFFFFF) == GetPlayerID();
        pEntity->SetSyncLevels(bOwn ? 80 : 40, bOwn ? 60 : 20);
        m_kLevels[pEntity->SyncTypeID() & 0xFFFFFF] = {pEntity->GetDownloadLevel(),
                                                       pEntity->GetUploadLevel()};
    }
    void OnObjEntityConnected(VSvGameObjEntity* pEntity) override
    {
        if (pEntity->GetEntityType() == Nx::PLAYER_ENTITY_TYPE)
            m_kPlayers.OnCreate(static_cast<Nx::NetEntity*>(pEntity));
    }
    void OnObjEntityRemoved(VSvGameObjEntity* pEntity) override
    {
        m_kPlayers.OnDestroy(dynamic_cast<Nx::NetEntity*>(pEntity));
    }

    Nx::CtPlayerSystem m_kPlayers;
    std::map<int, std::pair<int, int>> m_kLevels;
    // Asks the own player's levels for every entity.
    bool bUploadAll = false;
};

typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

class PlayerRoadTest : public RoadFixture
{
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        delete Nx::gLobbyMainPlayer;
        Nx::gLobbyMainPlayer = nullptr;
        std::string sError;
        ASSERT_TRUE(ParseScenario(kScenario, "players.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }
    void DropPeers() override
    {
        m_kHost.pStage = nullptr;
        m_pRegion.reset();
        m_pLobby.reset();
    }
    void StepPeers(float fDt) override
    {
        if (m_pLobby)
            m_pLobby->Step(m_iCount, fDt);
        if (m_pRegion)
            m_pRegion->Step(m_iCount, fDt);
    }

    // Login to the region's entities: the lobby until the player data and
    // the region's identity, then the region stage.
    void WalkToTheRegion(bool bUploadAll = false, int iPlayers = 2)
    {
        m_pLobby = std::make_unique<LobbyStage>(m_pServer->GetMasterLoginPort());
        ASSERT_TRUE(m_pLobby->Initialize());
        ASSERT_TRUE(m_pLobby->GetMasterLoginConnection()->Go(false, false, true, true));
        ASSERT_TRUE(
            RoundsUntil([this] { return m_pLobby->iUpdates == 1 && m_pLobby->GetRegionInstanceID() != 0; }));
        m_pRegion = std::make_unique<PlayerRegionStage>(m_kCalls, m_pServer->GetMasterLoginPort());
        ASSERT_TRUE(m_pRegion->Initialize());
        m_pRegion->bUploadAll = bUploadAll;
        m_pRegion->TakeOver(*m_pLobby);
        m_pLobby.reset();
        // The region stage is the client's current stage now.
        m_kHost.pStage = m_pRegion.get();
        ASSERT_TRUE(
            RoundsUntil([this, iPlayers] { return m_pRegion->m_kPlayers.GetPlayerCount() == iPlayers; }));
    }

    ClientTest::RecordingHost m_kHost;
    std::vector<std::string> m_kCalls;
    std::unique_ptr<LobbyStage> m_pLobby;
    std::unique_ptr<PlayerRegionStage> m_pRegion;
};
} // namespace

TEST_F(PlayerRoadTest, TheOwnPlayerEntityBecomesTheMainPlayer)
{
    m_pLobby = std::make_unique<LobbyStage>(m_pServer->GetMasterLoginPort());
    ASSERT_TRUE(m_pLobby->Initialize());
    ASSERT_TRUE(m_pLobby->GetMasterLoginConnection()->Go(false, false, true, true));
    ASSERT_TRUE(RoundsUntil([this] { return m_pLobby->iUpdates == 1; }));
    // The player data of alice's player.
    ASSERT_NE(Nx::gLobbyMainPlayer, nullptr);
    std::string sName;
    Nx::gLobbyMainPlayer->GetPlayerName(sName);
    EXPECT_EQ(sName, "Bob");
    EXPECT_EQ(Nx::gLobbyMainPlayer->GetPlayerID(), 5);
    EXPECT_EQ(Nx::gLobbyMainPlayer->GetLevel(), 12);
    EXPECT_EQ(Nx::gLobbyMainPlayer->GetGender(), 1);
    EXPECT_EQ(Nx::gLobbyMainPlayer->GetMoney(), 500);
    EXPECT_EQ(Nx::gLobbyMainPlayer->GetGameMoney(), 70);
    EXPECT_EQ(m_pLobby->GetPlayerID(), 5);
    m_pLobby.reset();

    WalkToTheRegion();
    Nx::CtPlayerSystem& kPlayers = m_pRegion->m_kPlayers;
    Nx::CtMainPlayer* pMain = kPlayers.GetMainPlayer();
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(pMain, kPlayers.GetPlayer(5));
    pMain->GetPlayerName(sName);
    EXPECT_EQ(sName, "Bob");
    EXPECT_EQ(pMain->GetAccountID(), 1001);
    EXPECT_EQ(pMain->GetPlayerID(), 5);
    EXPECT_EQ(pMain->GetLevel(), 12);
    EXPECT_EQ(pMain->getJob(), 3);
    EXPECT_EQ(pMain->GetGMRight(), 2);
    EXPECT_EQ(pMain->GetMoney(), 500);
    EXPECT_EQ(pMain->GetGameMoney(), 70);
    EXPECT_EQ(pMain->GetMatchID(), 9);
    EXPECT_EQ(pMain->GetUID(), (1 << 24) | 5);
    EXPECT_TRUE(pMain->IsOnline());
    Nx::CtPlayer* pOther = kPlayers.GetPlayer(7);
    ASSERT_NE(pOther, nullptr);
    EXPECT_EQ(dynamic_cast<Nx::CtMainPlayer*>(pOther), nullptr);
    pOther->GetPlayerName(sName);
    EXPECT_EQ(sName, "Ann");
    // The server's object clamps as the client's entity does.
    EXPECT_EQ(pOther->GetLevel(), 99);
    EXPECT_EQ(m_pRegion->m_kLevels[5], std::make_pair(80, 60));
    EXPECT_EQ(m_pRegion->m_kLevels[7], std::make_pair(40, 20));
    EXPECT_EQ(m_pServer->GetRegion(0).GetRefusalCount(), 0);
}

TEST_F(PlayerRoadTest, EveryElementSetOnTheOwnerReachesThePlayerOnce)
{
    WalkToTheRegion();
    ServerPlayerObject* pOwner = m_pServer->GetRegion(0).FindPlayer(5);
    ASSERT_NE(pOwner, nullptr);
    ASSERT_TRUE(RoundsUntil([this] { return m_pRegion->m_kPlayers.GetMainPlayer() != nullptr; }));
    for (int i = 0; i < 10; ++i)
        Round();
    m_pRegion->changes.clear();

    // Each element of the list but the entity type gets a value it did not
    // hold, inside its range.
    std::map<int, int> kSet;
    for (const Nx::PlayerElement& kRow : Nx::kPlayerElements)
    {
        if (kRow.iIndex == Nx::PLAYER_INDEX_ENTITY_TYPE || kRow.bText)
            continue;
        int iValue = kRow.bRanged ? kRow.iMax : 100000 + kRow.iIndex;
        if (iValue == kRow.iInitial || (kRow.iIndex == Nx::PLAYER_INDEX_LEVEL && iValue == 12))
            iValue = kRow.iMin;
        kSet[kRow.iIndex] = iValue;
    }
    pOwner->SetElement3(kSet[Nx::PLAYER_INDEX_BASE_VALUE]);
    pOwner->SetPlayer(kSet[Nx::PLAYER_INDEX_ACCOUNT_ID]);
    for (const auto& kItem : kSet)
        if (kItem.first > Nx::PLAYER_INDEX_ACCOUNT_ID)
            pOwner->SetInt(kItem.first, kItem.second);
    pOwner->SetName("Bobby");
    ASSERT_TRUE(RoundsUntil([this] { return m_pRegion->changes.size() >= 77u; }));
    for (int i = 0; i < 10; ++i)
        Round();

    Nx::CtMainPlayer* pMain = m_pRegion->m_kPlayers.GetMainPlayer();
    Nx::NetEntity* pEntity = pMain->GetNetEntity();
    std::map<int, int> kSeen;
    for (const ClientTest::PlayerChange& kChange : m_pRegion->changes)
    {
        EXPECT_EQ(kChange.pPlayer, pMain);
        ++kSeen[kChange.iIndex];
        EXPECT_EQ(kChange.iElementID, Nx::kPlayerElements[size_t(kChange.iIndex)].iElementID)
            << kChange.iIndex;
    }
    ASSERT_EQ(kSeen.size(), 77u);
    for (int iIndex = 1; iIndex < Nx::PLAYER_ELEMENT_COUNT; ++iIndex)
    {
        EXPECT_EQ(kSeen[iIndex], 1) << iIndex;
        if (iIndex == Nx::PLAYER_INDEX_PLAYER_NAME)
            continue;
        auto* pInt = dynamic_cast<TScInteger*>(pEntity->GetElementAt(iIndex));
        ASSERT_NE(pInt, nullptr);
        EXPECT_EQ(pInt->GetValue(), kSet[iIndex]) << iIndex;
    }
    std::string sName;
    pMain->GetPlayerName(sName);
    EXPECT_EQ(sName, "Bobby");
    // Its arrival refreshed the room panels' money, and its two money
    // changes did, once each.
    EXPECT_EQ(m_kHost.calls, (std::vector<std::string>{"money", "money", "money"}));
}

TEST_F(PlayerRoadTest, APlayerThatLeavesTheSceneLeavesThePlayerSystem)
{
    WalkToTheRegion();
    m_kCalls.clear();
    m_pServer->GetRegion(0).GetSceneMap()->EraseContainer((1 << 24) | 7);
    ASSERT_TRUE(RoundsUntil([this] { return m_pRegion->m_kPlayers.GetPlayerCount() == 1; }));
    EXPECT_EQ(m_pRegion->m_kPlayers.GetPlayer(7), nullptr);
    EXPECT_NE(m_pRegion->m_kPlayers.GetMainPlayer(), nullptr);
    EXPECT_EQ(m_kCalls, std::vector<std::string>{"removed:7"});
}

TEST_F(PlayerRoadTest, LevelsDecideWhatTravelsForWhichPlayer)
{
    WalkToTheRegion();
    Nx::CtPlayerSystem& kPlayers = m_pRegion->m_kPlayers;
    Nx::CtPlayer* pOther = kPlayers.GetPlayer(7);
    Nx::CtMainPlayer* pMain = kPlayers.GetMainPlayer();
    ASSERT_NE(pOther, nullptr);
    ASSERT_NE(pMain, nullptr);
    ServerPlayerObject* pOtherOwner = m_pServer->GetRegion(0).FindPlayer(7);
    ServerPlayerObject* pOwnOwner = m_pServer->GetRegion(0).FindPlayer(5);

    // At download level 40 the money (level 75) of another player never comes.
    EXPECT_EQ(pOtherOwner->GetInt(Nx::PLAYER_INDEX_MONEY), 10);
    EXPECT_EQ(pOther->GetMoney(), 0);
    pOtherOwner->SetInt(Nx::PLAYER_INDEX_MONEY, 999);
    pOtherOwner->SetInt(Nx::PLAYER_INDEX_LEVEL, 50);
    ASSERT_TRUE(RoundsUntil([pOther] { return pOther->GetLevel() == 50; }));
    EXPECT_EQ(pOther->GetMoney(), 0);

    // The own player may change its state (level -35) up to the server at
    // upload level 60; another player's proxy, at 20, may not.
    pMain->SetState(5);
    ASSERT_TRUE(RoundsUntil([pOwnOwner] { return pOwnOwner->GetInt(Nx::PLAYER_INDEX_STATE) == 5; }));
    pOther->SetState(6);
    for (int i = 0; i < 20; ++i)
        Round();
    EXPECT_EQ(pOther->GetState(), 0);
    EXPECT_EQ(pOtherOwner->GetInt(Nx::PLAYER_INDEX_STATE), 0);
    // A level the proxy may not change stays the server's.
    pMain->SetLevel(70);
    for (int i = 0; i < 20; ++i)
        Round();
    EXPECT_EQ(pOwnOwner->GetInt(Nx::PLAYER_INDEX_LEVEL), 12);
    EXPECT_EQ(pMain->GetLevel(), 12);
}

TEST_F(PlayerRoadTest, TheServerTakesUploadsOnlyFromTheClientThatPlaysThePlayer)
{
    // Asking to upload into another player's object is refused: it never
    // connects, while the own one does.
    WalkToTheRegion(true, 1);
    for (int i = 0; i < 40; ++i)
        Round();
    EXPECT_EQ(m_pRegion->m_kPlayers.GetPlayerCount(), 1);
    EXPECT_NE(m_pRegion->m_kPlayers.GetMainPlayer(), nullptr);
    EXPECT_EQ(m_pRegion->m_kPlayers.GetPlayer(7), nullptr);
}
