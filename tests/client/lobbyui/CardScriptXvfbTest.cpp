// The install's card-room script in room 8 of a whole client drawing for
// real (Mesa under Xvfb) against the local platform server over 127.0.0.1
// (without its card desk), its match messages handed to the room's hook as
// the match system hands them on: the script takes desk 1 and asks to start (the server records
// both), lays a deal out as red cubes whose printed screen points show red,
// plays the card the user clicks (never one by itself), and shows a round
// result it cannot
// read (Lua code) as text in the desk chat without running it. The frame is
// saved as cards_hook_deal.png in the folder the test program started in.
#include "CardRoomXvfb.h"

#include "Matches.h"

#include "lobbyui/CtUIChat.h"
#include "ui/NxUITextArea.h"

#include <array>
#include <string>

namespace
{
const char* const kCardScriptScenario = "SERVERMANAGERID = 3;\n"
                                        "GAMEBASEID = 9;\n"
                                        "COMMUNITYID = 4;\n"
                                        "LOGINEXCHANGE = 1;\n"
                                        "ACCOUNTS = alice, 1001, \"Pw-cards-3\", 1;\n"
                                        "GAMEBASES = 3, 0;\n"
                                        "REGIONS = 6, 8, \"Cards\", \"scene/cards.scn\";\n"
                                        "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 8;\n"
                                        "ENTERRESULTS = 8, 0;\n";

class CardScriptXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    const char* Scenario() const override { return kCardScriptScenario; }
    const char* ScenarioName() const override { return "cardscript.cfg"; }
    void PrepareInstall() override
    {
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::PrepareInstall());
        // Room 8's script is the card room's.
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/rooms/eight.es",
                                    dvtest::GetFile(DV_INSTALL_DIR "/lobby/script/cards.es")));
    }
    const platformserver::MatchRecorder& Matches() { return m_pServer->GetRegion(0).GetMatches(); }
    int CommonsOfCode(int iCode)
    {
        int iCount = 0;
        for (const platformserver::MatchCommonRecord& r : Matches().GetCommonMessages())
            iCount += r.iCode == iCode;
        return iCount;
    }
    Nx::CtUIChat* Chat() { return UI().GetUIChat(); }
};
} // namespace

TEST_F(CardScriptXvfb, TheDealLiesOnTheTableAndAnOddRoundStaysText)
{
    ASSERT_NO_FATAL_FAILURE(LogInThroughPanel("alice", "Pw-cards-3", 5));
    m_pClient->EnterRegion(8);
    ASSERT_TRUE(WaitLine("cards desk 1 0")) << Output() << Dump();
    ASSERT_TRUE(RoundsUntil([this] { return CommonsOfCode(103) == 1; }, 200)) << Output();
    EXPECT_NE(-1, FindLine("cards scene scene/cards/table")) << Output();
    EXPECT_NE(-1, FindLine("cards match 8")) << Output();

    Region()->CallOnMatchMessage(8, 1, 201, "{cards:[3,9,12]}", 1);
    ASSERT_TRUE(WaitLine("cards card 3 12")) << Output();
    EXPECT_NE(-1, FindLine("cards dealt 3 9 12")) << Output();
    ASSERT_NE(nullptr, SceneCamera());
    OpenFrame(SceneCamera());
    EXPECT_TRUE(SaveFrameAs("cards_hook_deal.png"));
    for (const char* pcCard : {"cards card 1 3 ", "cards card 2 9 ", "cards card 3 12 "})
    {
        const std::vector<int> kAt = Numbers(pcCard);
        ASSERT_EQ(2u, kAt.size()) << pcCard << Output();
        const std::array<int, 3> c = PixelAt(kAt[0], kAt[1]);
        EXPECT_GT(c[0], 90) << pcCard << c[0] << "," << c[1] << "," << c[2];
        EXPECT_GT(c[0], c[1] + 50) << pcCard << c[0] << "," << c[1] << "," << c[2];
        EXPECT_GT(c[0], c[2] + 50) << pcCard << c[0] << "," << c[1] << "," << c[2];
    }
    CloseFrame();

    // The script waits for the user's choice; a click off the cards plays
    // nothing, a click on the second card plays it.
    ASSERT_TRUE(WaitLine("cards choose")) << Output();
    Rounds(30);
    EXPECT_EQ(0, CommonsOfCode(202)) << "no card plays by itself";
    EXPECT_EQ(-1, FindLine("cards play ")) << Output();
    PushClick(Nx::Vector2i(4, 4));
    Rounds(5);
    EXPECT_EQ(-1, FindLine("cards play ")) << Output();
    const std::vector<int> kSecond = Numbers("cards card 2 9 ");
    ASSERT_EQ(2u, kSecond.size());
    PushClick(Nx::Vector2i(int16_t(kSecond[0]), int16_t(kSecond[1])));
    ASSERT_TRUE(WaitLine("cards play 9")) << Output();
    ASSERT_TRUE(RoundsUntil([this] { return CommonsOfCode(202) == 1; }, 200)) << Output();
    for (const platformserver::MatchCommonRecord& r : Matches().GetCommonMessages())
        if (r.iCode == 202)
        {
            EXPECT_EQ("{card:9}", r.sText);
            EXPECT_EQ(1, r.iDeskID);
        }

    // A result that holds code: shown as it came, never run.
    ASSERT_NE(nullptr, Chat());
    const int iBefore = Chat()->GetParagraphCount(Nx::CtUIChat::CHANNEL_DESK);
    Region()->CallOnMatchMessage(8, 1, 203, "print('ran') os.exit(3)", 1);
    Rounds(3);
    EXPECT_NE(-1, FindLine("cards round unread")) << Output();
    EXPECT_EQ(-1, FindLine("ran")) << Output();
    EXPECT_EQ(iBefore + 1, Chat()->GetParagraphCount(Nx::CtUIChat::CHANNEL_DESK));
    Nx::UITextArea* pDesk = Chat()->GetArea(Nx::CtUIChat::CHANNEL_DESK);
    ASSERT_NE(nullptr, pDesk);
    ASSERT_LT(0u, pDesk->mParagraphs.Count());
    EXPECT_STREQ("Round: print('ran') os.exit(3)",
                 Nx::String(pDesk->mParagraphs[pDesk->mParagraphs.Count() - 1].mText).c_str());
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());
}
