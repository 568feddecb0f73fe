// The windowed application base: up to TMN_MAX_WINDOWS windows made through
// the windowed main object, and a first look at every window message.
#pragma once

#include "Main/TMnApp.h"
#include "Main/TMnWindow.h"

#include <cstdint>

class TMnWinApp : public TMnApp
{
public:
    explicit TMnWinApp(TDsApp* pParentApp = nullptr);
    ~TMnWinApp() override;

    int AppType() const override { return TMN_APPTYPE_WINDOW; }
    // Copies the description into window iIdx and makes that window with the
    // main object's window system and class; false before the main object's
    // Init. The main object must be windowed and the index within 0..3.
    virtual bool CreateWindow(int iIdx, const TMnWindowInfo& kInfo);
    // True when the application has handled the message (the main object then
    // answers 0 and does nothing else with it).
    virtual bool OnWndProc(plat::Window* hWnd, uint32_t uMessage, uintptr_t wParam, intptr_t lParam);

    // Null outside 0..3.
    TMnWindow* GetWindow(int iIdx);

private:
    TMnWindow m_akWindows[TMN_MAX_WINDOWS];
};
