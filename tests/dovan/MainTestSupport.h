// The framework tests' fixture: a scratch folder, the date fixed at 5 January
// 2009 (noon UTC, the same day in every time zone within eleven hours), the
// hand-driven clock and the report recorder of TimerTestClock.h, and the logs'
// names and the network start put back afterwards.
#pragma once

#include "Main/TMnApp.h"
#include "Main/TMnMain.h"
#include "Network/TNwNetwork.h"
#include "TimerTestClock.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtTime.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline int64_t FixedDate()
{
    return 1231156800; // 2009-01-05 12:00:00 UTC
}

class MainTestBase : public ManualClockTest
{
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        m_pScratch.reset(new dvtest::ScratchFolder("dv_main"));
        ASSERT_FALSE(m_pScratch->Path().empty());
        m_sDir = m_pScratch->Path();
        m_sDebugName = debug_out.GetName();
        m_sNetworkName = tnw_debug_out.GetName();
        m_pfnOldTime = TUtSetTimeSource(&FixedDate);
        TNwNetwork::Shutdown();
    }
    void TearDown() override
    {
        TNwNetwork::Shutdown();
        TUtSetTimeSource(m_pfnOldTime);
        debug_out.SetName(m_sDebugName, false, false, false);
        tnw_debug_out.SetName(m_sNetworkName, false, false, false);
        tnw_debug_out.SetConsoleOutput(true);
        m_pScratch.reset();
        ManualClockTest::TearDown();
    }

public:
    static void Put(const std::string& sPath, const std::string& sBytes) { dvtest::PutFile(sPath, sBytes); }
    static std::string Get(const std::string& sPath) { return dvtest::GetFile(sPath); }

protected:
    // dir/rel
    std::string P(const std::string& sRel) const { return m_sDir + "/" + sRel; }

    // The recorded reports with this title, in order.
    static std::vector<ReportLine> ReportsTitled(const std::string& sTitle)
    {
        std::vector<ReportLine> v;
        for (const ReportLine& r : Reports())
        {
            if (r.sTitle == sTitle)
                v.push_back(r);
        }
        return v;
    }
    static bool Reported(const std::string& sTitle, const std::string& sText)
    {
        for (const ReportLine& r : Reports())
        {
            if (r.sTitle == sTitle && r.sText == sText)
                return true;
        }
        return false;
    }

    std::string m_sDir;
    std::unique_ptr<dvtest::ScratchFolder> m_pScratch;
    TUtString m_sDebugName, m_sNetworkName;
    TUtTimeSource m_pfnOldTime = nullptr;
};

// Calls made on the test applications, in order, across objects.
inline std::vector<std::string>& AppCalls()
{
    static std::vector<std::string> s_vecCalls;
    return s_vecCalls;
}

// An application that records its life and whose loop returns at once.
template <typename Base> class RecordingAppT : public Base
{
public:
    explicit RecordingAppT(bool bInitializeOk = true, TDsApp* pParent = nullptr)
        : Base(pParent), m_bInitializeOk(bInitializeOk)
    {
    }
    ~RecordingAppT() override { AppCalls().push_back("deleted"); }

    TUtString GetAppName() override { return TUtString("RecordingApp"); }
    bool Initialize() override
    {
        AppCalls().push_back(this->GetMain() ? "Initialize with main" : "Initialize without main");
        return Base::Initialize() && m_bInitializeOk;
    }
    void Run(float fFps, bool bUseFastTimer) override
    {
        AppCalls().push_back("Run " + std::to_string(int(fFps)) + (bUseFastTimer ? " fast" : " general"));
    }

private:
    bool m_bInitializeOk;
};
typedef RecordingAppT<TMnApp> RecordingApp;
