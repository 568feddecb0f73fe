/*
 * Runs one end of a peer connection through its states, with SetState reporting every change to
 * the manager so the manager can move the stub between its sets. Connect arms a disconnected stub,
 * and _TryToConnect or _RunAccepting then drive the transport and the hand-shake in each run step.
 * OnConnectChecking settles the hand-shake, and _OnHandshakeDone reports the stub as connected.
 * From then on _RunRunning enforces the time-outs and the keep-alive ping. Received messages pass
 * through m_kRecvMsgs: _RecvMsg fills it, and the hand-shake or running loop drains it, handing
 * what the stub does not consume to the manager's HandleMsg.
 */
#include "Distributed/TDsStub.h"

#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouterInterface.h"
#include "Distributed/TDsStubManager.h"
#include "Network/TDsTransportLayer.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

TDsStub::TDsStub() {}

// The assert requires the stub to be disconnected before deletion. _OnStubDestroyed then purges it
// from every set, the router tables and the local map, so no set keeps a pointer to freed memory.
TDsStub::~TDsStub()
{
    TUT_ASSERT(StubState() == TDsBase::TDS_SERVICE_DISCONNECTED);
    if (m_pStubManager)
    {
        m_pStubManager->_OnStubDestroyed(this);
    }
}

void TDsStub::SetStubID(int iID)
{
    // The id is set once; the same value again is accepted. Example: 0 to 7 passes, 7 to 7 passes,
    // 7 to 9 asserts.
    TUT_ASSERT(_m_iStubID == 0 || _m_iStubID == iID);
    TUT_ASSERT(iID);
    _m_iStubID = iID;
    // A stub id is expected only after the hand-shake has stored an inner id, so the router is
    // told when both are known.
    TUT_ASSERT(!StubInnerID().IsNull());
    if (TDsRouterInterface* pRouter = m_pStubManager ? m_pStubManager->GetRouterSystem() : nullptr)
        pRouter->OnStubIDSet(this);
}

void TDsStub::SetState(int iState)
{
    // Running without a stub id is refused because the manager keys its running map by stub id.
    TUT_ASSERT(_m_iStubID || iState != TDsBase::TDS_SERVICE_RUNNING);
    // The old state is captured before the write so the manager sees both ends of the change; it
    // ignores a change to the same state.
    const int iOld = m_iState;
    m_iState = iState;
    if (m_pStubManager)
        m_pStubManager->_OnStubStateChanged(this, iOld, iState);
}

void TDsStub::Connect(bool bDisconnectFirst)
{
    TUT_ASSERT(GetStubManager());
    if (bDisconnectFirst)
        Disconnect(0, 0.0f, true);
    // Disconnect can already have restarted the stub through the manager's reconnect, which leaves
    // it connecting; any state other than disconnected returns here.
    if (m_iState != TDsBase::TDS_SERVICE_DISCONNECTED)
        return;
    SetState(TDsBase::TDS_SERVICE_CONNECTING);
    // The first transport attempt comes with the next run step.
    m_fReconnectTimer = m_fReconnectInterval;
}

void TDsStub::Disconnect(int iReason, float fDelay, bool bCloseLink)
{
    // Nothing else changes here. _RunRunning counts m_fDisconnectDelayTimer up each step and
    // disconnects with reason 4 once it reaches the delay.
    if (fDelay > 0.0f)
    {
        m_fDisconnectDelay = fDelay;
        m_fDisconnectDelayTimer = 0.0f;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Disconnect function called with a delay time %.2fs! stub name:%s(%d,%d), reason:%s",
                  double(fDelay), GetStubName(), GetStubType(), StubID(), GetDisconnectReasonName(iReason));
        return;
    }
    // A repeated call on a disconnected stub does nothing, with no notice and no log line.
    if (m_iState == TDsBase::TDS_SERVICE_DISCONNECTED)
        return;
    const int iOld = m_iState;
    // Only a stub past the hand-shake has its link closed and the disconnected notice sent; a
    // connecting stub just drops to disconnected.
    const bool bWasConnected = iOld == TDsBase::TDS_SERVICE_CONNECTED || iOld == TDsBase::TDS_SERVICE_RUNNING;
    if (bWasConnected)
        _CloseLink(bCloseLink);
    // The manager reacts inside SetState: it takes the stub out of its set and either queues it as
    // dead or calls Connect again. So the stub may already be connecting when the notice below is
    // handled.
    SetState(TDsBase::TDS_SERVICE_DISCONNECTED);
    if (m_pStubManager)
    {
        if (bWasConnected)
        {
            TDsMsgStubDisconnected kNotice;
            kNotice.m_iReason = iReason;
            m_pStubManager->HandleMsg(&kNotice, this);
        }
        // The handler may have removed the stub from its manager.
        if (m_pStubManager)
            m_pStubManager->ClearStubInnerID(this);
    }
    // Clears any armed delay, so a stale delay cannot fire after the stub connects again.
    CancelDelayedDisconnect();
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
              "Disconnect function called ! stub name:%s(%d,%d), reason:%s", GetStubName(), GetStubType(),
              StubID(), GetDisconnectReasonName(iReason));
}

void TDsStub::PushMsg(std::unique_ptr<TDsMsg> pMsg)
{
    TUT_ASSERT(pMsg);
    m_kRecvMsgs.push_back(std::move(pMsg));
}

std::unique_ptr<TDsMsg> TDsStub::PopMsg()
{
    // An empty queue yields null, which ends both draining loops.
    if (m_kRecvMsgs.empty())
        return nullptr;
    std::unique_ptr<TDsMsg> pMsg = std::move(m_kRecvMsgs.front());
    m_kRecvMsgs.pop_front();
    return pMsg;
}

void TDsStub::ResetTimers(bool bAlsoPing)
{
    m_fConnectionTimer = 0.0f;
    if (bAlsoPing)
        m_fPingTimer = 0.0f;
}

void TDsStub::CancelDelayedDisconnect()
{
    // A negative delay marks it unarmed; _RunRunning checks it only when it is above 0.
    m_fDisconnectDelay = -1.0f;
    m_fDisconnectDelayTimer = 0.0f;
}

void TDsStub::SetConnectOptions(const TDsConnectOptions& kOptions)
{
    SetReconnect(kOptions.bReconnect);
    SetRetryConnect(kOptions.bRetryConnect);
    SetLinkOption(kOptions.bLinkOption);
    // Without a manager only the three flags change; the hand-shake time-out keeps its current
    // values.
    if (m_pStubManager == nullptr)
        return;
    SetHandshakeTimeout(m_pStubManager->GetHandshakeTimeout());
    EnableHandshakeTimeout(m_pStubManager->IsHandshakeTimeoutEnabled());
}

void TDsStub::EnableHandshakeTimeout(bool bEnable)
{
    // -1 marks the timer as disabled. Enabling restarts it at 0 only when it was disabled, so a
    // timer already counting keeps its value.
    if (!bEnable)
        m_fHandshakeTimer = -1.0f;
    else if (m_fHandshakeTimer < 0.0f)
        m_fHandshakeTimer = 0.0f;
}

void TDsStub::_TryToConnect(int iTime, float fElapsed)
{
    // A disabled timer (-1) never grows, so with a positive time-out the check below cannot fire.
    // Example: with a time-out of 1200 and enabled, the timer passes 1200 after about 1200 s of
    // connecting, and the stub disconnects with reason 2.
    if (m_fHandshakeTimer > -0.1f)
        m_fHandshakeTimer += fElapsed;
    if (m_fHandshakeTimeout <= m_fHandshakeTimer)
    {
        Disconnect(2, 0.0f, true);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TDsStub::_TryToConnect()",
                  "Connecting timeout !");
        // Zeroed so a stub that the manager reconnects starts its next round with a fresh count.
        m_fHandshakeTimer = 0.0f;
        return;
    }
    if (!IsLinkConnected())
    {
        // This also covers a link lost during CONNECTING_WAIT; the manager keeps such a stub in
        // its connecting set. From CONNECTING it is a same-state change, which the manager
        // ignores.
        SetState(TDsBase::TDS_SERVICE_CONNECTING);
        // After a successful attempt with retry off, the timer parks at -1. It then stops growing
        // and blocks further attempts; with retry on it restarts at 0, so a link that drops is
        // retried one interval later.
        if (m_fReconnectTimer > -0.1f)
            m_fReconnectTimer += fElapsed;
        // A refused attempt keeps the timer, so the next step tries again.
        if (m_fReconnectInterval <= m_fReconnectTimer && _ConnectLink(m_bLinkOption, kConnectLinkTimeout))
            m_fReconnectTimer = m_bRetryConnect ? 0.0f : -1.0f;
        return;
    }
    // This is the first step with the link up: the stub moves to waiting and sends its checking
    // message with its stub type, the manager's connection type and its local id.
    if (m_iState == TDsBase::TDS_SERVICE_CONNECTING)
    {
        SetState(TDsBase::TDS_SERVICE_CONNECTING_WAIT);
        _OnLinkConnected();
        TDsMsgStubConnectChecking kChecking;
        kChecking.m_iStubType = GetStubType();
        kChecking.m_iConnectionType = m_pStubManager ? m_pStubManager->GetConnectionType() : 0;
        // The peer turns this local id into the inner id through _MakeInnerID.
        kChecking.m_iLocalID = m_iLocalID;
        // A peer that does not answer is covered by the hand-shake time-out.
        SendMsg(&kChecking, true);
        return;
    }
    if (m_iState == TDsBase::TDS_SERVICE_CONNECTING_WAIT)
    {
        _RecvMsg();
        OnConnectChecking();
    }
}

void TDsStub::_RunAccepting(int iTime, float fElapsed)
{
    // Without a link there is nothing to hand-shake over, so the accepting stub is disconnected
    // with reason 0.
    if (!IsLinkConnected())
    {
        Disconnect(0, 0.0f, true);
        return;
    }
    if (m_fHandshakeTimer > -0.1f)
        m_fHandshakeTimer += fElapsed;
    if (m_fHandshakeTimeout <= m_fHandshakeTimer)
    {
        Disconnect(2, 0.0f, true);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TDsStub::_RunAccepting()",
                  "Waiting stub checking timeout !");
        // Unlike _TryToConnect, the timer is not zeroed here.
        return;
    }
    _RecvMsg();
    OnConnectChecking();
}

void TDsStub::OnConnectChecking()
{
    // Any Disconnect or _OnHandshakeDone changes m_iState and ends the loop, so at most one
    // hand-shake message is acted on per call.
    const int iState = m_iState;
    // What follows the hand-shake message waits for the running step.
    while (m_iState == iState)
    {
        std::unique_ptr<TDsMsg> pMsg = PopMsg();
        if (pMsg == nullptr)
            break;
        // Without a manager there is no connection type or inner-id map to check against, so the
        // stub disconnects.
        TDsStubManager* pManager = m_pStubManager;
        if (pManager == nullptr)
        {
            Disconnect(0, 0.0f, true);
            break;
        }
        switch (pMsg->GetID())
        {
        case ID_OF_TDsMsgStubConnectChecking:
        {
            const TDsMsgStubConnectChecking& kChecking = *static_cast<TDsMsgStubConnectChecking*>(pMsg.get());
            // Both ends must use the same connection type; a mismatch disconnects with reason 3.
            if (kChecking.m_iConnectionType != pManager->GetConnectionType())
            {
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "",
                          "Stub checking Fail!! Connect with different type !! Check the Connection Type "
                          "(Accept:%d ; Connect:%d), Stub Type %d",
                          pManager->GetConnectionType(), int(kChecking.m_iConnectionType), GetStubType());
                Disconnect(3, 0.0f, true);
                break;
            }
            // The side receiving the checking message assigns an inner id from the peer's local
            // id. A stub that already has one keeps it, and a null result refuses the peer.
            if (StubInnerID().IsNull())
            {
                const TUtIntTypeIntID innerID = _MakeInnerID(kChecking.m_iLocalID);
                if (innerID.IsNull())
                {
                    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "",
                              "stub - %s#%d: no inner id for the checking peer, disconnecting", GetStubName(),
                              StubID());
                    Disconnect(0, 0.0f, true);
                    break;
                }
                pManager->SetStubInnerID(innerID, this);
            }
            // The reply carries this stub's inner id, so the peer stores the same key when it
            // handles the setting message.
            m_iRemoteStubType = kChecking.m_iStubType;
            TDsMsgStubConnectSetting kSetting;
            kSetting.m_iStubType = GetStubType();
            kSetting.m_InnerID = StubInnerID();
            SendMsg(&kSetting, true);
            _OnHandshakeDone();
            break;
        }
        case ID_OF_TDsMsgStubConnectSetting:
        {
            // This is the checking side's half. SetStubInnerID leaves a stub that already has an
            // inner id unchanged.
            const TDsMsgStubConnectSetting& kSetting = *static_cast<TDsMsgStubConnectSetting*>(pMsg.get());
            // The manager's inner-id map and the stub id rely on a valid one.
            if (kSetting.m_InnerID.IsNull())
            {
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "",
                          "stub - %s#%d: the peer's setting carries no inner id, disconnecting",
                          GetStubName(), StubID());
                Disconnect(0, 0.0f, true);
                break;
            }
            m_iRemoteStubType = kSetting.m_iStubType;
            pManager->SetStubInnerID(kSetting.m_InnerID, this);
            _OnHandshakeDone();
            break;
        }
        // Any other message during the hand-shake breaks it: disconnect with reason 0.
        default:
            Disconnect(0, 0.0f, true);
            break;
        }
    }
}

void TDsStub::_OnHandshakeDone()
{
    SetState(TDsBase::TDS_SERVICE_CONNECTED);
    // The connection and ping timers count from the end of the hand-shake. Setting the hand-shake
    // timer to 0 also re-enables a disabled one.
    ResetTimers(true);
    m_fHandshakeTimer = 0.0f;
    CancelDelayedDisconnect();
    _DeliverConnected();
}

void TDsStub::_DeliverConnected()
{
    if (m_pStubManager == nullptr)
        return;
    TDsMsgStubConnected kNotice;
    m_pStubManager->HandleMsg(&kNotice, this);
}

void TDsStub::_RunRunning(int iTime, float fElapsed)
{
    if (!IsLinkConnected())
    {
        // What the peer sent before its close is handled before the close is.
        _RecvMsg();
        _RunRunningMsgs();
        Disconnect(0, 0.0f, true);
        return;
    }
    // The connection timer counts from the last ResetTimers; at its default of 21600 s it
    // disconnects with reason 1.
    m_fConnectionTimer += fElapsed;
    m_fPingTimer += fElapsed;
    if (m_fConnectionTimeout <= m_fConnectionTimer)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "Warning !",
                  "Connection time out(%fs), Disconnecting the Stub: %s#%d", double(m_fConnectionTimer),
                  GetStubName(), StubID());
        Disconnect(1, 0.0f, true);
        m_fConnectionTimer = 0.0f;
    }
    // Example: with a delay of 2 and 0.5 s steps, the timer goes 0.5, 1, 1.5, 2, and the
    // disconnect fires on the fifth step, when 2 <= 2.
    if (m_fDisconnectDelay > 0.0f)
    {
        if (m_fDisconnectDelay <= m_fDisconnectDelayTimer)
        {
            Disconnect(4, 0.0f, true);
            CancelDelayedDisconnect();
        }
        else
        {
            m_fDisconnectDelayTimer += fElapsed;
        }
    }
    // A ping goes out every m_fPingInterval seconds (201 by default), guaranteed, and the ping
    // timer then restarts.
    if (m_fPingInterval <= m_fPingTimer)
    {
        TDsMsgPingMsg kPing;
        SendMsg(&kPing, true);
        m_fPingTimer = 0.0f;
    }
    _RecvMsg();
    _RunRunningMsgs();
}

void TDsStub::_RunRunningMsgs()
{
    // Unlike OnConnectChecking, this drains the whole queue each step.
    while (std::unique_ptr<TDsMsg> pMsg = PopMsg())
    {
        switch (pMsg->GetID())
        {
        case ID_OF_TDsMsgStubDisconnect:
            // The peer closes its end; ours stays for it to do so.
            Disconnect(5, 0.0f, false);
            break;
        // Pings and hand-shake or virtual-stub control messages are consumed here and never reach
        // the manager.
        case ID_OF_TDsMsgPingMsg:
        case ID_OF_TDsMsgStubConnectChecking:
        case ID_OF_TDsMsgStubConnectSetting:
        case ID_OF_TDsMsgVirStubConnect:
        case ID_OF_TDsMsgVirStubAcceptConnect:
            break;
        case ID_OF_TDsMsgStubConnected:
        case ID_OF_TDsMsgStubDisconnected:
        case ID_OF_TDsMsgNetErrorMsg:
            // Notices are built by the stub itself: one from the peer is forged.
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "",
                      "stub - %s#%d received the local notice %d from its peer, dropped", GetStubName(),
                      StubID(), pMsg->GetID());
            break;
        default:
            // Everything else goes to the manager, whose receiver sees it first.
            if (m_pStubManager)
                m_pStubManager->HandleMsg(pMsg.get(), this);
            break;
        }
    }
}
