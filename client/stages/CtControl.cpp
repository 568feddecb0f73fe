/*
 * Routes the engine core's key, mouse-move, wheel and close events to three functions of the stage
 * script's "control" table, to an optional debug panel, and to the client's close request. The
 * constructor binds all four core hooks to this object. SetScriptState replaces the listener
 * functions whenever a stage's script state arrives or leaves. SteerCamera hands the mouse-move
 * and wheel hooks to a debug camera until the camera is cleared or stops being the scene's camera.
 * A process-wide slot holds the panel maker, which GetDebugPanelMaker reads back.
 */
#include "stages/CtControl.h"

#include "gamescene/CtScene.h"
#include "script/CLuaState.h"

#include "basic/NxKeyCodes.h"
#include "core/NxCore.h"
#include "scene/NxCamera.h"

namespace Nx
{
namespace
{
// The Lua table that SetScriptState reads all three listeners from.
const char* const CONTROL_SCRIPT_TABLE = "control";

// The first result of the call as a boolean; false without a listener, a
// result or a boolean one, and after an error (whatever value it raised).
bool CallListener(CLuaFunction* pListener, const CLuaValueList& args)
{
    if (!pListener)
        return false;
    // A call that reports fewer than one result, fails, or leaves an empty result list counts as
    // not handled.
    if (pListener->Call(args) < 1 || pListener->Failed() || pListener->GetResults().empty())
        return false;
    bool bResult = false;
    // Both the read and the value must be true, so a first result that is not a boolean answers
    // false.
    return pListener->GetResults()[0].GetBool(bResult) && bResult;
}

// A missing position becomes a default-constructed Vector2i, so the listeners always receive two
// coordinates.
Vector2i Where(const Vector2i* pPosition)
{
    return pPosition ? *pPosition : Vector2i();
}

// A function-local static, made on first use and shared by every caller in the process.
DebugPanelMaker& DebugPanelMakerSlot()
{
    static DebugPanelMaker s_fnMaker;
    return s_fnMaker;
}
} // namespace

void SetDebugPanelMaker(DebugPanelMaker fnMaker)
{
    DebugPanelMakerSlot() = std::move(fnMaker);
}

const DebugPanelMaker& GetDebugPanelMaker()
{
    return DebugPanelMakerSlot();
}

CtControl::CtControl(const Engine& kEngine, const Client& kClient) : m_kEngine(kEngine), m_kClient(kClient)
{
    // The panel is made only when a debug callable exists and answers true, and a maker is bound.
    // Otherwise m_pPanel stays null and every panel step below is skipped.
    if (m_kClient.fnDebug && m_kClient.fnDebug() && m_kClient.fnMakePanel)
        m_pPanel = m_kClient.fnMakePanel(*this);
    if (Core* pCore = m_kEngine.pCore)
    {
        // The key and close hooks are set only here. BindInputHooks and SteerCamera change only
        // the mouse-move and wheel hooks.
        pCore->SetKeyHook(fastdelegate::MakeDelegate(this, &CtControl::OnKey));
        pCore->SetCloseHook(fastdelegate::MakeDelegate(this, &CtControl::OnClose));
    }
    BindInputHooks();
}

CtControl::~CtControl()
{
    // No core hook is cleared here. The header's rule is that the client deletes this object after
    // the engine objects.
    m_pPanel.reset();
    ReleaseListeners();
}

void CtControl::BindInputHooks()
{
    // Clearing the steered camera on every rebind keeps GetSteeredCamera from reporting a camera
    // whose hooks are no longer bound.
    m_pSteered = nullptr;
    if (Core* pCore = m_kEngine.pCore)
    {
        pCore->SetMouseMoveHook(fastdelegate::MakeDelegate(this, &CtControl::OnMouseMove));
        pCore->SetWheelHook(fastdelegate::MakeDelegate(this, &CtControl::OnScroll));
    }
}

void CtControl::ReleaseListeners()
{
    m_pKeyListener.reset();
    m_pMouseMoveListener.reset();
    m_pScrollListener.reset();
}

bool CtControl::SetScriptState(CLuaState* pState)
{
    // The old listeners go before the new ones are read, so a function missing from the new table
    // leaves null rather than the previous state's function.
    ReleaseListeners();
    if (pState)
    {
        m_pKeyListener =
            std::unique_ptr<CLuaFunction>(pState->GetTableFunction(CONTROL_SCRIPT_TABLE, "KeyListener"));
        m_pMouseMoveListener = std::unique_ptr<CLuaFunction>(
            pState->GetTableFunction(CONTROL_SCRIPT_TABLE, "MouseMoveListener"));
        m_pScrollListener =
            std::unique_ptr<CLuaFunction>(pState->GetTableFunction(CONTROL_SCRIPT_TABLE, "ScrollListener"));
    }
    else
        BindInputHooks();
    if (m_pPanel)
        m_pPanel->ForgetLayout();
    // A table with only KeyListener still installs that listener but answers false.
    return m_pKeyListener && m_pMouseMoveListener && m_pScrollListener;
}

bool CtControl::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bDown)
{
    const Vector2i position = Where(pPosition);
    // Esc asks to close and still goes on to the panel and the script listener below.
    if (bDown && uKey == KEY_ESCAPE)
        RequestClose();
    if (m_pPanel && bDown)
        m_pPanel->OnKeyDown(position, uKey);
    // The argument order is x, y, key code, down flag.
    CLuaValueList args(4);
    args[0] = int(position.x);
    args[1] = int(position.y);
    args[2] = int(uKey);
    args[3] = bDown;
    return CallListener(m_pKeyListener.get(), args);
}

bool CtControl::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    const Vector2i position = Where(pPosition);
    const Vector2i movement = Where(pMovement);
    CLuaValueList args(4);
    args[0] = int(position.x);
    args[1] = int(position.y);
    args[2] = int(movement.x);
    args[3] = int(movement.y);
    return CallListener(m_pMouseMoveListener.get(), args);
}

bool CtControl::OnScroll(const Vector2i* pPosition, float fSteps)
{
    const Vector2i position = Where(pPosition);
    CLuaValueList args(3);
    args[0] = int(position.x);
    args[1] = int(position.y);
    // The steps pass as a float. The coordinates are cast to int.
    args[2] = fSteps;
    return CallListener(m_pScrollListener.get(), args);
}

bool CtControl::OnClose()
{
    RequestClose();
    // Answers true whether or not a close-request callable is bound.
    return true;
}

void CtControl::RequestClose()
{
    if (m_kClient.fnCloseRequest)
        m_kClient.fnCloseRequest();
}

CtScene* CtControl::GetScene() const
{
    // Asked anew at each call, so a new stage's scene is seen without rebinding anything.
    return m_kClient.fnScene ? m_kClient.fnScene() : nullptr;
}

CtSfxSystem* CtControl::GetEffects() const
{
    return m_kClient.fnEffects ? m_kClient.fnEffects() : nullptr;
}

void CtControl::SteerCamera(DebugCamera* pCamera)
{
    // A null camera restores this object's own mouse and wheel handlers and clears m_pSteered.
    if (!pCamera)
    {
        BindInputHooks();
        return;
    }
    m_pSteered = pCamera;
    if (Core* pCore = m_kEngine.pCore)
    {
        pCore->SetMouseMoveHook(fastdelegate::MakeDelegate(this, &CtControl::SteerMouseMove));
        pCore->SetWheelHook(fastdelegate::MakeDelegate(this, &CtControl::SteerWheel));
    }
}

// The steered camera goes with its scene: only the scene's own camera is
// called, never one the scene has let go.
DebugCamera* CtControl::LiveSteeredCamera() const
{
    CtScene* pScene = GetScene();
    return pScene && m_pSteered && pScene->GetCamera() == m_pSteered ? m_pSteered : nullptr;
}

bool CtControl::SteerMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    DebugCamera* pCamera = LiveSteeredCamera();
    // With no scene, or a camera the scene no longer uses, the event answers false. The hooks stay
    // on steering until SteerCamera(nullptr).
    return pCamera && pCamera->OnMouseMove(pPosition, pMovement);
}

bool CtControl::SteerWheel(const Vector2i* pPosition, float fSteps)
{
    DebugCamera* pCamera = LiveSteeredCamera();
    return pCamera && pCamera->OnMouseWheel(pPosition, fSteps);
}
} // namespace Nx
