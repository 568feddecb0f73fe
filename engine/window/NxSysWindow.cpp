/*
 * Keeps one native window on the platform window system and routes its messages back to this
 * object through the window's user data. The procedure turns them into calls on the event
 * receiver. Placement and style changes run ApplyStyle under the spin lock with m_bBusy set, so
 * that the move and size messages the rebuild itself causes don't overwrite the stored placement.
 * Full screen keeps the windowed position and size aside in m_position and m_size and reports
 * m_fullScreenSize instead. Load and Save map the "Window" settings node to Create, SetSize and
 * SetStyle.
 */
#include "window/NxSysWindow.h"

#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "platform/MessageBox.h"

#include <chrono>

namespace Nx
{
namespace
{
uint32_t StyleBits(uint32_t uStyle)
{
    // Only styles 2 and 3 get a frame; every other value, 5 included, maps to a borderless popup.
    if (uStyle == 2 || uStyle == 3)
        return plat::WSTYLE_CAPTION | plat::WSTYLE_SYSMENU | plat::WSTYLE_MINIMIZEBOX;
    return plat::WSTYLE_POPUP;
}

Vector2i Unpack(intptr_t lParam)
{
    // The low 16 bits are x and the high 16 are y, each sign-extended: 0xFFFF0010 unpacks to (16,
    // -1), so a pointer left or above the client area gives negative coordinates.
    return Vector2i(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF));
}

bool ReadShort2(const TreeValue& value, Vector2i& out)
{
    return value.GetShort2(out);
}
} // namespace

SysWindow::SysWindow(plat::WindowSystem* pSystem) : m_pSystem(pSystem) {}

SysWindow::~SysWindow()
{
    Destroy();
    // The class was registered under the title in Create, so it is unregistered by the same name.
    if (m_pSystem && m_sTitle.IsNotEmpty())
        m_pSystem->UnregisterClass(m_sTitle.c_str());
}

bool SysWindow::Create(const String& sTitle, int16_t iX, int16_t iY, int16_t iWidth, int16_t iHeight,
                       uint32_t uStyle, uint16_t, uint16_t, NativeWindowHandle)
{
    // A child of a native parent has no form on this desktop.
    if (m_uStyle != 0 || !m_pSystem || uStyle == STYLE_CHILD || sTitle.IsEmpty())
        return false;
    SpinGuard guard(m_uLock);
    // While busy, the procedure ignores the move and size messages that creation sends.
    m_bBusy = true;
    m_sTitle = sTitle;
    m_uStyle = uStyle;
    m_position.Set(iX, iY);
    m_size.Set(iWidth, iHeight);
    m_pSystem->RegisterClass(m_sTitle.c_str(), &WindowProc); // taken already by a window of the same title
    bool bOk = CreateNativeWindow();
    if (!bOk)
    {
        m_uStyle = 0;
        m_pSystem->UnregisterClass(m_sTitle.c_str());
    }
    else
    {
        if (uStyle == STYLE_FULL_SCREEN)
        {
            m_uStyle = 0;
            ApplyStyle(m_position, m_size, STYLE_FULL_SCREEN);
        }
        // A context is made only if graphics were attached before the window existed; otherwise
        // SetGraphics makes it later.
        if (m_pGraphics && !CreateContext())
        {
            plat::ShowMessageBox("Information",
                                 "Failed to initialize the graphics controller. Shutting down.");
            DestroyNativeWindow();
            bOk = false;
        }
        else
            NotifyResize();
    }
    if (bOk)
    {
        m_pWindow->Show();
        m_pWindow->Focus();
    }
    m_bBusy = false;
    return bOk;
}

bool SysWindow::CreateNativeWindow()
{
    if (m_pWindow)
        return true;
    plat::WindowDesc desc;
    // Framed windows are placed at the stored position; popups and full screen start at the
    // origin.
    bool bFramed = m_uStyle == 2 || m_uStyle == 3;
    desc.x = bFramed ? m_position.x : 0;
    desc.y = bFramed ? m_position.y : 0;
    desc.width = m_size.x;
    desc.height = m_size.y;
    desc.style = StyleBits(m_uStyle);
    desc.caption = m_sTitle.c_str();
    desc.glFormat = PixelFormat();
    m_pWindow = m_pSystem->CreateWindow(m_sTitle.c_str(), desc);
    if (!m_pWindow)
        return false;
    plat::WindowRect client = m_pWindow->GetClientRect();
    // When the window layer gives a smaller client area, both stored dimensions are replaced by
    // it: asking for 1920x1080 and getting 1920x1040 stores 1920x1040. A larger client area is
    // never stored.
    if (client.Width() < m_size.x || client.Height() < m_size.y)
        m_size.Set(int16_t(client.Width()), int16_t(client.Height()));
    // WindowProc finds this object through the user data, so it is set before any message is
    // handled here.
    m_pWindow->SetUserData(reinterpret_cast<uintptr_t>(this));
    // OnOwnerThread compares against this, so only the creating thread may pump, move, resize or
    // restyle.
    m_owner = std::this_thread::get_id();
    return true;
}

void SysWindow::DestroyNativeWindow()
{
    if (!m_pWindow)
        return;
    m_pWindow->SetUserData(0); // its last messages get default handling
    m_pWindow->SetDesktopFullScreen(false);
    m_pSystem->DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
    // With the owner cleared and the pointer null, OnOwnerThread is false until a new window is
    // made.
    m_owner = std::thread::id();
}

void SysWindow::ApplyStyle(const Vector2i& position, const Vector2i& size, uint32_t uStyle)
{
    if (uStyle != STYLE_FULL_SCREEN)
    {
        // The windowed branch records the new placement; the full-screen branch leaves m_position
        // and m_size alone, so leaving full screen later reapplies them.
        m_position = position;
        m_size = size;
        m_pWindow->SetDesktopFullScreen(false);
        m_pWindow->SetStyle(StyleBits(uStyle));
        m_pWindow->Move(position.x, position.y);
        m_pWindow->Resize(size.x, size.y);
        plat::WindowRect client = m_pWindow->GetClientRect();
        // Same shrink-to-client rule as in CreateNativeWindow.
        if (client.Width() < m_size.x || client.Height() < m_size.y)
        {
            m_size.Set(int16_t(client.Width()), int16_t(client.Height()));
            m_bBusy = false;
        }
    }
    else
    {
        int32_t iWidth = 0, iHeight = 0;
        // When the screen size cannot be read, the current client area stands in for it.
        if (!m_pSystem->GetScreenSize(iWidth, iHeight))
        {
            plat::WindowRect client = m_pWindow->GetClientRect();
            iWidth = client.Width();
            iHeight = client.Height();
        }
        m_fullScreenSize.Set(int16_t(iWidth), int16_t(iHeight));
        m_pWindow->SetStyle(plat::WSTYLE_POPUP);
        m_pWindow->SetDesktopFullScreen(true);
    }
    m_uStyle = uStyle;
    m_pWindow->Show();
    m_pWindow->Focus();
}

void SysWindow::NotifyResize()
{
    if (!m_pReceiver)
        return;
    Vector2i size = GetSize(true);
    m_pReceiver->OnResize(&size);
}

void SysWindow::SetTitle(const String& sTitle)
{
    if (m_pWindow)
        m_pWindow->SetTitle(sTitle.c_str());
}

bool SysWindow::SetGraphics(IGraphics* pGraphics)
{
    if (!m_pWindow)
    {
        // Without a window the pointer is only stored, and Create makes the context. With one
        // attached, passing a second object keeps the first and returns true.
        m_pGraphics = pGraphics;
        return true;
    }
    if (!m_pGraphics && pGraphics)
    {
        m_pGraphics = pGraphics;
        return CreateContext();
    }
    if (m_pGraphics && !pGraphics)
    {
        DestroyContext();
        m_pGraphics = nullptr;
    }
    return true;
}

bool SysWindow::SetPosition(const Vector2i& position)
{
    // In full screen, or without a window, the position is only stored; it takes effect when the
    // window next returns to a framed or popup style.
    if (m_uStyle == STYLE_FULL_SCREEN || position == m_position || !m_pWindow)
    {
        m_position = position;
        return true;
    }
    // Off the owner thread nothing changes and false is returned.
    if (!OnOwnerThread())
        return false;
    SpinGuard guard(m_uLock);
    m_bBusy = true;
    ApplyStyle(position, m_size, m_uStyle);
    m_bBusy = false;
    return true;
}

// The second parameter is unused; the size goes to the window layer's Resize as given.
bool SysWindow::SetSize(const Vector2i& size, bool)
{
    if (m_uStyle == STYLE_FULL_SCREEN || size == m_size || !m_pWindow)
    {
        m_size = size;
        return true;
    }
    if (!OnOwnerThread())
        return false;
    {
        SpinGuard guard(m_uLock);
        m_bBusy = true;
        ApplyStyle(m_position, size, m_uStyle);
        m_bBusy = false;
    }
    // Called after the guard's scope ends, so the receiver runs without the window lock held.
    NotifyResize();
    return true;
}

bool SysWindow::SetStyle(uint32_t uStyle)
{
    // An unchanged style succeeds even off the owner thread.
    if (uStyle == m_uStyle)
        return true;
    // Styles 4 and 0 are refused; Destroy is the way to reach no window.
    if (!OnOwnerThread() || uStyle == STYLE_CHILD || uStyle == STYLE_NONE)
        return false;
    {
        SpinGuard guard(m_uLock);
        m_bBusy = true;
        ApplyStyle(m_position, m_size, uStyle);
        m_bBusy = false;
    }
    NotifyResize();
    return true;
}

void SysWindow::SetFocus()
{
    if (OnOwnerThread())
        m_pWindow->Focus();
}

NativeWindowHandle SysWindow::GetHandle() const
{
    return m_pWindow ? m_pWindow->GetNativeHandle() : nullptr;
}

uint32_t SysWindow::GetHandleNumber() const
{
    return m_pWindow ? m_pWindow->GetNativeId() : 0;
}

Vector2i SysWindow::GetPosition() const
{
    // Full screen reports the origin, not the stored windowed position.
    return m_uStyle == STYLE_FULL_SCREEN ? Vector2i() : m_position;
}

Vector2i SysWindow::GetSize(bool bClientArea) const
{
    if (bClientArea)
        return m_uStyle == STYLE_FULL_SCREEN ? m_fullScreenSize : m_size;
    if (!m_pWindow)
        return Vector2i();
    plat::WindowRect outer = m_pWindow->GetWindowRect();
    return Vector2i(int16_t(outer.Width()), int16_t(outer.Height()));
}

void SysWindow::ShowCursor(bool bShow)
{
    if (m_pSystem)
        m_pSystem->ShowCursor(bShow);
}

void SysWindow::Destroy()
{
    // Style 0 marks no window, which makes a second Destroy do nothing.
    if (m_uStyle == 0)
        return;
    // Kept so GetStyle and Save still report the style the window had.
    m_uPreviousStyle = m_uStyle;
    m_uStyle = 0;
    // The receiver is detached before teardown, so the messages destruction sends reach no one.
    m_pReceiver = nullptr;
    ShowCursor(true);
    DestroyContext();
    DestroyNativeWindow();
}

bool SysWindow::ProcessMessages()
{
    if (!m_pWindow)
        return false;
    // Other threads only learn whether the window still exists; they never pump.
    if (OnOwnerThread())
    {
        // The framework's run loop watches for the quit too: it stays posted.
        if (m_pSystem->PumpMessages())
            m_pSystem->PostQuit(m_pSystem->GetQuitCode());
        if (m_bMinimized)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_uStyle != 0;
}

bool SysWindow::PostMessage(uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    if (!m_pWindow)
        return false;
    m_pSystem->PostMessage(m_pWindow, uMessage, wParam, lParam);
    return true;
}

intptr_t SysWindow::WindowProc(plat::Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    SysWindow* pThis = reinterpret_cast<SysWindow*>(pWindow->GetUserData());
    // User data is zero before CreateNativeWindow sets it and after DestroyNativeWindow clears it.
    if (!pThis)
        return pWindow->GetSystem()->DefWindowProc(pWindow, uMessage, wParam, lParam);
    return pThis->OnMessage(uMessage, wParam, lParam);
}

intptr_t SysWindow::OnMessage(uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    // The receiver is read once, so a change made during one message takes effect from the next.
    IEventReceiver* r = m_pReceiver;
    auto key = [&](uint16_t uKey, bool bDown)
    {
        if (r)
            r->OnKey(&m_mouse, uKey, bDown);
    };
    switch (uMessage)
    {
    case plat::WMSG_MOVE:
        // Moves during a rebuild, or while full screen, would overwrite the windowed position that
        // leaving full screen restores.
        if (!m_bBusy && m_uStyle != STYLE_FULL_SCREEN)
        {
            plat::WindowRect outer = m_pWindow->GetWindowRect();
            m_position.Set(int16_t(outer.left), int16_t(outer.top));
        }
        break;
    case plat::WMSG_SIZE:
        if (m_bBusy)
            break;
        m_bMinimized = wParam == plat::SIZE_MINIMIZED;
        if (!m_bMinimized && m_uStyle != STYLE_FULL_SCREEN)
        {
            m_size = Unpack(lParam);
            if (m_pGraphics)
                m_pGraphics->Set3DMode(1);
            if (r)
                r->OnResize(&m_size);
        }
        break;
    case plat::WMSG_CLOSE:
        if (r)
            r->OnClose();
        return 0; // the receiver decides whether the window goes
    case plat::WMSG_KEYDOWN:
        // While an input-method composition is open, key-downs reach the receiver as releases.
        key(uint16_t(wParam), !m_bComposing);
        break;
    case plat::WMSG_KEYUP:
        key(uint16_t(wParam), false);
        break;
    case plat::WMSG_CHAR:
        // Control characters below 32 are dropped; keys like Enter arrive through WMSG_KEYDOWN.
        if (wParam >= 32 && r)
            r->OnChar(uint16_t(wParam));
        break;
    case plat::WMSG_IME_STARTCOMPOSITION:
        m_bComposing = true;
        break;
    case plat::WMSG_IME_ENDCOMPOSITION:
        m_bComposing = false;
        break;
    case plat::WMSG_MOUSEMOVE:
    {
        m_mouse = Unpack(lParam);
        // The first move of this window sets the previous position to the current one, so its
        // delta is zero.
        if (!m_bMoved)
        {
            m_previousMouse = m_mouse;
            m_bMoved = true;
        }
        Vector2i delta(int16_t(m_mouse.x - m_previousMouse.x), int16_t(m_mouse.y - m_previousMouse.y));
        if (r)
            r->OnMouseMove(&m_mouse, &delta);
        m_previousMouse = m_mouse;
        break;
    }
    case plat::WMSG_LBUTTONDOWN:
        m_pWindow->Focus();
        key(KEY_MOUSE_LEFT, true);
        break;
    case plat::WMSG_LBUTTONUP:
        key(KEY_MOUSE_LEFT, false);
        break;
    case plat::WMSG_RBUTTONDOWN:
    case plat::WMSG_RBUTTONUP:
        key(KEY_MOUSE_RIGHT, uMessage == plat::WMSG_RBUTTONDOWN);
        break;
    case plat::WMSG_MBUTTONDOWN:
    case plat::WMSG_MBUTTONUP:
        key(KEY_MOUSE_MIDDLE, uMessage == plat::WMSG_MBUTTONDOWN);
        break;
    case plat::WMSG_XBUTTONDOWN:
    case plat::WMSG_XBUTTONUP:
        key(KEY_MOUSE_EXTRA, uMessage == plat::WMSG_XBUTTONDOWN);
        break;
    case plat::WMSG_MOUSEWHEEL:
        if (r)
            r->OnMouseWheel(&m_mouse, float(int16_t((wParam >> 16) & 0xFFFF)) / 120.0f);
        break;
    default:
        break;
    }
    // Every message except close also gets the default handling.
    return m_pSystem->DefWindowProc(m_pWindow, uMessage, wParam, lParam);
}

bool SysWindow::Load(const TreeNode& node)
{
    String sTitle;
    // Without the keys, a new window is 1024x768 at the origin.
    Vector2i size(1024, 768), position;
    bool bFullScreen = false, bHasSize = false, bHasFullScreen = false;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        const TreeValue& value = child.Value();
        if (sKey == String("Name") || sKey == String("Title"))
            value.ToString(sTitle);
        else if (sKey == String("Size"))
            bHasSize = ReadShort2(value, size) || bHasSize;
        else if (sKey == String("Position"))
            ReadShort2(value, position);
        else if (sKey == String("Sample"))
            value.GetUInt(m_uSamples);
        else if (sKey == String("Full Screen"))
            bHasFullScreen = value.GetBool(bFullScreen) || bHasFullScreen;
    }
    if (!m_pWindow)
    {
        if (sTitle.IsEmpty())
            return false;
        return Create(sTitle, position.x, position.y, size.x, size.y, bFullScreen ? 5 : 2, 0, 0, nullptr);
    }
    // With a window already open, only Size or Full Screen change anything; a node with neither
    // fails.
    if (!bHasSize && !bHasFullScreen)
        return false;
    bool bOk = true;
    // A size with a zero component is skipped but still counts as given: "Size" 0 0 alone returns
    // true and changes nothing.
    if (bHasSize && size.x != 0 && size.y != 0)
        bOk = SetSize(size, true);
    // The style is applied only if the resize succeeded.
    if (bHasFullScreen && bOk)
        bOk = SetStyle(bFullScreen ? 5 : 2);
    return bOk;
}

bool SysWindow::Save(TreeNode& parent)
{
    // An empty title means Create never succeeded, so there is nothing to save.
    if (m_sTitle.IsEmpty())
        return false;
    TreeNode* pNode = parent.AddChild("Window");
    pNode->AddChild("Title")->Value().SetString(m_sTitle);
    // These are the windowed placement even while full screen, so loading them restores the framed
    // window.
    pNode->AddChild("Position")->Value().SetShort2(m_position);
    pNode->AddChild("Size")->Value().SetShort2(m_size);
    // GetStyle falls back to the previous style, so a destroyed full-screen window still saves as
    // full screen.
    pNode->AddChild("Full Screen")->Value().SetBool(GetStyle() == STYLE_FULL_SCREEN);
    return true;
}
} // namespace Nx
