// A clean quit of client.exe as a person runs it by hand: on a display (SDL's
// video start opens the desktop bus, whose library keeps a block to the end),
// with no LSAN_OPTIONS of the tests' to name suppressions. The build's leak
// check must still end it with 0 and no report: the program carries its
// suppressions itself.
#include "HeadlessClientFixture.h"

#include "testkit/SampleInstall.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* const kQuitPassword = "Pw-quit-4";

std::string QuitScenario()
{
    return dvtest::AliceScenario(kQuitPassword, "5, 1001, \"Alice\", 12, 1, 3, 0, 500, 70, 1001");
}

class CleanQuitXvfb : public DisplayClientTest
{
protected:
    void SetUp() override { PrepareDisplayRoad(QuitScenario()); }
};
} // namespace

TEST_F(CleanQuitXvfb, AClientOnTheDisplayQuitsWithZeroAndNoLeakReport)
{
    // The stand-in UI on the display: SDL's video is up all the same.
    const std::string sSettings = Get(P("inst/lobby/config/engine.cfg"));
    const size_t uAt = sSettings.find("\nHeadlessUI = 0");
    ASSERT_NE(std::string::npos, uAt) << sSettings;
    Put(P("inst/lobby/config/engine.cfg"), std::string(sSettings).replace(uAt, 15, "\nHeadlessUI = 1"));

    // As from a terminal: no suppressions named, the leak check on.
    m_pClient.reset(new dvtest::ChildProcess());
    ASSERT_TRUE(m_pClient->Start(
        "/bin/sh",
        {"-c",
         "exec env -u LSAN_OPTIONS ASAN_OPTIONS=detect_leaks=1 \"$0\" \"$@\" 2>'" + P("client.err") + "'",
         DV_CLIENT_PATH, "zr/game"},
        P("inst/lobby").c_str()));
    ASSERT_LE(0, Expect("Initialize"));
    ASSERT_TRUE(m_pClient->Write("alice\n" + std::string(kQuitPassword) + "\n"));
    ASSERT_LE(0, Expect("OnMainPlayerUpdate"));
    m_pClient->CloseInput();
    const int iStatus = m_pClient->Finish();
    const std::string sErr = Exists(P("client.err")) ? Get(P("client.err")) : std::string();
    EXPECT_EQ(0, iStatus) << sErr;
    EXPECT_EQ(std::string::npos, sErr.find("LeakSanitizer")) << sErr;
    EXPECT_NE(std::string::npos,
              LogText().find("WinMain: HeadlessUI = 1 in config/engine.cfg: running headless."))
        << "the display was not used:\n"
        << LogText();
}
