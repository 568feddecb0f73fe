// The room's bank window on the panel bench with the install's
// "bank_layout" document and a recording room.
#include "RoomPanelSupport.h"

#include "lobbyui/CtUIBank.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Bank = Nx::CtUIBank;

// Fixture that builds the bank window over the bench's UI and host once the room knows the bank's
// text ids; tests type straight into the window's public inputs and read the outcome of an OK
// click through Press.
class BankPanel : public PanelTest::RoomPanelBench
{
protected:
    void SetUp() override
    {
        RoomPanelBench::SetUp();
        // Every text id the bank's checks and notices use is handed to the room; the refusal boxes
        // in the tables below are then matched by their content strings, such as "box T10974".
        SetUpRoom({Bank::TEXT_NO_PASSWORD, Bank::TEXT_NO_RECEIVER, Bank::TEXT_NO_RECEIVER_AGAIN,
                   Bank::TEXT_NO_AMOUNT, Bank::TEXT_RECEIVERS_DIFFER, Bank::TEXT_NO_NEW_PASSWORD,
                   Bank::TEXT_NO_CONFIRMATION, Bank::TEXT_PASSWORDS_DIFFER, Bank::TEXT_PASSWORD_UNCHANGED,
                   Bank::TEXT_NOTHING_TO_MOVE, Bank::TEXT_CARRY_TOO_LITTLE, Bank::TEXT_DEPOSIT_UNIT,
                   Bank::TEXT_KEEP_TOO_LITTLE, Bank::TEXT_WITHDRAW_UNIT});
        m_pBank.reset(new Bank(m_pUI.get(), Host()));
        // Setup stops here if the window's layout could not be built, and the last report's text
        // is printed.
        ASSERT_TRUE(m_pBank->Initialize()) << m_kReports.LastText();
        Advance(0.01);
    }
    void TearDown() override
    {
        // The window was built over the bench's UI and host, so it is released before the bench
        // tears them down.
        m_pBank.reset();
        RoomPanelBench::TearDown();
    }
    static void Type(Nx::UIInput* pInput, const std::string& sText)
    {
        // A fatal assertion here only leaves this static helper; the calling test goes on with the
        // input untouched.
        ASSERT_NE(nullptr, pInput);
        // The engine's texts compare without case: "bob" would not replace "Bob".
        pInput->SetText(Nx::String(""));
        pInput->SetText(Nx::String(sText.c_str()));
    }
    // A click on the page's OK button: what was sent, then the texts of the
    // boxes shown.
    std::vector<std::string> Press(int iPage)
    {
        // Cleared first, so only the boxes this click opened are reported.
        m_pUI->m_kBoxes.clear();
        Click(m_pBank->GetOkButton(iPage));
        std::vector<std::string> kSeen = TakeCalls();
        // Sent calls come first and boxes after, so a single expected entry such as "save 0
        // 200000" means the request went out and no box was shown.
        for (const Nx::MsgBoxRequest& kBox : m_pUI->m_kBoxes)
            kSeen.push_back("box " + kBox.sContent);
        return kSeen;
    }

    std::unique_ptr<Bank> m_pBank;
};
} // namespace

TEST_F(BankPanel, DepositsAreCheckedAgainstWhatThePlayerCarries)
{
    struct Case
    {
        const char* pcMoney;
        const char* pcGameMoney;
        int32_t iCarriedGame;
        std::vector<std::string> expected;
    };
    // Each case is the two typed amounts, the game money the player carries, and the outcome. With
    // 2,000,000 carried, 200000 is sent while 150000 and 1100000 each get a different box; with
    // 999,999 carried, both 100000 and 150000 get the same box. Empty texts give the same box as
    // "0" and "0".
    const Case cases[] = {
        {"0", "0", 5000000, {"box T10974"}},
        {"", "", 5000000, {"box T10974"}},
        {"0", "150000", 2000000, {"box T10976"}},
        {"0", "200000", 2000000, {"save 0 200000"}},
        {"0", "1100000", 2000000, {"box T10978"}},
        {"0", "100000", 999999, {"box T10975"}},
        {"0", "150000", 999999, {"box T10975"}},
        {"500", "0", 0, {"save 500 0"}},
        // An amount too long for 32 bits counts as 0, and so then does the
        // game money beside it.
        {"99999999999", "200000", 2000000, {"box T10974"}},
        {"12", "99999999999", 2000000, {"save 12 0"}},
    };
    for (const Case& c : cases)
    {
        // The carried figure is set on the room before the click, since the check reads it at
        // press time.
        m_kRoom.iGameMoney = c.iCarriedGame;
        Type(m_pBank->m_pDepositMoney, c.pcMoney);
        Type(m_pBank->m_pDepositGameMoney, c.pcGameMoney);
        EXPECT_EQ(c.expected, Press(Bank::PAGE_DEPOSIT)) << c.pcMoney << " / " << c.pcGameMoney;
    }
    // A refusal is the common notice, and the inputs stay as typed.
    m_kRoom.iGameMoney = 999999;
    // Only the game money is retyped; the money input still holds "12" from the last case.
    Type(m_pBank->m_pDepositGameMoney, "150000");
    Press(Bank::PAGE_DEPOSIT);
    ASSERT_EQ(1u, m_pUI->m_kBoxes.size());
    EXPECT_EQ("消息提示", m_pUI->m_kBoxes[0].sTitle);
    EXPECT_EQ(1, m_pUI->m_kBoxes[0].iButtons);
    EXPECT_TRUE(m_pUI->m_kBoxes[0].bModal);
    // The refused input keeps its text, so the player can correct it.
    EXPECT_EQ("150000", std::string(m_pBank->m_pDepositGameMoney->GetText().c_str()));
}

TEST_F(BankPanel, WithdrawalsWantThePasswordFirstAndWholeGameMoneyUnits)
{
    struct Case
    {
        const char* pcMoney;
        const char* pcGameMoney;
        const char* pcPassword;
        std::vector<std::string> expected;
    };
    // Without a password every case is refused with the same box, whatever the amounts. With one,
    // zero amounts are refused, 250000 game money is refused while 300000 is sent, and an empty
    // game money input is sent as 0.
    const Case cases[] = {
        {"0", "0", "", {"box T10914"}},
        {"100", "0", "", {"box T10914"}},
        {"0", "0", "pw", {"box T10974"}},
        {"0", "250000", "pw", {"box T10979"}},
        {"0", "300000", "pw", {"withdraw 0 300000 pw"}},
        {"70", "", "pw", {"withdraw 70 0 pw"}},
    };
    for (const Case& c : cases)
    {
        Type(m_pBank->m_pWithdrawMoney, c.pcMoney);
        Type(m_pBank->m_pWithdrawGameMoney, c.pcGameMoney);
        Type(m_pBank->m_pWithdrawPassword, c.pcPassword);
        EXPECT_EQ(c.expected, Press(Bank::PAGE_WITHDRAW)) << c.pcMoney << " / " << c.pcGameMoney;
    }
}

TEST_F(BankPanel, TransfersWantTwoEqualReceiversAndMoveMoneyOnly)
{
    struct Case
    {
        const char* pcReceiver;
        const char* pcAgain;
        const char* pcAmount;
        std::vector<std::string> expected;
    };
    // The checks run in order: receiver, repeated receiver, amount, then equality. "bob" against
    // "Bob" is refused like "bop". The sent line's game money is always 0, and an amount too long
    // for 32 bits is sent as 0.
    const Case cases[] = {
        {"", "bob", "10", {"box T10927"}},
        {"bob", "", "10", {"box T10928"}},
        {"bob", "bob", "", {"box T10929"}},
        {"bob", "bop", "10", {"box T10931"}},
        {"bob", "Bob", "10", {"box T10931"}},
        {"bob", "bob", "1000", {"transfer bob 1000 0 pw"}},
        {"bob", "bob", "99999999999", {"transfer bob 0 0 pw"}},
    };
    for (const Case& c : cases)
    {
        Type(m_pBank->m_pReceiver, c.pcReceiver);
        Type(m_pBank->m_pReceiverAgain, c.pcAgain);
        Type(m_pBank->m_pTransferAmount, c.pcAmount);
        // The same password every time, so only the receivers and the amount decide each case.
        Type(m_pBank->m_pTransferPassword, "pw");
        EXPECT_EQ(c.expected, Press(Bank::PAGE_TRANSFER)) << c.pcReceiver << " / " << c.pcAgain;
    }
}

TEST_F(BankPanel, TheFeeNoticeRoundsTheFeeDown)
{
    struct Case
    {
        float fRate;
        const char* pcAmount;
        const char* pcNotice;
    };
    // The fee is rate times amount, rounded down, and the total adds it back: 0.015 x 999 = 14.985
    // gives 14, and 999 + 14 gives 1013.
    const Case cases[] = {
        {0.05f, "1000", "50 1050"},
        {0.015f, "999", "14 1013"},
        // The sample rate's product for 100 is just below 1 exactly and 1 in
        // single precision, as the bank reckons it.
        {0.01f, "100", "1 101"},
        {0.01f, "1000", "10 1010"},
        {0.01f, "", "0 0"},
        {0.05f, "99999999999", "0 0"},
    };
    // The fee notice text is replaced by a bare "%d %d", so the notice reads as the fee followed
    // by the total.
    ClientTest::TableRow kRow{std::to_string(Bank::TEXT_FEE_NOTICE), "%d %d"};
    ASSERT_TRUE(m_texts.LoadTable(
        ClientTest::PutTable(m_scratch, "feetext.tab", ClientTest::TableText({kRow})).c_str(), 0));
    for (const Case& c : cases)
    {
        // The rate is read from the room each time the notice is rebuilt.
        m_kRoom.fRate = c.fRate;
        Type(m_pBank->m_pTransferAmount, c.pcAmount);
        // Called directly here; the typing part below shows key presses reaching the notice on
        // their own.
        m_pBank->UpdateTransferNotice();
        EXPECT_EQ(c.pcNotice, std::string(m_pBank->m_pFeeNotice->GetText().c_str())) << c.pcAmount;
    }
    // Typing reaches the notice; a letter is refused.
    m_kRoom.fRate = 0.05f;
    Type(m_pBank->m_pTransferAmount, "");
    // Fed through OnChar one key at a time: the 'x' is refused, leaving "20", and 0.05 x 20 gives
    // a fee of 1 and a total of 21.
    for (char c : std::string("2x0"))
        m_pBank->m_pTransferAmount->OnChar(uint16_t(c));
    EXPECT_EQ("20", std::string(m_pBank->m_pTransferAmount->GetText().c_str()));
    EXPECT_EQ("1 21", std::string(m_pBank->m_pFeeNotice->GetText().c_str()));
    // A notice text that does not take two numbers is shown as it stands.
    kRow[1] = "fee %s";
    ASSERT_TRUE(m_texts.LoadTable(
        ClientTest::PutTable(m_scratch, "feetext2.tab", ClientTest::TableText({kRow})).c_str(), 0));
    m_pBank->UpdateTransferNotice();
    EXPECT_EQ("fee %s", std::string(m_pBank->m_pFeeNotice->GetText().c_str()));
}

TEST_F(BankPanel, PasswordChangesTestTheConfirmationBeforeTheOldPassword)
{
    struct Case
    {
        const char* pcOld;
        const char* pcNew;
        const char* pcAgain;
        std::vector<std::string> expected;
    };
    // "same/same/samf" gets the mismatch box even though old and new match, so the confirmation is
    // checked first. An empty old password is still sent, leaving two spaces in the call.
    const Case cases[] = {
        {"a", "", "b", {"box T10948"}},           {"a", "b", "", {"box T10949"}},
        {"same", "same", "samf", {"box T10950"}}, {"same", "same", "same", {"box T10951"}},
        {"", "new", "new", {"password  new"}},    {"old", "new", "new", {"password old new"}},
    };
    for (const Case& c : cases)
    {
        Type(m_pBank->m_pOldPassword, c.pcOld);
        Type(m_pBank->m_pNewPassword, c.pcNew);
        Type(m_pBank->m_pNewPasswordAgain, c.pcAgain);
        EXPECT_EQ(c.expected, Press(Bank::PAGE_PASSWORD)) << c.pcOld << " / " << c.pcNew;
    }
}

TEST_F(BankPanel, TheFiguresAreAskedForOnOpeningsUntilTheyCameThenOnceAMinute)
{
    // Open shows and hides the window, with a short step after each, checks the alpha both ways,
    // and returns the calls the opening sent.
    auto Open = [this]
    {
        m_pBank->SwapBankShow();
        Advance(0.01);
        EXPECT_GE(m_pBank->GetWindow()->GetAlpha(), 0.1f);
        m_pBank->SwapBankShow();
        Advance(0.01);
        EXPECT_LT(m_pBank->GetWindow()->GetAlpha(), 0.1f);
        return TakeCalls();
    };
    const std::vector<std::string> kAsk{"bank info"}, kNone;
    EXPECT_EQ(kAsk, Open());
    EXPECT_EQ(kAsk, Open()) << "no figures yet";
    // The carried labels are filled from the room's figures when SetBankInfo arrives, so the room
    // is set first.
    m_kRoom.iMoney = 70;
    m_kRoom.iGameMoney = 3000000;
    m_pBank->SetBankInfo(1200, 400000);
    EXPECT_EQ("1200", LabelText(m_pBank->GetWindow(), "Bank_Money_Lab"));
    EXPECT_EQ("400000", LabelText(m_pBank->GetWindow(), "Bank_GameMoney_Lab"));
    EXPECT_EQ("70", LabelText(m_pBank->GetWindow(), "Carried_Money_Lab"));
    EXPECT_EQ("3000000", LabelText(m_pBank->GetWindow(), "Carried_GameMoney_Lab"));
    // Once figures have come, the next openings send nothing until 61 seconds have passed (30 +
    // 31); then one opening asks again and the one after it does not.
    EXPECT_EQ(kNone, Open());
    Advance(30);
    EXPECT_EQ(kNone, Open());
    Advance(31);
    EXPECT_EQ(kAsk, Open());
    EXPECT_EQ(kNone, Open());
    // The carried figures follow the player alone.
    m_kRoom.iMoney = 5;
    // Refreshes only the carried labels from the room; the bank's own label keeps 1200.
    m_pBank->UpdateCarriedMoney();
    EXPECT_EQ("5", LabelText(m_pBank->GetWindow(), "Carried_Money_Lab"));
    EXPECT_EQ("1200", LabelText(m_pBank->GetWindow(), "Bank_Money_Lab"));
}

TEST_F(BankPanel, PagesEmptyTheirInputsAndTheBankSystemBlocksTheirOkButtons)
{
    Type(m_pBank->m_pWithdrawMoney, "10");
    Type(m_pBank->m_pWithdrawPassword, "pw");
    Type(m_pBank->m_pWithdrawGameMoney, "100000");
    // Clicking the withdraw tab empties the money and password inputs but leaves the game money
    // input as typed.
    Click(m_pBank->GetTabButton(Bank::PAGE_WITHDRAW));
    Advance(0.01);
    EXPECT_EQ("", std::string(m_pBank->m_pWithdrawMoney->GetText().c_str()));
    EXPECT_EQ("", std::string(m_pBank->m_pWithdrawPassword->GetText().c_str()));
    EXPECT_EQ("100000", std::string(m_pBank->m_pWithdrawGameMoney->GetText().c_str()));
    for (int i = 0; i < Bank::PAGE_COUNT; ++i)
    {
        const bool bShown = i == Bank::PAGE_WITHDRAW;
        // Only the shown page is fully opaque; its tab stays pressed and ignores events, while
        // every other tab still takes clicks.
        EXPECT_FLOAT_EQ(bShown ? 1.0f : 0.0f, m_pBank->GetPage(i)->mRegion.GetRelativeAlpha()) << i;
        EXPECT_EQ(bShown, (m_pBank->GetTabButton(i)->GetState() & Nx::UIButton::STATE_PRESSED) != 0) << i;
        EXPECT_EQ(!bShown, m_pBank->GetTabButton(i)->ReceivesEvents()) << i;
    }
    // The password inputs never show or remember what is typed.
    for (Nx::UIInput* pInput :
         {m_pBank->m_pWithdrawPassword, m_pBank->m_pTransferPassword, m_pBank->m_pOldPassword,
          m_pBank->m_pNewPassword, m_pBank->m_pNewPasswordAgain})
        EXPECT_TRUE(pInput->GetLine().mEncrypt);

    // The bank system's four buttons are the pages' OK buttons, in order.
    Nx::IBankWindow* pWindow = m_pBank.get();
    for (int i = 0; i < Bank::PAGE_COUNT; ++i)
    {
        // Button index i of the bank system is page i's OK button: disabling it clears both the
        // enabled state and event handling.
        pWindow->EnableButton(i, false);
        EXPECT_FALSE(m_pBank->GetOkButton(i)->GetState() & Nx::UIButton::STATE_ENABLED) << i;
        EXPECT_FALSE(m_pBank->GetOkButton(i)->ReceivesEvents()) << i;
        pWindow->EnableButton(i, true);
        EXPECT_TRUE(m_pBank->GetOkButton(i)->GetState() & Nx::UIButton::STATE_ENABLED) << i;
        EXPECT_TRUE(m_pBank->GetOkButton(i)->ReceivesEvents()) << i;
    }
    // Selecting a page makes its OK button usable again.
    pWindow->EnableButton(Nx::IBankWindow::BUTTON_TRANSFER, false);
    // Selecting the transfer page hands its disabled OK button events again.
    m_pBank->SelectPage(Bank::PAGE_TRANSFER);
    EXPECT_TRUE(m_pBank->GetOkButton(Bank::PAGE_TRANSFER)->ReceivesEvents());
    // Any other page number is the password page.
    m_pBank->SelectPage(9);
    Advance(0.01);
    EXPECT_FLOAT_EQ(1.0f, m_pBank->GetPage(Bank::PAGE_PASSWORD)->mRegion.GetRelativeAlpha());
}

// A request the bank answered with success empties what was typed for it on
// its page: amounts, receivers and passwords. A refused one (the button only
// enabled again) keeps it for correcting, and the other pages keep theirs.
TEST_F(BankPanel, ASucceededRequestEmptiesItsPageAndAFailedOneKeepsIt)
{
    // Listed in page number order, since kPages[i] is matched against iPage below.
    const std::vector<std::vector<Nx::UIInput*>> kPages = {
        {m_pBank->m_pDepositMoney, m_pBank->m_pDepositGameMoney},
        {m_pBank->m_pWithdrawMoney, m_pBank->m_pWithdrawGameMoney, m_pBank->m_pWithdrawPassword},
        {m_pBank->m_pReceiver, m_pBank->m_pReceiverAgain, m_pBank->m_pTransferAmount,
         m_pBank->m_pTransferPassword},
        {m_pBank->m_pOldPassword, m_pBank->m_pNewPassword, m_pBank->m_pNewPasswordAgain},
    };
    const auto TypeAll = [&]
    {
        for (const auto& kInputs : kPages)
            for (Nx::UIInput* pInput : kInputs)
                Type(pInput, "100000");
        // The fee notice gets a marker text, so a clear can be seen; only a transfer success
        // empties it.
        m_pBank->m_pFeeNotice->SetText(Nx::String("fee"));
    };
    const auto Text = [](Nx::UIInput* pInput) { return std::string(pInput->GetText().c_str()); };
    Nx::IBankWindow* pWindow = m_pBank.get();
    for (int iPage = 0; iPage < Bank::PAGE_COUNT; ++iPage)
    {
        SCOPED_TRACE(iPage);
        TypeAll();
        // Disabling and enabling again without a success stands for a refusal, and nothing is
        // emptied.
        pWindow->EnableButton(iPage, false);
        pWindow->EnableButton(iPage, true);
        for (const auto& kInputs : kPages)
            for (Nx::UIInput* pInput : kInputs)
                EXPECT_EQ("100000", Text(pInput)) << "a refusal keeps " << pInput->mName.c_str();

        pWindow->EnableButton(iPage, false);
        // A success between disabling and enabling empties only that page's inputs; the other
        // pages keep "100000".
        pWindow->RequestSucceeded(iPage);
        pWindow->EnableButton(iPage, true);
        for (int i = 0; i < Bank::PAGE_COUNT; ++i)
            for (Nx::UIInput* pInput : kPages[size_t(i)])
                EXPECT_EQ(i == iPage ? "" : "100000", Text(pInput)) << pInput->mName.c_str();
        EXPECT_EQ(iPage == Bank::PAGE_TRANSFER ? "" : "fee",
                  std::string(m_pBank->m_pFeeNotice->GetText().c_str()));
    }
    // A button the window does not have changes nothing.
    TypeAll();
    // Index 7 is none of the window's buttons, so the typed inputs stay.
    pWindow->RequestSucceeded(7);
    EXPECT_EQ("100000", Text(m_pBank->m_pDepositMoney));
}
