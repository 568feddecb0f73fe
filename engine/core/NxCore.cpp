/*
 * Runs the engine's frame loop and owns the named registries of resources, meshes, skeletons,
 * model templates and models. A frame is Update (queued entries, clock, audio, window messages,
 * pending resize, animations, update lists, scene, UI, frame hook), then BeginFrame, DrawFrame and
 * EndFrame. Load walks a document tree and dispatches each child by key, compared without case;
 * window, graphics and UI entries met off the owner thread are deep-copied and queued for that
 * thread's next Update. "Execute" entries start loader threads, and a shared counter lets the
 * destructor wait for them. Window input sets key states and the pointer, then goes to the UI
 * first and the hooks after it.
 */
#include "core/NxCore.h"

#include "audio/NxIAudio.h"
#include "basic/NxFile.h"
#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxResource.h"
#include "render/NxIGraphics.h"
#include "render/NxITechnique.h"
#include "scene/NxCamera.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxModelTemplate.h"
#include "scene/NxScene.h"
#include "scene/NxSkeleton.h"
#include "ui/NxIUI.h"
#include "window/NxIWindow.h"

#include <memory>

namespace Nx
{
namespace
{
// The core GetInstance returns: set by the constructor, and cleared by the destructor only while
// it still points at that core.
Core* s_pCore = nullptr;
// The longest "Sleep" a document may ask for.
constexpr uint32_t MAX_SLEEP_MS = 60000;
// Loader threads: raised before a thread starts, lowered when it ends.
int32_t s_iLoaders = 0;
// The resources whose documents the calling loader thread runs, outermost
// first; null off loader threads.
thread_local const std::vector<String>* t_pChain = nullptr;

// The core's passes, in drawing order.
const char* const kPasses[] = {"Opaque", "Transparent", "Particle", "Glow", "Glare"};

// What one loader thread receives: the resource to run and its chain, which is the caller's chain
// with this resource's name appended. The thread owns it once it has started.
struct LoaderStart
{
    Resource* pResource;
    std::vector<String> chain;
};

// Takes ownership of the start block, publishes its chain for InLoaderChain, and loads the
// resource's document with bForce false while holding the resource's lock. If no core exists by
// then, the document is skipped but the counter still drops.
uint32_t LoaderThreadProc(void* pArgument)
{
    std::unique_ptr<LoaderStart> pStart(static_cast<LoaderStart*>(pArgument));
    // The counter was raised for this thread, so the core waits for it.
    if (Core* pCore = Core::GetInstance())
    {
        t_pChain = &pStart->chain;
        pStart->pResource->Lock();
        pCore->Load(pStart->pResource->GetDocument(), false);
        pStart->pResource->Unlock();
        // Reset before pStart is freed, since t_pChain points into it.
        t_pChain = nullptr;
    }
    // Lowered only after the last use of the core, so the destructor's wait covers the whole load.
    AtomicDecrement(s_iLoaders);
    return 0;
}

// Always false off loader threads. On a loader thread it searches every name in the chain, the
// outermost first.
bool InLoaderChain(const String& sName)
{
    if (t_pChain)
        for (const String& s : *t_pChain)
            if (s == sName)
                return true;
    return false;
}

// The entry's value as text, used as the registry name.
String ValueText(const TreeNode& node)
{
    String s;
    node.Value().ToString(s);
    return s;
}

// Made runs on a new entry under the registry's lock, before any other
// thread can find it: what it sets is never written while others read.
template <typename T, typename Made>
T* FindOrCreate(ResourceArray<T>& registry, const String& sName, bool bCreate, Made made)
{
    // An empty name gives null even with bCreate, so no registry holds a nameless entry.
    if (sName.IsEmpty())
        return nullptr;
    // Held through both search and creation, so two threads asking for the same new name get one
    // object.
    SpinGuard guard(registry.LockWordRef());
    // Linear search by exact name; null slots are skipped.
    for (T* p : registry)
        if (p && p->GetName() == sName)
            return p;
    if (!bCreate)
        return nullptr;
    // The registry takes the new object, and made runs before Push makes it visible.
    T* p = new T(sName.c_str());
    made(p);
    registry.Push(p);
    return p;
}

template <typename T> T* FindOrCreate(ResourceArray<T>& registry, const String& sName, bool bCreate)
{
    // The same lookup with a callback that does nothing.
    return FindOrCreate(registry, sName, bCreate, [](T*) {});
}

// Deep copy of an entry, for the core's own thread to apply later.
void CopyTree(const TreeNode& from, TreeNode& to)
{
    // Children are appended in order, so the copy keeps document order; recursion goes as deep as
    // the tree.
    to.Name() = from.Name();
    to.Value() = from.Value();
    for (uint32_t i = 0; i < from.Count(); ++i)
        CopyTree(*from.ElementAt(i), *to.AddChild());
}
} // namespace

// ---------------------------------------------------------------- update lists

void UpdateList::Add(const Callable& callable, float fDelay)
{
    m_entries.Lock();
    UpdateEntry* pEntry = m_entries.Append();
    // The due time is absolute, e.g. at 10.0 s with a delay of 0.5 the entry is due at 10.5 s.
    pEntry->fDue = GetElapsedSeconds() + fDelay;
    pEntry->callable = callable;
    m_entries.Unlock();
}

// Walks backwards, so RemoveAt(i) only shifts entries already visited. A callable returns its next
// delay: zero or more reschedules it from fNow, e.g. run at 10.52 and returning 0.25 gives 10.77;
// a negative value or an empty callable removes the entry. Callables run with the list locked.
void UpdateList::Run()
{
    m_entries.Lock();
    // Read once, so every entry in this run is compared against the same time.
    float fNow = GetElapsedSeconds();
    for (uint32_t i = m_entries.Count(); i-- > 0;)
    {
        UpdateEntry& entry = m_entries[i];
        if (entry.fDue > fNow)
            continue;
        float fNext = entry.callable ? entry.callable() : -1.0f;
        if (fNext >= 0.0f)
            entry.fDue = fNow + fNext;
        else
            m_entries.RemoveAt(i);
    }
    m_entries.Unlock();
}

// ---------------------------------------------------------------- core

Core::Core(IWindow* pWindow, IGraphics* pGraphics, IAudio* pAudio, IUI* pUI)
    : m_pWindow(pWindow), m_pGraphics(pGraphics), m_pAudio(pAudio), m_pUI(pUI)
{
    s_pCore = this;
    // The constructing thread becomes the owner; Load compares against it to decide whether owner
    // entries apply at once or are queued.
    m_uOwnerThread = GetThreadId();
    m_pScene = new Scene(this);
    if (m_pWindow)
        m_pWindow->SetEventReceiver(this);
    SetTimerResolution(true);
    if (m_pWindow)
        m_pWindow->SetGraphics(m_pGraphics);
}

Core::~Core()
{
    // Loader threads reach the core through GetInstance and Load, so it is not torn down until the
    // counter reaches zero; polled every millisecond.
    while (AtomicRead(s_iLoaders) > 0)
        SleepMs(1);
    if (m_pWindow)
    {
        m_pWindow->SetGraphics(nullptr);
        // The window outlives the core: its pump must not reach a deleted receiver.
        m_pWindow->SetEventReceiver(nullptr);
    }
    delete m_pScene;
    m_pScene = nullptr;
    if (s_pCore == this)
        s_pCore = nullptr;
    SetTimerResolution(false);
    // Entries queued by loaders but never applied are freed, not applied.
    for (auto& queued : m_queued)
        delete queued.first;
    // The registries go with the members, the last made first.
}

Core* Core::GetInstance()
{
    return s_pCore;
}

// False only when Update reports that the window's message pump has ended; a frame that presents
// the kept image still returns true.
bool Core::Frame(Camera* pCamera)
{
    if (!Update())
        return false;
    BeginFrame();
    DrawFrame(pCamera);
    EndFrame();
    return true;
}

// The camera is set and the scene culled before the kept-frame check. False means the kept frame
// was presented and nothing was drawn.
bool Core::DrawFrame(Camera* pCamera)
{
    SetCamera(pCamera);
    if (PresentUnchangedFrame())
        return false;
    Clear(nullptr);
    Render(nullptr, false);
    RenderUI();
    KeepFrame();
    return true;
}

bool Core::PresentUnchangedFrame()
{
    // Read and cleared on every call, so one input forces exactly one redraw.
    const bool bInput = m_bInputSinceFrame;
    m_bInputSinceFrame = false;
    // Only a frame of the UI alone is kept: a scene moves with its camera,
    // its animations and its effects.
    if (!m_bFrameKept || bInput || !IsDrawing() || !m_pGraphics || !m_pScene->GetRenderQueue().IsEmpty() ||
        (m_pUI && !m_pUI->IsUnchangedSinceRender()))
        return false;
    // False from the graphics object makes DrawFrame draw normally.
    return m_pGraphics->PresentKeptFrame();
}

void Core::KeepFrame()
{
    // Kept only when drawing with an empty render queue and the graphics object kept it; otherwise
    // cleared, so the next frame is drawn.
    m_bFrameKept =
        IsDrawing() && m_pGraphics && m_pScene->GetRenderQueue().IsEmpty() && m_pGraphics->KeepFrame();
}

bool Core::Update()
{
    // First, so window, graphics and UI entries from loader threads take effect before this
    // frame's messages and drawing.
    RunQueuedEntries();
    UpdateClock();
    CountFrame();
    if (m_pAudio)
        m_pAudio->Update();
    if (!m_pWindow)
        return true;
    // A false pump ends the loop: Frame returns false.
    if (!m_pWindow->ProcessMessages())
        return false;
    m_bMinimized = m_pWindow->IsMinimized();
    // The size stored by OnResize is applied here, on the owner thread, then zeroed; a (0, 0) size
    // reads as nothing pending.
    if (m_pendingResize != Vector2i())
    {
        if (m_pGraphics)
            m_pGraphics->SetViewport(m_pendingResize);
        if (m_pUI)
            m_pUI->OnResize(&m_pendingResize);
        m_pendingResize = Vector2i();
    }
    // At zero frame time, animations, update lists, the scene and the UI are not updated; the
    // frame hook still runs.
    if (GetFrameMs() != 0)
    {
        {
            SpinGuard guard(m_models.LockWordRef());
            // Walked backwards under the registry lock, so no model is added during the walk.
            for (uint32_t i = m_models.Count(); i-- > 0;)
                if (m_models[i])
                    m_models[i]->UpdateAnimation();
        }
        m_preSceneUpdates.Run();
        if (m_pScene)
            m_pScene->UpdateScene();
        m_postSceneUpdates.Run();
        if (m_pUI && !m_bMinimized)
            m_pUI->Update();
        m_postUIUpdates.Run();
    }
    if (m_frameHook && !m_bMinimized)
        m_frameHook();
    return true;
}

void Core::BeginFrame()
{
    if (m_pWindow)
        m_pWindow->BeginFrame();
    if (m_pGraphics)
        m_pGraphics->BeginScene();
}

bool Core::IsDrawing() const
{
    // Without a window nothing draws, and neither does a minimized one.
    return m_pWindow && !m_pWindow->IsMinimized();
}

void Core::SetCamera(Camera* pCamera)
{
    // A null camera keeps the previous camera and the last cull.
    if (pCamera)
        SetCamera(pCamera->GetAbsolutePosition(), pCamera->GetAbsoluteRotation(), pCamera->GetScaledRange());
}

void Core::SetCamera(const CameraPose& pose)
{
    SetCamera(pose.position, pose.rotation, pose.range);
}

void Core::SetCamera(const Vector3f& position, const Quaternion& rotation, const Vector3f& range)
{
    if (!IsDrawing() || !m_pGraphics)
        return;
    m_pGraphics->SetCameraRange(range);
    // Forward is the rotated +Y and up the rotated +Z, as in the vector types.
    m_pGraphics->SetCameraOrientation(position, rotation.YAxis(), rotation.ZAxis());
    m_pGraphics->Set3DMode(1);
    // Built after the camera is set, so the cull uses this frame's view.
    m_frustum.SetFromMatrix(m_pGraphics->GetViewProjectionMatrix());
    m_pScene->Cull(m_frustum);
}

void Core::Clear(IRenderTarget* pTarget)
{
    if (!IsDrawing() || !m_pGraphics)
        return;
    m_pGraphics->SetRenderTarget(pTarget);
    m_pGraphics->Clear(true, true, true);
}

uint32_t Core::Render(ITechnique* pTechnique, bool bFlipCulling)
{
    if (!IsDrawing() || !m_pGraphics)
        return 0;
    uint32_t uDrawn = 0;
    // A given technique draws one pass; otherwise the five named passes draw in kPasses order. The
    // result sums the drawn counts.
    if (pTechnique)
        uDrawn = m_pScene->Render(m_pGraphics, pTechnique, bFlipCulling);
    else
    {
        ITechnique* apPasses[5];
        for (uint32_t i = 0; i < 5; ++i)
            apPasses[i] = m_pGraphics->GetTechnique(String(kPasses[i]), true);
        for (uint32_t i = 0; i < 5; ++i)
            uDrawn += m_pScene->Render(m_pGraphics, apPasses[i], bFlipCulling);
    }
    // Leaves the world matrix and normalisation reset for whatever draws next.
    m_pGraphics->ResetWorldMatrix();
    m_pGraphics->SetNormalize(false);
    return uDrawn;
}

uint32_t Core::RenderUI()
{
    if (!IsDrawing() || !m_pUI)
        return 0;
    return m_pUI->Render();
}

void Core::EndFrame()
{
    if (m_pGraphics)
        m_pGraphics->EndScene();
    if (m_pWindow)
        m_pWindow->EndFrame();
}

void Core::Release()
{
    // The mesh lock is held for the whole release; m_meshes is released under it, and the other
    // registries take their own locks.
    SpinGuard meshGuard(m_meshes.LockWordRef());
    if (m_pScene)
    {
        m_pScene->ReleaseHierarchy();
        // A frame without a camera draws the last cull: it must not reach
        // the objects just deleted.
        m_pScene->ClearRenderLists();
    }
    if (m_pUI)
        m_pUI->Clear();
    if (m_pAudio)
        m_pAudio->Release();
    // The meshes give their buffers back before the graphics object deletes
    // every buffer it still lists: a mesh deleted afterwards must not reach one.
    for (Mesh* pMesh : m_meshes)
        if (pMesh)
            pMesh->ReleaseBuffers();
    if (m_pGraphics)
        m_pGraphics->ReleaseResources();
    m_meshes.Release();
    auto releaseAll = [](auto& registry)
    {
        SpinGuard guard(registry.LockWordRef());
        registry.Release();
    };
    releaseAll(m_models);
    releaseAll(m_skeletons);
    releaseAll(m_templates);
    releaseAll(m_resources);
}

// ---------------------------------------------------------------- registries

Resource* Core::GetResource(const String& sName, bool bCreate)
{
    // With bCreate false these getters only find; an empty name always gives null.
    return FindOrCreate(m_resources, sName, bCreate);
}

Mesh* Core::GetMesh(const String& sName, bool bCreate)
{
    return FindOrCreate(m_meshes, sName, bCreate);
}

Skeleton* Core::GetSkeleton(const String& sName, bool bCreate)
{
    return FindOrCreate(m_skeletons, sName, bCreate);
}

ModelTemplate* Core::GetModelTemplate(const String& sName, bool bCreate)
{
    // Set only on the thread whose call made the entry, since the callback runs under the lock.
    bool bMade = false;
    ModelTemplate* pTemplate = FindOrCreate(m_templates, sName, bCreate,
                                            [this, &bMade](ModelTemplate* p)
                                            {
                                                p->SetCore(this);
                                                bMade = true;
                                            });
    // Only the thread that made it reads its file (two loader threads may ask
    // at once). The name comes from a document: the file must lie in the data folder.
    if (bMade && !pTemplate->IsLoaded() && PathStaysInDataFolder(sName.c_str()) &&
        pTemplate->LoadFile(sName.c_str(), false))
        pTemplate->SetSerializable(false);
    return pTemplate;
}

Model* Core::GetModel(const String& sName, bool bCreate)
{
    return FindOrCreate(m_models, sName, bCreate, [this](Model* p) { p->SetCore(this); });
}

// ---------------------------------------------------------------- documents

bool Core::IsOwnerEntry(const String& sKey)
{
    return sKey.IsEqualNoCase(CLASS_WINDOW) || sKey.IsEqualNoCase(CLASS_GRAPHICS) ||
           sKey.IsEqualNoCase(CLASS_UI);
}

// Window and graphics results pass through; a missing window or graphics object counts as success.
// UI entries load only when UI and graphics both exist, and always give true.
bool Core::LoadOwnerEntry(const TreeNode& entry, bool bForce)
{
    const String& sKey = entry.Name();
    if (sKey.IsEqualNoCase(CLASS_WINDOW))
        return !m_pWindow || m_pWindow->Load(entry);
    if (sKey.IsEqualNoCase(CLASS_GRAPHICS))
        return !m_pGraphics || m_pGraphics->LoadSettings(entry, bForce);
    if (m_pUI && m_pGraphics)
        m_pUI->Load(entry);
    return true;
}

void Core::RunQueuedEntries()
{
    // Swapped out under the lock and applied outside it, so entries loaders queue meanwhile wait
    // for the next Update. Each copy is deleted after use, and a failure is logged without
    // stopping the rest.
    std::vector<std::pair<TreeNode*, bool>> queued;
    {
        SpinGuard guard(m_uQueueLock);
        if (m_queued.empty())
            return;
        queued.swap(m_queued);
    }
    for (auto& entry : queued)
    {
        LogPrintf("Core: applying the \"%s\" entry a loader queued\n", entry.first->Name().c_str());
        if (!LoadOwnerEntry(*entry.first, entry.second))
            LogPrintf("[WARNING] Core: the queued \"%s\" entry failed to load\n",
                      entry.first->Name().c_str());
        delete entry.first;
    }
}

uint32_t Core::GetQueuedEntryCount()
{
    SpinGuard guard(m_uQueueLock);
    return uint32_t(m_queued.size());
}

bool Core::Load(const TreeNode& node, bool bForce)
{
    // Changed only by a "Serializable" entry and affects later siblings at this level; a nested
    // "Core" starts again at true. E.g. Resource A, Serializable false, Resource B: only B is
    // marked.
    bool bSerializable = true;
    const bool bOwnerThread = GetThreadId() == m_uOwnerThread;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& entry = *node.ElementAt(i);
        const String& sKey = entry.Name();
        if (sKey.IsEqualNoCase("Core"))
        {
            // A failing nested "Core" stops this level too; entries already handled stay applied.
            if (!Load(entry, bForce))
                return false;
        }
        else if (IsOwnerEntry(sKey))
        {
            if (bOwnerThread)
            {
                if (!LoadOwnerEntry(entry, bForce))
                    return false;
                continue;
            }
            // Window changes and GL calls belong to the core's own thread.
            TreeNode* pCopy = new TreeNode;
            CopyTree(entry, *pCopy);
            SpinGuard guard(m_uQueueLock);
            m_queued.push_back({pCopy, bForce});
        }
        else if (sKey.IsEqualNoCase("Scene"))
        {
            if (m_pScene)
                m_pScene->Load(entry, bForce);
        }
        else if (sKey.IsEqualNoCase("Mesh"))
        {
            if (Mesh* pMesh = GetMesh(ValueText(entry), true))
                pMesh->Load(entry, bForce);
        }
        else if (sKey.IsEqualNoCase("Skeleton"))
        {
            if (Skeleton* pSkeleton = GetSkeleton(ValueText(entry), true))
                pSkeleton->Load(entry, bForce);
        }
        else if (sKey.IsEqualNoCase("Resource"))
        {
            if (Resource* pResource = GetResource(ValueText(entry), true))
            {
                pResource->Load(entry, bForce);
                // Marked after loading, so the flag set here is what remains.
                if (!bSerializable)
                    pResource->SetSerializable(false);
            }
        }
        else if (sKey.IsEqualNoCase(CLASS_MODEL_TEMPLATE))
        {
            if (ModelTemplate* pTemplate = GetModelTemplate(ValueText(entry), true))
            {
                pTemplate->Load(entry, bForce);
                if (!bSerializable)
                    pTemplate->SetSerializable(false);
            }
        }
        else if (sKey.IsEqualNoCase(CLASS_MODEL))
        {
            if (Model* pModel = GetModel(ValueText(entry), true))
            {
                pModel->Load(entry, bForce);
                if (!bSerializable)
                    pModel->SetSerializable(false);
            }
        }
        else if (sKey.IsEqualNoCase("Serializable"))
            entry.Value().GetBool(bSerializable);
        else if (sKey.IsEqualNoCase("Sleep"))
        {
            uint32_t uMs;
            // A value that is not an unsigned number means no sleep.
            if (entry.Value().GetUInt(uMs))
            {
                // A document must not hold its thread for days.
                if (uMs > MAX_SLEEP_MS)
                {
                    LogPrintf("[WARNING] Core: \"Sleep\" of %u ms cut to %u ms\n", uMs, MAX_SLEEP_MS);
                    uMs = MAX_SLEEP_MS;
                }
                // Sleeps on the calling thread; on the owner thread the frames stop for that long.
                SleepMs(uMs);
            }
        }
        else if (sKey.IsEqualNoCase("Execute"))
        {
            const String sName = ValueText(entry);
            Resource* pResource = GetResource(sName, true);
            // A resource without content is neither run nor recorded.
            if (!pResource || !pResource->HasContent())
                continue;
            // A refusal because the name is already in this thread's chain is not recorded; a
            // start failure elsewhere still is.
            if (!ExecuteAsync(pResource) && InLoaderChain(sName))
                continue;
            // Recorded names are saved as "Execute" entries, so a saved file runs them again on
            // load; a name can be recorded more than once.
            if (bSerializable)
            {
                SpinGuard guard(m_executed.LockWordRef());
                m_executed.Push(sName);
            }
        }
        else if (m_loadEntryHook)
            m_loadEntryHook(const_cast<TreeNode*>(&entry));
    }
    return true;
}

bool Core::Save(TreeNode& root)
{
    if (m_pWindow)
        m_pWindow->Save(root);
    if (m_pGraphics)
        m_pGraphics->SaveSettings(root);
    if (m_pUI)
        m_pUI->Save(root);
    bool bAny;
    {
        // The three locks are taken in a fixed order for the check and then released; each list is
        // locked again alone while written, so the lists may change in between. Templates alone do
        // not make a "Core" entry.
        SpinGuard resources(m_resources.LockWordRef());
        SpinGuard executed(m_executed.LockWordRef());
        SpinGuard models(m_models.LockWordRef());
        bAny = m_resources.IsNotEmpty() || m_executed.IsNotEmpty() || m_models.IsNotEmpty();
    }
    if (bAny)
    {
        TreeNode* pCore = root.AddChild("Core");
        {
            SpinGuard guard(m_resources.LockWordRef());
            for (Resource* p : m_resources)
                if (p)
                    p->Save(*pCore);
        }
        {
            SpinGuard guard(m_executed.LockWordRef());
            for (const String& sName : m_executed)
                pCore->AddChild("Execute")->Value().SetString(sName);
        }
        {
            SpinGuard guard(m_templates.LockWordRef());
            for (ModelTemplate* p : m_templates)
                if (p)
                    p->Save(*pCore);
        }
        SpinGuard guard(m_models.LockWordRef());
        for (Model* p : m_models)
            if (p)
                p->Save(*pCore);
    }
    if (m_pScene)
        m_pScene->Save(root);
    if (m_saveHook)
        m_saveHook(&root);
    // True whatever the individual saves did.
    return true;
}

bool Core::LoadFile(const char* pcPath)
{
    TreeNode document;
    // A null path or a failed parse gives false; the document loads with bForce false.
    if (!pcPath || !document.Load(pcPath))
        return false;
    return Load(document, false);
}

bool Core::SaveFile(const char* pcPath)
{
    TreeNode root;
    root.Name() = "Root";
    // A null path stops before Save is called.
    return pcPath && Save(root) && root.SaveByExtension(pcPath);
}

// Returns once the thread has started, without waiting for it. E.g. A executes B, and B executes
// A: B's thread has the chain [A, B], so A is refused.
bool Core::ExecuteAsync(Resource* pResource)
{
    if (!pResource || !pResource->HasContent())
        return false;
    if (InLoaderChain(pResource->GetName()))
    {
        LogPrintf("[WARNING] Core: \"%s\" would execute itself again through its loaders, refused\n",
                  pResource->GetName().c_str());
        return false;
    }
    // A copy, so each thread owns its chain; started from the owner thread it holds only this
    // resource.
    LoaderStart* pStart = new LoaderStart{pResource, t_pChain ? *t_pChain : std::vector<String>()};
    pStart->chain.push_back(pResource->GetName());
    // Raised first: a core torn down before the thread's first step still waits for it.
    AtomicIncrement(s_iLoaders);
    if (!StartThread(&LoaderThreadProc, pStart))
    {
        // Undone in reverse, so the destructor does not wait for a thread that never ran.
        AtomicDecrement(s_iLoaders);
        delete pStart;
        LogPrintf("[WARNING] Core: no loader thread for \"%s\"\n", pResource->GetName().c_str());
        return false;
    }
    return true;
}

void Core::LoadResourceEntries(const TreeNode& node)
{
    // Each child's key is a resource name, and its subtree is loaded into that resource with
    // bForce false.
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& entry = *node.ElementAt(i);
        // An empty key names no resource.
        if (Resource* pResource = GetResource(entry.Name(), true))
            pResource->Load(entry, false);
    }
}

int32_t Core::GetLoaderCount()
{
    return AtomicRead(s_iLoaders);
}

// ---------------------------------------------------------------- input

bool Core::OnChar(uint16_t uChar)
{
    // Every input event sets this flag, so the next DrawFrame draws instead of presenting the kept
    // frame.
    m_bInputSinceFrame = true;
    return m_pUI ? m_pUI->OnChar(uChar) : false;
}

bool Core::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bDown)
{
    m_bInputSinceFrame = true;
    // The window never gives codes past the table; such a code is routed unstored.
    if (uKey < KEY_COUNT)
        m_auKeys[uKey] = bDown ? 1 : 0;
    // UI first, then the hook, whose answer is final; the built-in keys act only on release, and
    // only with a window.
    if (m_pUI && m_pUI->OnKey(pPosition, uKey, bDown))
        return true;
    if (m_keyHook)
        return m_keyHook(pPosition, uKey, bDown);
    if (!m_pWindow || bDown)
        return false;
    switch (uKey)
    {
    case KEY_ESCAPE:
        m_pWindow->Destroy();
        break;
    case KEY_F5:
        // Windowed when the current style shares a bit with the mask, full screen otherwise.
        m_pWindow->SetStyle((m_pWindow->GetStyle() & 0x5) ? IWindow::STYLE_WINDOWED
                                                          : IWindow::STYLE_FULL_SCREEN);
        break;
    case KEY_F6:
        m_pWindow->SetPosition(Vector2i(100, 100));
        m_pWindow->SetSize(Vector2i(900, 600), true);
        m_pWindow->SetStyle(IWindow::STYLE_WINDOWED);
        break;
    default:
        break;
    }
    // False even when a built-in key acted.
    return false;
}

bool Core::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    m_bInputSinceFrame = true;
    // Stored even when the UI consumes the move.
    if (pPosition)
        m_pointer = *pPosition;
    if (m_pUI && m_pUI->OnMouseMove(pPosition, pMovement))
        return true;
    return m_mouseMoveHook ? m_mouseMoveHook(pPosition, pMovement) : false;
}

bool Core::OnMouseWheel(const Vector2i* pPosition, float fDelta)
{
    m_bInputSinceFrame = true;
    if (m_pUI && m_pUI->OnMouseWheel(pPosition, fDelta))
        return true;
    return m_wheelHook ? m_wheelHook(pPosition, fDelta) : false;
}

void Core::OnResize(const Vector2i* pSize)
{
    m_bInputSinceFrame = true;
    // Stored for Update to apply on the owner thread; a null size leaves any pending one in place.
    if (pSize)
        m_pendingResize = *pSize;
}

bool Core::OnClose()
{
    // Without a hook the answer is false.
    return m_closeHook ? m_closeHook() : false;
}
} // namespace Nx
