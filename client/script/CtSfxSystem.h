// The effect manager of a game room: effect definitions ("banks") read from
// property documents, a list of effect objects per effect name whose idle
// members are reused, effects started at a point, on a game object or between
// two, and a script listener told about idle effects.
#pragma once

#include "basic/NxTreeNode.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TUtLog;

namespace Nx
{
class CLuaFunction;
class CLuaState;
class CtSfx;
class Emitter;
class IGameObject;
class Scene;

class CtSfxSystem
{
public:
    typedef std::vector<CtSfx*> EffectList;

    // Registers the effect type "sfx" in the scene; the log takes the
    // effects' error lines.
    CtSfxSystem(void* pOwner, Scene* pScene, TUtLog* pLog);
    CtSfxSystem(const CtSfxSystem&) = delete;
    CtSfxSystem& operator=(const CtSfxSystem&) = delete;
    // The effects stay in the scene; they forget the system.
    ~CtSfxSystem();

    // Looks up "SfxListener", "InitParticle", "UpdateParticle" and
    // "SetRenderStates" of the table "sfx"; null drops them all.
    void SetScript(CLuaState* pScript);
    // Appends the document as a bank named by the path; on failure the bank
    // stays, empty, and the result is false.
    bool LoadBank(const char* pcPath, bool bClear = false);
    // The first definition of that name (no case) over the banks in load order.
    const TreeNode* FindBankEntry(const char* pcName) const;
    // The first idle effect of the name, else a new one when asked to create.
    CtSfx* FindSfx(const char* pcName, bool bCreate = true);

    CtSfx* PlaySfx(const char* pcName, const Vector3f& position, uint32_t uTime = 0);
    CtSfx* PlaySfx(const char* pcName, IGameObject* pObject, uint32_t uTime = 0);
    CtSfx* PlaySfx(const char* pcName, const Vector3f& position, const Vector3f& target, uint32_t uTime);
    CtSfx* PlaySfx(const char* pcName, IGameObject* pFrom, IGameObject* pTo, uint32_t uTime);
    void StopSfx(CtSfx* pEffect);
    // Stops every effect; all stay reusable.
    void Clear();
    // Idle reports of the effect go to the script listener.
    void ActionListener(CtSfx* pEffect);
    void OnEffectAction(Emitter* pEffect);

    // An effect being deleted leaves every list.
    void Forget(CtSfx* pEffect);
    const EffectList* GetEffects(const char* pcName) const;
    const TreeNode& GetBanks() const { return mBanks; }
    void* GetOwner() const { return mOwner; }

private:
    CtSfx* CreateEffect(const char* pcName, uint32_t uIndex);
    // Loads the definition into the effect when there is one.
    void LoadDefinition(CtSfx* pEffect, const char* pcName);
    void Attach(CtSfx* pEffect, IGameObject* pObject);
    void DeleteHandles();

    void* mOwner;
    Scene* mScene;
    TUtLog* mLog;
    std::map<std::string, EffectList> mEffects;
    TreeNode mBanks;
    std::unique_ptr<CLuaFunction> mListener;
};
} // namespace Nx
