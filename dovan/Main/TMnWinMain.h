// The main object of a program with windows. Its "module instance" is the
// window system through which the windows are made (plat::WindowSystem); Init
// registers the program's window class there and hooks the system's event pump
// into the run loop, so that a closed window (through WMSG_DESTROY) or the
// desktop's quit request ends AppRun. Only one may exist at a time.
#pragma once

#include "Main/TMnMain.h"
#include "platform/Window.h"

#include <cstdint>

// The window-class description that Init registers.
struct TMnWindowClass
{
    uint32_t uSize = 0;
    uint32_t uStyle = 0; // CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC
    plat::WindowProc pfnWndProc = nullptr;
    plat::WindowSystem* pInstance = nullptr;
    const char* pcClassName = nullptr;
};

class TMnWinMain : public TMnMain
{
public:
    enum
    {
        TMN_CLASS_NAME_SIZE = 256,
    };

    // A class name is the program's own text: shorter than 255 characters;
    // null gives an empty one, which Init replaces by the program name.
    TMnWinMain(TMnVersion kVersion, const char* pcClassName);
    ~TMnWinMain() override;

    int MainType() const override { return TMN_MAINTYPE_WINDOW; }
    // TMnMain's release, then the window class goes and the pump is unhooked.
    void Release() override;
    // The application's OnWndProc first (windowed applications); then
    // WMSG_DESTROY posts the quit; the rest goes to the default procedure.
    virtual intptr_t WndProc(plat::Window* hWnd, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);

    // A command line as one text (quotes and the current folder's path are
    // removed from it first).
    bool Init(plat::WindowSystem* hInstance, void* hPrevInstance, const char* pcCmdLine, bool bLog,
              bool bConfig, bool bBugReport, bool bNetwork);
    // The command line as the process got it.
    bool Init(plat::WindowSystem* hInstance, int iArgc, const char* const* ppcArgv, bool bLog, bool bConfig,
              bool bBugReport, bool bNetwork);

    // Logs the calling thread's last system error (errno) with its text.
    void DisplayLastError(bool bDisplay);

    plat::WindowSystem* GetInstance() const { return m_hInstance; }
    const char* GetClassName() const { return m_acClassName; }
    const TMnWindowClass& GetWindowClass() const { return m_kWindowClass; }

    static TMnWinMain* GetWinMain() { return m_pWinMain; }

private:
    // The class's procedure: forwards to the one windowed main object.
    static intptr_t _StaticWndProc(plat::Window* hWnd, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);
    static bool _PumpMessages(void* pContext);
    void _RegisterClass(plat::WindowSystem* hInstance);

    TMnWindowClass m_kWindowClass;
    plat::WindowSystem* m_hInstance;
    char m_acClassName[TMN_CLASS_NAME_SIZE];

    static TMnWinMain* m_pWinMain;
};
