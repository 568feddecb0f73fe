// Small helpers of the tests that run programs against each other on loopback:
// a free port of 127.0.0.1, and a snapshot of a folder tree by size and change
// time, to show that nothing was written where it should not be.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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
