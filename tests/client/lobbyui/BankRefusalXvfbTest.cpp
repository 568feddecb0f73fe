// The bank's refusals drawn for real (Mesa under Xvfb) in a whole client on
// the sample install against the local platform server over 127.0.0.1: a
// withdrawal with a wrong password, a transfer to a receiver nobody plays,
// a transfer with a wrong password and a password change with a wrong old
// password, each typed into the bank window and sent with its OK button.
// Each refusal is drawn as the bank's box whose text names that cause; each
// frame is saved as bank_refused_<what>.png in the folder the test program
// started in, and the box's OK closes it before the next.
#include "RoomRoadXvfb.h"

#include "Bank.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIRoom.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// alice (Bee, player 5) keeps 300 and 20 in the bank under the password
// "Plum-Tree-77"; Bob (player 6) has a bank too.
const char* const kBankRefusalScenario = "SERVERMANAGERID = 3;\n"
                                         "GAMEBASEID = 9;\n"
                                         "COMMUNITYID = 4;\n"
                                         "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                         "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                         "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001,\n"
                                         "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 70, 1001;\n"
                                         "BANKS = 1001, 300, 20, \"3c8b02c94f248d4d9d544bd703e9f968\",\n"
                                         "        1002, 100, 0, \"9f9d51bc70ef21ca5c14f307980a29d8\";\n"
                                         "ENTERRESULTS = 8, 0;\n";

class BankRefusalXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override { return kBankRefusalScenario; }
    const char* ScenarioName() const override { return "bankrefusal.cfg"; }

    Nx::CtUIBank* Bank() { return RoomPanel<Nx::CtUIBank>(Nx::CtUIRoom::BANK); }
    static void Type(Nx::UIInput* pInput, const char* pc)
    {
        ASSERT_NE(nullptr, pInput);
        pInput->SetText(Nx::String(pc));
    }
    static int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
    // Pixels of the box's text line that differ from the box's ground
    // beside the text: the text is drawn.
    int TextPixels(const Nx::UIRegion& r)
    {
        const int y0 = int(r.GetTop()), y1 = int(r.GetBottom());
        const std::array<int, 3> kGround = PixelAt(int(r.GetRight()) - 3, (y0 + y1) / 2);
        int iDrawn = 0;
        for (int y = y0 + 2; y < y1 - 2; y += 2)
            for (int x = int(r.GetLeft()) + 2; x < int(r.GetRight()) - 2; x += 2)
                iDrawn += Distance(PixelAt(x, y), kGround) > 60;
        return iDrawn;
    }
};

struct Refusal
{
    const char* pcName;
    int iPage;
    std::function<void(Nx::CtUIBank&)> type;
    const char* pcBox;
};
} // namespace

TEST_F(BankRefusalXvfb, EachRefusalIsDrawnAsABoxNamingItsCause)
{
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil([this] { return Region() && Bank(); }, 600)) << Dump();
    Nx::CtUIBank* pBank = Bank();
    pBank->SwapBankShow();
    Rounds(30);
    const Refusal kRefusals[] = {
        {"withdraw_password", Nx::CtUIBank::PAGE_WITHDRAW,
         [](Nx::CtUIBank& b)
         {
             Type(b.m_pWithdrawMoney, "50");
             Type(b.m_pWithdrawGameMoney, "0");
             Type(b.m_pWithdrawPassword, "wrong");
         },
         "消息提示: 密码错误。"},
        {"transfer_receiver", Nx::CtUIBank::PAGE_TRANSFER,
         [](Nx::CtUIBank& b)
         {
             Type(b.m_pReceiver, "Nobody");
             Type(b.m_pReceiverAgain, "Nobody");
             Type(b.m_pTransferAmount, "100");
             Type(b.m_pTransferPassword, "Plum-Tree-77");
         },
         "消息提示: 收款人不存在。"},
        {"transfer_password", Nx::CtUIBank::PAGE_TRANSFER,
         [](Nx::CtUIBank& b)
         {
             Type(b.m_pReceiver, "Bob");
             Type(b.m_pReceiverAgain, "Bob");
             Type(b.m_pTransferAmount, "100");
             Type(b.m_pTransferPassword, "wrong");
         },
         "消息提示: 密码错误。"},
        {"old_password", Nx::CtUIBank::PAGE_PASSWORD,
         [](Nx::CtUIBank& b)
         {
             Type(b.m_pOldPassword, "wrong");
             Type(b.m_pNewPassword, "Pear-Tree-88");
             Type(b.m_pNewPasswordAgain, "Pear-Tree-88");
         },
         "消息提示: 旧密码错误，密码未修改。"},
    };
    for (const Refusal& k : kRefusals)
    {
        SCOPED_TRACE(k.pcName);
        pBank->SelectPage(k.iPage);
        Rounds(10);
        k.type(*pBank);
        Nx::UIButton* pOk = pBank->GetOkButton(k.iPage);
        ASSERT_NE(nullptr, pOk) << Dump();
        PushClick(Centre(pOk));
        ASSERT_TRUE(RoundsUntil([this] { return !ShownBoxes().empty(); }, 300)) << Dump();
        EXPECT_EQ(std::vector<std::string>{k.pcBox}, ShownBoxes());
        Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
        ASSERT_NE(nullptr, pBox);
        Rounds(15);

        OpenFrame();
        EXPECT_TRUE(SaveFrameAs(std::string("bank_refused_") + k.pcName + ".png"));
        const int iText = TextPixels(pBox->GetContent()->mRegion);
        CloseFrame();
        EXPECT_GT(iText, 20) << "the box's text is drawn";

        PushClick(Centre(pBox->GetButton(0)));
        ASSERT_TRUE(RoundsUntil([this] { return ShownBoxes().empty(); }, 100)) << Dump();
        // The answer gave the OK button back.
        ASSERT_TRUE(RoundsUntil([&] { return pOk->ReceivesEvents(); }, 300)) << Dump();
    }
    // Nothing moved and the password stayed.
    const platformserver::BankService::Account* pAccount =
        m_pServer->GetRegion(0).GetBank().FindAccount(1001);
    ASSERT_NE(nullptr, pAccount);
    EXPECT_EQ(300, pAccount->iMoney);
    EXPECT_EQ("3c8b02c94f248d4d9d544bd703e9f968", pAccount->sDigest);
}
