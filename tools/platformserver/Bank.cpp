/*
 * Serves the clients' bank requests: save, withdraw, transfer, password change and balance query.
 * DispatchMsg resolves the sending stub to an account, then to that account's bank record in the
 * directory's purses, then to its player in the region. It calls one handler, whose return code
 * goes back as the result byte, with 0 meaning done. Limits come from rows 1 to 3 of bank.tab:
 * minimum level and GM right, amount ranges, and the transfer fee rate. Each handler finishes all
 * of its checks before it changes any balance, so a refused request leaves both the player and the
 * bank untouched.
 */
#include "Bank.h"

#include "Players.h"
#include "Server.h"
#include "ServerParts.h"

#include "features/BankFee.h"
#include "player/PlayerElements.h"
#include "tables/TablePath.h"

#include "Distributed/TDsStub.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <cstdint>

namespace platformserver
{
using namespace Nx;

namespace
{
// Each operation reads its limits from one row of bank.tab.
enum
{
    ROW_TRANSFER = 1,
    ROW_SAVE = 2,
    ROW_WITHDRAW = 3,
};

// The client's result rows whose texts name these refusals.
enum
{
    WITHDRAW_WRONG_PASSWORD = 5,
    TRANSFER_NO_RECEIVER = 4,
    TRANSFER_WRONG_PASSWORD = 6,
};

} // namespace

BankService::BankService(const Scenario& kScenario, Directory& kDirectory, RegionApp& kRegion)
    : m_kScenario(kScenario), m_kDirectory(kDirectory), m_kRegion(kRegion)
{
    // Without the install's table every row keeps its refusing defaults.
    const std::string sTable = TableFilePath((plat::GetInstallFolder() + "/table").c_str(), "bank.tab");
    // A missing table is only logged, and the service still starts.
    if (!m_kTable.LoadTable(sTable.c_str(), 0))
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "BankService", "no bank table at %s",
                  sTable.c_str());
}

bool BankService::RegisterFactoryEntries()
{
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_SAVE>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_WITHDRAW>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_TRANSFER>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_CHANGEPSW>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_REQUEST_BANKINFO>);
}

const BankService::Account* BankService::FindAccount(int iAccountID) const
{
    return BankOf(iAccountID);
}

BankService::Account* BankService::BankOf(int iAccountID) const
{
    Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID);
    return pPurse ? pPurse->GetBank() : nullptr;
}

bool BankService::Send(TDsMsg& msg, TDsStub* pStub)
{
    return pStub != nullptr && pStub->SendMsg(&msg, true);
}

// Returns 0 for a null stub, a stub that is not a client, a stub that is not running, or a client
// the directory doesn't know. Everywhere in this file, 0 means no account.
int BankService::AccountOf(TDsStub* pStub) const
{
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return 0;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    return pClient ? pClient->iAccountID : 0;
}

// The player ID comes from the scenario's list; returns null when the account is absent from it or
// the region has no such player.
ServerPlayerObject* BankService::PlayerOf(int iAccountID)
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iAccountID == iAccountID)
            return m_kRegion.FindPlayer(kPlayer.iPlayerID);
    return nullptr;
}

// Returns the first scenario player with a nonzero account whose name matches exactly, or 0 when
// there is none.
int BankService::AccountNamed(const std::string& sName) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iAccountID != 0 && kPlayer.sName == sName)
            return kPlayer.iAccountID;
    return 0;
}

// Removes only the first entry whose stub matches.
void BankService::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    for (auto it = m_kOnline.begin(); it != m_kOnline.end(); ++it)
        if (it->second == pStub)
        {
            m_kOnline.erase(it);
            return;
        }
}

// Passes when either amount lies in its inclusive range: Int3..Int4 for money, Int5..Int6 for game
// money. For example, with money 100..1000 and game money 0..0, the pair (50, 0) passes on its
// game money alone.
bool BankService::AmountsPass(int iRow, int iMoney, int iGameMoney) const
{
    return (iMoney >= m_kTable.GetRowInt3(iRow) && iMoney <= m_kTable.GetRowInt4(iRow)) ||
           (iGameMoney >= m_kTable.GetRowInt5(iRow) && iGameMoney <= m_kTable.GetRowInt6(iRow));
}

bool BankService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iAccount = AccountOf(pStub);
    // All three lookups are checked here, so the handlers below can dereference PlayerOf and
    // BankOf without testing for null.
    if (iAccount == 0 || BankOf(iAccount) == nullptr || PlayerOf(iAccount) == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "BankService",
                  "%s from a stub of no bank account", pMsg->GetClassName());
        // A client's button waits for the answer: each request's general
        // failure (its client text names no other cause), empty balances.
        if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB)
            return true;
        // Sends a default-built result carrying the given failure code.
        const auto Answer = [&](auto&& kResult, int iCode)
        {
            kResult.m_cResult = int8_t(iCode);
            Send(kResult, pStub);
        };
        switch (pMsg->GetID())
        {
        case ID_OF_BANKMSG_CC_SAVE:
            Answer(BANKMSG_CC_SAVE_RESULT(), 8);
            break;
        case ID_OF_BANKMSG_CC_WITHDRAW:
            Answer(BANKMSG_CC_WITHDRAW_RESULT(), 8);
            break;
        case ID_OF_BANKMSG_CC_TRANSFER:
            Answer(BANKMSG_CC_TRANSFER_RESULT(), 9);
            break;
        case ID_OF_BANKMSG_CC_CHANGEPSW:
            Answer(BANKMSG_CC_CHANGEPSW_RESULT(), 2);
            break;
        case ID_OF_BANKMSG_CC_REQUEST_BANKINFO:
        {
            BANKMSG_CC_BANKINFO_RESULT kInfo;
            Send(kInfo, pStub);
            break;
        }
        default:
            break;
        }
        return true;
    }
    switch (pMsg->GetID())
    {
    case ID_OF_BANKMSG_CC_SAVE:
    {
        BANKMSG_CC_SAVE_RESULT kResult;
        kResult.m_cResult = int8_t(Save(iAccount, static_cast<BANKMSG_CC_SAVE&>(*pMsg)));
        Send(kResult, pStub);
        return true;
    }
    case ID_OF_BANKMSG_CC_WITHDRAW:
    {
        BANKMSG_CC_WITHDRAW_RESULT kResult;
        kResult.m_cResult = int8_t(Withdraw(iAccount, static_cast<BANKMSG_CC_WITHDRAW&>(*pMsg)));
        Send(kResult, pStub);
        return true;
    }
    case ID_OF_BANKMSG_CC_TRANSFER:
    {
        auto& kTransfer = static_cast<BANKMSG_CC_TRANSFER&>(*pMsg);
        BANKMSG_CC_TRANSFER_RESULT kResult;
        // The balance is taken before judging, so the log entry records the amount actually
        // debited, fee included, or 0 when the transfer is refused.
        const int iBefore = BankOf(iAccount)->iMoney;
        kResult.m_cResult = int8_t(JudgeTransfer(iAccount, kTransfer));
        kResult.m_strSender = PlayerOf(iAccount)->GetName();
        // The receiver's name is echoed only when it is shorter than 1024 bytes.
        kResult.m_strReceiver =
            kTransfer.m_strReceiver.size() < 1024 ? kTransfer.m_strReceiver : std::string();
        m_kTransfers.push_back({iAccount, kResult.m_strReceiver, int(kTransfer.m_uMoney),
                                iBefore - BankOf(iAccount)->iMoney, kResult.m_cResult});
        Send(kResult, pStub);
        // The same result message also reaches the receiver, but only when the transfer succeeded
        // and the receiver's account has an entry in m_kOnline.
        const int iReceiver = AccountNamed(kTransfer.m_strReceiver);
        auto it = m_kOnline.find(iReceiver);
        if (kResult.m_cResult == 0 && it != m_kOnline.end())
            Send(kResult, it->second);
        return true;
    }
    case ID_OF_BANKMSG_CC_CHANGEPSW:
    {
        BANKMSG_CC_CHANGEPSW_RESULT kResult;
        kResult.m_cResult = int8_t(ChangePassword(iAccount, static_cast<BANKMSG_CC_CHANGEPSW&>(*pMsg)));
        Send(kResult, pStub);
        return true;
    }
    case ID_OF_BANKMSG_CC_REQUEST_BANKINFO:
    {
        BANKMSG_CC_BANKINFO_RESULT kInfo;
        kInfo.m_uMoney = uint32_t(BankOf(iAccount)->iMoney);
        kInfo.m_uGameMoney = uint32_t(BankOf(iAccount)->iGameMoney);
        Send(kInfo, pStub);
        return true;
    }
    default:
        return false;
    }
}

// Codes, in checking order: 5 for level, 6 for GM right, 3 for amounts, 1 or 2 for too little
// money or game money in the pocket, and 8 when a bank balance would overflow.
int BankService::Save(int iAccount, BANKMSG_CC_SAVE& msg)
{
    ServerPlayerObject& kPlayer = *PlayerOf(iAccount);
    Account& kBank = *BankOf(iAccount);
    // A request above INT32_MAX converts to a negative int and is then refused with 3.
    const int iMoney = int(msg.m_uMoney);
    const int iGameMoney = int(msg.m_uGameMoney);
    if (kPlayer.GetInt(PLAYER_INDEX_LEVEL) < m_kTable.GetRowInt1(ROW_SAVE))
        return 5;
    if (kPlayer.GetInt(PLAYER_INDEX_GM_RIGHT) < m_kTable.GetRowInt2(ROW_SAVE))
        return 6;
    // Negative amounts would move money the other way.
    if (!AmountsPass(ROW_SAVE, iMoney, iGameMoney) || iMoney < 0 || iGameMoney < 0)
        return 3;
    if (kPlayer.GetInt(PLAYER_INDEX_MONEY) < iMoney)
        return 1;
    if (kPlayer.GetInt(PLAYER_INDEX_GAME_MONEY) < iGameMoney)
        return 2;
    // The sums are computed in 64 bits. For example, a bank balance of 2147483000 plus 1000
    // exceeds INT32_MAX and gives 8.
    if (int64_t(kBank.iMoney) + iMoney > INT32_MAX || int64_t(kBank.iGameMoney) + iGameMoney > INT32_MAX)
        return 8;
    kPlayer.SetInt(PLAYER_INDEX_MONEY, kPlayer.GetInt(PLAYER_INDEX_MONEY) - iMoney);
    kPlayer.SetInt(PLAYER_INDEX_GAME_MONEY, kPlayer.GetInt(PLAYER_INDEX_GAME_MONEY) - iGameMoney);
    kBank.iMoney += iMoney;
    kBank.iGameMoney += iGameMoney;
    return 0;
}

// Codes, in checking order: 6 for level, 7 for GM right, 3 for amounts, 5 for the password, 1 or 2
// for too little in the bank, and 8 when the player's pocket would overflow.
int BankService::Withdraw(int iAccount, BANKMSG_CC_WITHDRAW& msg)
{
    ServerPlayerObject& kPlayer = *PlayerOf(iAccount);
    Account& kBank = *BankOf(iAccount);
    const int iMoney = int(msg.m_uMoney);
    const int iGameMoney = int(msg.m_uGameMoney);
    if (kPlayer.GetInt(PLAYER_INDEX_LEVEL) < m_kTable.GetRowInt1(ROW_WITHDRAW))
        return 6;
    if (kPlayer.GetInt(PLAYER_INDEX_GM_RIGHT) < m_kTable.GetRowInt2(ROW_WITHDRAW))
        return 7;
    if (!AmountsPass(ROW_WITHDRAW, iMoney, iGameMoney) || iMoney < 0 || iGameMoney < 0)
        return 3;
    // The password is compared byte for byte with the stored digest string.
    if (msg.m_strPassword != kBank.sDigest)
        return WITHDRAW_WRONG_PASSWORD;
    if (kBank.iMoney < iMoney)
        return 1;
    if (kBank.iGameMoney < iGameMoney)
        return 2;
    if (int64_t(kPlayer.GetInt(PLAYER_INDEX_MONEY)) + iMoney > INT32_MAX ||
        int64_t(kPlayer.GetInt(PLAYER_INDEX_GAME_MONEY)) + iGameMoney > INT32_MAX)
        return 8;
    kBank.iMoney -= iMoney;
    kBank.iGameMoney -= iGameMoney;
    kPlayer.SetInt(PLAYER_INDEX_MONEY, kPlayer.GetInt(PLAYER_INDEX_MONEY) + iMoney);
    kPlayer.SetInt(PLAYER_INDEX_GAME_MONEY, kPlayer.GetInt(PLAYER_INDEX_GAME_MONEY) + iGameMoney);
    return 0;
}

// Codes: 7 for level, 8 for GM right, 5 for a transfer to oneself, 4 for no receiver, 3 for
// amounts, 6 for the password, 1 or 2 for funds that can't cover the amount plus fee, and 9 when
// the receiver's balance would overflow.
int BankService::JudgeTransfer(int iAccount, BANKMSG_CC_TRANSFER& msg)
{
    ServerPlayerObject& kPlayer = *PlayerOf(iAccount);
    Account& kBank = *BankOf(iAccount);
    const int iMoney = int(msg.m_uMoney);
    const int iGameMoney = int(msg.m_uGameMoney);
    if (kPlayer.GetInt(PLAYER_INDEX_LEVEL) < m_kTable.GetRowInt1(ROW_TRANSFER))
        return 7;
    if (kPlayer.GetInt(PLAYER_INDEX_GM_RIGHT) < m_kTable.GetRowInt2(ROW_TRANSFER))
        return 8;
    const int iReceiver = AccountNamed(msg.m_strReceiver);
    if (msg.m_strReceiver == kPlayer.GetName() || iReceiver == iAccount)
        return 5;
    if (iReceiver == 0 || BankOf(iReceiver) == nullptr)
        return TRANSFER_NO_RECEIVER;
    // Only money is checked against the row's range; game money only has to be non-negative.
    if (iMoney < m_kTable.GetRowInt3(ROW_TRANSFER) || iMoney > m_kTable.GetRowInt4(ROW_TRANSFER) ||
        iGameMoney < 0)
        return 3;
    if (msg.m_strPassword != kBank.sDigest)
        return TRANSFER_WRONG_PASSWORD;
    const float fRate = m_kTable.GetRowFloat(ROW_TRANSFER);
    // The fee is added to what leaves the sender, while the receiver gains the bare amount. For
    // example, if TransferFee gives 10 on 1000, the sender loses 1010 and the receiver gains 1000.
    const int64_t iMoneyOut = int64_t(iMoney) + bank::TransferFee(fRate, iMoney);
    const int64_t iGameOut = int64_t(iGameMoney) + bank::TransferFee(fRate, iGameMoney);
    if (kBank.iMoney < iMoneyOut)
        return 1;
    if (kBank.iGameMoney < iGameOut)
        return 2;
    Account& kTo = *BankOf(iReceiver);
    if (int64_t(kTo.iMoney) + iMoney > INT32_MAX || int64_t(kTo.iGameMoney) + iGameMoney > INT32_MAX)
        return 9;
    // The casts fit in an int because each amount is no larger than the balance checked just
    // above.
    kBank.iMoney -= int(iMoneyOut);
    kBank.iGameMoney -= int(iGameOut);
    kTo.iMoney += iMoney;
    kTo.iGameMoney += iGameMoney;
    return 0;
}

// Returns 1 when the old password doesn't match the stored one; otherwise the new password is
// stored exactly as sent.
int BankService::ChangePassword(int iAccount, BANKMSG_CC_CHANGEPSW& msg)
{
    Account& kBank = *BankOf(iAccount);
    if (msg.m_strOld != kBank.sDigest)
        return 1;
    kBank.sDigest = msg.m_strNew;
    return 0;
}
} // namespace platformserver
