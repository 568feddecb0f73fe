/*
 * Handles chat: a shared base maps a running client stub to its scenario account, keeps one online
 * stub per account, and applies mute lists, flood timing and the right to speak as a robot. The
 * community service handles private and channel lines and sends pending unread items when a client
 * comes online. The region service handles desk lines and paid speaker broadcasts. Every
 * dispatched request first needs a sender account with a scenario player; without one it is logged
 * and dropped unanswered, otherwise the result code goes back to the sender. Deliver counts only
 * sends that succeeded.
 */
#include "Chat.h"

#include "Items.h"
#include "Players.h"
#include "Server.h"
#include "ServerParts.h"

#include "player/PlayerElements.h"
#include "tables/TablePath.h"

#include "Distributed/TDsStub.h"
#include "Utility/TUtReport.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"

#include <algorithm>

namespace platformserver
{
using namespace Nx::chat;

namespace
{
// Codes belong to their reply kind, so the same value means different things per kind; 1 is a
// foreign sender for private lines but a refusal for group lines.
enum
{
    CHAT_DONE = 0,
    PRIVATE_FOREIGN_SENDER = 1,
    PRIVATE_ABSENT = 2,
    PRIVATE_MUTED = 3,
    // Told as "you are on his black list"; 4, a plain unwillingness, is left unused.
    PRIVATE_BLACKLISTED = 5,
    // The client tells 2 as a line too soon and shows nothing for 1.
    GROUP_REFUSED = 1,
    GROUP_TOO_SOON = 2,
    SPEAKER_ITEM_MISSING = 1,
    SPEAKER_MONEY_LOW = 2,
    // 3 is told as too fast; 4 falls to the client's plain failure text.
    SPEAKER_REFUSED = 4,
};

void LogRefusal(const char* pcWhat, int iAccountID, int iResult)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "ChatService", "%s of account %d refused: %d",
              pcWhat, iAccountID, iResult);
}
} // namespace

// ---------------------------------------------------------------- shared

ChatServiceBase::ChatServiceBase(const Scenario& kScenario, Directory& kDirectory)
    : m_kScenario(kScenario), m_kDirectory(kDirectory)
{
}

bool ChatServiceBase::RegisterFactoryEntries()
{
    return InsertChatRequestEntries(*this);
}

// Only the first entry holding the stub is removed; m_kOnline is keyed by account, so one stub
// normally appears once.
void ChatServiceBase::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    for (auto it = m_kOnline.begin(); it != m_kOnline.end(); ++it)
        if (it->second == pStub)
        {
            m_kOnline.erase(it);
            return;
        }
}

int ChatServiceBase::AccountOf(TDsStub* pStub) const
{
    // Server stubs and stubs that are not running count as account 0.
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return 0;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    return pClient ? pClient->iAccountID : 0;
}

int ChatServiceBase::SenderAccount(TDsMsg* pMsg, TDsStub* pStub) const
{
    const int iAccount = AccountOf(pStub);
    // The player check lets the handlers below dereference PlayerOfAccount without testing for
    // null.
    if (iAccount != 0 && PlayerOfAccount(iAccount) != nullptr)
        return iAccount;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "ChatService", "%s from a stub of no player",
              pMsg->GetClassName());
    return 0;
}

const ScenarioPlayer* ChatServiceBase::PlayerOfAccount(int iAccountID) const
{
    // Account 0 never matches, even if a scenario row holds it.
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (iAccountID != 0 && kPlayer.iAccountID == iAccountID)
            return &kPlayer;
    return nullptr;
}

const ScenarioPlayer* ChatServiceBase::PlayerByID(int iPlayerID) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iPlayerID == iPlayerID)
            return &kPlayer;
    return nullptr;
}

bool ChatServiceBase::MaySpeak(int iAccountID) const
{
    const std::vector<int>& kMuted = m_kScenario.kNoSpeak;
    // Muted either by the scenario's no-speak list or by the directory.
    return std::find(kMuted.begin(), kMuted.end(), iAccountID) == kMuted.end() &&
           !m_kDirectory.IsMuted(iAccountID);
}

bool ChatServiceBase::TooSoon(int iAccountID)
{
    int64_t iNow = 0;
    // When the clock cannot be read, no line counts as too soon and no time is stored.
    if (!plat::ReadMonotonic(iNow))
        return false;
    auto it = m_kLastLine.find(iAccountID);
    // A line inside the window is refused without updating the stored time, so the window runs
    // from the last accepted line.
    if (it != m_kLastLine.end() && iNow - it->second < FLOOD_SECONDS * plat::kMonotonicFrequency)
        return true;
    m_kLastLine[iAccountID] = iNow;
    return false;
}

bool ChatServiceBase::MayTalkAs(const ScenarioPlayer& kSender, int iSpeakerID) const
{
    const ScenarioPlayer* pRobot = PlayerByID(iSpeakerID);
    // A robot is a scenario player with a nonzero job; speaking as one needs the sender's GM right
    // at least the scenario's robot level.
    return pRobot != nullptr && pRobot->iJob != 0 && kSender.iGMRight >= m_kScenario.iRobotTalkLevel;
}

bool ChatServiceBase::Send(TDsMsg& msg, TDsStub* pStub)
{
    return pStub != nullptr && pStub->SendMsg(&msg, true);
}

void ChatServiceBase::Deliver(TDsMsg& msg, TDsStub* pStub)
{
    if (Send(msg, pStub))
        ++m_iDeliveries;
}

// ---------------------------------------------------------------- community

void ChatCommunityService::OnClientOnline(int iAccountID, TDsStub* pStub)
{
    ChatServiceBase::OnClientOnline(iAccountID, pStub);
    // The list is sent only when the account has at least one unread item.
    SChatMsgUnreadPrivateList kList;
    kList.m_cResult = 0;
    for (const ScenarioUnread& kUnread : m_kScenario.kUnread)
        if (kUnread.iAccount == iAccountID)
        {
            auto* pItem = new SChatMsgUnreadPrivateListItem();
            pItem->m_iID = kUnread.iID;
            pItem->m_strFirst = kUnread.sFirst;
            pItem->m_strSecond = kUnread.sSecond;
            pItem->m_iValue = kUnread.iValue;
            kList.m_kItems.PushBack(pItem);
        }
    if (kList.m_kItems.Count() > 0)
        Send(kList, pStub);
}

bool ChatCommunityService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iAccount = SenderAccount(pMsg, pStub);
    if (iAccount == 0)
        return true;
    switch (pMsg->GetID())
    {
    case ID_OF_SChatMsgPrivate:
    {
        SChatMsgPrivateResult kResult;
        // The handler's int result is narrowed to one byte; the codes used are all small.
        kResult.m_cResult = uint8_t(OnPrivate(static_cast<SChatMsgPrivate&>(*pMsg), iAccount, pStub));
        Send(kResult, pStub);
        return true;
    }
    case ID_OF_SChatMsgGroup:
    {
        SChatMsgGroupResult kResult;
        kResult.m_cResult = uint8_t(OnGroup(static_cast<SChatMsgGroup&>(*pMsg), iAccount));
        Send(kResult, pStub);
        return true;
    }
    default:
        // The unread list is sent at connection; other kinds are the region's.
        return true;
    }
}

int ChatCommunityService::OnPrivate(SChatMsgPrivate& msg, int iAccountID, TDsStub* pStub)
{
    const ScenarioPlayer& kSender = *PlayerOfAccount(iAccountID);
    // The named sender must be the account's own player.
    if (msg.m_iSendID != kSender.iPlayerID)
    {
        LogRefusal("private line naming another sender", iAccountID, PRIVATE_FOREIGN_SENDER);
        return PRIVATE_FOREIGN_SENDER;
    }
    if (!MaySpeak(iAccountID))
        return PRIVATE_MUTED;
    const ScenarioPlayer* pReceiver = PlayerByID(msg.m_iRecvID);
    // Before the receiver's presence: a refused line is kept nowhere for later.
    if (pReceiver && m_fnIsBlack && m_fnIsBlack(pReceiver->iAccountID, iAccountID))
    {
        LogRefusal("private line to a black list's owner", iAccountID, PRIVATE_BLACKLISTED);
        return PRIVATE_BLACKLISTED;
    }
    // An unknown receiver and an offline one both answer 2.
    auto it = pReceiver ? m_kOnline.find(pReceiver->iAccountID) : m_kOnline.end();
    if (it == m_kOnline.end())
        return PRIVATE_ABSENT;
    SChatMsgPrivateAsk kAsk;
    kAsk.m_iSendID = kSender.iPlayerID;
    kAsk.m_iRecvID = pReceiver->iPlayerID;
    kAsk.m_strSendName = kSender.sName;
    kAsk.m_strRecvName = pReceiver->sName;
    kAsk.m_strText = msg.m_strText;
    Deliver(kAsk, it->second);
    // The sender gets a copy too, but only one when writing to itself.
    if (it->second != pStub)
        Deliver(kAsk, pStub);
    return CHAT_DONE;
}

int ChatCommunityService::OnGroup(SChatMsgGroup& msg, int iAccountID)
{
    const ScenarioPlayer& kSender = *PlayerOfAccount(iAccountID);
    // Only the general and region channels pass here; desk lines go to the region service.
    const bool bChannel = msg.m_cChannel == CHANNEL_GENERAL || msg.m_cChannel == CHANNEL_REGION;
    if (!bChannel || !MaySpeak(iAccountID) || (msg.m_iID != 0 && !MayTalkAs(kSender, msg.m_iID)))
    {
        LogRefusal("channel line", iAccountID, GROUP_REFUSED);
        return GROUP_REFUSED;
    }
    if (TooSoon(iAccountID))
    {
        LogRefusal("channel line", iAccountID, GROUP_TOO_SOON);
        return GROUP_TOO_SOON;
    }
    // MayTalkAs already found the speaker's row, so this lookup is not null.
    const ScenarioPlayer& kSpeaker = msg.m_iID != 0 ? *PlayerByID(msg.m_iID) : kSender;
    SChatMsgGroupAsk kAsk;
    kAsk.m_cChannel = msg.m_cChannel;
    kAsk.m_iID = kSpeaker.iPlayerID;
    kAsk.m_strName = kSpeaker.sName;
    kAsk.m_strText = msg.m_strText;
    // Every online account, the sender included, gets the line.
    for (const auto& kOnline : m_kOnline)
        Deliver(kAsk, kOnline.second);
    return CHAT_DONE;
}

// ---------------------------------------------------------------- region

ChatRegionService::ChatRegionService(const Scenario& kScenario, Directory& kDirectory, RegionApp& kRegion)
    : ChatServiceBase(kScenario, kDirectory), m_kRegion(kRegion)
{
    // Without the install's table a speaker line costs nothing.
    const std::string sTable = Nx::TableFilePath((plat::GetInstallFolder() + "/table").c_str(), "chat.tab");
    // A failed load leaves the table empty, which the speaker loop below treats as free.
    if (!m_kTable.LoadTable(sTable.c_str(), 0))
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "ChatService", "no chat table at %s",
                  sTable.c_str());
}

int ChatRegionService::DeskOf(int iPlayerID)
{
    ServerPlayerObject* pPlayer = m_kRegion.FindPlayer(iPlayerID);
    // -1 when the region holds no object for the player.
    return pPlayer ? pPlayer->GetInt(Nx::PLAYER_INDEX_DESK_ID) : -1;
}

bool ChatRegionService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iAccount = SenderAccount(pMsg, pStub);
    if (iAccount == 0)
        return true;
    switch (pMsg->GetID())
    {
    case ID_OF_SChatCmRgMsgGroup:
    {
        SChatMsgGroupResult kResult;
        kResult.m_cResult = uint8_t(OnDesk(static_cast<SChatCmRgMsgGroup&>(*pMsg), iAccount));
        Send(kResult, pStub);
        return true;
    }
    case ID_OF_SChatClRgMsgBroadcast:
    {
        SChatRgClMsgBroadcastResult kResult;
        kResult.m_cResult = uint8_t(OnSpeaker(static_cast<SChatClRgMsgBroadcast&>(*pMsg), iAccount));
        Send(kResult, pStub);
        return true;
    }
    default:
        return true;
    }
}

int ChatRegionService::OnDesk(SChatCmRgMsgGroup& msg, int iAccountID)
{
    const ScenarioPlayer& kSender = *PlayerOfAccount(iAccountID);
    // The desk line carries its speaker offset by DESK_SPEAKER_BASE: m_iID equal to the base means
    // the sender itself, below it is refused.
    const int iSpeaker = msg.m_iID - DESK_SPEAKER_BASE;
    if (msg.m_cChannel != CHANNEL_DESK || iSpeaker < 0 || !MaySpeak(iAccountID) ||
        (iSpeaker != 0 && !MayTalkAs(kSender, iSpeaker)))
    {
        LogRefusal("desk line", iAccountID, GROUP_REFUSED);
        return GROUP_REFUSED;
    }
    if (TooSoon(iAccountID))
    {
        LogRefusal("desk line", iAccountID, GROUP_TOO_SOON);
        return GROUP_TOO_SOON;
    }
    const ScenarioPlayer& kSpeaker = iSpeaker != 0 ? *PlayerByID(iSpeaker) : kSender;
    // Listeners are matched by the speaker's desk, not the sender's, when speaking as a robot.
    const int iDesk = DeskOf(kSpeaker.iPlayerID);
    SChatMsgGroupAsk kAsk;
    kAsk.m_cChannel = CHANNEL_DESK;
    kAsk.m_iID = kSpeaker.iPlayerID;
    kAsk.m_strName = kSpeaker.sName;
    kAsk.m_strText = msg.m_strText;
    for (const auto& kOnline : m_kOnline)
    {
        const ScenarioPlayer* pListener = PlayerOfAccount(kOnline.first);
        // Each online listener's desk is looked up again per line; an account without a scenario
        // player hears nothing.
        if (pListener && DeskOf(pListener->iPlayerID) == iDesk)
            Deliver(kAsk, kOnline.second);
    }
    return CHAT_DONE;
}

int ChatRegionService::OnSpeaker(SChatClRgMsgBroadcast& msg, int iAccountID)
{
    const ScenarioPlayer& kSender = *PlayerOfAccount(iAccountID);
    // Speaker lines have no flood check, unlike channel and desk lines.
    if (!MaySpeak(iAccountID) || (msg.m_iPlayerID != 0 && !MayTalkAs(kSender, msg.m_iPlayerID)))
    {
        LogRefusal("speaker line", iAccountID, SPEAKER_REFUSED);
        return SPEAKER_REFUSED;
    }
    const ScenarioPlayer& kSpeaker = msg.m_iPlayerID != 0 ? *PlayerByID(msg.m_iPlayerID) : kSender;
    // Money and items come from the sender, but payment applies only when the speaker has job 0,
    // which MayTalkAs leaves possible only when speaking as oneself.
    ServerPlayerObject* pObject = m_kRegion.FindPlayer(kSender.iPlayerID);
    ItemService* pItems = m_kRegion.GetItems();
    // Robots speak free; anyone else pays with one item of the deciding row.
    if (kSpeaker.iJob == 0)
    {
        const int iMoney = pObject ? pObject->GetInt(Nx::PLAYER_INDEX_GAME_MONEY) : 0;
        bool bMoneyOk = true;
        bool bItemOk = true;
        int iItem = 0;
        int iHandle = -1;
        // Rows are walked in table order: a row whose money floor (second int) exceeds the
        // sender's game money is skipped; the first affordable row whose item (first int) the
        // sender holds is used. The flags reflect only the last row seen, so rows A (affordable,
        // item missing) then B (too costly) answer 2.
        for (TUtTableEntry* pEntry = m_kTable.GetFirstEntry(iHandle); pEntry;
             pEntry = m_kTable.GetNextEntry(iHandle))
        {
            const auto* pRow = static_cast<const Nx::ChatEntry*>(pEntry);
            bMoneyOk = true;
            bItemOk = true;
            if (iMoney < pRow->GetRowInt2())
            {
                bMoneyOk = false;
                continue;
            }
            if (pItems && pItems->HasType(iAccountID, uint32_t(pRow->GetRowInt1())))
            {
                iItem = pRow->GetRowInt1();
                break;
            }
            bItemOk = false;
        }
        // The handle is closed before either early return.
        m_kTable.CloseGetEntry(iHandle);
        if (!bMoneyOk)
            return SPEAKER_MONEY_LOW;
        if (!bItemOk)
            return SPEAKER_ITEM_MISSING;
        // With an empty table both flags stay true and iItem stays 0, so nothing is taken; game
        // money itself is never deducted here.
        if (iItem != 0)
            pItems->TakeOne(iAccountID, uint32_t(iItem));
    }
    SChatCmClMsgBroadcastAsk kAsk;
    kAsk.m_cKind = 0;
    kAsk.m_strName = kSpeaker.sName;
    kAsk.m_strText = msg.m_strText;
    // Every online account, the sender included, gets the broadcast.
    for (const auto& kOnline : m_kOnline)
        Deliver(kAsk, kOnline.second);
    return CHAT_DONE;
}
} // namespace platformserver
