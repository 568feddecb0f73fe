// client.exe and the platform server program, each a process of its own on
// 127.0.0.1: the server started from a scenario, the client run headless and
// silent in a copy of the assembled install, its standard output waited for
// line by line.
#pragma once

#include "testkit/ChildProcess.h"
#include "testkit/IpcNamespace.h"
#include "testkit/MesaPreload.h"
#include "testkit/SampleInstall.h"
#include "testkit/ScratchTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A program the build did not make fails the tests that run it.
#ifndef DV_CLIENT_PATH
#define DV_CLIENT_PATH ""
#endif
#ifndef DV_PLATFORMSERVER_PATH
#define DV_PLATFORMSERVER_PATH ""
#endif

class HeadlessClientTest : public ScratchTest
{
protected:
    // Every wait of a run; the sanitizers on a loaded machine are slow.
    static constexpr int kWaitMs = 60000;

    // Both programs built, the client headless and silent with a
    // single-instance lock of the test's own, the server running the scenario.
    void StartServer(const std::string& sScenario)
    {
        ASSERT_TRUE(IsRunnable(DV_CLIENT_PATH)) << "client.exe was not built: \"" << DV_CLIENT_PATH << "\"";
        ASSERT_TRUE(IsRunnable(DV_PLATFORMSERVER_PATH))
            << "platformserver was not built: \"" << DV_PLATFORMSERVER_PATH << "\"";
        if (const char* pc = std::getenv("DISPLAY"))
            m_sDisplay = pc;
        if (!m_bKeepDisplay)
            ::unsetenv("DISPLAY");
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        m_pSpace.reset(new dvtest::ScopedIpcNamespace());
        Put(P("scenario.cfg"), sScenario);
        m_pServer.reset(new dvtest::PlatformServerProcess(DV_PLATFORMSERVER_PATH, P("scenario.cfg"),
                                                          DV_SOURCE_DIR "/data", P("serverlog")));
        ASSERT_NE(0, m_pServer->GetLoginPort()) << "no READY line: " << m_pServer->GetFirstLine();
    }
    void TearDown() override
    {
        m_pClient.reset();
        if (m_pServer)
        {
            EXPECT_EQ(0, m_pServer->Finish());
        }
        m_pServer.reset();
        m_pSpace.reset();
        if (!m_sDisplay.empty())
            ::setenv("DISPLAY", m_sDisplay.c_str(), 1);
        ScratchTest::TearDown();
    }

    // The sample install in "inst" (dvtest::CopySampleInstall), against the
    // server's login port.
    void CopyInstall(const std::string& sExtraSettings, const std::vector<std::string>& kUpToDateGames = {})
    {
        ASSERT_NO_FATAL_FAILURE(
            dvtest::CopySampleInstall(P("inst"), m_pServer->GetLoginPort(), kUpToDateGames, sExtraSettings));
    }
    // The scratch folder, the server on its scenario, and the sample install
    // with the games named up to date.
    void PrepareRoad(const std::string& sScenario, const std::vector<std::string>& kUpToDateGames)
    {
        ScratchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartServer(sScenario));
        ASSERT_NO_FATAL_FAILURE(CopyInstall("", kUpToDateGames));
    }
    void StartClient()
    {
        m_pClient.reset(new dvtest::ChildProcess());
        ASSERT_TRUE(m_pClient->Start(DV_CLIENT_PATH, {"zr/game"}, P("inst/lobby").c_str()));
    }
    // The index of the line, waited for; a missing one fails the test with
    // what came and the client's log.
    int Expect(const std::string& sLine, size_t uFrom = 0)
    {
        const int i = m_pClient->WaitFor(sLine, kWaitMs, uFrom);
        EXPECT_LE(0, i) << "no line \"" << sLine << "\" in:\n"
                        << m_pClient->Output() << "\nlog:\n"
                        << LogText();
        return i;
    }
    std::string LogText() const
    {
        namespace fs = std::filesystem;
        std::string sAll;
        if (fs::exists(P("inst/lobby/log")))
            for (const auto& kEntry : fs::directory_iterator(P("inst/lobby/log")))
                sAll += Get(kEntry.path().string());
        return sAll;
    }

    std::unique_ptr<dvtest::PlatformServerProcess> m_pServer;
    std::unique_ptr<dvtest::ChildProcess> m_pClient;
    // Set by a variant that runs the client on the suite's X server.
    bool m_bKeepDisplay = false;

private:
    static bool IsRunnable(const char* pcPath) { return pcPath[0] != 0 && ::access(pcPath, X_OK) == 0; }

    std::string m_sDisplay;
    std::unique_ptr<dvtest::ScopedIpcNamespace> m_pSpace;
};

// The same client on the X server of the suite (an Xvfb suite): DISPLAY is
// kept, and a run can drop it for its own start.
class DisplayClientTest : public HeadlessClientTest
{
protected:
    DisplayClientTest() { m_bKeepDisplay = true; }

    // The suite's display with Mesa, the server on its scenario, the install,
    // and game 1001 up to date, so that its room is entered at once.
    void PrepareDisplayRoad(const std::string& sScenario)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        dvtest::PreloadMesa();
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        PrepareRoad(sScenario, {"1001"});
    }

    // The client started with or without the suite's display.
    void StartClientOnDisplay(bool bDisplay)
    {
        const char* pc = std::getenv("DISPLAY");
        const std::string sDisplay = pc ? pc : "";
        if (!bDisplay)
            ::unsetenv("DISPLAY");
        StartClient();
        if (!bDisplay && !sDisplay.empty())
            ::setenv("DISPLAY", sDisplay.c_str(), 1);
    }
};
