// The client's input listener and scene debug editor. The engine core hands
// it the keys, mouse moves and wheel turns the UI declined, and the window's
// close request: Esc and the close request ask the client to close, and every
// key, move and turn goes on to the stage script's listeners (the table
// "control": "KeyListener", "MouseMoveListener", "ScrollListener").
//
// With the settings' "debug" option it also owns a panel of three windows
// read from the UI layout "ui/layout/deug_infor", in which a developer reads
// and changes the current scene's camera, its lights and a picked game
// object while the game runs: F1, F2 and F3 show or hide them, F8 switches
// between full screen and a window, F9 reads the layout again, and with pick
// mode on a mouse button picks the game object under the pointer.
//
// What it takes from the client reaches it as callables, so that tests bind
// their own: the "debug" option, the close request, the scene (the current
// stage's first active one, asked anew at each action), the region stage's
// effect system and the panel's maker (the lobby UI's CtDebugPanel, which
// the program installs: InstallDebugPanel). Everything it acts on is looked up or checked at each
// action; a missing target makes that action do nothing.
#pragma once

#include "stages/CtClient.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Nx
{
class CLuaFunction;
class CLuaState;
class ClientUI;
class Core;
class CtScene;
class CtSfxSystem;
class DebugCamera;
class IAudio;
class IGraphics;
class IWindow;

class CtControl;

// The debug editor's panel as the control drives it.
class DebugPanel
{
public:
    virtual ~DebugPanel() = default;
    // The panel's actions of a key going down.
    virtual void OnKeyDown(const Vector2i& position, uint16_t uKey) = 0;
    // The layout is read again at the next window action.
    virtual void ForgetLayout() = 0;
};

typedef std::function<std::unique_ptr<DebugPanel>(CtControl& rOwner)> DebugPanelMaker;
// The maker of the client's debug editors from now on (empty: no panel).
void SetDebugPanelMaker(DebugPanelMaker fnMaker);
const DebugPanelMaker& GetDebugPanelMaker();

class CtControl : public ClientDebugEditor
{
public:
    // The engine objects it works with; any may be null.
    struct Engine
    {
        Core* pCore = nullptr;
        ClientUI* pUI = nullptr;
        IWindow* pWindow = nullptr;
        IGraphics* pGraphics = nullptr;
        IAudio* pAudio = nullptr;
    };
    // What it asks of the client; an empty callable answers false or none.
    struct Client
    {
        std::function<bool()> fnDebug;
        std::function<void()> fnCloseRequest;
        std::function<CtScene*()> fnScene;
        std::function<CtSfxSystem*()> fnEffects;
        DebugPanelMaker fnMakePanel;
    };

    // Makes the panel when the "debug" option is on (and there is a maker),
    // and binds the core's
    // key, mouse-move, wheel and close events to this object.
    CtControl(const Engine& kEngine, const Client& kClient);
    CtControl(const CtControl&) = delete;
    CtControl& operator=(const CtControl&) = delete;
    // Touches no engine object: the client deletes it after them.
    ~CtControl() override;

    // Drops the three listeners; with a state takes them from its table
    // "control", without one hands the core's mouse moves and wheel turns
    // back to this object. Either way the panel reads its layout again at
    // its next window action. True when all three listeners exist.
    bool SetScriptState(CLuaState* pState) override;

    // Esc (down) asks to close; with a panel, the panel's keys act on key
    // down; then the key listener's first result, as a boolean, is the
    // answer (false without a listener or a boolean result).
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bDown);
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement);
    // The steps as the window gives them (wheel delta / 120).
    bool OnScroll(const Vector2i* pPosition, float fSteps);
    // The window asks to close: the client's close request; true.
    bool OnClose();

    // The core's mouse moves and wheel turns go to the camera's own
    // steering while it stays the scene's camera (null: back to this object).
    void SteerCamera(DebugCamera* pCamera);
    DebugCamera* GetSteeredCamera() const { return m_pSteered; }

    DebugPanel* GetPanel() const { return m_pPanel.get(); }
    const Engine& GetEngine() const { return m_kEngine; }
    CtScene* GetScene() const;
    CtSfxSystem* GetEffects() const;
    void RequestClose();
    bool HasKeyListener() const { return m_pKeyListener != nullptr; }

private:
    void BindInputHooks();
    void ReleaseListeners();
    bool SteerMouseMove(const Vector2i* pPosition, const Vector2i* pMovement);
    bool SteerWheel(const Vector2i* pPosition, float fSteps);
    DebugCamera* LiveSteeredCamera() const;

    Engine m_kEngine;
    Client m_kClient;
    std::unique_ptr<DebugPanel> m_pPanel;
    std::unique_ptr<CLuaFunction> m_pKeyListener;
    std::unique_ptr<CLuaFunction> m_pMouseMoveListener;
    std::unique_ptr<CLuaFunction> m_pScrollListener;
    DebugCamera* m_pSteered = nullptr;
};
} // namespace Nx
