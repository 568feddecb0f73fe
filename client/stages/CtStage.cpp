/*
 * Keeps the table of stage makers keyed by stage code and the program-wide time manager, and gives
 * every stage its shared behaviour. Each stage owns one script state: LoadScript runs a file in it
 * and looks up four hooks, Update and Leave call them, and the UI and debug editor get the state
 * on load and lose it on leave. Scenes come from the single scene maker set through SetSceneMaker
 * and are bound to the same state. The stage keeps them until it is destroyed, and the state goes
 * last.
 */
#include "stages/CtStage.h"

#include "gamescene/ClientScene.h"
#include "base/ClientUI.h"
#include "stages/CtClient.h"
#include "base/TimeManager.h"
#include "script/CtScript.h"

#include "Utility/TUtReport.h"

#include <cstring>
#include <map>

namespace Nx
{
namespace
{
std::map<int, StageMaker>& Makers()
{
    // A function-local static is built on first use, so a maker registered during another file's
    // static setup still finds the map ready.
    static std::map<int, StageMaker> s_kMakers;
    return s_kMakers;
}

SceneMaker& SceneMakerSlot()
{
    static SceneMaker s_fnMaker;
    return s_fnMaker;
}
} // namespace

void SetSceneMaker(SceneMaker fnMaker)
{
    SceneMakerSlot() = std::move(fnMaker);
}

void RegisterStageMaker(int iStageCode, StageMaker fnMaker)
{
    // Registering a code again replaces its maker. Passing an empty maker removes the code, so
    // HasStageMaker then reports false.
    if (fnMaker)
        Makers()[iStageCode] = std::move(fnMaker);
    else
        Makers().erase(iStageCode);
}

bool HasStageMaker(int iStageCode)
{
    return Makers().count(iStageCode) != 0;
}

std::unique_ptr<CtStage> MakeStage(int iStageCode)
{
    auto it = Makers().find(iStageCode);
    // Each call runs the maker and returns a fresh stage. An unregistered code gives null instead
    // of a default stage.
    return it == Makers().end() ? nullptr : it->second();
}

TimeManager* TimeManager::Shared()
{
    // Shared by every stage and kept to the end of the program.
    static TimeManager* s_pShared = new TimeManager();
    return s_pShared;
}

CtStage::CtStage(int iStageCode) : VSvCtClient(60.0f), m_iStageCode(iStageCode), m_pScript(new CtScript()) {}

CtStage::~CtStage()
{
    // The hooks and scenes use the state: they go first.
    m_pInitialize.reset();
    m_pFinalize.reset();
    m_pUpdate.reset();
    m_pOnMessage.reset();
    m_vecScenes.clear();
    m_pScript.reset();
}

bool CtStage::Initialize()
{
    SetTimeManager(TimeManager::Shared());
    return VSvCtClient::Initialize();
}

void CtStage::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    VSvCtClient::OnConnected(pMsg, pStub);
}

ClientUI* CtStage::GetUI()
{
    CtClient* pClient = GetClient();
    return pClient ? pClient->GetUISystem() : nullptr;
}

CtTableCenter* CtStage::GetTables()
{
    CtClient* pClient = GetClient();
    return pClient ? pClient->GetTableCenter() : nullptr;
}

void CtStage::RegisterFeature(StageFeature kFeature)
{
    kFeature.GetUser()->SetFeatureHost(this);
    RegisterSystem(kFeature.GetSystem());
}

CtClient* CtStage::GetClient() const
{
    // A parent that is not a CtClient, or no parent, falls back to the global client.
    if (CtClient* pClient = dynamic_cast<CtClient*>(GetParentApp()))
        return pClient;
    return gClient;
}

bool CtStage::LoadScript(const char* pcFileName)
{
    // A non-zero result from Execute counts as failure and returns before any lookup, so hooks
    // from an earlier load stay in place.
    if (m_pScript->Execute(pcFileName) != 0)
        return false;
    if (CtClient* pClient = GetClient())
    {
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->SetScriptState(m_pScript.get());
        if (ClientDebugEditor* pEditor = pClient->GetDebugEditor())
            pEditor->SetScriptState(m_pScript.get());
    }
    m_pInitialize = m_pScript->GetFunction("Initialize");
    m_pFinalize = m_pScript->GetFunction("Finalize");
    m_pUpdate = m_pScript->GetFunction("Update");
    m_pOnMessage = m_pScript->GetFunction("OnMessage");
    // "Initialize" runs whenever it exists, even when a missing hook makes this call return false.
    if (m_pInitialize)
        m_pInitialize->CallNoArgs();
    return m_pInitialize && m_pFinalize && m_pUpdate && m_pOnMessage;
}

bool CtStage::HasHook(const char* pcName) const
{
    const char* const apcNames[] = {"Initialize", "Finalize", "Update", "OnMessage"};
    const CLuaFunction* const apHooks[] = {m_pInitialize.get(), m_pFinalize.get(), m_pUpdate.get(),
                                           m_pOnMessage.get()};
    // Only the four base hooks are known here. A null or unknown name answers false.
    for (int i = 0; i < 4; ++i)
        if (pcName && std::strcmp(pcName, apcNames[i]) == 0)
            return apHooks[i] != nullptr;
    return false;
}

void CtStage::Leave()
{
    if (CtClient* pClient = GetClient())
    {
        if (ClientUI* pUI = pClient->GetUISystem())
        {
            pUI->DiscardMessageBoxes();
            pUI->SetScriptState(nullptr);
        }
        if (ClientDebugEditor* pEditor = pClient->GetDebugEditor())
            pEditor->SetScriptState(nullptr);
    }
    // Scenes are released but kept in the list. "Finalize" runs after the UI has already dropped
    // the state.
    for (const std::unique_ptr<ClientScene>& pScene : m_vecScenes)
        pScene->Release();
    if (m_pFinalize)
        m_pFinalize->CallNoArgs();
}

void CtStage::Update(int iTicks, float fElapsed)
{
    if (!m_pUpdate)
        return;
    CLuaValueList kArgs(2);
    kArgs[0] = iTicks;
    kArgs[1] = fElapsed;
    m_pUpdate->Call(kArgs);
}

ClientScene* CtStage::GetScene(const char* pcName) const
{
    for (const std::unique_ptr<ClientScene>& pScene : m_vecScenes)
    {
        if (pcName ? pScene->GetFileName() == pcName : pScene->IsActive())
            return pScene.get();
    }
    return nullptr;
}

ClientScene* CtStage::LoadScene(const char* pcName)
{
    if (!pcName)
        return nullptr;
    // A name that is already loaded returns that scene, so each name loads at most once.
    if (ClientScene* pLoaded = GetScene(pcName))
        return pLoaded;
    const SceneMaker& fnMaker = SceneMakerSlot();
    if (!fnMaker)
        return nullptr;
    std::unique_ptr<ClientScene> pScene = fnMaker(*this);
    // A scene that fails to load is destroyed here and is not kept.
    if (!pScene || !pScene->Load(pcName))
        return nullptr;
    pScene->SetScriptState(m_pScript.get());
    m_vecScenes.push_back(std::move(pScene));
    return m_vecScenes.back().get();
}
} // namespace Nx
