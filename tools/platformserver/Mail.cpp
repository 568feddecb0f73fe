/*
 * The region's mail side: every mail sits in one map keyed by mail id, together with the account
 * that owns it. The map is seeded from the scenario's mails, and the service answers a client's
 * unread count, box listing, send, read, delete and attachment-take requests. DispatchMsg finds
 * the account behind a running client stub and then routes by message id; delete and take share
 * the Answer template. Sending checks the form against row 1 of the mail table and the sender's
 * rights, then takes items through the sender's ItemService and money from the player object
 * before it stores the mail. Player objects and item services come through the purse (m_pPurse);
 * without one, sends fail and takes cannot be held.
 */
#include "Mail.h"

#include "Items.h"
#include "Players.h"
#include "Server.h"
#include "ServerParts.h"

#include "features/CtMailSystem.h"
#include "player/PlayerElements.h"
#include "tables/ItemInfo.h"
#include "tables/TablePath.h"

#include "Distributed/TDsStub.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace platformserver
{
using namespace Nx::mail;

namespace
{
// Row 1 of the "mail" table, as the client reads it.
typedef Nx::mail::CtMailSystem Rules;

// A list message stays within one stream message.
const int kListBytes = 8192;

// Logs the refused request with the numeric mail result it was given.
void LogMailRefusal(const char* pcWhat, int iAccountID, int iResult)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MailService", "%s of account %d refused: %d",
              pcWhat, iAccountID, iResult);
}

// Builds the client record of a scenario mail. The item id is kept only when the count is
// positive. The type is set last because HasAttachment reads the item and money fields filled in
// above it.
CMailDetails ScenarioRecord(const ScenarioMail& kMail)
{
    CMailDetails k;
    k.m_iMailID = kMail.iMailID;
    k.m_iSenderID = kMail.iSenderID;
    k.m_strSenderName = kMail.sSender;
    k.m_strSubject = kMail.sSubject;
    k.m_strText = kMail.sText;
    k.m_strSendTime = kMail.sSendTime;
    k.m_bRead = kMail.bRead;
    k.m_strReadTime = kMail.sReadTime;
    k.m_iItemID = kMail.iItemCount > 0 ? kMail.iItemID : 0;
    k.m_iItemCount = kMail.iItemCount;
    k.m_iMoney = kMail.iMoney;
    k.m_cMailType = k.HasAttachment() ? CMailDetails::TYPE_ATTACHMENT : CMailDetails::TYPE_PLAIN;
    return k;
}

// Answers the mail side's questions about an account through the server: the player object and
// item service of the account's region, and the item information of the loaded tables (null when
// none are loaded).
class RegionPurse : public MailPurse
{
public:
    explicit RegionPurse(Server& kServer) : m_kServer(kServer) {}
    ServerPlayerObject* PlayerOf(int iAccountID) override
    {
        RegionApp* pRegion = RegionOf(iAccountID);
        return pRegion ? pRegion->FindPlayerOfAccount(iAccountID) : nullptr;
    }
    ItemService* ItemsOf(int iAccountID) override
    {
        RegionApp* pRegion = RegionOf(iAccountID);
        return pRegion ? pRegion->GetItems() : nullptr;
    }
    const Nx::item::ItemInfoManager* ItemInfo() override
    {
        const ItemTables* pTables = m_kServer.GetItemTables();
        return pTables ? &pTables->Info() : nullptr;
    }

private:
    // The region holding the account's client. An account with no client falls back to region 0,
    // so null comes back only when the server has no region at all.
    RegionApp* RegionOf(int iAccountID)
    {
        RegionApp* pRegion = m_kServer.RegionOfClient(iAccountID);
        return pRegion || m_kServer.GetRegionCount() == 0 ? pRegion : &m_kServer.GetRegion(0);
    }

    Server& m_kServer;
};
} // namespace

std::unique_ptr<MailPurse> MakeRegionPurse(Server& kServer)
{
    return std::make_unique<RegionPurse>(kServer);
}

// m_fnNow defaults to the wall clock, which Now formats.
MailService::MailService(const Scenario& kScenario, Directory& kDirectory)
    : m_kScenario(kScenario), m_kDirectory(kDirectory), m_fnNow([] { return time(nullptr); })
{
    // A scenario mail id repeated later overwrites the earlier mail. m_iNextID ends past every
    // scenario id it was not already beyond, and is held at INT_MAX. For example, ids 7 and 3 in
    // either order leave it at 8 when it starts lower.
    for (const ScenarioMail& kMail : kScenario.kMails)
    {
        m_kMails[kMail.iMailID] = Mail{kMail.iAccount, ScenarioRecord(kMail)};
        if (kMail.iMailID >= m_iNextID)
            m_iNextID = kMail.iMailID == INT_MAX ? INT_MAX : kMail.iMailID + 1;
    }
    // Without the install's table row 1 reads 0 everywhere: every subject is too long.
    const std::string sTable = Nx::TableFilePath((plat::GetInstallFolder() + "/table").c_str(), "mail.tab");
    // A missing table is only logged, and the service keeps running with every column reading 0.
    if (!m_kTable.LoadTable(sTable.c_str(), 0))
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MailService", "no mail table at %s",
                  sTable.c_str());
}

MailService::~MailService() = default;

bool MailService::RegisterFactoryEntries()
{
    return InsertMailRequestEntries(*this);
}

// Drops the first online entry bound to this stub. Returning right after erase keeps the loop from
// stepping the erased iterator.
void MailService::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    for (auto it = m_kOnline.begin(); it != m_kOnline.end(); ++it)
        if (it->second == pStub)
        {
            m_kOnline.erase(it);
            return;
        }
}

const MailService::Mail* MailService::FindMail(int iMailID) const
{
    auto it = m_kMails.find(iMailID);
    return it == m_kMails.end() ? nullptr : &it->second;
}

// The account's mail ids in ascending order, as the map holds them.
std::vector<int> MailService::BoxOf(int iAccountID) const
{
    std::vector<int> kIDs;
    for (const auto& kMail : m_kMails)
        if (kMail.second.iOwner == iAccountID)
            kIDs.push_back(kMail.first);
    return kIDs;
}

int MailService::GetLastResult(int iMsgID) const
{
    auto it = m_kResults.find(iMsgID);
    return it == m_kResults.end() ? -1 : it->second;
}

// Zero stands for "no account": a null stub, one that is not a running virtual client stub, or one
// the directory does not know. DispatchMsg refuses all of these.
int MailService::AccountOf(TDsStub* pStub) const
{
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return 0;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    return pClient ? pClient->iAccountID : 0;
}

// Account 0 never matches, even when a scenario player carries it.
const ScenarioPlayer* MailService::PlayerOfAccount(int iAccountID) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iAccountID != 0 && kPlayer.iAccountID == iAccountID)
            return &kPlayer;
    return nullptr;
}

// Players with account 0 are skipped, so no mail can be addressed to them. With repeated names,
// the first player in scenario order wins.
const ScenarioPlayer* MailService::PlayerNamed(const std::string& sName) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iAccountID != 0 && kPlayer.sName == sName)
            return &kPlayer;
    return nullptr;
}

// Null both for an unknown id and for another account's mail, so read, delete and take touch only
// the caller's own box.
MailService::Mail* MailService::OwnMail(int iAccountID, int iMailID)
{
    auto it = m_kMails.find(iMailID);
    return it == m_kMails.end() || it->second.iOwner != iAccountID ? nullptr : &it->second;
}

int32_t MailService::Column(int iColumn) const
{
    return m_kTable.GetRowInt(Rules::MAIL_ROW, iColumn);
}

// Reads three consecutive columns from iFirstColumn: the least GM right, the least level, and a
// VIP kind that must have time left (0 or less needs none). Returns the number of the first check
// that fails. For example, level 10 against 20 in iFirstColumn + 1 gives 2.
int MailService::CheckRight(const ServerPlayerObject& kPlayer, int iFirstColumn) const
{
    if (kPlayer.GetInt(Nx::PLAYER_INDEX_GM_RIGHT) < Column(iFirstColumn))
        return 1;
    if (kPlayer.GetInt(Nx::PLAYER_INDEX_LEVEL) < Column(iFirstColumn + 1))
        return 2;
    const int32_t iVIPKind = Column(iFirstColumn + 2);
    if (iVIPKind > 0 && kPlayer.VipTimeLen(iVIPKind) <= 0)
        return 3;
    return 0;
}

// Local time with unpadded fields, so 9:05:03 is written 9:5:3.
std::string MailService::Now() const
{
    const time_t tNow = m_fnNow();
    struct tm kNow = {};
    localtime_r(&tNow, &kNow);
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%d-%d-%d %d:%d:%d", kNow.tm_year + 1900, kNow.tm_mon + 1,
                  kNow.tm_mday, kNow.tm_hour, kNow.tm_min, kNow.tm_sec);
    return acText;
}

// False for a null stub; otherwise whatever SendMsg answers.
bool MailService::Send(TDsMsg& msg, TDsStub* pStub)
{
    return pStub != nullptr && pStub->SendMsg(&msg, true);
}

// Copies the owner's mails without their text, then drops mails from the end (the highest ids)
// until the open-box result serializes into a kListBytes stream without error. If even one mail
// cannot fit, the list comes out empty. A trimmed list is logged with both counts.
void MailService::FillList(std::vector<CMailDetails>& kList, int iAccountID) const
{
    kList.clear();
    for (const auto& kMail : m_kMails)
        if (kMail.second.iOwner == iAccountID)
        {
            kList.push_back(kMail.second.kRecord);
            // A read request brings the text.
            kList.back().m_strText.clear();
        }
    CCmCtMailSysMsg_OpenMailBoxResult kProbe;
    kProbe.m_kMails = kList;
    const size_t uAll = kList.size();
    while (!kProbe.m_kMails.empty())
    {
        TUtMemoryStream kStream(kListBytes);
        if (kProbe.SerializeWithKey(kStream) && kStream.GetErrorState(true) == TUtStream::ERROR_NONE)
            break;
        kProbe.m_kMails.pop_back();
    }
    if (kProbe.m_kMails.size() < uAll)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MailService",
                  "the box of account %d lists %d of its %d mails", iAccountID, int(kProbe.m_kMails.size()),
                  int(uAll));
    kList.swap(kProbe.m_kMails);
}

// Every message returns true, including refused and unknown ones. A stub of no scenario player
// gets no answer and is only logged.
bool MailService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iAccount = AccountOf(pStub);
    if (iAccount == 0 || PlayerOfAccount(iAccount) == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MailService", "%s from a stub of no player",
                  pMsg->GetClassName());
        return true;
    }
    switch (pMsg->GetID())
    {
    case ID_OF_CCmMailSysMsg_RequestUnreadMailNum:
        OnUnreadCount(pStub, iAccount);
        return true;
    case ID_OF_CCmMailSysMsg_OpenMailBox:
        OnOpen(pStub, iAccount);
        return true;
    // The result is recorded and sent to the sender before any notice goes out. Only a sent mail
    // is announced, without its text, to an online owner. Indexing m_kMails is safe here because
    // OnSend has just stored iMailID.
    case ID_OF_CCmMailSysMsg_SendMail:
    {
        int iMailID = 0;
        CCmCtMailSysMsg_SendMailResult kResult;
        kResult.m_cResult = uint8_t(OnSend(static_cast<CCmMailSysMsg_SendMail&>(*pMsg), iAccount, iMailID));
        m_kResults[pMsg->GetID()] = kResult.m_cResult;
        Send(kResult, pStub);
        if (kResult.m_cResult != MAIL_SENT)
        {
            LogMailRefusal("a mail", iAccount, kResult.m_cResult);
            return true;
        }
        const Mail& kMail = m_kMails[iMailID];
        auto it = m_kOnline.find(kMail.iOwner);
        if (it != m_kOnline.end())
        {
            CCmCtMailSysMsg_RecvedNewMail kNew;
            kNew.m_kMails.push_back(kMail.kRecord);
            kNew.m_kMails.back().m_strText.clear();
            Send(kNew, it->second);
        }
        return true;
    }
    case ID_OF_CCmMailSysMsg_ReadMail:
        OnRead(pStub, iAccount, static_cast<CCmMailSysMsg_ReadMail*>(pMsg)->m_iMailID);
        return true;
    case ID_OF_CCmMailSysMsg_DeleteMail:
        Answer<CCmCtMailSysMsg_DeleteMailResult, CCmMailSysMsg_DeleteMail>(*pMsg, pStub, iAccount,
                                                                           &MailService::OnDelete);
        return true;
    case ID_OF_CCmMailSysMsg_GainAttachedPackage:
        Answer<CCmCtMailSysMsg_GainAttachedPackageResult, CCmMailSysMsg_GainAttachedPackage>(
            *pMsg, pStub, iAccount, &MailService::OnTake);
        return true;
    default:
        return true;
    }
}

// Casts the message to Request, echoes its mail id in the result, and stores the result under the
// message's id.
template <class Result, class Request>
void MailService::Answer(TDsMsg& msg, TDsStub* pStub, int iAccountID, int (MailService::*fnAct)(int, int))
{
    Result kResult;
    kResult.m_iMailID = static_cast<Request&>(msg).m_iMailID;
    kResult.m_cResult = uint8_t((this->*fnAct)(iAccountID, kResult.m_iMailID));
    m_kResults[msg.GetID()] = kResult.m_cResult;
    Send(kResult, pStub);
}

// Counts the account's unread mails; unlike the other answers, it records no result.
void MailService::OnUnreadCount(TDsStub* pStub, int iAccountID)
{
    CCmCtMailSysMsg_RequestUnreadMailNumResult kResult;
    for (const auto& kMail : m_kMails)
        if (kMail.second.iOwner == iAccountID && !kMail.second.kRecord.m_bRead)
            ++kResult.m_iUnreadNum;
    Send(kResult, pStub);
}

void MailService::OnOpen(TDsStub* pStub, int iAccountID)
{
    CCmCtMailSysMsg_OpenMailBoxResult kResult;
    kResult.m_cResult = MAIL_DONE;
    FillList(kResult.m_kMails, iAccountID);
    m_kResults[ID_OF_CCmMailSysMsg_OpenMailBox] = kResult.m_cResult;
    Send(kResult, pStub);
}

// The order of the checks decides which result a bad form gets, and nothing changes until all of
// them pass. Dereferencing PlayerOfAccount relies on DispatchMsg having refused accounts that have
// no scenario player.
int MailService::OnSend(CCmMailSysMsg_SendMail& msg, int iAccountID, int& iMailID)
{
    const CMailDetails& kForm = msg.m_kMail;
    const ScenarioPlayer& kSender = *PlayerOfAccount(iAccountID);
    ServerPlayerObject* pObject = m_pPurse ? m_pPurse->PlayerOf(iAccountID) : nullptr;
    if (pObject == nullptr)
        return MAIL_FAILED;
    if (kForm.m_strReceiverName.empty())
        return MAIL_UNKNOWN_RECEIVER;
    if (kForm.m_strReceiverName == kSender.sName)
        return MAIL_TO_ONESELF;
    const ScenarioPlayer* pReceiver = PlayerNamed(kForm.m_strReceiverName);
    if (pReceiver == nullptr)
        return MAIL_UNKNOWN_RECEIVER;
    if (pReceiver->iAccountID == iAccountID)
        return MAIL_TO_ONESELF;
    if (m_fnIsBlack && m_fnIsBlack(pReceiver->iAccountID, iAccountID))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MailService",
                  "account %d is on the black list of account %d", iAccountID, pReceiver->iAccountID);
        return MAIL_REFUSED_BY_RECEIVER;
    }

    const int32_t iMoney = kForm.m_iMoney;
    const int32_t iCount = kForm.m_iItemCount;
    // A negative amount would move money or items the other way.
    if (iMoney < 0 || iCount < 0 || kForm.m_strSubject.empty() ||
        int64_t(kForm.m_strSubject.size()) > Column(Rules::COL_SUBJECT_BYTES) ||
        (iMoney == 0 && iCount == 0 && kForm.m_strText.empty()) ||
        int64_t(kForm.m_strText.size()) > Column(Rules::COL_TEXT_BYTES) ||
        CheckRight(*pObject, Rules::COL_SEND_RIGHT) != 0)
        return MAIL_FORM_REFUSED;
    // The money limits and the money right apply only when money is attached.
    if (iMoney > 0 && (iMoney < Column(Rules::COL_MONEY_MIN) || iMoney > Column(Rules::COL_MONEY_MAX) ||
                       CheckRight(*pObject, Rules::COL_MONEY_RIGHT) != 0))
        return MAIL_FORM_REFUSED;
    // pItems stays null for a mail without items, so the Take below is skipped.
    ItemService* pItems = nullptr;
    if (iCount > 0)
    {
        const Nx::item::ItemInfoManager* pInfo = m_pPurse->ItemInfo();
        const Nx::item::ItemDetailInfo* pType =
            pInfo && kForm.m_iItemID > 0 ? pInfo->GetItemInfo(uint32_t(kForm.m_iItemID)) : nullptr;
        pItems = m_pPurse->ItemsOf(iAccountID);
        const int iRight = CheckRight(*pObject, Rules::COL_ITEM_RIGHT);
        // The client's level and VIP texts for items have no result of
        // their own: those, and an item that may not be given, break the rules.
        if (iRight == 1)
            return MAIL_ITEM_REFUSED;
        if (iRight != 0 || pType == nullptr || !pType->MayBeGiven())
            return MAIL_FORM_REFUSED;
        // The held count is checked before postage, so a sender short of items gets MAIL_FAILED
        // even when also short of money.
        if (pItems == nullptr || pItems->CountOf(iAccountID, uint32_t(kForm.m_iItemID)) < uint32_t(iCount))
            return MAIL_FAILED;
    }
    const bool bAttachment = iMoney > 0 || iCount > 0;
    // A negative postage in the table costs nothing rather than paying the sender.
    const int64_t llPostage =
        std::max<int64_t>(0, Column(bAttachment ? Rules::COL_POSTAGE_ATTACHMENT : Rules::COL_POSTAGE_PLAIN));
    // The sum is taken in 64 bits so a large amount plus postage cannot wrap. Since iHeld is at
    // least llCost and llCost is not negative, the new money fits in an int.
    const int64_t llCost = llPostage + iMoney;
    const int iHeld = pObject->GetInt(Nx::PLAYER_INDEX_GAME_MONEY);
    if (iHeld < llCost)
        return MAIL_MONEY_SHORT;

    // Everything holds: the items and the money leave the sender.
    if (pItems != nullptr && !pItems->Take(iAccountID, uint32_t(kForm.m_iItemID), uint32_t(iCount)))
        return MAIL_FAILED;
    pObject->SetInt(Nx::PLAYER_INDEX_GAME_MONEY, int(iHeld - llCost));

    // Ids are handed out in increasing order, and the counter stops at INT_MAX.
    iMailID = m_iNextID;
    m_iNextID = m_iNextID == INT_MAX ? INT_MAX : m_iNextID + 1;
    Mail& kMail = m_kMails[iMailID];
    // The stored mail belongs to the receiver alone; the sender keeps no copy.
    kMail.iOwner = pReceiver->iAccountID;
    CMailDetails& k = kMail.kRecord;
    k.m_cMailType = bAttachment ? CMailDetails::TYPE_ATTACHMENT : CMailDetails::TYPE_PLAIN;
    k.m_iMailID = iMailID;
    k.m_iSenderID = kSender.iPlayerID;
    k.m_strSenderName = kSender.sName;
    k.m_strReceiverName = pReceiver->sName;
    k.m_strSubject = kForm.m_strSubject;
    k.m_strText = kForm.m_strText;
    k.m_strSendTime = Now();
    k.m_iItemID = iCount > 0 ? kForm.m_iItemID : 0;
    k.m_iItemCount = iCount;
    k.m_iMoney = iMoney;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "MailService",
              "mail %d from account %d to account %d: %d money, %d of item type %d", iMailID, iAccountID,
              kMail.iOwner, iMoney, iCount, k.m_iItemID);
    return MAIL_SENT;
}

// Only the first read stamps the read time; later reads keep it. Unlike the box list, the answer
// carries the full record with its text.
void MailService::OnRead(TDsStub* pStub, int iAccountID, int iMailID)
{
    CCmCtMailSysMsg_ReadMailResult kResult;
    Mail* pMail = OwnMail(iAccountID, iMailID);
    if (pMail == nullptr)
    {
        kResult.m_cResult = MAIL_NOT_IN_BOX;
        LogMailRefusal("a read", iAccountID, kResult.m_cResult);
    }
    else
    {
        CMailDetails& k = pMail->kRecord;
        if (!k.m_bRead)
        {
            k.m_bRead = true;
            k.m_strReadTime = Now();
        }
        kResult.m_cResult = MAIL_DONE;
        kResult.m_kMail = k;
    }
    m_kResults[ID_OF_CCmMailSysMsg_ReadMail] = kResult.m_cResult;
    Send(kResult, pStub);
}

// The mail is erased whatever it still carries, including any attachment not yet taken.
int MailService::OnDelete(int iAccountID, int iMailID)
{
    if (OwnMail(iAccountID, iMailID) == nullptr)
    {
        LogMailRefusal("a delete", iAccountID, MAIL_NOT_IN_BOX);
        return MAIL_NOT_IN_BOX;
    }
    m_kMails.erase(iMailID);
    return MAIL_DONE;
}

// Money is summed in 64 bits and refused past INT32_MAX. For example, 2147483000 held plus 1000
// attached gives MAIL_CANNOT_HOLD. Items are granted before the money is set, so a failed grant
// leaves both the player and the mail unchanged.
int MailService::OnTake(int iAccountID, int iMailID)
{
    Mail* pMail = OwnMail(iAccountID, iMailID);
    if (pMail == nullptr)
    {
        LogMailRefusal("a take", iAccountID, MAIL_NOT_IN_BOX);
        return MAIL_NOT_IN_BOX;
    }
    CMailDetails& k = pMail->kRecord;
    if (!k.HasAttachment())
        return MAIL_NOTHING_ATTACHED;
    ServerPlayerObject* pObject = m_pPurse ? m_pPurse->PlayerOf(iAccountID) : nullptr;
    const int64_t llMoney = pObject ? int64_t(pObject->GetInt(Nx::PLAYER_INDEX_GAME_MONEY)) + k.m_iMoney : 0;
    if (pObject == nullptr || llMoney > INT32_MAX)
        return MAIL_CANNOT_HOLD;
    if (k.m_iItemCount > 0)
    {
        ItemService* pItems = m_pPurse->ItemsOf(iAccountID);
        // A full bag keeps the whole attachment in the mail.
        if (pItems == nullptr || !pItems->Grant(iAccountID, uint32_t(k.m_iItemID), uint32_t(k.m_iItemCount)))
        {
            LogMailRefusal("a take", iAccountID, MAIL_CANNOT_HOLD);
            return MAIL_CANNOT_HOLD;
        }
    }
    pObject->SetInt(Nx::PLAYER_INDEX_GAME_MONEY, int(llMoney));
    // The attachment fields are cleared once taken, but the mail type stays as it was.
    k.m_iItemID = 0;
    k.m_iItemCount = 0;
    k.m_iMoney = 0;
    return MAIL_DONE;
}
} // namespace platformserver
