// The room's item bag and bank drawn for real (Mesa under Xvfb) in a whole
// client against the local platform server over 127.0.0.1: the player drags
// an item from one slot to another with the mouse (SDL events into the
// window) and deposits money at the bank; the server's bag and balance
// change, the bank's inputs empty once the deposit succeeded, and the frame
// shows the item's icon in its new slot. The frame is saved as
// itembag_room.png in the folder the test program started in.
#include "RoomRoadXvfb.h"

#include "Bank.h"
#include "Items.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIRoom.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <cstdlib>
#include <string>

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
