/*
 * Holds the application's fixed window table and makes each window through the windowed main
 * object's window system and registered class. Messages pass through OnWndProc unhandled here.
 */
#include "Main/TMnWinApp.h"

#include "Main/TMnWinMain.h"
#include "Utility/TUtAssert.h"

TMnWinApp::TMnWinApp(TDsApp* pParentApp) : TMnApp(pParentApp) {}

TMnWinApp::~TMnWinApp() = default;

bool TMnWinApp::CreateWindow(int iIdx, const TMnWindowInfo& kInfo)
{
    TUT_ASSERT(GetMain() && GetMain()->MainType() == TMnMain::TMN_MAINTYPE_WINDOW);
    // The cast rests on the MainType check above.
    TMnWinMain* pMain = static_cast<TMnWinMain*>(GetMain());
    if (!pMain->GetInstance())
        return false;
    // The expression is logged as written.
    // clang-format off
    TUT_ASSERT(iIdx >=0 && iIdx < TMN_MAX_WINDOWS);
    // clang-format on
    m_akWindows[iIdx] = kInfo;
    return m_akWindows[iIdx].Create(pMain->GetInstance(), pMain->GetClassName());
}

bool TMnWinApp::OnWndProc(plat::Window*, uint32_t, uintptr_t, intptr_t)
{
    // Declining every message leaves all of them to TMnWinMain::WndProc.
    return false;
}

TMnWindow* TMnWinApp::GetWindow(int iIdx)
{
    if (iIdx < 0 || iIdx >= TMN_MAX_WINDOWS)
        return nullptr;
    return &m_akWindows[iIdx];
}
