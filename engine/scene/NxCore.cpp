/*
 * Runs the engine's frame around a scene it owns, and links window events, graphics, audio and UI
 * through a static instance pointer. Frame calls Update (clock, audio, window messages, deferred
 * resize, then three timed update lists around the scene and UI updates), and afterwards
 * BeginFrame, SetCamera, Clear, Render, RenderUI and EndFrame in that order. SetCamera must come
 * before Render, because it culls the scene against the frustum Render draws from. Input from the
 * window goes first to the UI, then to the client hooks, and finally to a few built-in keys on
 * release.
 */
#include "scene/NxCore.h"

#include "audio/NxIAudio.h"
#include "basic/NxPlatform.h"
#include "graphics/NxIGraphics.h"
#include "graphics/NxITechnique.h"
#include "graphics/NxIWindow.h"
#include "scene/NxCamera.h"
#include "scene/NxScene.h"
#include "ui/NxIUI.h"

namespace Nx
{
namespace
{
// Set by each core that is constructed; cleared only by that same core's destructor.
Core* s_pCore = nullptr;

// The core's passes, in drawing order.
const char* const kPasses[] = {"Opaque", "Transparent", "Particle", "Glow", "Glare"};
} // namespace

// ---------------------------------------------------------------- update lists

void UpdateList::Add(const Callable& callable, float fDelay)
{
    m_entries.Lock();
    UpdateEntry* pEntry = m_entries.Append();
    // Due times are absolute engine seconds; a delay of 0.5 at 10 s makes the entry due at 10.5.
    pEntry->fDue = GetElapsedSeconds() + fDelay;
    pEntry->callable = callable;
    m_entries.Unlock();
}

void UpdateList::Run()
{
    m_entries.Lock();
    float fNow = GetElapsedSeconds();
    // Walking backwards lets RemoveAt(i) shift only entries that have already been visited.
    for (uint32_t i = m_entries.Count(); i-- > 0;)
    {
        UpdateEntry& entry = m_entries[i];
        if (entry.fDue > fNow)
            continue;
        // The return value is the delay until the next call, and a negative value or an empty
        // callable removes the entry. A return of 0.25 at 10 s reschedules the entry for 10.25; a
        // return of 0 makes it due again at the next Run.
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
    m_pScene = new Scene(this);
    if (m_pWindow)
        m_pWindow->SetEventReceiver(this);
    SetTimerResolution(true);
    if (m_pWindow)
        m_pWindow->SetGraphics(m_pGraphics);
}

Core::~Core()
{
    if (m_pWindow)
    {
        m_pWindow->SetGraphics(nullptr);
        // The window outlives the core: its pump must not reach a deleted receiver.
        m_pWindow->SetEventReceiver(nullptr);
    }
    delete m_pScene;
    m_pScene = nullptr;
    // The pointer is cleared only when this is the current instance, so destroying an older core
    // leaves a newer one reachable.
    if (s_pCore == this)
        s_pCore = nullptr;
    SetTimerResolution(false);
}

Core* Core::GetInstance()
{
    return s_pCore;
}

bool Core::Frame(Camera* pCamera)
{
    // A false result means the window's message pump has ended, and nothing is drawn.
    if (!Update())
        return false;
    BeginFrame();
    SetCamera(pCamera);
    Clear(nullptr);
    Render(nullptr, false);
    RenderUI();
    EndFrame();
    return true;
}

bool Core::Update()
{
    UpdateClock();
    CountFrame();
    if (m_pAudio)
        m_pAudio->Update();
    if (!m_pWindow)
        return true;
    if (!m_pWindow->ProcessMessages())
        return false;
    m_bMinimized = m_pWindow->IsMinimized();
    // The size stored by OnResize is applied here, between frames. A size of (0,0) also means none
    // is pending, so a resize to zero is never applied.
    if (m_pendingResize != Vector2i())
    {
        if (m_pGraphics)
            m_pGraphics->SetViewport(m_pendingResize);
        if (m_pUI)
            m_pUI->OnResize(&m_pendingResize);
        m_pendingResize = Vector2i();
    }
    // When no time has passed, the update lists, scene and UI are skipped, but the frame hook
    // below still runs.
    if (GetFrameMs() != 0)
    {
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
    return m_pWindow && !m_pWindow->IsMinimized();
}

void Core::SetCamera(Camera* pCamera)
{
    if (pCamera)
        SetCamera(pCamera->GetAbsolutePosition(), pCamera->GetAbsoluteRotation(), pCamera->GetScaledRange());
}

void Core::SetCamera(const CameraPose& pose)
{
    SetCamera(pose.position, pose.rotation, pose.range);
}

void Core::SetCamera(const Vector3f& position, const Quaternion& rotation, const Vector3f& range)
{
    // When minimized or without a window, no camera or cull happens, so the render lists keep the
    // last cull.
    if (!IsDrawing() || !m_pGraphics)
        return;
    m_pGraphics->SetCameraRange(range);
    // The camera looks along its rotation's Y axis with Z as up.
    m_pGraphics->SetCameraOrientation(position, rotation.YAxis(), rotation.ZAxis());
    m_pGraphics->Set3DMode(1);
    // The frustum is taken from the matrix just set, so the cull matches this camera.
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
    if (pTechnique)
        uDrawn = m_pScene->Render(m_pGraphics, pTechnique, bFlipCulling);
    else
    {
        // All five techniques are looked up first, then drawn in the fixed pass order.
        ITechnique* apPasses[5];
        for (uint32_t i = 0; i < 5; ++i)
            apPasses[i] = m_pGraphics->GetTechnique(String(kPasses[i]), true);
        for (uint32_t i = 0; i < 5; ++i)
            uDrawn += m_pScene->Render(m_pGraphics, apPasses[i], bFlipCulling);
    }
    // Resets the world matrix and normalisation so that later drawing, such as the UI, does not
    // inherit the last object's state.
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
    if (m_pGraphics)
        m_pGraphics->ReleaseResources();
}

// ---------------------------------------------------------------- input

bool Core::OnChar(uint16_t uChar)
{
    return m_pUI ? m_pUI->OnChar(uChar) : false;
}

bool Core::OnKey(const Vector2i* pPosition, uint16_t uKey, bool bDown)
{
    // The window never gives codes past the table; such a code is routed unstored.
    if (uKey < KEY_COUNT)
        m_auKeys[uKey] = bDown ? 1 : 0;
    // Routing stops at the first taker: the UI, then the key hook. The hook's result ends routing
    // even when it is false.
    if (m_pUI && m_pUI->OnKey(pPosition, uKey, bDown))
        return true;
    if (m_keyHook)
        return m_keyHook(pPosition, uKey, bDown);
    // Built-in keys act only on release, and only when no UI or hook took the key.
    if (!m_pWindow || bDown)
        return false;
    switch (uKey)
    {
    case KEY_ESCAPE:
        m_pWindow->Destroy();
        break;
    case KEY_F5:
        // Toggles the window style: if any of the tested style bits are set it switches to
        // windowed, otherwise to full screen.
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
    return false;
}

bool Core::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    // The pointer is stored before routing, so it stays current even when the UI takes the event.
    if (pPosition)
        m_pointer = *pPosition;
    if (m_pUI && m_pUI->OnMouseMove(pPosition, pMovement))
        return true;
    return m_mouseMoveHook ? m_mouseMoveHook(pPosition, pMovement) : false;
}

bool Core::OnMouseWheel(const Vector2i* pPosition, float fDelta)
{
    if (m_pUI && m_pUI->OnMouseWheel(pPosition, fDelta))
        return true;
    return m_wheelHook ? m_wheelHook(pPosition, fDelta) : false;
}

void Core::OnResize(const Vector2i* pSize)
{
    // A null size leaves any pending resize as it was.
    if (pSize)
        m_pendingResize = *pSize;
}

bool Core::OnClose()
{
    return m_closeHook ? m_closeHook() : false;
}
} // namespace Nx
