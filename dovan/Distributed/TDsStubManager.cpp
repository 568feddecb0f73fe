/*
 * Owns the stubs of one manager and keeps them sorted by state. AddStub gives a stub a local id
 * from a rotating allocator and ties it to this manager. Every SetState of a stub arrives in
 * _OnStubStateChanged, which moves the stub between the connecting, hand-shaken, running (keyed by
 * stub id) and dead sets. Run steps the live sets and then deletes the dead stubs, telling the
 * router system first; a stub's destructor calls back into _OnStubDestroyed to purge itself. A
 * separate map ties inner ids to stubs, and HandleMsg gives the receiver the first chance at each
 * message.
 */
#include "Distributed/TDsStubManager.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsBase.h"
#include "Distributed/TDsRouterInterface.h"
#include "Distributed/TDsStub.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <vector>

TDsStubManager::TDsStubManager(TDsSerializableFactory* pMsgFactory, TDsMsgHandler* pMsgReceiver,
                               int iLinkProtocol, int iStubManagerType, int iStubManagerClsType)
    : _m_eStubManagerType(iStubManagerType), _m_eStubManagerClsType(iStubManagerClsType),
      m_pMsgFactory(pMsgFactory), m_pMsgReceiver(pMsgReceiver), m_iLinkProtocol(iLinkProtocol),
      m_iRegisteredStubType(0), m_iConnectionType(0), m_bRun(true)
{
    TUT_ASSERT(_m_eStubManagerType != TDS_SM_TYPE_INVALID);
    TUT_ASSERT(_m_eStubManagerClsType != TDS_SM_CLS_TYPE_INVALID);
}

TDsStubManager::~TDsStubManager()
{
    // The stubs go before the manager leaves its application, because GetRouterSystem reaches the
    // router through that application.
    DeleteAllStubs();
    if (GetParentApp())
        GetParentApp()->UnregisterStubManager(this);
}

void TDsStubManager::DeleteAllStubs()
{
    // The pointers are copied first because RemoveStub takes entries out of m_kLocalStubs.
    std::vector<TDsStub*> kStubs;
    for (const auto& kEntry : m_kLocalStubs.GetStorage())
        kStubs.push_back(kEntry.second);
    for (TDsStub* pStub : kStubs)
        RemoveStub(pStub);
    // Removed stubs have left the local map: they all end in the dead set,
    // except those that never connected, which sit in no set.
    TDsRouterInterface* pRouter = GetRouterSystem();
    // Contains keeps a stub that Disconnect already queued from being deleted twice.
    for (TDsStub* pStub : kStubs)
        if (!m_kDead.Contains(pStub))
            m_kDead.PushBack(pStub);
    // Stubs that were dead before this call are deleted as well; each has left its manager, so its
    // destructor does not call back.
    while (TDsStub* pStub = m_kDead.PopFront())
    {
        if (pRouter)
            pRouter->OnStubDestroyed(pStub);
        delete pStub;
    }
}

bool TDsStubManager::HandleMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    // A receiver that returns true ends the handling; otherwise the manager's own handler chain
    // runs.
    if (m_pMsgReceiver && m_pMsgReceiver->HandleMsg(pMsg, pStub))
        return true;
    return TDsMsgHandler::HandleMsg(pMsg, pStub);
}

void TDsStubManager::SetMsgReceiver(TDsMsgHandler* pReceiver, bool bChain)
{
    // The same receiver again would become its own parent.
    if (pReceiver == m_pMsgReceiver)
        return;
    // The chain is built only when both receivers exist. With bChain false, the old receiver is
    // simply replaced.
    if (bChain && pReceiver && m_pMsgReceiver)
        pReceiver->SetParent(m_pMsgReceiver);
    m_pMsgReceiver = pReceiver;
}

// ---------------------------------------------------------------- running

void TDsStubManager::Run(int iTime, float fElapsed)
{
    if (m_bRun)
    {
        // Connecting runs first, so a stub that completes its hand-shake here enters the
        // hand-shaken set before that set is walked.
        RunConnecting(iTime, fElapsed);
        {
            // The safe iterators matter because a run step can disconnect a stub and change the
            // set being walked.
            TUtSafePtrListIterator<TDsStub> kWalk(&m_kHandshaken);
            for (TDsStub* pStub = kWalk.First(); pStub; pStub = kWalk.Next())
                pStub->_RunRunning(iTime, fElapsed);
        }
        TUtSafePtrMapIterator<int, TDsStub> kWalk(&m_kRunning);
        for (TDsStub* pStub = kWalk.First(); pStub; pStub = kWalk.Next())
            pStub->_RunRunning(iTime, fElapsed);
    }
    // Dead stubs are deleted even with running disabled.
    _DeleteDeadStubs();
}

void TDsStubManager::_RunConnectingSet(void (TDsStub::*pfnStep)(int, float), int iTime, float fElapsed)
{
    // pfnStep is a run step such as &TDsStub::_TryToConnect, applied to every stub in the
    // connecting set.
    TUtSafePtrListIterator<TDsStub> kWalk(&m_kConnecting);
    for (TDsStub* pStub = kWalk.First(); pStub; pStub = kWalk.Next())
        (pStub->*pfnStep)(iTime, fElapsed);
}

void TDsStubManager::_DeleteDeadStubs()
{
    // Taken out before the delete: the destructor asks the manager again.
    // A removed stub no longer knows its manager: the router hears of it here.
    TDsRouterInterface* pRouter = GetRouterSystem();
    // PopFront returns null once the set is empty, which ends the loop.
    while (TDsStub* pStub = m_kDead.PopFront())
    {
        if (pRouter)
            pRouter->OnStubDestroyed(pStub);
        delete pStub;
    }
}

// ---------------------------------------------------------------- lookup

TDsStub* TDsStubManager::FindStub(int iStubID)
{
    // 0 never names a stub.
    if (iStubID == TDsBase::TDS_NULL)
        return nullptr;
    // The running map gives a direct lookup; other stubs are found by scanning GetStubsByState.
    if (TDsStub* pStub = m_kRunning.Find(iStubID))
        return pStub;
    for (TDsStub* pStub : GetStubsByState())
        if (pStub->StubID() == iStubID)
            return pStub;
    return nullptr;
}

std::vector<TDsStub*> TDsStubManager::GetStubsByState()
{
    std::vector<TDsStub*> kStubs;
    for (const auto& kEntry : m_kRunning.GetStorage())
        kStubs.push_back(kEntry.second);
    for (TUtSafePtrList<TDsStub>* pSet : {&m_kHandshaken, &m_kConnecting})
    {
        TUtSafePtrListIterator<TDsStub> kWalk(pSet);
        for (TDsStub* pStub = kWalk.First(); pStub; pStub = kWalk.Next())
            kStubs.push_back(pStub);
    }
    return kStubs;
}

int TDsStubManager::GetStubCount() const
{
    // Dead stubs and registered stubs that never connected are not counted here; GetLocalCount
    // counts every registered stub.
    return m_kConnecting.Count() + m_kHandshaken.Count() + m_kRunning.Count();
}

TDsStub* TDsStubManager::FirstStub()
{
    const auto& kStorage = m_kLocalStubs.GetStorage();
    return kStorage.empty() ? nullptr : kStorage.begin()->second;
}

TDsRouterInterface* TDsStubManager::GetRouterSystem() const
{
    TDsApp* pApp = GetParentApp();
    // dynamic_cast yields null when system 119 is not a router.
    return pApp ? dynamic_cast<TDsRouterInterface*>(pApp->FindSystem(TDS_ROUTER_SYSTEM_ID)) : nullptr;
}

// ---------------------------------------------------------------- registry

bool TDsStubManager::AddStub(TDsStub* pStub)
{
    TUT_ASSERT(pStub);
    // With no stub registered, the allocator is rewound before the next id is drawn.
    if (m_kLocalStubs.IsEmpty())
        m_kLocalIDs.SetCurrent(0);
    const int iLocalID = m_kLocalIDs.Allocate();
    // An id of 0 means no local id is free; the stub gets no manager.
    if (iLocalID == 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsStubManager::AddStub() warning !",
                  "All %d local ids are in use, stub - %s not registered", TDS_MAX_STUB_LOCAL_ID,
                  pStub->GetStubName());
        return false;
    }
    m_kLocalStubs.Insert(iLocalID, pStub);
    pStub->SetLocalID(iLocalID);
    pStub->SetStubManager(this);
    return true;
}

void TDsStubManager::RemoveStub(TDsStub* pStub)
{
    TUT_ASSERT(pStub);
    // A stub with local id 0 is not registered: it is not disconnected, but its inner id is still
    // cleared.
    if (pStub->GetLocalID())
    {
        // Reconnect goes off first so the disconnect sends the stub to the dead set; an acceptor
        // always does so.
        pStub->SetReconnect(false);
        pStub->Disconnect(0, 0.0f, true);
        // Only this stub's own entry is taken out.
        if (m_kLocalStubs.Find(pStub->GetLocalID()) == pStub)
            m_kLocalStubs.Take(pStub->GetLocalID());
        pStub->SetLocalID(0);
        pStub->SetStubManager(nullptr);
    }
    ClearStubInnerID(pStub);
}

// Called from ~TDsStub. Leaving the dead set keeps _DeleteDeadStubs from deleting it again; the
// stub is already disconnected, so RemoveStub's Disconnect returns at once.
void TDsStubManager::_OnStubDestroyed(TDsStub* pStub)
{
    if (TDsRouterInterface* pRouter = GetRouterSystem())
        pRouter->OnStubDestroyed(pStub);
    m_kDead.Remove(pStub);
    m_kConnecting.Remove(pStub);
    m_kHandshaken.Remove(pStub);
    if (m_kRunning.Find(pStub->StubID()) == pStub)
        m_kRunning.Take(pStub->StubID());
    RemoveStub(pStub);
}

void TDsStubManager::SetStubInnerID(const TUtIntTypeIntID& innerID, TDsStub* pStub)
{
    TUT_ASSERT(pStub);
    TUT_ASSERT(!innerID.IsNull());
    // A stub that already has an inner id keeps it and ignores the new one.
    if (!pStub->StubInnerID().IsNull())
        return;
    // The previous holder of the key loses its own inner id, so it no longer claims it.
    if (TDsStub* pHolder = m_kInnerIDs.Find(innerID))
        pHolder->SetStubInnerID(TUtIntTypeIntID());
    const bool bOK = m_kInnerIDs.Insert(innerID, pStub);
    TUT_ASSERT(bOK);
    pStub->SetStubInnerID(innerID);
}

void TDsStubManager::ClearStubInnerID(TDsStub* pStub)
{
    TUT_ASSERT(pStub);
    const TUtIntTypeIntID innerID = pStub->StubInnerID();
    if (innerID.IsNull())
        return;
    // Only the stub's own entry: another stub may hold the key by now.
    if (m_kInnerIDs.Find(innerID) == pStub)
        m_kInnerIDs.Take(innerID);
    // The stub's copy is cleared even when the map entry belongs to another stub.
    pStub->SetStubInnerID(TUtIntTypeIntID());
}

void TDsStubManager::DisconnectAll()
{
    // The local map covers every registered stub; a disconnected one returns at once.
    TUtSafePtrMapIterator<int, TDsStub> kWalk(&m_kLocalStubs);
    for (TDsStub* pStub = kWalk.First(); pStub; pStub = kWalk.Next())
        pStub->Disconnect(0, 0.0f, true);
}

// ---------------------------------------------------------------- states

void TDsStubManager::_OnStubStateChanged(TDsStub* pStub, int iOrgState, int iNewState)
{
    // A SetState to the same state moves nothing.
    if (iOrgState == iNewState)
        return;
    switch (iNewState)
    {
    case TDsBase::TDS_SERVICE_DISCONNECTED:
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "An stub(ID:%d) has been disconnected",
                  pStub->StubID());
        bool bFound = false;
        // The old state tells which set holds the stub.
        if (iOrgState == TDsBase::TDS_SERVICE_CONNECTING || iOrgState == TDsBase::TDS_SERVICE_CONNECTING_WAIT)
            bFound = m_kConnecting.Remove(pStub);
        else if (iOrgState == TDsBase::TDS_SERVICE_CONNECTED)
            bFound = m_kHandshaken.Remove(pStub);
        else if (iOrgState == TDsBase::TDS_SERVICE_RUNNING)
        {
            // A stub refused by the running set waits in the hand-shaken set;
            // the one running under its id stays.
            if (m_kRunning.Find(pStub->StubID()) == pStub)
                bFound = m_kRunning.Take(pStub->StubID()) != nullptr;
            else
                bFound = m_kHandshaken.Remove(pStub);
        }
        // A stub found in no set is neither queued as dead nor reconnected.
        if (!bFound)
            return;
        // An acceptor never reconnects. A connector with reconnect on calls Connect, whose
        // SetState re-enters here and puts the stub into the connecting set.
        if (_m_eStubManagerType == TDS_SM_TYPE_ACCEPTOR || !pStub->IsReconnect())
            m_kDead.PushBack(pStub);
        else
            pStub->Connect(false);
        break;
    }
    case TDsBase::TDS_SERVICE_CONNECTING:
        // A stub leaving the dead set before it is deleted stays alive.
        if (iOrgState == TDsBase::TDS_SERVICE_DISCONNECTED)
        {
            // A stub connected again before the dead set was emptied lives on.
            m_kDead.Remove(pStub);
            m_kConnecting.PushBack(pStub);
        }
        else if (iOrgState != TDsBase::TDS_SERVICE_CONNECTING_WAIT)
        {
            // CONNECTING_WAIT back to CONNECTING is accepted without a move, since the stub stays
            // in the connecting set.
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                      "TDsStubManager::_OnStubStateChanged() error !", "The Org State: %d is incorrect...",
                      iOrgState);
            TUT_ASSERT(iOrgState == TDsBase::TDS_SERVICE_DISCONNECTED);
        }
        break;
    case TDsBase::TDS_SERVICE_CONNECTED:
        TUT_ASSERT(iOrgState == TDsBase::TDS_SERVICE_CONNECTING ||
                   iOrgState == TDsBase::TDS_SERVICE_CONNECTING_WAIT);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "A stub has been connected...");
        // After the hand-shake the stub moves from the connecting set to the hand-shaken set.
        m_kConnecting.Remove(pStub);
        m_kHandshaken.PushBack(pStub);
        break;
    case TDsBase::TDS_SERVICE_RUNNING:
        // Only the step from connected enters the running map.
        if (iOrgState == TDsBase::TDS_SERVICE_CONNECTED)
            _InsertRunningStub(pStub);
        break;
    default:
        break;
    }
}

void TDsStubManager::_InsertRunningStub(TDsStub* pStub)
{
    TUT_ASSERT(pStub->StubID() != TDsBase::TDS_NULL);
    // The stub leaves the hand-shaken set first, then goes either into the running map or back
    // into that set.
    m_kHandshaken.Remove(pStub);
    // Checked first: the map would drop the stub that runs under the id.
    if (m_kRunning.Find(pStub->StubID()) == nullptr)
    {
        m_kRunning.Insert(pStub->StubID(), pStub);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "An connected stub (%s#%d) has completed hand-shaking", pStub->GetStubName(),
                  pStub->StubID());
        return;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsAcceptorStdStubManager::_InsertRunningStub()",
              "A stub - %s#%d with the same id has already connected", pStub->GetStubName(), pStub->StubID());
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Insert running stub - %s#%d fail, delete stub",
              pStub->GetStubName(), pStub->StubID());
    // Put back before Disconnect: its change from RUNNING then finds the stub in the hand-shaken
    // set, because the running entry belongs to the other stub, and queues it as dead or
    // reconnects it.
    m_kHandshaken.PushBack(pStub);
    pStub->Disconnect(0, 0.0f, true);
}
