/*
 * Keeps the client's copy of the player's mailbox and asks the community server to open, read,
 * send and delete mail and to take attachments. The results are then applied to the mailbox and
 * the mail panel. Requests go out through _SendMsgToCommunityServer, and results come back through
 * the handlers registered in RegisterMsgFunctions. Until an open result sets m_bOpened, the box
 * stays empty and only the server's unread count is kept. After it, mail is held by id in
 * m_kMailBox and the count is taken from the held mail. Limits, postage and rights come from one
 * row of the mail table, and every mail shown goes through Shown first.
 */
#include "features/CtMailSystem.h"

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "features/ChatMarkup.h"
#include "player/Player.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/ItemInfo.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"

#include <cstdio>

namespace Nx
{
namespace mail
{
namespace
{
const char* const kBoxTitle = "消息提示";
const char* const kOpenFailed = "邮箱打开失败！";
} // namespace

// Without an item table given, the shared instance is used. GetRemainDays reads the clock through
// m_fnNow, here the system time.
CtMailSystem::CtMailSystem(const item::ItemInfoManager* pItemInfo)
    : m_pItemInfo(pItemInfo ? pItemInfo : &item::ItemInfoManager::Instance()),
      m_fnNow([] { return time(nullptr); })
{
}

CtMailSystem::~CtMailSystem() = default;

bool CtMailSystem::RegisterFactoryEntries()
{
    return InsertMailFactoryEntries(*this);
}

bool CtMailSystem::OnMessage(TDsMsg* pMsg, TDsStub* pStub)
{
    return m_kMsgFunctions.Dispatch(pMsg, pStub);
}

void CtMailSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_CCmCtMailSysMsg_RequestUnreadMailNumResult, OnRecvRequestUnreadMailNumResult);
    NX_MSG_FUN(ID_OF_CCmCtMailSysMsg_OpenMailBoxResult, OnRecvOpenMailBoxResult);
    NX_MSG_FUN(ID_OF_CCmCtMailSysMsg_SendMailResult, OnRecvSendMailResult);
    NX_MSG_FUN(ID_OF_CCmCtMailSysMsg_ReadMailResult, OnRecvReadMailResult);
    NX_MSG_FUN(ID_OF_CCmCtMailSysMsg_DeleteMailResult, OnRecvDeleteMailResult);
    NX_MSG_FUN(ID_OF_CCmCtMailSysMsg_GainAttachedPackageResult, OnRecvGainAttachedPackageResult);
    NX_MSG_FUN(ID_OF_CCmCtMailSysMsg_RecvedNewMail, OnRecvNewMail);
}

// ---------------------------------------------------------------- helpers

Player* CtMailSystem::MainPlayer() const
{
    return GetFeatureHost() ? GetFeatureHost()->GetMainPlayer() : nullptr;
}

int32_t CtMailSystem::PlayerID() const
{
    Player* pMain = MainPlayer();
    // Requests go out with -1 as the player id when there is no main player.
    return pMain ? pMain->GetPlayerID() : -1;
}

int32_t CtMailSystem::Column(int iColumn) const
{
    CtTableCenter* pTables = GetFeatureHost() ? GetFeatureHost()->GetTables() : nullptr;
    MailTable* pTable = pTables ? pTables->GetMailTable() : nullptr;
    // Without the mail table every column reads as 0, so, for example, any nonempty subject
    // exceeds the 0-byte limit and is refused.
    if (pTable == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtMailSystem Error!", "no mail table");
        return 0;
    }
    return pTable->GetRowInt(MAIL_ROW, iColumn);
}

std::string CtMailSystem::Text(int iID) const
{
    return GetHostText(iID);
}

IMailPanel* CtMailSystem::Panel() const
{
    RoomPanels* pPanels = GetRoomPanels();
    return pPanels ? pPanels->GetUIMail() : nullptr;
}

void CtMailSystem::ShowBox(const std::string& sText) const
{
    if (ClientUI* pUI = GetHostUI())
        pUI->ShowMsgBox(MsgBoxRequest::Notice(sText, kBoxTitle));
}

bool CtMailSystem::Refuse(int iTextID) const
{
    ShowBox(Text(iTextID));
    return false;
}

void CtMailSystem::ShowFade(int iTextID) const
{
    if (ClientUI* pUI = GetHostUI())
        pUI->ShowUpperFadeMsg(Text(iTextID).c_str());
}

// Only the displayed copy has its markup neutralised; the held mail keeps its texts as received.
CMailDetails CtMailSystem::Shown(const CMailDetails& kMail)
{
    CMailDetails kShown = kMail;
    kShown.m_strSenderName = NeutraliseMarkup(kMail.m_strSenderName);
    kShown.m_strReceiverName = NeutraliseMarkup(kMail.m_strReceiverName);
    kShown.m_strSubject = NeutraliseMarkup(kMail.m_strSubject);
    kShown.m_strText = NeutraliseMarkup(kMail.m_strText);
    return kShown;
}

void CtMailSystem::RefreshPanelList()
{
    IMailPanel* pPanel = Panel();
    if (pPanel == nullptr)
        return;
    IMailPanel::MailList kList;
    for (const auto& kEntry : m_kMailBox)
        kList.emplace(kEntry.first, Shown(*kEntry.second));
    pPanel->SetMailList(kList);
    pPanel->UpdateRecvedMailList();
}

void CtMailSystem::UpdatePanelUnread()
{
    if (IMailPanel* pPanel = Panel())
        pPanel->UpdateUnreadMailNum(GetUnreadMailNum());
}

bool CtMailSystem::Keep(const CMailDetails& kMail)
{
    // operator[] adds an empty slot for a new id, which is then filled with a copy; a held id has
    // its mail overwritten. The days left are worked out again either way.
    std::unique_ptr<CMailDetails>& pHeld = m_kMailBox[kMail.m_iMailID];
    const bool bReplaced = pHeld != nullptr;
    if (bReplaced)
        *pHeld = kMail;
    else
        pHeld.reset(new CMailDetails(kMail));
    pHeld->m_iDaysLeft = GetRemainDays(*pHeld);
    return bReplaced;
}

template <class Request> bool CtMailSystem::SendAboutMail(int32_t iMailID)
{
    // Read, delete and take requests share this shape: the player id and the mail id.
    Request kMsg;
    kMsg.m_iPlayerID = PlayerID();
    kMsg.m_iMailID = iMailID;
    return _SendMsgToCommunityServer(kMsg);
}

bool CtMailSystem::_SendMsgToCommunityServer(TDsMsg& msg)
{
    FeatureHost* pHost = GetFeatureHost();
    if (pHost == nullptr || !pHost->SendToCommunity(msg))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtMailSystem::_SendMsgToCommunityServer() ERROR!", "connect community server failed!");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- requests

bool CtMailSystem::RequestUnreadMailNum()
{
    CCmMailSysMsg_RequestUnreadMailNum kMsg;
    kMsg.m_iPlayerID = PlayerID();
    return _SendMsgToCommunityServer(kMsg);
}

bool CtMailSystem::ClearMailBox()
{
    m_kMailBox.clear();
    m_bOpened = false;
    return true;
}

bool CtMailSystem::OpenMailBox()
{
    // Only the result opens the box: calls before it each ask again.
    if (m_bOpened)
        return true;
    CCmMailSysMsg_OpenMailBox kMsg;
    kMsg.m_iPlayerID = PlayerID();
    return _SendMsgToCommunityServer(kMsg);
}

bool CtMailSystem::ReadMail(int32_t iMailID)
{
    CMailDetails* pMail = FindMail(iMailID);
    if (pMail == nullptr)
        return false;
    // A mail already read, with its text held, is shown from the box without asking the server.
    // Otherwise the server is asked, and the read result fills the mail in.
    if (!pMail->m_strText.empty() && pMail->m_bRead)
    {
        if (IMailPanel* pPanel = Panel())
        {
            const CMailDetails kShown = Shown(*pMail);
            pPanel->UpdateMailListItem(kShown);
            pPanel->InitReadMailWindowContent(kShown);
        }
        return true;
    }
    return SendAboutMail<CCmMailSysMsg_ReadMail>(iMailID);
}

bool CtMailSystem::DeleteMail(int32_t iMailID)
{
    // Only mail held in the box can be deleted; it leaves the box when the result arrives.
    if (FindMail(iMailID) == nullptr || MainPlayer() == nullptr)
        return false;
    return SendAboutMail<CCmMailSysMsg_DeleteMail>(iMailID);
}

bool CtMailSystem::GainAttachedPackage(int32_t iMailID)
{
    const CMailDetails* pMail = FindMail(iMailID);
    // A mail without an attachment sends nothing.
    if (pMail == nullptr || !pMail->HasAttachment())
        return false;
    return SendAboutMail<CCmMailSysMsg_GainAttachedPackage>(iMailID);
}

bool CtMailSystem::SendMail(const std::string& sReceiver, const std::string& sSubject,
                            const std::string& sText, int32_t iMoney, int32_t iItemID, int32_t iItemCount)
{
    Player* pMain = MainPlayer();
    if (pMain == nullptr)
        return false;
    // Built before the checks because GetPostage reads its type: money or items make it an
    // attachment mail, priced from its own postage column.
    CMailDetails kMail;
    kMail.m_cMailType =
        (iMoney > 0 || iItemCount > 0) ? CMailDetails::TYPE_ATTACHMENT : CMailDetails::TYPE_PLAIN;
    kMail.m_iSenderID = pMain->GetPlayerID();
    pMain->GetPlayerName(kMail.m_strSenderName);
    kMail.m_strReceiverName = sReceiver;
    kMail.m_strSubject = sSubject;
    kMail.m_strText = sText;
    kMail.m_iItemID = iItemID;
    kMail.m_iItemCount = iItemCount;
    kMail.m_iMoney = iMoney;

    // The checks run in this order, and the first that fails shows its text and answers false;
    // nothing is sent.
    if (sReceiver.empty())
        return Refuse(TEXT_NO_RECEIVER);
    if (sReceiver == kMail.m_strSenderName)
        return Refuse(TEXT_TO_ONESELF);
    if (sSubject.empty())
        return Refuse(TEXT_NO_SUBJECT);
    // Lengths are counted in bytes, against limits read from the mail table.
    if (int64_t(sSubject.size()) > Column(COL_SUBJECT_BYTES))
        return Refuse(TEXT_SUBJECT_TOO_LONG);
    if (iMoney == 0 && iItemCount == 0 && sText.empty())
        return Refuse(TEXT_EMPTY_MAIL);
    if (int64_t(sText.size()) > Column(COL_TEXT_BYTES))
        return Refuse(TEXT_TEXT_TOO_LONG);
    static const int kSendRefusals[] = {TEXT_SEND_RIGHT_GM, TEXT_SEND_RIGHT_LEVEL, TEXT_SEND_RIGHT_VIP};
    // A nonzero rule picks its refusal: 1 the GM text, 2 the level text, 3 the VIP text.
    if (int iRule = CheckSendRight())
        return Refuse(kSendRefusals[iRule - 1]);
    if (iMoney > 0)
    {
        const int32_t iLowest = Column(COL_MONEY_MIN);
        const int32_t iHighest = Column(COL_MONEY_MAX);
        // Both limits are inclusive: with 10 and 500, an amount of 500 passes and 501 shows the
        // range text.
        if (iMoney < iLowest || iMoney > iHighest)
        {
            ShowBox(MoneyRangeText(iLowest, iHighest));
            return false;
        }
        static const int kMoneyRefusals[] = {TEXT_MONEY_RIGHT_GM, TEXT_MONEY_RIGHT_LEVEL,
                                             TEXT_MONEY_RIGHT_VIP};
        if (int iRule = CheckMoneyAttachRight())
            return Refuse(kMoneyRefusals[iRule - 1]);
    }
    if (iItemCount > 0)
    {
        // The panel never offers an attachment without its item.
        if (iItemID == 0)
            return false;
        static const int kItemRefusals[] = {TEXT_ITEM_RIGHT_GM, TEXT_ITEM_RIGHT_LEVEL, TEXT_ITEM_RIGHT_VIP};
        if (int iRule = CheckItemAttachRight())
            return Refuse(kItemRefusals[iRule - 1]);
        if (!MayBeGiven(iItemID))
            return Refuse(TEXT_NOT_GIVEABLE);
    }
    // 64 bits: postage plus the largest money must not wrap into a pass.
    if (int64_t(pMain->GetGameMoney()) < int64_t(GetPostage(kMail)) + iMoney)
        return Refuse(TEXT_POSTAGE);

    CCmMailSysMsg_SendMail kMsg;
    kMsg.m_iPlayerID = kMail.m_iSenderID;
    kMsg.m_kMail = kMail;
    return _SendMsgToCommunityServer(kMsg);
}

std::string CtMailSystem::MoneyRangeText(int32_t iLowest, int32_t iHighest) const
{
    const std::string sText = Text(TEXT_MONEY_RANGE);
    std::string sOut;
    // When the range text's placeholders do not take the two limits, the text is shown unfilled
    // and a warning is logged.
    if (FormatTwoNumbers(sText, iLowest, iHighest, sOut))
        return sOut;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMailSystem::SendMail() Warning!",
              "text %d does not take the two money limits", int(TEXT_MONEY_RANGE));
    return sText;
}

bool CtMailSystem::MayBeGiven(int32_t iItemID) const
{
    // An item the table does not know counts as not giveable.
    const item::ItemDetailInfo* pInfo = m_pItemInfo ? m_pItemInfo->GetItemInfo(uint32_t(iItemID)) : nullptr;
    return pInfo != nullptr && pInfo->MayBeGiven();
}

// ---------------------------------------------------------------- queries

int CtMailSystem::GetUnreadMailNum()
{
    // Once the box is open, the count is taken from the held mail and cached; before that, the
    // server's count is answered.
    if (m_bOpened)
    {
        int iUnread = 0;
        for (const auto& kEntry : m_kMailBox)
            if (!kEntry.second->m_bRead)
                ++iUnread;
        m_iUnreadMailNum = iUnread;
    }
    return m_iUnreadMailNum;
}

CMailDetails* CtMailSystem::FindMail(int32_t iMailID) const
{
    auto it = m_kMailBox.find(iMailID);
    return it == m_kMailBox.end() ? nullptr : it->second.get();
}

int CtMailSystem::GetPostage(const CMailDetails& kMail) const
{
    return Column(kMail.HasAttachment() ? COL_POSTAGE_ATTACHMENT : COL_POSTAGE_PLAIN);
}

// Reads three columns from iFirstColumn on: the lowest GM right, the lowest level, and a VIP kind
// whose time the player must hold when that kind is above 0. Answers 1 to 3 for the first rule
// that fails, or 0. Without a main player it answers 1.
int CtMailSystem::CheckRight(int iFirstColumn) const
{
    Player* pMain = MainPlayer();
    if (pMain == nullptr)
        return 1;
    if (pMain->GetGMRight() < Column(iFirstColumn))
        return 1;
    if (pMain->GetLevel() < Column(iFirstColumn + 1))
        return 2;
    const int32_t iVIPKind = Column(iFirstColumn + 2);
    if (iVIPKind > 0 && pMain->GetVIPTimeLen(iVIPKind) <= 0)
        return 3;
    return 0;
}

int CtMailSystem::GetRemainDays(const CMailDetails& kMail) const
{
    // Read mail counts from its read time against the read column; unread mail counts from its
    // send time against the unread column.
    const time_t tNow = m_fnNow();
    const std::string& sTime = kMail.m_bRead ? kMail.m_strReadTime : kMail.m_strSendTime;
    const int32_t iDays = Column(kMail.m_bRead ? COL_DAYS_READ : COL_DAYS_UNREAD);
    if (iDays == 0)
        return 0;
    int aiParts[6] = {};
    // Fields sscanf cannot read stay 0, and a time that gives no positive time_t answers 0 days.
    std::sscanf(sTime.c_str(), "%d-%d-%d %d:%d:%d", &aiParts[0], &aiParts[1], &aiParts[2], &aiParts[3],
                &aiParts[4], &aiParts[5]);
    struct tm kWhen = {};
    // localtime_r fills the fields the text does not set before the parsed ones replace the rest.
    localtime_r(&tNow, &kWhen);
    kWhen.tm_year = aiParts[0] - 1900;
    kWhen.tm_mon = aiParts[1] - 1;
    kWhen.tm_mday = aiParts[2];
    kWhen.tm_hour = aiParts[3];
    kWhen.tm_min = aiParts[4];
    kWhen.tm_sec = aiParts[5];
    // The sending day's own daylight rule, not today's.
    kWhen.tm_isdst = -1;
    const time_t tSent = mktime(&kWhen);
    if (tSent <= 0)
        return 0;
    // Whole days are counted down: with a 30-day column and 2.5 days gone, elapsed is 2 and 28
    // days are left. The result is held between 0 and INT32_MAX.
    const long long llElapsed = (long long)(double(tNow - tSent) / 86400.0);
    const long long llLeft = (long long)iDays - llElapsed;
    return llLeft < 0 ? 0 : int(llLeft > INT32_MAX ? INT32_MAX : llLeft);
}

// ---------------------------------------------------------------- handlers

void CtMailSystem::OnRecvRequestUnreadMailNumResult(TDsMsg* pMsg, TDsStub*)
{
    // Kept as sent; once the box is open, GetUnreadMailNum counts the held mail instead.
    m_iUnreadMailNum = static_cast<CCmCtMailSysMsg_RequestUnreadMailNumResult*>(pMsg)->m_iUnreadNum;
    if (IMailPanel* pPanel = Panel())
        pPanel->UpdateUnreadMailNum(m_iUnreadMailNum);
}

void CtMailSystem::OnRecvOpenMailBoxResult(TDsMsg* pMsg, TDsStub*)
{
    CCmCtMailSysMsg_OpenMailBoxResult* pResult = static_cast<CCmCtMailSysMsg_OpenMailBoxResult*>(pMsg);
    if (pResult->m_cResult == MAIL_OPEN_FAILED)
    {
        ShowBox(kOpenFailed);
        return;
    }
    // A second open result is ignored, so it cannot overwrite mail changed since the first.
    if (m_bOpened)
        return;
    m_bOpened = true;
    // Rebuilt from the result alone; an id that appears twice in it is logged, and the later copy
    // wins.
    m_kMailBox.clear();
    for (const CMailDetails& kMail : pResult->m_kMails)
        if (Keep(kMail))
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                      "CtMailSystem::OnRecvOpenMailBoxResult() Warning!", "the mail<%d> had been in the map!",
                      kMail.m_iMailID);
    RefreshPanelList();
    UpdatePanelUnread();
}

void CtMailSystem::OnRecvSendMailResult(TDsMsg* pMsg, TDsStub*)
{
    const int iResult = static_cast<CCmCtMailSysMsg_SendMailResult*>(pMsg)->m_cResult;
    if (iResult == MAIL_RESULT_OK)
    {
        // The sent mail is not added to the box.
        RefreshPanelList();
        ShowFade(TEXT_SENT);
        // Kind 0 closes the write window.
        if (RoomPanels* pPanels = GetRoomPanels())
            pPanels->ShowWriteMailWindow("", 0);
        UpdatePanelUnread();
        return;
    }
    int iText = TEXT_SEND_FAILED;
    // Known failure codes pick their own text, and any other code shows the general send failure.
    // In every failure case the send button is enabled again.
    switch (iResult)
    {
    case 2:
        iText = TEXT_TO_ONESELF;
        break;
    case 3:
        iText = TEXT_UNKNOWN_RECEIVER;
        break;
    case 4:
        iText = TEXT_POSTAGE;
        break;
    case 5:
        iText = TEXT_ITEM_RIGHT_GM;
        break;
    case 6:
        iText = TEXT_SERVER_REFUSED;
        break;
    case 11:
        iText = TEXT_SEND_BUSY;
        break;
    default:
        break;
    }
    ShowBox(Text(iText));
    if (IMailPanel* pPanel = Panel())
        pPanel->EnableSendButton();
}

void CtMailSystem::OnRecvReadMailResult(TDsMsg* pMsg, TDsStub*)
{
    CCmCtMailSysMsg_ReadMailResult* pResult = static_cast<CCmCtMailSysMsg_ReadMailResult*>(pMsg);
    // A failed read shows its text and leaves the box as it was.
    if (pResult->m_cResult != MAIL_RESULT_OK)
    {
        Refuse(TEXT_READ_FAILED);
        return;
    }
    CMailDetails* pMail = FindMail(pResult->m_kMail.m_iMailID);
    if (pMail == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                  "CtMailSystem::OnRecvReadMailResult() Warning!", "the mail<%d> is not in the mailbox",
                  pResult->m_kMail.m_iMailID);
        return;
    }
    *pMail = pResult->m_kMail;
    // The server's copy has replaced the held mail, read state included, so the days left are
    // worked out again.
    pMail->m_iDaysLeft = GetRemainDays(*pMail);
    if (IMailPanel* pPanel = Panel())
    {
        const CMailDetails kShown = Shown(*pMail);
        pPanel->UpdateMailListItem(kShown);
        pPanel->InitReadMailWindowContent(kShown);
    }
    UpdatePanelUnread();
}

void CtMailSystem::OnRecvDeleteMailResult(TDsMsg* pMsg, TDsStub*)
{
    CCmCtMailSysMsg_DeleteMailResult* pResult = static_cast<CCmCtMailSysMsg_DeleteMailResult*>(pMsg);
    if (pResult->m_cResult != MAIL_RESULT_OK)
    {
        Refuse(TEXT_DELETE_FAILED);
        return;
    }
    auto it = m_kMailBox.find(pResult->m_iMailID);
    // A result for a mail no longer held is logged and changes nothing.
    if (it == m_kMailBox.end())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                  "CtMailSystem::OnRecvDeleteMailResult() Warning!", "the mail<%d> has been deleted!",
                  pResult->m_iMailID);
        return;
    }
    m_kMailBox.erase(it);
    RefreshPanelList();
    UpdatePanelUnread();
}

void CtMailSystem::OnRecvGainAttachedPackageResult(TDsMsg* pMsg, TDsStub*)
{
    CCmCtMailSysMsg_GainAttachedPackageResult* pResult =
        static_cast<CCmCtMailSysMsg_GainAttachedPackageResult*>(pMsg);
    CMailDetails* pMail = FindMail(pResult->m_iMailID);
    // On success, the held mail's item, count and money are cleared. Whatever the result, a held
    // mail is shown again in the read window below.
    if (pResult->m_cResult != MAIL_RESULT_OK)
        Refuse(TEXT_TAKE_FAILED);
    else if (pMail != nullptr)
    {
        pMail->m_iItemID = 0;
        pMail->m_iItemCount = 0;
        pMail->m_iMoney = 0;
        if (IMailPanel* pPanel = Panel())
            pPanel->UpdateMailListItem(Shown(*pMail));
        UpdatePanelUnread();
        ShowFade(TEXT_TAKEN);
    }
    else
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtMailSystem::OnRecvGainAttachedPackageResult() Error!",
                  "can not find the mail<%d> in the mailbox", pResult->m_iMailID);
    if (pMail != nullptr)
        if (IMailPanel* pPanel = Panel())
            pPanel->InitReadMailWindowContent(Shown(*pMail));
}

void CtMailSystem::OnRecvNewMail(TDsMsg* pMsg, TDsStub*)
{
    CCmCtMailSysMsg_RecvedNewMail* pNew = static_cast<CCmCtMailSysMsg_RecvedNewMail*>(pMsg);
    // Before the box is open only the count grows; the mail itself arrives with the next open
    // result.
    if (!m_bOpened)
    {
        // The list read refused counts its bits cannot hold: this adds at
        // most what arrived.
        m_iUnreadMailNum += int(pNew->m_kMails.size());
        UpdatePanelUnread();
        return;
    }
    // With the box open, new mail is kept at once; a mail already held is overwritten and logged.
    for (const CMailDetails& kMail : pNew->m_kMails)
        if (Keep(kMail))
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMailSystem::OnRecvNewMail() Warning!",
                      "the new mail<%d> had been in mailbox", kMail.m_iMailID);
    RefreshPanelList();
    UpdatePanelUnread();
}

// ---------------------------------------------------------------- texts

bool FormatTwoNumbers(const std::string& sText, int32_t iFirst, int32_t iSecond, std::string& sOut)
{
    // Fills a text with two numbers. "%1%" and "%2%" name an argument by position, "%d" or "%s"
    // takes the next in order, and "%%" writes one percent sign. With 10 and 500, "%1%-%2%" gives
    // "10-500" and "%2% %1%" gives "500 10". A lone "%d" fails because the second argument is
    // unused, and "%1% %d" fails for mixing styles.
    const std::string asArgs[2] = {std::to_string(iFirst), std::to_string(iSecond)};
    bool abUsed[2] = {false, false};
    int iNextInOrder = 0;
    bool bPositional = false;
    bool bOrdered = false;
    sOut.clear();
    for (size_t i = 0; i < sText.size(); ++i)
    {
        const char c = sText[i];
        if (c != '%')
        {
            sOut += c;
            continue;
        }
        // A '%' at the end, or followed by anything not handled below, makes the text unusable.
        const char cNext = i + 1 < sText.size() ? sText[i + 1] : '\0';
        if (cNext == '%')
        {
            sOut += '%';
            ++i;
        }
        else if ((cNext == '1' || cNext == '2') && i + 2 < sText.size() && sText[i + 2] == '%')
        {
            const int iArg = cNext - '1';
            sOut += asArgs[iArg];
            abUsed[iArg] = true;
            bPositional = true;
            i += 2;
        }
        else if (cNext == 'd' || cNext == 's')
        {
            // A third ordered placeholder has no argument left.
            if (iNextInOrder >= 2)
                return false;
            abUsed[iNextInOrder] = true;
            sOut += asArgs[iNextInOrder++];
            bOrdered = true;
            ++i;
        }
        else
            return false;
    }
    // Mixed styles, or an argument left over, do not fit.
    return !(bPositional && bOrdered) && abUsed[0] && abUsed[1];
}
} // namespace mail
} // namespace Nx
