// The room's item bag and bank drawn for real (Mesa under Xvfb) in a whole
// client against the local platform server over 127.0.0.1: the player drags
// an item from one slot to another with the mouse (SDL events into the
// window) and deposits money at the bank; the server's bag and balance
// change, the bank's inputs empty once the deposit succeeded, and the frame
// shows the item's icon in its new slot. The frame is saved as
// itembag_room.png in the folder the test program started in.
//
// With the sample tables, a VIP's purchase boxes show what he is charged
// (exactly his game money for the double-score card; money for the amulet
// pack) and the combination box lists his cost, a missing item's count
// grey; the award box of each award item names its exchange gold (金币); an
// exchange and a gift bag pay it into the game money (游戏币) the bag, the
// market and the lobby show, the money (金钱) untouched; a claim without a
// leave-word is refused and keeps the item. Each step's frame is saved as
// economy_*.png and award_*.png there too.
#include "MoneyRoadXvfb.h"
#include "RoomRoadXvfb.h"

#include "Bank.h"
#include "Items.h"
#include "Players.h"

#include "features/CtItemSystem.h"
#include "features/ItemMsg.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "stages/CtRegionStage.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "lobbyui/MarketPanelHost.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{
// alice (Bee, player 5) carries 500 money and 70 game money, keeps 300 and
// 20 in the bank (password empty) and has 5 horns in slot 3 of her bag.
const char* const kBagRoadScenario = "SERVERMANAGERID = 3;\n"
                                     "GAMEBASEID = 9;\n"
                                     "COMMUNITYID = 4;\n"
                                     "ACCOUNTS = alice, 1001;\n"
                                     "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                     "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                     "ITEMBAGS = 1001, 0, 24;\n"
                                     "ITEMS = 1001, 0, 3, 1001, 5;\n"
                                     "BANKS = 1001, 300, 20, \"d41d8cd98f00b204e9800998ecf8427e\";\n"
                                     "ENTERRESULTS = 8, 0;\n";

class ItemBagRoadXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override { return kBagRoadScenario; }
    const char* ScenarioName() const override { return "bagroad.cfg"; }

    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }
    Nx::CtUIBank* Bank() { return RoomPanel<Nx::CtUIBank>(Nx::CtUIRoom::BANK); }
    bool ServerHas(uint16_t wSlot)
    {
        const platformserver::ServerPackage* pPackage = m_pServer->GetRegion(0).GetItems()->GetPackage(1001);
        return pPackage && pPackage->size() == 1u && (*pPackage)[0].kSlots.count(wSlot) != 0;
    }
    static int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
};
} // namespace

TEST_F(ItemBagRoadXvfb, TheMouseMovesAnItemAndTheBankTakesADeposit)
{
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            return Region() && Bag() && Bag()->GetBag() && Bag()->GetBag()->GetItems().count(3) != 0 &&
                   Bag()->GetOpenSlotCount() == 24;
        },
        600))
        << "region " << (Region() != nullptr) << ", bag panel " << (Bag() != nullptr) << "\n"
        << Dump();
    ASSERT_TRUE(ServerHas(3));
    Nx::CtUIItemBag* pBag = Bag();
    pBag->GetWindow()->Show(0);
    Rounds(10);

    // Press on slot 3, move over slot 5, release there.
    PushMouse(Centre(pBag->GetSlot(3)), SDL_MOUSEBUTTONDOWN);
    Rounds(5);
    ASSERT_TRUE(pBag->IsDragging());
    PushMouse(Centre(pBag->GetSlot(4)), 0);
    Rounds(3);
    PushMouse(Centre(pBag->GetSlot(5)), SDL_MOUSEBUTTONUP);
    ASSERT_TRUE(RoundsUntil([&] { return ServerHas(5) && !ServerHas(3); }, 300)) << Dump();
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetBag()->GetItems().count(5) != 0; }, 300));
    EXPECT_EQ(0u, pBag->GetBag()->GetItems().count(3));

    // The bank: 100 of the 500 carried go in.
    Nx::CtUIBank* pBank = Bank();
    ASSERT_NE(nullptr, pBank);
    pBank->SwapBankShow();
    pBank->SelectPage(Nx::CtUIBank::PAGE_DEPOSIT);
    Rounds(30);
    Nx::UIButton* pOk = pBank->GetOkButton(Nx::CtUIBank::PAGE_DEPOSIT);
    ASSERT_NE(nullptr, pOk) << Dump();
    EXPECT_TRUE(pOk->GetState() & Nx::UIButton::STATE_ENABLED)
        << "window alpha " << pBank->GetWindow()->GetAlpha() << ", ok state " << pOk->GetState();
    pBank->m_pDepositMoney->SetText(Nx::String("100"));
    pBank->m_pDepositGameMoney->SetText(Nx::String("0"));
    PushClick(Centre(pBank->GetOkButton(Nx::CtUIBank::PAGE_DEPOSIT)));
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            const platformserver::BankService::Account* p =
                m_pServer->GetRegion(0).GetBank().FindAccount(1001);
            return p && p->iMoney == 400;
        },
        300))
        << Dump();
    // The answer gives the OK button back and empties what was typed.
    ASSERT_TRUE(RoundsUntil([&] { return pOk->ReceivesEvents(); }, 300)) << Dump();
    EXPECT_EQ("", std::string(pBank->m_pDepositMoney->GetText().c_str()));
    EXPECT_EQ("", std::string(pBank->m_pDepositGameMoney->GetText().c_str()));
    pBank->SwapBankShow();
    Rounds(15);

    // The frame: the horn's icon in slot 5, slot 3 empty.
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("itembag_room.png"));
    const std::array<int, 3> kMoved = MeanColour(pBag->GetSlot(5));
    const std::array<int, 3> kLeft = MeanColour(pBag->GetSlot(3));
    const std::array<int, 3> kEmpty = MeanColour(pBag->GetSlot(4));
    CloseFrame();
    // The horn's icon is red; the empty slots are grey (all under the bank
    // box's modal shade).
    EXPECT_GT(kMoved[0], 2 * kMoved[1] + 20) << "the icon is drawn in slot 5";
    EXPECT_GT(Distance(kMoved, kEmpty), 100);
    EXPECT_GT(Distance(kMoved, kLeft), 100) << "slot 3 no longer shows the icon";
    EXPECT_LT(std::abs(kLeft[0] - kLeft[1]), 30) << "slot 3 is grey";
    // The drag started on slot 3 and ended elsewhere: it keeps no lighter
    // (hover) face of its own.
    EXPECT_LT(Distance(kLeft, kEmpty), 12) << "slot 3 looks as an empty slot does";
}

namespace
{
// alice (Cai, player 5, level 12, gender 0), a VIP, carries 1000 money and
// 10 game money, the double-score card's price, in match 1001 (app 1); her
// bag holds the sample world's items but the horn: the double-score card,
// two amulets, the cake, two gift bags, the rose and the rename card. The
// market sells the sample goods 1, 2, 3 and the cake's combination, 5.
const char* const kAwardRoadScenario =
    "SERVERMANAGERID = 3;\n"
    "GAMEBASEID = 9;\n"
    "COMMUNITYID = 4;\n"
    "LOGINEXCHANGE = 1;\n"
    "GAMEBASES = 3, 0;\n"
    "ACCOUNTS = alice, 1001, \"Pw-award-5\", 1;\n"
    "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
    "PLAYERS = 5, 1001, \"Cai\", 12, 0, 0, 0, 1000, 10, 1001;\n"
    "ITEMBAGS = 1001, 0, 24;\n"
    "ITEMS = 1001, 0, 0, 1002, 1, 1001, 0, 1, 1003, 2, 1001, 0, 2, 2002, 1,\n"
    "        1001, 0, 3, 3001, 2, 1001, 0, 4, 2001, 1, 1001, 0, 6, 3002, 1;\n"
    "GOODS = 1, 0, -1, 2, 0, -1, 3, 0, -1, 5, 0, -1;\n"
    "VIPS = 1001, 3600;\n"
    "ENTERRESULTS = 8, 0;\n";

class ItemAwardRoadXvfb : public ClientXvfbTest::MoneyRoadXvfb
{
protected:
    const char* Scenario() const override { return kAwardRoadScenario; }
    const char* ScenarioName() const override { return "awardroad.cfg"; }

    // The purse's money, or its game money with Nx::PLAYER_INDEX_GAME_MONEY.
    int ServerMoney(int iIndex = Nx::PLAYER_INDEX_MONEY)
    {
        return m_pServer->GetDirectory().GetPurses().Find(1001)->Get(iIndex);
    }
    int ServerGameMoney() { return ServerMoney(Nx::PLAYER_INDEX_GAME_MONEY); }
    // The market's cell that shows the goods; -1 for none.
    int CellOf(int iGoodsID)
    {
        for (int i = 0; i < 9; ++i)
            if (Market()->GetCellGoods(i) == iGoodsID)
                return i;
        return -1;
    }
    Nx::UIButton* BuyButtonOf(int iGoodsID)
    {
        const int iCell = CellOf(iGoodsID);
        return iCell < 0 ? nullptr : UI().FindButton(Market()->GetCell(iCell), "Btn_Buy");
    }
    // The bag's two purses as "money/game money".
    std::string BagShows()
    {
        return Text(Bag()->GetWindow(), "Money_Gold") + "/" + Text(Bag()->GetWindow(), "Money_Silver");
    }
    uint32_t ServerCount(uint32_t uTID) { return m_pServer->GetRegion(0).GetItems()->CountOf(1001, uTID); }
    int ClientCount(uint32_t uTID) { return Region()->GetItemSystem()->GetItemCount(uTID); }
    // Whether one of the room's fading lines says the text.
    bool Faded(const std::string& sText)
    {
        Nx::CtUIUpperFadeMsg* pFade = RoomPanel<Nx::CtUIUpperFadeMsg>(Nx::CtUIRoom::UPPER_FADE_MSG);
        for (int i = 1; pFade && i <= Nx::CtUIUpperFadeMsg::LINES; ++i)
            if (pFade->GetLine(i) && std::string(pFade->GetLine(i)->GetText().c_str()) == sText)
                return true;
        return false;
    }
    // Selects the slot (right button) and opens its award box with 领奖.
    void OpenAwardBox(int iSlot)
    {
        Nx::CtUIItemBag* pBag = Bag();
        ASSERT_NO_FATAL_FAILURE(Click(pBag->GetSlot(iSlot), SDL_BUTTON_RIGHT));
        ASSERT_TRUE(RoundsUntil([&] { return pBag->GetSelected() == iSlot; }, 100)) << Dump();
        Nx::UIButton* pAccept = UI().FindButton(pBag->GetWindow(), "Slot_AcceptAwardBtn");
        ASSERT_NE(nullptr, pAccept);
        ASSERT_TRUE(RoundsUntil([&] { return pAccept->GetAlpha() > 0.99f; }, 100)) << Dump();
        ASSERT_NO_FATAL_FAILURE(Click(pAccept));
        ASSERT_TRUE(
            RoundsUntil([&] { return pBag->GetAwardFrame()->mRegion.GetRelativeAlpha() > 0.99f; }, 100))
            << Dump();
        Rounds(5);
    }
    // The frame once the fading lines have come in.
    void Shoot(const char* pcName)
    {
        Rounds(20);
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        EXPECT_TRUE(SaveFrameAs(pcName));
        CloseFrame();
    }
};
} // namespace

TEST_F(ItemAwardRoadXvfb, TheBoxesShowWhatIsChargedAndAnExchangePaysGameMoney)
{
    ASSERT_NO_FATAL_FAILURE(LogIn("alice", 5, "Pw-award-5"));
    ASSERT_TRUE(RoundsUntil([&] { return LobbyMoney().find("1000") != std::string::npos; }, 200))
        << LobbyMoney();
    EnterAs(1001);
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            return Region() && Bag() && Bag()->GetBag() && Bag()->GetBag()->GetItems().size() == 6u &&
                   Market() && Market()->GetWindow() && m_pClient->GetMainPlayer() &&
                   m_pClient->GetMainPlayer()->GetMoney() == 1000 &&
                   m_pClient->GetMainPlayer()->GetGameMoney() == 10 && m_pClient->GetMainPlayer()->IsVIP(1);
        },
        600))
        << Dump();
    Nx::CtUIItemBag* pBag = Bag();
    Nx::CtUIMarket* pMarket = Market();
    Rounds(10);

    // The VIP buys the double-score card with exactly its price in game
    // money, then the amulet pack for money: each box shows the price he
    // pays, and the server takes that.
    ASSERT_NO_FATAL_FAILURE(Click(ToolButton("Market Button")));
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetWindow()->GetAlpha() > 0.5f; }, 200));
    ASSERT_NO_FATAL_FAILURE(Click(pMarket->GetSubTab(1)));
    ASSERT_TRUE(RoundsUntil([&] { return BuyButtonOf(2) && BuyButtonOf(3); }, 200)) << Dump();
    Nx::UIWindow* pSettle = pMarket->GetSettleUpWindow();
    const struct
    {
        int iGoods;
        const char* pcPrice;
        const char* pcInPocket;
        const char* pcRemainder;
        const char* pcAfter; // the market's money/game money
        const char* pcShot;
    } kBuys[] = {{2, "单价：10游戏币", "10", "0", "1000/0", "economy_vip_exact_price"},
                 {3, "单价：30金钱", "1000", "970", "970/0", "economy_vip_money"}};
    for (const auto& k : kBuys)
    {
        SCOPED_TRACE(k.pcShot);
        ASSERT_NO_FATAL_FAILURE(Click(BuyButtonOf(k.iGoods)));
        ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetDialogGoods() == k.iGoods; }, 200)) << Dump();
        EXPECT_EQ(k.pcPrice, Text(pSettle, "Price_Explain"));
        EXPECT_EQ(k.pcInPocket, Text(pSettle, "Money_In_Pocket"));
        EXPECT_EQ(k.pcRemainder, Text(pSettle, "Remain_Money"));
        ASSERT_NO_FATAL_FAILURE(Shoot((std::string(k.pcShot) + "_box.png").c_str()));
        ASSERT_NO_FATAL_FAILURE(Click(pMarket->GetConfirmButton()));
        const auto Shown = [&] {
            return Text(pMarket->GetWindow(), "Remain_Money") + "/" +
                   Text(pMarket->GetWindow(), "Gold_Money");
        };
        ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetDialogGoods() == -1 && Shown() == k.pcAfter; }, 300))
            << Shown() << "\n"
            << Dump();
        EXPECT_EQ(k.pcAfter, std::to_string(ServerMoney()) + "/" + std::to_string(ServerGameMoney()));
        ASSERT_NO_FATAL_FAILURE(Shoot((std::string(k.pcShot) + "_after.png").c_str()));
    }

    // The cake's combination box lists the VIP's own cost: one horn, of
    // which he has none (a grey 0/1), and one rose; 合成 stays off.
    ASSERT_NO_FATAL_FAILURE(Click(pMarket->GetMainTab(3)));
    ASSERT_TRUE(RoundsUntil([&] { return BuyButtonOf(5) != nullptr; }, 200)) << Dump();
    ASSERT_NO_FATAL_FAILURE(Click(BuyButtonOf(5)));
    Nx::UIWindow* pCombine = pMarket->GetCombineWindow();
    ASSERT_TRUE(RoundsUntil([&] { return pCombine->mRegion.GetRelativeAlpha() > 0.99f; }, 200)) << Dump();
    EXPECT_EQ("[898989]0/1", Text(pCombine, "Goods_Num1"));
    EXPECT_EQ("[64D835]1/1", Text(pCombine, "Goods_Num2"));
    EXPECT_FALSE(pMarket->GetCombineButton()->GetState() & Nx::UIButton::STATE_ENABLED);
    ASSERT_NO_FATAL_FAILURE(Shoot("economy_combine_box.png"));
    ASSERT_NO_FATAL_FAILURE(Click(pMarket->GetCombineCloseButton()));
    ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pMarket->GetWindow(), "Close_Button")));
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetWindow()->GetAlpha() == 0; }, 200));
    ASSERT_NO_FATAL_FAILURE(Click(ToolButton("Bag Button")));
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetWindow()->GetAlpha() > 0.5f; }, 200));
    Nx::UIWindow* pAward = UI().FindWindow(pBag->GetAwardFrame(), "AcceptAward_Wnd");
    ASSERT_NE(nullptr, pAward);

    // Each award item's box: its exchange gold and how a claim goes.
    const struct
    {
        int iSlot;
        const char* pcGold;
        const char* pcShot;
    } kAwards[] = {{0, "兑换5金币", "award_box_1002.png"},
                   {1, "兑换10金币", "award_box_1003.png"},
                   {2, "兑换1金币", "award_box_2002.png"}};
    for (const auto& k : kAwards)
    {
        SCOPED_TRACE(k.pcShot);
        ASSERT_NO_FATAL_FAILURE(OpenAwardBox(k.iSlot));
        EXPECT_EQ(k.pcGold, Text(pAward, "ExchangeGold"));
        EXPECT_NE(std::string::npos, Text(pAward, "AcceptAward_Way").find("留言"))
            << Text(pAward, "AcceptAward_Way");
        ASSERT_NO_FATAL_FAILURE(Shoot(k.pcShot));
        ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pAward, "Close_Button")));
        ASSERT_TRUE(
            RoundsUntil([&] { return pBag->GetAwardFrame()->mRegion.GetRelativeAlpha() < 0.01f; }, 100));
    }

    // A claim of the cake without a leave-word: 10415's text, the cake kept.
    ASSERT_NO_FATAL_FAILURE(OpenAwardBox(2));
    auto* pWord = dynamic_cast<Nx::UIInput*>(UI().FindArea(pAward, "LeaveWord"));
    ASSERT_NE(nullptr, pWord);
    pWord->SetText(Nx::String(""));
    const int iAwards =
        m_pServer->GetRegion(0).GetItems()->GetRequestCount(Nx::item::ID_OF_SITEMMSG_AWARDREQUEST);
    ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pAward, "AcceptAwardConfim_Button")));
    ASSERT_TRUE(RoundsUntil([&] { return Faded("蛋糕领奖失败。"); }, 300)) << Dump();
    EXPECT_EQ(iAwards + 1,
              m_pServer->GetRegion(0).GetItems()->GetRequestCount(Nx::item::ID_OF_SITEMMSG_AWARDREQUEST));
    EXPECT_EQ(1u, ServerCount(2002));
    EXPECT_EQ(1, ClientCount(2002));
    ASSERT_NO_FATAL_FAILURE(Shoot("award_blank_refused.png"));

    // The amulet's exchange: one goes, 10 gold comes into the game money, in
    // the bag at once; the money stays.
    EXPECT_EQ("970/0", BagShows());
    ASSERT_NO_FATAL_FAILURE(Shoot("economy_exchange_before.png"));
    ASSERT_NO_FATAL_FAILURE(OpenAwardBox(1));
    ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pAward, "ExchangeGoldConfim_Button")));
    ASSERT_TRUE(RoundsUntil([&] { return ServerGameMoney() == 10 && BagShows() == "970/10"; }, 300))
        << ServerGameMoney() << " " << BagShows();
    EXPECT_EQ(970, ServerMoney());
    EXPECT_EQ(2u, ServerCount(1003));
    ASSERT_TRUE(
        RoundsUntil([&] { return ClientCount(1003) == 2 && Faded("护身符已兑换为10金币（游戏币）。"); }, 300))
        << Dump();
    ASSERT_NO_FATAL_FAILURE(Shoot("economy_exchange_after.png"));

    // The other uses the sample world allows here, each with its gold and
    // its text: the double-score card's and the cake's exchange, the gift bag.
    const struct
    {
        int iSlot;
        uint32_t uTID;
        bool bAward;
        const char* pcBag; // money/game money after
        const char* pcTold;
        const char* pcShot;
    } kUses[] = {{0, 1002, true, "970/15", "双倍积分卡已兑换为5金币（游戏币）。", "award_use_1002.png"},
                 {2, 2002, true, "970/16", "蛋糕已兑换为1金币（游戏币）。", "award_use_2002.png"},
                 {3, 3001, false, "970/31", "打开了金币礼包，获得15金币（游戏币）。", "award_use_3001.png"}};
    for (const auto& k : kUses)
    {
        SCOPED_TRACE(k.pcShot);
        const int iHeld = ClientCount(k.uTID);
        if (k.bAward)
        {
            ASSERT_NO_FATAL_FAILURE(OpenAwardBox(k.iSlot));
            ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pAward, "ExchangeGoldConfim_Button")));
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(Click(pBag->GetSlot(k.iSlot), SDL_BUTTON_RIGHT));
            ASSERT_TRUE(RoundsUntil([&] { return pBag->GetSelected() == k.iSlot; }, 100)) << Dump();
            ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pBag->GetWindow(), "Slot_UseBtn")));
        }
        ASSERT_TRUE(RoundsUntil(
            [&] { return BagShows() == k.pcBag && ClientCount(k.uTID) == iHeld - 1 && Faded(k.pcTold); },
            300))
            << BagShows() << " " << ClientCount(k.uTID) << "\n"
            << Dump();
        EXPECT_EQ(k.pcBag, std::to_string(ServerMoney()) + "/" + std::to_string(ServerGameMoney()));
        ASSERT_NO_FATAL_FAILURE(Shoot(k.pcShot));
    }

    // The rose is given by mail, not used: the use button is off.
    ASSERT_NO_FATAL_FAILURE(Click(pBag->GetSlot(4), SDL_BUTTON_RIGHT));
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetSelected() == 4; }, 100)) << Dump();
    Nx::UIButton* pUse = UI().FindButton(pBag->GetWindow(), "Slot_UseBtn");
    EXPECT_FALSE(pUse->GetState() & Nx::UIButton::STATE_ENABLED);
    ASSERT_NO_FATAL_FAILURE(Shoot("award_rose_not_used.png"));

    // The market from the bag shows the same money.
    ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pBag->GetWindow(), "Go_Market")));
    ASSERT_TRUE(RoundsUntil([&] { return pMarket->GetWindow()->GetAlpha() > 0.5f; }, 200));
    Rounds(10);
    EXPECT_EQ("970", Text(pMarket->GetWindow(), "Remain_Money"));
    EXPECT_EQ("31", Text(pMarket->GetWindow(), "Gold_Money"));
    ASSERT_NO_FATAL_FAILURE(Shoot("award_money_market.png"));
    ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pMarket->GetWindow(), "Close_Button")));
    ASSERT_NO_FATAL_FAILURE(Click(UI().FindButton(pBag->GetWindow(), "Close_Button")));

    // And the lobby, back from the room.
    ASSERT_NO_FATAL_FAILURE(Click(ToolButton("Exit Button")));
    ASSERT_TRUE(RoundsUntil([this] { return Lobby() && Lobby()->GetPlayerID() == 5; }, 600)) << Dump();
    ASSERT_TRUE(RoundsUntil([&] { return LobbyMoney().find("970") != std::string::npos; }, 200))
        << LobbyMoney();
    EXPECT_NE(std::string::npos, LobbyMoney().find("金钱")) << LobbyMoney();
    Rounds(10);
    ASSERT_NO_FATAL_FAILURE(Shoot("award_money_lobby.png"));
}
