/*
 * Implements the stub that reaches its peer over one transport link. Each run step first calls the
 * base class step. It then flushes the link, either when the flush timer runs out or on every step
 * of the accepting and connect-wait states. _RecvMsg reads headers in a loop and hands each
 * message to _RecvOne. That builds the message into this stub's queue or a virtual stub's queue,
 * or passes it to the router; the virtual stub manager is found through the standard manager that
 * SetStubManager caches. Virtual stubs carried here are kept in a map under ids from a rotating
 * allocator, and each one holds its id so it can be found again.
 */
#include "Distributed/TDsStdStub.h"

#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouterInterface.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsVirStub.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Network/TNwLastError.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <cstdint>

TDsStdStub::TDsStdStub() {}

TDsStdStub::~TDsStdStub()
{
    // The link goes back to the layer that made it, or to the process-wide layer when it names
    // none; the stub does not delete it itself.
    if (m_pLink)
    {
        TDsTransportLayer* pLayer = m_pLink->GetTransportLayer();
        (pLayer ? pLayer : TDsTransportLayer::Instance())->RecycleLink(m_pLink);
        m_pLink = nullptr;
    }
    // Each pass removes the current first entry through RemoveVirStub, which also clears that
    // virtual stub's carrier, instead of iterating a map that shrinks under the loop.
    while (!m_kVirStubs.IsEmpty())
        RemoveVirStub(m_kVirStubs.GetStorage().begin()->second);
}

bool TDsStdStub::SendMsg(TDsMsg* pMsg, bool bGuaranteed)
{
    if (StubState() == TDsBase::TDS_SERVICE_DISCONNECTED)
        return false;
    // While running, a lost link starts a disconnect. While still connecting, the link is expected
    // to be down, so only false is returned.
    if (!IsLinkConnected())
    {
        if (StubState() != TDsBase::TDS_SERVICE_CONNECTING)
            Disconnect(0, 0.0f, true);
        return false;
    }
    // On the receiving side a nonzero stub type sends the message to _Forward, so clearing it here
    // keeps the peer from routing the message onward.
    if (pMsg->GetVirAddress().GetStubType() == GetStubType())
        pMsg->GetVirAddress().ClearStub();
    return m_pLink->SendMsg(pMsg, bGuaranteed);
}

void TDsStdStub::_FlushWithWarning()
{
    if (!FlushLink())
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "Sending message fail !");
}

void TDsStdStub::_RunRunning(int iTime, float fElapsed)
{
    TDsStub::_RunRunning(iTime, fElapsed);
    // The base step may have disconnected the stub; FlushLink would then return false and log a
    // warning for nothing.
    if (StubState() == TDsBase::TDS_SERVICE_DISCONNECTED)
        return;
    // Frame time accumulates, and with the default interval 0 every running step flushes. Example:
    // interval 0.05 with 0.02 s frames flushes on the third frame (0.06), and the timer restarts
    // at 0, dropping the 0.01 excess.
    m_fFlushTimer += fElapsed;
    if (m_fFlushInterval <= m_fFlushTimer)
    {
        _FlushWithWarning();
        m_fFlushTimer = 0.0f;
    }
}

void TDsStdStub::_RunAccepting(int iTime, float fElapsed)
{
    TDsStub::_RunAccepting(iTime, fElapsed);
    // Handshake traffic is flushed on every accepting step, not on the interval timer.
    if (StubState() == TDsBase::TDS_SERVICE_CONNECTING)
        _FlushWithWarning();
}

void TDsStdStub::_TryToConnect(int iTime, float fElapsed)
{
    TUT_ASSERT(m_pLink);
    // With no remote address the base step is skipped entirely, so the state does not move until
    // AssignLink or the connector's _SetUpStub sets one.
    if (!m_pLink->IsConnectAddrAssigned())
        return;
    TDsStub::_TryToConnect(iTime, fElapsed);
    if (StubState() == TDsBase::TDS_SERVICE_CONNECTING_WAIT)
        _FlushWithWarning();
}

TUtIntTypeIntID TDsStdStub::_MakeInnerID(int)
{
    // The id depends only on the remote address, not on the local id passed in. Example: port 5000
    // and second port 5001 give the second word (5000 << 16) + 5001 = 327685001; the second port
    // is masked to 16 bits first.
    const TDsAddress& kRemote = GetRemoteAddress();
    // Peers compare these bits: unsigned arithmetic, stored as they are.
    const uint32_t uIP = TDsAddress::StringToIP(kRemote.GetIP());
    const uint32_t uPorts = (uint32_t(kRemote.GetPort()) << 16) + uint32_t(kRemote.GetSecondPort() & 0xFFFF);
    return TUtIntTypeIntID(int32_t(uIP), int32_t(uPorts));
}

bool TDsStdStub::_ConnectLink(bool bLinkOption, float fTimeOut)
{
    if (m_pLink == nullptr)
        return false;
    return m_pLink->Connect(true, fTimeOut, bLinkOption, true);
}

void TDsStdStub::_OnLinkConnected()
{
    // Assigning the same link again refreshes its connect and accept addresses from the socket
    // that is now connected.
    AssignLink(m_pLink);
}

void TDsStdStub::_CloseLink(bool bCloseLink)
{
    // With bCloseLink false the socket stays open. The link object is kept either way and is
    // handed back only by the destructor.
    if (bCloseLink && m_pLink)
        m_pLink->Disconnect();
}

void TDsStdStub::SetStubManager(TDsStubManager* pManager)
{
    TDsStub::SetStubManager(pManager);
    // Once per change of manager, never per message.
    m_pStdManager = dynamic_cast<TDsStdStubManager*>(pManager);
}

bool TDsStdStub::IsLinkConnected()
{
    return m_pLink && m_pLink->IsConnected();
}

void TDsStdStub::AssignLink(TDsTransportLayerLink* pLink)
{
    // A null link is logged and any link already held is kept.
    if (pLink == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TDsStdStub::AssignLink() error !",
                  "m_pLink should not be NULL");
        return;
    }
    m_pLink = pLink;
    // Example: a twin link connected to port 7000 with second port 7001, whose socket reports the
    // peer with no second port, gets 7000/7001 back as its connect address.
    TDsAddress kPeer = pLink->GetPeerAddress();
    const int32_t iSecondPort = pLink->GetConnectAddr().GetSecondPort();
    // A twin socket reports no second port; the one connected to stays, or
    // the stub would never pass its connect step again.
    if (pLink->GetProtocol() == TDSLINKPROTOCOL_TWIN &&
        kPeer.GetSecondPort() == TDsAddress::UNASSIGNED_PORT && iSecondPort != TDsAddress::UNASSIGNED_PORT)
        kPeer = TDsAddress(kPeer.GetHost().GetBuffer(), kPeer.GetPort(), iSecondPort);
    // GetRemoteAddress, GetLocalAddress and _MakeInnerID read these two fields, so they follow the
    // socket after each assignment.
    pLink->SetConnectAddr(kPeer);
    pLink->SetAcceptAddr(pLink->GetLocalAddress());
}

void TDsStdStub::SetMsgFactory(TDsSerializableFactory* pFactory)
{
    // The factory is not stored on the stub, so a call made before a link exists is lost.
    if (m_pLink == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "TDsStdStub::SetMsgFactory(), link is null, abort\n");
        return;
    }
    m_pLink->SetMsgFactory(pFactory);
}

bool TDsStdStub::FlushLink()
{
    // A disconnected stub and a down link both give false, which _FlushWithWarning logs as a send
    // failure.
    if (StubState() == TDsBase::TDS_SERVICE_DISCONNECTED || !IsLinkConnected())
        return false;
    return m_pLink->Flush();
}

const TDsAddress& TDsStdStub::GetRemoteAddress() const
{
    return m_pLink ? m_pLink->GetConnectAddr() : TDsAddress::GetNullAddress();
}

const TDsAddress& TDsStdStub::GetLocalAddress() const
{
    return m_pLink ? m_pLink->GetAcceptAddr() : TDsAddress::GetNullAddress();
}

bool TDsStdStub::AddVirStub(TDsVirStub* pVirStub)
{
    TUT_ASSERT(pVirStub);
    // The allocator returns 0 once every id in 1..TDS_MAX_VIR_STUB_REG_ID is in use, so 0 never
    // names a registered virtual stub.
    const int iRegID = m_kVirStubIDs.Allocate();
    if (iRegID == 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsStdStub::AddVirStub() warning !",
                  "stub - %s#%d carries %d virtual stubs already, refused", GetStubName(), StubID(),
                  TDS_MAX_VIR_STUB_REG_ID);
        return false;
    }
    // The virtual stub keeps its id, so RemoveVirStub can find its entry from the stub alone.
    pVirStub->SetCarrier(this, iRegID);
    return m_kVirStubs.Insert(iRegID, pVirStub);
}

void TDsStdStub::RemoveVirStub(TDsVirStub* pVirStub)
{
    TUT_ASSERT(pVirStub);
    const int iRegID = pVirStub->GetCarrierRegID();
    pVirStub->SetCarrier(nullptr, 0);
    // The entry is taken only when it still holds this virtual stub, so a stale id cannot remove a
    // different one registered under it later.
    if (m_kVirStubs.Find(iRegID) == pVirStub)
        m_kVirStubs.Take(iRegID);
}

void TDsStdStub::_RecvMsg()
{
    // A link closed by a failure still gives the messages that arrived
    // before it; the caller then sees the closed link.
    if (m_pLink == nullptr)
    {
        // With no link the stub disconnects instead of waiting for one.
        Disconnect(0, 0.0f, true);
        return;
    }
    // Every path of _RecvOne ends in RecvMsg or FinishRecvMsg, so the next header is read after
    // the current message.
    while (m_pLink->RecvNextMsgHeader())
    {
        _RecvOne();
        // The network error is read and cleared after each message, so a code belongs to the
        // message just handled.
        const int iError = TNwGetLastError();
        TNwSetLastError(0);
        if (iError == 0)
        {
            m_iLastNetError = 0;
        }
        else if (iError != m_iLastNetError)
        {
            m_iLastNetError = iError;
            if (GetStubManager())
            {
                TDsMsgNetErrorMsg kNotice;
                kNotice.m_iErrorCode = iError;
                GetStubManager()->HandleMsg(&kNotice, this);
            }
            return;
        }
    }
    // Reached only when no new error stopped the loop.
    if (PendingMsgCount() > 0)
        ResetTimers(false);
}

void TDsStdStub::_RecvOne()
{
    const TDsVirAddress& kAddr = m_pLink->GetRecvVirAddress();
    // A nonzero stub type is traffic for another stub. Stub type 0 with channel type 0 is for this
    // stub. Otherwise the channel type names a virtual stub manager and the channel id names one
    // of its stubs.
    if (kAddr.GetStubType() != 0)
    {
        _Forward();
        m_pLink->FinishRecvMsg();
        return;
    }
    if (kAddr.GetChannelType() == 0)
    {
        // The manager's factory is looked up for each message. Without a manager there is no
        // factory, so _ConstructInto skips the message and logs a warning.
        _ConstructInto(this, GetStubManager() ? GetStubManager()->GetMsgFactory() : nullptr);
        return;
    }
    // Only a standard manager hosts virtual stub managers; without one the message is dropped as
    // an unknown channel.
    TDsVirStubManager* pVirManager =
        m_pStdManager ? m_pStdManager->FindVirStubManager(kAddr.GetChannelType()) : nullptr;
    if (pVirManager == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsStdStub::_RecvMsgFilter() warning !!",
                  "Can't find the VirChannel connection type(%d), so filter this msg",
                  kAddr.GetChannelType());
        m_pLink->FinishRecvMsg();
        return;
    }
    TDsStub* pVirStub = pVirManager->FindStubByLocalID(kAddr.GetChannelID());
    if (pVirStub == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsStdStub::_RecvMsg() warning !!",
                  "Can't find the VirStub RegID(%d)", kAddr.GetChannelID());
        m_pLink->FinishRecvMsg();
        return;
    }
    _ConstructInto(pVirStub, pVirManager->GetMsgFactory());
}

void TDsStdStub::_ConstructInto(TDsStub* pTarget, TDsSerializableFactory* pFactory)
{
    TDsMsg* pMsg = nullptr;
    if (pFactory)
    {
        bool bError = false;
        pMsg = m_pLink->RecvMsg(pFactory, true, bError);
    }
    else
    {
        m_pLink->FinishRecvMsg();
    }
    if (pMsg == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsStdStub::_RecvMsg",
                  "stub - %s#%d ConstructMsg fail!", pTarget->GetStubName(), pTarget->StubID());
        return;
    }
    // The queued message keeps no virtual address from the wire.
    pMsg->GetVirAddress().Reset();
    // The target stub takes ownership of the built message.
    pTarget->PushMsg(std::unique_ptr<TDsMsg>(pMsg));
}

void TDsStdStub::_Forward()
{
    TDsRouterInterface* pRouter = GetStubManager() ? GetStubManager()->GetRouterSystem() : nullptr;
    if (pRouter == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "",
                  "stub - %s#%d receive a route message but there's no router system to route !",
                  GetStubName(), StubID());
        return;
    }
    // Only a relay passes traffic on: a peer must not make us forward for it.
    if (!pRouter->IsRelayMode())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "",
                  "stub - %s#%d receive a message for stub %s but this application relays nothing, dropped",
                  GetStubName(), StubID(), m_pLink->GetRecvVirAddress().ToString().GetBuffer());
        return;
    }
    // Only a standard stub has a link to forward onto; its stub type goes along with the message.
    TDsStub* pTarget = pRouter->GetRouteStub(m_pLink->GetRecvVirAddress());
    TDsStdStub* pStdTarget =
        pTarget && pTarget->ClsType() == TDS_STUB_CLS_TYPE_STD ? static_cast<TDsStdStub*>(pTarget) : nullptr;
    // The short-circuit keeps ForwardRecvMsg from running without a target link. Every failure
    // ends in the same log line, and _RecvOne then finishes the received message.
    if (pStdTarget == nullptr || pStdTarget->GetLink() == nullptr ||
        !m_pLink->ForwardRecvMsg(pStdTarget->GetLink(), pStdTarget->GetStubType()))
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Route message fail\n");
}
