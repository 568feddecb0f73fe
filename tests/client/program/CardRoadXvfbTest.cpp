// A game of "high card" from the login screen to the client's end, in a
// whole client drawing for real (Mesa under Xvfb, OpenAL's null driver)
// against the local platform server's card desk over 127.0.0.1, with the
// install's login, lobby and card-room scripts: the account is typed into
// the login panel, the card room's button, each card the player chooses
// (not in the dealt order) and the result box's OK button are clicked with
// SDL events. The scripts' lines follow the seeded deal and the choices,
// the server records the desk's requests, and the frames after the deal and
// at the result show the cards, each rank whole on its face, and the box
// (saved as cards_deal.png and
// cards_result.png in the folder the test program started in). The box
// leaves for the lobby, from which a second game starts; Escape in the
// middle of a game leaves the desk and the room as well. The same
// game runs with the three scripts scrambled by the script tool; a room
// script that raises in its match hook is logged once per message and the
// client stays up.
#include "CardRoomXvfb.h"

#include "Matches.h"
#include "Rooms.h"

#include "audio/NxIAudio.h"
#include "audio/NxISound.h"
#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"
#include "gamescene/StageScene.h"
#include "render/NxIGraphics.h"
#include "script/CtSfxSystem.h"
#include "window/NxIWindow.h"

#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "tables/TableCenter.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include "testkit/ChildProcess.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
const char* const kCardRoadPassword = "Pw-cards-7";

// Seed 33 deals alice [3,9,11] and Bob [4,7,9], who answers with his
// lowest card: played as 9, 11, 3 she wins the first two rounds and loses
// the last.
const char* const kCardRoadScenario = "SERVERMANAGERID = 3;\n"
                                      "GAMEBASEID = 9;\n"
                                      "COMMUNITYID = 4;\n"
                                      "LOGINEXCHANGE = 1;\n"
                                      "ACCOUNTS = alice, 1001, \"Pw-cards-7\", 1;\n"
                                      "GAMEBASES = 3, 0;\n"
                                      "REGIONS = 6, 1002, \"High card\", \"scene/cards.scn\";\n"
                                      "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1002,\n"
                                      "          6, 0, \"Bob\", 12, 0, 0, 0, 100, 0, 1002;\n"
                                      "ENTERRESULTS = 1002, 0;\n"
                                      "CARDDESK = 33;\n";

class CardRoadXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    const char* Scenario() const override { return kCardRoadScenario; }
    const char* ScenarioName() const override { return "cardroad.cfg"; }
    void PrepareInstall() override
    {
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::PrepareInstall());
        // Game 1002 up to date: the room's button enters at once.
        std::filesystem::create_directories(m_kDir / "games/1002");
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "gameversion.log",
                                    "games/1002 = \"0123456789abcdef0123456789abcdef\";\n"));
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "games/1002/version.log",
                                    "DataVersion = \"0123456789abcdef0123456789abcdef\";\n"));
        if (m_pcRoomScript)
        {
            ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/script/cards.es", m_pcRoomScript));
        }
        if (m_bScrambled)
            for (const char* pcFile : {"ai/login.es", "ai/lobby.es", "script/cards.es"})
            {
                const std::string sPath = m_kDir / ("lobby/" + std::string(pcFile));
                dvtest::ChildProcess kTool;
                ASSERT_TRUE(kTool.Start(DV_SCRIPTSCRAMBLE_PATH,
                                        {"--install", m_kDir.Path(), sPath, sPath + ".scrambled"}, nullptr));
                ASSERT_EQ(0, kTool.Finish(20000)) << pcFile;
                const std::string sScrambled = dvtest::GetFile(sPath + ".scrambled");
                ASSERT_NE(dvtest::GetFile(sPath), sScrambled);
                ASSERT_TRUE(dvtest::PutFile(sPath, sScrambled));
            }
    }
    const platformserver::MatchRecorder& Matches() { return m_pServer->GetRegion(0).GetMatches(); }
    std::vector<std::string> CommonsOfCode(int iCode)
    {
        std::vector<std::string> kTexts;
        for (const platformserver::MatchCommonRecord& r : Matches().GetCommonMessages())
            if (r.iCode == iCode)
                kTexts.push_back(r.sText);
        return kTexts;
    }
    // The lines, each found after the one before; the first missing one.
    std::string MissingInOrder(const std::vector<std::string>& kStarts)
    {
        int iAt = 0;
        for (const std::string& s : kStarts)
        {
            const int i = FindLine(s, iAt);
            if (i < 0)
                return s;
            iAt = i + 1;
        }
        return "";
    }
    // The world-show rows of the client's sp number.
    int RoomRows()
    {
        Nx::CtWroldShowTable* pList = m_pClient->GetTableCenter()->GetWorldShowTable();
        return pList ? pList->GetEntryCount(int32_t(m_pClient->GetSpnumber())) : -1;
    }
    // The card colour, lit or in shade (the modal box's and the chat's
    // back together): red well above green and blue.
    static bool Red(const std::array<int, 3>& c) { return c[0] > 36 && c[0] > 3 * c[1] && c[0] > 3 * c[2]; }

    // A drawn rectangle in window pixels, edges included.
    struct PixelBox
    {
        int iLeft, iTop, iRight, iBottom;
        bool Meets(const PixelBox& o) const
        {
            return iLeft <= o.iRight && o.iLeft <= iRight && iTop <= o.iBottom && o.iTop <= iBottom;
        }
        bool Holds(int x, int y) const { return x >= iLeft && x <= iRight && y >= iTop && y <= iBottom; }
    };
    // The room scene's game object of that id; null when none.
    ::GameObject* CardObject(int iID)
    {
        Nx::CtStage* pStage = m_pClient->GetStage();
        auto* pScene = dynamic_cast<Nx::StageScene*>(pStage ? pStage->GetScene(nullptr) : nullptr);
        return pScene ? pScene->GetScene().FindObject(iID) : nullptr;
    }
    // The window pixels a card covers: its cube's eight corners as the
    // graphics project them (the cube's model spans one unit each way).
    bool CardBox(int iID, PixelBox& kBox)
    {
        ::GameObject* pCard = CardObject(iID);
        if (!pCard)
            return false;
        float x, y, z;
        pCard->GetPosition(x, y, z);
        const float s = pCard->GetScale();
        kBox = {1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        for (int i = 0; i < 8; ++i)
        {
            const Nx::Vector2i p = m_pClient->GetGraphics()->ConvertTo2D(
                Nx::Vector3f(x + (i & 1 ? s : -s), y + (i & 2 ? s : -s), z + (i & 4 ? s : -s)));
            kBox = {std::min(kBox.iLeft, int(p.x)), std::min(kBox.iTop, int(p.y)),
                    std::max(kBox.iRight, int(p.x)), std::max(kBox.iBottom, int(p.y))};
        }
        return true;
    }
    // Every card of these ids settled and clear of the room's chat, which
    // shows in the window.
    void ExpectCardsClearOfChat(std::initializer_list<int> kIDs)
    {
        Nx::UIFrame* pChat = UI().FindFrame(nullptr, "Chat Frame");
        ASSERT_NE(nullptr, pChat) << Dump();
        EXPECT_GT(pChat->GetAlpha(), 0.5f) << "the chat shows";
        const PixelBox kChat = {int(pChat->mRegion.GetLeft()), int(pChat->mRegion.GetTop()),
                                int(pChat->mRegion.GetRight()) - 1, int(pChat->mRegion.GetBottom()) - 1};
        EXPECT_TRUE(kChat.Meets({0, 0, WIDTH - 1, HEIGHT - 1})) << "the chat lies in the window";
        for (int iID : kIDs)
        {
            PixelBox kCard;
            ASSERT_TRUE(CardBox(iID, kCard)) << "no card " << iID;
            EXPECT_FALSE(CardObject(iID)->IsAnimated()) << "card " << iID << " still moves";
            EXPECT_TRUE(kCard.Meets({0, 0, WIDTH - 1, HEIGHT - 1})) << "card " << iID << " off the window";
            EXPECT_FALSE(kCard.Meets(kChat))
                << "card " << iID << " at " << kCard.iLeft << "," << kCard.iTop << "-" << kCard.iRight << ","
                << kCard.iBottom << " under the chat at " << kChat.iLeft << "," << kChat.iTop << "-"
                << kChat.iRight << "," << kChat.iBottom;
        }
    }

    // The card's rank (white writing) whole on its red face: the writing's
    // rows inside the face's, with a row of red above and below it.
    void ExpectRankOnTheFace(int iID)
    {
        PixelBox kCard;
        ASSERT_TRUE(CardBox(iID, kCard)) << "no card " << iID;
        int iFaceTop = -1, iFaceBottom = -1, iInkTop = -1, iInkBottom = -1;
        for (int y = kCard.iTop; y <= kCard.iBottom; ++y)
            for (int x = kCard.iLeft; x <= kCard.iRight; ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                if (Red(c))
                {
                    iFaceTop = iFaceTop < 0 ? y : iFaceTop;
                    iFaceBottom = y;
                }
                else if (c[0] > 200 && c[1] > 200 && c[2] > 200)
                {
                    iInkTop = iInkTop < 0 ? y : iInkTop;
                    iInkBottom = y;
                }
            }
        ASSERT_GE(iFaceTop, 0) << "card " << iID << "'s face is drawn";
        ASSERT_GE(iInkTop, 0) << "card " << iID << "'s rank is drawn";
        EXPECT_GT(iInkTop, iFaceTop + 1)
            << "card " << iID << "'s rank cut at the face's top, rows " << iInkTop << " to " << iInkBottom
            << " on " << iFaceTop << " to " << iFaceBottom;
        EXPECT_LT(iInkBottom, iFaceBottom - 1)
            << "card " << iID << "'s rank cut at the face's bottom, rows " << iInkTop << " to " << iInkBottom
            << " on " << iFaceTop << " to " << iFaceBottom;
    }

    // The whole game through the window, with every check of its lines,
    // frames and the server's records.
    void PlayTheGame();

    bool m_bScrambled = false;
    // In place of the card room's script; none: the install's.
    const char* m_pcRoomScript = nullptr;
};

void CardRoadXvfb::PlayTheGame()
{
    ASSERT_NO_FATAL_FAILURE(ReachLobbyThroughPanel("alice", kCardRoadPassword, 5, 1001, "Room 1002"));
    PushClick(Centre(UI().FindButton(nullptr, "Room 1002")));

    // The lobby names itself in the window's title; the login script's UI sound.
    EXPECT_STREQ("Casual Games - Lobby", SDL_GetWindowTitle(SDL_GetWindowFromID(WindowID())));
    Nx::ISound* pClick = m_pClient->GetAudio()->GetSound("sound/click", false);
    ASSERT_NE(nullptr, pClick) << "the login script played no sound";
    EXPECT_TRUE(pClick->IsValid());

    // The deal: its effect and sound at once, then laid out, the cards'
    // printed points showing the cards' red.
    ASSERT_TRUE(WaitLine("cards dealt ", 1200)) << Output() << Dump();
    // An effect of the deal on each card.
    const Nx::CtSfxSystem::EffectList* pEffects = m_pClient->GetSfxSystem()->GetEffects("deal");
    ASSERT_NE(nullptr, pEffects);
    EXPECT_EQ(3u, pEffects->size());
    Nx::ISound* pDeal = m_pClient->GetAudio()->GetSound("sound/deal", false);
    ASSERT_NE(nullptr, pDeal) << "the card script played no sound";
    EXPECT_TRUE(pDeal->IsValid());
    ASSERT_TRUE(WaitLine("cards card 3 ", 1200)) << Output() << Dump();
    ASSERT_NE(nullptr, SceneCamera());
    OpenFrame(SceneCamera());
    EXPECT_TRUE(SaveFrameAs(m_bScrambled ? "cards_deal_scrambled.png" : "cards_deal.png"));
    // The room's tool bar in the bottom-right corner, not yet under a shade.
    const std::array<int, 3> kCornerLit = PixelAt(WIDTH - 10, HEIGHT - 10);
    const std::array<const char*, 3> kDealt = {"cards card 1 3 ", "cards card 2 9 ", "cards card 3 11 "};
    for (size_t i = 0; i < kDealt.size(); ++i)
    {
        const char* pcCard = kDealt[i];
        const std::vector<int> kAt = Numbers(pcCard);
        ASSERT_EQ(2u, kAt.size()) << pcCard << "\n" << Output();
        const std::array<int, 3> c = PixelAt(kAt[0], kAt[1]);
        EXPECT_TRUE(Red(c)) << pcCard << c[0] << "," << c[1] << "," << c[2];
        // The card's box, as projected here, holds the script's point.
        PixelBox kCard;
        ASSERT_TRUE(CardBox(int(i) + 1, kCard)) << pcCard;
        EXPECT_TRUE(kCard.Holds(kAt[0], kAt[1])) << pcCard;
    }
    // The dealt cards lie clear of the chat, whose lines would hide them.
    ExpectCardsClearOfChat({1, 2, 3});
    // Each rank whole on its card, the J's hook as well.
    for (int iID : {1, 2, 3})
        ExpectRankOnTheFace(iID);
    CloseFrame();

    // The player's choices, each clicked on its card once the script asks.
    const std::array<const char*, 3> kChoices = {"cards card 2 9 ", "cards card 3 11 ", "cards card 1 3 "};
    for (size_t i = 0; i < kChoices.size(); ++i)
    {
        ASSERT_TRUE(RoundsUntil([&] { return CountLines("cards choose") == int(i) + 1; }, 1200))
            << kChoices[i] << "\n"
            << Output() << Dump();
        Rounds(2);
        const std::vector<int> kAt = Numbers(kChoices[i]);
        ASSERT_EQ(2u, kAt.size()) << kChoices[i];
        PushClick(Nx::Vector2i(int16_t(kAt[0]), int16_t(kAt[1])));
        ASSERT_TRUE(RoundsUntil([&] { return CountLines("cards play ") == int(i) + 1; }, 600))
            << kChoices[i] << "\n"
            << Output() << Dump();
    }

    // The result box over the scene; its OK button where the script found it.
    ASSERT_TRUE(WaitLine("cards result box ", 1200)) << Output() << Dump();
    const std::vector<int> kBox = Numbers("cards result box ");
    ASSERT_EQ(3u, kBox.size()) << Output();
    Rounds(3);
    // The last round's cards come to rest.
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            for (int iID : {1, 2, 3, 11, 12, 13})
                if (!CardObject(iID) || CardObject(iID)->IsAnimated())
                    return false;
            return true;
        },
        600))
        << Output();
    Nx::UIWindow* pBox =
        UI().FindWindow(nullptr, ("Common_Widget_MsgBox_Window_" + std::to_string(kBox[0])).c_str());
    ASSERT_NE(nullptr, pBox);
    EXPECT_GT(pBox->mRegion.GetRelativeAlpha(), 0.0f);
    OpenFrame(SceneCamera());
    EXPECT_TRUE(SaveFrameAs(m_bScrambled ? "cards_result_scrambled.png" : "cards_result.png"));
    const Nx::Vector2i kBoxAt = Centre(pBox);
    const std::array<int, 3> kBoxMiddle = PixelAt(kBoxAt.x, kBoxAt.y);
    EXPECT_GT(kBoxMiddle[0] + kBoxMiddle[1] + kBoxMiddle[2], 300) << "the box is drawn over the dark scene";
    EXPECT_TRUE(pBox->mRegion.Contains(Nx::Vector2i(int16_t(kBox[1]), int16_t(kBox[2]))));
    // The played cards still show beside the box.
    const std::vector<int> kFirst = Numbers("cards card 1 3 ");
    ASSERT_EQ(2u, kFirst.size());
    bool bRedLeft = false;
    for (int y = 0; y < HEIGHT && !bRedLeft; y += 4)
        for (int x = 0; x < int(pBox->mRegion.GetLeft()) && !bRedLeft; x += 4)
            bRedLeft = Red(PixelAt(x, y));
    EXPECT_TRUE(bRedLeft) << "a played card beside the box";
    // The played cards and the second player's clear of the chat.
    ExpectCardsClearOfChat({1, 2, 3, 11, 12, 13});
    // The box's shade reaches the far corner of the window too.
    const std::array<int, 3> kCornerShaded = PixelAt(WIDTH - 10, HEIGHT - 10);
    EXPECT_LT(kCornerShaded[0] + kCornerShaded[1] + kCornerShaded[2] + 100,
              kCornerLit[0] + kCornerLit[1] + kCornerLit[2]);
    CloseFrame();

    // Each round's result and the game's in the desk chat, which shows.
    Nx::CtUIChat* pChat = UI().GetUIChat();
    ASSERT_NE(nullptr, pChat);
    Nx::UITextArea* pDesk = pChat->GetArea(Nx::CtUIChat::CHANNEL_DESK);
    ASSERT_NE(nullptr, pDesk);
    EXPECT_GT(pDesk->mRegion.GetAlpha(), 0.5f) << "the desk chat is the one shown";
    std::vector<std::string> kDeskLines;
    for (size_t i = 0; i < pDesk->mParagraphs.Count(); ++i)
        kDeskLines.push_back(Nx::String(pDesk->mParagraphs[i].mText).c_str());
    for (const char* pcLine : {"第1局：9 对 4，你赢了", "第2局：J 对 7，你赢了", "第3局：3 对 9，对方赢了",
                               "赢 2 局，输 1 局。得分 10。"})
        EXPECT_NE(std::find(kDeskLines.begin(), kDeskLines.end(), pcLine), kDeskLines.end()) << pcLine;

    // The box closes into the lobby, which stays with its room buttons.
    PushClick(Nx::Vector2i(int16_t(kBox[1]), int16_t(kBox[2])));
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetCurrentStageType() == Nx::STAGE_LOBBY; }, 1200))
        << Output() << Dump();
    ASSERT_TRUE(RoundsUntil([this] { return CountLines("lobby player Alice 500 ") == 2; }, 600)) << Output();
    Rounds(20);
    EXPECT_FALSE(m_pClient->GetQuit()) << Output();
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType());
    Nx::UIButton* pAgain = UI().FindButton(nullptr, "Room 1002");
    ASSERT_NE(nullptr, pAgain);
    EXPECT_GT(pAgain->GetAlpha(), 0.5f);

    // The lines in their order.
    const std::string sBox = std::to_string(kBox[0]);
    EXPECT_EQ("", MissingInOrder({"OnLogining",
                                  "OnLoginSuccess",
                                  "lobby player Alice 500 ",
                                  "lobby room button ",
                                  "cards Initialize",
                                  "cards scene scene/cards/table",
                                  "cards match ",
                                  "cards desk 1 0",
                                  "cards dealt 3 9 11",
                                  "cards card 1 3 ",
                                  "cards card 2 9 ",
                                  "cards card 3 11 ",
                                  "cards choose",
                                  "cards play 9",
                                  "cards round 1 9 4 0",
                                  "cards choose",
                                  "cards play 11",
                                  "cards round 2 11 7 0",
                                  "cards choose",
                                  "cards play 3",
                                  "cards round 3 3 9 1",
                                  "cards over 2 1",
                                  "cards score 10 3 4",
                                  "cards result box " + sBox + " ",
                                  "cards callback " + sBox + " 1",
                                  "cards Finalize",
                                  "lobby player Alice 500 ",
                                  "lobby previous stage 4"}))
        << Output();
    // The level's name, and one button per room row of the sp number.
    const std::string sPlayer = Lines()[size_t(FindLine("lobby player Alice 500 "))];
    EXPECT_GT(sPlayer.size(), std::string("lobby player Alice 500 ").size()) << sPlayer;
    EXPECT_EQ(RoomRows(), CountLines("lobby room button ") / 2) << Output();
    // Both players' score changes reached the room before the result.
    const int iResult = FindLine("cards result box ");
    EXPECT_LT(FindLine("cards OnPlayerScoreChanged 5 10 4"), iResult) << Output();
    EXPECT_NE(-1, FindLine("cards OnPlayerScoreChanged 5 10 4")) << Output();
    EXPECT_NE(-1, FindLine("cards OnPlayerScoreChanged 6 -10 4")) << Output();
    EXPECT_LT(FindLine("cards OnPlayerScoreChanged 6 -10 4"), iResult) << Output();
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();

    // What the server heard: the seat, the start, three plays, the leave of
    // the desk and of the room.
    const std::vector<int> kMatch = Numbers("cards match ");
    ASSERT_EQ(1u, kMatch.size());
    ASSERT_EQ(1u, Matches().GetDeskEntries().size());
    EXPECT_EQ(kMatch[0], Matches().GetDeskEntries()[0].iMatchID);
    EXPECT_EQ(1, Matches().GetDeskEntries()[0].iDeskID);
    EXPECT_EQ(0, Matches().GetDeskEntries()[0].iSeatID);
    EXPECT_EQ(1u, CommonsOfCode(103).size());
    EXPECT_EQ((std::vector<std::string>{"{card:9}", "{card:11}", "{card:3}"}), CommonsOfCode(202));
    ASSERT_EQ(1u, Matches().GetDeskExits().size());
    EXPECT_EQ(kMatch[0], Matches().GetDeskExits()[0].iMatchID);
    EXPECT_EQ(1u, m_pServer->GetRegion(0).GetLeaves().GetLeaves().size());

    // From the lobby the room's button starts a second game.
    PushClick(Centre(UI().FindButton(nullptr, "Room 1002")));
    ASSERT_TRUE(RoundsUntil([this] { return CountLines("cards dealt ") == 2; }, 1200)) << Output() << Dump();
    ASSERT_TRUE(RoundsUntil([this] { return CommonsOfCode(103).size() == 2; }, 600)) << Output();
    EXPECT_EQ(2u, Matches().GetDeskEntries().size());
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());
}

// The three scripts as the script tool scrambles them.
class CardRoadScrambledXvfb : public CardRoadXvfb
{
protected:
    CardRoadScrambledXvfb() { m_bScrambled = true; }
};

// A room script that plays the dealt cards from its frame hook but raises
// in its match hook, after noting the message.
const char* const kRaisingRoomScript =
    "local match, desk, hand, played, heard = nil, false, {}, 0, 0\n"
    "function Initialize() match = tolua.cast(_MainMatch, 'CtMatchInstance') end\n"
    "function Finalize() end\n"
    "function OnMessage() end\n"
    "function Update()\n"
    "    if not desk and match and gClient:GetMainPlayer() then\n"
    "        desk = true\n"
    "        match:RequestEnterDesk(1, 0, false)\n"
    "        match:RequestStartGame(1)\n"
    "    end\n"
    "    if heard > played and hand[played + 1] then\n"
    "        played = played + 1\n"
    "        match:SendGameMessage(1, 202, '{card:' .. hand[played] .. '}', 0)\n"
    "    end\n"
    "end\n"
    "function OnMatchMessage(m, d, code, text, kind)\n"
    "    heard = heard + 1\n"
    "    if code == 201 then\n"
    "        for n in string.gmatch(text, '%d+') do hand[#hand + 1] = n end\n"
    "    end\n"
    "    print('raising room heard ' .. code)\n"
    "    error('the match hook raised at ' .. code)\n"
    "end\n";

class CardRoadRaisingXvfb : public CardRoadXvfb
{
protected:
    CardRoadRaisingXvfb() { m_pcRoomScript = kRaisingRoomScript; }
};
} // namespace

TEST_F(CardRoadXvfb, AGameFromTheLoginScreenBackToTheLobbyAndAgain)
{
    PlayTheGame();
}

TEST_F(CardRoadScrambledXvfb, TheScrambledScriptsPlayTheSameGame)
{
    PlayTheGame();
}

TEST_F(CardRoadRaisingXvfb, AMatchHookThatRaisesIsLoggedOncePerMessageAndTheClientStays)
{
    ASSERT_NO_FATAL_FAILURE(ReachLobbyThroughPanel("alice", kCardRoadPassword, 5, 1001, "Room 1002"));
    PushClick(Centre(UI().FindButton(nullptr, "Room 1002")));
    // The deal, three results and the end: five messages, five error lines.
    ASSERT_TRUE(RoundsUntil([this] { return CountLines("raising room heard 204") == 1; }, 1200))
        << Output() << Dump();
    Rounds(20);
    EXPECT_EQ(5, CountLines("raising room heard ")) << Output();
    EXPECT_EQ(5, CountLines("Lua Err Message: ")) << Output();
    EXPECT_EQ(5, CountLines("the match hook raised at ")) << Output();
    for (const char* pcCode : {"201", "203", "204"})
        EXPECT_LE(1, CountLines(std::string("the match hook raised at ") + pcCode)) << pcCode;
    // The client stays in the room, and the game went on past the errors.
    EXPECT_FALSE(m_pClient->GetQuit());
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());
    EXPECT_EQ(3u, CommonsOfCode(202).size());
}

// Escape in the middle of a game leaves the desk and the room for the lobby
// (the card script's "OnExit"); the server hears both.
TEST_F(CardRoadXvfb, EscapeInTheMiddleOfAGameLeavesTheDeskAndTheRoom)
{
    ASSERT_NO_FATAL_FAILURE(ReachLobbyThroughPanel("alice", kCardRoadPassword, 5, 1001, "Room 1002"));
    PushClick(Centre(UI().FindButton(nullptr, "Room 1002")));
    ASSERT_TRUE(WaitLine("cards choose", 1200)) << Output() << Dump();
    PushKey(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetCurrentStageType() == Nx::STAGE_LOBBY; }, 1200))
        << Output() << Dump();
    ASSERT_TRUE(
        RoundsUntil([this] { return m_pServer->GetRegion(0).GetLeaves().GetLeaves().size() == 1; }, 600));
    EXPECT_NE(-1, FindLine("cards OnExit")) << Output();
    EXPECT_EQ(1u, Matches().GetDeskExits().size());
    EXPECT_TRUE(CommonsOfCode(202).empty()) << "no card was played";
    EXPECT_FALSE(m_pClient->GetQuit());
}
