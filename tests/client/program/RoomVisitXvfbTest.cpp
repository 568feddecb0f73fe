// The ways in and out of a room and the room's tool bar, in a whole client
// drawing for real (Mesa under Xvfb) against the local platform server over
// 127.0.0.1 with the install's login, lobby and room 1001 scripts, layouts
// and scene: room 1001 draws its scene; its tool bar, in the top-right
// corner, shows labelled bag, bank, market and exit buttons whose clicks
// open and close those windows; the exit button, Escape and the window's
// close request each leave the room for the lobby (the server hears the
// leave), from which the room can be entered again; the lobby's quit button
// and a close request there ask through an OK and Cancel box, whose Cancel
// stays and whose OK quits. Frames are saved as visit_*.png in the folder
// the test program started in.
#include "CardRoomXvfb.h"

#include "Rooms.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIToolBar.h"
#include "lobbyui/MarketPanelHost.h"
#include "stages/CtLobbyStage.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <functional>
#include <string>

namespace
{
const char* const kRoomVisitScenario = "SERVERMANAGERID = 3;\n"
                                       "GAMEBASEID = 9;\n"
                                       "COMMUNITYID = 4;\n"
                                       "LOGINEXCHANGE = 1;\n"
                                       "ACCOUNTS = alice, 1001, \"Pw-visit-5\", 1;\n"
                                       "GAMEBASES = 3, 0;\n"
                                       "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
                                       "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                       "ENTERRESULTS = 1001, 0;\n";

class RoomVisitXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    RoomVisitXvfb() { m_bRealMarket = m_bRoomScript = m_bGameUpToDate = true; }
    const char* Scenario() const override { return kRoomVisitScenario; }
    const char* ScenarioName() const override { return "roomvisit.cfg"; }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        CardRoomXvfb::InstallPanels(kUI);
        Nx::InstallMarketPanels(kUI);
    }
    void PrepareInstall() override
    {
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::PrepareInstall());
        // The market's shelves, as the install has them.
        for (const char* pcTable : {"table/goods.tab", "table/goods_text.tab", "table/categories.tab"})
            ASSERT_TRUE(
                dvtest::PutFile(m_kDir / pcTable, dvtest::GetFile(std::string(DV_INSTALL_DIR "/") + pcTable)))
                << pcTable;
    }

    // Logged in through the panel, in the lobby with its room buttons.
    void ReachTheLobby() { ASSERT_NO_FATAL_FAILURE(ReachLobbyThroughPanel("alice", "Pw-visit-5", 5, 1001)); }
    // Clicks the lobby's room button and waits for the room's own player.
    void EnterRoom1001(int iVisit)
    {
        PushClick(Centre(UI().FindButton(nullptr, "Room 1001")));
        ASSERT_TRUE(RoundsUntil([&] { return CountLines("room OnPlayerEnter") == iVisit; }, 1200))
            << Output() << Dump();
        ASSERT_TRUE(RoundsUntil([this] { return UI().GetUIRoom() != nullptr; }, 200));
        Rounds(10);
    }
    // Back in the lobby, its panel shown, the server told of the leave.
    void ExpectBackInTheLobby(size_t uLeaves, const char* pcHow)
    {
        ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetCurrentStageType() == Nx::STAGE_LOBBY; }, 1200))
            << pcHow << "\n"
            << Output() << Dump();
        ASSERT_TRUE(RoundsUntil(
            [&] { return m_pServer->GetRegion(0).GetLeaves().GetLeaves().size() == uLeaves; }, 600))
            << pcHow;
        Rounds(10);
        EXPECT_FALSE(m_pClient->GetQuit()) << pcHow;
        Nx::UIFrame* pLobby = UI().FindFrame(nullptr, "Lobby Frame");
        ASSERT_NE(nullptr, pLobby);
        EXPECT_GT(pLobby->GetAlpha(), 0.5f) << pcHow;
        Nx::UIFrame* pTools = UI().FindFrame(nullptr, "Tool Frame");
        EXPECT_TRUE(!pTools || pTools->GetAlpha() < 0.1f)
            << pcHow << ": the room's tool bar went with the room";
    }
    Nx::UIButton* ToolButton(const char* pcName)
    {
        Nx::UIFrame* pTools = UI().FindFrame(nullptr, "Tool Frame");
        return pTools ? UI().FindButton(pTools, pcName) : nullptr;
    }
    static bool Shown(Nx::UIArea* pArea) { return pArea && pArea->GetAlpha() > 0.5f; }
    // The shown message box, or null.
    Nx::CtUIMsgBox* ShownBox()
    {
        Nx::CtUICommonWidgets& kWidgets = UI().GetCommonWidgets();
        for (size_t i = 0; i < kWidgets.GetMsgBoxCount(); ++i)
            if (Nx::CtUIMsgBox* pBox = kWidgets.GetMsgBox(i))
                if (pBox->IsActive() && Shown(pBox->GetWindow()))
                    return pBox;
        return nullptr;
    }
};
} // namespace

TEST_F(RoomVisitXvfb, TheToolBarOpensTheBagBankAndMarketAndItsExitLeadsBackToTheLobby)
{
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(EnterRoom1001(1));
    EXPECT_NE(-1, FindLine("room scene scene/lobby")) << Output();

    // The scene is drawn: the middle of the window is no longer the clear
    // colour of its corner above the chat.
    ASSERT_NE(nullptr, SceneCamera());
    OpenFrame(SceneCamera());
    EXPECT_TRUE(SaveFrameAs("visit_room.png"));
    const std::array<int, 3> kMiddle = PixelAt(WIDTH / 2, HEIGHT / 2 - 40);
    EXPECT_GT(kMiddle[0] + kMiddle[1] + kMiddle[2], 120) << "room 1001 draws its scene";
    // The tool bar in the top-right corner, each button labelled.
    Nx::UIFrame* pTools = UI().FindFrame(nullptr, "Tool Frame");
    ASSERT_NE(nullptr, pTools);
    EXPECT_TRUE(Shown(pTools));
    EXPECT_GT(pTools->mRegion.GetRight(), WIDTH - 2);
    EXPECT_LT(pTools->mRegion.GetTop(), 2);
    EXPECT_GT(pTools->mRegion.GetRight() - pTools->mRegion.GetLeft(), 200);
    for (const char* pcButton : {"Bag Button", "Bank Button", "Market Button", "Exit Button"})
    {
        Nx::UIButton* pButton = ToolButton(pcButton);
        ASSERT_NE(nullptr, pButton) << pcButton;
        EXPECT_TRUE(Shown(pButton)) << pcButton;
        EXPECT_TRUE(TextDrawnIn(pButton)) << pcButton << " shows its label";
    }
    CloseFrame();

    // Each button opens its window; the bag's and the bank's close again.
    struct ToolCase
    {
        const char* pcButton;
        std::function<Nx::UIArea*()> fnWindow;
        bool bSwaps;
    };
    const ToolCase kCases[] = {
        {"Bag Button",
         [this]() -> Nx::UIArea*
         {
             auto* p = RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG);
             return p ? p->GetWindow() : nullptr;
         },
         true},
        {"Bank Button", [this]() -> Nx::UIArea* { return UI().FindWindow(nullptr, "Bank_Window"); }, true},
        {"Market Button", [this]() -> Nx::UIArea* { return UI().FindWindow(nullptr, "Market_Window"); },
         false},
    };
    for (const ToolCase& c : kCases)
    {
        Nx::UIArea* pWindow = c.fnWindow();
        ASSERT_NE(nullptr, pWindow) << c.pcButton << "\n" << Dump();
        EXPECT_FALSE(Shown(pWindow)) << c.pcButton << ": closed at first";
        PushClick(Centre(ToolButton(c.pcButton)));
        ASSERT_TRUE(RoundsUntil([&] { return Shown(pWindow); }, 200)) << c.pcButton << " opens its window";
        Rounds(5);
        if (c.bSwaps)
        {
            PushClick(Centre(ToolButton(c.pcButton)));
            ASSERT_TRUE(RoundsUntil([&] { return !Shown(pWindow) && pWindow->GetAlpha() < 0.1f; }, 200))
                << c.pcButton << " closes its window again";
        }
    }
    OpenFrame(SceneCamera());
    EXPECT_TRUE(SaveFrameAs("visit_market.png"));
    CloseFrame();
    if (auto* pMarket = RoomPanel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET))
        pMarket->ShowWindow(false);
    Rounds(10);

    PushClick(Centre(ToolButton("Exit Button")));
    ASSERT_NO_FATAL_FAILURE(ExpectBackInTheLobby(1, "the exit button"));
    EXPECT_NE(-1, FindLine("room OnExit")) << Output();
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("visit_lobby_again.png"));
    CloseFrame();
}

// Escape and the window's close request leave room 1001 like the exit
// button; each time the lobby's button enters the room again.
TEST_F(RoomVisitXvfb, EscapeAndACloseRequestLeaveTheRoomForTheLobby)
{
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    ASSERT_NO_FATAL_FAILURE(EnterRoom1001(1));
    PushKey(SDL_SCANCODE_ESCAPE);
    ASSERT_NO_FATAL_FAILURE(ExpectBackInTheLobby(1, "Escape"));

    ASSERT_NO_FATAL_FAILURE(EnterRoom1001(2));
    dvtest::PushCloseRequest(WindowID());
    ASSERT_NO_FATAL_FAILURE(ExpectBackInTheLobby(2, "the close request"));
    EXPECT_EQ(2, CountLines("room OnExit")) << Output();
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}

// The lobby's quit button and its close request ask first: Cancel stays in
// the lobby, OK ends the client.
TEST_F(RoomVisitXvfb, TheLobbyAsksBeforeItQuits)
{
    ASSERT_NO_FATAL_FAILURE(ReachTheLobby());
    Nx::UIButton* pQuit = UI().FindButton(UI().FindFrame(nullptr, "Lobby Frame"), "Quit Button");
    ASSERT_NE(nullptr, pQuit);
    EXPECT_TRUE(Shown(pQuit));
    OpenFrame();
    EXPECT_TRUE(TextDrawnIn(pQuit)) << "the quit button shows its label";
    CloseFrame();

    // Cancel after the button, then after a close request: the lobby stays.
    for (const char* pcHow : {"the quit button", "the close request"})
    {
        if (std::string(pcHow) == "the quit button")
            PushClick(Centre(pQuit));
        else
        {
            dvtest::PushCloseRequest(WindowID());
        }
        ASSERT_TRUE(RoundsUntil([this] { return ShownBox() != nullptr; }, 200)) << pcHow << "\n" << Dump();
        Rounds(5);
        Nx::CtUIMsgBox* pBox = ShownBox();
        ASSERT_NE(nullptr, pBox);
        Nx::UIButton* pCancel = pBox->GetButton(1);
        ASSERT_NE(nullptr, pCancel) << pcHow;
        ASSERT_TRUE(Shown(pBox->GetButton(0))) << pcHow << ": OK";
        ASSERT_TRUE(Shown(pCancel)) << pcHow << ": Cancel";
        EXPECT_FALSE(m_pClient->GetQuit()) << pcHow << ": nothing quits before the answer";
        PushClick(Centre(pCancel));
        ASSERT_TRUE(RoundsUntil([this] { return ShownBox() == nullptr; }, 200)) << pcHow;
        Rounds(10);
        EXPECT_FALSE(m_pClient->GetQuit()) << pcHow;
        EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType()) << pcHow;
    }

    PushClick(Centre(pQuit));
    ASSERT_TRUE(RoundsUntil([this] { return ShownBox() != nullptr; }, 200)) << Dump();
    Rounds(5);
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("visit_quit_box.png"));
    CloseFrame();
    PushClick(Centre(ShownBox()->GetButton(0)));
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetQuit(); }, 200)) << Dump();
    EXPECT_EQ(0, m_pClient->GetExitCode());
}
