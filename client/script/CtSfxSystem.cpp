/*
 * Manages the effects of one scene. Banks are property documents kept as children of one tree, in
 * load order. Effects are pooled per name, and an effect is reused when its active time is 0.
 * Otherwise a new scene child named "sfx_<name>_<index>" is created and its definition loaded.
 * SetScript fills the CtSfx handles shared by the process, plus this system's listener. Until
 * SetScript runs, the effects' script callbacks do nothing. The PlaySfx variants all find or
 * create an effect, then set its position or parent, its target and its activity.
 */
#include "script/CtSfxSystem.h"

#include "Utility/TUtLog.h"
#include "basic/NxFile.h"
#include "basic/NxTreeValue.h"
#include "scene/NxScene.h"
#include "script/CLuaState.h"
#include "script/CtSfx.h"
#include "script/IGameObject.h"

#include <algorithm>

namespace Nx
{
namespace
{
const char* const SCRIPT_TABLE = "sfx";
} // namespace

CtSfxSystem::CtSfxSystem(void* pOwner, Scene* pScene, TUtLog* pLog)
    : mOwner(pOwner), mScene(pScene), mLog(pLog)
{
    // The log is shared by every effect of the process, so the last system constructed sets it.
    // The destructor clears it only while it is still this system's log.
    CtSfx::sLog = pLog;
    // This registration lets CreateEffect build CtSfx objects through CreateChild with the class
    // name "sfx".
    if (mScene)
        mScene->RegisterType(String(CLASS_SFX), ObjectCreator(&Scene::Construct<CtSfx>));
}

CtSfxSystem::~CtSfxSystem()
{
    // The handles are static on CtSfx, so destroying any system stops the script callbacks of
    // every effect.
    DeleteHandles();
    // An effect's delegate is cleared only when it still points at this system's OnEffectAction; a
    // delegate set elsewhere is kept.
    fastdelegate::FastDelegate<void(Emitter*)> mine(this, &CtSfxSystem::OnEffectAction);
    for (auto& entry : mEffects)
        for (CtSfx* pEffect : entry.second)
        {
            // The effects stay in the scene. A null system keeps their destructors from calling
            // Forget on a freed system.
            pEffect->SetSystem(nullptr);
            if (pEffect->GetActionDelegate() == mine)
                pEffect->GetActionDelegate().clear();
        }
    if (CtSfx::sLog == mLog)
        CtSfx::sLog = nullptr;
}

void CtSfxSystem::DeleteHandles()
{
    for (std::unique_ptr<CLuaFunction>* pp :
         {&CtSfx::sInitParticle, &CtSfx::sUpdateParticle, &CtSfx::sSetRenderStates, &mListener})
        pp->reset();
}

void CtSfxSystem::SetScript(CLuaState* pScript)
{
    // The old handles are dropped even when the new state is null.
    DeleteHandles();
    if (!pScript)
        return;
    // A missing function, or a global "sfx" that is not a table, gives a null handle, and calls
    // through that handle are skipped.
    mListener = pScript->GetTableFunction(SCRIPT_TABLE, "SfxListener");
    CtSfx::sInitParticle = pScript->GetTableFunction(SCRIPT_TABLE, "InitParticle");
    CtSfx::sUpdateParticle = pScript->GetTableFunction(SCRIPT_TABLE, "UpdateParticle");
    CtSfx::sSetRenderStates = pScript->GetTableFunction(SCRIPT_TABLE, "SetRenderStates");
}

bool CtSfxSystem::LoadBank(const char* pcPath, bool bClear)
{
    if (bClear)
        mBanks.Clear();
    const char* pc = pcPath ? pcPath : "";
    // The bank's node is added before loading, so a refused or failed path still takes a slot.
    TreeNode* pBank = mBanks.AddChild(pc);
    bool bLoaded = false;
    if (!PathStaysInDataFolder(pc))
    {
        if (mLog)
            mLog->DisplayMsg(0, TUT_LOG_ERROR, "CtSfxSystem::LoadBank error",
                             "%s lies outside the data folder", pc);
    }
    else
        bLoaded = pBank->Load(pc);
    if (!bLoaded)
    {
        // A failed load leaves the bank empty but named by its path, so FindBankEntry finds
        // nothing in it.
        pBank->Clear();
        pBank->Name() = pc;
    }
    return bLoaded;
}

const TreeNode* CtSfxSystem::FindBankEntry(const char* pcName) const
{
    for (uint32_t b = 0; b < mBanks.Count(); ++b)
    {
        const TreeNode* pBank = mBanks.ElementAt(b);
        for (uint32_t i = 0; i < pBank->Count(); ++i)
        {
            const TreeNode* pEntry = pBank->ElementAt(i);
            // The match is on the entry's string value, not its name, and entries without a string
            // value are skipped. With "Fire" in the first bank and "fire" in the second, "FIRE"
            // finds the first.
            const String* pText = pEntry->Value().GetString();
            if (pText && pText->IsEqualNoCase(pcName))
                return pEntry;
        }
    }
    return nullptr;
}

void CtSfxSystem::LoadDefinition(CtSfx* pEffect, const char* pcName)
{
    // Without a matching entry the effect keeps the settings it already has.
    if (const TreeNode* pEntry = FindBankEntry(pcName))
        pEffect->Load(*pEntry, false);
}

CtSfx* CtSfxSystem::CreateEffect(const char* pcName, uint32_t uIndex)
{
    if (!mScene)
        return nullptr;
    // For example, the third effect of "smoke" gets index 2 and the name "sfx_smoke_2".
    const std::string sObject = std::string("sfx_") + pcName + "_" + std::to_string(uIndex);
    mScene->Lock();
    Object* pChild = mScene->CreateChild(String(CLASS_SFX), String(sObject.c_str()));
    mScene->Unlock();
    // A child of another class gives null, which keeps the static_cast below valid.
    if (!pChild || !pChild->IsOfClass(CLASS_SFX))
        return nullptr;
    CtSfx* pEffect = static_cast<CtSfx*>(pChild);
    // A system the effect already has is kept.
    if (!pEffect->GetSystem())
        pEffect->SetSystem(this);
    LoadDefinition(pEffect, pcName);
    return pEffect;
}

CtSfx* CtSfxSystem::FindSfx(const char* pcName, bool bCreate)
{
    if (!pcName)
        return nullptr;
    auto it = mEffects.find(pcName);
    // Reuses the first effect of the name whose active time is 0, in the order the effects were
    // created.
    if (it != mEffects.end())
        for (CtSfx* pEffect : it->second)
            if (pEffect->GetActiveTime() == 0)
                return pEffect;
    if (!bCreate)
        return nullptr;
    // The new index is the list's current size. With two busy "smoke" effects it is 2.
    const uint32_t uIndex = it == mEffects.end() ? 0 : uint32_t(it->second.size());
    CtSfx* pEffect = CreateEffect(pcName, uIndex);
    // The list entry is made only once creation succeeds.
    if (pEffect)
        mEffects[pcName].push_back(pEffect);
    return pEffect;
}

void CtSfxSystem::Forget(CtSfx* pEffect)
{
    // The effect is removed from every list, because its name is not stored.
    for (auto& entry : mEffects)
        entry.second.erase(std::remove(entry.second.begin(), entry.second.end(), pEffect),
                           entry.second.end());
}

const CtSfxSystem::EffectList* CtSfxSystem::GetEffects(const char* pcName) const
{
    auto it = mEffects.find(pcName);
    return it == mEffects.end() ? nullptr : &it->second;
}

CtSfx* CtSfxSystem::PlaySfx(const char* pcName, const Vector3f& position, uint32_t uTime)
{
    CtSfx* pEffect = FindSfx(pcName, true);
    if (!pEffect)
        return nullptr;
    // With a given time the definition is not reloaded, so a reused effect keeps the settings it
    // already had.
    if (uTime != 0)
    {
        pEffect->SetAbsolutePosition(position);
        pEffect->SetTarget(Vector3f());
        pEffect->SetActive(uTime);
        return pEffect;
    }
    // Runs with the active time of its definition.
    LoadDefinition(pEffect, pcName);
    pEffect->SetTarget(Vector3f());
    pEffect->SetAbsolutePosition(position);
    pEffect->SetFlag(Object::FLAG_ACTIVE, true);
    return pEffect;
}

void CtSfxSystem::Attach(CtSfx* pEffect, IGameObject* pObject)
{
    pEffect->SetRelativePosition(Vector3f());
    pEffect->SetDirty();
    pEffect->SetParent(pObject->GetSceneObject());
    pEffect->SetDirty();
}

CtSfx* CtSfxSystem::PlaySfx(const char* pcName, IGameObject* pObject, uint32_t uTime)
{
    // An effect cannot follow a game object that is not in the scene.
    if (!pObject || !pObject->GetSceneObject())
        return nullptr;
    CtSfx* pEffect = FindSfx(pcName, true);
    if (!pEffect)
        return nullptr;
    // As with a point, a zero time takes the definition's own time and sets the active flag; any
    // other time goes to SetActive.
    if (uTime == 0)
    {
        LoadDefinition(pEffect, pcName);
        pEffect->SetFlag(Object::FLAG_ACTIVE, true);
    }
    else
        pEffect->SetActive(uTime);
    pEffect->SetTarget(Vector3f());
    // Attach zeroes the relative position and parents the effect to the object's scene object, so
    // the effect follows the object.
    Attach(pEffect, pObject);
    return pEffect;
}

CtSfx* CtSfxSystem::PlaySfx(const char* pcName, const Vector3f& position, const Vector3f& target,
                            uint32_t uTime)
{
    CtSfx* pEffect = FindSfx(pcName, true);
    if (!pEffect)
        return nullptr;
    pEffect->SetAbsolutePosition(position);
    pEffect->SetTarget(target);
    pEffect->SetActive(uTime);
    return pEffect;
}

CtSfx* CtSfxSystem::PlaySfx(const char* pcName, IGameObject* pFrom, IGameObject* pTo, uint32_t uTime)
{
    // The target object need not be in the scene: its position is read once here, and later moves
    // do not change the target.
    if (!pFrom || !pFrom->GetSceneObject() || !pTo)
        return nullptr;
    CtSfx* pEffect = FindSfx(pcName, true);
    if (!pEffect)
        return nullptr;
    Vector3f target;
    pTo->GetPosition(target.x, target.y, target.z);
    pEffect->SetTarget(target);
    Attach(pEffect, pFrom);
    pEffect->SetActive(uTime);
    return pEffect;
}

void CtSfxSystem::StopSfx(CtSfx* pEffect)
{
    // A null effect is ignored. A stopped effect stays in its list.
    if (pEffect)
        pEffect->SetActive(0);
}

void CtSfxSystem::Clear()
{
    for (auto& entry : mEffects)
        for (CtSfx* pEffect : entry.second)
            pEffect->SetActive(0);
}

void CtSfxSystem::ActionListener(CtSfx* pEffect)
{
    // The destructor removes this delegate only while it is still this system's.
    if (pEffect)
        pEffect->SetActionDelegate(Emitter::ActionDelegate(this, &CtSfxSystem::OnEffectAction));
}

void CtSfxSystem::OnEffectAction(Emitter* pEffect)
{
    if (!mListener)
        return;
    // The effect goes to the listener as light userdata. The list is built for each report.
    CLuaValueList arguments(1);
    arguments[0] = static_cast<void*>(pEffect);
    mListener->Call(arguments);
}
} // namespace Nx
