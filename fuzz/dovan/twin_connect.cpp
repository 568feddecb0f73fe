// The connecting side of the twin socket's hand-shake, from a scripted peer:
// a real twin socket connects over loopback to a plain TCP listener, which
// writes the input to it as the accepting side's records (12 bytes: UDP port,
// key seed, twin ID; then the check byte; anything after is the packet
// stream) in pieces whose sizes come from the bytes themselves, then closes.
// The socket connects exactly when the check byte (byte 12) is 0, and then
// holds the seed and ID of bytes 4..11; a short or refused hand-shake fails.
// The peer listens on 127.77.0.1, so greetings to the fuzzed UDP port go to
// an address nothing else uses.
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTwinSocket.h"
#include "Utility/TUtFormat.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"
#include "testkit/LoopbackTools.h"
#include "testkit/QuietReports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
const char* const kPeerIP = "127.77.0.1";

void QuietLine(int, int, const char*) {}

void Check(bool b)
{
    if (!b)
        std::abort();
}

int g_iListener = -1;
int g_iPort = 0;

bool Init()
{
    TUtSetReportHook(&dvtest::QuietReport);
    TNwSetDebugLineHook(&QuietLine);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    // Closing a socket prints its counter reset on the standard output.
    Check(std::freopen("/dev/null", "w", stdout) != nullptr);
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    Check(TNwNetwork::Initialize());
    g_iListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(kPeerIP);
    socklen_t n = sizeof(a);
    Check(::bind(g_iListener, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
          ::listen(g_iListener, 8) == 0 &&
          ::getsockname(g_iListener, reinterpret_cast<sockaddr*>(&a), &n) == 0);
    g_iPort = ntohs(a.sin_port);
    return true;
}

struct Seen
{
    bool bConnected = false;
    bool bEnded = false;
    size_t nFedWhenConnected = 0;
};

// One poll of the domain, noting the first connection and a failure.
void PollOnce(TNwTwinDomain& domain, TNwTwinSocket& twin, Seen& seen, size_t nFed, const uint8_t* pData)
{
    TNwTwinSocket::PollAll(&domain);
    if (twin.IsConnected() && !seen.bConnected)
    {
        seen.bConnected = true;
        seen.nFedWhenConnected = nFed;
        Check(nFed >= 13 && pData[12] == 0);
        Check(twin.GetKeySeed() == TUtGetU32(pData + 4) && twin.GetTwinId() == int32_t(TUtGetU32(pData + 8)));
    }
    // A connected socket whose peer closes goes back to idle.
    seen.bEnded =
        seen.bEnded || twin.IsFailed() || (seen.bConnected && twin.GetState() == _TNwSocketBase::STATE_IDLE);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;
    if (nSize > 4096)
        return 0;

    TNwTwinDomain domain;
    TNwTwinSocket* pTwin = new TNwTwinSocket(false, 500000, nullptr, &domain); // the domain deletes it
    Check(pTwin->Connect(kPeerIP, g_iPort, 0, 0.0f, false, false) == -1);
    Check(dvtest::WaitReady(g_iListener, POLLIN, 5000));
    const int iPeer = ::accept(g_iListener, nullptr, nullptr);
    // Each piece leaves at once, not held back for the acknowledgement of the last.
    const int iOn = 1;
    Check(iPeer >= 0 && ::setsockopt(iPeer, IPPROTO_TCP, TCP_NODELAY, &iOn, sizeof(iOn)) == 0);
    Seen seen;
    for (int i = 0; i < 1000 && pTwin->GetState() == _TNwSocketBase::STATE_CONNECTING; ++i)
    {
        dvtest::WaitReady(pTwin->GetTcpSocket()->GetHandle(), POLLOUT, 10);
        PollOnce(domain, *pTwin, seen, 0, pData);
    }
    Check(pTwin->GetState() == _TNwSocketBase::STATE_UDP_HANDSHAKE);

    size_t nFed = 0;
    while (nFed < nSize && !seen.bEnded)
    {
        const size_t nPiece = std::min<size_t>(nSize - nFed, size_t(pData[nFed] % 13) + 1);
        Check(::send(iPeer, pData + nFed, nPiece, MSG_NOSIGNAL) == ssize_t(nPiece));
        nFed += nPiece;
        if (dvtest::WaitReady(pTwin->GetTcpSocket()->GetHandle(), POLLIN, 1000))
            PollOnce(domain, *pTwin, seen, nFed, pData);
        // The check byte is read in the poll after the records are complete.
        if (!seen.bConnected && !seen.bEnded && nFed >= 13)
            PollOnce(domain, *pTwin, seen, nFed, pData);
    }
    ::close(iPeer);
    // The end is readable at once; the bound only stands a busy machine.
    for (int i = 0; i < 500 && !seen.bEnded; ++i)
    {
        dvtest::WaitReady(pTwin->GetTcpSocket()->GetHandle(), POLLIN, 10);
        PollOnce(domain, *pTwin, seen, nFed, pData);
    }
    Check(seen.bEnded); // the peer went away: failed, or idle after the connection
    Check(seen.bConnected == (nSize >= 13 && pData[12] == 0));
    return 0;
}
