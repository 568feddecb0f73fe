// Small helpers of the tests that run programs against each other on loopback:
// a free port of 127.0.0.1, waits on a socket that a signal does not cut
// short, and a snapshot of a folder tree by size and change time, to show that
// nothing was written where it should not be.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace dvtest
{
// A port of 127.0.0.1 that nothing listens on now (0 when none was found).
inline int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    int iPort = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        iPort = ntohs(a.sin_port);
    ::close(fd);
    return iPort;
}

// Whether fd became ready for the events within iMaxMs milliseconds of the
// wall clock. A signal (a fuzzer's watchdog ticks) resumes the wait.
inline bool WaitReady(int fd, short nEvents, int iMaxMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(iMaxMs);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, nEvents, 0};
        const int r = ::poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// A blocking connect that a signal does not break off: the kernel goes on
// with it, and a repeated call waits for its end (already connected: done).
inline bool ConnectWaiting(int fd, const sockaddr_in& to)
{
    for (;;)
    {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0)
            return true;
        if (errno == EISCONN)
            return true;
        if (errno != EINTR && errno != EALREADY)
            return false;
    }
}

// relative path -> "size@mtime" of everything below root whose top-level name
// the filter does not skip.
inline std::map<std::string, std::string>
TreeSnapshot(const std::string& sRoot, const std::function<bool(const std::string&)>& fnSkipTop)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(sRoot))
    {
        const std::string sRel = fs::relative(e.path(), sRoot).string();
        if (fnSkipTop(sRel.substr(0, sRel.find('/'))))
            continue;
        struct stat st
        {
        };
        ::lstat(e.path().c_str(), &st);
        out[sRel] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
    }
    return out;
}
} // namespace dvtest
