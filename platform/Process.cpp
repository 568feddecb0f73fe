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
