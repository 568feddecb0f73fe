// The region server's bank (system 9): each account's bank money, bank game
// money and password digest (kept in the account's purse, one for every
// region, from the scenario), the player object's money,
// and the bank table of the install. It repeats every check of the client
// with the client's result codes and adds its own (Scenario.h); it acts
// only on the sending stub's account, moves nothing on a refusal and keeps
// digests only.
#pragma once

#include "Players.h"
#include "Scenario.h"
#include "Systems/VSvSystem.h"
#include "tables/FeatureTables.h"
#include "features/BankMsg.h"

#include <map>
#include <string>
#include <vector>

class TDsStub;

namespace platformserver
{
class Directory;
class RegionApp;
class ServerPlayerObject;

class BankService : public VSvSystem
{
public:
    BankService(const Scenario& kScenario, Directory& kDirectory, RegionApp& kRegion);

    TUtString GetName() const override { return "BankService"; }
    int GetSystemID() const override { return Nx::BANK_SYSTEM_ID; }
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;

    // A client's stub runs under the account.
    void OnClientOnline(int iAccountID, TDsStub* pStub) { m_kOnline[iAccountID] = pStub; }
    bool IsOnline(int iAccountID) const { return m_kOnline.count(iAccountID) != 0; }

    typedef BankRecord Account;
    const Account* FindAccount(int iAccountID) const;

    // A transfer the bank judged: what left the sender's bank for it (the
    // amount and its fee, nothing on a refusal) and the result sent.
    struct Transfer
    {
        int iSender = 0;
        std::string sReceiver;
        int iMoney = 0;
        int iTaken = 0;
        int iResult = 0;
    };
    // Every transfer judged, oldest first.
    const std::vector<Transfer>& GetTransfers() const { return m_kTransfers; }

private:
    int AccountOf(TDsStub* pStub) const;
    ServerPlayerObject* PlayerOf(int iAccountID);
    int AccountNamed(const std::string& sName) const;
    // The account's bank record in its purse; null without one.
    Account* BankOf(int iAccountID) const;
    bool AmountsPass(int iRow, int iMoney, int iGameMoney) const;
    static bool Send(TDsMsg& msg, TDsStub* pStub);

    int Save(int iAccount, Nx::BANKMSG_CC_SAVE& msg);
    int Withdraw(int iAccount, Nx::BANKMSG_CC_WITHDRAW& msg);
    int JudgeTransfer(int iAccount, Nx::BANKMSG_CC_TRANSFER& msg);
    int ChangePassword(int iAccount, Nx::BANKMSG_CC_CHANGEPSW& msg);

    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    RegionApp& m_kRegion;
    Nx::BankTable m_kTable;
    std::map<int, TDsStub*> m_kOnline;
    std::vector<Transfer> m_kTransfers;
};
} // namespace platformserver
