/*
 * Runs the bank panel: four pages for deposit, withdrawal, transfer and password change, picked by
 * tabs, plus labels for the bank's and the carried money. Initialize binds every widget and key
 * handler from one layout table, then opens the deposit page. Each OK button checks its page's
 * inputs here, shows a notice on the first problem, and otherwise passes the request to the host.
 * The host's answers come back through SetBankInfo, EnableButton and RequestSucceeded. A refresh
 * timer and m_bInfoReceived decide when opening the panel asks the host for the bank figures
 * again.
 */
#include "lobbyui/CtUIBank.h"

#include "base/Settings.h"
#include "features/BankFee.h"
#include "features/CtMailSystem.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/PanelLayout.h"
#include "lobbyui/PanelKeys.h"
#include "lobbyui/RoomPanelHost.h"
#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Nx
{
namespace
{
// Title of every refusal notice that Refuse shows.
const char* const kBankTitle = "消息提示";

// A null input reads as empty text, which the callers treat as a missing field.
std::string InputText(const UIInput* pInput)
{
    return pInput ? std::string(pInput->GetText().c_str()) : std::string();
}

void EmptyInput(UIInput* pInput)
{
    if (pInput)
        pInput->SetText(String(""));
}
} // namespace

CtUIBank::CtUIBank(CtUISystem* pOwner, std::unique_ptr<RoomPanelHost> pHost)
    : m_pOwner(pOwner), m_pHost(std::move(pHost))
{
}

CtUIBank::~CtUIBank() = default;

// Empty when there is no owner to look the text up in.
std::string CtUIBank::Text(int iTextID) const
{
    return m_pOwner ? std::string(m_pOwner->GetText(uint32_t(iTextID)).c_str()) : std::string();
}

// Empty text is 0 and still counts as fitting. Text with anything after the digits, no digits at
// all, or a value outside int32 gives 0 with *pbFits false. For example "12a" stops at 'a', and
// "3000000000" is above INT32_MAX. A leading sign is accepted, so "-5" gives -5.
int32_t CtUIBank::ReadAmount(const std::string& sText, bool* pbFits)
{
    if (pbFits)
        *pbFits = true;
    if (sText.empty())
        return 0;
    errno = 0;
    char* pcEnd = nullptr;
    const long long iValue = std::strtoll(sText.c_str(), &pcEnd, 10);
    if (errno != 0 || pcEnd == sText.c_str() || *pcEnd != 0 || iValue < INT32_MIN || iValue > INT32_MAX)
    {
        if (pbFits)
            *pbFits = false;
        return 0;
    }
    return int32_t(iValue);
}

bool CtUIBank::Initialize()
{
    // The layout must be loaded first, since BindLayout below finds the widgets in it.
    if (!m_pOwner || !m_pOwner->LoadLayout((::Pathes::Instance().ui + "bank_layout").c_str()))
        return false;
    // Each row gives the parent's member, the member to fill, the widget name, whether it is
    // required, an optional key handler and, for the window, a report message. Only the window,
    // the tab frame and the four pages are required. The repeated names "ok_bt" and "password
    // Input" are told apart by their parent page. Rows that name a parent come after the row that
    // fills it.
    typedef LayoutRow<CtUIBank> Row;
    // The password page's inputs take every key as the input does.
    const Row aLayout[] = {
        {{}, &m_pWindow, "Bank_Window", WIDGET_REQUIRED, nullptr, "can not find the bank window!"},
        {&m_pWindow, &m_pClose, "close_bt", WIDGET_OPTIONAL, &CtUIBank::OnClose},
        {&m_pWindow, &m_pBankMoney, "Bank_Money_Lab", WIDGET_OPTIONAL},
        {&m_pWindow, &m_pCarriedMoney, "Carried_Money_Lab", WIDGET_OPTIONAL},
        {&m_pWindow, &m_pBankGameMoney, "Bank_GameMoney_Lab", WIDGET_OPTIONAL},
        {&m_pWindow, &m_pCarriedGameMoney, "Carried_GameMoney_Lab", WIDGET_OPTIONAL},
        {&m_pWindow, &m_pTabFrame, "Operatebt Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pTabFrame, &m_apTabs[PAGE_DEPOSIT], "savings_bt", WIDGET_OPTIONAL, &CtUIBank::OnTab},
        {&m_pTabFrame, &m_apTabs[PAGE_WITHDRAW], "getmoney_bt", WIDGET_OPTIONAL, &CtUIBank::OnTab},
        {&m_pTabFrame, &m_apTabs[PAGE_TRANSFER], "changeaccounts_bt", WIDGET_OPTIONAL, &CtUIBank::OnTab},
        {&m_pTabFrame, &m_apTabs[PAGE_PASSWORD], "changepassword_bt", WIDGET_OPTIONAL, &CtUIBank::OnTab},
        {&m_pWindow, &m_apPages[PAGE_DEPOSIT], "Savings Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_apPages[PAGE_DEPOSIT], &m_apOk[PAGE_DEPOSIT], "ok_bt", WIDGET_OPTIONAL, &CtUIBank::OnOk},
        {&m_pWindow, &m_apPages[PAGE_WITHDRAW], "Getmoney Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_apPages[PAGE_WITHDRAW], &m_apOk[PAGE_WITHDRAW], "ok_bt", WIDGET_OPTIONAL, &CtUIBank::OnOk},
        {&m_pWindow, &m_apPages[PAGE_TRANSFER], "Changeaccouts Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_apPages[PAGE_TRANSFER], &m_apOk[PAGE_TRANSFER], "ok_bt", WIDGET_OPTIONAL, &CtUIBank::OnOk},
        {&m_pWindow, &m_apPages[PAGE_PASSWORD], "Changepassword Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_apPages[PAGE_PASSWORD], &m_apOk[PAGE_PASSWORD], "ok_bt", WIDGET_OPTIONAL, &CtUIBank::OnOk},
        {&m_apPages[PAGE_DEPOSIT], &m_pDepositMoney, "savingmoney Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_DEPOSIT], &m_pDepositGameMoney, "savingGamemoney Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_WITHDRAW], &m_pWithdrawMoney, "getmoney Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_WITHDRAW], &m_pWithdrawPassword, "password Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_WITHDRAW], &m_pWithdrawGameMoney, "getGamemoney Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_TRANSFER], &m_pReceiver, "recvuser Input", WIDGET_OPTIONAL, &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_TRANSFER], &m_pReceiverAgain, "recvuserok Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_TRANSFER], &m_pTransferAmount, "transferaccount Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_TRANSFER], &m_pTransferPassword, "password Input", WIDGET_OPTIONAL,
         &CtUIBank::OnInputKey},
        {&m_apPages[PAGE_PASSWORD], &m_pOldPassword, "oldpassword Input", WIDGET_OPTIONAL},
        {&m_apPages[PAGE_PASSWORD], &m_pNewPassword, "newpassword Input", WIDGET_OPTIONAL},
        {&m_apPages[PAGE_PASSWORD], &m_pNewPasswordAgain, "newpasswordok Input", WIDGET_OPTIONAL},
        {&m_apPages[PAGE_WITHDRAW], &m_pPasswordNotice, "LabPasswordNotify", WIDGET_OPTIONAL},
        {&m_apPages[PAGE_TRANSFER], &m_pFeeNotice, "NotifyMsg_label", WIDGET_OPTIONAL},
    };
    if (!BindLayout(m_pOwner, this, aLayout, "CtUIBank::Initialize() Error!"))
        return false;
    // Only the amount inputs get the digit filter, so the password and receiver inputs take any
    // character.
    for (UIInput* pInput :
         {m_pDepositMoney, m_pDepositGameMoney, m_pWithdrawMoney, m_pWithdrawGameMoney, m_pTransferAmount})
        if (pInput)
            pInput->mOnChar = fastdelegate::MakeDelegate(this, &CtUIBank::OnDigit);
    // Selecting a page also clears its inputs and re-enables its OK button. The timer starts
    // without being due and m_bInfoReceived is false, so the first opening still asks for the
    // figures.
    SelectPage(PAGE_DEPOSIT);
    m_bInfoReceived = false;
    m_kRefresh.SetInterval(REFRESH_SECONDS);
    m_kRefresh.SetEnabled(true);
    m_kRefresh.Reset(false);
    return true;
}

void CtUIBank::SwapBankShow()
{
    if (!m_pWindow)
        return;
    // An alpha under 0.1 counts as hidden, so a window that is fading out is shown again rather
    // than hidden.
    if (m_pWindow->GetAlpha() < 0.1f)
    {
        m_pWindow->Show(0);
        m_pOwner->BringToFront(m_pWindow);
        // Asks only when no figures have arrived yet or the refresh interval has passed. Resetting
        // the timer then spaces out requests from repeated openings.
        if (!m_bInfoReceived || m_kRefresh.IsTimeUp())
        {
            m_pHost->RequestBankInfo();
            m_kRefresh.Reset(false);
        }
    }
    else
        m_pWindow->Hide(0);
}

void CtUIBank::SelectPage(int iPage)
{
    // Any index out of range selects the password page, which is also the switch's default case.
    if (iPage < PAGE_DEPOSIT || iPage > PAGE_PASSWORD)
        iPage = PAGE_PASSWORD;
    switch (iPage)
    {
    case PAGE_DEPOSIT:
        EmptyInput(m_pDepositMoney);
        break;
    case PAGE_WITHDRAW:
        EmptyInput(m_pWithdrawMoney);
        EmptyInput(m_pWithdrawPassword);
        break;
    case PAGE_TRANSFER:
        EmptyInput(m_pTransferAmount);
        EmptyInput(m_pTransferPassword);
        EmptyInput(m_pReceiver);
        EmptyInput(m_pReceiverAgain);
        if (m_pFeeNotice)
            m_pFeeNotice->SetText(String(""));
        break;
    default:
        EmptyInput(m_pOldPassword);
        EmptyInput(m_pNewPassword);
        EmptyInput(m_pNewPasswordAgain);
        break;
    }
    for (int i = 0; i < PAGE_COUNT; ++i)
    {
        if (m_apTabs[i])
        {
            // The chosen tab stays pressed and stops taking events, so clicking it again can't
            // clear its page.
            m_apTabs[i]->SetState(UIButton::STATE_PRESSED, i == iPage);
            m_apTabs[i]->SetReceivesEvents(i != iPage);
        }
        if (i != iPage && m_apPages[i])
            m_apPages[i]->Hide(0);
    }
    // Other pages are hidden before this one is shown. Its OK button is enabled again even if an
    // earlier request had disabled it.
    EnableOk(iPage, true);
    if (m_apPages[iPage])
        m_apPages[iPage]->Show(0);
}

void CtUIBank::EnableOk(int iPage, bool bOn)
{
    if (UIButton* pOk = GetOkButton(iPage))
    {
        pOk->SetEnabled(bOn);
        pOk->SetReceivesEvents(bOn);
    }
}

void CtUIBank::EnableButton(int iButton, bool bEnable)
{
    // Because the ids match, a bank-system button index can be used directly as the page index.
    static_assert(int(BUTTON_SAVE) == int(PAGE_DEPOSIT) && int(BUTTON_CHANGE_PASSWORD) == int(PAGE_PASSWORD),
                  "the bank system's buttons are the pages' OK buttons");
    EnableOk(iButton, bEnable);
}

void CtUIBank::RequestSucceeded(int iButton)
{
    // Amounts and passwords stay only while they may still be corrected;
    // once done with they would invite sending the same request again.
    switch (iButton)
    {
    case PAGE_DEPOSIT:
        for (UIInput* pInput : {m_pDepositMoney, m_pDepositGameMoney})
            EmptyInput(pInput);
        break;
    case PAGE_WITHDRAW:
        for (UIInput* pInput : {m_pWithdrawMoney, m_pWithdrawGameMoney, m_pWithdrawPassword})
            EmptyInput(pInput);
        break;
    case PAGE_TRANSFER:
        for (UIInput* pInput : {m_pReceiver, m_pReceiverAgain, m_pTransferAmount, m_pTransferPassword})
            EmptyInput(pInput);
        if (m_pFeeNotice)
            m_pFeeNotice->SetText(String(""));
        break;
    case PAGE_PASSWORD:
        for (UIInput* pInput : {m_pOldPassword, m_pNewPassword, m_pNewPasswordAgain})
            EmptyInput(pInput);
        break;
    default:
        break;
    }
}

void CtUIBank::ShowFigure(UILabel* pLabel, long long iValue)
{
    if (pLabel)
        pLabel->SetText(String(std::to_string(iValue).c_str()));
}

void CtUIBank::ShowCarried()
{
    int32_t iMoney = 0, iGameMoney = 0;
    // A missing host or a failed query shows 0 for both figures.
    if (!m_pHost || !m_pHost->GetMainPlayerMoney(iMoney, iGameMoney))
        iMoney = iGameMoney = 0;
    ShowFigure(m_pCarriedMoney, iMoney);
    ShowFigure(m_pCarriedGameMoney, iGameMoney);
}

void CtUIBank::SetBankInfo(uint32_t uMoney, uint32_t uGameMoney)
{
    // Marks the figures as received, so SwapBankShow doesn't ask again until the timer is due. The
    // carried amounts are shown again alongside.
    m_bInfoReceived = true;
    ShowFigure(m_pBankMoney, int32_t(uMoney));
    ShowFigure(m_pBankGameMoney, int32_t(uGameMoney));
    ShowCarried();
}

void CtUIBank::UpdateCarriedMoney()
{
    ShowCarried();
}

void CtUIBank::Refuse(int iTextID)
{
    MsgBoxRequest kBox = MsgBoxRequest::Notice(Text(iTextID), kBankTitle);
    m_pOwner->ShowMsgBox(kBox);
}

void CtUIBank::Deposit()
{
    bool bFits = true;
    const int32_t iMoney = ReadAmount(InputText(m_pDepositMoney), &bFits);
    // When the money text doesn't fit, the game money is not read, so both are 0 and the deposit
    // is refused as empty.
    const int32_t iGameMoney = bFits ? ReadAmount(InputText(m_pDepositGameMoney)) : 0;
    if (iMoney == 0 && iGameMoney == 0)
        return Refuse(TEXT_NOTHING_TO_MOVE);
    if (iGameMoney > 0)
    {
        int32_t iCarried = 0, iCarriedGame = 0;
        m_pHost->GetMainPlayerMoney(iCarried, iCarriedGame);
        // Game money is checked in a fixed order: enough carried, a whole number of units, then
        // enough left carried after the deposit. Widening to 64 bits keeps the subtraction from
        // overflowing.
        if (iCarriedGame < GAME_MONEY_FLOOR)
            return Refuse(TEXT_CARRY_TOO_LITTLE);
        if (iGameMoney % GAME_MONEY_UNIT != 0)
            return Refuse(TEXT_DEPOSIT_UNIT);
        if (int64_t(iCarriedGame) - iGameMoney < GAME_MONEY_FLOOR)
            return Refuse(TEXT_KEEP_TOO_LITTLE);
    }
    m_pHost->SaveMoney(uint32_t(iMoney), uint32_t(iGameMoney));
}

void CtUIBank::Withdraw()
{
    const std::string sPassword = InputText(m_pWithdrawPassword);
    // The password is checked before the amounts, so an empty password is reported first.
    if (sPassword.empty())
        return Refuse(TEXT_NO_PASSWORD);
    bool bFits = true;
    const int32_t iMoney = ReadAmount(InputText(m_pWithdrawMoney), &bFits);
    const int32_t iGameMoney = bFits ? ReadAmount(InputText(m_pWithdrawGameMoney)) : 0;
    if (iMoney == 0 && iGameMoney == 0)
        return Refuse(TEXT_NOTHING_TO_MOVE);
    // A game-money amount of 0 passes this unit check, so a money-only withdrawal is allowed.
    if (iGameMoney % GAME_MONEY_UNIT != 0)
        return Refuse(TEXT_WITHDRAW_UNIT);
    m_pHost->WithdrawMoney(uint32_t(iMoney), uint32_t(iGameMoney), sPassword);
}

void CtUIBank::Transfer()
{
    const std::string sReceiver = InputText(m_pReceiver), sAgain = InputText(m_pReceiverAgain);
    const std::string sAmount = InputText(m_pTransferAmount);
    // Each missing field is reported in input order before the two receiver names are compared.
    if (sReceiver.empty())
        return Refuse(TEXT_NO_RECEIVER);
    if (sAgain.empty())
        return Refuse(TEXT_NO_RECEIVER_AGAIN);
    if (sAmount.empty())
        return Refuse(TEXT_NO_AMOUNT);
    if (sReceiver != sAgain)
        return Refuse(TEXT_RECEIVERS_DIFFER);
    // Transfers move money only.
    m_pHost->TransferMoney(sReceiver, uint32_t(ReadAmount(sAmount)), 0, InputText(m_pTransferPassword));
}

void CtUIBank::ChangePassword()
{
    const std::string sOld = InputText(m_pOldPassword), sNew = InputText(m_pNewPassword);
    const std::string sAgain = InputText(m_pNewPasswordAgain);
    // The old password isn't checked for emptiness. It only has to differ from the new one, and
    // that check comes after the two new entries are compared.
    if (sNew.empty())
        return Refuse(TEXT_NO_NEW_PASSWORD);
    if (sAgain.empty())
        return Refuse(TEXT_NO_CONFIRMATION);
    if (sNew != sAgain)
        return Refuse(TEXT_PASSWORDS_DIFFER);
    if (sOld == sNew)
        return Refuse(TEXT_PASSWORD_UNCHANGED);
    m_pHost->ChangeBankPassword(sOld, sNew);
}

void CtUIBank::UpdateTransferNotice()
{
    if (!m_pFeeNotice)
        return;
    const int32_t iAmount = ReadAmount(InputText(m_pTransferAmount));
    const float fRate = m_pHost ? m_pHost->GetTransferRate() : 0.0f;
    // The fee is worked out from the host's rate, and 0 is used without a host.
    const int64_t iFee = bank::TransferFee(fRate, iAmount);
    // The table's text names the two numbers; one that does not is shown
    // as it stands.
    const std::string sFormat = Text(TEXT_FEE_NOTICE);
    std::string sNotice;
    // The notice's two numbers are the fee and the total taken, fee plus amount.
    if (!mail::FormatTwoNumbers(sFormat, int32_t(iFee), int32_t(iFee + iAmount), sNotice))
        sNotice = sFormat;
    m_pFeeNotice->SetText(String(sNotice.c_str()));
}

bool CtUIBank::OnClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed) && m_pWindow)
        m_pWindow->Hide(0);
    return true;
}

bool CtUIBank::OnTab(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        return true;
    // The clicked area is matched against every tab, so the page picked is the one whose tab was
    // pressed.
    for (int i = 0; i < PAGE_COUNT; ++i)
        if (pArea == m_apTabs[i])
            SelectPage(i);
    return true;
}

bool CtUIBank::OnOk(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Without a host no request can be sent, so every OK click is ignored.
    if (!panelkey::IsClick(pArea, pPoint, uKey, bPressed) || !m_pHost)
        return true;
    if (pArea == m_apOk[PAGE_DEPOSIT])
        Deposit();
    else if (pArea == m_apOk[PAGE_WITHDRAW])
        Withdraw();
    else if (pArea == m_apOk[PAGE_TRANSFER])
        Transfer();
    else if (pArea == m_apOk[PAGE_PASSWORD])
        ChangePassword();
    return true;
}

bool CtUIBank::OnInputKey(UIArea* pArea, const Vector2i*, uint16_t uKey, bool bPressed)
{
    // The fee notice is updated on every key event in the transfer amount, press or release,
    // before the Tab check.
    if (pArea == m_pTransferAmount)
        UpdateTransferNotice();
    if (uKey != KEY_TAB || !bPressed)
        return true;
    // Tab moves focus down each page's inputs and from the last one to that page's OK button. A
    // missing target leaves the focus where it is, and the password page has no chain.
    UIArea* const aOrder[][2] = {
        {m_pDepositMoney, m_pDepositGameMoney},       {m_pDepositGameMoney, m_apOk[PAGE_DEPOSIT]},
        {m_pWithdrawMoney, m_pWithdrawGameMoney},     {m_pWithdrawGameMoney, m_pWithdrawPassword},
        {m_pWithdrawPassword, m_apOk[PAGE_WITHDRAW]}, {m_pReceiver, m_pReceiverAgain},
        {m_pReceiverAgain, m_pTransferAmount},        {m_pTransferAmount, m_pTransferPassword},
        {m_pTransferPassword, m_apOk[PAGE_TRANSFER]},
    };
    for (const auto& step : aOrder)
        if (step[0] == pArea && step[1])
        {
            step[1]->SetFocus(true);
            break;
        }
    return true;
}

bool CtUIBank::OnDigit(UIArea* pArea, uint16_t uChar)
{
    // Only the ten digits return true. The fee notice is also updated as digits are typed into the
    // transfer amount.
    if (uChar < '0' || uChar > '9')
        return false;
    if (pArea == m_pTransferAmount)
        UpdateTransferNotice();
    return true;
}
} // namespace Nx
