/*
 * Runs the client half of the bank, where each request checks the main player and the bank table
 * before it sends anything. A request that fails a check shows the text of the matching result
 * code. A request that passes sends its message and disables the window's button for that request.
 * Each result handler shows the text for the server's code, asks for fresh balances and notifies
 * the window on success, and enables the button again. The two cached balances change only when a
 * bank info result arrives, and Withdraw and Transfer check amounts against them.
 */
#include "features/CtBankSystem.h"

#include "tables/ClientTables.h"
#include "base/ClientUI.h"
#include "tables/FeatureTables.h"
#include "player/Player.h"
#include "features/BankFee.h"
#include "features/BankWindow.h"

#include "Client/VSvCtClient.h"
#include "Utility/TUtMD5.h"

#include <cstdint>

namespace Nx
{
namespace bank
{
namespace
{
// The texts of the result codes, for results 0 to 8 and any other (the
// client's own refusals show the texts of their codes).
const int kSaveTexts[10] = {10905, 10906, 10907, 10908, 10909, 10910, 10911, 20092, 10912, 10912};
// As with saves, index 9 covers every code outside 0 to 8, including negative ones.
const int kWithdrawTexts[10] = {10918, 10919, 10920, 10921, 10922, 10923, 10924, 10925, 10926, 10926};
const int kTransferTexts[10] = {10936, 10938, 10939, 10940, 10941, 10942, 10943, 10944, 10945, 10946};
// Only codes 0 and 1 have texts of their own; codes 2 to 8 and all other codes share one text.
const int kPasswordTexts[10] = {10952, 10953, 10954, 10954, 10954, 10954, 10954, 10954, 10954, 10954};
// ChangePassword shows this when both digests are equal, before anything is sent.
const int kSamePassword = 10951;

int TextOf(const int* piTexts, int iResult)
{
    // For example, a result of 12 or of -1 gives piTexts[9].
    return iResult >= 0 && iResult <= 8 ? piTexts[iResult] : piTexts[9];
}

std::string Name(Player& kPlayer)
{
    std::string sName;
    kPlayer.GetPlayerName(sName);
    return sName;
}
} // namespace

// The balances start at zero, so until the first bank info result arrives, Withdraw refuses any
// positive amount.
CtBankSystem::CtBankSystem(ClientUI* pUI, const CtTextTable* pTexts, const BankTable* pTable,
                           std::function<Player*()> fnMainPlayer)
    : m_pUI(pUI), m_pTexts(pTexts), m_pTable(pTable), m_fnMainPlayer(std::move(fnMainPlayer))
{
}

bool CtBankSystem::RegisterFactoryEntries()
{
    return InsertBankFactoryEntries(*this);
}

void CtBankSystem::RegisterMsgFunctions()
{
    // The reply to RequestBankInfo is handled by OnRecvRgBankInfoResult, which is the only code
    // that updates the cached balances.
    NX_MSG_FUN(ID_OF_BANKMSG_CC_SAVE_RESULT, OnRecvRgSaveResult);
    NX_MSG_FUN(ID_OF_BANKMSG_CC_WITHDRAW_RESULT, OnRecvRgWithdrawResult);
    NX_MSG_FUN(ID_OF_BANKMSG_CC_TRANSFER_RESULT, OnRecvRgTransferResult);
    NX_MSG_FUN(ID_OF_BANKMSG_CC_CHANGEPSW_RESULT, OnRecvRgChangePswResult);
    NX_MSG_FUN(ID_OF_BANKMSG_CC_BANKINFO_RESULT, OnRecvRgBankInfoResult);
}

std::string CtBankSystem::DigestPassword(const std::string& sPassword)
{
    // Equal passwords give equal digests, which is what ChangePassword compares.
    return TUtMd5Hex(sPassword.data(), sPassword.size());
}

// ---------------------------------------------------------------- helpers

void CtBankSystem::ShowText(int iTextID)
{
    // Without a UI no box is shown; without a text table the box appears with empty content.
    if (m_pUI == nullptr)
        return;
    MsgBoxRequest kBox;
    kBox.sContent = m_pTexts ? m_pTexts->GetText(iTextID).GetBuffer() : "";
    kBox.sTitle = "消息提示";
    kBox.bModal = true;
    kBox.iKey = -1;
    kBox.iButtons = MsgBoxRequest::BUTTON_OK;
    kBox.iIcon = MsgBoxRequest::ICON_INFORMATION;
    m_pUI->ShowMsgBox(kBox);
}

bool CtBankSystem::Refuse(int iTextID)
{
    // Because Refuse returns false, each check in a request can end with one return statement.
    ShowText(iTextID);
    return false;
}

IBankWindow* CtBankSystem::Window() const
{
    // Returns null when there are no room panels, and every window helper below then does nothing.
    RoomPanels* pPanels = GetRoomPanels();
    return pPanels ? pPanels->GetUIBank() : nullptr;
}

void CtBankSystem::EnableButton(int iButton, bool bEnable)
{
    if (IBankWindow* pWindow = Window())
        pWindow->EnableButton(iButton, bEnable);
}

void CtBankSystem::Succeeded(int iButton)
{
    if (IBankWindow* pWindow = Window())
        pWindow->RequestSucceeded(iButton);
}

// Each amount is read as a signed 32-bit value, and one range passing is enough. For example, if
// row 2 gives money 1 to 1000 and game money 1 to 500, then money 0 with game money 50 passes.
bool CtBankSystem::AmountsPass(int iRow, uint32_t uMoney, uint32_t uGameMoney) const
{
    const int32_t iMoney = int32_t(uMoney);
    const int32_t iGameMoney = int32_t(uGameMoney);
    return (iMoney >= m_pTable->GetRowInt3(iRow) && iMoney <= m_pTable->GetRowInt4(iRow)) ||
           (iGameMoney >= m_pTable->GetRowInt5(iRow) && iGameMoney <= m_pTable->GetRowInt6(iRow));
}

bool CtBankSystem::SendAndDisable(TDsMsg& msg, int iButton)
{
    // The button is disabled only after a successful send, so a failed send leaves it usable; the
    // result handler enables it again.
    if (!SendToRegion(msg))
        return false;
    EnableButton(iButton, false);
    return true;
}

// ---------------------------------------------------------------- requests

bool CtBankSystem::RequestBankInfo()
{
    // No button is disabled, and no check is made, for this request.
    BANKMSG_CC_REQUEST_BANKINFO kRequest;
    return SendToRegion(kRequest);
}

bool CtBankSystem::Save(uint32_t uMoney, uint32_t uGameMoney)
{
    // An empty player function or a missing table refuses without any box.
    Player* pPlayer = m_fnMainPlayer ? m_fnMainPlayer() : nullptr;
    if (m_pTable == nullptr || pPlayer == nullptr)
        return false;
    // The order of the checks decides which text is shown: level, then GM right, then amount
    // range, then the player's own money and game money.
    if (pPlayer->GetLevel() < m_pTable->GetRowInt1(ROW_SAVE))
        return Refuse(kSaveTexts[5]);
    if (pPlayer->GetGMRight() < m_pTable->GetRowInt2(ROW_SAVE))
        return Refuse(kSaveTexts[6]);
    if (!AmountsPass(ROW_SAVE, uMoney, uGameMoney))
        return Refuse(kSaveTexts[3]);
    if (pPlayer->GetMoney() < int32_t(uMoney))
        return Refuse(kSaveTexts[1]);
    if (pPlayer->GetGameMoney() < int32_t(uGameMoney))
        return Refuse(kSaveTexts[2]);
    BANKMSG_CC_SAVE kSave;
    kSave.m_uMoney = uMoney;
    kSave.m_uGameMoney = uGameMoney;
    return SendAndDisable(kSave, IBankWindow::BUTTON_SAVE);
}

bool CtBankSystem::Withdraw(uint32_t uMoney, uint32_t uGameMoney, const std::string& sPassword)
{
    Player* pPlayer = m_fnMainPlayer ? m_fnMainPlayer() : nullptr;
    if (m_pTable == nullptr || pPlayer == nullptr)
        return false;
    if (pPlayer->GetLevel() < m_pTable->GetRowInt1(ROW_WITHDRAW))
        return Refuse(kWithdrawTexts[6]);
    if (pPlayer->GetGMRight() < m_pTable->GetRowInt2(ROW_WITHDRAW))
        return Refuse(kWithdrawTexts[7]);
    if (!AmountsPass(ROW_WITHDRAW, uMoney, uGameMoney))
        return Refuse(kWithdrawTexts[3]);
    // Withdrawals are checked against the cached bank balances, not against the player's wallet.
    if (int32_t(m_uBankMoney) < int32_t(uMoney))
        return Refuse(kWithdrawTexts[1]);
    if (int32_t(m_uBankGameMoney) < int32_t(uGameMoney))
        return Refuse(kWithdrawTexts[2]);
    BANKMSG_CC_WITHDRAW kWithdraw;
    kWithdraw.m_uMoney = uMoney;
    kWithdraw.m_uGameMoney = uGameMoney;
    kWithdraw.m_strPassword = DigestPassword(sPassword);
    return SendAndDisable(kWithdraw, IBankWindow::BUTTON_WITHDRAW);
}

bool CtBankSystem::Transfer(const std::string& sReceiver, uint32_t uMoney, uint32_t uGameMoney,
                            const std::string& sPassword)
{
    Player* pPlayer = m_fnMainPlayer ? m_fnMainPlayer() : nullptr;
    if (m_pTable == nullptr || pPlayer == nullptr)
        return false;
    if (pPlayer->GetLevel() < m_pTable->GetRowInt1(ROW_TRANSFER))
        return Refuse(kTransferTexts[7]);
    if (pPlayer->GetGMRight() < m_pTable->GetRowInt2(ROW_TRANSFER))
        return Refuse(kTransferTexts[8]);
    // A transfer to one's own name is refused before any amount is looked at.
    if (sReceiver == Name(*pPlayer))
        return Refuse(kTransferTexts[5]);
    const int32_t iMoney = int32_t(uMoney), iGameMoney = int32_t(uGameMoney);
    // Only money is checked against the row's range here, so game money has no range check.
    if (iMoney < m_pTable->GetRowInt3(ROW_TRANSFER) || iMoney > m_pTable->GetRowInt4(ROW_TRANSFER))
        return Refuse(kTransferTexts[3]);
    // The row's rate is passed to TransferFee for each amount, and the fee is added before
    // comparing with the balance.
    const float fRate = m_pTable->GetRowFloat(ROW_TRANSFER);
    // In 64 bits: a balance near the top of its range plus a fee must not wrap.
    if (int64_t(int32_t(m_uBankMoney)) < int64_t(iMoney) + TransferFee(fRate, iMoney))
        return Refuse(kTransferTexts[1]);
    if (int64_t(int32_t(m_uBankGameMoney)) < int64_t(iGameMoney) + TransferFee(fRate, iGameMoney))
        return Refuse(kTransferTexts[2]);
    BANKMSG_CC_TRANSFER kTransfer;
    kTransfer.m_strReceiver = sReceiver;
    kTransfer.m_uMoney = uMoney;
    kTransfer.m_uGameMoney = uGameMoney;
    kTransfer.m_strPassword = DigestPassword(sPassword);
    return SendAndDisable(kTransfer, IBankWindow::BUTTON_TRANSFER);
}

bool CtBankSystem::ChangePassword(const std::string& sOld, const std::string& sNew)
{
    // No table, player or level check applies here. The only refusal is for identical texts, found
    // by comparing their digests.
    BANKMSG_CC_CHANGEPSW kChange;
    kChange.m_strOld = DigestPassword(sOld);
    kChange.m_strNew = DigestPassword(sNew);
    if (kChange.m_strOld == kChange.m_strNew)
        return Refuse(kSamePassword);
    return SendAndDisable(kChange, IBankWindow::BUTTON_CHANGE_PASSWORD);
}

// ---------------------------------------------------------------- results

void CtBankSystem::OnRecvRgSaveResult(TDsMsg* pMsg, TDsStub*)
{
    // The result code is widened from a char, so a server value can be negative and then falls to
    // index 9.
    const int iResult = static_cast<BANKMSG_CC_SAVE_RESULT*>(pMsg)->m_cResult;
    // The fresh balances arrive later through OnRecvRgBankInfoResult, after this box has been
    // shown.
    if (iResult == 0)
        RequestBankInfo();
    ShowText(TextOf(kSaveTexts, iResult));
    if (iResult == 0)
        Succeeded(IBankWindow::BUTTON_SAVE);
    // The button is enabled again whatever the result was.
    EnableButton(IBankWindow::BUTTON_SAVE, true);
}

void CtBankSystem::OnRecvRgWithdrawResult(TDsMsg* pMsg, TDsStub*)
{
    const int iResult = static_cast<BANKMSG_CC_WITHDRAW_RESULT*>(pMsg)->m_cResult;
    if (iResult == 0)
        RequestBankInfo();
    ShowText(TextOf(kWithdrawTexts, iResult));
    if (iResult == 0)
        Succeeded(IBankWindow::BUTTON_WITHDRAW);
    EnableButton(IBankWindow::BUTTON_WITHDRAW, true);
}

void CtBankSystem::OnRecvRgTransferResult(TDsMsg* pMsg, TDsStub*)
{
    auto* pResult = static_cast<BANKMSG_CC_TRANSFER_RESULT*>(pMsg);
    if (pResult->m_cResult == 0)
    {
        RequestBankInfo();
        // The receiver hears of it too, without a box.
        Player* pPlayer = m_fnMainPlayer ? m_fnMainPlayer() : nullptr;
        // The sender is matched by name against the main player; only they get the box and the
        // window's success call.
        if (pPlayer != nullptr && pResult->m_strSender == Name(*pPlayer))
        {
            ShowText(kTransferTexts[0]);
            Succeeded(IBankWindow::BUTTON_TRANSFER);
        }
    }
    else
        ShowText(TextOf(kTransferTexts, pResult->m_cResult));
    // The button is enabled again on every result, including one the receiver gets.
    EnableButton(IBankWindow::BUTTON_TRANSFER, true);
}

void CtBankSystem::OnRecvRgChangePswResult(TDsMsg* pMsg, TDsStub*)
{
    const int iResult = static_cast<BANKMSG_CC_CHANGEPSW_RESULT*>(pMsg)->m_cResult;
    // A box is shown for every code; only 0 counts as success.
    ShowText(TextOf(kPasswordTexts, iResult));
    if (iResult == 0)
        Succeeded(IBankWindow::BUTTON_CHANGE_PASSWORD);
    EnableButton(IBankWindow::BUTTON_CHANGE_PASSWORD, true);
}

void CtBankSystem::OnRecvRgBankInfoResult(TDsMsg* pMsg, TDsStub*)
{
    auto* pInfo = static_cast<BANKMSG_CC_BANKINFO_RESULT*>(pMsg);
    // Balances are stored before the window is updated, so the getters stay valid even when no
    // window is open.
    m_uBankMoney = pInfo->m_uMoney;
    m_uBankGameMoney = pInfo->m_uGameMoney;
    if (IBankWindow* pWindow = Window())
        pWindow->SetBankInfo(m_uBankMoney, m_uBankGameMoney);
}
} // namespace bank
} // namespace Nx
