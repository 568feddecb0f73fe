#include "platform/Process.h"

#include <cerrno>
#include <climits>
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
    if (program.find('/') == std::string::npos || program[0] == '/')
        return program;
    char acCwd[PATH_MAX];
    if (!::getcwd(acCwd, sizeof(acCwd)))
        return program;
    return std::string(acCwd) + "/" + program;
}
} // namespace

ProcessId StartProcess(const std::string& program, const std::vector<std::string>& args, const char* workDir)
{
    if (program.empty())
        return 0;
    const std::string sPath = ResolveProgram(program);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& s : args)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    bool bOK = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    if (bOK && workDir && *workDir)
        bOK = ::posix_spawn_file_actions_addchdir_np(&actions, workDir) == 0;

    pid_t pid = 0;
    if (bOK)
    {
        // glibc reports a failed exec (missing program, bad folder) as the result here.
        const bool bSearch = sPath.find('/') == std::string::npos;
        const int iErr = bSearch
                             ? ::posix_spawnp(&pid, sPath.c_str(), &actions, nullptr, argv.data(), environ)
                             : ::posix_spawn(&pid, sPath.c_str(), &actions, nullptr, argv.data(), environ);
        if (iErr != 0)
            pid = 0;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    return pid;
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
                continue;
            }
            if (line[i] == '"')
            {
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
        out.append(2 * nSlashes, '\\'); // before the closing quote
        out += '"';
    }
    return out;
}

ProcessId SpawnJoined(const std::string& program, const std::vector<std::string>& argv, const char* workDir)
{
    std::string line;
    for (const std::string& s : argv)
        line += (line.empty() ? "" : " ") + s;
    std::vector<std::string> args = SplitCommandLine(line);
    if (!args.empty())
        args.erase(args.begin()); // the program's own name
    const bool bBare = program.find('/') == std::string::npos && program.find('\\') == std::string::npos;
    return StartProcess(bBare ? "./" + program : program, args, workDir);
}
} // namespace plat
