// The room's bank window: the money and game money kept in the bank and
// carried, and four pages (deposit, withdraw, transfer to another account,
// change the bank password). The bank system checks the amounts against the
// bank table, digests the passwords and sends the requests; the panel
// collects and pre-checks the inputs (a convenience: the server checks
// again), shows the figures the bank system hands it, and lets the bank
// system block each page's OK button while its request is out and empty
// the page once its request succeeded. Password inputs are in password mode
// and their text is never logged.
#pragma once

#include "features/BankWindow.h"
#include "lobbyui/CtUIRoom.h"

#include "Utility/TUtTimer.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nx
{
class CtUISystem;
class RoomPanelHost;
class UIArea;
class UIButton;
class UIFrame;
class UIInput;
class UILabel;
class UIWindow;

class CtUIBank : public CtUIRoomPanel, public IBankWindow
{
public:
    enum
    {
        PAGE_DEPOSIT,
        PAGE_WITHDRAW,
        PAGE_TRANSFER,
        PAGE_PASSWORD,
        PAGE_COUNT,
        // Texts of the refusals and of the fee notice.
        TEXT_NO_PASSWORD = 10914,
        TEXT_NO_RECEIVER = 10927,
        TEXT_NO_RECEIVER_AGAIN = 10928,
        TEXT_NO_AMOUNT = 10929,
        TEXT_RECEIVERS_DIFFER = 10931,
        TEXT_NO_NEW_PASSWORD = 10948,
        TEXT_NO_CONFIRMATION = 10949,
        TEXT_PASSWORDS_DIFFER = 10950,
        TEXT_PASSWORD_UNCHANGED = 10951,
        TEXT_FEE_NOTICE = 10955,
        TEXT_NOTHING_TO_MOVE = 10974,
        TEXT_CARRY_TOO_LITTLE = 10975,
        TEXT_DEPOSIT_UNIT = 10976,
        TEXT_KEEP_TOO_LITTLE = 10978,
        TEXT_WITHDRAW_UNIT = 10979,
    };
    // Game money moves in whole units and a deposit leaves the player at
    // least the floor.
    static constexpr int32_t GAME_MONEY_UNIT = 100000;
    static constexpr int32_t GAME_MONEY_FLOOR = 1000000;
    static constexpr float REFRESH_SECONDS = 60.0f;

    CtUIBank(CtUISystem* pOwner, std::unique_ptr<RoomPanelHost> pHost);
    ~CtUIBank() override;
    CtUIBank(const CtUIBank&) = delete;
    CtUIBank& operator=(const CtUIBank&) = delete;

    // Loads "bank_layout"; false when it or a page frame is missing.
    bool Initialize() override;

    // IBankWindow
    void EnableButton(int iButton, bool bEnable) override;
    void SetBankInfo(uint32_t uMoney, uint32_t uGameMoney) override;
    // Empties every input of the page (and the fee notice of the transfer's).
    void RequestSucceeded(int iButton) override;

    // Shows the window (asking for the figures until the first arrive, then
    // at most once a minute of openings) or hides it.
    void SwapBankShow();
    // Pages outside 0..2 act as the password page.
    void SelectPage(int iPage);
    void UpdateCarriedMoney();
    void UpdateTransferNotice();
    void EnableSaveButton(bool bOn) { EnableOk(PAGE_DEPOSIT, bOn); }
    void EnableWithdrawButton(bool bOn) { EnableOk(PAGE_WITHDRAW, bOn); }
    void EnableTransferButton(bool bOn) { EnableOk(PAGE_TRANSFER, bOn); }
    void EnableChangePasswordButton(bool bOn) { EnableOk(PAGE_PASSWORD, bOn); }

    // An amount as the inputs give it: empty is 0, and so is a number that
    // does not fit 32 signed bits.
    static int32_t ReadAmount(const std::string& sText, bool* pbFits = nullptr);

    UIWindow* GetWindow() const { return m_pWindow; }
    UIFrame* GetPage(int iPage) const
    {
        return iPage >= 0 && iPage < PAGE_COUNT ? m_apPages[iPage] : nullptr;
    }
    UIButton* GetOkButton(int iPage) const
    {
        return iPage >= 0 && iPage < PAGE_COUNT ? m_apOk[iPage] : nullptr;
    }
    UIButton* GetTabButton(int iPage) const
    {
        return iPage >= 0 && iPage < PAGE_COUNT ? m_apTabs[iPage] : nullptr;
    }
    bool HasBankInfo() const { return m_bInfoReceived; }

    // Inputs by page.
    UIInput* m_pDepositMoney = nullptr;
    UIInput* m_pDepositGameMoney = nullptr;
    UIInput* m_pWithdrawMoney = nullptr;
    UIInput* m_pWithdrawPassword = nullptr;
    UIInput* m_pWithdrawGameMoney = nullptr;
    UIInput* m_pReceiver = nullptr;
    UIInput* m_pReceiverAgain = nullptr;
    UIInput* m_pTransferAmount = nullptr;
    UIInput* m_pTransferPassword = nullptr;
    UIInput* m_pOldPassword = nullptr;
    UIInput* m_pNewPassword = nullptr;
    UIInput* m_pNewPasswordAgain = nullptr;
    UILabel* m_pFeeNotice = nullptr;

private:
    void EnableOk(int iPage, bool bOn);
    void Refuse(int iTextID);
    std::string Text(int iTextID) const;
    void ShowFigure(UILabel* pLabel, long long iValue);
    void ShowCarried();
    void Deposit();
    void Withdraw();
    void Transfer();
    void ChangePassword();

    bool OnClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnTab(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnOk(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnInputKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnDigit(UIArea* pArea, uint16_t uChar);

    CtUISystem* m_pOwner;
    std::unique_ptr<RoomPanelHost> m_pHost;
    UIWindow* m_pWindow = nullptr;
    UIButton* m_pClose = nullptr;
    UILabel* m_pBankMoney = nullptr;
    UILabel* m_pCarriedMoney = nullptr;
    UILabel* m_pBankGameMoney = nullptr;
    UILabel* m_pCarriedGameMoney = nullptr;
    UIFrame* m_pTabFrame = nullptr;
    UIButton* m_apTabs[PAGE_COUNT] = {};
    UIFrame* m_apPages[PAGE_COUNT] = {};
    UIButton* m_apOk[PAGE_COUNT] = {};
    UILabel* m_pPasswordNotice = nullptr;
    TUtTimer m_kRefresh{-1.0f};
    bool m_bInfoReceived = false;
};
} // namespace Nx
