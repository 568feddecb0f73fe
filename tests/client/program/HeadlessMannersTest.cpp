// client.exe run headless as a user runs it, against the platform server
// program: input piped in all at once logs in before the client ends; a failed
// login is shown with its text from the text table and its code, in the
// locale's character set; the password is never shown; a start without any
// display says nothing of Wayland.
#include "HeadlessClientFixture.h"

#include "testkit/SampleInstall.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* const kMannersPassword = "Pw-manners-7";

std::string MannersScenario()
{
    return dvtest::AliceScenario(kMannersPassword, "5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 0");
}

class HeadlessManners : public HeadlessClientTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrepareRoad(MannersScenario(), {}));
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
    }
    // The client with its standard error on its standard output.
    void StartWithErrors()
    {
        m_pClient.reset(new dvtest::ChildProcess());
        ASSERT_TRUE(m_pClient->Start("/bin/sh", {"-c", "exec \"$0\" zr/game 2>&1", DV_CLIENT_PATH},
                                     P("inst/lobby").c_str()));
    }
};
} // namespace

// Both lines and the end of the input arrive at once: the login they started
// settles (it succeeds) before the end closes the client, with 0.
TEST_F(HeadlessManners, PipedInputLogsInBeforeTheClientEnds)
{
    StartWithErrors();
    ASSERT_TRUE(m_pClient->Write("alice\n" + std::string(kMannersPassword) + "\n"));
    m_pClient->CloseInput();
    EXPECT_LE(0, Expect("OnLoginSuccess"));
    EXPECT_EQ(0, m_pClient->Finish());
    const std::string sAll = m_pClient->Output();
    EXPECT_EQ(std::string::npos, sAll.find(kMannersPassword)) << sAll;
    EXPECT_EQ(std::string::npos, sAll.find("XDG_RUNTIME_DIR")) << sAll;
    EXPECT_EQ(std::string::npos, sAll.find("ayland")) << sAll;
}

// A wrong password: the script's line with the code, then the text table's
// text of that code in UTF-8 (the locale's character set); the client then
// ends at the end of its input.
TEST_F(HeadlessManners, AFailedLoginShowsItsTextAndCode)
{
    StartWithErrors();
    ASSERT_TRUE(m_pClient->Write("alice\nnot-the-password\n"));
    m_pClient->CloseInput();
    const int iFailed = Expect("OnLoginFailed 2");
    ASSERT_LE(0, iFailed);
    EXPECT_LE(0, Expect(u8"login failed (code 2): 密码错误。", size_t(iFailed)));
    EXPECT_EQ(0, m_pClient->Finish());
    EXPECT_EQ(std::string::npos, m_pClient->Output().find("not-the-password")) << m_pClient->Output();
}
