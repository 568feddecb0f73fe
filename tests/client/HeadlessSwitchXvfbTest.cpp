// Which UI client.exe runs, over its display and the "HeadlessUI" switch of
// lobby/config/engine.cfg: without a display always the stand-in; on the X
// server the stand-in when the switch is on (login from standard input),
// the lobby's UI system when it is off.
#include "HeadlessClientFixture.h"

#include "testkit/MesaPreload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const char* const kSwitchPassword = "Pw-switch-3";

std::string SwitchScenario()
{
    return "MASTERLOGINPORT = 0;\n"
           "SERVERMANAGERPORT = 0;\n"
           "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
           "LOGINEXCHANGE = 1;\n"
           "ACCOUNTS = alice, 1001, \"" +
           std::string(kSwitchPassword) +
           "\", 1;\n"
           "GAMEBASES = 3, 0;\n"
           "PLAYERS = 5, 1001, \"Alice\", 12, 1, 3, 0, 500, 70, 0;\n";
}

class HeadlessSwitchXvfb : public DisplayClientTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        dvtest::PreloadMesa();
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ASSERT_NO_FATAL_FAILURE(StartServer(SwitchScenario()));
        CopyInstall("");
    }
    // The log written so far, waited for until it holds sText.
    bool LogGets(const std::string& sText)
    {
        const auto kEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (LogText().find(sText) == std::string::npos)
        {
            if (std::chrono::steady_clock::now() > kEnd || !m_pClient->RunsFor(50))
                return LogText().find(sText) != std::string::npos;
        }
        return true;
    }
};
} // namespace

TEST_F(HeadlessSwitchXvfb, TheDisplayAndTheSwitchChooseTheUI)
{
    namespace fs = std::filesystem;
    struct Case
    {
        bool bDisplay;
        const char* pcSwitch;
        const char* pcHeadless; // the reason logged, null: the UI system
    };
    const Case akCases[] = {
        {false, "1", "WinMain: no display ("},
        {false, "0", "WinMain: no display ("},
        {true, "1", "WinMain: HeadlessUI = 1 in config/engine.cfg: running headless."},
        {true, "0", nullptr},
    };
    const std::string sSettings = Get(P("inst/lobby/config/engine.cfg"));
    const size_t uAt = sSettings.find("\nHeadlessUI = 0");
    ASSERT_NE(std::string::npos, uAt) << sSettings;
    for (const Case& kCase : akCases)
    {
        const std::string sRow =
            std::string(kCase.bDisplay ? "display" : "no display") + ", HeadlessUI = " + kCase.pcSwitch;
        fs::remove_all(P("inst/lobby/log"));
        std::string sRowSettings = sSettings;
        sRowSettings.replace(uAt, 15, std::string("\nHeadlessUI = ") + kCase.pcSwitch);
        Put(P("inst/lobby/config/engine.cfg"), sRowSettings);
        StartClientOnDisplay(kCase.bDisplay);
        if (kCase.pcHeadless)
        {
            // The stand-in: the login from standard input, its refusal
            // answered there; the end of the input ends the client.
            ASSERT_LE(0, Expect("Initialize")) << sRow;
            ASSERT_TRUE(m_pClient->Write("alice\nnot-the-password\n")) << sRow;
            EXPECT_LE(0, Expect("OnLoginFailed 2")) << sRow;
            EXPECT_EQ(0, m_pClient->Finish()) << sRow << m_pClient->Output();
            const std::string sLog = LogText();
            EXPECT_NE(std::string::npos, sLog.find(kCase.pcHeadless)) << sRow << sLog;
            EXPECT_NE(std::string::npos, sLog.find("running headless.")) << sRow << sLog;
            EXPECT_LE(0, m_pClient->WaitLine([](const std::string& s)
                                             { return s.rfind("login failed (code 2): ", 0) == 0; },
                                             0))
                << sRow << m_pClient->Output();
            EXPECT_EQ(std::string::npos, sLog.find("the lobby UI is running.")) << sRow << sLog;
        }
        else
        {
            // The UI system never reads standard input: the client runs on
            // with it closed.
            m_pClient->CloseInput();
            EXPECT_TRUE(LogGets("the lobby UI is running.")) << sRow << LogText();
            EXPECT_TRUE(m_pClient->RunsFor(200)) << sRow << m_pClient->Output();
            EXPECT_EQ(std::string::npos, LogText().find("running headless")) << sRow << LogText();
            m_pClient->Kill();
        }
    }
}
