/*
 * Runs a scripted particle effect. Its three emitter callbacks forward to function handles shared
 * by every effect. Each call passes the effect and either a particle or a graphics object to the
 * script as light userdata. The argument is registered for script access only while that call
 * runs. The effect itself is entered in ScriptPointers for its whole life. A texture can be chosen
 * by name through the core graphics object.
 */
#include "script/CtSfx.h"

#include "Utility/TUtLog.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "script/CLuaState.h"
#include "script/CtSfxSystem.h"
#include "script/ScriptPointers.h"

namespace Nx
{
std::unique_ptr<CLuaFunction> CtSfx::sInitParticle;
std::unique_ptr<CLuaFunction> CtSfx::sUpdateParticle;
std::unique_ptr<CLuaFunction> CtSfx::sSetRenderStates;
TUtLog* CtSfx::sLog = nullptr;

CtSfx::CtSfx()
{
    ScriptPointers::Enter(this, SCRIPT_CLASS_SFX);
}

CtSfx::~CtSfx()
{
    ScriptPointers::Leave(this, SCRIPT_CLASS_SFX);
    // The effect system's destructor sets this pointer to null, so an effect that outlives its
    // system skips Forget.
    if (mSystem)
        mSystem->Forget(this);
}

void CtSfx::CallScript(CLuaFunction* pFunction, void* pArgument, const char* pcArgumentClass)
{
    if (!pFunction)
        return;
    // Keeps the particle or graphics pointer reachable by scripts until the call returns.
    ScopedScriptPointer argument(pArgument, pcArgumentClass);
    // One list for every call: the effects run on the main thread only, and a
    // call copies its arguments onto the stack before the script runs.
    static CLuaValueList s_arguments(2);
    // Both arguments go to the script as light userdata.
    s_arguments[0] = static_cast<void*>(this);
    s_arguments[1] = pArgument;
    // The results are ignored; a failed call reports its error to the state's sink.
    pFunction->Call(s_arguments);
}

void CtSfx::InitParticle(Particle* pParticle)
{
    CallScript(sInitParticle.get(), pParticle, SCRIPT_CLASS_PARTICLE);
}

void CtSfx::UpdateParticle(Particle* pParticle)
{
    CallScript(sUpdateParticle.get(), pParticle, SCRIPT_CLASS_PARTICLE);
}

void CtSfx::SetRenderStates(IGraphics* pGraphics)
{
    CallScript(sSetRenderStates.get(), pGraphics, SCRIPT_CLASS_GRAPHICS);
}

bool CtSfx::SetTexture(const char* pcName)
{
    IGraphics* pGraphics = GetCore() ? GetCore()->GetGraphics() : nullptr;
    // With no core or no graphics object the lookup gives null, and a null name is looked up as
    // "".
    ITexture* pTexture = pGraphics ? pGraphics->GetTexture(String(pcName ? pcName : ""), true) : nullptr;
    if (!pTexture)
    {
        if (sLog)
            sLog->DisplayMsg(0, TUT_LOG_ERROR, "CtSfx::SetTexture error", "Create Textrue %s error",
                             pcName ? pcName : "");
        return false;
    }
    // The lookup succeeded, so the emitter's own SetTexture takes the texture object.
    SetTexture(pTexture);
    return true;
}
} // namespace Nx
