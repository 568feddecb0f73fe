// What the road tests share of the client's side: a UI that keeps the
// fading messages it is asked to show and does nothing else, and the
// platform server started as a program on a scenario file.
#pragma once

#include "QuietClientUI.h"

#include "platform/Process.h"

#include "testkit/ScratchFolder.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace roadtest
{
class FadeUI : public QuietClientUI
{
public:
    explicit FadeUI(std::vector<std::string>& rShown) : m_rShown(rShown) {}
    void ShowUpperFadeMsg(const char* pc) override { m_rShown.push_back(std::string("fade ") + pc); }

private:
    std::vector<std::string>& m_rShown;
};

#ifdef DV_PLATFORMSERVER_PATH
// The program on the scenario text, its logs in the folder; its master-login
// port once it printed READY (0 when it did not within a minute).
class SpawnedServer
{
public:
    SpawnedServer(const dvtest::ScratchFolder& kDir, const std::string& sScenario)
    {
        dvtest::PutFile(kDir / "scenario.cfg", sScenario);
        m_kPipes.bInput = true;
        m_kPipes.bOutput = true;
        m_pid = plat::StartProcess(
            DV_PLATFORMSERVER_PATH,
            {"--scenario", kDir / "scenario.cfg", "--install", DV_SOURCE_DIR "/data", "--log", kDir / "log"},
            nullptr, m_kPipes);
        int iManager = 0;
        // Bounded: a loaded machine with the sanitizers is slow to start.
        if (m_pid != 0 && plat::ReadLine(m_kPipes.iOutput, m_sLine, 60000) &&
            std::sscanf(m_sLine.c_str(), "READY master-login=%d server-manager=%d", &m_iLogin, &iManager) !=
                2)
            m_iLogin = 0;
    }
    // Its input closed, it ends by itself: the exit code.
    int Finish()
    {
        if (m_pid == 0)
            return -1;
        close(m_kPipes.iInput);
        int iExit = -1;
        plat::WaitProcess(m_pid, true, &iExit);
        close(m_kPipes.iOutput);
        m_pid = 0;
        return iExit;
    }
    ~SpawnedServer() { Finish(); }
    int GetLoginPort() const { return m_iLogin; }
    const std::string& GetFirstLine() const { return m_sLine; }
    bool Write(const std::string& s)
    {
        return write(m_kPipes.iInput, s.data(), s.size()) == ssize_t(s.size());
    }

private:
    plat::ProcessPipes m_kPipes;
    plat::ProcessId m_pid = 0;
    std::string m_sLine;
    int m_iLogin = 0;
};
#endif
} // namespace roadtest
