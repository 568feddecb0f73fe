/*
 * Runs virtual stubs that ride on a standard stub, their carrier. _SendVirMsg swaps the peer's
 * address onto each message sent through the carrier. A connecting stub sends TDsMsgVirStubConnect
 * with its own address and waits for TDsMsgVirStubAcceptConnect. The accepting side's listener
 * stub, local id TDS_MIN_STUB_REG_ID, queues the requests. The acceptor manager pops one request
 * per pass, creates a stub for it and records it in m_kAccepted under the requester's address.
 * Route removals reported to the manager disconnect every stub whose peer matches. A carrier is
 * found through the router system, from the route added for the peer's address.
 */
#include "Distributed/TDsVirStub.h"

#include "Distributed/TDsBase.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouteIdentifyInfo.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStdStubManager.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <cstdint>

namespace
{
TDsRouterSystem* RouterOf(const TDsStubManager* pManager)
{
    // Null without a manager, and null when the manager's router system is not a TDsRouterSystem.
    return pManager ? dynamic_cast<TDsRouterSystem*>(pManager->GetRouterSystem()) : nullptr;
}
} // namespace

// ---------------------------------------------------------------- stub

TDsVirStub::~TDsVirStub()
{
    // The stub is detached from its carrier first. An accepted address with a non-zero stub type
    // means the stub may still own an entry in the acceptor's map; RemoveAcceptedStub only takes
    // the entry if it is this stub's.
    if (m_pCarrier)
        m_pCarrier->RemoveVirStub(this);
    if (m_AcceptedAddr.GetStubType() != 0 && GetStubManager())
        if (TDsAcceptorVirStubManager* pAcceptor = dynamic_cast<TDsAcceptorVirStubManager*>(GetStubManager()))
            pAcceptor->RemoveAcceptedStub(m_AcceptedAddr, this);
}

TDsVirStubManager* TDsVirStub::GetVirStubManager() const
{
    // Null when the stub's manager is not a virtual stub manager.
    return dynamic_cast<TDsVirStubManager*>(GetStubManager());
}

bool TDsVirStub::SendMsg(TDsMsg* pMsg, bool bGuaranteed)
{
    // Ordinary sends are refused until the virtual link is up. The hand-shake messages go through
    // _SendVirMsg directly, which bypasses this check.
    if (!m_bVirLink)
        return false;
    return _SendVirMsg(pMsg, bGuaranteed);
}

bool TDsVirStub::_SendVirMsg(TDsMsg* pMsg, bool bGuaranteed)
{
    // Without a carrier nothing can be sent; otherwise the answer is the carrier's SendMsg answer.
    if (m_pCarrier == nullptr)
        return false;
    // The peer's address goes out on the message, but the message keeps its
    // own: one object sent next through a stub of another type would go out
    // addressed to this peer.
    const TDsVirAddress kOwn = pMsg->GetVirAddress();
    pMsg->SetVirAddress(m_PeerAddr);
    const bool bSent = m_pCarrier->SendMsg(pMsg, bGuaranteed);
    pMsg->SetVirAddress(kOwn);
    return bSent;
}

// Packs the peer's local id above this stub's local id in the type word and leaves the id word 0.
// Example: peer local id 3 and own local id 5 give (3 << TDS_MAX_STUB_REG_ID_LEN) + 5.
TUtIntTypeIntID TDsVirStub::_MakeInnerID(int iLocalID)
{
    // Peer local ids above 32767 would overflow a signed shift.
    const uint32_t uType = (uint32_t(iLocalID) << TDS_MAX_STUB_REG_ID_LEN) + uint32_t(GetLocalID());
    return TUtIntTypeIntID(int32_t(uType), 0);
}

void TDsVirStub::_RecvMsg()
{
    // The carrier has queued them already.
    if (PendingMsgCount() > 0)
        ResetTimers(false);
}

bool TDsVirStub::_ConnectLink(bool, float)
{
    // The own address is built only after a carrier is attached; until then no request can go out.
    if (!m_OwnAddr.IsAssigned(true))
        return false;
    TDsMsgVirStubConnect kConnect;
    kConnect.m_VirAddr = m_OwnAddr;
    return _SendVirMsg(&kConnect, true);
}

void TDsVirStub::_CloseLink(bool bCloseLink)
{
    // The peer is told only when asked to. The link flag drops either way.
    if (bCloseLink)
    {
        TDsMsgStubDisconnect kDisconnect;
        _SendVirMsg(&kDisconnect, true);
    }
    m_bVirLink = false;
    // The peer's channel id goes back to TDS_MIN_STUB_REG_ID, the acceptor's listener, so a
    // reconnect asks the listener again.
    m_PeerAddr.SetChannel(m_PeerAddr.GetChannelType(), TDS_MIN_STUB_REG_ID);
}

bool TDsVirStub::AttachStdStub()
{
    TDsRouterSystem* pRouter = RouterOf(GetStubManager());
    if (pRouter == nullptr)
        return false;
    // The route added for the peer's address leads to an interface stub. Only a standard stub can
    // carry virtual stubs.
    TDsStub* pInterface = pRouter->FindRouteInterface(TDsRouteIdentifyInfo(m_PeerAddr));
    if (pInterface == nullptr || pInterface->ClsType() != TDS_STUB_CLS_TYPE_STD)
        return false;
    // The stub leaves its old carrier before joining the new one, so it is never on two carriers
    // at once.
    if (m_pCarrier)
        m_pCarrier->RemoveVirStub(this);
    return static_cast<TDsStdStub*>(pInterface)->AddVirStub(this);
}

bool TDsVirStub::_IsCarrierConnected() const
{
    // The carrier must have both its service state and its link connected.
    return m_pCarrier && m_pCarrier->StubState() >= TDsBase::TDS_SERVICE_CONNECTED &&
           m_pCarrier->IsLinkConnected();
}

void TDsVirStub::_BuildOwnAddress()
{
    TDsVirStubManager* pManager = GetVirStubManager();
    // The own address is the one the peer uses to reach this stub: the carrier's remote stub type
    // and inner id, the manager's registration id as channel type, and this stub's local id as
    // channel id. It needs m_pCarrier, so it runs only after an attach.
    m_OwnAddr = TDsVirAddress(m_pCarrier->GetRemoteStubType(), m_pCarrier->StubInnerID());
    m_OwnAddr.SetChannel(pManager ? pManager->GetRegID() : 0, GetLocalID());
}

bool TDsVirStub::_AttachCarrier(bool& bAttached)
{
    // bAttached is true only on the call that first attaches. When a carrier is already attached,
    // or no route exists yet, the call answers true with bAttached false.
    bAttached = m_pCarrier == nullptr && AttachStdStub();
    if (!bAttached)
        return true;
    if (!_IsCarrierConnected())
    {
        // The call answers false only here, after the stub has been disconnected because its new
        // carrier is not yet connected.
        Disconnect(0, 0.0f, true);
        return false;
    }
    _BuildOwnAddress();
    return true;
}

void TDsVirStub::_TryToConnect(int iTime, float fElapsed)
{
    bool bAttached = false;
    if (!_AttachCarrier(bAttached))
        return;
    // Messages queued before the accept are dropped. The loop stops at the accept, which leaves
    // later messages for the running state.
    while (!m_bVirLink)
    {
        std::unique_ptr<TDsMsg> pMsg = PopMsg();
        if (pMsg == nullptr)
            break;
        if (pMsg->GetID() == ID_OF_TDsMsgVirStubAcceptConnect)
        {
            // m_PeerAddr2 keeps the address the request went to, because the accept replaces it
            // with the acceptor's inner-id address. _OnRoutableStubChanged uses it when a route is
            // removed by the other form.
            m_PeerAddr2 = m_PeerAddr;
            m_PeerAddr = static_cast<TDsMsgVirStubAcceptConnect*>(pMsg.get())->m_VirAddr;
            m_bVirLink = true;
        }
    }
    TDsStub::_TryToConnect(iTime, fElapsed);
}

void TDsVirStub::_RunAccepting(int iTime, float fElapsed)
{
    bool bAttached = false;
    if (!_AttachCarrier(bAttached))
        return;
    // Only the call that first attaches raises the link and sends the accept with the own address.
    // Later passes skip this.
    if (bAttached)
    {
        m_bVirLink = true;
        TDsMsgVirStubAcceptConnect kAccept;
        kAccept.m_VirAddr = m_OwnAddr;
        _SendVirMsg(&kAccept, true);
    }
    if (m_pCarrier == nullptr)
    {
        // A request whose sender no route leads to must not keep its stub for ever.
        m_fAttachWait += fElapsed;
        // The wait grows by each pass's elapsed time. Example: a 10 s timeout and 0.5 s per pass
        // disconnect after 20 passes without a route.
        if (IsHandshakeTimeoutEnabled() && GetHandshakeTimeout() <= m_fAttachWait)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TDsVirStub::_RunAccepting()",
                      "No route to the peer %s !", m_PeerAddr.ToString().GetBuffer());
            Disconnect(2, 0.0f, true);
        }
        return;
    }
    // The base accepting step runs only once the link is up.
    if (m_bVirLink)
        TDsStub::_RunAccepting(iTime, fElapsed);
}

void TDsVirStub::_RunRunning(int iTime, float fElapsed)
{
    // The stub tries to re-attach when it has no carrier. A carrier that is unreachable or not
    // connected ends the stub, after its queued messages have been handled.
    if ((m_pCarrier == nullptr && !AttachStdStub()) || !_IsCarrierConnected())
    {
        DisconnectAfterQueued(7);
        return;
    }
    TDsStub::_RunRunning(iTime, fElapsed);
}

void TDsVirStub::DisconnectAfterQueued(int iReason)
{
    // A peer's last messages and the loss (its route removed by the relay,
    // or the carrier's link closed) may arrive in one step; a standard stub
    // handles what arrived before its link closed the same way.
    const int iState = StubState();
    // Only connected or running stubs handle their queued messages; stubs in other states are
    // disconnected at once.
    if (iState == TDsBase::TDS_SERVICE_CONNECTED || iState == TDsBase::TDS_SERVICE_RUNNING)
        _RunRunningMsgs();
    Disconnect(iReason, 0.0f, false);
}

void TDsVirStub::_AddRouteToPeer()
{
    TDsVirStubManager* pManager = GetVirStubManager();
    TDsRouterSystem* pRouter = RouterOf(pManager);
    // The route for the peer's address goes through the standard stub manager, so AttachStdStub
    // can find a carrier later. Without a router or a standard manager no route is added.
    if (pRouter && pManager->GetStdStubManager())
        pRouter->AddRoute(TDsRouteIdentifyInfo(m_PeerAddr), pManager->GetStdStubManager(), nullptr);
}

void TDsVirStub::InitConnect(const TDsVirAddress& target, const TDsConnectOptions& kOptions)
{
    m_PeerAddr = target;
    m_PeerAddr.SetChannel(target.GetChannelType(), TDS_MIN_STUB_REG_ID);
    SetConnectOptions(kOptions);
    _AddRouteToPeer();
}

void TDsVirStub::InitAccept(const TDsVirAddress& peer, TDsVirStub* pListener)
{
    if (pListener == nullptr)
        TUtAssert("pAcceptedVirStub");
    m_PeerAddr = peer;
    // The stub is recorded under the requester's own address, so PopConnectRequest drops repeated
    // requests from a peer that already has a stub.
    if (TDsAcceptorVirStubManager* pAcceptor = dynamic_cast<TDsAcceptorVirStubManager*>(GetStubManager()))
        pAcceptor->InsertAcceptedStub(peer, this);
    _AddRouteToPeer();
}

bool TDsVirStub::PopConnectRequest(TDsVirAddress& addrOut)
{
    TDsAcceptorVirStubManager* pAcceptor = dynamic_cast<TDsAcceptorVirStubManager*>(GetStubManager());
    // The queue is drained until the first acceptable request, and the answer is false when the
    // queue runs empty. Other message kinds are logged and dropped.
    while (std::unique_ptr<TDsMsg> pMsg = PopMsg())
    {
        if (pMsg->GetID() != ID_OF_TDsMsgVirStubConnect)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "Unhandle Message", "%s",
                      pMsg->GetClassName());
            continue;
        }
        const TDsVirAddress kAddr = static_cast<TDsMsgVirStubConnect*>(pMsg.get())->m_VirAddr;
        // A stub for an address that names no stub could never answer.
        if (!kAddr.IsAssigned(true))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsVirStub::PopConnectRequest()",
                      "A connect request without a complete address (%s), dropped",
                      kAddr.ToString().GetBuffer());
            continue;
        }
        // A request from a peer that already has an accepted stub is dropped silently; the lookup
        // needs an exact key.
        if (pAcceptor && pAcceptor->FindAcceptedStub(kAddr))
            continue;
        addrOut = kAddr;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- managers

TDsVirStubManager::TDsVirStubManager(TDsMsgHandler* pMsgReceiver, int iStubManagerType)
    : TDsStubManager(nullptr, pMsgReceiver, 0, iStubManagerType, TDS_SM_CLS_TYPE_VIR)
{
}

TDsVirStubManager::~TDsVirStubManager()
{
    // The manager leaves its host, so no more messages are handed to it.
    if (m_pHost)
        m_pHost->UnregisterVirStubManager(this);
}

TDsVirStub* TDsVirStubManager::CreateStub()
{
    TDsStub* pStub = _NewStub();
    TDsVirStub* pVirStub = dynamic_cast<TDsVirStub*>(pStub);
    // When _NewStub gives null, the answer is null with nothing to delete.
    if (pStub && (pVirStub == nullptr || pStub->GetStubManager() != this))
    {
        // Not ours to run: refused by AddStub, or not a virtual stub.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsVirStubManager::CreateStub() warning !",
                  "stub - %s could not be registered", pStub->GetStubName());
        delete pStub;
        return nullptr;
    }
    return pVirStub;
}

TDsVirStub* TDsVirStubManager::FindStubByVirAddr(const TDsVirAddress& addr)
{
    // The static_cast relies on the manager holding only virtual stubs, which CreateStub enforces.
    for (TDsStub* pStub : GetStubsByState())
    {
        TDsVirStub* pVirStub = static_cast<TDsVirStub*>(pStub);
        // The first stub whose peer matches is returned, with the channel id ignored.
        if (pVirStub->GetPeerAddress().Equal(addr, false))
            return pVirStub;
    }
    return nullptr;
}

int TDsVirStubManager::CountStubsByVirAddr(const TDsVirAddress& addr)
{
    bool bRunning = false, bHandshaken = false, bConnecting = false;
    for (TDsStub* pStub : GetStubsByState())
    {
        if (!static_cast<TDsVirStub*>(pStub)->GetPeerAddress().Equal(addr, false))
            continue;
        if (IsConnecting(pStub))
            bConnecting = true;
        else if (IsHandshaken(pStub))
            bHandshaken = true;
        else
            bRunning = true;
    }
    // Categories are counted, not stubs, so the result is 0..3. Example: two connecting stubs and
    // one running stub give 2.
    return int(bRunning) + int(bHandshaken) + int(bConnecting);
}

void TDsVirStubManager::_OnRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind)
{
    if (iChangeKind != TDsRouterSystem::ROUTE_CHANGE_REMOVED)
        return;
    // An acceptor's peers carry requester addresses built with an inner id, so only inner-id
    // identities can match them.
    if (GetStubManagerType() == TDS_SM_TYPE_ACCEPTOR && !kIdentity.UseInner())
        return;
    for (TDsStub* pStub : GetStubsByLocalID())
    {
        TDsVirStub* pVirStub = static_cast<TDsVirStub*>(pStub);
        const TDsVirAddress* pAddr = &pVirStub->GetPeerAddress();
        // Stubs of other types may follow: the walk goes on past them.
        if (!pAddr->IsAssigned(false) || pAddr->GetStubType() != kIdentity.GetStubType())
            continue;
        // After an accept, a connector's peer address holds the acceptor's inner id, while
        // m_PeerAddr2 keeps the stub-id address it first connected to. A removal of that stub-id
        // route is matched through the second address.
        if (pAddr->IsUseInnerID() != kIdentity.UseInner())
        {
            pAddr = &pVirStub->GetPeerAddress2();
            if (!pAddr->IsAssigned(false))
            {
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                          "TDsVirStubManager::_OnRoutableStubChanged() error !",
                          "VirStub's peer addr: %s, peer addr2: %s, route identity info: %s",
                          pVirStub->GetPeerAddress().ToString().GetBuffer(), pAddr->ToString().GetBuffer(),
                          kIdentity.ToString().GetBuffer());
                continue;
            }
            if (pAddr->IsUseInnerID() != kIdentity.UseInner() ||
                pAddr->GetStubType() != kIdentity.GetStubType())
                continue;
        }
        const bool bMatch = pAddr->IsUseInnerID() ? pAddr->GetInnerID() == kIdentity.GetInnerID()
                                                  : pAddr->GetStubID() == kIdentity.GetStubID();
        if (bMatch)
            pVirStub->DisconnectAfterQueued(6);
    }
}

TDsConnectorVirStubManager::TDsConnectorVirStubManager(TDsMsgHandler* pMsgReceiver)
    : TDsVirStubManager(pMsgReceiver, TDS_SM_TYPE_CONNECTOR)
{
}

void TDsConnectorVirStubManager::RunConnecting(int iTime, float fElapsed)
{
    // Each connecting stub runs _TryToConnect.
    _RunConnectingSet(&TDsStub::_TryToConnect, iTime, fElapsed);
}

TDsVirStub* TDsConnectorVirStubManager::Connect(const TDsVirAddress& target, TDsStdStubManager* pHost,
                                                const TDsConnectOptions& kOptions, TDsStubChoice eStub)
{
    if (pHost == nullptr)
        TUtAssert("pStdStubManager");
    // The host registration happens on every call, always under channel type 0.
    pHost->RegisterVirStubManager(0, this);
    // NEW always creates a stub. Other choices reuse a stub whose peer matches the target, with
    // the channel id ignored.
    TDsVirStub* pStub = eStub == TDsStubChoice::NEW ? nullptr : FindStubByVirAddr(target);
    const bool bExisting = pStub != nullptr;
    if (!bExisting)
        pStub = CreateStub();
    if (pStub == nullptr)
        return nullptr;
    pStub->InitConnect(target, kOptions);
    // Only a reused stub with REUSE_DISCONNECTED passes true.
    pStub->Connect(bExisting && eStub == TDsStubChoice::REUSE_DISCONNECTED);
    return pStub;
}

TDsAcceptorVirStubManager::TDsAcceptorVirStubManager(TDsMsgHandler* pMsgReceiver)
    : TDsVirStubManager(pMsgReceiver, TDS_SM_TYPE_ACCEPTOR)
{
}

void TDsAcceptorVirStubManager::RunConnecting(int iTime, float fElapsed)
{
    // At most one new request is accepted per pass, before the accepting stubs run.
    _AcceptStubs();
    _RunConnectingSet(&TDsStub::_RunAccepting, iTime, fElapsed);
}

void TDsAcceptorVirStubManager::_AcceptStubs()
{
    // Listen must have created the listener; until then every request waits.
    if (m_pAcceptListener == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "TDsAcceptorVirStubManager::_AcceptStubs, m_pAcceptListener is NULL ..\n");
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Please restart your program, or check your config \n");
        return;
    }
    TDsVirAddress kAddr;
    if (!m_pAcceptListener->PopConnectRequest(kAddr))
        return;
    TDsVirStub* pStub = CreateStub();
    if (pStub == nullptr)
        return;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
              "A virtual stub has being connected...Type:%d, ID:%d", kAddr.GetStubType(), kAddr.GetStubID());
    pStub->InitAccept(kAddr, m_pAcceptListener);
    pStub->Connect(false);
}

bool TDsAcceptorVirStubManager::Listen(const TDsVirAddress& addr, TDsStdStubManager* pHost, bool bForce)
{
    if (pHost == nullptr)
        TUtAssert("pStdStubManager");
    pHost->RegisterVirStubManager(addr.GetChannelType(), this);
    // A listener on the same address, with the channel id ignored, is kept unless bForce is set.
    // The host registration above is still refreshed.
    if (!bForce && m_pAcceptListener && m_ListenAddr.Equal(addr, false))
        return true;
    // The listener must be local id 1: every stub goes, the dead ones too.
    m_kAccepted.RemoveAll();
    // The map is emptied before the stubs go, so the stubs' destructors find no entries to take.
    DeleteAllStubs();
    m_pAcceptListener = nullptr;
    m_ListenAddr = addr;
    m_ListenAddr.SetChannel(addr.GetChannelType(), TDS_MIN_STUB_REG_ID);
    m_pAcceptListener = CreateStub();
    if (m_pAcceptListener == nullptr || m_pAcceptListener->GetLocalID() != TDS_MIN_STUB_REG_ID)
        TUtAssert("m_pAcceptListener->StubRegID() == TDS_MIN_STUB_REG_ID");
    m_pAcceptListener->SetOwnAddress(m_ListenAddr);
    return true;
}

void TDsAcceptorVirStubManager::InsertAcceptedStub(const TDsVirAddress& addr, TDsVirStub* pVirStub)
{
    if (pVirStub == nullptr)
        TUtAssert("pVirStub");
    if (TDsVirStub* pOld = m_kAccepted.Find(addr))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "Accepted virtual stub %s replaced",
                  addr.ToString().GetBuffer());
        // Clearing the replaced stub's accepted address keeps its destructor from touching the new
        // entry.
        pOld->SetAcceptedAddress(TDsVirAddress());
    }
    pVirStub->SetAcceptedAddress(addr);
    m_kAccepted.Insert(addr, pVirStub);
}

bool TDsAcceptorVirStubManager::RemoveAcceptedStub(const TDsVirAddress& addrIn, TDsVirStub* pVirStub)
{
    // The address may be the stub's own, cleared below.
    const TDsVirAddress addr = addrIn;
    if (pVirStub == nullptr)
        TUtAssert("pVirStub");
    pVirStub->SetAcceptedAddress(TDsVirAddress());
    // Only the stub's own entry: a replacement under the address stays.
    if (m_kAccepted.Find(addr) != pVirStub)
        return false;
    // The answer is true only when the entry was this stub's and Take handed it back.
    return m_kAccepted.Take(addr) != nullptr;
}
