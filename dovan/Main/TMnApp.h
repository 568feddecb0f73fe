// The framework's application base: an application core that knows the main
// object running it and carries a configuration of its own (empty until the
// application fills it; the middleware client copies the main object's into it).
#pragma once

#include "Main/TMnLinkMode.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtRun.h"
#include "Utility/TUtString.h"

class TMnMain;

class TMnApp : public TUtRun
{
public:
    enum
    {
        TMN_APPTYPE_NORMAL = 0,
        TMN_APPTYPE_WINDOW = 1,
    };

    explicit TMnApp(TMnApp* pParentApp = nullptr);
    ~TMnApp() override;

    // Every application names itself.
    virtual TUtString GetAppName() = 0;
    virtual bool Initialize();
    // The child shares this application's main object; a removed child has none.
    virtual void AddChildApp(TMnApp* pApp);
    virtual void RemoveChildApp(TMnApp* pApp);
    virtual int AppType() const { return TMN_APPTYPE_NORMAL; }

    TMnMain* GetMain() const { return m_pMain; }
    void SetMain(TMnMain* pMain) { m_pMain = pMain; }
    TUtConfiguration& GetConfig() { return m_kConfig; }

private:
    TMnMain* m_pMain;
    TUtConfiguration m_kConfig;
};
