// The market the same on every visit to a room: a whole client drawing for
// real (Mesa under Xvfb) with the program's room stage and panels and the
// install's scripts, layouts and tables, against the local platform server
// over 127.0.0.1. alice enters 欢乐斗地主 (room 1001) from the lobby three
// times; each time she opens 商城 from the tool bar and clicks every tab and
// sub-tab with the mouse, and what the window shows is recorded (the goods
// in their order, their marks, titles and buy captions, the tabs' captions
// and the page text); then the bag's 合成 button. The server's goods list,
// which the community sends once a connection, puts the cake on sale in 合成
// and gives the goods other marks than the goods table's: every later visit
// shows what the first one did. After a new login a fourth visit shows it
// again. The frames of 合成 and of the first tab on the first and the third
// visit are saved as market_visit<N>_<tab>.png in DV_MARKET_SHOTS, else in
// the folder the test program started in.
#include "CardRoomXvfb.h"

#include "Market.h"

#include "features/GoodsListMemo.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/MarketPanelHost.h"
#include "player/Player.h"
#include "stages/CtRegionStage.h"

#include "render/NxITexture.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace
{
const char* const kRevisitPassword = "Pw-revisit-5";
const int kRevisitAlice = 5, kRevisitAliceAccount = 1001, kRevisitRoom = 1001;

// alice (Alice, player 5) enters room 1001. The server sells the six sample
// goods with its own marks (1 hot, 2 new): the horns (1) new and hot, the
// double-score card (2) none, the amulet pack (3) hot, the roses (4) new,
// the cake's combination (5) new, the rename card (6) none. The goods table
// marks 1 and 4 hot, 2 and 6 new, and keeps the cake off sale.
const char* const kRevisitScenario = "SERVERMANAGERID = 3;\n"
                                     "GAMEBASEID = 9;\n"
                                     "COMMUNITYID = 4;\n"
                                     "LOGINEXCHANGE = 1;\n"
                                     "ACCOUNTS = alice, 1001, \"Pw-revisit-5\", 1;\n"
                                     "GAMEBASES = 3, 0;\n"
                                     "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
                                     "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                     "ENTERRESULTS = 1001, 0;\n"
                                     "ITEMBAGS = 1001, 0, 24;\n"
                                     "GOODS = 1, 3, -1, 2, 0, -1, 3, 1, -1, 4, 2, -1, 5, 2, -1, 6, 0, -1;\n";

// The page text of a one-page shelf, GBK: "第1页/共1页".
const char* const kOnePage = "\xb5\xda\x31\xd2\xb3\x2f\xb9\xb2\x31\xd2\xb3";
// The buy buttons' caption on a page with a combination, GBK: "合成".
const char* const kCombine = "\xba\xcf\xb3\xc9";

// One tab as the window shows it: the goods in their cells' order with
// their marks ("1:new+hot 6"), and its texts (the tabs' captions, the page
// text, each goods' title and its buy button's caption).
struct ShownTab
{
    std::string sGoods;
    std::string sTexts;
    bool operator==(const ShownTab& k) const { return sGoods == k.sGoods && sTexts == k.sTexts; }
};
// By "main.sub" (the bag's way in: "bag"; the balances: "money").
typedef std::map<std::string, ShownTab> ShownMarket;

std::string Listing(const ShownMarket& kShown)
{
    std::string s;
    for (const auto& kTab : kShown)
        s += "\n  " + kTab.first + ": " + kTab.second.sGoods + " | " + kTab.second.sTexts;
    return s;
}

class MarketRevisitXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    const char* Scenario() const override { return kRevisitScenario; }
    const char* ScenarioName() const override { return "marketrevisit.cfg"; }
    void SetUp() override
    {
        std::string sWhyNot;
        ASSERT_TRUE(
            MakeShotsFolder("DV_MARKET_SHOTS", std::filesystem::current_path().string(), m_sShots, sWhyNot))
            << sWhyNot;
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::SetUp());
        if (IsSkipped())
            return;
        // The program's room: every room system its own, as client.exe has
        // it, the market over the client's memo among them.
        Nx::RegisterRegionStage();
    }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        CardRoomXvfb::InstallPanels(kUI);
        Nx::InstallMarketPanels(kUI);
    }
    void PrepareInstall() override
    {
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::PrepareInstall());
        ASSERT_NO_FATAL_FAILURE(PutAllScriptsAndGames({"1001"}));
    }

    Nx::UIButton* Button(const char* pcName, Nx::UIArea* pIn = nullptr)
    {
        return UI().FindButton(pIn, pcName);
    }
    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }
    Nx::CtUIMarket* Market() { return RoomPanel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET); }
    // A click on the widget, each step in a round of its own; the pointer
    // then rests where no window lies.
    void Click(Nx::UIArea* pArea)
    {
        ASSERT_NE(nullptr, pArea);
        ASSERT_TRUE(Visible(pArea)) << pArea->mName.c_str() << " is not shown";
        PushMouse(Centre(pArea), 0);
        Rounds(2);
        PushMouse(Centre(pArea), SDL_MOUSEBUTTONDOWN);
        Rounds(2);
        PushMouse(Centre(pArea), SDL_MOUSEBUTTONUP);
        Rounds(2);
        PushMouse(Nx::Vector2i(4, 300), 0);
        Rounds(2);
    }
    void LogInAsAlice()
    {
        ASSERT_NO_FATAL_FAILURE(LogInThroughPanel("alice", kRevisitPassword, kRevisitAlice));
        // The login answered at once names no account: the one the exchange
        // would have given, for the room's check of the entry.
        m_pClient->SetAccountID(kRevisitAliceAccount);
    }
    // The lobby's button of room 1001, then the room with its tool bar and
    // its windows.
    void EnterTheRoom()
    {
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                Nx::UIButton* p = Button("Room 1001");
                return Lobby() && Visible(p);
            },
            600))
            << Output() << Dump();
        Rounds(5);
        ASSERT_NO_FATAL_FAILURE(Click(Button("Room 1001")));
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                return Region() && m_pClient->GetRegionID() == kRevisitRoom && Market() &&
                       Market()->GetWindow() && Bag() && Bag()->GetWindow() &&
                       Visible(Button("Market Button")) && Visible(Button("Bag Button")) &&
                       Visible(Button("Exit Button"));
            },
            1200))
            << Output() << Dump();
        Rounds(10);
    }
    void LeaveTheRoom()
    {
        ASSERT_NO_FATAL_FAILURE(Click(Button("Exit Button")));
        ASSERT_TRUE(RoundsUntil([&] { return Lobby() != nullptr; }, 600)) << Output() << Dump();
    }

    static std::string Caption(Nx::UIButton* pButton)
    {
        return pButton ? std::string(pButton->GetLabel().GetText().c_str()) : std::string("-");
    }
    // "new" or "hot" for a mark picture shown with its icon; "" when hidden.
    static std::string Mark(Nx::UIPicture* pMark)
    {
        if (!Visible(pMark))
            return "";
        const Nx::ITexture* pTexture = pMark->GetTexture();
        const std::string sName = pTexture ? pTexture->GetName().c_str() : "(no icon)";
        for (const char* pc : {"new", "hot"})
            if (sName.find(std::string("market_icon_") + pc) != std::string::npos)
                return pc;
        return sName;
    }
    // What the window shows of its selected tab.
    ShownTab Shown()
    {
        Nx::CtUIMarket* pMarket = Market();
        Nx::UIWindow* pWindow = pMarket->GetWindow();
        ShownTab k;
        k.sTexts = Caption(pMarket->GetMainTab(pMarket->GetSelectedMainTab())) + "/" +
                   (Visible(pMarket->GetSubTab(pMarket->GetSelectedSubTab()))
                        ? Caption(pMarket->GetSubTab(pMarket->GetSelectedSubTab()))
                        : std::string("-")) +
                   " " + UI().FindLabel(pWindow, "Local_Page_Msg")->GetText().c_str();
        for (int i = 0; i < Nx::CtUIMarket::CELL_COUNT; ++i)
        {
            Nx::UIFrame* pCell = pMarket->GetCell(i);
            if (!Visible(pCell))
                continue;
            std::string sMarks;
            for (const char* pc : {"Recommend_1", "Recommend_2"})
            {
                const std::string sMark = Mark(UI().FindPicture(pCell, pc));
                if (!sMark.empty())
                    sMarks += (sMarks.empty() ? ":" : "+") + sMark;
            }
            k.sGoods += (k.sGoods.empty() ? "" : " ") + std::to_string(pMarket->GetCellGoods(i)) + sMarks;
            k.sTexts += std::string(" [") + UI().FindLabel(pCell, "Goods_Title")->GetText().c_str() + " " +
                        Caption(UI().FindButton(pCell, "Btn_Buy")) + "]";
        }
        return k;
    }
    // The frame as the window shows it, saved in the shots folder.
    void Shoot(const std::string& sName)
    {
        ASSERT_NO_FATAL_FAILURE(OpenFrame(SceneCamera()));
        const std::string sPath = m_sShots + "/" + sName;
        EXPECT_TRUE(ClientXvfbTest::SaveFrame(sPath, WIDTH, HEIGHT)) << sPath;
        // The marks are drawn: a green (new) or red (hot) disc.
        Nx::CtUIMarket* pMarket = Market();
        for (int i = 0; i < Nx::CtUIMarket::CELL_COUNT; ++i)
            for (const char* pc : {"Recommend_1", "Recommend_2"})
            {
                Nx::UIPicture* pMark =
                    Visible(pMarket->GetCell(i)) ? UI().FindPicture(pMarket->GetCell(i), pc) : nullptr;
                const std::string sMark = pMark ? Mark(pMark) : "";
                if (sMark.empty())
                    continue;
                const std::array<int, 3> c = MeanColour(pMark);
                if (sMark == "new")
                    EXPECT_GT(c[1], c[0] + 40) << sName << ": cell " << i << "'s new mark is not drawn green";
                else
                    EXPECT_GT(c[0], c[1] + 40) << sName << ": cell " << i << "'s hot mark is not drawn red";
            }
        CloseFrame();
        std::cerr << "market shot " << sPath << std::endl;
    }
    // 商城 from the tool bar, every tab and sub-tab clicked in turn, then
    // the bag's 合成; the shots of the first tab and of 合成 saved when
    // pcShots names the visit.
    void VisitTheMarket(ShownMarket& kShown, const char* pcShots)
    {
        Nx::CtUIMarket* pMarket = Market();
        ASSERT_NO_FATAL_FAILURE(Click(Button("Market Button")));
        ASSERT_TRUE(RoundsUntil([&] { return Visible(pMarket->GetWindow()); }, 200))
            << "the market did not open";
        // Opened as soon as the room is there, before the own player came
        // with its money: the window shows it once it comes.
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                const Nx::Player* p = m_pClient->GetMainPlayer();
                return p && p->GetMoney() == 500 && p->GetGameMoney() == 70;
            },
            600))
            << Dump();
        kShown["money"].sTexts = UI().FindLabel(pMarket->GetWindow(), "Gold_Money")->GetText().c_str() +
                                 std::string("/") +
                                 UI().FindLabel(pMarket->GetWindow(), "Remain_Money")->GetText().c_str();
        ASSERT_TRUE(RoundsUntil([&] { return Visible(pMarket->GetWindow()); }, 200))
            << "the market did not open";
        Rounds(5);
        for (int iMain = 0; iMain < Nx::CtUIMarket::MAX_MAIN_CATEGORY_SHOW_NUM; ++iMain)
        {
            Nx::UIButton* pMain = pMarket->GetMainTab(iMain);
            if (!Visible(pMain))
                continue;
            // The selected tab takes no click: the window opens on the first.
            if (pMarket->GetSelectedMainTab() != iMain)
            {
                ASSERT_NO_FATAL_FAILURE(Click(pMain));
            }
            for (int iSub = 0; iSub < Nx::CtUIMarket::MAX_SUB_CATEGORY_SHOW_NUM; ++iSub)
            {
                Nx::UIButton* pSub = pMarket->GetSubTab(iSub);
                if (iSub > 0 && !Visible(pSub))
                    continue;
                if (pMarket->GetSelectedSubTab() != iSub)
                {
                    ASSERT_NO_FATAL_FAILURE(Click(pSub));
                }
                ASSERT_TRUE(RoundsUntil(
                    [&] {
                        return pMarket->GetSelectedMainTab() == iMain && pMarket->GetSelectedSubTab() == iSub;
                    },
                    100))
                    << "tab " << iMain << "." << iSub << " not selected";
                Rounds(3);
                kShown[std::to_string(iMain) + "." + std::to_string(iSub)] = Shown();
                if (pcShots && iSub == 0 && (iMain == 0 || iMain == 3))
                {
                    ASSERT_NO_FATAL_FAILURE(Shoot(std::string("market_") + pcShots +
                                                  (iMain == 0 ? "_goods.png" : "_combining.png")));
                }
            }
        }
        ASSERT_NO_FATAL_FAILURE(Click(pMarket->GetCloseButton()));
        ASSERT_TRUE(RoundsUntil([&] { return !Visible(pMarket->GetWindow()); }, 100));

        // The bag's 合成 opens the market on the combining tab.
        Nx::CtUIItemBag* pBag = Bag();
        ASSERT_NO_FATAL_FAILURE(Click(Button("Bag Button")));
        ASSERT_TRUE(RoundsUntil([&] { return Visible(pBag->GetWindow()); }, 200)) << "the bag did not open";
        Rounds(5);
        ASSERT_NO_FATAL_FAILURE(Click(Button("Go_Combining", pBag->GetWindow())));
        ASSERT_TRUE(RoundsUntil(
            [&] { return Visible(pMarket->GetWindow()) && pMarket->GetSelectedMainTab() == 3; }, 200))
            << "the bag's 合成 did not open the market's combining tab";
        Rounds(3);
        kShown["bag"] = Shown();
        ASSERT_NO_FATAL_FAILURE(Click(pMarket->GetCloseButton()));
        ASSERT_TRUE(RoundsUntil([&] { return !Visible(pMarket->GetWindow()); }, 100));
        ASSERT_NO_FATAL_FAILURE(Click(Button("Close_Button", pBag->GetWindow())));
        ASSERT_TRUE(RoundsUntil([&] { return !Visible(pBag->GetWindow()); }, 100));
    }
    // One visit to the room: in from the lobby, the market walked through,
    // out again.
    void Visit(ShownMarket& kShown, const char* pcShots = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(EnterTheRoom());
        ASSERT_NO_FATAL_FAILURE(VisitTheMarket(kShown, pcShots));
        ASSERT_NO_FATAL_FAILURE(LeaveTheRoom());
    }

    std::string m_sShots;
};
} // namespace

TEST_F(MarketRevisitXvfb, EveryVisitShowsTheServersGoodsList)
{
    ASSERT_NO_FATAL_FAILURE(LogInAsAlice());
    ShownMarket kFirst;
    ASSERT_NO_FATAL_FAILURE(Visit(kFirst, "visit1"));
    // The server's list: what is on sale, its marks and the order they
    // give (new and hot first, then new, then hot; the higher id first).
    const std::map<std::string, std::string> kExpected = {
        {"0.0", "1:new+hot 6"}, {"0.1", "3:hot 2"}, {"1.0", "4:new"}, {"1.1", "5:new"},
        {"2.0", "3:hot"},       {"3.0", "5:new"},   {"bag", "5:new"}};
    ASSERT_EQ(kExpected.size() + 1, kFirst.size()) << Listing(kFirst);
    EXPECT_EQ("70/500", kFirst["money"].sTexts) << "the market's game money and money";
    for (const auto& kTab : kExpected)
        EXPECT_EQ(kTab.second, kFirst[kTab.first].sGoods) << kTab.first << Listing(kFirst);
    // 合成 shows the cake on its one page, to be combined.
    for (const char* pcWay : {"3.0", "bag"})
    {
        EXPECT_NE(std::string::npos, kFirst[pcWay].sTexts.find(kOnePage)) << pcWay << Listing(kFirst);
        EXPECT_NE(std::string::npos, kFirst[pcWay].sTexts.find(std::string(" ") + kCombine + "]"))
            << pcWay << Listing(kFirst);
    }

    // The community sends its list when the client comes online, and once
    // more if the room asked before it came; no later visit needs it again.
    platformserver::GoodsListService& kLists = *m_pServer->GetCommunity().GetGoodsList();
    const int iListsSent = kLists.GetListsSent();
    EXPECT_GE(iListsSent, 1);
    EXPECT_LE(iListsSent, 2);
    for (int iVisit = 2; iVisit <= 3; ++iVisit)
    {
        SCOPED_TRACE("visit " + std::to_string(iVisit));
        ShownMarket kAgain;
        ASSERT_NO_FATAL_FAILURE(Visit(kAgain, iVisit == 3 ? "visit3" : nullptr));
        EXPECT_TRUE(kFirst == kAgain)
            << "first visit:" << Listing(kFirst) << "\nthis visit:" << Listing(kAgain);
    }
    EXPECT_EQ(iListsSent, kLists.GetListsSent());

    // A new login starts afresh, without the last login's list, and its
    // first visit shows the server's list again.
    m_pClient->SetNextStage(Nx::STAGE_LOGIN);
    ASSERT_TRUE(RoundsUntil([&] { return m_pClient->GetCurrentStageType() == Nx::STAGE_LOGIN; }, 100));
    ASSERT_NO_FATAL_FAILURE(LogInAsAlice());
    EXPECT_FALSE(m_pClient->GetGoodsListMemo()->Has()) << "the new login holds the last login's goods list";
    SCOPED_TRACE("visit after a new login");
    ShownMarket kAfterLogin;
    ASSERT_NO_FATAL_FAILURE(Visit(kAfterLogin));
    EXPECT_TRUE(kFirst == kAfterLogin)
        << "first visit:" << Listing(kFirst) << "\nthis visit:" << Listing(kAfterLogin);
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}
