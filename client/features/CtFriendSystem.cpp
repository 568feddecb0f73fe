/*
 * Keeps the player's friend records and black-list entries as the community server reports them,
 * and sends the add, delete, list and confirm requests. Requests go out through Send; the server's
 * answers come back through the table RegisterMsgFunctions fills, which OnMessage dispatches.
 * Friend records live in m_FrID2ItemMap under their relation key, and each also has a panel row
 * keyed by its player id. For that reason FileFriend, the delete handler and the destructor remove
 * rows before records go. Black-list entries are kept only in their map and never get a row.
 */
#include "features/CtFriendSystem.h"

#include "tables/ClientTables.h"
#include "base/ClientUI.h"
#include "features/FriendPanels.h"

#include "Client/VSvCtClient.h"
#include "Utility/TUtReport.h"

#include <vector>

namespace Nx
{
namespace relation
{
SCtFriendSystem::SCtFriendSystem(ClientUI* pUI, const CtTextTable* pTexts) : m_pUI(pUI), m_pTexts(pTexts) {}

// The map members are destroyed only after this body runs, so every record can still be reached
// while its row is removed.
SCtFriendSystem::~SCtFriendSystem()
{
    // The panel keeps the records it shows: its rows go first.
    if (IFriendPanel* pPanel = Panel())
        for (CtFriend* p = m_FrID2ItemMap.GetFirst(); p; p = m_FrID2ItemMap.GetNext())
            pPanel->RemoveFriendItem(p->m_iID);
}

bool SCtFriendSystem::RegisterFactoryEntries()
{
    // The base class's entries come first; when they fail, && skips the friend entries and the
    // call answers false.
    return VSvFrFriendSystem::RegisterFactoryEntries() && InsertFriendFactoryEntries(*this);
}

bool SCtFriendSystem::OnMessage(TDsMsg* pMsg, TDsStub* pStub)
{
    return m_kMsgFunctions.Dispatch(pMsg, pStub);
}

void SCtFriendSystem::RegisterMsgFunctions()
{
    // Nine ids, one handler each; every handler casts the message to the type its id names, so
    // each pairing here must match that cast.
    NX_MSG_FUN(ID_OF_SFriendMsgAsk, OnRecvFriendAsk);
    NX_MSG_FUN(ID_OF_SFriendMsgAddConfirm, OnRecvFriendAddConfirmResult);
    NX_MSG_FUN(ID_OF_SFriendMsgAddResult, OnRecvRelationAddResult);
    NX_MSG_FUN(ID_OF_SFriendMsgDelResult, OnRecvFriendDelResult);
    NX_MSG_FUN(ID_OF_SFriendMsgFriendList, OnRecvFriendList);
    NX_MSG_FUN(ID_OF_SFriendMsgFriendListDetail, OnRecvFriendListDetail);
    NX_MSG_FUN(ID_OF_SFriendMsgBlackListDetail, OnRecvBlackListDetail);
    NX_MSG_FUN(ID_OF_SFriendMsgFriendUpdate, OnRevcFriendUpdate);
    NX_MSG_FUN(ID_OF_SFriendMsgBlackUpdate, OnRevcBlackUpdate);
}

// ---------------------------------------------------------------- requests

bool SCtFriendSystem::Send(TDsMsg& msg)
{
    // The host route wins whenever a host is attached. Without one the parent app is tried; no
    // parent, or one that is not a VSvCtClient, fails with nothing sent.
    if (FeatureHost* pHost = GetFeatureHost())
        return pHost->SendToCommunity(msg);
    VSvCtClient* pStage = dynamic_cast<VSvCtClient*>(GetParentApp());
    return pStage != nullptr && pStage->SendToCommunity(&msg);
}

bool SCtFriendSystem::AddFriend(int iID, const std::string& sName)
{
    // The map is keyed by relation key, not player id, so the id is shifted by RELATION_KEY_BASE
    // before the lookup; a player already listed gets only the notice.
    if (m_FrID2ItemMap.Find(iID + RELATION_KEY_BASE) != nullptr)
    {
        ShowFade(sName + Text(TEXT_ALREADY_FRIEND));
        return false;
    }
    SFriendMsgAdd kAdd;
    kAdd.m_iID = iID;
    kAdd.m_strName = sName;
    // AddBlack sends the same message with RELATION_BLACK, and the add result's relation field is
    // what OnRecvRelationAddResult branches on.
    kAdd.m_cRelation = RELATION_FRIEND;
    return Send(kAdd);
}

bool SCtFriendSystem::AddBlack(int iID, const std::string& sName)
{
    SFriendMsgAdd kAdd;
    kAdd.m_iID = iID;
    kAdd.m_strName = sName;
    kAdd.m_cRelation = RELATION_BLACK;
    return Send(kAdd);
}

bool SCtFriendSystem::DelFriend(int iID, const std::string& sName)
{
    SFriendMsgDel kDel;
    kDel.m_iID = iID;
    kDel.m_strName = sName;
    // Nothing changes locally here: the record leaves the map only when OnRecvFriendDelResult
    // reports success.
    return Send(kDel);
}

bool SCtFriendSystem::GetFriendList()
{
    SFriendMsgGetFriendList kGet;
    return Send(kGet);
}

bool SCtFriendSystem::GetBlackList()
{
    SFriendMsgGetBlackList kGet;
    return Send(kGet);
}

bool SCtFriendSystem::AskConfirm(int iID, bool bAccept, int iRequest)
{
    SFriendMsgAskConfirm kConfirm;
    kConfirm.m_bAccept = bAccept;
    // As in AddFriend, the asker's player id is turned into a relation key before it goes out.
    kConfirm.m_iAskerUID = iID + RELATION_KEY_BASE;
    kConfirm.m_iRequest = iRequest;
    return Send(kConfirm);
}

// ---------------------------------------------------------------- helpers

std::string SCtFriendSystem::Text(int iID) const
{
    // Without a text table every text is empty, so notices then show only the names around them.
    return m_pTexts ? std::string(m_pTexts->GetText(iID).GetBuffer()) : std::string();
}

void SCtFriendSystem::ShowFade(const std::string& sText)
{
    if (m_pUI)
        m_pUI->ShowUpperFadeMsg(sText.c_str());
}

IFriendPanel* SCtFriendSystem::Panel() const
{
    RoomPanels* pPanels = GetRoomPanels();
    // Null without room panels; every caller tests the result, so row work is simply skipped then.
    return pPanels ? pPanels->GetUIFriend() : nullptr;
}

void SCtFriendSystem::FileFriend(CtFriend* pFriend)
{
    // A record already under this key loses its row first, keyed by its own player id, because the
    // new record may carry a different one; Insert then replaces the old value.
    if (CtFriend* pOld = m_FrID2ItemMap.Find(pFriend->m_iUID))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TUtSTLPtrMap::Insert() Warning !",
                  "key<%d> is already in the map; its value is replaced", pFriend->m_iUID);
        if (IFriendPanel* pPanel = Panel())
            pPanel->RemoveFriendItem(pOld->m_iID);
    }
    m_FrID2ItemMap.Insert(pFriend->m_iUID, pFriend);
    if (IFriendPanel* pPanel = Panel())
        pPanel->AddFriendItem(pFriend);
}

void SCtFriendSystem::FileBlack(SFriendMsgBlackListDetailItem* pEntry)
{
    // The same replace rule as FileFriend, without panel work, since black-list entries have no
    // rows.
    if (m_BlID2ItemMap.Find(pEntry->m_iUID) != nullptr)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TUtSTLPtrMap::Insert() Warning !",
                  "key<%d> is already in the map; its value is replaced", pEntry->m_iUID);
    m_BlID2ItemMap.Insert(pEntry->m_iUID, pEntry);
}

// ---------------------------------------------------------------- handlers

void SCtFriendSystem::OnRecvFriendAsk(TDsMsg* pMsg, TDsStub*)
{
    auto* pAsk = static_cast<SFriendMsgAsk*>(pMsg);
    // The request is accepted at once, before the player sees anything; the same text is passed as
    // both of the prompt's strings.
    AskConfirm(pAsk->m_iAskerID, true, pAsk->m_iRequest);
    const std::string sText = pAsk->m_strName + Text(TEXT_ASKS);
    ShowFade(sText);
    RoomPanels* pPanels = GetRoomPanels();
    if (ISystemPromptPanel* pPrompts = pPanels ? pPanels->GetUISystemPrompt() : nullptr)
        pPrompts->AddPrompt(sText, sText);
}

void SCtFriendSystem::OnRecvFriendAddConfirmResult(TDsMsg* pMsg, TDsStub*)
{
    auto* pConfirm = static_cast<SFriendMsgAddConfirm*>(pMsg);
    std::string sText;
    switch (pConfirm->m_cResult)
    {
    // Result 0 files the named player as a friend: m_iID2 becomes the map's relation key and
    // m_iID1 the player id of the panel row.
    case 0:
    {
        CtFriend* pFriend = new CtFriend();
        pFriend->m_iUID = pConfirm->m_iID2;
        pFriend->m_strName = pConfirm->m_strName;
        pFriend->m_iID = pConfirm->m_iID1;
        FileFriend(pFriend);
        sText = Text(TEXT_BEFORE_NAME) + pConfirm->m_strName + Text(TEXT_ADD_DONE);
        break;
    }
    case 1:
        sText = pConfirm->m_strName + Text(TEXT_ADD_REFUSED);
        break;
    // Result 5 means already a friend; every value other than 0, 1 and 5 counts as a failure.
    case 5:
        sText = Text(TEXT_BEFORE_NAME) + pConfirm->m_strName + Text(TEXT_ALREADY_FRIEND);
        break;
    default:
        sText = Text(TEXT_BEFORE_NAME) + pConfirm->m_strName + Text(TEXT_ADD_FAILED);
        break;
    }
    ShowFade(sText);
}

void SCtFriendSystem::OnRecvRelationAddResult(TDsMsg* pMsg, TDsStub*)
{
    auto* pResult = static_cast<SFriendMsgAddResult*>(pMsg);
    // Failed adds are dropped without any notice.
    if (pResult->m_cResult != 0)
        return;
    // A friend add is only logged here, because its record arrives with
    // OnRecvFriendAddConfirmResult.
    if (pResult->m_cRelation == RELATION_FRIEND)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Successfully send a add friend request...");
    else if (pResult->m_cRelation == RELATION_BLACK)
    {
        // The entry gets only its key; its other values stay as the new item leaves them until a
        // black list detail or an update fills them.
        auto* pEntry = new SFriendMsgBlackListDetailItem();
        pEntry->m_iUID = pResult->m_iID1;
        FileBlack(pEntry);
    }
}

void SCtFriendSystem::OnRecvFriendDelResult(TDsMsg* pMsg, TDsStub*)
{
    auto* pResult = static_cast<SFriendMsgDelResult*>(pMsg);
    // Result 3 means the server has no such relation. It and any other nonzero result are reported
    // and change nothing locally.
    if (pResult->m_cResult == 3)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "",
                  "SCtFriendSystem::OnRecvFriendDelResult() failed! friend iUID<%d> not exist",
                  pResult->m_iID1);
        return;
    }
    if (pResult->m_cResult != 0)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "",
                  "SCtFriendSystem::OnRecvFriendDelResult() failed! unkown error");
        return;
    }
    // The row the server names is removed whatever the relation, before either map is touched.
    IFriendPanel* pPanel = Panel();
    if (pPanel)
        pPanel->RemoveFriendItem(pResult->m_iID2);
    if (pResult->m_cRelation == RELATION_FRIEND)
    {
        // The row of the record itself goes too, should the server name
        // another player id than the record's.
        CtFriend* pFriend = m_FrID2ItemMap.Find(pResult->m_iID1);
        if (pFriend && pPanel && pFriend->m_iID != pResult->m_iID2)
            pPanel->RemoveFriendItem(pFriend->m_iID);
        // Remove comes after the lookup and the row removal, since afterwards the record can no
        // longer be found under its key.
        m_FrID2ItemMap.Remove(pResult->m_iID1);
    }
    else if (pResult->m_cRelation == RELATION_BLACK)
        m_BlID2ItemMap.Remove(pResult->m_iID1);
}

void SCtFriendSystem::OnRecvFriendList(TDsMsg* pMsg, TDsStub*)
{
    auto* pList = static_cast<SFriendMsgFriendList*>(pMsg);
    if (pList->m_cResult != 0)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING, "",
                  "SCtFriendSystem::OnRecvFriendList() failed!");
        return;
    }
    // Each item becomes a fresh record. A key the map already holds is replaced through
    // FileFriend, so a resent list does not double its rows.
    for (SFriendMsgFriendListItem* pItem : pList->Items())
    {
        CtFriend* pFriend = new CtFriend();
        pFriend->m_iUID = pItem->m_iUID;
        pFriend->m_strName = pItem->m_strName;
        pFriend->m_iID = pItem->m_iID;
        FileFriend(pFriend);
    }
}

void SCtFriendSystem::OnRecvFriendListDetail(TDsMsg* pMsg, TDsStub*)
{
    auto* pList = static_cast<SFriendMsgFriendListDetail*>(pMsg);
    if (pList->m_cResult != 0)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING, "",
                  "SCtFriendSystem::OnRecvFriendListDetail() failed!");
        return;
    }
    for (SFriendMsgFriendListDetailItem* pItem : pList->Items())
    {
        // Details attach to records the plain friend list filed, so that list must come first. The
        // first unknown key ends the walk: earlier items keep their copied details, but the panel
        // is not refreshed.
        CtFriend* pFriend = m_FrID2ItemMap.Find(pItem->m_iUID);
        if (pFriend == nullptr)
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR,
                      "SCtFriendSystem::OnRecvFriendListDetail() Error !", "no friend of iUID<%d>",
                      pItem->m_iUID);
            return;
        }
        pFriend->CopyDetail(*pItem);
    }
    if (IFriendPanel* pPanel = Panel())
        pPanel->RefreshFriendItems();
}

void SCtFriendSystem::OnRecvBlackListDetail(TDsMsg* pMsg, TDsStub*)
{
    auto* pList = static_cast<SFriendMsgBlackListDetail*>(pMsg);
    if (pList->m_cResult != 0)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING, "",
                  "SCtFriendSystem::OnRecvBlackListDetail() failed!");
        return;
    }
    // Each entry is filed as a heap copy, so the map never points into the message.
    for (SFriendMsgBlackListDetailItem* pItem : pList->Items())
        FileBlack(new SFriendMsgBlackListDetailItem(*pItem));
}

void SCtFriendSystem::OnRevcFriendUpdate(TDsMsg* pMsg, TDsStub*)
{
    auto* pUpdate = static_cast<SFriendMsgFriendUpdate*>(pMsg);
    // An unknown key changes no record, yet the panel is refreshed either way.
    if (CtFriend* pFriend = m_FrID2ItemMap.Find(pUpdate->m_iUID))
        pFriend->CopyDetail(*pUpdate);
    if (IFriendPanel* pPanel = Panel())
        pPanel->RefreshFriendItems();
}

void SCtFriendSystem::OnRevcBlackUpdate(TDsMsg* pMsg, TDsStub*)
{
    auto* pUpdate = static_cast<SFriendMsgBlackUpdate*>(pMsg);
    // Only the three values and the flag are copied; an unknown key is ignored.
    if (SFriendMsgBlackListDetailItem* pEntry = m_BlID2ItemMap.Find(pUpdate->m_iUID))
    {
        pEntry->m_iValue1 = pUpdate->m_iValue1;
        pEntry->m_iValue2 = pUpdate->m_iValue2;
        pEntry->m_iValue3 = pUpdate->m_iValue3;
        pEntry->m_bFlag = pUpdate->m_bFlag;
    }
}
} // namespace relation
} // namespace Nx
