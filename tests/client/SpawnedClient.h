// The client program in a process of its own, headless, in a copy of the
// sample install that points at a local platform server: it logs in with the
// two lines it is given on its input, and the end of its input ends its run.
#pragma once

#include "platform/Process.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchFolder.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace ClientTest
{
class SpawnedClient
{
public:
    ~SpawnedClient()
    {
        if (m_pid != 0)
            Finish([] {});
    }

    // Installs under sRoot (for the server's master-login port and version
    // 12), starts the program and writes the account and password lines.
    bool Start(const std::string& sRoot, int iMasterLoginPort, const std::string& sAccount,
               const std::string& sPassword)
    {
        namespace fs = std::filesystem;
        fs::create_directories(sRoot);
        for (const char* pcPart : {"lobby", "config", "table"})
            fs::copy(std::string(DV_SOURCE_DIR "/data/") + pcPart, sRoot + "/" + pcPart,
                     fs::copy_options::recursive);
        if (!dvtest::PutFile(sRoot + "/lobby/config/client.cfg",
                             "MasterLoginServerConnectAddress = 127.0.0.1;\n"
                             "MasterLoginServerConnectPort = " +
                                 std::to_string(iMasterLoginPort) + ";\nVERSION = 12;\n"))
            return false;
        m_sLog = sRoot + "/lobby/log";
        std::string sDisplay;
        if (const char* pc = std::getenv("DISPLAY"))
            sDisplay = pc;
        ::unsetenv("DISPLAY");
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        {
            dvtest::ScopedIpcNamespace kSpace;
            m_kPipes.bInput = true;
            m_kPipes.bOutput = true;
            m_pid = plat::StartProcess(DV_CLIENT_PATH, {"zr/game"}, (sRoot + "/lobby").c_str(), m_kPipes);
        }
        if (!sDisplay.empty())
            ::setenv("DISPLAY", sDisplay.c_str(), 1);
        if (m_pid == 0)
            return false;
        const std::string sLines = sAccount + "\n" + sPassword + "\n";
        return ::write(m_kPipes.iInput, sLines.data(), sLines.size()) == ssize_t(sLines.size());
    }

    // Every log file's text.
    std::string Log() const
    {
        namespace fs = std::filesystem;
        std::string sAll;
        if (m_sLog.empty() || !fs::exists(m_sLog))
            return sAll;
        for (const auto& kEntry : fs::directory_iterator(m_sLog))
            sAll += dvtest::GetFile(kEntry.path().string());
        return sAll;
    }

    // Closes the input and waits (running fnRound meanwhile) for the exit
    // code, killing the program after about 30 s; then reads its output.
    int Finish(const std::function<void()>& fnRound)
    {
        if (m_pid == 0)
            return -1000;
        ::close(m_kPipes.iInput);
        int iExit = -1000;
        for (int i = 0; i < 3000 && !plat::WaitProcess(m_pid, false, &iExit); ++i)
            fnRound(), ::poll(nullptr, 0, 10);
        if (iExit == -1000)
        {
            ::kill(pid_t(m_pid), SIGKILL);
            plat::WaitProcess(m_pid, true, &iExit);
        }
        std::string sLine;
        while (plat::ReadLine(m_kPipes.iOutput, sLine, 1000))
            m_sOut += sLine + "\n";
        ::close(m_kPipes.iOutput);
        m_pid = 0;
        return iExit;
    }
    const std::string& Output() const { return m_sOut; }
    const std::string& LogFolder() const { return m_sLog; }

private:
    plat::ProcessPipes m_kPipes;
    plat::ProcessId m_pid = 0;
    std::string m_sLog;
    std::string m_sOut;
};
} // namespace ClientTest
