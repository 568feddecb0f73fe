/*
 * Runs an application tree in which every TDsApp has its own system-loop timer slot, registries of
 * systems and stub managers keyed by id and type, a message factory and a child list, and is
 * listed in a process-wide list of living applications. The constructor binds the system loop and
 * joins a parent; the destructor undoes every link it made without deleting anything. Each
 * system-loop run drives the transport layer (root only), then the stub managers, then any pending
 * system initialisation. Initialize starts initialisation, which walks systems in dependency order
 * until a walk initialises nothing, then announces all systems go once every system reports
 * initialised.
 */
#include "Distributed/TDsApp.h"

#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsDefines.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TDsSystem.h"
#include "Network/TDsTransportLayer.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtStopWatch.h"
#include "Utility/TUtTime.h"

#include <algorithm>

namespace
{

// The name GetAppName answers unless overridden, and the one the destructor always logs.
const char* const kDefaultAppName = "DEFAULT_TDS_APP_NAME";
const char* const kRule =
    "-----------------------------------------------------------------------------"; // 77
// ReportFps leaves the children out when there are more than this.
const int kMaxReportedChildren = 20;

// Every living application, in order of construction; not owning.
TUtSafePtrList<TDsApp>& LivingApps()
{
    // A function-local static, so the list already exists when an application built during static
    // initialisation pushes itself.
    static TUtSafePtrList<TDsApp> s_kApps(false);
    return s_kApps;
}

// The named profiling scopes: one root per name, made on first use.
#define TDS_APP_PROFILE(Name)                                                                                \
    static TUtStopWatch s_kProfileRoot(Name, false);                                                         \
    TUtStopWatchScope kProfileScope(s_kProfileRoot)

} // namespace

TDsApp::TDsApp(TDsApp* pParentApp)
    : TUtRun(), TDsMsgHandler(), TDsAppChild(nullptr), m_pMsgFilter(nullptr), m_iSystemLoopTimer(-1),
      m_fSystemLoopRate(0.0f), m_iInitializedSystems(0), m_bInitializeRequested(false), m_bAllSystemsGo(false)
{
    // System ids 0 to TDS_MAX_SYSTEM_ID and message ids 1 to TDS_MAX_MSG_ID; id 0 is the core
    // messages' system.
    m_kMsgFactory.SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
    {
        // The core factory lives only for the merge.
        TDsSystemMsgFactory kCoreMessages;
        MergeMsgFactory(&kCoreMessages);
    }
    // AddChildApp sets this object's parent link and appends it to the parent's list.
    if (pParentApp)
        pParentApp->AddChildApp(this);
    // m_iSystemLoopTimer is still -1 here, so this binds a new timer slot.
    SetSystemLoopRate(TDS_DEFAULT_SYSTEM_LOOP_RATE);
    LivingApps().PushBack(this);
}

TDsApp::~TDsApp()
{
    // Stops the system loop before the registries are dismantled.
    KillTimer(m_iSystemLoopTimer);
    m_iSystemLoopTimer = -1;
    if (GetParentApp())
        GetParentApp()->RemoveChildApp(this);

    // The children stay alive but become roots, so from their next system loop on each runs the
    // transport step itself.
    for (TDsApp* pChild : m_vecChildApps)
        pChild->SetParentApp(nullptr);
    m_vecChildApps.clear();

    // Clearing the parent link makes a later UnregisterSystem from any application return without
    // touching this one.
    for (const auto& kEntry : m_mapSystems.GetStorage())
    {
        kEntry.second->SetParentApp(nullptr);
        kEntry.second->SetRegisteredID(0);
    }
    m_mapSystems.RemoveAll();

    // A manager that outlives the application must not keep reaching its
    // handler or its factory.
    for (const auto& kEntry : m_mapStubManagers.GetStorage())
    {
        TDsStubManager* pManager = kEntry.second;
        pManager->SetParentApp(nullptr);
        pManager->SetRegisteredStubType(0);
        if (pManager->GetMsgReceiver() == static_cast<TDsMsgHandler*>(this))
            pManager->SetMsgReceiver(nullptr, false);
        if (pManager->GetMsgFactory() == &m_kMsgFactory)
            pManager->SetMsgFactory(nullptr);
    }
    m_mapStubManagers.RemoveAll();

    if (m_pMsgFilter)
        m_pMsgFilter->SetApp(nullptr);
    m_pMsgFilter = nullptr;

    LivingApps().Remove(this);

    // Only this class's part is left: the name is always the default one.
    TUtString sTime;
    // The end banner is framed by the same rule as the start banner in Initialize.
    TUtGetTimeText(sTime, false);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "\n %s", kRule);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", " APP: %s ended at %s", kDefaultAppName,
              sTime.GetBuffer());
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", kRule);
}

// ---- run loop

void TDsApp::ReportFps()
{
    // No newline, so TUtRun::ReportFps continues this line with the timers.
    debug_out.DisplayMsg(TUT_REPORT_MODE_LOG, TUT_LOG_NO_NEWLINE, "", "%s:", GetAppName().GetBuffer());
    TUtRun::ReportFps();
    if (GetChildAppCount() > kMaxReportedChildren)
        return;
    // Walks a copy and skips children that have left, as Tick does.
    const std::vector<TDsApp*> kChildren(m_vecChildApps);
    for (TDsApp* pChild : kChildren)
        if (IsChildApp(pChild))
            pChild->ReportFps();
}

void TDsApp::OnTimer(int iTimerID, int iSteps, float fDt)
{
    // The base handling runs first; RunOnce then ignores every slot but the system loop's.
    TUtRun::OnTimer(iTimerID, iSteps, fDt);
    RunOnce(iTimerID, iSteps, fDt);
}

void TDsApp::RunOnce(int iTimerID, int iCount, float fElapsed)
{
    // A timer id of -1 means the loop was never bound, so nothing may match it.
    if (iTimerID != m_iSystemLoopTimer || iTimerID < 0)
        return;
    TDS_APP_PROFILE("TDsApp_RunOnce");
    RunSystems(iCount, fElapsed);
}

void TDsApp::Tick(bool bPumpMessages)
{
    TUtRun::Tick(bPumpMessages);
    // A child's step may remove children (a stage switch deletes the old
    // stage): walk a copy and skip those that have left.
    const std::vector<TDsApp*> kChildren(m_vecChildApps);
    for (TDsApp* pChild : kChildren)
        if (IsChildApp(pChild))
            pChild->Tick(false);
}

void TDsApp::RunSystems(int iCount, float fElapsed)
{
    // The transport layer is a single process-wide instance, so only the root runs it: once per
    // root system-loop run rather than once per application.
    if (!GetParentApp())
    {
        TDS_APP_PROFILE("TDsApp_RunOnce_Network");
        TDsTransportLayer::Instance()->Run(iCount, fElapsed);
    }
    {
        TDS_APP_PROFILE("TDsApp_RunOnce_Stubs");
        // The map's own iterator walks the managers in ascending stub type.
        TUtSafePtrMapIterator<int, TDsStubManager> kWalk(&m_mapStubManagers);
        for (TDsStubManager* pManager = kWalk.First(); pManager; pManager = kWalk.Next())
            pManager->Run(iCount, fElapsed);
    }
    // Between Initialize and all systems go, each run makes one walk (bRepeat false), so a system
    // that needs several steps gets one per run.
    if (m_bInitializeRequested && !m_bAllSystemsGo)
        _InitializeSystems(false, iCount, fElapsed);
}

void TDsApp::SetSystemLoopRate(float fRate)
{
    // The first call binds a slot with AddTimer; later calls re-time that same slot, so the id
    // stays valid for RunOnce.
    if (m_iSystemLoopTimer == -1)
        m_iSystemLoopTimer = AddTimer(fRate, nullptr, 3, false);
    else
        SetTimer(m_iSystemLoopTimer, fRate, nullptr, 3);
    m_fSystemLoopRate = fRate;
    // The sockets are polled at least as often as the system loop runs. A
    // loop that never runs (rate 0 or less) leaves the interval alone.
    if (fRate <= 0.0f)
        return;
    TDsTransportLayer* pLayer = TDsTransportLayer::Instance();
    // Example: at 30 runs a second 1 / 30 is about 0.033 s; an interval of 0.1 s is cut to 0.033
    // s, one of 0.01 s stays.
    if (pLayer->GetRunInterval() > 1.0f / fRate)
        pLayer->SetRunInterval(1.0f / fRate);
}

// ---- initialisation

TUtString TDsApp::GetAppName()
{
    return kDefaultAppName;
}

bool TDsApp::Initialize()
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "\n %s", kRule);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
              " APP: %s, Run Loop in %.2f RPS, System Loop in %.2f RPS", GetAppName().GetBuffer(),
              static_cast<double>(GetFps()), static_cast<double>(m_fSystemLoopRate));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", kRule);
    // Set before the first pass, so if that pass leaves systems pending, RunSystems keeps retrying
    // them.
    m_bInitializeRequested = true;
    // bRepeat true: walks repeat in one call until a walk initialises nothing.
    return _InitializeSystems(true, 0, 0.0f);
}

void TDsApp::_AllSystemsGo()
{
    // Set before the hook, so OnAllSystemsGo overrides already see IsAllSystemsGo true and a later
    // RunSystems stops calling _InitializeSystems.
    m_bAllSystemsGo = true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "\nTDsApp:", "All systems go...!\n");
    OnAllSystemsGo();
}

int TDsApp::_CountInitializedSystems() const
{
    int iCount = 0;
    // Asks every system afresh rather than trusting m_iInitializedSystems.
    for (const auto& kEntry : m_mapSystems.GetStorage())
        iCount += kEntry.second->IsInitialized() ? 1 : 0;
    return iCount;
}

bool TDsApp::_InitializeSystems(bool bRepeat, int iCount, float fElapsed)
{
    // With no systems there is nothing to wait for: all systems go at once.
    if (m_mapSystems.IsEmpty())
    {
        _AllSystemsGo();
        return true;
    }
    for (;;)
    {
        // A walk that initialises nothing ends the call; its result decides all systems go.
        int iInitializedInWalk = 0;
        TUtSafePtrMapIterator<int, TDsSystem> kWalk(&m_mapSystems);
        for (TDsSystem* pSystem = kWalk.First(); pSystem; pSystem = kWalk.Next())
        {
            if (pSystem->IsInitialized())
                continue;
            // A system waits while any one of its dependencies is not yet initialised; it is
            // retried on a later walk.
            bool bWait = false;
            TUtSafeWalk<TUtSafeList<int>, int> kDependencies(&pSystem->GetDependencies());
            for (int* pID = kDependencies.First(); pID; pID = kDependencies.Next())
            {
                TDsSystem* pDependency = m_mapSystems.Find(*pID);
                if (!pDependency)
                {
                    // A dependency id with no registered system stops the whole pass with false,
                    // leaving m_bAllSystemsGo false so RunSystems tries again.
                    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE,
                              "TDsApp::_InitializeSystems() error !",
                              "Can't find the dependent system(ID:%d) for system(Name:%s, ID:%d)!!", *pID,
                              pSystem->GetName().GetBuffer(), pSystem->GetSystemID());
                    return false;
                }
                if (!pDependency->IsInitialized())
                {
                    bWait = true;
                    break;
                }
            }
            if (bWait)
                continue;
            // A false answer after the factory stage is done means still in progress, so the
            // system is simply retried later; only a false answer before that stage is done is a
            // failure.
            if (pSystem->_Initialize(iCount, fElapsed))
            {
                ++iInitializedInWalk;
                ++m_iInitializedSystems;
            }
            else if (!pSystem->IsFactoryStageDone())
            {
                TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TDsApp::_InitializeSystems() error !",
                          "Init system(Name:%s, ID:%d) fail !", pSystem->GetName().GetBuffer(),
                          pSystem->GetSystemID());
                return false;
            }
        }
        // Example: system 1 depends on system 2. Walk 1 skips 1 and initialises 2; walk 2
        // initialises 1; walk 3 initialises nothing, the count is 2 of 2, and all systems go. With
        // bRepeat false these are three separate system-loop runs.
        if (iInitializedInWalk == 0)
        {
            // Counted afresh: systems that arrived initialised from another
            // application, or left, would otherwise keep the count off for good.
            m_iInitializedSystems = _CountInitializedSystems();
            // A waiting or in-progress system keeps the count below Count(), so all systems go
            // waits for a later call.
            if (m_iInitializedSystems == m_mapSystems.Count())
                _AllSystemsGo();
            return true;
        }
        // The single-walk mode used by RunSystems.
        if (!bRepeat)
            return true;
    }
}

// ---- messages

bool TDsApp::HandleMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    TDS_APP_PROFILE("TDsApp_HandleMessage");
    TUT_ASSERT(pMsg != NULL);
    // A filtered message answers true, so senders treat it as handled and it is not logged as
    // unhandled.
    if (m_pMsgFilter && !m_pMsgFilter->Accept(pMsg->GetType(), pMsg->GetID(), pStub))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TDsApp::HandleMsg()",
                  "Filtered a message(Name:%s, ID:%d)", pMsg->GetClassName(), pMsg->GetKey());
        return true;
    }
    // The message's type is the system id it was registered under.
    TDsSystem* pSystem = m_mapSystems.Find(pMsg->GetType());
    if (pSystem && pSystem->HandleMsg(pMsg, pStub))
        return true;
    // The table filled by RegisterMsgFunctions, then the parent handler.
    if (TDsMsgHandler::HandleMsg(pMsg, pStub))
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TDsApp::HandleMsg()", "Message not handled !");
    pMsg->Dump();
    return false;
}

void TDsApp::RegisterMsgFunctions()
{
    // The parent's entries first, then this class's three.
    TDsMsgHandler::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_TDsMsgStubConnected, OnConnected);
    TDS_MSG_FUN(ID_OF_TDsMsgStubDisconnected, OnDisconnected);
    TDS_MSG_FUN(ID_OF_TDsMsgNetErrorMsg, OnNetworkError);
}

void TDsApp::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    // Every system hears of the connection, in ascending system id, whether or not it handles it.
    TUtSafePtrMapIterator<int, TDsSystem> kWalk(&m_mapSystems);
    for (TDsSystem* pSystem = kWalk.First(); pSystem; pSystem = kWalk.Next())
        pSystem->OnStubConnected(pMsg, pStub);
}

void TDsApp::OnDisconnected(TDsMsg* pMsg, TDsStub* pStub)
{
    TUtSafePtrMapIterator<int, TDsSystem> kWalk(&m_mapSystems);
    for (TDsSystem* pSystem = kWalk.First(); pSystem; pSystem = kWalk.Next())
        pSystem->OnStubDisconnected(pMsg, pStub);
}

// ---- registries

void TDsApp::RegisterSystem(TDsSystem* pSystem)
{
    TUT_ASSERT(pSystem);
    const int iSystemID = pSystem->GetSystemID();
    // Ids are checked before anything is changed, so a bad id reaches the assertion with the
    // system still untouched.
    if (iSystemID < TDS_MIN_SYSTEM_ID)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "Assertion Info.",
                  "\"System ID must >= TDS_MIN_SYSTEM_ID(1)\"");
        TUtAssert("( iSystemID >= TDS_MIN_SYSTEM_ID )");
    }
    if (iSystemID > TDS_MAX_SYSTEM_ID)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "Assertion Info.",
                  "\"System ID must <= TDS_MAX_SYSTEM_ID\"");
        TUtAssert("( iSystemID <= TDS_MAX_SYSTEM_ID )");
    }
    if (m_mapSystems.Find(iSystemID))
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TDsApp::RegisterSystem() Error !",
                  "System ID duplicated !!");
        TUtAssert("0");
    }
    // A system belongs to one application at a time.
    if (pSystem->GetParentApp())
        pSystem->GetParentApp()->UnregisterSystem(pSystem);
    // The id it is stored under is kept apart from GetSystemID, and UnregisterSystem goes by that
    // stored id.
    pSystem->SetParentApp(this);
    pSystem->SetRegisteredID(iSystemID);
    m_mapSystems.Insert(iSystemID, pSystem);
    // A newcomer that is not initialised clears all systems go, so a requested initialisation
    // resumes on the next run.
    if (!pSystem->IsInitialized())
        m_bAllSystemsGo = false;
}

void TDsApp::UnregisterSystem(TDsSystem* pSystem)
{
    TUT_ASSERT(pSystem != NULL);
    // Called on the wrong application, the call is passed on to the one that holds the system.
    if (pSystem->GetParentApp() != this)
    {
        // Registered elsewhere: that application lets it go.
        if (pSystem->GetParentApp())
            pSystem->GetParentApp()->UnregisterSystem(pSystem);
        return;
    }
    const int iSystemID = pSystem->GetRegisteredID();
    pSystem->SetParentApp(nullptr);
    // Drops the factory entries filed under the system's id.
    m_kMsgFactory.RemoveFactoryEntriesOfType(iSystemID);
    // Takes the entry only if it is this very system, so a different system under the same id
    // stays.
    if (m_mapSystems.Find(iSystemID) == pSystem)
        m_mapSystems.Take(iSystemID);
    pSystem->SetRegisteredID(0);
}

void TDsApp::RegisterStubManager(TDsStubManager* pManager)
{
    TUT_ASSERT(pManager);
    const int iType = pManager->GetStubType();
    const char* const pcTitle = "TDsApp::RegisterStubManager() Error !";
    if (iType < TDS_MIN_STUB_TYPE)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle,
                  "Type(%d) of StubManager must greater than TDS_MIN_STUB_TYPE(%d) !!", iType,
                  TDS_MIN_STUB_TYPE);
        TUtAssert("0");
    }
    if (iType > TDS_MAX_STUB_TYPE)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle,
                  "Type(%d) of StubManager must smaller than TDS_MAX_STUB_TYPE(%d) !!", iType,
                  TDS_MAX_STUB_TYPE);
        TUtAssert("0");
    }
    if (m_mapStubManagers.Find(iType))
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle,
                  "Type(%d) of StubManager is duplicated !!", iType);
        TUtAssert("0");
    }
    if (pManager->GetParentApp())
        pManager->GetParentApp()->UnregisterStubManager(pManager);
    pManager->SetParentApp(this);
    pManager->SetRegisteredStubType(iType);
    m_mapStubManagers.Insert(iType, pManager);
    // Only an unset factory or receiver is filled in, so one set before registering, as
    // TDsConnectionT::Init does, is kept.
    if (!pManager->GetMsgFactory())
        pManager->SetMsgFactory(&m_kMsgFactory);
    if (!pManager->GetMsgReceiver())
        pManager->SetMsgReceiver(this, false);
}

void TDsApp::UnregisterStubManager(TDsStubManager* pManager)
{
    TUT_ASSERT(pManager);
    if (pManager->GetParentApp() != this)
    {
        if (pManager->GetParentApp())
            pManager->GetParentApp()->UnregisterStubManager(pManager);
        return;
    }
    const int iType = pManager->GetRegisteredStubType();
    pManager->SetParentApp(nullptr);
    pManager->SetRegisteredStubType(0);
    if (m_mapStubManagers.Find(iType) == pManager)
        m_mapStubManagers.Take(iType);
}

void TDsApp::AddChildApp(TDsApp* pApp)
{
    TUT_ASSERT(pApp != NULL);
    // Adding a child twice changes nothing.
    if (IsChildApp(pApp))
        return;
    // The tree is walked by Tick and FindStubManager: a loop would never end.
    for (const TDsApp* pAncestor = this; pAncestor; pAncestor = pAncestor->GetParentApp())
    {
        // Walks up from this application: finding pApp means it is this one or an ancestor.
        if (pAncestor == pApp)
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TDsApp::AddChildApp() Error !",
                      "An application can't be the child of itself or of its descendant !!");
            TUtAssert("pApp is not an ancestor");
        }
    }
    // A child has one parent: it leaves the one it had.
    if (pApp->GetParentApp())
        pApp->GetParentApp()->RemoveChildApp(pApp);
    pApp->SetParentApp(this);
    m_vecChildApps.push_back(pApp);
}

void TDsApp::RemoveChildApp(TDsApp* pApp)
{
    TUT_ASSERT(pApp != NULL);
    // Removing an application that is not a child changes nothing, and its parent link stays.
    std::vector<TDsApp*>::iterator it = std::find(m_vecChildApps.begin(), m_vecChildApps.end(), pApp);
    if (it == m_vecChildApps.end())
        return;
    pApp->SetParentApp(nullptr);
    m_vecChildApps.erase(it);
}

TDsApp* TDsApp::GetChildApp(int iIndex) const
{
    // An index out of range answers null.
    if (iIndex < 0 || iIndex >= GetChildAppCount())
        return nullptr;
    return m_vecChildApps[iIndex];
}

bool TDsApp::IsChildApp(const TDsApp* pApp) const
{
    return std::find(m_vecChildApps.begin(), m_vecChildApps.end(), pApp) != m_vecChildApps.end();
}

void TDsApp::RegisterMsgFilter(TDsMsgFilter* pMsgFilter)
{
    TUT_ASSERT(pMsgFilter);
    // The filter in place is kept; the new one is left unbound.
    if (m_pMsgFilter)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TDsApp::RegisterMsgFilter() fail !",
                  "You should call unregister before you reassign a new filter");
        return;
    }
    pMsgFilter->SetApp(this);
    m_pMsgFilter = pMsgFilter;
}

void TDsApp::UnregisterMsgFilter()
{
    if (m_pMsgFilter)
        m_pMsgFilter->SetApp(nullptr);
    m_pMsgFilter = nullptr;
}

// ---- stubs

TDsStubManager* TDsApp::FindStubManager(int iStubType)
{
    // This application's own manager wins over any child's of the same type.
    if (TDsStubManager* pManager = m_mapStubManagers.Find(iStubType))
        return pManager;
    for (TDsApp* pChild : m_vecChildApps)
        if (TDsStubManager* pManager = pChild->FindStubManager(iStubType))
            return pManager;
    return nullptr;
}

TDsStub* TDsApp::FindStub(int iStubType, int iStubID)
{
    TDsStubManager* pManager = FindStubManager(iStubType);
    // Null when no manager of the type is found in this subtree.
    return pManager ? pManager->FindStub(iStubID) : nullptr;
}

int TDsApp::GetStubCount() const
{
    int iCount = 0;
    // Only this application's managers; children are not counted.
    for (const auto& kEntry : m_mapStubManagers.GetStorage())
        iCount += kEntry.second->GetStubCount();
    return iCount;
}

int TDsApp::GetAllStubCount()
{
    int iCount = 0;
    // The handle walk must be closed with CloseGet once done.
    int iHandle = -1;
    TUtSafePtrList<TDsApp>& kApps = LivingApps();
    for (TDsApp* pApp = kApps.GetFirst(iHandle); pApp; pApp = kApps.GetNext(iHandle))
        iCount += pApp->GetStubCount();
    kApps.CloseGet(iHandle);
    return iCount;
}

int TDsApp::GetAppCount()
{
    return LivingApps().Count();
}

void TDsApp::NotifyRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind)
{
    TUtSafePtrMapIterator<int, TDsStubManager> kWalk(&m_mapStubManagers);
    // Only standard managers host virtual ones, so only they pass the notice on.
    for (TDsStubManager* pManager = kWalk.First(); pManager; pManager = kWalk.Next())
        if (pManager->GetStubManagerClsType() == TDsStubManager::TDS_SM_CLS_TYPE_STD)
            pManager->NotifyHostedVirStubManagers(kIdentity, iChangeKind);
}

// ---- factory

void TDsApp::MergeMsgFactory(TDsSerializableFactory* pFact)
{
    TUT_ASSERT(pFact);
    m_kMsgFactory.MergeFactory(*pFact, false);
}

void TDsApp::UnmergeMsgFactory(TDsSerializableFactory* pFact)
{
    TUT_ASSERT(pFact);
    m_kMsgFactory.UnmergeFactory(*pFact);
}

void TDsApp::InsertSystemMsgFactoryEntry(TDsSerializableFactoryEntry* pEntry)
{
    TUT_ASSERT(pEntry);
    // Type 0 is the core system; the ids must fit the range set in the constructor.
    TUT_ASSERT(pEntry->GetType() == 0);
    TUT_ASSERT(pEntry->GetID() <= TDS_MAX_MSG_ID);
    m_kMsgFactory.RegisterFactoryEntry(pEntry);
}
