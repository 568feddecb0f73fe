// The lobby screen drawn for real (Mesa under Xvfb) in a whole client against
// the local platform server over 127.0.0.1, with the install's lobby script
// and "lobby" document: after the login the panel shows the player's name,
// money and level, and a button per world-show row; a click on "Room 1001",
// found by name through the UI root, enters the room of game 1001. The
// frames are saved as lobbyui_*.png in the folder the test program started in.
#include "RoomRoadXvfb.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const char* const kLobbyScreenPassword = "Pw-lobby-7";

class LobbyScreenXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "ACCOUNTS = alice, 1001, \"Pw-lobby-7\", 1;\n"
               "GAMEBASES = 3, 0;\n"
               "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
               "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001;\n"
               "ENTERRESULTS = 1001, 0;\n";
    }
    const char* ScenarioName() const override { return "lobbyscreen.cfg"; }
    // The install's lobby and room scripts; game 1001 up to date.
    void PrepareInstall() override
    {
        namespace fs = std::filesystem;
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/ai/lobby.es",
                                    dvtest::GetFile(DV_INSTALL_DIR "/lobby/ai/lobby.es")));
        fs::create_directories(m_kDir / "lobby/script");
        fs::copy_file(DV_INSTALL_DIR "/lobby/script/doudizhu.es", m_kDir / "lobby/script/doudizhu.es",
                      fs::copy_options::overwrite_existing);
        fs::create_directories(m_kDir / "games/1001");
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "gameversion.log",
                                    "games/1001 = \"0123456789abcdef0123456789abcdef\";\n"));
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "games/1001/version.log",
                                    "DataVersion = \"0123456789abcdef0123456789abcdef\";\n"));
    }

    Nx::UIFrame* LobbyFrame() { return UI().FindFrame(nullptr, "Lobby Frame"); }
    std::string LabelText(const char* pcName)
    {
        Nx::UILabel* pLabel = UI().FindLabel(LobbyFrame(), pcName);
        return pLabel ? pLabel->GetText().c_str() : "(no label)";
    }
};
} // namespace

TEST_F(LobbyScreenXvfb, TheRoomButtonOfTheLobbyEntersTheRoomOfItsGame)
{
    auto* pLogin = dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage());
    ASSERT_NE(nullptr, pLogin);
    pLogin->StartLogin("alice", kLobbyScreenPassword);
    ASSERT_TRUE(RoundsUntil([this] { return Lobby() && Lobby()->GetPlayerID() == 5; }, 600)) << Dump();
    // The login answered at once names no account: the one the exchange
    // would have given, for the room's check of the entry.
    m_pClient->SetAccountID(1001);
    ASSERT_TRUE(RoundsUntil([this] { return UI().FindButton(nullptr, "Room 1001") != nullptr; }, 200))
        << Dump();
    Rounds(5);

    // The labels the script filled, and one button per sample row of sp 0.
    ASSERT_NE(nullptr, LobbyFrame());
    EXPECT_EQ("Alice", LabelText("Name Label"));
    EXPECT_NE(std::string::npos, LabelText("Money Label").find("500")) << LabelText("Money Label");
    EXPECT_EQ("新手", LabelText("Level Label")) << "experience 0 is in the first band of app 1";
    Nx::UIArea* pRooms = UI().FindFrame(LobbyFrame(), "Room List");
    ASSERT_NE(nullptr, pRooms);
    EXPECT_EQ(2u, pRooms->GetChildCount());
    Nx::UIButton* pButton = UI().FindButton(nullptr, "Room 1001");
    ASSERT_NE(nullptr, pButton);
    EXPECT_EQ(pRooms, pButton->GetParent());
    Nx::UIButton* pSecond = UI().FindButton(nullptr, "Room 1002");
    ASSERT_NE(nullptr, pSecond);
    EXPECT_LT(pButton->mRegion.GetBottom(), pSecond->mRegion.GetTop() + 1) << "the buttons overlap";

    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("lobbyui_lobby.png"));
    EXPECT_TRUE(TextDrawnIn(UI().FindLabel(LobbyFrame(), "Name Label"))) << "the name label is drawn";
    EXPECT_TRUE(TextDrawnIn(pButton)) << "the room button shows its name";
    CloseFrame();

    PushClick(Centre(pButton));
    ASSERT_TRUE(RoundsUntil([this] { return Region() && m_pClient->GetRegionID() == 1001; }, 600)) << Dump();
    Rounds(5);
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("lobbyui_room.png"));
    CloseFrame();
    // The lobby's panel went with its stage.
    ASSERT_NE(nullptr, LobbyFrame());
    EXPECT_FLOAT_EQ(0, LobbyFrame()->mRegion.GetRelativeAlpha());
}
