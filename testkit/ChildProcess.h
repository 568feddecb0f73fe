// A program a test starts with pipes on its standard input and output, every
// wait bounded: its output read line by line as it comes, its end by closing
// its input (killed when it outlives the limit). And the local platform
// server as such a program, with the master-login port of its "READY" line.
#pragma once

#include "platform/Process.h"
#include "testkit/ScratchFolder.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dvtest
{
class ChildProcess
{
public:
    enum
    {
        KILLED = -1000,
        NOT_STARTED = -1001,
    };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (m_pid)
            Kill();
        CloseInput();
        if (m_kPipes.iOutput >= 0)
            ::close(m_kPipes.iOutput);
    }

    // False when the program could not start (a missing program too).
    bool Start(const std::string& sProgram, const std::vector<std::string>& vecArgs, const char* pcFolder)
    {
        m_kPipes.bInput = true;
        m_kPipes.bOutput = true;
        m_pid = plat::StartProcess(sProgram, vecArgs, pcFolder, m_kPipes);
        return m_pid != 0;
    }
    // False when the program has closed its input (or ended): the test
    // sees that as a failure, not as a signal that ends it.
    bool Write(const std::string& sBytes)
    {
        if (m_kPipes.iInput < 0)
            return false;
        void (*pfnOld)(int) = ::signal(SIGPIPE, SIG_IGN);
        const bool bWritten =
            ::write(m_kPipes.iInput, sBytes.data(), sBytes.size()) == ssize_t(sBytes.size());
        ::signal(SIGPIPE, pfnOld);
        return bWritten;
    }
    void CloseInput()
    {
        if (m_kPipes.iInput >= 0)
            ::close(m_kPipes.iInput);
        m_kPipes.iInput = -1;
    }

    // Reads output lines until one from uFrom on satisfies the test, for at
    // most iMs; every line read is kept. Its index, or -1.
    int WaitLine(const std::function<bool(const std::string&)>& fnTest, int iMs, size_t uFrom = 0)
    {
        const auto kEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
        for (size_t i = uFrom;;)
        {
            for (; i < m_vecLines.size(); ++i)
                if (fnTest(m_vecLines[i]))
                    return int(i);
            const long lLeft = long(
                std::chrono::duration_cast<std::chrono::milliseconds>(kEnd - std::chrono::steady_clock::now())
                    .count());
            if (m_kPipes.iOutput < 0 || lLeft <= 0)
                return -1;
            _ReadSome(int(lLeft));
        }
    }
    // The index of the first line from uFrom on equal to the text, waiting
    // at most iMs for it; -1 when none came.
    int WaitFor(const std::string& sLine, int iMs, size_t uFrom = 0)
    {
        return WaitLine([&](const std::string& s) { return s == sLine; }, iMs, uFrom);
    }

    // Still running after iMs (the output is read meanwhile).
    bool RunsFor(int iMs)
    {
        const auto kEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
        while (std::chrono::steady_clock::now() < kEnd)
        {
            if (_Ended())
                return false;
            if (m_kPipes.iOutput >= 0)
                _ReadSome(20);
            else
                ::poll(nullptr, 0, 20);
        }
        return !_Ended();
    }
    // Closes the input and waits at most iMs for the end, reading the rest of
    // the output: the exit code (255 for -1), KILLED after the limit.
    int Finish(int iMs = 60000)
    {
        CloseInput();
        if (m_pid && RunsFor(iMs))
            return Kill();
        while (m_kPipes.iOutput >= 0 && _ReadSome(1000))
        {
        }
        return m_iExit;
    }
    int Kill()
    {
        if (m_pid == 0)
            return NOT_STARTED;
        ::kill(pid_t(m_pid), SIGKILL);
        plat::WaitProcess(m_pid, true, &m_iExit);
        m_pid = 0;
        m_iExit = KILLED;
        return KILLED;
    }

    bool Running() const { return m_pid != 0; }
    // 0 once it has ended: for a signal, or to find its windows.
    plat::ProcessId Pid() const { return m_pid; }
    int ExitCode() const { return m_iExit; }
    const std::vector<std::string>& Lines() const { return m_vecLines; }
    std::string Output() const
    {
        std::string s;
        for (const std::string& sLine : m_vecLines)
            s += sLine + "\n";
        return s + m_sPartial;
    }

private:
    bool _Ended()
    {
        if (m_pid && plat::WaitProcess(m_pid, false, &m_iExit))
            m_pid = 0;
        return m_pid == 0;
    }
    // Reads what arrives within iMs; false at the end of the output (or a
    // read error) and when nothing came.
    bool _ReadSome(int iMs)
    {
        pollfd kPoll{m_kPipes.iOutput, POLLIN, 0};
        const int iReady = ::poll(&kPoll, 1, iMs);
        if (iReady <= 0)
            return false;
        char acBuffer[4096];
        const ssize_t n = ::read(m_kPipes.iOutput, acBuffer, sizeof(acBuffer));
        if (n <= 0)
        {
            ::close(m_kPipes.iOutput);
            m_kPipes.iOutput = -1;
            return false;
        }
        for (ssize_t i = 0; i < n; ++i)
        {
            if (acBuffer[i] != '\n')
                m_sPartial += acBuffer[i];
            else
            {
                m_vecLines.push_back(m_sPartial);
                m_sPartial.clear();
            }
        }
        return true;
    }

    plat::ProcessPipes m_kPipes;
    plat::ProcessId m_pid = 0;
    int m_iExit = NOT_STARTED;
    std::vector<std::string> m_vecLines;
    std::string m_sPartial;
};

// /bin/sh's arguments that run the program as a person starts it from a
// terminal: none of the tests' leak settings (LSAN_OPTIONS) or renderer
// threads (LP_NUM_THREADS), the leak check on, and its standard error into
// the file. The shell gives way to the program, so Pid() is the program's.
inline std::vector<std::string> AsFromATerminal(const std::string& sProgram,
                                                const std::vector<std::string>& vecArgs,
                                                const std::string& sErrorFile)
{
    std::vector<std::string> vec = {
        "-c", "f=$0; exec env -u LSAN_OPTIONS -u LP_NUM_THREADS ASAN_OPTIONS=detect_leaks=1 \"$@\" 2>\"$f\"",
        sErrorFile, sProgram};
    vec.insert(vec.end(), vecArgs.begin(), vecArgs.end());
    return vec;
}

// A program run to its end as from a terminal (above), in a folder: its exit
// code as Finish gives it, its standard output and its standard error.
struct TerminalRun
{
    int iExit = ChildProcess::NOT_STARTED;
    std::string sOut;
    std::string sErr;
};
inline TerminalRun RunFromATerminal(const std::string& sProgram, const std::vector<std::string>& vecArgs,
                                    const std::string& sFolder)
{
    // Its standard error goes aside, so that the folder holds only what the program made.
    const ScratchFolder kAside("dv_stderr");
    const std::string sErrorFile = kAside / "stderr.txt";
    TerminalRun run;
    ChildProcess kProgram;
    if (!kProgram.Start("/bin/sh", AsFromATerminal(sProgram, vecArgs, sErrorFile), sFolder.c_str()))
        return run;
    run.iExit = kProgram.Finish();
    run.sOut = kProgram.Output();
    run.sErr = GetFile(sErrorFile);
    return run;
}

// The platform server program on a scenario file, its logs in a folder; the
// master-login port once it printed READY (0 when it did not within a
// minute: a loaded machine with the sanitizers is slow to start).
class PlatformServerProcess
{
public:
    PlatformServerProcess(const std::string& sProgram, const std::string& sScenarioFile,
                          const std::string& sInstall, const std::string& sLogFolder)
    {
        if (!m_kChild.Start(
                sProgram, {"--scenario", sScenarioFile, "--install", sInstall, "--log", sLogFolder}, nullptr))
            return;
        const int iLine = m_kChild.WaitLine([](const std::string&) { return true; }, 60000);
        if (iLine < 0)
            return;
        m_sLine = m_kChild.Lines()[size_t(iLine)];
        int iManager = 0;
        if (std::sscanf(m_sLine.c_str(), "READY master-login=%d server-manager=%d", &m_iLogin, &iManager) !=
            2)
            m_iLogin = 0;
    }
    // Its input closed, it ends by itself: the exit code.
    int Finish() { return m_kChild.Finish(); }
    int GetLoginPort() const { return m_iLogin; }
    const std::string& GetFirstLine() const { return m_sLine; }
    bool Write(const std::string& s) { return m_kChild.Write(s); }

private:
    ChildProcess m_kChild;
    std::string m_sLine;
    int m_iLogin = 0;
};
} // namespace dvtest
