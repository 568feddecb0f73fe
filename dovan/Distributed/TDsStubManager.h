// A stub manager keeps all stubs of one stub type in one application. The
// application registers it under its stub type, runs it on every system-loop
// pass (ascending stub type) and finds stubs through it; every message a stub
// receives reaches the application through the manager's HandleMsg.
//
// This is the face the application core relies on: the stub type and class
// type, the registration links (parent application, registered type), the
// factory and receiver the stubs' messages use, the run step, the stub lookup
// and count, and the notice of a changed route identity that reaches the
// virtual managers hosted by a standard manager.
#pragma once

#include "Distributed/TDsAppChild.h"
#include "Distributed/TDsMsgHandler.h"

class TDsSerializableFactory;
class TDsStub;
class TDsRouteIdentifyInfo;

#define TDS_MIN_STUB_TYPE 1

class TDsStubManager : public TDsMsgHandler, public TDsAppChild
{
public:
    enum
    {
        TDS_SM_TYPE_INVALID = 0,
        TDS_SM_TYPE_ACCEPTOR = 1,
        TDS_SM_TYPE_CONNECTOR = 2,
    };
    enum
    {
        TDS_SM_CLS_TYPE_INVALID = 0,
        TDS_SM_CLS_TYPE_STD = 1,
        TDS_SM_CLS_TYPE_VIR = 2,
    };

    // Invalid manager or class types are programming errors.
    TDsStubManager(TDsSerializableFactory* pMsgFactory, TDsMsgHandler* pMsgReceiver, int iLinkProtocol,
                   int iStubManagerType, int iStubManagerClsType);
    // Leaves the application it is registered with.
    ~TDsStubManager() override;

    // The receiver first; a message it does not take goes through the
    // manager's own table and chain.
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    // The type of the stubs this manager keeps, 1..255.
    virtual int GetStubType() const = 0;
    // One step of every stub, with the system loop's count and elapsed seconds.
    virtual void Run(int iTime, float fElapsed) {}
    // The stub with this stub id (running first, then hand-shaken, then
    // connecting); null for 0 or none.
    virtual TDsStub* FindStub(int iStubID) { return nullptr; }
    // The stubs that are connecting, hand-shaken or running.
    virtual int GetStubCount() const { return 0; }

    // A standard manager passes the notice on to every virtual manager it
    // hosts (_OnRoutableStubChanged); other managers host none.
    virtual void NotifyHostedVirStubManagers(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) {}
    // A virtual manager's reaction to a route identity that changed (kind 0
    // a link was added, 2 one was removed).
    virtual void _OnRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) {}

    int GetStubManagerType() const { return _m_eStubManagerType; }
    int GetStubManagerClsType() const { return _m_eStubManagerClsType; }
    int GetLinkProtocol() const { return m_iLinkProtocol; }

    void SetMsgFactory(TDsSerializableFactory* pMsgFactory) { m_pMsgFactory = pMsgFactory; }
    TDsSerializableFactory* GetMsgFactory() const { return m_pMsgFactory; }
    // With bChain (and a handler), the old receiver becomes the new one's
    // parent handler.
    void SetMsgReceiver(TDsMsgHandler* pReceiver, bool bChain);
    TDsMsgHandler* GetMsgReceiver() const { return m_pMsgReceiver; }

    // Set by the application when it registers the manager, 0 otherwise.
    int GetRegisteredStubType() const { return m_iRegisteredStubType; }
    void SetRegisteredStubType(int iType) { m_iRegisteredStubType = iType; }

    void SetConnectionType(int iType) { m_iConnectionType = iType; }
    int GetConnectionType() const { return m_iConnectionType; }
    void SetRunEnabled(bool bRun) { m_bRun = bRun; }
    bool IsRunEnabled() const { return m_bRun; }

private:
    const int _m_eStubManagerType;
    const int _m_eStubManagerClsType;
    TDsSerializableFactory* m_pMsgFactory;
    TDsMsgHandler* m_pMsgReceiver;
    int m_iLinkProtocol;
    int m_iRegisteredStubType;
    int m_iConnectionType;
    bool m_bRun;
};
