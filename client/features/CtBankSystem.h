// The client side of the bank: the balances, and saves, withdrawals,
// transfers and password changes checked against the bank table and the
// player's or the bank's money before they are sent. Passwords leave only
// as digests and are never logged or kept. The server decides; the client's
// checks only spare the player a round trip.
#pragma once

#include "base/SubSystem.h"
#include "features/BankMsg.h"
#include "features/RoomPanels.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Nx
{
class BankTable;
class ClientUI;
class CtTextTable;
class IBankWindow;
class Player;

class BankSystem : public SubSystem
{
};

namespace bank
{
class CtBankSystem : public BankSystem, public RoomPanelsUser
{
public:
    // The bank table's rows.
    enum
    {
        ROW_TRANSFER = 1,
        ROW_SAVE = 2,
        ROW_WITHDRAW = 3,
    };

    // Boxes and the bank window go through pUI, texts come from pTexts, the
    // rules from pTable, the player from fnMainPlayer; any may be null.
    CtBankSystem(ClientUI* pUI, const CtTextTable* pTexts, const BankTable* pTable,
                 std::function<Player*()> fnMainPlayer);

    TUtString GetName() const override { return "BankSystem"; }
    int GetSystemID() const override { return BANK_SYSTEM_ID; }
    bool RegisterFactoryEntries() override;

    // Each answers true when its request was sent; a refusal shows its text.
    bool RequestBankInfo();
    bool Save(uint32_t uMoney, uint32_t uGameMoney);
    bool Withdraw(uint32_t uMoney, uint32_t uGameMoney, const std::string& sPassword);
    bool Transfer(const std::string& sReceiver, uint32_t uMoney, uint32_t uGameMoney,
                  const std::string& sPassword);
    bool ChangePassword(const std::string& sOld, const std::string& sNew);
    // 32 lowercase hexadecimal digits of the MD5 of the bytes.
    static std::string DigestPassword(const std::string& sPassword);

    uint32_t GetBankMoney() const { return m_uBankMoney; }
    uint32_t GetBankGameMoney() const { return m_uBankGameMoney; }

protected:
    void RegisterMsgFunctions() override;
    void OnRecvRgSaveResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvRgWithdrawResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvRgTransferResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvRgChangePswResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvRgBankInfoResult(TDsMsg* pMsg, TDsStub* pStub);

private:
    // The text's message box; false, for a refusal's answer.
    bool Refuse(int iTextID);
    void ShowText(int iTextID);
    IBankWindow* Window() const;
    void EnableButton(int iButton, bool bEnable);
    void Succeeded(int iButton);
    // The money rule of a save or a withdrawal: money, else game money, in range.
    bool AmountsPass(int iRow, uint32_t uMoney, uint32_t uGameMoney) const;
    bool SendAndDisable(TDsMsg& msg, int iButton);

    ClientUI* m_pUI;
    const CtTextTable* m_pTexts;
    const BankTable* m_pTable;
    std::function<Player*()> m_fnMainPlayer;
    uint32_t m_uBankMoney = 0;
    uint32_t m_uBankGameMoney = 0;
};
} // namespace bank
} // namespace Nx
