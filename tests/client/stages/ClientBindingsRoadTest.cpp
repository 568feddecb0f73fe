// The client script package on a whole client in the test process against
// the local platform server over 127.0.0.1: stage scripts switch stages,
// keep their select indexes across the switch, walk the players of the
// lobby and the room, send the room's game message and keep gClient.
#include "BareLua.h"
#include "RoomRoadFixture.h"

#include "Matches.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* const kBindingsRoadPassword = "pw-of-bindings";

const char* const kBindingsRoomScript = "function Initialize() end\n"
                                        "function Finalize() end\n"
                                        "function OnMessage() end\n";

const char* const kBindingsLoginScript = "function Initialize() end\n"
                                         "function Finalize() end\n"
                                         "function Update() end\n"
                                         "function OnMessage() end\n"
                                         "function OnLoginFailed(c) end\n";

std::string BindingsScenario()
{
    return ClientTest::RoomRoadScenario(kBindingsRoadPassword,
                                        ";\n"
                                        "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                        "PLAYERS = 5, 1001, \"Bob\", 12, 1, 0, 0, 500, 70, 8,\n"
                                        "          7, 0, \"Ann\", 3, 2, 0, 0, 10, 0, 0;\n"
                                        "ENTERRESULTS = 8, 0;\n");
}

class ClientBindingsRoad : public ClientTest::RoomRoad
{
protected:
    void SetUp() override
    {
        RoomRoad::SetUp();
        SetUpRoom({{8, "rooms/eight.es"}}, {},
                  {{"rooms/eight.es", kBindingsRoomScript}, {"ai/login.es", kBindingsLoginScript}});
        StartServerAndLoginStage(BindingsScenario(), "bindings.cfg");
    }
    void WalkIntoLobby() { LogIntoLobby("alice", kBindingsRoadPassword, 5); }
    // A chunk in the current stage's script state: its results, or its error.
    std::string Lua(const std::string& sChunk)
    {
        Nx::CtStage* pStage = m_pClient->GetStage();
        if (!pStage)
            return "no stage";
        return ClientTest::BareLua::RunIn(pStage->GetScript()->GetLuaState(), sChunk);
    }
};
} // namespace

TEST_F(ClientBindingsRoad, StagesSwitchAsScriptsAskAndTheIndexesOutliveThem)
{
    WalkIntoLobby();
    EXPECT_EQ("3, 1, 0", Lua("return gClient:GetCurrentStageType(), gClient:GetPrevStageType(), "
                             "gClient:GetNextStageType()"));
    // The lobby's own code while in the lobby changes nothing.
    EXPECT_EQ("0", Lua("gClient:SetNextStage(STAGE_LOBBY) return gClient:GetNextStageType()"));

    // In the lobby only the own player is there, as the lobby's CtMainPlayer.
    EXPECT_EQ("nil, nil, nil, nil, CtMainPlayer, 5, Bob",
              Lua("local m = gClient:GetMainPlayer() "
                  "return gClient:GetPlayer(5), gClient:GetFirstPlayer(), gClient:GetNextPlayer(), "
                  "gClient:GetSfxSystem(), tolua.type(m), m:GetPlayerID(), m:GetPlayerName('')"));
    EXPECT_EQ("", Lua("gClient:SetGameSelectIndex(2) gClient:SetRegionSelectIndex(-3) "
                      "gClient:SetGameStartRenderIndex(4.9) gClient:SetRegionStartRenderIndex(5)"));

    EXPECT_EQ("", Lua("gClient:EnterRegion(8)"));
    ASSERT_TRUE(
        RoundsUntil([this] { return Region() && Region()->GetPlayerSystem()->GetPlayerCount() == 2; }, 600))
        << Dump();
    EXPECT_EQ("4, 3, 8", Lua("return gClient:GetCurrentStageType(), gClient:GetPrevStageType(), "
                             "gClient:GetRegionID()"));
    EXPECT_EQ("2, -3, 4, 5", Lua("return gClient:GetGameSelectIndex(), gClient:GetRegionSelectIndex(), "
                                 "gClient:GetGameStartRenderIndex(), gClient:GetRegionStartRenderIndex()"));
    // The room's players in the order of their ids, then nothing.
    EXPECT_EQ("CtPlayer 5 CtPlayer 7 nil nil",
              Lua("local p = gClient:GetFirstPlayer() local q = gClient:GetNextPlayer() "
                  "return table.concat({tolua.type(p), p:GetPlayerID(), tolua.type(q), q:GetPlayerID(), "
                  "tostring(gClient:GetNextPlayer()), tostring(gClient:GetNextPlayer())}, ' ')"));
    EXPECT_EQ("Ann, 5, CtMainPlayer",
              Lua("local m = gClient:GetMainPlayer() "
                  "return gClient:GetPlayer(7):GetPlayerName(''), m:GetPlayerID(), tolua.type(m)"));

    // A game message with its text alone is of kind 2.
    EXPECT_EQ("", Lua("gClient:SendMessage('x')"));
    const platformserver::MatchRecorder& kMatches = m_pServer->GetRegion(0).GetMatches();
    ASSERT_TRUE(RoundsUntil([&] { return kMatches.GetGameMessages().size() == 1; }, 200));
    EXPECT_EQ(2, kMatches.GetGameMessages().front().iKind);
    EXPECT_EQ("x", kMatches.GetGameMessages().front().sText);

    // The game's end becomes the quit at the next tick, which quits at the one after.
    EXPECT_EQ("6", Lua("gClient:SetNextStage(STAGE_GAME_ENDING) return gClient:GetNextStageType()"));
    StepClient(0.05f);
    EXPECT_EQ(Nx::STAGE_QUIT, m_pClient->GetNextStageType());
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());
    EXPECT_FALSE(m_pClient->GetQuit());
    StepClient(0.05f);
    EXPECT_TRUE(m_pClient->GetQuit());
    EXPECT_EQ(Nx::STAGE_QUIT, m_pClient->GetCurrentStageType());
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetPrevStageType());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
}

TEST_F(ClientBindingsRoad, AQuitAskedAfterTheRoomBeforeTheTickQuits)
{
    WalkIntoLobby();
    EXPECT_EQ("7", Lua("gClient:SetNextStage(STAGE_REGION) gClient:SetNextStage(STAGE_QUIT) "
                       "return gClient:GetNextStageType()"));
    StepClient(0.05f);
    EXPECT_TRUE(m_pClient->GetQuit());
    EXPECT_EQ(nullptr, Region());
    EXPECT_EQ(Nx::STAGE_QUIT, m_pClient->GetCurrentStageType());
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetPrevStageType());
}

TEST_F(ClientBindingsRoad, GClientIsTheClientAndKeepsItAgainstNilAndNumbers)
{
    WalkIntoLobby();
    EXPECT_EQ("CtClient, true", Lua("return tolua.type(gClient), gClient == gClient"));
    for (const char* pcValue : {"nil", "5", "'text'", "gClient:GetMainPlayer()"})
    {
        const std::string sResult = Lua(std::string("gClient = ") + pcValue);
        EXPECT_EQ(0u, sResult.find("error: invalid type in variable assignment.")) << sResult;
        EXPECT_EQ(m_pClient.get(), gClient) << pcValue;
        EXPECT_EQ("3", Lua("return gClient:GetCurrentStageType()")) << pcValue;
    }
    // The client itself may be assigned again.
    EXPECT_EQ("3", Lua("gClient = gClient return gClient:GetCurrentStageType()"));
    EXPECT_EQ(m_pClient.get(), gClient);
}
