/*
 * Forms the base of the middleware applications: the constructor sets the system loop rate, merges
 * the system messages into the application's factory and turns reporting off. RegisterMsgFunctions
 * binds five message ids to handlers on top of TMnApp's. These handlers answer address queries,
 * store answered addresses on virtual stubs, bounce and time echoes, log disconnect reasons and
 * act on shutdown requests from allowed stub types. ActivateStub checks a peer-given id against
 * the stub's state before the stub runs under it, and sending goes through SendToStub, which turns
 * a missing stub or a failed send into 0.
 */
#include "App/VSvAppBase.h"

#include "Distributed/TDsBase.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStub.h"
#include "Distributed/TDsVirStub.h"
#include "Messages/VSvSystemMsg.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtReport.h"

int GetLibraryEdition()
{
    return 0;
}

VSvAppBase::VSvAppBase(TDsApp* pParentApp, float fSystemRate) : TMnApp(pParentApp)
{
    SetSystemLoopRate(fSystemRate);
    // The factory's entries are cloned into the application's.
    VSvSystemMsgFactory kSystemMsgs;
    GetMsgFactory()->MergeFactory(kSystemMsgs, false);
    SetReportEnabled(false);
}

VSvAppBase::~VSvAppBase() = default;

// TMnApp's handlers are bound first, then these five; each handler casts the message to the type
// its id names.
void VSvAppBase::RegisterMsgFunctions()
{
    TMnApp::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_VSvMsgDisconnectReq, OnDisconnectReq);
    TDS_MSG_FUN(ID_OF_VSvMsgQueryRemoteAddress, OnRecvQueryRemoteAddress);
    TDS_MSG_FUN(ID_OF_VSvMsgRemoteAddress, OnRecvRemoteAddress);
    TDS_MSG_FUN(ID_OF_VSvMsgEcho, OnRecvEcho);
    TDS_MSG_FUN(ID_OF_VSvMsgShutdownProcess, OnRecvShutdownProcess);
}

void VSvAppBase::OnDisconnectReq(TDsMsg* pMsg, TDsStub* pStub)
{
    VSvMsgDisconnectReq* pReq = static_cast<VSvMsgDisconnectReq*>(pMsg);
    OnDisconnectReason(pReq->m_iID, pReq->m_iReason, pStub);
}

void VSvAppBase::OnDisconnectReason(int iID, int iReason, TDsStub* pStub)
{
    // Reasons 14 and 15 fit the field but have no text: "Undefined".
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "disconnect ID:%d from (%d:%d), for: %s", iID,
              pStub ? pStub->GetStubType() : 0, pStub ? pStub->StubID() : 0,
              VSvGetDisconnectReasonText(iReason));
}

// Returns 1 when the stub took the message and 0 for a null stub or a refused send; SendEcho and
// SendLog pass the same value on.
int VSvAppBase::SendToStub(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub == nullptr)
        return 0;
    return pStub->SendMsg(pMsg, true) ? 1 : 0;
}

int VSvAppBase::SendEcho(TDsStub* pStub, int iBounces, const TUtString& sText)
{
    VSvMsgEcho kEcho;
    kEcho.m_iBounces = iBounces;
    kEcho.m_sText = sText;
    return SendToStub(&kEcho, pStub);
}

int VSvAppBase::SendLog(TDsStub* pStub, int iA, int iB, int iC, int iD, int iE, const TUtString& sText)
{
    VSvMsgLog kLog;
    kLog.m_iValue1 = iA;
    kLog.m_iValue2 = iB;
    kLog.m_iValue3 = iC;
    kLog.m_iValue4 = iD;
    kLog.m_iValue5 = iE;
    kLog.m_sText = sText;
    return SendToStub(&kLog, pStub);
}

// Logs the refusal, then sends the stub away: a disconnect request when it has the VSvStub mix-in,
// a direct Disconnect otherwise. It always returns false, so ActivateStub returns that as its own
// result.
bool VSvAppBase::_RefuseActivation(TDsStub* pStub, int iID, const char* pcWhy)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvAppBase::ActivateStub()",
              "%s#%d (state %d) refused id %d: %s", pStub->GetStubName(), pStub->StubID(), pStub->StubState(),
              iID, pcWhy);
    if (VSvStub* pMixIn = VSvStub::GetVSvStub(pStub))
        pMixIn->SendDisconnectReq(0, 0.0f);
    else
        pStub->Disconnect(0, 0.0f, true);
    return false;
}

bool VSvAppBase::ActivateStub(int iID, TDsStub* pStub, bool bReplaceOld, TDsApp* pSearchApp)
{
    if (pStub == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvAppBase::ActivateStub()",
                  "no stub for id %d", iID);
        return false;
    }
    TDsApp* pApp = pSearchApp ? pSearchApp : this;
    // An id of 0 is never looked up; the search runs in pSearchApp when one is given, else in this
    // application.
    TDsStub* pExisting = iID ? pApp->FindStub(pStub->GetStubType(), iID) : nullptr;
    // The peer repeated its identity: the stub already runs under the id.
    if (pExisting == pStub && pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING)
        return true;
    // Ids and identities come from peers: what the stub layer would assert
    // on is refused here.
    if (iID == 0)
        return _RefuseActivation(pStub, iID, "an id of 0");
    // A stub already bound to a different id cannot take a new one: id 5 on a stub holding 7 is
    // refused, while id 7 passes.
    if (pStub->StubID() != 0 && pStub->StubID() != iID)
        return _RefuseActivation(pStub, iID, "the stub has another id");
    if (pStub->StubState() != TDsBase::TDS_SERVICE_CONNECTED)
        return _RefuseActivation(pStub, iID, "the stub is not hand-shaken");
    if (pStub->StubInnerID().IsNull())
        return _RefuseActivation(pStub, iID, "the stub has no inner id");
    // Another stub already holds the id. With bReplaceOld the old one is sent away and the
    // newcomer takes the id; without it the newcomer is sent away and false is returned.
    if (pExisting && pExisting != pStub)
    {
        TDsStub* pLeaving = bReplaceOld ? pExisting : pStub;
        if (VSvStub* pMixIn = VSvStub::GetVSvStub(pLeaving))
            pMixIn->SendDisconnectReq(8, 0.0f);
        else
            pLeaving->Disconnect(0, 0.0f, true);
        if (!bReplaceOld)
            return false;
    }
    pStub->SetStubID(iID);
    pStub->SetState(TDsBase::TDS_SERVICE_RUNNING);
    return true;
}

float VSvAppBase::GetRunRate()
{
    // The measured rate of the system loop's timer, or 0 when that timer is missing.
    TUtRunTimer* pTimer = GetTimer(GetSystemLoopTimer());
    return pTimer ? pTimer->GetMeasuredRate() : 0.0f;
}

TDsApp* VSvAppBase::GetRootApp()
{
    TDsApp* pApp = this;
    // Walks parent links up to an application without a parent; that is this one when it has none.
    while (pApp->GetParentApp())
        pApp = pApp->GetParentApp();
    return pApp;
}

void VSvAppBase::OnRecvQueryRemoteAddress(TDsMsg* /*pMsg*/, TDsStub* pStub)
{
    if (pStub == nullptr)
        return;
    TDsStdStub* pLinkStub = nullptr;
    // A standard stub reports its own link's address and a virtual one its carrier's. Any other
    // class, or a virtual stub without a carrier, gets the null address, and an answer is always
    // sent.
    if (pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_STD)
        pLinkStub = static_cast<TDsStdStub*>(pStub);
    else if (pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_VIR)
        pLinkStub = static_cast<TDsVirStub*>(pStub)->GetCarrier();
    VSvMsgRemoteAddress kAnswer;
    kAnswer.m_Address = pLinkStub ? pLinkStub->GetRemoteAddress() : TDsAddress::GetNullAddress();
    SendToStub(&kAnswer, pStub);
}

void VSvAppBase::OnRecvRemoteAddress(TDsMsg* pMsg, TDsStub* pStub)
{
    // Only virtual stubs that are VSvVirStub store the answer; anything else is ignored and
    // OnRemoteAddress is not called.
    VSvVirStub* pVirStub = pStub && pStub->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_VIR
                               ? dynamic_cast<VSvVirStub*>(pStub)
                               : nullptr;
    if (pVirStub == nullptr)
        return;
    pVirStub->SetRemoteAddress(static_cast<VSvMsgRemoteAddress*>(pMsg)->m_Address);
    OnRemoteAddress(pStub);
}

void VSvAppBase::OnRecvEcho(TDsMsg* pMsg, TDsStub* pStub)
{
    VSvMsgEcho* pEcho = static_cast<VSvMsgEcho*>(pMsg);
    // Our own echo comes home with one bounce left on the wire. One with none
    // started elsewhere: its send time is another machine's clock, and timing
    // it would move ours.
    if (pEcho->IsSpent())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvAppBase::OnRecvEcho()",
                  "echo with %d bounces from %s#%d dropped", int(pEcho->m_iBouncesRead),
                  pStub ? pStub->GetStubName() : "", pStub ? pStub->StubID() : 0);
        return;
    }
    // With bounces left, the same message goes straight back to the sender and nothing is timed.
    if (pEcho->m_iBounces != 0)
    {
        SendToStub(pEcho, pStub);
        return;
    }
    // Zero bounces means our own echo is home: the round trip in milliseconds goes to OnEchoReply
    // and, for a stub with the mix-in, becomes its echo time.
    const int iEchoMs = int(pEcho->RoundTripMilliseconds());
    OnEchoReply(pStub, iEchoMs);
    if (VSvStub* pMixIn = pStub ? VSvStub::GetVSvStub(pStub) : nullptr)
        pMixIn->SetEchoTime(uint32_t(iEchoMs));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "A echo", "%s Echo Time %d from %s#%d",
              pEcho->m_sText.GetBuffer(), iEchoMs, pStub ? pStub->GetStubName() : "",
              pStub ? pStub->StubID() : 0);
}

void VSvAppBase::OnRecvShutdownProcess(TDsMsg* pMsg, TDsStub* pStub)
{
    const bool bExit = static_cast<VSvMsgShutdownProcess*>(pMsg)->m_bExit;
    // A null stub, or a stub type that IsShutdownAllowedFrom rejects, only gets a warning, and
    // OnShutdownProcess never runs.
    if (pStub == nullptr || !IsShutdownAllowedFrom(pStub->GetStubType()))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "VSvAppBase::OnRecvShutdownProcess()",
                  "shutdown request (exit %d) from %s(%d:%d) ignored", int(bExit),
                  pStub ? pStub->GetStubName() : "", pStub ? pStub->GetStubType() : 0,
                  pStub ? pStub->StubID() : 0);
        return;
    }
    // OnShutdownProcess runs for both kinds of request; only an exit request also sets the root's
    // quit flag.
    OnShutdownProcess(bExit);
    // Only the root's Run loops: a child's own flag would stop nothing.
    if (bExit)
        GetRootApp()->SetQuit(true);
}
