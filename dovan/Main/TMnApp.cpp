#include "Main/TMnApp.h"

TMnApp::TMnApp(TDsApp* pParentApp) : TDsApp(pParentApp), m_pMain(nullptr), m_kConfig(true)
{
    // The parent adopted this application while it was still being built,
    // too early to be seen as one of the framework's: the link is set here.
    if (TMnApp* pParent = dynamic_cast<TMnApp*>(GetParentApp()))
        m_pMain = pParent->GetMain();
}

TMnApp::~TMnApp() = default;

bool TMnApp::Initialize()
{
    return TDsApp::Initialize();
}

void TMnApp::AddChildApp(TDsApp* pApp)
{
    TDsApp::AddChildApp(pApp);
    if (TMnApp* pChild = dynamic_cast<TMnApp*>(pApp))
        pChild->SetMain(m_pMain);
}

void TMnApp::RemoveChildApp(TDsApp* pApp)
{
    TDsApp::RemoveChildApp(pApp);
    if (TMnApp* pChild = dynamic_cast<TMnApp*>(pApp))
        pChild->SetMain(nullptr);
}
