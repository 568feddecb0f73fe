// mndemo: a small program on the application framework. It sets the process
// up from its command line (logs under log/, the crash reporter, its
// configuration "mndemo.cfg" or ".bcc" in the current folder, the network),
// runs one application with one system and ends its loop after a number of
// ticks of its own timer (the configuration's "QuitAfterTicks", 10 by default;
// 20 ticks a second).
//
//   mndemo            exit code 0 after a clean run, 1 when the set-up fails
#include "Distributed/TDsSystem.h"
#include "Main/TMnApp.h"
#include "Main/TMnMain.h"
#include "Utility/TUtReport.h"

namespace
{

const float kTickRate = 20.0f;

class DemoSystem : public TDsSystem
{
public:
    TUtString GetName() const override { return TUtString("DemoSystem"); }
    int GetSystemID() const override { return 1; }
    bool RegisterFactoryEntries() override { return true; }
    bool InitializeStep(int, float) override
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "DemoSystem:", "initialized.");
        return true;
    }
};

class DemoApp : public TMnApp
{
public:
    DemoApp() { RegisterSystem(&m_kSystem); }
    ~DemoApp() override { UnregisterSystem(&m_kSystem); }

    TUtString GetAppName() override { return TUtString("DemoApp"); }

    bool Initialize() override
    {
        if (!TMnApp::Initialize())
            return false;
        m_iQuitAfter = 10;
        if (const TUtString* pValue = GetMain()->GetConfig().GetValue("QuitAfterTicks"))
        {
            const int iValue = pValue->ToInt();
            if (iValue > 0 && iValue <= 100000)
                m_iQuitAfter = iValue;
            else
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                          "DemoApp:", "QuitAfterTicks = %s is not a count from 1 to 100000; 10 is used.",
                          pValue->GetBuffer());
        }
        m_iTimer = AddTimer(kTickRate, nullptr, 1, true);
        return m_iTimer >= 0;
    }

    void OnTimer(int iTimerID, int iSteps, float fDt) override
    {
        if (iTimerID != m_iTimer)
        {
            TMnApp::OnTimer(iTimerID, iSteps, fDt);
            return;
        }
        if (++m_iTicks >= m_iQuitAfter)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "DemoApp:", "Quit after %d ticks.",
                      m_iTicks);
            SetQuit(true);
        }
    }

    bool RanCleanly() const { return m_kSystem.IsInitialized() && m_iTicks >= m_iQuitAfter; }

private:
    DemoSystem m_kSystem;
    int m_iTimer = -1;
    int m_iTicks = 0;
    int m_iQuitAfter = 10;
};

} // namespace

int main(int argc, char** argv)
{
    TMnMain kMain(TMnVersion(1, 0, 0, 0, "Framework demo."));
    kMain.SetLogPath("log");
    if (!kMain.Init(argc, argv, true, true, true, true))
    {
        kMain.Release();
        return 1;
    }
    DemoApp* pApp = new DemoApp();
    if (!kMain.InitializeApp(pApp, true))
    {
        kMain.Release();
        return 1;
    }
    kMain.AppRun(60.0f, false);
    const bool bClean = pApp->RanCleanly();
    kMain.Release();
    return bClean ? 0 : 1;
}
