// The room's connection lost while the window client (Mesa under Xvfb) is in
// the room, against the local platform server over 127.0.0.1: the box says
// why. A second client program logs in with the same account: the first
// one's room empties and its box reads that the account logged in
// elsewhere, and closing it leads to the login (the whole session went). The
// region closes the room's connection: the box reads as a lost connection,
// not as a failed entry, and closing it leads to the lobby. Each box is saved
// as roomlost_*.png in the folder the test program started in.
#include "RoomRoadXvfb.h"
#include "SpawnedClient.h"

#include "player/PlayerSystem.h"
#include "stages/CtRegionStage.h"

#include "Distributed/TDsBase.h"
#include "Distributed/TDsStub.h"
#include "ui/NxUIButton.h"

#include <string>
#include <vector>

namespace
{
const char* const kRoomLostPassword = "Pw-lost-3";

class RoomLostXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "GAMEBASES = 3, 0;\n"
               "ACCOUNTS = alice, 1001, \"Pw-lost-3\", 1;\n"
               "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
               "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
               "ENTERRESULTS = 8, 0;\n";
    }
    const char* ScenarioName() const override { return "roomlost.cfg"; }

    // alice in room 8 with her player listed.
    void WalkIn()
    {
        ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001, kRoomLostPassword));
        ASSERT_TRUE(RoundsUntil(
            [this]
            { return Region() && Region()->GetPlayerSystem()->GetPlayerCount() > 0 && !ProgressShown(); },
            600))
            << Dump();
        Rounds(10);
    }
    // The one box up, seen in a frame saved under the name; then closed.
    void SeeAndClose(const std::string& sExpected, const char* pcShot)
    {
        EXPECT_EQ(std::vector<std::string>{sExpected}, ShownBoxes());
        Rounds(20);
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        EXPECT_TRUE(SaveFrameAs(pcShot));
        CloseFrame();
        const Nx::CtUICommonWidgets& kWidgets = UI().GetCommonWidgets();
        for (size_t i = 0; i < kWidgets.GetMsgBoxCount(); ++i)
            if (kWidgets.GetMsgBox(i)->IsActive())
                PushClick(Centre(kWidgets.GetMsgBox(i)->GetButton(0)));
    }
};
} // namespace

TEST_F(RoomLostXvfb, ASecondLoginTellsTheFirstClientInTheRoomThatTheAccountLoggedInElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(WalkIn());
    ClientTest::SpawnedClient kSecond;
    ASSERT_TRUE(
        kSecond.Start(m_kDir / "second", m_pServer->GetMasterLoginPort(), "alice", kRoomLostPassword));
    const bool bBox = RoundsUntil([this] { return !ShownBoxes().empty(); }, 3000, 10);
    const std::string sSecondLog = kSecond.Log();
    const int iExit = kSecond.Finish([this] { Round(); });
    ASSERT_TRUE(bBox) << sSecondLog << "\n" << Dump();
    EXPECT_EQ(0, iExit) << kSecond.Output();
    // The second login went through and the first one's room emptied.
    EXPECT_NE(std::string::npos, kSecond.Output().find("OnLoginSuccess")) << kSecond.Output();
    ASSERT_NE(nullptr, Region());
    EXPECT_EQ(0, Region()->GetPlayerSystem()->GetPlayerCount());

    ASSERT_NO_FATAL_FAILURE(
        SeeAndClose("失败提示: 与游戏服务器的连接断开：您的帐号在别处登录。", "roomlost_elsewhere.png"));
    // The whole session went: back to the login.
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetCurrentStageType() == Nx::STAGE_LOGIN; }, 200));
}

TEST_F(RoomLostXvfb, TheRegionClosingTheRoomsConnectionReadsAsALostConnection)
{
    ASSERT_NO_FATAL_FAILURE(WalkIn());
    TDsStub* pStub = m_pServer->GetRegion(0).FindClient(Region()->GetClientID());
    ASSERT_NE(nullptr, pStub);
    pStub->Disconnect(0, 0.0f, true);
    ASSERT_TRUE(RoundsUntil([this] { return !ShownBoxes().empty(); }, 400)) << Dump();
    EXPECT_EQ(0, Region()->GetPlayerSystem()->GetPlayerCount());

    ASSERT_NO_FATAL_FAILURE(
        SeeAndClose("失败提示: 与游戏服务器的连接断开：与服务器的连接已断开。", "roomlost_closed.png"));
    // The gamebase lives: back to the lobby.
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetCurrentStageType() == Nx::STAGE_LOBBY; }, 200));
}
