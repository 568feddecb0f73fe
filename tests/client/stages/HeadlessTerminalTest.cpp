// The headless UI on a terminal (a pseudo-terminal here): the account line is
// echoed as typed, the password line is not, and the echo comes back after it,
// also when the UI goes while the password is awaited.
#include "stages/HeadlessUI.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
bool TerminalEchoes(int iTerminal)
{
    termios kState;
    return ::tcgetattr(iTerminal, &kState) == 0 && (kState.c_lflag & ECHO) != 0;
}

// Types the line and steps the UI until the echo is as expected (bounded).
bool TypeUntilEcho(Nx::HeadlessUI& ui, int iMaster, int iSlave, const char* pcLine, bool bEcho)
{
    if (::write(iMaster, pcLine, std::strlen(pcLine)) != ssize_t(std::strlen(pcLine)))
        return false;
    for (int i = 0; i < 200; ++i)
    {
        ui.OnFrame();
        if (TerminalEchoes(iSlave) == bEcho)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
} // namespace

TEST(HeadlessTerminal, ThePasswordLineIsNotEchoed)
{
    int iMaster = -1, iSlave = -1;
    ASSERT_EQ(0, ::openpty(&iMaster, &iSlave, nullptr, nullptr, nullptr));
    {
        Nx::HeadlessUI ui([](bool) {}, iSlave);
        ui.InitLoginPanel(nullptr);
        EXPECT_TRUE(TerminalEchoes(iSlave));
        EXPECT_TRUE(TypeUntilEcho(ui, iMaster, iSlave, "alice\n", false)) << "the password is awaited";
        EXPECT_TRUE(TypeUntilEcho(ui, iMaster, iSlave, "secret\n", true)) << "echo back after it";
        EXPECT_TRUE(TypeUntilEcho(ui, iMaster, iSlave, "bob\n", false));
    }
    EXPECT_TRUE(TerminalEchoes(iSlave)) << "the UI gives the echo back when it goes";
    ::close(iMaster);
    ::close(iSlave);
}
