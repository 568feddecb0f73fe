// The application core. One object is at once the run loop (frames, eight
// timer slots), the handler where every received message ends up, and a child
// that may belong to a parent application. It keeps the systems by system id,
// the stub managers by stub type, the message factory (core messages from the
// start, every system's entries once it is initialised), the child
// applications and an optional message filter; it owns none of them.
//
// On a timer slot of its own, the system loop (30 runs a second unless set
// otherwise), it runs the network step (only an application without a parent),
// every stub manager's Run in ascending stub type, and the pending
// initialisation of its systems. A child application's timers are ticked by
// its parent's Tick, so one run loop drives the whole tree.
//
// Received messages: the filter, then the system registered under the
// message's system id, then the application's own table (492 OnConnected, 493
// OnDisconnected, 496 OnNetworkError), then its parent handler.
#pragma once

#include "Distributed/TDsAppChild.h"
#include "Distributed/TDsMsgHandler.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TDsSystem.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtRun.h"
#include "Utility/TUtString.h"

#include <vector>

class TDsApp;
class TDsRouteIdentifyInfo;
class TDsStub;

// A message filter: Accept answers false for a message to drop.
class TDsMsgFilter
{
public:
    virtual ~TDsMsgFilter() = default;
    virtual bool Accept(int iSystemID, int iMsgID, TDsStub* pStub) = 0;

    TDsApp* GetApp() const { return m_pApp; }
    void SetApp(TDsApp* pApp) { m_pApp = pApp; }

private:
    TDsApp* m_pApp = nullptr;
};

#define TDS_DEFAULT_SYSTEM_LOOP_RATE 30.0f

class TDsApp : public TUtRun, public TDsMsgHandler, public TDsAppChild
{
    TDS_DECLARE_MSG_MAP(TDsApp, TDsMsgHandler)
public:
    // With a parent, the application becomes its child (through the parent's
    // AddChildApp).
    explicit TDsApp(TDsApp* pParentApp = nullptr);
    // Detaches, never deletes, its systems, stub managers and children, and
    // leaves its parent.
    ~TDsApp() override;

    // TUtRun: "<name>:" then the timers; children too when there are at most 20.
    void ReportFps() override;
    // The system loop's entry: RunOnce.
    void OnTimer(int iTimerID, int iSteps, float fDt) override;
    // The own frame step, then every child's (children never pump events:
    // the root has taken them for the whole process).
    void Tick(bool bPumpMessages) override;

    virtual TUtString GetAppName();
    // Logs the banner, requests initialisation and initialises the systems
    // in dependency order; false when a dependency is missing or a system's
    // factory stage fails.
    virtual bool Initialize();
    virtual void AddChildApp(TDsApp* pApp);
    virtual void RemoveChildApp(TDsApp* pApp);
    virtual void OnConnected(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnNetworkError(TDsMsg* pMsg, TDsStub* pStub) {}
    // Called once every registered system is initialised.
    virtual void OnAllSystemsGo() {}
    // One pass of the system loop: network step (root only), stub managers,
    // pending system initialisation.
    virtual void RunSystems(int iCount, float fElapsed);

    // The timer handling that derived OnTimer overrides pass their calls on to:
    // the system-loop slot runs RunSystems.
    void RunOnce(int iTimerID, int iCount, float fElapsed);

    // Filter, system by id, own table and parent; a message nobody handles
    // is logged with its dump and answers false.
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    // Registration errors (null, ids or types out of range, duplicates) are
    // programming errors: reported, then a failed assertion.
    void RegisterSystem(TDsSystem* pSystem);
    void UnregisterSystem(TDsSystem* pSystem);
    void RegisterStubManager(TDsStubManager* pManager);
    void UnregisterStubManager(TDsStubManager* pManager);
    // A second filter is refused (reported); the first stays.
    void RegisterMsgFilter(TDsMsgFilter* pMsgFilter);
    void UnregisterMsgFilter();
    TDsMsgFilter* GetMsgFilter() const { return m_pMsgFilter; }

    TDsSystem* FindSystem(int iSystemID) const { return m_mapSystems.Find(iSystemID); }
    // This application's manager of the type, else the first one found in the
    // children, depth first in list order.
    TDsStubManager* FindStubManager(int iStubType);
    TDsStub* FindStub(int iStubType, int iStubID);
    // Connecting, hand-shaken and running stubs of all its managers.
    int GetStubCount() const;
    // The same over every living application.
    static int GetAllStubCount();
    static int GetAppCount();

    TDsSerializableFactory* GetMsgFactory() { return &m_kMsgFactory; }
    void MergeMsgFactory(TDsSerializableFactory* pFact);
    void UnmergeMsgFactory(TDsSerializableFactory* pFact);
    // A core message entry (system id 0), taken over by the factory.
    void InsertSystemMsgFactoryEntry(TDsSerializableFactoryEntry* pEntry);

    // The notice reaches every virtual manager hosted by a standard manager
    // of this application.
    void NotifyRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind);

    // Binds (or re-times) the system-loop slot, searched from slot 7 down;
    // shortens the transport layer's polling interval to 1 / rate when that
    // is longer.
    void SetSystemLoopRate(float fRate);
    float GetSystemLoopRate() const { return m_fSystemLoopRate; }
    int GetSystemLoopTimer() const { return m_iSystemLoopTimer; }

    int GetChildAppCount() const { return int(m_vecChildApps.size()); }
    TDsApp* GetChildApp(int iIndex) const;
    bool IsChildApp(const TDsApp* pApp) const;

    int GetSystemCount() const { return m_mapSystems.Count(); }
    int GetStubManagerCount() const { return m_mapStubManagers.Count(); }
    int GetInitializedSystemCount() const { return m_iInitializedSystems; }
    bool IsInitializeRequested() const { return m_bInitializeRequested; }
    bool IsAllSystemsGo() const { return m_bAllSystemsGo; }
    // For an application that takes over another one's systems.
    void SetInitializedSystemCount(int iCount) { m_iInitializedSystems = iCount; }
    void SetAllSystemsGo(bool bGo) { m_bAllSystemsGo = bGo; }

protected:
    void RegisterMsgFunctions() override;
    // One or more walks over the systems (see RunSystems and Initialize).
    bool _InitializeSystems(bool bRepeat, int iCount, float fElapsed);

private:
    void _AllSystemsGo();
    int _CountInitializedSystems() const;

    TUtSafePtrMap<int, TDsSystem> m_mapSystems{false};
    TUtSafePtrMap<int, TDsStubManager> m_mapStubManagers{false};
    TDsMsgFilter* m_pMsgFilter;
    int m_iSystemLoopTimer;
    float m_fSystemLoopRate;
    int m_iInitializedSystems;
    bool m_bInitializeRequested;
    bool m_bAllSystemsGo;
    TDsSerializableFactory m_kMsgFactory;
    std::vector<TDsApp*> m_vecChildApps;
};
