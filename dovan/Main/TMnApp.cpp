#include "Main/TMnApp.h"

TMnApp::TMnApp(TMnApp* pParentApp) : m_pMain(nullptr), m_kConfig(true)
{
    if (pParentApp)
        pParentApp->AddChildApp(this);
}

TMnApp::~TMnApp() = default;

bool TMnApp::Initialize()
{
    return true;
}

void TMnApp::AddChildApp(TMnApp* pApp)
{
    if (pApp)
        pApp->SetMain(m_pMain);
}

void TMnApp::RemoveChildApp(TMnApp* pApp)
{
    if (pApp)
        pApp->SetMain(nullptr);
}
