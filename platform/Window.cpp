/*
 * Implements the shared half of the window system: the class table, the window list, message
 * dispatch and the posted-message queue. Creating windows, polling events and waiting are left to
 * derived systems. A window's procedure is looked up by class name on every message, so
 * unregistering a class silences its windows. Windows are owned by m_vecWindows and are only
 * marked destroyed, never freed while the system lives. PumpMessages delivers the posted queue
 * first and then polls the desktop. The file also converts between GBK and UTF-8 with iconv.
 */
#include "platform/Window.h"

#include <algorithm>
#include <cerrno>

#include <iconv.h>

namespace plat
{

WindowSystem::~WindowSystem() = default;

// Linear search by exact name; the returned pointer points into m_vecClasses and stays valid only
// until the next register or unregister.
const WindowSystem::ClassEntry* WindowSystem::_FindClass(const std::string& sName) const
{
    for (const ClassEntry& entry : m_vecClasses)
    {
        if (entry.sName == sName)
            return &entry;
    }
    return nullptr;
}

// Null, or a window made by another system, does not count as owned.
bool WindowSystem::_Owns(const Window* pWindow) const
{
    return pWindow && pWindow->m_pSystem == this;
}

bool WindowSystem::RegisterClass(const std::string& sName, WindowProc pfnProc)
{
    if (sName.empty() || !pfnProc || _FindClass(sName))
        return false;
    m_vecClasses.push_back(ClassEntry{sName, pfnProc});
    return true;
}

bool WindowSystem::UnregisterClass(const std::string& sName)
{
    auto it = std::find_if(m_vecClasses.begin(), m_vecClasses.end(),
                           [&](const ClassEntry& entry) { return entry.sName == sName; });
    if (it == m_vecClasses.end())
        return false;
    m_vecClasses.erase(it);
    return true;
}

bool WindowSystem::IsClassRegistered(const std::string& sName) const
{
    return _FindClass(sName) != nullptr;
}

Window* WindowSystem::CreateWindow(const std::string& sClassName, const WindowDesc& kDesc)
{
    if (!_FindClass(sClassName))
        return nullptr;
    // The derived system makes the window; this system keeps ownership and hands out a raw
    // pointer.
    std::unique_ptr<Window> pWindow = _CreateWindow(sClassName, kDesc);
    if (!pWindow)
        return nullptr;
    m_vecWindows.push_back(std::move(pWindow));
    return m_vecWindows.back().get();
}

void WindowSystem::DestroyWindow(Window* pWindow)
{
    if (!_Owns(pWindow) || pWindow->m_bDestroyed)
        return;
    // Marked first: a procedure that destroys the window again from its
    // WMSG_DESTROY changes nothing.
    pWindow->m_bDestroyed = true;
    // When the class was unregistered, no procedure is called, but the window is still released.
    if (const ClassEntry* pClass = _FindClass(pWindow->m_sClassName))
        pClass->pfnProc(pWindow, WMSG_DESTROY, 0, 0);
    pWindow->_Close();
}

intptr_t WindowSystem::SendMessage(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    if (!_Owns(pWindow))
        return 0;
    const ClassEntry* pClass = _FindClass(pWindow->m_sClassName);
    return pClass ? pClass->pfnProc(pWindow, uMessage, wParam, lParam) : 0;
}

intptr_t WindowSystem::DefWindowProc(Window* pWindow, uint32_t uMessage, uintptr_t, intptr_t)
{
    if (uMessage == WMSG_CLOSE)
        DestroyWindow(pWindow);
    return 0;
}

void WindowSystem::PostQuit(int iExitCode)
{
    m_bQuitPosted = true;
    m_iQuitCode = iExitCode;
}

void WindowSystem::PostMessage(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard<std::mutex> guard(m_postLock);
    m_vecPosted.push_back(Posted{pWindow, uMessage, wParam, lParam});
}

bool WindowSystem::PumpMessages()
{
    // Posted messages are swapped out under the lock and delivered outside it, so a procedure may
    // post again without deadlock; its new posts wait for the next pump.
    std::vector<Posted> vecPosted;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        vecPosted.swap(m_vecPosted);
    }
    for (const Posted& k : vecPosted)
        Deliver(k.pWindow, k.uMessage, k.wParam, k.lParam);
    _PollEvents();
    // Read and cleared together, so a quit from PostQuit or from RequestQuit during _PollEvents
    // makes one pump return true.
    const bool bQuit = m_bQuitPosted;
    m_bQuitPosted = false;
    return bQuit;
}

bool WindowSystem::WaitMessages(uint32_t uMilliseconds)
{
    bool bPosted;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        bPosted = !m_vecPosted.empty();
    }
    // Skips the wait when something is posted or a quit is pending, so these are handled at once.
    if (!bPosted && !m_bQuitPosted)
        _WaitEvents(uMilliseconds);
    return PumpMessages();
}

const char* PresentModeName(int iMode)
{
    switch (iMode)
    {
    case PRESENT_ALPHA:
        return "per-pixel alpha";
    case PRESENT_SHAPED:
        return "shaped by the alpha channel";
    case PRESENT_OPAQUE:
        return "opaque";
    default:
        return "none";
    }
}

Window* WindowSystem::GetWindow(int iIndex) const
{
    // Indices follow creation order and include destroyed windows.
    if (iIndex < 0 || iIndex >= int(m_vecWindows.size()))
        return nullptr;
    return m_vecWindows[size_t(iIndex)].get();
}

void WindowSystem::Deliver(Window* pWindow, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    // Posted messages for a window destroyed after posting are dropped here.
    if (!_Owns(pWindow) || pWindow->m_bDestroyed)
        return;
    SendMessage(pWindow, uMessage, wParam, lParam);
}

void WindowSystem::_CloseAll()
{
    // Marks each window destroyed as DestroyWindow does, but sends no WMSG_DESTROY; windows
    // already destroyed are skipped, so _Close runs once per window.
    for (std::unique_ptr<Window>& pWindow : m_vecWindows)
    {
        if (!pWindow->m_bDestroyed)
        {
            pWindow->m_bDestroyed = true;
            pWindow->_Close();
        }
    }
}

namespace
{
// A byte that starts no character of the source encoding becomes '?'.
std::string Convert(const std::string& sText, const char* pcTo, const char* pcFrom)
{
    if (sText.empty())
        return std::string();
    iconv_t cd = ::iconv_open(pcTo, pcFrom);
    // When the converter cannot be opened, the text comes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return sText;
    std::string sOut;
    sOut.reserve(sText.size() * 3 / 2 + 4);
    char* pcIn = const_cast<char*>(sText.data());
    size_t uInLeft = sText.size();
    char acBuffer[256];
    // Converts through a 256-byte buffer; E2BIG only means the buffer filled, so the loop appends
    // its contents and goes on.
    while (uInLeft > 0)
    {
        char* pcTo = acBuffer;
        size_t uOutLeft = sizeof(acBuffer);
        const size_t r = ::iconv(cd, &pcIn, &uInLeft, &pcTo, &uOutLeft);
        sOut.append(acBuffer, sizeof(acBuffer) - uOutLeft);
        // Any other error replaces one input byte with '?' and resets the converter's shift state.
        // For GBK "a\x81", the cut pair at the end gives "a?".
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
        {
            // A byte that starts no character (or a cut sequence at the end).
            sOut += '?';
            ++pcIn;
            --uInLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return sOut;
}
} // namespace

std::string GbkToUtf8(const std::string& sText)
{
    return Convert(sText, "UTF-8", "GBK");
}

std::string Utf8ToGbk(const std::string& sText)
{
    return Convert(sText, "GBK", "UTF-8");
}

} // namespace plat
