// A scripted particle effect: an emitter whose particles are placed, moved
// and drawn by the functions "InitParticle", "UpdateParticle" and
// "SetRenderStates" of the script table "sfx". Every effect of the process
// shares the three function handles, which the effect system sets.
#pragma once

#include "scene/NxEmitter.h"

#include <memory>

class TUtLog;

namespace Nx
{
class CLuaFunction;
class CtSfxSystem;

NX_CLASS_NAME(CLASS_SFX, "sfx");

class CtSfx : public Emitter
{
public:
    // Scripts may reach the effect while it lives (ScriptPointers.h).
    CtSfx();
    // Leaves the lists of the effect system that made it.
    ~CtSfx() override;

    ClassID GetClassID() const override { return CLASS_SFX; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_SFX || Emitter::IsOfClass(id); }

    // Each hands the script the effect and the particle (or the graphics
    // object) as raw pointers; without a handle nothing is called.
    void InitParticle(Particle* pParticle) override;
    void UpdateParticle(Particle* pParticle) override;
    void SetRenderStates(IGraphics* pGraphics) override;

    // The core graphics object's texture of that name, created on request;
    // false with a client log line (the old texture kept) when none comes back.
    bool SetTexture(const char* pcName);
    using Emitter::SetTexture;

    CtSfxSystem* GetSystem() const { return mSystem; }
    void SetSystem(CtSfxSystem* pSystem) { mSystem = pSystem; }

    static std::unique_ptr<CLuaFunction> sInitParticle;
    static std::unique_ptr<CLuaFunction> sUpdateParticle;
    static std::unique_ptr<CLuaFunction> sSetRenderStates;
    // The client log; set by the effect system.
    static TUtLog* sLog;

private:
    // The argument is live for scripts during the call only.
    void CallScript(CLuaFunction* pFunction, void* pArgument, const char* pcArgumentClass);

    CtSfxSystem* mSystem = nullptr;
};
} // namespace Nx
