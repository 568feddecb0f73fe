// Every window that shows the player's money, drawn for real (Mesa under
// Xvfb) in a whole client against the local platform server over 127.0.0.1,
// opened by each of its ways with the mouse: the lobby after the login and
// back from the room; in the room the bag from the tool bar and from the
// market, the market from the tool bar's 商城 and from the bag's 商城 and
// 合成 (and after a change of tab), the bank from the tool bar. alice
// carries 500 money and 70 game money, so a window that swaps them or shows
// nothing is told apart. Each window's first way finds it as the room made
// it; before a later way the window is closed with its close button and its
// figures are blanked, so that what it shows comes from that opening. The
// frame of the market opened from 合成 is saved as money_combining.png in
// the folder the test program started in.
#include "MoneyRoadXvfb.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/MarketPanelHost.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char* const kMoneyPassword = "Pw-money-5";

class MoneyWindowsXvfb : public ClientXvfbTest::MoneyRoadXvfb
{
protected:
    // alice (Bee, player 5) carries 500 money and 70 game money and keeps
    // 300 and 20 in the bank.
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "GAMEBASES = 3, 0;\n"
               "ACCOUNTS = alice, 1001, \"Pw-money-5\", 1;\n"
               "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
               "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
               "ITEMBAGS = 1001, 0, 24;\n"
               "BANKS = 1001, 300, 20, \"d41d8cd98f00b204e9800998ecf8427e\";\n"
               "GOODS = 1, 0, -1, 2, 0, -1, 3, 0, -1;\n"
               "ENTERRESULTS = 8, 0;\n";
    }
    const char* ScenarioName() const override { return "moneywindows.cfg"; }
    // A market of two main tabs, the first one with goods 1 and 2 on its
    // shelf and the combining one with goods 3.
    void PrepareInstall() override
    {
        ASSERT_NO_FATAL_FAILURE(MoneyRoadXvfb::PrepareInstall());
        std::vector<ClientTest::TableRow> kGoods, kTexts;
        for (int i = 1; i <= 3; ++i)
        {
            const std::string sID = std::to_string(i);
            kGoods.push_back({sID, "1", "1001:1", "0", "1", "1:5", "1:4", "0", "1"});
            kTexts.push_back(
                {sID, "Goods " + sID, "Desc " + sID, "Sell " + sID, "double.png", i == 3 ? "3" : "1"});
        }
        ClientTest::PutTable(m_kDir, "table/goods.tab", ClientTest::TableText(kGoods, 9));
        ClientTest::PutTable(m_kDir, "table/goods_text.tab", ClientTest::TableText(kTexts, 6));
        ClientTest::PutTable(
            m_kDir, "table/categories.tab",
            ClientTest::TableText({{"1", "Props", "0", "0"}, {"3", "Combine", "0", "3"}}, 4));
    }

    Nx::CtUIBank* Bank() { return RoomPanel<Nx::CtUIBank>(Nx::CtUIRoom::BANK); }
    // The window's two figures as "money/game money".
    std::string Shown(Nx::UIArea* pWindow, const char* pcMoney, const char* pcGameMoney)
    {
        return Text(pWindow, pcMoney) + "/" + Text(pWindow, pcGameMoney);
    }
    std::string MarketShows() { return Shown(Market()->GetWindow(), "Remain_Money", "Gold_Money"); }
    std::string BagShows() { return Shown(Bag()->GetWindow(), "Money_Gold", "Money_Silver"); }
    std::string BankShows()
    {
        return Shown(Bank()->GetWindow(), "Carried_Money_Lab", "Carried_GameMoney_Lab");
    }
    void Blank(Nx::UIArea* pWindow, std::initializer_list<const char*> kLabels)
    {
        for (const char* pc : kLabels)
            if (Nx::UILabel* pLabel = UI().FindLabel(pWindow, pc))
                pLabel->SetText(Nx::String(""));
    }
    // Closes the window with its close button and blanks its figures.
    void CloseAndBlank(Nx::UIWindow* pWindow, std::initializer_list<const char*> kLabels)
    {
        ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pWindow, "Close_Button")));
        ASSERT_TRUE(RoundsUntil([&] { return pWindow->GetAlpha() == 0; }, 200)) << pWindow->mName.c_str();
        Blank(pWindow, kLabels);
    }
    static bool Open(Nx::UIWindow* pWindow) { return pWindow->GetAlpha() > 0.5f; }
};
} // namespace

TEST_F(MoneyWindowsXvfb, EveryWayIntoAWindowShowsThePlayersMoney)
{
    // The lobby after the login.
    ASSERT_NO_FATAL_FAILURE(LogIn("alice", 5, kMoneyPassword));
    ASSERT_TRUE(RoundsUntil([&] { return LobbyMoney().find("500") != std::string::npos; }, 200))
        << LobbyMoney();
    EXPECT_EQ(std::string::npos, LobbyMoney().find("70")) << LobbyMoney();

    EnterAs(1001);
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            return Region() && Market() && Market()->GetWindow() && Bag() && Bag()->GetWindow() && Bank() &&
                   m_pClient->GetMainPlayer() && m_pClient->GetMainPlayer()->GetGameMoney() == 70 &&
                   m_pClient->GetMainPlayer()->GetMoney() == 500;
        },
        600))
        << Dump();
    Nx::CtUIMarket* pMarket = Market();
    Nx::CtUIItemBag* pBag = Bag();
    Nx::CtUIBank* pBank = Bank();
    const std::initializer_list<const char*> kMarketLabels = {"Remain_Money", "Gold_Money"};
    const std::initializer_list<const char*> kBagLabels = {"Money_Gold", "Money_Silver"};
    Rounds(10);

    // The bag from the tool bar.
    Click(ToolButton("Bag Button"));
    ASSERT_TRUE(RoundsUntil([&] { return Open(pBag->GetWindow()); }, 200));
    EXPECT_EQ("500/70", BagShows()) << "bag from the tool bar";
    Rounds(20);

    // The market from the bag's 合成, then another tab.
    Click(UI().FindButton(pBag->GetWindow(), "Go_Combining"));
    ASSERT_TRUE(RoundsUntil([&] { return Open(pMarket->GetWindow()) && pMarket->GetCellGoods(0) == 3; }, 200))
        << "market alpha " << pMarket->GetWindow()->GetAlpha() << ", cell 0 " << pMarket->GetCellGoods(0)
        << ", page " << pMarket->GetCurrentPage() << "/" << pMarket->GetTotalPages();
    Rounds(10);
    EXPECT_EQ("500/70", MarketShows()) << "market from the bag's combining button";
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("money_combining.png"));
    CloseFrame();
    Click(pMarket->GetMainTab(0));
    ASSERT_TRUE(
        RoundsUntil([&] { return pMarket->GetCellGoods(0) == 1 || pMarket->GetCellGoods(0) == 2; }, 200))
        << Dump();
    EXPECT_EQ("500/70", MarketShows()) << "market from the bag's combining button, after a change of tab";
    ASSERT_NO_FATAL_FAILURE(CloseAndBlank(pMarket->GetWindow(), kMarketLabels));

    // The market from the bag's 商城.
    Click(UI().FindButton(pBag->GetWindow(), "Go_Market"));
    ASSERT_TRUE(RoundsUntil([&] { return Open(pMarket->GetWindow()); }, 200));
    EXPECT_EQ("500/70", MarketShows()) << "market from the bag's market button";
    ASSERT_NO_FATAL_FAILURE(CloseAndBlank(pMarket->GetWindow(), kMarketLabels));
    ASSERT_NO_FATAL_FAILURE(CloseAndBlank(pBag->GetWindow(), kBagLabels));

    // The market from the tool bar's 商城, and the bag from the market.
    Click(ToolButton("Market Button"));
    ASSERT_TRUE(RoundsUntil([&] { return Open(pMarket->GetWindow()); }, 200));
    EXPECT_EQ("500/70", MarketShows()) << "market from the tool bar";
    Click(pMarket->GetBagButton());
    ASSERT_TRUE(RoundsUntil([&] { return Open(pBag->GetWindow()); }, 200));
    EXPECT_EQ("500/70", BagShows()) << "bag from the market";
    ASSERT_NO_FATAL_FAILURE(CloseAndBlank(pMarket->GetWindow(), kMarketLabels));
    ASSERT_NO_FATAL_FAILURE(CloseAndBlank(pBag->GetWindow(), kBagLabels));

    // The bank from the tool bar: what is carried and what the bank keeps.
    Click(ToolButton("Bank Button"));
    ASSERT_TRUE(RoundsUntil(
        [&] { return Open(pBank->GetWindow()) && Text(pBank->GetWindow(), "Bank_Money_Lab") == "300"; }, 300))
        << Dump();
    EXPECT_EQ("500/70", BankShows()) << "bank from the tool bar";
    EXPECT_EQ("20", Text(pBank->GetWindow(), "Bank_GameMoney_Lab"));
    Click(UI().FindButton(pBank->GetWindow(), "close_bt"));
    ASSERT_TRUE(RoundsUntil([&] { return pBank->GetWindow()->GetAlpha() == 0; }, 200));

    // The lobby again, on the way back from the room.
    if (Nx::UIFrame* pLobby = UI().FindFrame(nullptr, "Lobby Frame"))
        Blank(pLobby, {"Money Label"});
    Click(ToolButton("Exit Button"));
    ASSERT_TRUE(RoundsUntil([this] { return Lobby() && Lobby()->GetPlayerID() == 5; }, 600)) << Dump();
    ASSERT_TRUE(RoundsUntil([&] { return LobbyMoney().find("500") != std::string::npos; }, 200))
        << LobbyMoney();
}
