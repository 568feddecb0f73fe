/*
 * Runs a system's two-stage initialisation and connects it to the application it is registered
 * with. Initialize runs the factory stage once and then the first InitializeStep. _Initialize is
 * the per-pass step: it falls back to Initialize when the factory stage has not run, and sets
 * m_bInitialized once the step answers true. The factory, stub lookup and unregistration all go
 * through GetParentApp, so they need the system registered first. Without an application,
 * GetMsgFactory and FindStub answer null.
 */
#include "Distributed/TDsSystem.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsDefines.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStubManager.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

TDsSystem::TDsSystem()
    : TDsMsgHandler(), TDsAppChild(nullptr), m_iRegisteredSystemID(0), m_bInitialized(false),
      m_bFactoryStageDone(false)
{
}

TDsSystem::~TDsSystem()
{
    if (GetParentApp())
        GetParentApp()->UnregisterSystem(this);
}

bool TDsSystem::Initialize()
{
    // A second call answers true even while the step still asks to wait; retrying the step is left
    // to _Initialize.
    if (m_bFactoryStageDone)
        return true;
    if (!GetParentApp())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "Assertion Info.",
                  "\"System should  be registered to a TDsApp before call Initialize !\"");
        TUtAssert("GetParentApp()");
    }
    if (!RegisterFactoryEntries())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TDsSystem::Initialize error !",
                  "Initialize fail ! (system Name:%s, ID:%d)", GetName().GetBuffer(), GetSystemID());
        return false;
    }
    // The flag is set before the step runs, so the _Initialize called from here does not re-enter
    // Initialize.
    m_bFactoryStageDone = true;
    return _Initialize(0, 0.0f);
}

bool TDsSystem::_Initialize(int iCount, float fElapsed)
{
    // Initialize runs the factory stage and then the first step with (0, 0.0). If that step
    // answered false, the step runs again below in the same pass, with the caller's numbers.
    if (!m_bFactoryStageDone)
    {
        Initialize();
        // Still false only when RegisterFactoryEntries failed, which is an error and not a request
        // to wait.
        if (!m_bFactoryStageDone)
            return false;
    }
    if (m_bInitialized)
        return true;
    // m_bInitialized stays false on a false answer, so the application's next pass calls the step
    // again.
    if (!InitializeStep(iCount, fElapsed))
        return false;
    m_bInitialized = true;
    return true;
}

// A linear scan keeps the list free of duplicates: adding the same id twice leaves one entry.
// CloseGet ends the walk started by GetFirst on both the early exit and the normal exit, before
// PushBack changes the list.
void TDsSystem::AddDependency(int iSystemID)
{
    int iHandle = -1;
    for (int* pID = m_kDependencies.GetFirst(iHandle); pID; pID = m_kDependencies.GetNext(iHandle))
    {
        if (*pID == iSystemID)
        {
            m_kDependencies.CloseGet(iHandle);
            return;
        }
    }
    m_kDependencies.CloseGet(iHandle);
    m_kDependencies.PushBack(iSystemID);
}

TDsSerializableFactory* TDsSystem::GetMsgFactory() const
{
    return GetParentApp() ? GetParentApp()->GetMsgFactory() : nullptr;
}

bool TDsSystem::InsertMsgFactoryEntry(TDsSerializableFactoryEntry* pEntry)
{
    TUT_ASSERT(pEntry);
    // Both keys are checked against their upper bounds only.
    TUT_ASSERT(pEntry->GetType() <= TDS_MAX_SYSTEM_ID);
    TUT_ASSERT(pEntry->GetID() <= TDS_MAX_MSG_ID);
    if (!GetParentApp())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "Assertion Info.",
                  "\"Insert Msg factory should after system has registered to a TDsApp !\"");
        TUtAssert("GetParentApp()");
    }
    TDsSerializableFactory* pMsgFactory = GetMsgFactory();
    TUT_ASSERT(pMsgFactory);
    return pMsgFactory->RegisterFactoryEntry(pEntry);
}

bool TDsSystem::RemoveMsgFactoryEntry(int iKey)
{
    if (!GetParentApp())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "Assertion Info.",
                  "\"TDsSystem::RemoveMsgFactoryEntry() error ! Parent App not found !\"");
        TUtAssert("GetParentApp()");
    }
    TDsSerializableFactory* pMsgFactory = GetMsgFactory();
    TUT_ASSERT(pMsgFactory);
    return pMsgFactory->RemoveFactoryEntry(iKey);
}

// m_iType picks the application's stub manager for that stub type, and m_iID picks the stub within
// it. A missing manager answers null.
TDsStub* TDsSystem::FindStub(const TUtIntTypeIntID& kStubPair) const
{
    if (!GetParentApp())
        return nullptr;
    TDsStubManager* pManager = GetParentApp()->FindStubManager(kStubPair.m_iType);
    return pManager ? pManager->FindStub(kStubPair.m_iID) : nullptr;
}
