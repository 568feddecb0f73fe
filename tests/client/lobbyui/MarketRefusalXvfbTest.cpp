// The market's settle-up dialog drawn for real (Mesa under Xvfb) in a whole
// client against the local platform server over 127.0.0.1: the player's
// bag is full, so the server refuses the purchase; once its box is
// answered, the dialog's buy button looks and works as before the click,
// and a second click asks the server again. The frame after the refusal is
// saved as market_refused.png in the folder the test program started in.
#include "RoomRoadXvfb.h"

#include "Items.h"
#include "Market.h"

#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/MarketPanelHost.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <string>
#include <vector>

namespace
{
// alice (Bee, player 5) has 70 game money and one open slot in each bag,
// the first holding a rose: a horn has no room. Goods 1, a horn for 5 game
// money, is on sale.
const char* const kMarketRefusalScenario = "SERVERMANAGERID = 3;\n"
                                           "GAMEBASEID = 9;\n"
                                           "COMMUNITYID = 4;\n"
                                           "ACCOUNTS = alice, 1001;\n"
                                           "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                           "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                           "ITEMBAGS = 1001, 0, 1, 1001, 1, 1;\n"
                                           "ITEMS = 1001, 0, 0, 2001, 1;\n"
                                           "GOODS = 1, 0, -1;\n"
                                           "ENTERRESULTS = 8, 0;\n";

class MarketRefusalXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    void SetUp() override
    {
        m_bRealMarket = true;
        RoomRoadXvfb::SetUp();
    }
    const char* Scenario() const override { return kMarketRefusalScenario; }
    const char* ScenarioName() const override { return "marketrefusal.cfg"; }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        RoomRoadXvfb::InstallPanels(kUI);
        Nx::InstallMarketPanels(kUI);
    }
    void PrepareInstall() override
    {
        ClientTest::PutTable(
            m_kDir, "table/goods.tab",
            ClientTest::TableText({{"1", "1", "1001:1", "0", "1", "1:5", "1:4", "0", "1"}}, 9));
        ClientTest::PutTable(m_kDir, "table/goods_text.tab",
                             ClientTest::TableText({{"1", "Horn", "Desc", "Sell", "laba.png", "1"}}, 6));
        ClientTest::PutTable(m_kDir, "table/categories.tab",
                             ClientTest::TableText({{"1", "Props", "0", "0"}}, 4));
    }

    Nx::CtUIMarket* Market() { return RoomPanel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET); }
    platformserver::MarketService& Service() { return *m_pServer->GetRegion(0).GetMarket(); }
    Nx::CtUIMsgBox* ActiveBox()
    {
        const Nx::CtUICommonWidgets& kWidgets = UI().GetCommonWidgets();
        for (size_t i = 0; i < kWidgets.GetMsgBoxCount(); ++i)
            if (kWidgets.GetMsgBox(i)->IsActive())
                return kWidgets.GetMsgBox(i);
        return nullptr;
    }
    // The button's pixels in the open frame, row by row.
    static std::vector<std::array<int, 3>> Look(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        std::vector<std::array<int, 3>> k;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
                k.push_back(PixelAt(x, y));
        return k;
    }
    static int Changed(const std::vector<std::array<int, 3>>& a, const std::vector<std::array<int, 3>>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += std::abs(a[i][0] - b[i][0]) + std::abs(a[i][1] - b[i][1]) + std::abs(a[i][2] - b[i][2]) > 30;
        return n;
    }
};
} // namespace

TEST_F(MarketRefusalXvfb, AfterARefusalTheBuyButtonWorksAgain)
{
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            return Region() && Market() && Market()->GetWindow() && m_pClient->GetMainPlayer() &&
                   m_pClient->GetMainPlayer()->GetGameMoney() == 70;
        },
        600))
        << Dump();
    Nx::CtUIMarket* pMarket = Market();
    pMarket->OpenMarket();
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetCellGoods(0) == 1; }, 300)) << Dump();
    Rounds(10);
    PushClick(Centre(UI().FindButton(pMarket->GetCell(0), "Btn_Buy")));
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetDialogGoods() == 1; }, 300)) << Dump();
    // Away from the button, whose look the pointer would change.
    PushMouse(Nx::Vector2i(5, 300), 0);
    Rounds(20);
    Nx::UIButton* pConfirm = pMarket->GetConfirmButton();
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    const std::vector<std::array<int, 3>> kReady = Look(pConfirm);
    CloseFrame();

    PushClick(Centre(pConfirm));
    ASSERT_TRUE(RoundsUntil([&] { return Service().GetBuyCount() == 1; }, 300)) << Dump();
    EXPECT_EQ(int(platformserver::BUY_RESULT_NO_ROOM), Service().GetLastResult());
    Nx::CtUIMsgBox* pBox = nullptr;
    ASSERT_TRUE(RoundsUntil([&] { return (pBox = ActiveBox()) != nullptr; }, 300)) << Dump();
    EXPECT_EQ((std::vector<std::string>{"  提示: 背包空间不足，购买失败。"}), ShownBoxes());
    Rounds(10);
    PushClick(Centre(pBox->GetButton(0)));
    ASSERT_TRUE(RoundsUntil([&] { return ActiveBox() == nullptr; }, 300)) << Dump();
    PushMouse(Nx::Vector2i(5, 300), 0);
    Rounds(20);

    // The dialog is still open, its button as it was before the click.
    EXPECT_EQ(1, pMarket->GetDialogGoods());
    EXPECT_EQ("购买", std::string(pConfirm->mLabel.GetText().c_str()));
    EXPECT_TRUE(pConfirm->GetState() & Nx::UIButton::STATE_ENABLED);
    ASSERT_NO_FATAL_FAILURE(OpenFrame());
    EXPECT_TRUE(SaveFrameAs("market_refused.png"));
    const std::vector<std::array<int, 3>> kAfter = Look(pConfirm);
    CloseFrame();
    EXPECT_LT(Changed(kReady, kAfter), 8) << "the buy button does not look as it did before the click";

    // A second click asks again.
    PushClick(Centre(pConfirm));
    ASSERT_TRUE(RoundsUntil([&] { return Service().GetBuyCount() == 2; }, 300))
        << "the buy button does nothing\n"
        << Dump();
}
