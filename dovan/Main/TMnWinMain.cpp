/*
 * Runs the single windowed main object. The constructor records it in the static m_pWinMain so the
 * class's static procedure can reach it. Init cleans the command line, passes it to TMnMain::Init
 * and then registers the class; Release undoes the registration. Messages arrive at _StaticWndProc
 * and go on to WndProc, which offers them to a windowed application first and otherwise ends in
 * the system's default procedure. The pump hook set at registration lets TUtRun drive the window
 * system's events.
 */
#include "Main/TMnWinMain.h"

#include "Main/TMnWinApp.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtRun.h"

#include <cerrno>
#include <cstring>

TMnWinMain* TMnWinMain::m_pWinMain = nullptr;

TMnWinMain::TMnWinMain(TMnVersion kVersion, const char* pcClassName)
    : TMnMain(kVersion), m_hInstance(nullptr), m_acClassName{}
{
    // A second object would replace the one pointer that the class procedure forwards to.
    TUT_ASSERT(m_pWinMain == NULL);
    m_pWinMain = this;
    if (pcClassName)
    {
        // The expression is logged as written.
        // clang-format off
        TUT_ASSERT(::strlen( pcClassName ) < 255);
        // clang-format on
        std::strcpy(m_acClassName, pcClassName);
    }
}

TMnWinMain::~TMnWinMain()
{
    // The pump is unhooked here as well, so it comes off even when Release was never called.
    if (m_hInstance)
        TUtRun::SetMessagePump(nullptr, nullptr);
    // From here on, _StaticWndProc falls back to the default procedure.
    m_pWinMain = nullptr;
}

bool TMnWinMain::Init(plat::WindowSystem* hInstance, void* /*hPrevInstance*/, const char* pcCmdLine,
                      bool bLog, bool bConfig, bool bBugReport, bool bNetwork)
{
    // Example: in the folder /work, "/work/prog" -v becomes prog -v.
    TUtString sCommandLine(pcCmdLine);
    sCommandLine.Replace("\"", "");
    // The program's own path, when it lies in the current folder, shrinks to
    // its name. In the root folder that would take every separator away.
    const TUtString sCurrent = TUtGetCurrentDirectory();
    if (!sCurrent.IsEmpty() && sCurrent != "/")
        sCommandLine.Replace(sCurrent + "/", "");
    if (!TMnMain::Init(sCommandLine, bLog, bConfig, bBugReport, bNetwork))
        return false;
    // Registration follows TMnMain::Init, so a failed Init leaves no class registered and no pump
    // hooked.
    _RegisterClass(hInstance);
    return true;
}

bool TMnWinMain::Init(plat::WindowSystem* hInstance, int iArgc, const char* const* ppcArgv, bool bLog,
                      bool bConfig, bool bBugReport, bool bNetwork)
{
    if (!TMnMain::Init(iArgc, ppcArgv, bLog, bConfig, bBugReport, bNetwork))
        return false;
    _RegisterClass(hInstance);
    return true;
}

void TMnWinMain::_RegisterClass(plat::WindowSystem* hInstance)
{
    // An empty name comes from a null pcClassName in the constructor and is replaced by the
    // program name.
    if (!m_acClassName[0])
    {
        TUT_ASSERT(GetProgramName().GetLength() < 255);
        std::strcpy(m_acClassName, GetProgramName().GetBuffer());
    }
    m_kWindowClass.uSize = 48;
    m_kWindowClass.uStyle = 0x2B;
    m_kWindowClass.pfnWndProc = &TMnWinMain::_StaticWndProc;
    m_kWindowClass.pInstance = hInstance;
    m_kWindowClass.pcClassName = m_acClassName;
    // As with the desktop's own registration, a failure shows only when a
    // window of the class cannot be made.
    if (hInstance)
    {
        hInstance->RegisterClass(m_acClassName, m_kWindowClass.pfnWndProc);
        // The pump gets the window system back as its context, and _PumpMessages casts it back.
        TUtRun::SetMessagePump(&TMnWinMain::_PumpMessages, hInstance);
    }
    // This is stored even when null; CreateWindow then returns false, and Release and the
    // destructor skip unregistering.
    m_hInstance = hInstance;
}

void TMnWinMain::Release()
{
    TMnMain::Release();
    if (m_hInstance)
    {
        m_hInstance->UnregisterClass(m_acClassName);
        TUtRun::SetMessagePump(nullptr, nullptr);
    }
}

intptr_t TMnWinMain::WndProc(plat::Window* hWnd, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    TMnApp* pApp = GetApp();
    // The static_cast rests on AppType. Only a windowed application is offered the message, and a
    // true answer ends handling with 0.
    if (pApp && pApp->AppType() == TMnApp::TMN_APPTYPE_WINDOW &&
        static_cast<TMnWinApp*>(pApp)->OnWndProc(hWnd, uMessage, wParam, lParam))
        return 0;
    // A message without a window has no system to reach, so it is answered with 0.
    if (!hWnd)
        return 0;
    // WMSG_PAINT needs nothing: the window has nothing of its own to draw.
    if (uMessage == plat::WMSG_DESTROY)
        hWnd->GetSystem()->PostQuit(0);
    // WMSG_DESTROY posts the quit and still goes on to the default procedure.
    return hWnd->GetSystem()->DefWindowProc(hWnd, uMessage, wParam, lParam);
}

intptr_t TMnWinMain::_StaticWndProc(plat::Window* hWnd, uint32_t uMessage, uintptr_t wParam, intptr_t lParam)
{
    if (m_pWinMain)
        return m_pWinMain->WndProc(hWnd, uMessage, wParam, lParam);
    // With no windowed main object alive, messages go straight to the default procedure, or give 0
    // when there is no window.
    return hWnd ? hWnd->GetSystem()->DefWindowProc(hWnd, uMessage, wParam, lParam) : 0;
}

bool TMnWinMain::_PumpMessages(void* pContext)
{
    return static_cast<plat::WindowSystem*>(pContext)->PumpMessages();
}

void TMnWinMain::DisplayLastError(bool bDisplay)
{
    // errno is read first, before any later call here can change it.
    const int iError = errno;
    char acText[256];
    const char* pcText = ::strerror_r(iError, acText, sizeof(acText));
    TUtReport(bDisplay ? TUT_REPORT_MODE_SHOW : TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE,
              "Display WindowAPI Last Error ", "Error Code: %d, Error Msg: %s", iError, pcText ? pcText : "");
}
