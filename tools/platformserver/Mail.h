// The community's mail side (system 108): one mailbox per account, filled
// from the scenario's MAILS and by the mails players send, and the judge of
// every amount. A request acts for the account its stub runs under; the
// sender's id and name are the stub's player's, never the record's. A send
// repeats every check of the client's form with the install's "mail" table
// (row 1) and item information, takes postage, money and items from the
// sender, and tells a connected receiver at once. A take moves the
// attachment to the taker. Money is the player object's game money and
// items the item side's package, both in the region the account's client is
// in (the first region while it is in none). A mail from a player on the
// receiver's black list is refused before anything moves. The result codes
// are listed in Scenario.h.
#pragma once

#include "Scenario.h"
#include "Systems/VSvSystem.h"
#include "features/MailMsg.h"
#include "tables/FeatureTables.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TDsStub;

namespace Nx
{
namespace item
{
class ItemInfoManager;
}
} // namespace Nx

namespace platformserver
{
class Directory;
class ItemService;
class Server;
class ServerPlayerObject;

enum
{
    // Send results; the client's table gives each its text.
    MAIL_SENT = 1,
    MAIL_TO_ONESELF = 2,
    MAIL_UNKNOWN_RECEIVER = 3,
    MAIL_MONEY_SHORT = 4,
    // Told as no right to attach items: only for the GM right it names.
    MAIL_ITEM_REFUSED = 5,
    // Told as a mail against the rules, and as a plain failure.
    MAIL_FORM_REFUSED = 6,
    // The receiver holds the sender on his black list: the client has no
    // text of its own for it, and tells it as the server's refusal.
    MAIL_REFUSED_BY_RECEIVER = MAIL_FORM_REFUSED,
    MAIL_FAILED = 7,
    // Read, delete and take results: 1 done, else refused.
    MAIL_DONE = 1,
    MAIL_NOT_IN_BOX = 0,
    MAIL_NOTHING_ATTACHED = 2,
    MAIL_CANNOT_HOLD = 3,
};

// Where a mail's postage, money and items come from and go to.
class MailPurse
{
public:
    virtual ~MailPurse() = default;
    // The account's player object; null without one.
    virtual ServerPlayerObject* PlayerOf(int iAccountID) = 0;
    // The item side holding the account's package; null without one.
    virtual ItemService* ItemsOf(int iAccountID) = 0;
    // Null when the server has no item information.
    virtual const Nx::item::ItemInfoManager* ItemInfo() = 0;
};

// The regions of the server: the one the account's client is in, else the first.
std::unique_ptr<MailPurse> MakeRegionPurse(Server& kServer);

class MailService : public VSvSystem
{
public:
    MailService(const Scenario& kScenario, Directory& kDirectory);
    ~MailService() override;

    TUtString GetName() const override { return "MailService"; }
    int GetSystemID() const override { return Nx::mail::MAIL_SYSTEM_ID; }
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;

    // A client's stub runs under the account.
    void OnClientOnline(int iAccountID, TDsStub* pStub) { m_kOnline[iAccountID] = pStub; }
    bool IsOnline(int iAccountID) const { return m_kOnline.count(iAccountID) != 0; }
    // Without a purse every send and take is refused.
    void SetPurse(std::unique_ptr<MailPurse> pPurse) { m_pPurse = std::move(pPurse); }
    // Whether the receiver's account holds the sender's on its black list;
    // without one no mail is refused for it.
    void SetBlackList(std::function<bool(int iReceiverAccount, int iSenderAccount)> fnIsBlack)
    {
        m_fnIsBlack = std::move(fnIsBlack);
    }
    // Seconds since 1970 for the send and read times; the system clock by default.
    void SetClock(std::function<time_t()> fnNow) { m_fnNow = std::move(fnNow); }

    struct Mail
    {
        int iOwner = 0; // the account whose box holds it
        Nx::mail::CMailDetails kRecord;
    };
    const Mail* FindMail(int iMailID) const;
    // The mail ids in the account's box, in id order.
    std::vector<int> BoxOf(int iAccountID) const;
    // The result of the last request of that message id; -1 before any.
    int GetLastResult(int iMsgID) const;

private:
    int AccountOf(TDsStub* pStub) const;
    const ScenarioPlayer* PlayerOfAccount(int iAccountID) const;
    const ScenarioPlayer* PlayerNamed(const std::string& sName) const;
    // The mail of the id when the account's box holds it.
    Mail* OwnMail(int iAccountID, int iMailID);
    int32_t Column(int iColumn) const;
    int CheckRight(const ServerPlayerObject& kPlayer, int iFirstColumn) const;
    std::string Now() const;
    bool Send(TDsMsg& msg, TDsStub* pStub);
    // The records without their texts, as many as one message holds.
    void FillList(std::vector<Nx::mail::CMailDetails>& kList, int iAccountID) const;

    void OnUnreadCount(TDsStub* pStub, int iAccountID);
    void OnOpen(TDsStub* pStub, int iAccountID);
    int OnSend(Nx::mail::CCmMailSysMsg_SendMail& msg, int iAccountID, int& iMailID);
    void OnRead(TDsStub* pStub, int iAccountID, int iMailID);
    int OnDelete(int iAccountID, int iMailID);
    int OnTake(int iAccountID, int iMailID);
    // A delete or take: the mail id and what fnAct made of it.
    template <class Result, class Request>
    void Answer(TDsMsg& msg, TDsStub* pStub, int iAccountID, int (MailService::*fnAct)(int, int));

    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    Nx::MailTable m_kTable;
    std::unique_ptr<MailPurse> m_pPurse;
    std::function<time_t()> m_fnNow;
    std::function<bool(int, int)> m_fnIsBlack;
    std::map<int, Mail> m_kMails;
    int m_iNextID = 1;
    std::map<int, TDsStub*> m_kOnline;
    std::map<int, int> m_kResults;
};
} // namespace platformserver
