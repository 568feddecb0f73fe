// A stub manager keeps all stubs of one stub type in one application. The
// application registers it under its stub type, runs it on every system-loop
// pass (ascending stub type) and finds stubs through it; every message a stub
// receives reaches the application through the manager's HandleMsg.
//
// The manager numbers its stubs (local ids 1..65535 in rotation), keeps each
// in the set of its state (connecting 1 and 2, hand-shaken 3, running 4 by
// stub id, dead 0) and deletes the dead ones at the end of every Run. It owns
// its stubs; a stub tells it of every state change.
#pragma once

#include "Distributed/TDsAppChild.h"
#include "Distributed/TDsMsgHandler.h"
#include "Distributed/TDsStub.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtIntTypeIntID.h"

#include <vector>

class TDsRouterInterface;
class TDsSerializableFactory;
class TDsStub;
class TDsRouteIdentifyInfo;

#define TDS_MIN_STUB_LOCAL_ID 1
#define TDS_MAX_STUB_LOCAL_ID 65535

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
    // Disconnects (reason 0) and deletes every stub, then leaves the
    // application it is registered with.
    ~TDsStubManager() override;

    // The receiver first; a message it does not take goes through the
    // manager's own table and chain.
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    // The type of the stubs this manager keeps, 1..255.
    virtual int GetStubType() const = 0;
    // With the run flag: RunConnecting, then the hand-shaken and the running
    // stubs' run steps. Always: the dead stubs are deleted.
    virtual void Run(int iTime, float fElapsed);
    // The connecting stubs' step (and an acceptor's accept step).
    virtual void RunConnecting(int iTime, float fElapsed) {}
    // The stub with this stub id (running first, then hand-shaken, then
    // connecting); null for 0 or none.
    virtual TDsStub* FindStub(int iStubID);
    // The stubs that are connecting, hand-shaken or running.
    virtual int GetStubCount() const;

    // A standard manager passes the notice on to every virtual manager it
    // hosts (_OnRoutableStubChanged); other managers host none.
    virtual void NotifyHostedVirStubManagers(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) {}
    // A virtual manager's reaction to a route identity that changed (kind 0
    // a link was added, 2 one was removed).
    virtual void _OnRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) {}

    // Gives the stub the next local id and this manager; false (stub left
    // alone, warning) when all 65535 are taken.
    bool AddStub(TDsStub* pStub);
    // Disconnects a registered stub (reason 0, no reconnect) and takes it out
    // of the local map; the caller or the dead set then deletes it.
    void RemoveStub(TDsStub* pStub);
    // A stub without inner id gets this one; one that has one keeps it.
    void SetStubInnerID(const TUtIntTypeIntID& innerID, TDsStub* pStub);
    void ClearStubInnerID(TDsStub* pStub);
    // The lowest local id, whatever its state; null without stubs.
    TDsStub* FirstStub();
    TDsStub* FindStubByInnerID(const TUtIntTypeIntID& innerID) const { return m_kInnerIDs.Find(innerID); }
    TDsStub* FindStubByLocalID(int iLocalID) const { return m_kLocalStubs.Find(iLocalID); }
    // Every stub, ascending local id, whatever its state.
    std::vector<TDsStub*> GetStubsByLocalID() const
    {
        std::vector<TDsStub*> kStubs;
        for (const auto& kEntry : m_kLocalStubs.GetStorage())
            kStubs.push_back(kEntry.second);
        return kStubs;
    }
    void DisconnectAll();
    // Every SetState of a stub: moves it between the sets.
    void _OnStubStateChanged(TDsStub* pStub, int iOrgState, int iNewState);
    // A stub that is being destroyed leaves every set and the router's tables.
    void _OnStubDestroyed(TDsStub* pStub);
    // The parent application's system 119, or null.
    TDsRouterInterface* GetRouterSystem() const;

    // Applied by a connecting manager to the stubs it sets up.
    void SetHandshakeTimeout(float fSeconds) { m_fHandshakeTimeout = fSeconds; }
    float GetHandshakeTimeout() const { return m_fHandshakeTimeout; }
    void EnableHandshakeTimeout(bool bEnable) { m_bHandshakeTimeoutEnabled = bEnable; }
    bool IsHandshakeTimeoutEnabled() const { return m_bHandshakeTimeoutEnabled; }

    // The running stubs (ascending stub id), then the hand-shaken, then the
    // connecting ones.
    std::vector<TDsStub*> GetStubsByState();

    int GetConnectingCount() const { return m_kConnecting.Count(); }
    int GetHandshakenCount() const { return m_kHandshaken.Count(); }
    int GetRunningCount() const { return m_kRunning.Count(); }
    int GetDeadCount() const { return m_kDead.Count(); }
    int GetLocalCount() const { return m_kLocalStubs.Count(); }
    bool IsConnecting(const TDsStub* pStub) const { return m_kConnecting.Contains(pStub); }
    bool IsHandshaken(const TDsStub* pStub) const { return m_kHandshaken.Contains(pStub); }
    bool IsDead(const TDsStub* pStub) const { return m_kDead.Contains(pStub); }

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

protected:
    // Creates one stub of the manager's class and registers it (AddStub).
    virtual TDsStub* _NewStub() { return nullptr; }
    // Disconnects (reason 0) and deletes every stub, the dead ones included.
    void DeleteAllStubs();
    // Walks the connecting set with a run step of the stubs.
    void _RunConnectingSet(void (TDsStub::*pfnStep)(int, float), int iTime, float fElapsed);

private:
    void _InsertRunningStub(TDsStub* pStub);
    void _DeleteDeadStubs();

    // The sets do not delete: the manager deletes what leaves for good.
    TUtSafePtrList<TDsStub> m_kConnecting{false};
    TUtSafePtrList<TDsStub> m_kHandshaken{false};
    TUtSafePtrList<TDsStub> m_kDead{false};
    TUtSafePtrMap<int, TDsStub> m_kRunning{false};
    TUtSafePtrMap<TUtIntTypeIntID, TDsStub> m_kInnerIDs{false};
    TUtSafePtrMap<int, TDsStub> m_kLocalStubs{false};
    TUtSafeMapIDAllocator<int, TDsStub> m_kLocalIDs{&m_kLocalStubs, TDS_MIN_STUB_LOCAL_ID,
                                                    TDS_MAX_STUB_LOCAL_ID, 0};
    const int _m_eStubManagerType;
    const int _m_eStubManagerClsType;
    TDsSerializableFactory* m_pMsgFactory;
    TDsMsgHandler* m_pMsgReceiver;
    int m_iLinkProtocol;
    int m_iRegisteredStubType;
    int m_iConnectionType;
    float m_fHandshakeTimeout = 1200.0f;
    bool m_bHandshakeTimeoutEnabled = true;
    bool m_bRun;
};
