// The root of the engine: it owns the scene and the named resources, receives
// the window's input and routes it to the UI root first and then to the
// client's hooks, and runs one frame per call: clock, audio, window messages,
// pending resize, timed callbacks, scene and UI update, camera, clear, the
// five render passes, the UI and the present. It reads and writes engine
// documents, and runs "Execute"d documents on loader threads. One per process.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxBounds.h"
#include "basic/NxEventReceiver.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Nx
{
class Camera;
class IAudio;
class IGraphics;
class IRenderTarget;
class ITechnique;
class IUI;
class IWindow;
class Mesh;
class Model;
class ModelTemplate;
class Resource;
class Scene;
class Skeleton;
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

    // An empty delegate unbinds its hook.
    void SetFrameHook(const FrameHook& hook) { m_frameHook = hook; }
    void SetKeyHook(const KeyHook& hook) { m_keyHook = hook; }
    void SetMouseMoveHook(const MouseMoveHook& hook) { m_mouseMoveHook = hook; }
    void SetWheelHook(const WheelHook& hook) { m_wheelHook = hook; }
    void SetLoadEntryHook(const LoadEntryHook& hook) { m_loadEntryHook = hook; }
    void SetSaveHook(const SaveHook& hook) { m_saveHook = hook; }
    void SetCloseHook(const CloseHook& hook) { m_closeHook = hook; }
    // Unbinds the key, mouse move, wheel and close hooks (an input handler going).
    void ClearInputHooks()
    {
        m_keyHook.clear();
        m_mouseMoveHook.clear();
        m_wheelHook.clear();
        m_closeHook.clear();
    }

    UpdateList m_preSceneUpdates;
    UpdateList m_postSceneUpdates;
    UpdateList m_postUIUpdates;

protected:
    FrameHook m_frameHook;
    KeyHook m_keyHook;
    MouseMoveHook m_mouseMoveHook;
    WheelHook m_wheelHook;
    LoadEntryHook m_loadEntryHook;
    SaveHook m_saveHook;
    CloseHook m_closeHook;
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
    // The camera, then the picture: the kept one of the last frame when
    // nothing it depends on changed (false), else the clear, the passes and
    // the UI drawn afresh and kept (true).
    bool DrawFrame(Camera* pCamera);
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
    // Deletes every object below the scene, empties the UI, the sounds and
    // (once the meshes gave their buffers back) the graphics resources, then
    // deletes every mesh, skeleton, template and
    // resource, the Mesh registry's lock held throughout.
    void Release();

    // By name without regard to case, created on request; an empty name gives
    // null. A template made here gets this core and, when it has no limbs,
    // reads its own file (and is then not written into saved documents).
    Resource* GetResource(const String& sName, bool bCreate);
    Mesh* GetMesh(const String& sName, bool bCreate);
    Skeleton* GetSkeleton(const String& sName, bool bCreate);
    ModelTemplate* GetModelTemplate(const String& sName, bool bCreate);
    // A model found or made here gets this core.
    Model* GetModel(const String& sName, bool bCreate);
    ResourceArray<Resource>& GetResources() { return m_resources; }
    ResourceArray<Mesh>& GetMeshes() { return m_meshes; }
    ResourceArray<Skeleton>& GetSkeletons() { return m_skeletons; }
    ResourceArray<ModelTemplate>& GetModelTemplates() { return m_templates; }
    ResourceArray<Model>& GetModels() { return m_models; }
    // The resources "Execute" started while their section was serializable.
    Array<String>& GetExecutedNames() { return m_executed; }

    // Applies the entries of an engine document in order; false when a nested
    // "Core", the window's or the graphics settings fail (earlier entries stay).
    // Off the core's own thread "Window", "Graphics" and "UI" entries are
    // queued for the next Update instead.
    bool Load(const TreeNode& node, bool bForce);
    // Window, graphics, UI, core and scene sections, then the save hook.
    bool Save(TreeNode& root);
    bool LoadFile(const char* pcPath);
    // Text for ".cs" and ".txt", else binary.
    bool SaveFile(const char* pcPath);
    // Runs a resource's document on a loader thread of its own; false when
    // the resource is null or empty, the thread cannot start, or the resource
    // already runs in the calling loader's chain (it would run without end).
    bool ExecuteAsync(Resource* pResource);
    // Each entry names a resource that reads the entry.
    void LoadResourceEntries(const TreeNode& node);
    // Loader threads running or about to run.
    static int32_t GetLoaderCount();
    // Entries that loaders queued for the core's own thread.
    uint32_t GetQueuedEntryCount();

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
    // A frame where nothing the picture depends on changed is the kept
    // picture of the last one, drawn in one copy; false when the frame must
    // be drawn afresh.
    bool PresentUnchangedFrame();
    // Keeps the frame just drawn when it is the UI's alone.
    void KeepFrame();
    // The entries only the core's own thread may apply.
    static bool IsOwnerEntry(const String& sKey);
    bool LoadOwnerEntry(const TreeNode& entry, bool bForce);
    void RunQueuedEntries();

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
    // Any input since the last frame means a full draw, whatever it did.
    bool m_bInputSinceFrame = false;
    bool m_bFrameKept = false;
    uint32_t m_uOwnerThread = 0;
    ResourceArray<Resource> m_resources;
    ResourceArray<Mesh> m_meshes;
    ResourceArray<Skeleton> m_skeletons;
    ResourceArray<ModelTemplate> m_templates;
    ResourceArray<Model> m_models;
    Array<String> m_executed;
    // Copies of entries from loader threads, with their force flags.
    std::vector<std::pair<TreeNode*, bool>> m_queued;
    LockWord m_uQueueLock = 0;
};
} // namespace Nx
