// One end of a peer connection between two applications. The base class owns
// the state machine, the hand-shake both ends run once the transport is up,
// the time-outs, the keep-alive ping, the queue of received messages and the
// disconnect logic; concrete classes supply the transport (a standard stub
// over a transport link, a virtual stub inside a standard stub).
//
// Every stub belongs to one stub manager, which gives it its local id, runs
// it every frame, keeps it in the set of its state and receives every message
// the stub does not consume itself. The connection notices 492 and 493 are
// built here and handed to the manager; they never travel.
//
// Times are seconds of the elapsed time the manager passes down each frame.
#pragma once

#include "Distributed/TDsBase.h"
#include "Distributed/TDsMsg.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtIntTypeIntID.h"

#include <deque>
#include <memory>

class TDsStubManager;

// The choices a stub connects with; a new stub has these.
struct TDsConnectOptions
{
    bool bReconnect = true;    // connect again after the link is lost
    bool bRetryConnect = true; // try again after a refused connect
    bool bLinkOption = true;   // the link's option flag for its connects
};

// Which stub a connecting manager's Connect sets up: the one it has for the
// address (connected again as it is, or disconnected first), else a new one;
// or always a new one.
enum class TDsStubChoice
{
    REUSE,
    REUSE_DISCONNECTED,
    NEW,
};

class TDsStub
{
public:
    enum
    {
        TDS_STUB_CLS_TYPE_BASE = 0,
        TDS_STUB_CLS_TYPE_STD = 1,
        TDS_STUB_CLS_TYPE_VIR = 2,
    };

    TDsStub();
    // Only in state 0: leaves its manager and drops the queued messages.
    virtual ~TDsStub();
    TDsStub(const TDsStub&) = delete;
    TDsStub& operator=(const TDsStub&) = delete;

    virtual int ClsType() const { return TDS_STUB_CLS_TYPE_BASE; }
    virtual bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) = 0;
    // Names the stub class in log lines.
    virtual const char* GetStubName() const = 0;
    // 1..255, one per stub class.
    virtual int GetStubType() const = 0;
    // The run step in states 3 and 4; concrete classes call this body first.
    virtual void _RunRunning(int iTime, float fElapsed) = 0;
    // Run step of an accepting manager's stub in state 1.
    virtual void _RunAccepting(int iTime, float fElapsed);
    // Run step of a connecting manager's stub in states 1 and 2.
    virtual void _TryToConnect(int iTime, float fElapsed);
    // The inner id to give a peer that presents this local id when checking.
    virtual TUtIntTypeIntID _MakeInnerID(int iLocalID) = 0;
    // Moves what the transport has received into the queue.
    virtual void _RecvMsg() = 0;
    // Starts a transport connect; true when the transport is up (or, for a
    // virtual stub, the request went out).
    virtual bool _ConnectLink(bool bLinkOption, float fTimeOut) = 0;
    virtual void _OnLinkConnected() = 0;
    virtual void _CloseLink(bool bCloseLink) = 0;
    virtual bool IsLinkConnected() = 0;

    int StubState() const { return m_iState; }
    int StubID() const { return _m_iStubID; }
    const TUtIntTypeIntID& StubInnerID() const { return m_StubInnerID; }
    TDsStubManager* GetStubManager() const { return m_pStubManager; }
    int GetLocalID() const { return m_iLocalID; }
    int GetRemoteStubType() const { return m_iRemoteStubType; }
    bool IsReconnect() const { return m_bReconnect; }
    bool IsRetryConnect() const { return m_bRetryConnect; }
    bool GetLinkOption() const { return m_bLinkOption; }
    float GetHandshakeTimeout() const { return m_fHandshakeTimeout; }
    bool IsHandshakeTimeoutEnabled() const { return m_fHandshakeTimer >= -0.1f; }
    float GetDisconnectDelay() const { return m_fDisconnectDelay; }

    // Once only (the same id again is allowed), never 0, and only with an
    // inner id; tells the router system.
    void SetStubID(int iID);
    // Tells the manager (also for the same state).
    void SetState(int iState);
    // From state 0 to 1, the first transport attempt in the next run step.
    void Connect(bool bDisconnectFirst);
    // With a delay above 0 only arms the delayed disconnect (reason 4, which
    // fires in states 3 and 4 only).
    void Disconnect(int iReason, float fDelay, bool bCloseLink);

    // The queue owns what it holds; PopMsg hands the first message over.
    void PushMsg(std::unique_ptr<TDsMsg> pMsg);
    std::unique_ptr<TDsMsg> PopMsg();
    int PendingMsgCount() const { return int(m_kRecvMsgs.size()); }

    void ResetTimers(bool bAlsoPing);
    void CancelDelayedDisconnect();
    void EnableHandshakeTimeout(bool bEnable);
    void SetHandshakeTimeout(float fSeconds) { m_fHandshakeTimeout = fSeconds; }
    void SetReconnect(bool bReconnect) { m_bReconnect = bReconnect; }
    void SetRetryConnect(bool bRetry) { m_bRetryConnect = bRetry; }
    void SetLinkOption(bool bOption) { m_bLinkOption = bOption; }
    // The choices, and the hand-shake time-out of the stub's manager.
    void SetConnectOptions(const TDsConnectOptions& kOptions);

    // Kept by the manager (set when it adds the stub, null when it removes it).
    virtual void SetStubManager(TDsStubManager* pManager) { m_pStubManager = pManager; }
    void SetLocalID(int iLocalID) { m_iLocalID = iLocalID; }
    void SetStubInnerID(const TUtIntTypeIntID& innerID) { m_StubInnerID = innerID; }

protected:
    // The hand-shake messages in the queue (both sides).
    void OnConnectChecking();
    // Hands the queued messages to the manager, consuming the control messages.
    void _RunRunningMsgs();

    static constexpr float kConnectLinkTimeout = 30.0f;

private:
    // 492, built here, to the manager.
    void _DeliverConnected();
    // Hand-shake complete: state 3, timers restarted, 492.
    void _OnHandshakeDone();

    // A ring of pointers, as a list would allocate a node per message.
    std::deque<std::unique_ptr<TDsMsg>> m_kRecvMsgs;
    TDsStubManager* m_pStubManager = nullptr;
    TUtIntTypeIntID m_StubInnerID;
    int _m_iStubID = TDsBase::TDS_NULL;
    int m_iLocalID = 0;
    int m_iState = TDsBase::TDS_SERVICE_DISCONNECTED;
    int m_iRemoteStubType = 0;
    float m_fConnectionTimeout = 21600.0f;
    float m_fConnectionTimer = 0.0f;
    float m_fPingInterval = 201.0f; // 300 s x 0.67
    float m_fPingTimer = 0.0f;
    float m_fDisconnectDelay = -1.0f;
    float m_fDisconnectDelayTimer = 0.0f;
    float m_fReconnectTimer = 0.0f;
    float m_fReconnectInterval = 3.0f;
    float m_fHandshakeTimer = 0.0f;
    float m_fHandshakeTimeout = 1200.0f;
    bool m_bRetryConnect = true;
    bool m_bReconnect = true;
    bool m_bLinkOption = true;
};
