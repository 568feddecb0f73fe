// A whole client in the test process against the local platform server over
// 127.0.0.1: recording engine objects, the sample tables with room 8, the
// login and lobby stages, and the region stage with recording room systems.
// From the lobby, the client enters room 8 and meets its players; its game
// message and match entry reach the server; losing the region, losing the
// gamebase and changing rooms take it where they should; with the room's own
// match system, the main match's score map goes with the region and comes
// back with the next entry; a room absent from the world table is not taken
// and nothing reaches the server.
#include "RoomRoadFixture.h"

#include "stages/CtLoginStage.h"
#include "player/PlayerElements.h"
#include "player/PlayerKinds.h"
#include "features/CtFriendSystem.h"
#include "features/CtItemSystem.h"
#include "features/CtMatchInstance.h"
#include "features/CtMatchScoreMap.h"
#include "features/CtMatchSystem.h"
#include "features/ItemMsg.h"

#include "Matches.h"
#include "Players.h"
#include "Rooms.h"
#include "Server.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStub.h"
#include "EntitySystem/VSvEsEntitySystem.h"

#include "testkit/RoadFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using ClientTest::Calls;

namespace
{
const char* const kRegionPassword = "pw-of-alice";

const char* const kRoadRoomScript = "calls = ''\n"
                                    "function add(s) calls = calls .. s .. ';' end\n"
                                    "function Initialize() add('init ' .. type(_MainMatch)) end\n"
                                    "function Finalize() add('fin') end\n"
                                    "function OnMessage() end\n"
                                    "function OnPlayerEnter(p) add('enter ' .. type(p)) end\n"
                                    "function OnPlayerLeave(id) add('leave ' .. id) end\n"
                                    "function OnPlayerChange(id, e) add('change ' .. id .. ' ' .. e) end\n";

const char* const kLoginScript = "function Initialize() end\n"
                                 "function Finalize() end\n"
                                 "function Update() end\n"
                                 "function OnMessage() end\n"
                                 "function OnLoginFailed(c) end\n";

std::string RegionScenario()
{
    return ClientTest::RoomRoadScenario(kRegionPassword,
                                        ", bob, 1002, \"x\", 1;\n"
                                        "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                        "PLAYERS = 5, 1001, \"Bob\", 12, 1, 0, 0, 500, 70, 8,\n"
                                        "          7, 0, \"Ann\", 3, 2, 0, 0, 10, 0, 0;\n"
                                        "FRIENDS = 1001, 1002;\n"
                                        "ITEMBAGS = 1001, 0, 24;\n"
                                        "ENTERRESULTS = 8, 0, 9, 3;\n");
}

// Every message a client's stub brings to one server application, as
// {system id, message id}; all are passed on. Unregisters itself.
class RegionRoadClientMsgTap : public TDsMsgFilter
{
public:
    explicit RegionRoadClientMsgTap(TDsApp& rApp) : m_rApp(rApp) { m_rApp.RegisterMsgFilter(this); }
    ~RegionRoadClientMsgTap() override { m_rApp.UnregisterMsgFilter(); }
    bool Accept(int iSystemID, int iMsgID, TDsStub* pStub) override
    {
        if (pStub && pStub->GetStubType() == VSV_VIR_CLIENT_STUB)
            m_kSeen.emplace_back(iSystemID, iMsgID);
        return true;
    }
    std::vector<std::pair<int, int>> m_kSeen;

private:
    TDsApp& m_rApp;
};

class RegionRoad : public ClientTest::RoomRoad
{
protected:
    void SetUp() override
    {
        RoomRoad::SetUp();
        SetUpRoom({{8, "rooms/eight.es"}, {9, "rooms/eight.es"}}, {},
                  {{"rooms/eight.es", kRoadRoomScript}, {"ai/login.es", kLoginScript}});
        StartServerAndLoginStage(Scenario(), "region.cfg");
    }
    virtual std::string Scenario() const { return RegionScenario(); }

    // Logged in, the lobby has the player data, and room 8 is entered with
    // both of its players.
    void WalkIntoRoom()
    {
        LogIntoLobby("alice", kRegionPassword, 5);
        m_kCalls.clear();
        m_pClient->EnterRegion(8);
        ASSERT_TRUE(RoundsUntil(
            [this] { return Region() && Region()->GetPlayerSystem()->GetPlayerCount() == 2; }, 600))
            << Dump();
    }
    platformserver::RegionApp& ServerRegion() { return m_pServer->GetRegion(0); }
    // The region drops the client's stub.
    void DropRegion()
    {
        TDsStub* pStub = ServerRegion().FindClient(Region()->GetClientID());
        ASSERT_NE(nullptr, pStub);
        ServerRegion().Refuse(pStub, platformserver::REASON_INVALID, "the test drops the region");
    }
};

// The room's own match system, and a score record of Bob's in app 1, the
// app of room 8's match.
class RegionScoreRoad : public RegionRoad
{
protected:
    RegionScoreRoad() { m_bRealMatch = true; }
    std::string Scenario() const override
    {
        return RegionScenario() + "SCORES = 1001, 1, 500, 20, 10, 6, 3, 0;\n";
    }
    // The main match of the room, once its score map is connected and holds
    // Bob's record.
    Nx::CtMatchInstance* SyncedMainMatch()
    {
        auto* pMatch = Region() ? dynamic_cast<Nx::CtMatchSystem*>(Region()->GetMatchSystem()) : nullptr;
        Nx::CtMatchInstance* pMain = pMatch ? pMatch->GetMain() : nullptr;
        if (pMain == nullptr)
            return nullptr;
        const bool bSynced = RoundsUntil(
            [pMain]
            {
                return pMain->GetScoreMap() &&
                       pMain->GetScoreMap()->GetConnectionState() == CON_STATE_CONNECTED &&
                       pMain->GetScoreItem(5) != nullptr;
            },
            400);
        return bSynced ? pMain : nullptr;
    }
};
} // namespace

TEST_F(RegionRoad, FromTheLobbyTheRoomIsEnteredWithItsPlayers)
{
    WalkIntoRoom();
    Nx::CtRegionStage* pRegion = Region();
    EXPECT_EQ(8, pRegion->GetRegionID());
    EXPECT_EQ(8, m_pClient->GetRegionID());
    // The lobby's progress closed with the server's answer; the region's opened
    // and closed when the identity had built the main match and loaded the
    // script, before the room UI.
    EXPECT_EQ((Calls{"ui progress 2061", "ui close progress", "ui progress 2061", "match build 8 with row",
                     "match scene", "ui close progress", "ui room", "match takes 5", "match refresh",
                     "mail unread"}),
              ClientTest::Only(m_kCalls,
                               {"ui progress 2061", "match", "ui close progress", "ui room", "mail unread"}));
    // The own entity at 80/60, the other at 40/20.
    VSvCtEntitySystem* pEntities = pRegion->GetEntitySystem();
    ASSERT_NE(nullptr, pEntities);
    VSvGameObjEntity* pOwn = pEntities->FindObjEntity(Nx::PLAYER_ENTITY_TYPE, 5);
    VSvGameObjEntity* pOther = pEntities->FindObjEntity(Nx::PLAYER_ENTITY_TYPE, 7);
    ASSERT_NE(nullptr, pOwn);
    ASSERT_NE(nullptr, pOther);
    EXPECT_EQ(80, pOwn->GetDownloadLevel());
    EXPECT_EQ(60, pOwn->GetUploadLevel());
    EXPECT_EQ(40, pOther->GetDownloadLevel());
    EXPECT_EQ(20, pOther->GetUploadLevel());
    // The own player is the main player; the script heard both players.
    ASSERT_NE(nullptr, m_pClient->GetMainPlayer());
    EXPECT_EQ(5, m_pClient->GetMainPlayer()->GetPlayerID());
    EXPECT_EQ("init userdata;enter userdata;enter userdata;", Hooks());
    // The item content and the friend list were asked for.
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            return ServerRegion().GetItems() &&
                   ServerRegion().GetItems()->GetRequestCount(Nx::item::ID_OF_SITEMMSG_REQUEST_ITEMCONTENT) ==
                       1 &&
                   Region()->GetFriendSystem()->GetFriendCount() == 1;
        },
        200));

    // A money change on the server reaches "OnPlayerChange" with its element id.
    platformserver::ServerPlayerObject* pServerBob = ServerRegion().FindPlayer(5);
    ASSERT_NE(nullptr, pServerBob);
    pServerBob->SetInt(Nx::PLAYER_INDEX_MONEY, 777);
    ASSERT_TRUE(RoundsUntil([this] { return Hooks().find("change 5 44;") != std::string::npos; }, 200))
        << Hooks();
    EXPECT_EQ(777, m_pClient->GetMainPlayer()->GetMoney());

    // The room's game message and a match entry reach the region.
    m_pClient->SendMessage("abc", 7);
    m_pClient->EnterMatch(1001);
    const platformserver::MatchRecorder& kMatches = ServerRegion().GetMatches();
    ASSERT_TRUE(RoundsUntil([&] { return kMatches.GetEntries().size() == 1; }, 200));
    ASSERT_EQ(1u, kMatches.GetGameMessages().size());
    const platformserver::GameMessageRecord& kGame = kMatches.GetGameMessages().front();
    EXPECT_EQ(64u, kGame.uBits);
    EXPECT_TRUE(kGame.bRead);
    EXPECT_EQ(0, kGame.iZero);
    EXPECT_EQ(7, kGame.iKind);
    EXPECT_EQ("abc", kGame.sText);
    // The match id came through the typed framing the factory reads.
    EXPECT_EQ(1001, kMatches.GetEntries().front().iMatchID);
    // Nothing of the friend add of the own id reached the community.
    m_pClient->AddFriend(5);
    for (int i = 0; i < 10; ++i)
        Round();
    EXPECT_EQ(1, Region()->GetFriendSystem()->GetFriendCount());
}

TEST_F(RegionRoad, ChangeRegionGoesBackToTheLobbyWhichAsksForTheRoomThreeSecondsLater)
{
    WalkIntoRoom();
    const size_t uEntries = m_pServer->GetGamebase().GetRooms().GetEntries().size();
    m_kCalls.clear();
    EXPECT_TRUE(m_pClient->ChangeRegion(9));
    Round();
    ASSERT_NE(nullptr, Lobby());
    // Leaving released the room UI.
    EXPECT_EQ((Calls{"ui release room"}), ClientTest::Only(m_kCalls, {"ui release room"}));
    // The region heard the user leave for the lobby.
    ASSERT_TRUE(RoundsUntil([this] { return !ServerRegion().GetLeaves().GetLeaves().empty(); }, 100));
    EXPECT_EQ(5, ServerRegion().GetLeaves().GetLeaves().front().iPlayerID);
    // Nothing for almost three seconds, then the request for room 9.
    for (int i = 0; i < 50; ++i)
        Round();
    EXPECT_EQ(uEntries, m_pServer->GetGamebase().GetRooms().GetEntries().size());
    ASSERT_TRUE(RoundsUntil(
        [&] { return m_pServer->GetGamebase().GetRooms().GetEntries().size() == uEntries + 1; }, 40));
    EXPECT_EQ(9, m_pServer->GetGamebase().GetRooms().GetEntries().back().iRegionID);
    // Room 9 is full: the lobby says so.
    ASSERT_TRUE(RoundsUntil([this] { return !m_pEngine->m_pBoxes->boxes.empty(); }, 100));
    EXPECT_EQ("房间已满！", m_pEngine->m_pBoxes->boxes.back().sContent);
}

TEST_F(RegionRoad, LosingTheRegionShowsItsBoxAndClosingItLeadsToTheLobby)
{
    WalkIntoRoom();
    TDsStub* pStub = ServerRegion().FindClient(Region()->GetClientID());
    ASSERT_NE(nullptr, pStub);
    ServerRegion().Refuse(pStub, platformserver::REASON_INVALID, "the test drops the region");
    ASSERT_TRUE(RoundsUntil([this] { return !m_pEngine->m_pBoxes->boxes.empty(); }, 200));
    const Nx::MsgBoxRequest kBox = m_pEngine->m_pBoxes->boxes.front();
    // The loss reads as such, not as a failed entry.
    EXPECT_EQ("与游戏服务器的连接断开：与服务器的连接已断开。", kBox.sContent);
    EXPECT_EQ("失败提示", kBox.sTitle);
    EXPECT_EQ(0, Region()->GetPlayerSystem()->GetPlayerCount());
    EXPECT_EQ(0, Region()->GetEntitySystem()->GetObjEntityCount());
    // The gamebase stub lives: to the lobby.
    ASSERT_NE(nullptr, Region()->GetGamebaseStub());
    EXPECT_TRUE(m_pEngine->m_pBoxes->CloseBox());
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetNextStageType());
    Round();
    EXPECT_NE(nullptr, Lobby());
}

// The score maps are synchronised over the region connection: they go with
// it, and the next entry into the room builds and fills them again.
TEST_F(RegionScoreRoad, TheScoreMapsGoWithTheRegionAndComeBackWithTheNextEntry)
{
    WalkIntoRoom();
    Nx::CtMatchInstance* pMain = SyncedMainMatch();
    ASSERT_NE(nullptr, pMain) << Dump();
    EXPECT_EQ(500, pMain->GetScoreItem(5)->iScore);

    ASSERT_NO_FATAL_FAILURE(DropRegion());
    ASSERT_TRUE(RoundsUntil([this] { return !m_pEngine->m_pBoxes->boxes.empty(); }, 200));
    EXPECT_EQ(nullptr, pMain->GetScoreMap());
    // The stage stays until the box is closed; nothing asks for the map meanwhile.
    for (int i = 0; i < 10; ++i)
        Round();
    EXPECT_EQ(nullptr, pMain->GetScoreMap());

    EXPECT_TRUE(m_pEngine->m_pBoxes->CloseBox());
    Round();
    ASSERT_NE(nullptr, Lobby());
    m_pClient->EnterRegion(8);
    ASSERT_TRUE(
        RoundsUntil([this] { return Region() && Region()->GetPlayerSystem()->GetPlayerCount() == 2; }, 600))
        << Dump();
    Nx::CtMatchInstance* pAgain = SyncedMainMatch();
    ASSERT_NE(nullptr, pAgain) << Dump();
    EXPECT_EQ(500, pAgain->GetScoreItem(5)->iScore);
    // Still working: an erased record takes the item with it.
    ASSERT_TRUE(ServerRegion().GetMatches().EraseScore(1001, 1));
    EXPECT_TRUE(RoundsUntil([pAgain] { return pAgain->GetScoreItem(5) == nullptr; }, 200));
}

TEST_F(RegionRoad, LosingTheGamebaseClearsTheEntitiesAndDropsTheServerManager)
{
    WalkIntoRoom();
    TDsStub* pStub = m_pServer->GetGamebase().FindClient(Region()->GetClientID());
    ASSERT_NE(nullptr, pStub);
    m_pServer->GetGamebase().Refuse(pStub, platformserver::REASON_DUPLICATE, "the test drops the gamebase");
    ASSERT_TRUE(RoundsUntil([this] { return Region()->GetGamebaseStub() == nullptr; }, 200));
    EXPECT_EQ(0, Region()->GetEntitySystem()->GetObjEntityCount());
    EXPECT_EQ("您的帐号在别处登录。", Region()->GetDisconnectText());
    ASSERT_TRUE(RoundsUntil([this] { return Region()->GetServerManagerStub() == nullptr; }, 200));
    // Losing the region now: its box leads to the login.
    if (Region()->GetRegionStub())
    {
        TDsStub* pRegionStub = ServerRegion().FindClient(Region()->GetClientID());
        ASSERT_NE(nullptr, pRegionStub);
        ServerRegion().Refuse(pRegionStub, platformserver::REASON_INVALID, "the test drops the region");
    }
    ASSERT_TRUE(RoundsUntil([this] { return !m_pEngine->m_pBoxes->boxes.empty(); }, 200));
    EXPECT_EQ("失败提示", m_pEngine->m_pBoxes->boxes.front().sTitle);
    EXPECT_TRUE(m_pEngine->m_pBoxes->CloseBox());
    EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetNextStageType());
}

TEST_F(RegionRoad, ARoomAbsentFromTheWorldTableIsNotTakenAndNothingIsSent)
{
    WalkIntoRoom();
    // The entry's requests are answered first.
    for (int i = 0; i < 20; ++i)
        Round();
    RegionRoadClientMsgTap kRegion(ServerRegion());
    RegionRoadClientMsgTap kGamebase(m_pServer->GetGamebase());
    RegionRoadClientMsgTap kCommunity(m_pServer->GetCommunity());
    m_kCalls.clear();
    EXPECT_EQ(0, Region()->OnRegionIdentified(77));
    EXPECT_TRUE(Reported("region 77 is not in the world table")) << Dump();
    for (int i = 0; i < 20; ++i)
        Round();
    // Neither the region, the gamebase nor the community heard a word, and
    // no room system was asked to send.
    const std::vector<std::pair<int, int>> kNone;
    EXPECT_EQ(kNone, kRegion.m_kSeen);
    EXPECT_EQ(kNone, kGamebase.m_kSeen);
    EXPECT_EQ(kNone, kCommunity.m_kSeen);
    EXPECT_EQ(Calls{}, ClientTest::Only(m_kCalls, {"match takes", "match refresh", "mail", "kick", "noentry",
                                                   "nospeak", "pig", "action"}));
    // The client stays in the room it was in.
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
}
