/*
 * Carries out system 119 on top of its two route tables, choosing the table by an identity's or
 * message's inner flag. Stub events put direct routes in place (step 0, the stub as interface) and
 * take out what a lost or destroyed stub leaves behind. In relay mode, a stub's stub id also gives
 * a local link and a route query, and the peer's response makes that stub a route peer. Outside
 * relay mode, only the managers that SendQuest or SendQuests stored in m_kQuestManagers may feed
 * routes back. GetRoutableStubs keeps a list that it rebuilds while m_bRoutableStubsChanged is
 * set.
 */
#include "Distributed/TDsRouterSystem.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouteMsg.h"
#include "Distributed/TDsStub.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtReport.h"

#include <algorithm>

TDsRouterSystem::TDsRouterSystem() {}

TDsRouterSystem::~TDsRouterSystem() {}

bool TDsRouterSystem::RegisterFactoryEntries()
{
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteQuestEntity>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteQuery>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteResponse>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteQuest>());
    InsertMsgFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteLink>());
    return true;
}

void TDsRouterSystem::RegisterMsgFunctions()
{
    TDS_MSG_FUN(ID_OF_TDsMsgRouteQuery, OnMsgRouteQuery);
    TDS_MSG_FUN(ID_OF_TDsMsgRouteResponse, OnMsgRouteResponse);
    TDS_MSG_FUN(ID_OF_TDsMsgRouteQuest, OnMsgRouteQuest);
    TDS_MSG_FUN(ID_OF_TDsMsgRouteQuestEntity, OnMsgRouteQuestEntity);
    TDS_MSG_FUN(ID_OF_TDsMsgRouteLink, OnMsgRouteLink);
}

bool TDsRouterSystem::_IsConnected(TDsStub* pStub)
{
    // A null stub counts as not connected; otherwise its service state must be at least connected
    // and its link must be up.
    return pStub && pStub->StubState() >= TDsBase::TDS_SERVICE_CONNECTED && pStub->IsLinkConnected();
}

// ---------------------------------------------------------------- stub events

void TDsRouterSystem::OnStubConnected(TDsMsg*, TDsStub* pStub)
{
    // The flag is set before the virtual-stub return, so even a virtual stub's connection makes
    // GetRoutableStubs rebuild.
    m_bRoutableStubsChanged = true;
    if (pStub == nullptr || pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_VIR)
        return;
    // Only the inner-id table is touched here; the stub-id table is updated in OnStubIDSet once
    // the stub has its id. With bCreate false, no node is made.
    if (TDsRouteNode* pNode = m_kByInner.FindNode(m_kByInner.IdentityOf(pStub), nullptr, false))
    {
        pNode->m_pInterface = pStub;
        pNode->m_iStep = 0;
    }
    if (m_bRelay)
        m_kByInner.AddLocalLink(pStub);
}

void TDsRouterSystem::OnStubIDSet(TDsStub* pStub)
{
    if (pStub == nullptr || pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_VIR)
        return;
    if (TDsRouteNode* pNode = m_kByStubID.FindNode(m_kByStubID.IdentityOf(pStub), nullptr, false))
    {
        pNode->m_pInterface = pStub;
        pNode->m_iStep = 0;
    }
    // Outside relay mode the stub is only marked as a direct route and is neither linked nor
    // queried.
    if (!m_bRelay)
        return;
    m_kByStubID.AddLocalLink(pStub);
    // A relay peer answers this query in OnMsgRouteQuery with a response and both of its tables.
    TDsMsgRouteQuery kQuery;
    pStub->SendMsg(&kQuery, true);
}

void TDsRouterSystem::OnStubDisconnected(TDsMsg*, TDsStub* pStub)
{
    if (pStub == nullptr || pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_VIR)
        return;
    // Without this, the stub would stay in m_kRoutePeers after the tables drop the routes that
    // depended on it.
    RemoveRoutePeer(pStub);
    m_kByStubID.OnStubLost(pStub);
    m_kByInner.OnStubLost(pStub);
    m_bRoutableStubsChanged = true;
}

void TDsRouterSystem::OnStubDestroyed(TDsStub* pStub)
{
    // A stub may go without a 493 (one that was still reconnecting).
    m_kByStubID.ForgetStub(pStub);
    m_kByInner.ForgetStub(pStub);
    RemoveRoutePeer(pStub);
    // m_kRoutableStubs holds plain pointers, so the stub is erased at once rather than left until
    // the next rebuild.
    m_kRoutableStubs.erase(std::remove(m_kRoutableStubs.begin(), m_kRoutableStubs.end(), pStub),
                           m_kRoutableStubs.end());
    m_bRoutableStubsChanged = true;
}

// ---------------------------------------------------------------- routes

TDsStub* TDsRouterSystem::GetRouteStub(const TDsVirAddress& kAddress)
{
    const TDsRouteIdentifyInfo kIdentity(kAddress);
    TDsRouteNode* pNode = GetTable(kIdentity.UseInner()).FindNode(kIdentity, nullptr, false);
    // Null both when no node exists and when a node is known but has no interface yet.
    if (pNode == nullptr || pNode->m_pInterface == nullptr)
        return nullptr;
    // The count wraps. At 65535, the next call gives 65536, which is over 65535, so it resets to
    // 0.
    if (++pNode->m_iSent > 65535)
        pNode->m_iSent = 0;
    return pNode->m_pInterface;
}

TDsStub* TDsRouterSystem::FindRouteInterface(const TDsRouteIdentifyInfo& kIdentity)
{
    TDsRouteNode* pNode = GetTable(kIdentity.UseInner()).FindNode(kIdentity, nullptr, false);
    return pNode ? pNode->m_pInterface : nullptr;
}

void TDsRouterSystem::AddRoute(const TDsRouteIdentifyInfo& kIdentity, TDsStubManager* pManager,
                               TDsStub* pInterface)
{
    GetTable(kIdentity.UseInner()).AddRoute(kIdentity, pManager, pInterface);
}

TUtString TDsRouterSystem::Dump(bool bInnerIdTable, bool bHeader) const
{
    return (bInnerIdTable ? m_kByInner : m_kByStubID).Dump(bHeader);
}

void TDsRouterSystem::SendQuest(TDsStub* pStub, const TDsRouteIdentifyInfo& kIdentity)
{
    if (pStub == nullptr)
        return;
    // The manager is stored before the send, so its standard stubs' answers pass
    // _AcceptsRoutesFrom even if this send fails.
    m_kQuestManagers.insert(pStub->GetStubManager());
    TDsMsgRouteQuest kQuest;
    kQuest.m_Identity = kIdentity;
    pStub->SendMsg(&kQuest, true);
}

void TDsRouterSystem::SendQuests(TDsStubManager* pManager, const TDsRouteIdentifyInfo& kIdentity)
{
    TUT_ASSERT(pManager);
    m_kQuestManagers.insert(pManager);
    // A snapshot: a failed send disconnects the stub.
    for (TDsStub* pStub : pManager->GetStubsByLocalID())
        if (_IsConnected(pStub))
            SendQuest(pStub, kIdentity);
}

void TDsRouterSystem::SendQuestsToAll(const TDsRouteIdentifyInfo& kIdentity)
{
    TDsApp* pApp = GetParentApp();
    // A missing application ends the loop at once. Managers whose parent application differs are
    // skipped.
    for (int iType = TDS_MIN_STUB_TYPE; pApp && iType <= TDS_MAX_STUB_TYPE; ++iType)
    {
        TDsStubManager* pManager = pApp->FindStubManager(iType);
        if (pManager && pManager->GetParentApp() == pApp)
            SendQuests(pManager, kIdentity);
    }
}

void TDsRouterSystem::NotifyRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind)
{
    if (GetParentApp())
        GetParentApp()->NotifyRoutableStubChanged(kIdentity, iChangeKind);
}

void TDsRouterSystem::AddRoutePeer(TDsStub* pStub)
{
    if (pStub && !IsRoutePeer(pStub))
        m_kRoutePeers.Insert(pStub, pStub);
}

void TDsRouterSystem::RemoveRoutePeer(TDsStub* pStub)
{
    m_kRoutePeers.Take(pStub);
}

std::vector<TDsStub*> TDsRouterSystem::GetRoutableStubs()
{
    TDsApp* pApp = GetParentApp();
    // With no change, or without an application, the cached list is returned as a copy.
    if (!m_bRoutableStubsChanged || pApp == nullptr)
        return m_kRoutableStubs;
    m_kRoutableStubs.clear();
    for (int iType = TDS_MIN_STUB_TYPE; iType <= TDS_MAX_STUB_TYPE; ++iType)
    {
        TDsStubManager* pManager = pApp->FindStubManager(iType);
        if (pManager == nullptr || pManager->GetParentApp() != pApp)
            continue;
        for (TDsStub* pStub : pManager->GetStubsByLocalID())
            if (_IsConnected(pStub))
                m_kRoutableStubs.push_back(pStub);
    }
    return m_kRoutableStubs;
}

TDsMsg* TDsRouterSystem::UnPackMsg(TDsMsg* pMsg, TDsSerializableFactory& kFactory, bool bKeep)
{
    // Anything that is not a route message, or that has no receive stream, comes back untouched
    // and is never deleted, whatever bKeep says.
    if (pMsg == nullptr || pMsg->GetID() != ID_OF_TDsMsgRouteMsg || pMsg->GetRecvStream() == nullptr)
        return pMsg;
    TUtMemoryStream& kStream = *pMsg->GetRecvStream();
    // Rewinds to bit 0, so the carried message is read from the start of the receive stream.
    kStream.SetBitPos(0);
    bool bError = false;
    TDsMsg* pInner = TDsMsg::UnSerialize(kStream, kFactory, true, bError);
    // A nested route message is only logged; it is still returned to the caller as it is.
    if (pInner && pInner->GetID() == ID_OF_TDsMsgRouteMsg)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "UnPackMsg", "Double Route Msg");
    // Without bKeep the outer message is deleted, and the inner one, which may be null, takes its
    // place.
    if (!bKeep)
        delete pMsg;
    return pInner;
}

// ---------------------------------------------------------------- messages

bool TDsRouterSystem::_AcceptsRoutesFrom(TDsMsg* pMsg, TDsStub* pStub)
{
    // A relay takes routes from any stub.
    if (m_bRelay)
        return true;
    // Otherwise only standard stubs whose manager is in m_kQuestManagers count; virtual stubs and
    // stubs of managers that were never asked are logged and dropped.
    if (pStub && pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_STD &&
        m_kQuestManagers.count(pStub->GetStubManager()) != 0)
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsRouterSystem",
              "route message %d from stub %s#%d dropped: no route quest went through its manager",
              pMsg->GetID(), pStub ? pStub->GetStubName() : "null", pStub ? pStub->StubID() : 0);
    return false;
}

void TDsRouterSystem::OnMsgRouteQuery(TDsMsg*, TDsStub* pStub)
{
    if (!m_bRelay || pStub == nullptr)
        return;
    // The response makes this stub the querier's route peer. Both tables' links then follow on the
    // same stub.
    TDsMsgRouteResponse kResponse;
    pStub->SendMsg(&kResponse, true);
    m_kByStubID.SendTable(pStub);
    m_kByInner.SendTable(pStub);
}

void TDsRouterSystem::OnMsgRouteResponse(TDsMsg* pMsg, TDsStub* pStub)
{
    // Only a relay queries; an answer to no query is not taken.
    if (!m_bRelay)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsRouterSystem",
                  "route response from stub %s#%d ignored: this application sends no queries",
                  pStub ? pStub->GetStubName() : "null", pStub ? pStub->StubID() : 0);
        return;
    }
    AddRoutePeer(pStub);
}

void TDsRouterSystem::OnMsgRouteQuest(TDsMsg* pMsg, TDsStub* pStub)
{
    if (!m_bRelay || pStub == nullptr)
        return;
    // A message whose class does not match is skipped. The table is chosen by the quested
    // identity's kind.
    if (TDsMsgRouteQuest* pQuest = dynamic_cast<TDsMsgRouteQuest*>(pMsg))
        GetTable(pQuest->m_Identity.UseInner()).OnQuest(*pQuest, pStub);
}

void TDsRouterSystem::OnMsgRouteQuestEntity(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub == nullptr || !_AcceptsRoutesFrom(pMsg, pStub))
        return;
    // The entity's own m_bUseInner flag picks the table, not the stub.
    if (TDsMsgRouteQuestEntity* pEntity = dynamic_cast<TDsMsgRouteQuestEntity*>(pMsg))
        GetTable(pEntity->m_bUseInner).OnQuestEntity(*pEntity, pStub);
}

void TDsRouterSystem::OnMsgRouteLink(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub == nullptr || !_AcceptsRoutesFrom(pMsg, pStub))
        return;
    if (TDsMsgRouteLink* pLink = dynamic_cast<TDsMsgRouteLink*>(pMsg))
        GetTable(pLink->m_bUseInner).OnLink(*pLink, pStub);
}
