/*
 * Sends the player's private, channel, desk and speaker lines through the feature host, to the
 * community server or to the region. Its handlers turn the server's results and deliveries into
 * chat panel lines, fading messages and a scrolling notice. Private deliveries and OpenChat are
 * handed to the owned SCtPrivateChat, which shares the room panels by way of SetRoomPanels. Unread
 * private records are copied into a map keyed by id, capped at MAX_UNREAD_RECORDS. A speaker line
 * must pass a length check, and players of job 0 must also pass a cost check against the chat
 * table.
 */
#include "features/CtChatSystem.h"

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "features/ChatMarkup.h"
#include "features/ChatPanels.h"
#include "player/Player.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"

namespace Nx
{
namespace chat
{
namespace
{
const char* const kSystemName = "[FF0000]系统";
} // namespace

// The private chat gets a pointer back to this system and is owned through the unique_ptr.
SCtChatSystem::SCtChatSystem(ChatRoomAccess kRoom)
    : m_kRoom(std::move(kRoom)), m_pPrivateChat(new SCtPrivateChat(this))
{
}

SCtChatSystem::~SCtChatSystem()
{
    // The private chat is destroyed before the unread records are cleared.
    m_pPrivateChat.reset();
    m_ChatsID2ItemMap.Clear();
}

bool SCtChatSystem::RegisterFactoryEntries()
{
    // Without a store the private chats work in memory: nothing to refuse.
    m_pPrivateChat->Initialize(m_kRoom.sStoreRoot, m_kRoom.sAccount);
    // Because of the &&, the chat's own entries are not inserted when the base registration fails.
    return VSvChChatSystem::RegisterFactoryEntries() && InsertChatFactoryEntries(*this);
}

bool SCtChatSystem::OnMessage(TDsMsg* pMsg, TDsStub* pStub)
{
    return m_kMsgFunctions.Dispatch(pMsg, pStub);
}

void SCtChatSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_SChatMsgPrivateResult, OnRecvSendPrivateResult);
    NX_MSG_FUN(ID_OF_SChatMsgPrivateAsk, OnRecvPrivateAsk);
    NX_MSG_FUN(ID_OF_SChatMsgGroupAsk, OnRecvGroupAsk);
    NX_MSG_FUN(ID_OF_SChatMsgGroupResult, OnRecvGroupGroupResult);
    NX_MSG_FUN(ID_OF_SChatMsgUnreadPrivateList, OnRecvUnreadPrivate);
    NX_MSG_FUN(ID_OF_SChatRgClMsgBroadcastResult, OnRecvBroadcastResult);
    NX_MSG_FUN(ID_OF_SChatCmClMsgBroadcastAsk, OnRecvBroadcastAsk);
}

// ---------------------------------------------------------------- helpers

std::string SCtChatSystem::Text(int iID) const
{
    return GetHostText(iID);
}

void SCtChatSystem::SetRoomPanels(RoomPanels* pPanels)
{
    RoomPanelsUser::SetRoomPanels(pPanels);
    // The panels are forwarded so that private chat pages reach the same panel set.
    m_pPrivateChat->SetRoomPanels(pPanels);
}

IChatPanel* SCtChatSystem::Panel() const
{
    RoomPanels* pPanels = GetRoomPanels();
    return pPanels ? pPanels->GetUIChatPanel() : nullptr;
}

void SCtChatSystem::AddChatMsg(int iChannel, int iSenderID, const std::string& sName,
                               const std::string& sText) const
{
    // A line is dropped without notice when no chat panel exists.
    if (IChatPanel* pPanel = Panel())
        pPanel->AddChatMsg(iChannel, iSenderID, sName, sText);
}

void SCtChatSystem::ShowFade(const std::string& sText) const
{
    if (ClientUI* pUI = GetFeatureHost() ? GetFeatureHost()->GetUI() : nullptr)
        pUI->ShowUpperFadeMsg(sText.c_str());
}

// ---------------------------------------------------------------- senders

bool SCtChatSystem::SendPrivateMsg(const std::string& sText, int iPeerID, const std::string&, int iOwnID,
                                   const std::string&)
{
    FeatureHost* pHost = GetFeatureHost();
    if (pHost == nullptr)
        return false;
    // An own id of 0 takes the main player's id, and stays 0 when there is no main player. Both
    // name arguments are ignored.
    if (iOwnID == 0)
        if (Player* pMain = pHost->GetMainPlayer())
            iOwnID = pMain->GetPlayerID();
    SChatMsgPrivate kMsg;
    kMsg.m_iRecvID = iPeerID;
    kMsg.m_iSendID = iOwnID;
    // The line is cut to at most MAX_LINE_BYTES (100) bytes without splitting a character.
    kMsg.m_strText = CutToWholeCharacters(sText, MAX_LINE_BYTES);
    return pHost->SendToCommunity(kMsg);
}

bool SCtChatSystem::SendGroupMsg(const std::string& sText, int iChannel, int iSpeakerID)
{
    FeatureHost* pHost = GetFeatureHost();
    if (pHost == nullptr)
        return false;
    const std::string sLine = CutToWholeCharacters(sText, MAX_LINE_BYTES);
    // Desk lines go to the region with the speaker id offset by DESK_SPEAKER_BASE; every other
    // channel goes to the community server.
    if (iChannel == CHANNEL_DESK)
    {
        SChatCmRgMsgGroup kDesk(CHANNEL_DESK, iSpeakerID + DESK_SPEAKER_BASE, sLine);
        return pHost->SendToRegion(kDesk);
    }
    SChatMsgGroup kMsg;
    kMsg.m_iID = iSpeakerID;
    kMsg.m_cChannel = uint8_t(iChannel);
    kMsg.m_strText = sLine;
    return pHost->SendToCommunity(kMsg);
}

bool SCtChatSystem::PassesSpeakerCost(Player& kPlayer)
{
    // The feature host is used without a null check; SendBroadcastMsg, the caller, has already
    // checked it.
    CtTableCenter* pTables = GetFeatureHost()->GetTables();
    ChatTable* pTable = pTables ? pTables->GetChatTable() : nullptr;
    bool bMoneyOk = true;
    bool bItemOk = true;
    if (pTable != nullptr)
    {
        int iHandle = -1;
        // Each row resets both flags. A row the player cannot afford moves on to the next row, a
        // held item ends the loop as a pass, and otherwise the item flag is cleared. For example,
        // with rows (cost 100, item 5) and (cost 10, item 7), a player holding 50 and item 7 fails
        // the first row and passes on the second. The same player without item 7 gets the
        // missing-item text.
        for (TUtTableEntry* pEntry = pTable->GetFirstEntry(iHandle); pEntry;
             pEntry = pTable->GetNextEntry(iHandle))
        {
            const ChatEntry* pRow = static_cast<const ChatEntry*>(pEntry);
            bMoneyOk = true;
            bItemOk = true;
            if (kPlayer.GetGameMoney() < pRow->GetRowInt2())
            {
                bMoneyOk = false;
                continue;
            }
            if (m_kRoom.fnHasItemOfType && m_kRoom.fnHasItemOfType(pRow->GetRowInt1()))
                break;
            bItemOk = false;
        }
        // The handle is closed both after a break and after a full pass.
        pTable->CloseGetEntry(iHandle);
    }
    // A missing or empty table leaves both flags true, so the line passes.
    if (!bMoneyOk)
        AddChatMsg(CHANNEL_SPEAKER, 0, Text(TEXT_SPEAKER_NAME), Text(TEXT_MONEY_LOW));
    else if (!bItemOk)
        AddChatMsg(CHANNEL_SPEAKER, 0, Text(TEXT_SPEAKER_NAME), Text(TEXT_ITEM_MISSING));
    return bMoneyOk && bItemOk;
}

bool SCtChatSystem::SendBroadcastMsg(const std::string& sText, int iPlayerID)
{
    FeatureHost* pHost = GetFeatureHost();
    if (pHost == nullptr)
        return false;
    // A nonzero id is resolved through fnFindPlayer; if that function is empty the result is null
    // and nothing is sent.
    Player* pPlayer = iPlayerID == 0 ? pHost->GetMainPlayer()
                                     : (m_kRoom.fnFindPlayer ? m_kRoom.fnFindPlayer(iPlayerID) : nullptr);
    if (pPlayer == nullptr)
        return false;
    // No string field carries more: a longer line would be lost on its way.
    if (sText.size() > MAX_SPEAKER_BYTES)
    {
        ShowFade(Text(TEXT_SPEAKER_TOO_LONG));
        return false;
    }
    // Players whose job is not 0 skip the cost check entirely.
    if (pPlayer->getJob() == 0 && !PassesSpeakerCost(*pPlayer))
        return false;
    SChatClRgMsgBroadcast kMsg;
    // The id is sent as it was given, so 0 stands for the main player and is not replaced by the
    // resolved id.
    kMsg.m_iPlayerID = iPlayerID;
    kMsg.m_strText = sText;
    return pHost->SendToRegion(kMsg);
}

void SCtChatSystem::OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID,
                             const std::string& sOwnName)
{
    m_pPrivateChat->OpenChat(iPeerID, sPeerName, iOwnID, sOwnName);
}

// ---------------------------------------------------------------- handlers

void SCtChatSystem::OnRecvSendPrivateResult(TDsMsg* pMsg, TDsStub*)
{
    const int iResult = static_cast<SChatMsgPrivateResult*>(pMsg)->m_cResult;
    // Code 1, and any code not listed below, shows the general failure text.
    int iText = TEXT_PRIVATE_FAILED;
    switch (iResult)
    {
    case 0:
        // A delivered line shows nothing.
        return;
    case 2:
        iText = TEXT_PRIVATE_OFFLINE;
        break;
    case 3:
        iText = TEXT_PRIVATE_MUTED;
        break;
    case 4:
        iText = TEXT_PRIVATE_REFUSED;
        break;
    case 5:
        iText = TEXT_PRIVATE_BLACKLISTED;
        break;
    case 6:
        iText = TEXT_PRIVATE_TO_SELF;
        break;
    case 7:
        iText = TEXT_PRIVATE_TOO_LONG;
        break;
    default:
        break;
    }
    ShowFade(Text(iText));
}

void SCtChatSystem::OnRecvPrivateAsk(TDsMsg* pMsg, TDsStub*)
{
    auto* pAsk = static_cast<SChatMsgPrivateAsk*>(pMsg);
    // All five fields are passed on unchanged; the private chat handles storage and display.
    m_pPrivateChat->OnRecvPrivateMsg(pAsk->m_strText, pAsk->m_iSendID, pAsk->m_strSendName, pAsk->m_iRecvID,
                                     pAsk->m_strRecvName);
}

void SCtChatSystem::OnRecvGroupAsk(TDsMsg* pMsg, TDsStub*)
{
    auto* pAsk = static_cast<SChatMsgGroupAsk*>(pMsg);
    // Both the name and the text are neutralised, so another player's markup cannot take effect in
    // the panel.
    AddChatMsg(pAsk->m_cChannel, pAsk->m_iID, NeutraliseMarkup(pAsk->m_strName),
               NeutraliseMarkup(pAsk->m_strText));
}

void SCtChatSystem::OnRecvGroupGroupResult(TDsMsg* pMsg, TDsStub*)
{
    // Only result 2 is shown; every other result is silent.
    if (static_cast<SChatMsgGroupResult*>(pMsg)->m_cResult == 2)
        AddChatMsg(CHANNEL_GENERAL, 0, kSystemName, Text(TEXT_REFUSED));
}

void SCtChatSystem::OnRecvUnreadPrivate(TDsMsg* pMsg, TDsStub*)
{
    auto* pList = static_cast<SChatMsgUnreadPrivateList*>(pMsg);
    if (pList->m_cResult != 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "",
                  "SCtChatSystem::OnRecvUnreadPrivate() failed!");
        return;
    }
    bool bDropped = false;
    for (SChatMsgUnreadPrivateListItem* pItem : pList->Items())
    {
        // A duplicate id is logged and then inserted anyway; the cap applies only to ids that are
        // new.
        if (m_ChatsID2ItemMap.Find(pItem->m_iID) != nullptr)
            TUtReport(
                TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TUtSTLPtrMap::Insert() Warning !",
                "Warning: TUtSafePtrMap<Index,Type>::Insert() inserting an obj with duplicated key, the "
                "old one has been deleted");
        else if (m_ChatsID2ItemMap.Count() >= MAX_UNREAD_RECORDS)
        {
            // The server's ids must not grow the client's memory without end.
            bDropped = true;
            continue;
        }
        // A heap copy is stored rather than the message's own item.
        m_ChatsID2ItemMap.Insert(pItem->m_iID, new SChatMsgUnreadPrivateListItem(*pItem));
    }
    // Only one summary line is logged per message, however many records were dropped.
    if (bDropped)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                  "SCtChatSystem::OnRecvUnreadPrivate() Warning!",
                  "more than %d unread records: new ones dropped", int(MAX_UNREAD_RECORDS));
}

void SCtChatSystem::OnRecvBroadcastResult(TDsMsg* pMsg, TDsStub*)
{
    switch (static_cast<SChatRgClMsgBroadcastResult*>(pMsg)->m_cResult)
    {
    case 0:
        return;
    case 1:
        AddChatMsg(CHANNEL_SPEAKER, 0, Text(TEXT_SPEAKER_NAME), Text(TEXT_ITEM_MISSING));
        return;
    case 2:
        // Result 2 is shown on the general channel; the other results go to the speaker channel.
        AddChatMsg(CHANNEL_GENERAL, 0, Text(TEXT_SPEAKER_NAME), Text(TEXT_MONEY_LOW));
        return;
    case 3:
        AddChatMsg(CHANNEL_SPEAKER, 0, Text(TEXT_SPEAKER_NAME), Text(TEXT_REFUSED));
        return;
    default:
        AddChatMsg(CHANNEL_SPEAKER, 0, Text(TEXT_SPEAKER_NAME), Text(TEXT_SPEAKER_FAILED));
        return;
    }
}

void SCtChatSystem::OnRecvBroadcastAsk(TDsMsg* pMsg, TDsStub*)
{
    auto* pAsk = static_cast<SChatCmClMsgBroadcastAsk*>(pMsg);
    // Kind 0 is a player's speaker line, with name and text neutralised. Any other kind is a
    // system broadcast, whose text keeps its markup and appears both as the scrolling notice and
    // on the panel.
    if (pAsk->m_cKind == 0)
    {
        AddChatMsg(CHANNEL_SPEAKER, 0, Text(TEXT_PLAYER_SPEAKER) + NeutraliseMarkup(pAsk->m_strName),
                   NeutraliseMarkup(pAsk->m_strText));
        return;
    }
    if (ClientUI* pUI = GetFeatureHost() ? GetFeatureHost()->GetUI() : nullptr)
        pUI->ShowHorScrollMsg((Text(TEXT_BROADCAST_NOTICE) + pAsk->m_strText).c_str());
    AddChatMsg(CHANNEL_SPEAKER, 0, Text(TEXT_SYSTEM_BROADCAST), pAsk->m_strText);
}
} // namespace chat
} // namespace Nx
