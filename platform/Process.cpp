/*
 * Starts child programs with posix_spawn: argv is built from the given list, and optional pipes
 * are attached through spawn file actions. Helpers read one line from a pipe under a deadline and
 * reap the child. The second part follows the Windows C runtime's command-line rules:
 * SplitCommandLine and JoinCommandLine undo each other, and SpawnJoined passes an argument list
 * through the split before handing it to StartProcess. Both StartProcess overloads go through
 * Start, which owns every pipe end until it either closes it or hands it back.
 */
#include "platform/Process.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat
{
namespace
{
// A relative program path is resolved against the caller's folder before the
// child changes into its working folder, so "../x" means what the caller meant.
std::string ResolveProgram(const std::string& program)
{
    // Bare names stay bare for the PATH search, and absolute paths need nothing. Only a relative
    // path with a slash changes: bin/tool run from /opt/app becomes /opt/app/bin/tool.
    if (program.find('/') == std::string::npos || program[0] == '/')
        return program;
    char acCwd[PATH_MAX];
    if (!::getcwd(acCwd, sizeof(acCwd)))
        return program;
    return std::string(acCwd) + "/" + program;
}

// Both ends of a pipe close-on-exec; the child's end is moved onto its stream by
// dup2, which clears the flag there.
bool OpenPipe(int aiFds[2])
{
    return ::pipe2(aiFds, O_CLOEXEC) == 0;
}

void CloseFd(int& fd)
{
    // Resetting to -1 makes a second call on the same end do nothing, so closeAll may follow
    // partial closes.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// 0 when the program could not start, with the errno in iError.
ProcessId Start(const std::string& program, const std::vector<std::string>& args, const char* workDir,
                ProcessPipes* pPipes, int& iError)
{
    // ENOENT is the answer for an empty program name; every later failure stores its own error.
    iError = ENOENT;
    if (program.empty())
        return 0;
    // [0] read end, [1] write end.
    int aiIn[2] = {-1, -1};
    int aiOut[2] = {-1, -1};
    auto closeAll = [&]
    {
        for (int* p : {&aiIn[0], &aiIn[1], &aiOut[0], &aiOut[1]})
            CloseFd(*p);
    };
    // A pipe is made only when asked for. If the second pipe fails, closeAll also closes the
    // first, so no end stays open.
    if (pPipes && ((pPipes->bInput && !OpenPipe(aiIn)) || (pPipes->bOutput && !OpenPipe(aiOut))))
    {
        iError = errno;
        closeAll();
        return 0;
    }
    const std::string sPath = ResolveProgram(program);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // argv[0] is the program as the caller gave it, not the resolved path.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& s : args)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    iError = ::posix_spawn_file_actions_init(&actions);
    if (iError != 0)
    {
        closeAll();
        return 0;
    }
    // The child's input read end becomes its descriptor 0 and its output write end becomes 1; dup2
    // clears close-on-exec on those copies only.
    if (aiIn[0] >= 0)
        iError = ::posix_spawn_file_actions_adddup2(&actions, aiIn[0], 0);
    if (iError == 0 && aiOut[1] >= 0)
        iError = ::posix_spawn_file_actions_adddup2(&actions, aiOut[1], 1);
    // Closing every descriptor from 3 upward in the child leaves it only the standard streams,
    // even ones the caller opened without close-on-exec.
    if (iError == 0)
        iError = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (iError == 0 && workDir && *workDir)
        iError = ::posix_spawn_file_actions_addchdir_np(&actions, workDir);

    pid_t pid = 0;
    if (iError == 0)
    {
        // glibc reports a failed exec (missing program, no run bit, not a
        // program, bad folder) as the result here.
        const bool bSearch = sPath.find('/') == std::string::npos;
        // A path with no slash can only be a bare name, which posix_spawnp searches in PATH;
        // ResolveProgram has already made any relative path with a slash absolute.
        iError = bSearch ? ::posix_spawnp(&pid, sPath.c_str(), &actions, nullptr, argv.data(), environ)
                         : ::posix_spawn(&pid, sPath.c_str(), &actions, nullptr, argv.data(), environ);
        if (iError != 0)
            pid = 0;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed in the parent whether or not the spawn worked. On failure the
    // caller's ends are closed too and come back as -1.
    CloseFd(aiIn[0]);
    CloseFd(aiOut[1]);
    if (pid == 0)
    {
        CloseFd(aiIn[1]);
        CloseFd(aiOut[0]);
    }
    if (pPipes)
    {
        pPipes->iInput = aiIn[1];
        pPipes->iOutput = aiOut[0];
    }
    return pid;
}
} // namespace

ProcessId StartProcess(const std::string& program, const std::vector<std::string>& args, const char* workDir,
                       int* piError)
{
    int iError = 0;
    // *piError is written only on failure, so a successful start leaves it untouched.
    const ProcessId pid = Start(program, args, workDir, nullptr, iError);
    if (pid == 0 && piError)
        *piError = iError;
    return pid;
}

ProcessId StartProcess(const std::string& program, const std::vector<std::string>& args, const char* workDir,
                       ProcessPipes& pipes)
{
    int iError = 0;
    return Start(program, args, workDir, &pipes, iError);
}

bool ReadLine(int fd, std::string& sLine, int iTimeoutMs, size_t iMaxBytes)
{
    sLine.clear();
    // One deadline covers the whole line, and each poll waits only for the time left, so a slow
    // trickle of bytes cannot stretch the wait past iTimeoutMs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd kPoll{fd, POLLIN, 0};
        const int iReady = ::poll(&kPoll, 1, int(left));
        if (iReady < 0 && errno == EINTR)
            continue;
        if (iReady <= 0)
            return false;
        char c = 0;
        // Reading one byte at a time never consumes anything past the line feed, so the next call
        // starts exactly at the following line.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        // With iMaxBytes at 4096, a 4097th byte before the line feed ends the call with false and
        // the first 4096 bytes in sLine.
        if (sLine.size() >= iMaxBytes)
            return false;
        sLine += c;
    }
}

bool WaitProcess(ProcessId pid, bool wait, int* exitCode)
{
    if (pid <= 0)
        return false;
    int iStatus = 0;
    pid_t r;
    do
        r = ::waitpid(static_cast<pid_t>(pid), &iStatus, wait ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    // Under WNOHANG a running child yields 0, which differs from pid, so this one test covers both
    // "still running" and waitpid errors.
    if (r != static_cast<pid_t>(pid))
        return false;
    if (exitCode)
        *exitCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
    return true;
}
uint32_t CurrentThreadId()
{
    static thread_local uint32_t s_iId = static_cast<uint32_t>(::syscall(SYS_gettid));
    return s_iId;
}
} // namespace plat

namespace plat
{
std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = line.size();
    while (true)
    {
        // Outside quotes, runs of blanks separate arguments, so leading, trailing or repeated
        // blanks yield no empty argument; only a quoted empty pair does.
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool bQuoted = false;
        while (i < n && (bQuoted || (line[i] != ' ' && line[i] != '\t')))
        {
            if (line[i] == '\\')
            {
                size_t nSlashes = 0;
                while (i < n && line[i] == '\\')
                {
                    ++nSlashes;
                    ++i;
                }
                // Four backslashes then a quote give two backslashes and leave the quote to toggle
                // grouping. Three give one backslash and a literal quote.
                if (i < n && line[i] == '"')
                {
                    arg.append(nSlashes / 2, '\\');
                    if (nSlashes % 2)
                    {
                        arg += '"';
                        ++i;
                    }
                }
                else
                    arg.append(nSlashes, '\\');
                // Scanning resumes after the backslash run, or after the escaped quote, and that
                // character is examined afresh.
                continue;
            }
            if (line[i] == '"')
            {
                // Inside a group, two quotes in a row give one literal quote and keep the group
                // open. Outside a group, a quote just opens one.
                if (bQuoted && i + 1 < n && line[i + 1] == '"')
                {
                    arg += '"';
                    i += 2;
                    continue;
                }
                bQuoted = !bQuoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        out.push_back(arg);
    }
    return out;
}

std::string JoinCommandLine(const std::vector<std::string>& args)
{
    std::string out;
    for (const std::string& arg : args)
    {
        if (!out.empty())
            out += ' ';
        // An empty argument, or one holding a blank, tab or quote, must be quoted to survive the
        // split. Anything else goes out bare, backslashes included, since they escape nothing
        // without a following quote.
        if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        {
            out += arg;
            continue;
        }
        out += '"';
        size_t nSlashes = 0;
        for (char c : arg)
        {
            if (c == '\\')
            {
                ++nSlashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            out.append(c == '"' ? 2 * nSlashes + 1 : nSlashes, '\\');
            nSlashes = 0;
            out += c;
        }
        // For x y followed by one backslash, the backslash is doubled before the closing quote, so
        // the split does not read it as escaping that quote.
        out.append(2 * nSlashes, '\\'); // before the closing quote
        out += '"';
    }
    return out;
}

ProcessId SpawnJoined(const std::string& program, const std::vector<std::string>& argv, const char* workDir,
                      int* piError)
{
    std::string line;
    // Joining with plain blanks and then splitting means an element holding a blank reaches the
    // child as two arguments.
    for (const std::string& s : argv)
        line += (line.empty() ? "" : " ") + s;
    std::vector<std::string> args = SplitCommandLine(line);
    // The first split argument is the program's name; StartProcess puts program itself back as
    // argv[0].
    if (!args.empty())
        args.erase(args.begin()); // the program's own name
    // A name with neither slash nor backslash, such as tool, becomes ./tool and runs from the
    // current folder instead of being searched in PATH.
    const bool bBare = program.find('/') == std::string::npos && program.find('\\') == std::string::npos;
    return StartProcess(bBare ? "./" + program : program, args, workDir, piError);
}
} // namespace plat
