// The root of the engine: it owns the scene, receives the window's input and
// routes it to the UI root first and then to the client's hooks, and runs one
// frame per call: clock, audio, window messages, pending resize, timed
// callbacks, scene and UI update, camera, clear, the five render passes, the
// UI and the present. One per process.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxBounds.h"
#include "basic/NxEventReceiver.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class Camera;
class IAudio;
class IGraphics;
class IRenderTarget;
class ITechnique;
class IUI;
class IWindow;
class Scene;
class TreeNode;

// Timed callables: each gives the seconds until it is due again, or a value
// below 0 to leave the list.
class UpdateList
{
public:
    typedef fastdelegate::FastDelegate<float()> Callable;
    struct UpdateEntry
    {
        float fDue;
        Callable callable;
    };

    // Due at now + delay (engine seconds).
    void Add(const Callable& callable, float fDelay);
    // Calls every due entry, from the last to the first, under the list's lock:
    // a callable must not add to the list that runs it.
    void Run();
    uint32_t Count() const { return m_entries.Count(); }

private:
    Array<UpdateEntry> m_entries;
};

// The hooks the client binds into the core, and the three update lists.
class EventDispatcher
{
public:
    typedef fastdelegate::FastDelegate<void()> FrameHook;
    typedef fastdelegate::FastDelegate<bool(const Vector2i*, uint16_t, bool)> KeyHook;
    typedef fastdelegate::FastDelegate<bool(const Vector2i*, const Vector2i*)> MouseMoveHook;
    typedef fastdelegate::FastDelegate<bool(const Vector2i*, float)> WheelHook;
    typedef fastdelegate::FastDelegate<void(TreeNode*)> LoadEntryHook;
    typedef fastdelegate::FastDelegate<void(TreeNode*)> SaveHook;
    typedef fastdelegate::FastDelegate<bool()> CloseHook;

    FrameHook m_frameHook;
    KeyHook m_keyHook;
    MouseMoveHook m_mouseMoveHook;
    WheelHook m_wheelHook;
    LoadEntryHook m_loadEntryHook;
    SaveHook m_saveHook;
    CloseHook m_closeHook;
    UpdateList m_preSceneUpdates;
    UpdateList m_postSceneUpdates;
    UpdateList m_postUIUpdates;
};

// Where a camera stands and what it sees.
struct CameraPose
{
    Vector3f position;
    Quaternion rotation;
    // Near plane, far plane, field of view in degrees.
    Vector3f range;
};

class Core : public IEventReceiver, public EventDispatcher
{
public:
    enum
    {
        KEY_COUNT = 256
    };

    // Any of the four may be null; the core borrows them.
    Core(IWindow* pWindow, IGraphics* pGraphics, IAudio* pAudio, IUI* pUI);
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    ~Core() override;

    // The process's core, or null.
    static Core* GetInstance();

    // One frame; false when the window is gone (nothing is drawn then).
    bool Frame(Camera* pCamera);
    bool Update();
    void BeginFrame();
    void SetCamera(Camera* pCamera);
    void SetCamera(const Vector3f& position, const Quaternion& rotation, const Vector3f& range);
    void SetCamera(const CameraPose& pose);
    // Null clears the window's own frame buffer.
    void Clear(IRenderTarget* pTarget);
    // One technique's pass, or with null the five passes "Opaque",
    // "Transparent", "Particle", "Glow", "Glare"; the number drawn.
    uint32_t Render(ITechnique* pTechnique, bool bFlipCulling);
    uint32_t RenderUI();
    void EndFrame();
    // Deletes every object below the scene and empties the UI, the sounds and
    // the graphics resources.
    void Release();

    uint8_t IsKeyDown(uint16_t uKey) const { return uKey < KEY_COUNT ? m_auKeys[uKey] : 0; }
    const Vector2i& GetPointerPosition() const { return m_pointer; }
    const Vector2i& GetPendingResize() const { return m_pendingResize; }
    const Frustum& GetFrustum() const { return m_frustum; }
    Scene* GetScene() const { return m_pScene; }
    IWindow* GetWindow() const { return m_pWindow; }
    IGraphics* GetGraphics() const { return m_pGraphics; }
    IAudio* GetAudio() const { return m_pAudio; }
    IUI* GetUI() const { return m_pUI; }

    bool OnChar(uint16_t uChar) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bDown) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    bool OnMouseWheel(const Vector2i* pPosition, float fDelta) override;
    // Applied by the next Update, on the frame thread.
    void OnResize(const Vector2i* pSize) override;
    bool OnClose() override;

private:
    bool IsDrawing() const;

    IWindow* m_pWindow;
    IGraphics* m_pGraphics;
    IAudio* m_pAudio;
    IUI* m_pUI;
    Scene* m_pScene = nullptr;
    uint8_t m_auKeys[KEY_COUNT] = {};
    Vector2i m_pointer;
    Vector2i m_pendingResize;
    Frustum m_frustum;
    bool m_bMinimized = false;
};
} // namespace Nx
