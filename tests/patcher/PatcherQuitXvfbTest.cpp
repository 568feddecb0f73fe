// The lobby's patcher in its window, as a person runs it from a terminal of
// this build (the leak check on, none of the tests' leak settings, nothing of
// the renderer kept loaded by the test): an update that ends by starting the
// client closes the window with 0, one that fails with 2 after its error
// line, and neither gives a leak report, although SDL unloads the GL driver
// its window drew with before the leak check runs.
#include "PatcherProgramSupport.h"

#include "app/PellorDlg.h"

#include <cstdlib>
#include <string>

class PatcherQuitXvfb : public PatcherProgram
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display: runs under Xvfb (test_patcher_xvfb)";
        PatcherProgram::SetUp();
    }
};

TEST_F(PatcherQuitXvfb, TheLobbysPatcherEndsItsWindowWithItsStatusAndNoLeakReport)
{
    const int iServerPort = Start();
    ASSERT_NE(iServerPort, 0);
    const struct
    {
        const char* pcInst;
        int iPort;
        int iStatus;
        const char* pcLine; // on standard error (UTF-8), or null
    } cases[] = {
        {"updated", iServerPort, 0, nullptr},
        {"failed", dvtest::FreeLoopbackPort(), CPellorDlg::EXIT_UPDATE_FAILED,
         u8"Error!: 更新失败!  服务器忙，请稍候再试..."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcInst);
        Install(c.pcInst, c.iPort, true);
        const std::string sErrors = P(std::string(c.pcInst) + ".err");
        dvtest::ChildProcess patcher;
        ASSERT_TRUE(patcher.Start("/bin/sh",
                                  dvtest::AsFromATerminal(P(std::string(c.pcInst) + "/Repair.exe"),
                                                          {"zr/game", "-id", "1000"}, sErrors),
                                  P(c.pcInst).c_str()));
        const int iStatus = patcher.Finish(90000);
        const std::string sErr = Get(sErrors);
        const std::string sLog = Get(P(std::string(c.pcInst) + "/debug_out.log"));
        EXPECT_EQ(iStatus, c.iStatus) << patcher.Output() << sErr;
        EXPECT_EQ(sErr.find("LeakSanitizer"), std::string::npos) << sErr;
        if (c.pcLine)
        {
            EXPECT_NE(sErr.find(c.pcLine), std::string::npos) << sErr;
        }
        else
        {
            EXPECT_EQ(Get(P(std::string(c.pcInst) + "/a.txt")), "alpha") << "not updated";
        }
        // The window was there: SDL's drawing brought the GL driver in.
        EXPECT_NE(sLog.find("PatcherFace the skin is shown"), std::string::npos) << sLog;
    }
}
