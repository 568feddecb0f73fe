// The framework's application base: an application core that knows the main
// object running it and carries a configuration of its own (empty until the
// application fills it; the middleware client copies the main object's into it).
#pragma once

#include "Distributed/TDsApp.h"
#include "Main/TMnLinkMode.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtString.h"

class TMnMain;

class TMnApp : public TDsApp
{
public:
    enum
    {
        TMN_APPTYPE_NORMAL = 0,
        TMN_APPTYPE_WINDOW = 1,
    };

    explicit TMnApp(TDsApp* pParentApp = nullptr);
    ~TMnApp() override;

    // Every application names itself.
    TUtString GetAppName() override = 0;
    bool Initialize() override;
    // A child of the framework shares this application's main object; a
    // removed one has none.
    void AddChildApp(TDsApp* pApp) override;
    void RemoveChildApp(TDsApp* pApp) override;
    virtual int AppType() const { return TMN_APPTYPE_NORMAL; }

    TMnMain* GetMain() const { return m_pMain; }
    void SetMain(TMnMain* pMain) { m_pMain = pMain; }
    TUtConfiguration& GetConfig() { return m_kConfig; }

private:
    TMnMain* m_pMain;
    TUtConfiguration m_kConfig;
};
