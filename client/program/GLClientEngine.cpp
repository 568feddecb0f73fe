#include "program/GLClientEngine.h"

#include "audio/NxAudio.h"
#include "base/ClientUI.h"
#include "core/NxCore.h"
#include "script/ScriptPointers.h"
#include "script/ScriptUtility.h"
#include "tables/TableCenter.h"
#include "gl/NxGLGraphics.h"
#include "script/ScriptUtility.h"
#include "window/NxGLWindow.h"

namespace Nx
{
struct GLClientEngine::Objects
{
    std::unique_ptr<GLWindow> pWindow;
    std::unique_ptr<GLGraphics> pGraphics;
    std::unique_ptr<Audio> pAudio;
};

GLClientEngine::GLClientEngine(const Settings& kSettings, UIMaker pfnMakeUI, void* pUIContext)
    : m_kSettings(kSettings), m_pfnMakeUI(pfnMakeUI), m_pUIContext(pUIContext), m_pObjects(new Objects)
{
}

GLClientEngine::~GLClientEngine()
{
    // The client deletes them in its order; what is left goes in that order too.
    DeleteCore();
    DeleteGraphics();
    DeleteAudio();
    DeleteWindow();
    SetUtilityHost(UtilityHost());
}

void GLClientEngine::CreateWindow()
{
    if (m_kSettings.pWindowSystem)
        m_pObjects->pWindow.reset(new GLWindow(m_kSettings.pWindowSystem));
    ShareWindow();
}

void GLClientEngine::CreateGraphics()
{
    if (m_pObjects->pGraphics)
        ScriptPointers::Leave(static_cast<IGraphics*>(m_pObjects->pGraphics.get()), SCRIPT_CLASS_GRAPHICS);
    m_pObjects->pGraphics.reset(new GLGraphics());
    m_pObjects->pGraphics->SetCapabilityLevel(m_kSettings.fCapabilityLevel);
    // Scripts reach the graphics object while it lives (ScriptPointers.h).
    ScriptPointers::Enter(static_cast<IGraphics*>(m_pObjects->pGraphics.get()), SCRIPT_CLASS_GRAPHICS);
    // The scripts' Utility.GetVGACard names this object's renderer.
    UtilityHost kHost = GetUtilityHost();
    kHost.pGraphics = m_pObjects->pGraphics.get();
    SetUtilityHost(kHost);
}

void GLClientEngine::CreateAudio()
{
    m_pObjects->pAudio.reset(new Audio());
}

std::unique_ptr<ClientUI> GLClientEngine::CreateUISystem()
{
    return m_pfnMakeUI ? m_pfnMakeUI(m_pUIContext, *this) : nullptr;
}

void GLClientEngine::CreateCore(ClientUI* pUI)
{
    m_pCore.reset(new Core(GetWindow(), GetGraphics(), GetAudio(), pUI ? pUI->GetEngineUI() : nullptr));
}

std::unique_ptr<CtTableCenter> GLClientEngine::CreateTableCenter()
{
    return std::unique_ptr<CtTableCenter>(new CtTableCenter());
}

bool GLClientEngine::Frame(Camera* pCamera)
{
    if (!m_pCore)
        return false;
    if (m_pObjects->pWindow && m_pObjects->pWindow->GetNativeWindow())
        m_bWindowSeen = true;
    bool bDrawn = true;
    if (!m_fnDrawn)
        bDrawn = m_pCore->Frame(pCamera);
    else if (!m_pCore->Update())
        bDrawn = false;
    else
    {
        // The core's frame, with the hook between drawing and showing.
        m_pCore->BeginFrame();
        m_pCore->SetCamera(pCamera);
        m_pCore->Clear(nullptr);
        m_pCore->Render(nullptr, false);
        m_pCore->RenderUI();
        m_fnDrawn();
        m_pCore->EndFrame();
    }
    ShareWindow();
    return bDrawn;
}

bool GLClientEngine::IsWindowGone() const
{
    if (!m_bWindowSeen)
        return false;
    const GLWindow* pWindow = m_pObjects->pWindow.get();
    return !pWindow || !pWindow->GetNativeWindow() || pWindow->GetNativeWindow()->IsDestroyed();
}

void GLClientEngine::ReleaseSounds()
{
    if (m_pObjects->pAudio)
        m_pObjects->pAudio->Release();
}

void GLClientEngine::ReleaseGraphicsResources()
{
    // The core's meshes hold buffers of the graphics object: they give them
    // back before it deletes what it still lists, or the core's deletion
    // would reach freed buffers.
    if (m_pCore)
        m_pCore->Release();
    else if (m_pObjects->pGraphics)
        m_pObjects->pGraphics->ReleaseResources();
}

void GLClientEngine::DeleteCore()
{
    m_pCore.reset();
}

void GLClientEngine::DeleteGraphics()
{
    UtilityHost kHost = GetUtilityHost();
    if (kHost.pGraphics == m_pObjects->pGraphics.get())
    {
        kHost.pGraphics = nullptr;
        SetUtilityHost(kHost);
    }
    if (m_pObjects->pGraphics)
        ScriptPointers::Leave(static_cast<IGraphics*>(m_pObjects->pGraphics.get()), SCRIPT_CLASS_GRAPHICS);
    m_pObjects->pGraphics.reset();
}

void GLClientEngine::DeleteAudio()
{
    m_pObjects->pAudio.reset();
}

void GLClientEngine::DeleteWindow()
{
    m_pObjects->pWindow.reset();
    ShareWindow();
}

void GLClientEngine::ShareWindow()
{
    // The scripts' utilities measure the screen and place web panels through
    // the main window; the window is made (and may be made again) by the
    // documents the core reads.
    const UtilityHost kNow = GetUtilityHost();
    UtilityHost kHost = kNow; // the graphics object stays
    kHost.pWindows = m_kSettings.pWindowSystem;
    const GLWindow* pWindow = m_pObjects->pWindow.get();
    kHost.pMainWindow = pWindow && !(pWindow->GetNativeWindow() && pWindow->GetNativeWindow()->IsDestroyed())
                            ? pWindow->GetNativeWindow()
                            : nullptr;
    if (kNow.pWindows != kHost.pWindows || kNow.pMainWindow != kHost.pMainWindow)
        SetUtilityHost(kHost);
}

IWindow* GLClientEngine::GetWindow() const
{
    return m_pObjects->pWindow.get();
}

IGraphics* GLClientEngine::GetGraphics() const
{
    return m_pObjects->pGraphics.get();
}

IAudio* GLClientEngine::GetAudio() const
{
    return m_pObjects->pAudio.get();
}

bool GLClientEngine::IsKeyDown(uint16_t uKey) const
{
    return m_pCore && m_pCore->IsKeyDown(uKey);
}

Vector2i GLClientEngine::GetMousePos() const
{
    return m_pCore ? m_pCore->GetPointerPosition() : Vector2i();
}
} // namespace Nx
