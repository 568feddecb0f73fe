/*
 * Lists this process's descriptors through /proc/self/fd, keeps the IPv4 TCP sockets whose two
 * ends are both on 127.x, and reads each one's tcp_info. Each socket is paired with the socket
 * whose ends are swapped, the other end held by this process, and the bytes written on one side
 * are compared with the bytes received on the other. WaitLoopbackDelivered repeats that scan until
 * no pair has bytes outstanding and no socket is still in SYN_SENT, polling the lagging readers in
 * 1 ms slices between scans.
 */
#include "testkit/LoopbackSettle.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace dvtest
{
namespace
{
using Endpoint = std::pair<uint32_t, uint16_t>; // host order address, port

// The kernel's connection states as tcp_info reports them.
constexpr uint8_t kEstablished = 1;
// A socket in this state counts as in flight even though its peer has no socket here yet.
constexpr uint8_t kSynSent = 2;

struct LoopSocket
{
    int fd = -1;
    Endpoint local;
    Endpoint peer;
    tcp_info info{};
};

bool IsLoopback(uint32_t uAddress)
{
    return (uAddress >> 24) == 127;
}

bool Describe(int fd, LoopSocket& out)
{
    struct stat st
    {
    };
    // Files, pipes and the like are dropped before any socket call is made on them.
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    sockaddr_in local{}, peer{};
    socklen_t nLocal = sizeof(local), nPeer = sizeof(peer);
    // Listening or unconnected sockets fail getpeername, and IPv6 sockets fail the family check,
    // so neither is kept.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &nLocal) != 0 || local.sin_family != AF_INET ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &nPeer) != 0 || peer.sin_family != AF_INET)
        return false;
    socklen_t nInfo = sizeof(out.info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &out.info, &nInfo) != 0)
        return false;
    out.fd = fd;
    out.local = {ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
    out.peer = {ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)};
    return IsLoopback(out.local.first) && IsLoopback(out.peer.first);
}

std::vector<LoopSocket> LoopbackSockets()
{
    std::vector<LoopSocket> sockets;
    DIR* pDir = ::opendir("/proc/self/fd");
    if (pDir == nullptr)
        return sockets;
    // The listing includes the descriptor of the directory being read, which is not one of the
    // test's sockets.
    const int iOwn = ::dirfd(pDir);
    while (const dirent* pEntry = ::readdir(pDir))
    {
        char* pEnd = nullptr;
        const long lFd = std::strtol(pEntry->d_name, &pEnd, 10);
        LoopSocket s;
        // Entries such as "." parse no digits and leave pEnd at the start, so they are rejected.
        if (pEnd != pEntry->d_name && *pEnd == '\0' && lFd != iOwn && Describe(int(lFd), s))
            sockets.push_back(s);
    }
    ::closedir(pDir);
    return sockets;
}

// The readers still waiting for bytes (their descriptors), and whether a
// connect of this process is still unanswered.
bool InFlight(std::vector<pollfd>& waiting)
{
    waiting.clear();
    const std::vector<LoopSocket> sockets = LoopbackSockets();
    std::map<std::pair<Endpoint, Endpoint>, const LoopSocket*> byEnds;
    for (const LoopSocket& s : sockets)
        byEnds[{s.local, s.peer}] = &s;
    bool bConnecting = false;
    for (const LoopSocket& s : sockets)
    {
        if (s.info.tcpi_state == kSynSent)
        {
            bConnecting = true;
            continue;
        }
        auto it = byEnds.find({s.peer, s.local});
        if (s.info.tcpi_state != kEstablished || it == byEnds.end())
            continue;
        const tcp_info& reader = it->second->info;
        // Sent minus retransmitted counts each byte once, and queued bytes are added. For example,
        // 150 sent with 50 retransmitted and 20 unsent gives 120; a reader at 100 received is
        // still waiting.
        const uint64_t uWritten =
            s.info.tcpi_bytes_sent - s.info.tcpi_bytes_retrans + s.info.tcpi_notsent_bytes;
        if (uWritten > reader.tcpi_bytes_received)
            waiting.push_back({it->second->fd, POLLIN, 0});
    }
    return bConnecting || !waiting.empty();
}
} // namespace

bool WaitLoopbackDelivered(int iMaxMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMaxMs);
    std::vector<pollfd> waiting;
    while (InFlight(waiting))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Readers with nothing unread yet wake at the first byte; one that
        // holds unread bytes already is ready at once, so the slice bounds
        // how often the sockets are looked at again.
        std::vector<pollfd> empty;
        for (const pollfd& p : waiting)
        {
            int iUnread = 0;
            if (::ioctl(p.fd, FIONREAD, &iUnread) == 0 && iUnread == 0)
                empty.push_back(p);
        }
        ::poll(empty.empty() ? nullptr : empty.data(), empty.size(), 1);
    }
    // True on the first scan that finds nothing in flight, without any wait.
    return true;
}
} // namespace dvtest
