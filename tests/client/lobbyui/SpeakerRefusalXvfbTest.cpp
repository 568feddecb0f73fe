// A speaker line refused for want of a horn, drawn for real (Mesa under
// Xvfb) in a whole client on the sample install against the local platform
// server over 127.0.0.1: alice enters room 1001 through the lobby's button,
// picks the speaker channel in the chat's selector and sends a typed line,
// at 1000 game money and again at 4999, holding a rename card and no horn.
// Each time the speaker area tells her she has no horn (not that her game
// money is short), the server hears nothing and her bag keeps its card.
// The frames are saved as speaker_refused_<game money>.png in the folder
// the test program started in.
#include "CardRoomXvfb.h"

#include "Chat.h"
#include "Items.h"
#include "Players.h"

#include "lobbyui/CtUIChat.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUITextArea.h"

#include "testkit/SampleInstall.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const char* const kSpeakerPassword = "Pw-horn-3";

class SpeakerRefusalXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    // Room 1001's own script; game 1001 up to date.
    SpeakerRefusalXvfb() { m_bRealChat = m_bRoomScript = m_bGameUpToDate = true; }
    // Alice holds 1000 game money and, in her bag, a rename card.
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "ACCOUNTS = alice, 1001, \"Pw-horn-3\", 1;\n"
               "GAMEBASES = 3, 0;\n"
               "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
               "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 1000, 1001;\n"
               "ITEMBAGS = 1001, 0, 8;\n"
               "ITEMS = 1001, 0, 0, 3002, 1;\n"
               "ENTERRESULTS = 1001, 0;\n";
    }
    const char* ScenarioName() const override { return "speakerrefusal.cfg"; }

    Nx::CtUIChat* Chat() { return UI().GetUIChat(); }
    std::vector<std::string> SpeakerLines()
    {
        std::vector<std::string> kLines;
        const Nx::UITextArea* pArea = Chat() ? Chat()->GetArea(Nx::CtUIChat::CHANNEL_SPEAKER) : nullptr;
        for (uint32_t i = 0; pArea && i < pArea->mParagraphs.Count(); ++i)
            kLines.push_back(Nx::String(pArea->mParagraphs[i].mText).c_str());
        return kLines;
    }
    int GameMoneySeen()
    {
        Nx::Player* pMain = Region() ? Region()->GetMainPlayer() : nullptr;
        return pMain ? pMain->GetGameMoney() : -1;
    }
    // Pixels of the speaker area's lower half (where its newest line is)
    // that differ from the area's right end, which no line reaches.
    int DrawnInSpeakerArea()
    {
        const Nx::UIRegion& r = Chat()->GetArea(Nx::CtUIChat::CHANNEL_SPEAKER)->mRegion;
        const int y0 = int((r.GetTop() + r.GetBottom()) / 2), y1 = int(r.GetBottom());
        const std::array<int, 3> kGround = PixelAt(int(r.GetRight()) - 3, y1 - 3);
        int iDrawn = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()) - 20; ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                iDrawn +=
                    std::abs(c[0] - kGround[0]) + std::abs(c[1] - kGround[1]) + std::abs(c[2] - kGround[2]) >
                    60;
            }
        return iDrawn;
    }
};
} // namespace

TEST_F(SpeakerRefusalXvfb, WithoutAHornTheSpeakerLineIsRefusedForTheHorn)
{
    ASSERT_NO_FATAL_FAILURE(ReachLobbyThroughPanel("alice", kSpeakerPassword, 5, 1001));
    PushClick(Centre(UI().FindButton(nullptr, "Room 1001")));
    ASSERT_TRUE(RoundsUntil([this] { return CountLines("room OnPlayerEnter") == 1; }, 1200))
        << Output() << Dump();
    ASSERT_TRUE(RoundsUntil([this] { return Chat() && Chat()->GetFrame() && GameMoneySeen() == 1000; }, 600))
        << Dump();
    Rounds(10);

    // The selector's last entry is the speaker channel.
    Nx::UIList* pList = Chat()->GetChannelList();
    ASSERT_NE(nullptr, pList);
    PushClick(Centre(pList));
    Rounds(20);
    Nx::UIContext* pOpen = UI().GetContextMenu(false);
    ASSERT_TRUE(pOpen && pOpen->GetEntryCount() == 4u) << Dump();
    PushClick(Centre(pOpen->GetEntryLabel(3)));
    Rounds(20);
    ASSERT_EQ(int(Nx::CtUIChat::CHANNEL_SPEAKER), Chat()->GetChatChannel());

    const std::string sRefusal =
        std::string(UI().GetText(11001).c_str()) + ": " + UI().GetText(11005).c_str();
    ASSERT_NE(std::string::npos, sRefusal.find(UI().GetText(11005).c_str()));
    for (int iGameMoney : {1000, 4999})
    {
        SCOPED_TRACE(iGameMoney);
        m_pServer->GetRegion(0).FindPlayer(5)->SetInt(Nx::PLAYER_INDEX_GAME_MONEY, iGameMoney);
        ASSERT_TRUE(RoundsUntil([&] { return GameMoneySeen() == iGameMoney; }, 600));
        const size_t uBefore = SpeakerLines().size();
        PushClick(Centre(Chat()->GetInput()));
        Rounds(3);
        PushText("hello everyone");
        Rounds(3);
        PushKey(SDL_SCANCODE_RETURN);
        ASSERT_TRUE(RoundsUntil([&] { return SpeakerLines().size() == uBefore + 1; }, 200)) << Dump();
        EXPECT_EQ(sRefusal, SpeakerLines().back());
        Rounds(15);
        OpenFrame(SceneCamera());
        EXPECT_TRUE(SaveFrameAs("speaker_refused_" + std::to_string(iGameMoney) + ".png"));
        const int iDrawn = DrawnInSpeakerArea();
        CloseFrame();
        EXPECT_GT(iDrawn, 200) << "the refusal is drawn in the speaker area";
    }
    // Nothing went out and the card stayed.
    Rounds(20);
    EXPECT_EQ(0, m_pServer->GetRegion(0).GetChat().GetDeliveryCount());
    EXPECT_EQ(1u, m_pServer->GetRegion(0).GetItems()->CountOf(1001, 3002));
}
