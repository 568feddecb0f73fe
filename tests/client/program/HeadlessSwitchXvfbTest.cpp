// Which UI client.exe runs, over its display and the "HeadlessUI" switch of
// lobby/config/engine.cfg: without a display always the stand-in; on the X
// server the stand-in when the switch is on (login from standard input,
// message boxes closed as OK), the lobby's UI system when it is off.
#include "HeadlessClientFixture.h"

#include "testkit/SampleInstall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const char* const kSwitchPassword = "Pw-switch-3";

// Room 1001 of the sample tables refuses alice as full: the client answers
// with a message box.
std::string SwitchScenario()
{
    return dvtest::AliceScenario(kSwitchPassword, "5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001",
                                 "ENTERRESULTS = 1001, 3;\n");
}

class HeadlessSwitchXvfb : public DisplayClientTest
{
protected:
    void SetUp() override { PrepareDisplayRoad(SwitchScenario()); }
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
            // The stand-in: the login from standard input, a refusal
            // answered there, then a login and a room; the room's refusal
            // is a message box, closed as OK at the next frame, and the
            // client goes on to end with its input.
            ASSERT_LE(0, Expect("Initialize")) << sRow;
            ASSERT_TRUE(m_pClient->Write("alice\nnot-the-password\n")) << sRow;
            ASSERT_LE(0, Expect("OnLoginFailed 2")) << sRow;
            ASSERT_TRUE(m_pClient->Write("alice\n" + std::string(kSwitchPassword) + "\n1001\n")) << sRow;
            const int iLobby = Expect("OnMainPlayerUpdate");
            ASSERT_LE(0, iLobby) << sRow;
            EXPECT_LE(0, m_pClient->WaitLine([](const std::string& s)
                                             { return s.rfind("message box ", 0) == 0; },
                                             kWaitMs, size_t(iLobby)))
                << sRow << m_pClient->Output();
            m_pClient->CloseInput();
            EXPECT_EQ(0, m_pClient->Finish()) << sRow << m_pClient->Output();
            const std::string sLog = LogText();
            EXPECT_NE(std::string::npos, sLog.find(kCase.pcHeadless)) << sRow << sLog;
            EXPECT_NE(std::string::npos, sLog.find("running headless.")) << sRow << sLog;
            EXPECT_LE(0, m_pClient->WaitLine([](const std::string& s)
                                             { return s.rfind("login failed (code 2): ", 0) == 0; },
                                             0))
                << sRow << m_pClient->Output();
            const size_t uShown = sLog.find("message box   提示: 房间已满！");
            const size_t uClosed = sLog.find("message box closed with OK: 房间已满！");
            const size_t uEnded = sLog.find("standard input ended: close requested.");
            EXPECT_NE(std::string::npos, uShown) << sRow << sLog;
            EXPECT_NE(std::string::npos, uClosed) << sRow << sLog;
            EXPECT_NE(std::string::npos, uEnded) << sRow << sLog;
            EXPECT_TRUE(uShown < uClosed && uClosed < uEnded) << sRow << sLog;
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
