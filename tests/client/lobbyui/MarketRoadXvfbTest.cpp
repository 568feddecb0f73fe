// The room's market window drawn for real (Mesa under Xvfb) in a whole
// client against the local platform server over 127.0.0.1: the player opens
// the market, pages to the second page with the mouse and buys one goods
// through the settle-up dialog; the server takes the game money and puts the
// item into the bag, and the fading message tells the purchase. The frame
// with the dialog open is saved as market_room.png in the folder the test
// program started in.
#include "RoomRoadXvfb.h"

#include "Items.h"

#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "lobbyui/MarketPanelHost.h"
#include "player/PlayerElements.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
// alice (Bee, player 5) carries 500 money and 70 game money and has two
// empty bags; the ten goods of the market's one shelf are on sale, goods 10
// marked new and hot, goods 9 hot.
const char* const kMarketRoadScenario = "SERVERMANAGERID = 3;\n"
                                        "GAMEBASEID = 9;\n"
                                        "COMMUNITYID = 4;\n"
                                        "ACCOUNTS = alice, 1001;\n"
                                        "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                        "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                        "ITEMBAGS = 1001, 0, 24, 1001, 1, 24;\n"
                                        "GOODS = 1, 0, -1, 2, 0, -1, 3, 0, -1, 4, 0, -1, 5, 0, -1,\n"
                                        "        6, 0, -1, 7, 0, -1, 8, 0, -1, 9, 1, -1, 10, 3, -1;\n"
                                        "ENTERRESULTS = 8, 0;\n";

class MarketRoadXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    void SetUp() override
    {
        m_bRealMarket = true;
        RoomRoadXvfb::SetUp();
    }
    const char* Scenario() const override { return kMarketRoadScenario; }
    const char* ScenarioName() const override { return "marketroad.cfg"; }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        RoomRoadXvfb::InstallPanels(kUI);
        Nx::InstallMarketPanels(kUI);
    }
    // One shelf of ten goods at 5 game money each, each delivering a horn;
    // the horn's red icon shows goods 1, the others the blue card's.
    void PrepareInstall() override
    {
        std::vector<ClientTest::TableRow> kGoods, kTexts;
        for (int i = 1; i <= 10; ++i)
        {
            const std::string sID = std::to_string(i);
            kGoods.push_back({sID, "1", "1001:1", "0", "1", "1:5", "1:4", "0", "1"});
            kTexts.push_back({sID, "Goods " + sID, "Desc " + sID, "Sell " + sID,
                              i == 1 ? "laba.png" : "double.png", "11"});
        }
        ClientTest::PutTable(m_kDir, "table/goods.tab", ClientTest::TableText(kGoods, 9));
        ClientTest::PutTable(m_kDir, "table/goods_text.tab", ClientTest::TableText(kTexts, 6));
        ClientTest::PutTable(m_kDir, "table/categories.tab",
                             ClientTest::TableText({{"1", "Props", "0", "0"}, {"11", "Daily", "1", "0"}}, 4));
    }

    Nx::CtUIMarket* Market() { return RoomPanel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET); }
    int GameMoney() { return m_pServer->GetRegion(0).FindPlayer(5)->GetInt(Nx::PLAYER_INDEX_GAME_MONEY); }
    int HornsInBags() { return int(m_pServer->GetRegion(0).GetItems()->CountOf(1001, 1001)); }
    // Pixels of a rectangle dark enough to be writing on the window's light skin.
    static int DarkPixels(int iLeft, int iTop, int iRight, int iBottom)
    {
        int iCount = 0;
        for (int y = iTop; y < iBottom; ++y)
            for (int x = iLeft; x < iRight; ++x)
            {
                const std::array<int, 3> k = PixelAt(x, y);
                iCount += k[0] + k[1] + k[2] < 300 ? 1 : 0;
            }
        return iCount;
    }
    static int DarkPixels(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        return DarkPixels(int(r.GetLeft()), int(r.GetTop()), int(r.GetRight()), int(r.GetBottom()));
    }
    Nx::UIButton* CellButton(int iCell, const char* pcName)
    {
        return UI().FindButton(Market()->GetCell(iCell), pcName);
    }
};
} // namespace

TEST_F(MarketRoadXvfb, PagesWithTheMouseAndBuysOneGoods)
{
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil([this] { return Region() && Market() && Market()->GetWindow(); }, 600))
        << "region " << (Region() != nullptr) << "\n"
        << Dump();
    ASSERT_EQ(70, GameMoney());
    // The player opens the market once the room has told the client its money.
    ASSERT_TRUE(RoundsUntil(
        [this] { return m_pClient->GetMainPlayer() && m_pClient->GetMainPlayer()->GetGameMoney() == 70; },
        600));
    Nx::CtUIMarket* pMarket = Market();
    pMarket->OpenMarket();
    ASSERT_TRUE(
        RoundsUntil([&] { return pMarket->GetTotalPages() == 2 && pMarket->GetCellGoods(8) == 2; }, 300))
        << "page " << pMarket->GetCurrentPage() << "/" << pMarket->GetTotalPages() << "\n"
        << Dump();
    EXPECT_EQ(10, pMarket->GetCellGoods(0));
    EXPECT_EQ("70", std::string(UI().FindLabel(pMarket->GetWindow(), "Gold_Money")->GetText().c_str()));
    EXPECT_EQ(9, pMarket->GetCellGoods(1));
    Rounds(20);

    // The marks of the first two goods lie clear of their names and the
    // rest of their cells, and are drawn; the names are written whole.
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("market_marks.png"));
    const struct
    {
        int iCell;
        int iMarks;
    } aMarked[] = {{0, 2}, {1, 1}};
    for (const auto& k : aMarked)
    {
        SCOPED_TRACE(k.iCell);
        Nx::UIFrame* pCell = pMarket->GetCell(k.iCell);
        ASSERT_NE(nullptr, pCell);
        std::vector<Nx::UIArea*> kParts{
            UI().FindLabel(pCell, "Goods_Title"), UI().FindTextArea(pCell, "SellInfo"),
            UI().FindButton(pCell, "Btn_Goods_Img_Back"), UI().FindButton(pCell, "Btn_Buy")};
        for (Nx::UIArea* pPart : kParts)
            ASSERT_NE(nullptr, pPart);
        EXPECT_GT(DarkPixels(kParts[0]), 20) << "the goods' name is written";
        for (int iMark = 1; iMark <= 2; ++iMark)
        {
            Nx::UIPicture* pMark = UI().FindPicture(pCell, ("Recommend_" + std::to_string(iMark)).c_str());
            ASSERT_NE(nullptr, pMark);
            const bool bShown = iMark <= k.iMarks;
            EXPECT_EQ(bShown, pMark->mRegion.GetRelativeAlpha() > 0.5f) << iMark;
            if (!bShown)
                continue;
            const Nx::UIRegion& m = pMark->mRegion;
            for (Nx::UIArea* pPart : kParts)
            {
                const Nx::UIRegion& r = pPart->mRegion;
                EXPECT_FALSE(m.GetLeft() < r.GetRight() && r.GetLeft() < m.GetRight() &&
                             m.GetTop() < r.GetBottom() && r.GetTop() < m.GetBottom())
                    << "mark " << iMark << " over " << pPart->mName.c_str();
            }
            // The marks are a red and a green disc on the window's pale ground.
            int iVivid = 0;
            for (int y = int(m.GetTop()); y < int(m.GetBottom()); ++y)
                for (int x = int(m.GetLeft()); x < int(m.GetRight()); ++x)
                {
                    const std::array<int, 3> c = PixelAt(x, y);
                    iVivid += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > 100 ? 1 : 0;
                }
            EXPECT_GT(iVivid, 60) << "mark " << iMark << " is drawn";
        }
    }
    CloseFrame();

    // The next page holds the last goods alone.
    PushClick(Centre(pMarket->GetNextPage()));
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetCurrentPage() == 2; }, 300)) << Dump();
    EXPECT_EQ(1, pMarket->GetCellGoods(0));
    EXPECT_EQ(-1, pMarket->GetCellGoods(1));
    Rounds(10);
    PushClick(Centre(CellButton(0, "Btn_Buy")));
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetDialogGoods() == 1; }, 300)) << Dump();
    Rounds(20);

    // The frame: the horn's red icon in cell 0 beside the dialog, the price
    // written in the dialog.
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("market_room.png"));
    const std::array<int, 3> kIcon =
        MeanColour(UI().FindPicture(CellButton(0, "Btn_Goods_Img_Back"), "Goods_Image"));
    EXPECT_GT(kIcon[0], kIcon[1] + 80) << "the horn's icon is drawn in cell 0";
    EXPECT_GT(kIcon[0], kIcon[2] + 80);
    Nx::UILabel* pPrice = UI().FindLabel(pMarket->GetSettleUpWindow(), "Price_Explain");
    ASSERT_NE(nullptr, pPrice);
    const int iPriceDark = DarkPixels(pPrice);
    // As wide a band of the dialog between the remainder and the buttons,
    // where nothing is written.
    const Nx::UIRegion& r = pPrice->mRegion;
    const int iTop = int(pMarket->GetConfirmButton()->mRegion.GetTop()) - 12;
    const int iBlankDark = DarkPixels(int(r.GetLeft()), iTop, int(r.GetRight()), iTop + 8);
    // The goods' second line and the dialog's description are written
    // dark, as they lie on the light window too.
    const int iSellInfoDark = DarkPixels(UI().FindTextArea(Market()->GetCell(0), "SellInfo"));
    const int iDescriptionDark =
        DarkPixels(UI().FindTextArea(pMarket->GetSettleUpWindow(), "DestGoods_Info"));
    CloseFrame();
    EXPECT_GT(iPriceDark, 20) << "the price text is drawn";
    EXPECT_LT(iBlankDark, 5);
    EXPECT_GT(iSellInfoDark, 20) << "the goods' second line is drawn dark";
    EXPECT_GT(iDescriptionDark, 20) << "the goods' description is drawn dark";

    PushClick(Centre(pMarket->GetConfirmButton()));
    ASSERT_TRUE(RoundsUntil([&] { return GameMoney() == 65 && HornsInBags() == 1; }, 600)) << Dump();
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetDialogGoods() == -1; }, 300)) << Dump();
    Nx::CtUIUpperFadeMsg* pFade = UI().GetUIRoom()->GetUpperFadeMsg();
    ASSERT_NE(nullptr, pFade);
    EXPECT_GE(pFade->GetTextCount(), 1u);
    ASSERT_TRUE(RoundsUntil([&] { return pFade->GetFrame()->GetAlpha() > 0; }, 300));
    // The fading lines lie above the market, not over its title bar.
    EXPECT_LE(pFade->GetFrame()->mRegion.GetBottom(), pMarket->GetWindow()->mRegion.GetTop())
        << "the fading message is drawn over the market's title bar";
    ASSERT_TRUE(RoundsUntil(
        [&] {
            return std::string(UI().FindLabel(pMarket->GetWindow(), "Gold_Money")->GetText().c_str()) == "65";
        },
        300));
}
