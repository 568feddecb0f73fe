// Datagrams through the twin sockets' UDP receive path: the one reader's
// dispatch by sender (greetings, keep-alives, packets), the length and
// checksum checks, the look-ahead decipher that picks one of two sockets
// sharing a sender, the decipher itself and the reliable-UDP channels.
// Beside two connected sockets that share a sender, a listening twin socket
// has accepted a real TCP peer, so the greetings and keep-alives of its known
// twin ID (1) are reached. A datagram from a stranger's address must leave
// every socket as it was.
// Input: records of one flag byte (bit 0: from a stranger's address), a
// little-endian 16-bit size and that many bytes (cut at the input's end).
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwPacket.h"
#include "Network/TNwTwinSocket.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"
#include "testkit/LoopbackTools.h"
#include "testkit/QuietReports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void QuietLine(int, int, const char*) {}

// The seeds' key seeds: one per socket.
const uint32_t kSeeds[2] = {0x1111u, 0x2222u};

bool Init()
{
    TUtSetReportHook(&dvtest::QuietReport);
    TNwSetDebugLineHook(&QuietLine);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    // Closing a socket prints its counter reset on the standard output.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    return TNwNetwork::Initialize();
}

// The peers live on loopback addresses nothing else uses, so whatever the
// sockets send them goes nowhere.
const char* const kPeerIP = "127.77.0.1";
const char* const kStrangerIP = "127.77.0.9";

void Check(bool b)
{
    if (!b)
        std::abort();
}

// A TCP connection from the peer's address to the listener.
int ConnectFromPeer(int iPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(kPeerIP);
    // A run makes hundreds of thousands of these connections: closed with a
    // reset (no TIME_WAIT), and the port chosen at connect, where only the
    // whole address pair must be new.
    const linger noWait{1, 0};
    const int iOn = 1;
    Check(fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noWait, sizeof(noWait)) == 0 &&
          ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &iOn, sizeof(iOn)) == 0 &&
          ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = htons(uint16_t(iPort));
    Check(dvtest::ConnectWaiting(fd, a));
    return fd;
}

// What a datagram may change of a socket.
std::vector<long> Snapshot(const TNwTwinDomain& domain)
{
    std::vector<long> v;
    for (const TNwTwinSocket* p : domain.Sockets())
    {
        v.insert(v.end(),
                 {p->GetState(), p->GetPacketsReceived(), p->GetUdpPacketsReceived(), p->GetUdpPacketsLost(),
                  p->GetUdpDecipherFailures(), p->GetLastUdpSequence(), p->QueuedReceivedPackets(),
                  long(p->GetUdpPeer().Raw().sin_addr.s_addr), long(p->GetUdpPeer().Port())});
    }
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;

    TNwSockAddr peer(kPeerIP, 7000), stranger(kStrangerIP, 7000);
    TNwTwinDomain domain;
    TNwTwinSocket* pListener = new TNwTwinSocket(false, 500000, nullptr, &domain);
    Check(pListener->Bind("127.0.0.1", 0, 0) && pListener->Listen() == 0);
    const int iPeer = ConnectFromPeer(pListener->GetLocalPort());
    // The kernel may finish the hand-shake on the listener's side later when
    // the machine is busy.
    for (int i = 0; i < 100 && pListener->GetPendingCount() == 0; ++i)
        if (dvtest::WaitReady(pListener->GetTcpSocket()->GetHandle(), POLLIN, 50))
            pListener->Accept();
    Check(pListener->GetPendingCount() == 1); // twin ID 1, waiting for its greeting
    TNwTwinSocket* apSockets[2];
    for (int i = 0; i < 2; ++i)
    {
        apSockets[i] = new TNwTwinSocket(false, 500000, nullptr, &domain); // the domain deletes them
        apSockets[i]->Rekey(kSeeds[i]);
        apSockets[i]->SetUdpPeer(peer);
        apSockets[i]->SetState(_TNwSocketBase::STATE_CONNECTED);
    }

    bool bGreeted = false;
    size_t nPos = 0;
    while (nPos + 3 <= nSize)
    {
        bool bStranger = (pData[nPos] & 1) != 0;
        size_t nLength = size_t(pData[nPos + 1]) | (size_t(pData[nPos + 2]) << 8);
        nPos += 3;
        if (nLength > nSize - nPos)
            nLength = nSize - nPos;
        // The greeting of the accepted socket's twin ID from its peer.
        bGreeted = bGreeted || (!bStranger && nLength == 8 && pData[nPos] == 1 && pData[nPos + 1] == 0 &&
                                pData[nPos + 2] == 0 && pData[nPos + 3] == 0);
        const std::vector<long> before = bStranger ? Snapshot(domain) : std::vector<long>();
        domain.OfferDatagram(pData + nPos, int(nLength), bStranger ? stranger : peer, "unknown\n");
        Check(!bStranger || Snapshot(domain) == before);
        nPos += nLength;
        for (TNwTwinSocket* pSocket : apSockets)
            while (TNwPacket* p = pSocket->ReceivePacket(false))
                delete p;
    }
    if (bGreeted)
        for (const TNwTwinSocket* p : domain.Sockets())
            if (p != pListener && p->GetTwinId() == 1)
                Check(p->IsConnected());
    ::close(iPeer);
    return 0;
}
