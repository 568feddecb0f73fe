// TCP packet sockets on loopback as a client drives them: every frame (a poll
// of a 60 Hz loop) packs its 100-byte messages into one packet, queues it and
// polls, so each socket makes one write per poll while data is queued; the
// peer takes the packets out. Beside it, a plain blocking TCP socket pair
// sends the same bytes with one write and one read per frame. Counters:
// packets per second and bytes per second (the packet bytes on the wire).
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwSocket.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"
#include "testkit/QuietReports.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace
{
const int kMessageSize = 100;

void QuietLine(int, int, const char*) {}

struct PacketPair
{
    TNwTCPSocket* pListener = nullptr;
    TNwTCPSocket* pClient = nullptr;
    TNwTCPSocket* pServer = nullptr;

    bool Open()
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        pListener = new TNwTCPSocket();
        if (!pListener->Bind("127.0.0.1", 0) || pListener->Listen() != 0)
            return false;
        pClient = new TNwTCPSocket();
        pClient->Connect("127.0.0.1", pListener->GetSocket()->GetLocalAddress().Port(), 5.0f, false, false);
        for (int i = 0; i < 5000 && !(pClient->IsConnected() && pServer); ++i)
        {
            TNwTCPSocket::PollAll(true, true);
            if (!pServer)
                pServer = pListener->Accept();
            ::poll(nullptr, 0, 1);
        }
        return pClient->IsConnected() && pServer;
    }
    ~PacketPair()
    {
        while (TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
    }
};

// Packets and bytes the server took out.
struct Taken
{
    int64_t nPackets = 0, nBytes = 0;
    void From(TNwTCPSocket* pServer)
    {
        while (TNwPacket* p = pServer->ReceivePacket(false))
        {
            ++nPackets;
            nBytes += p->Length();
            delete p;
        }
    }
};

void BM_PacketSocketFrames(benchmark::State& state)
{
    TUtReportHook pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    TNwDebugLineHook pfnOldLine = TNwSetDebugLineHook(&QuietLine);
    int iMessages = int(state.range(0));
    Taken taken;
    int64_t nFrames = 0;
    {
        PacketPair pair;
        if (!pair.Open())
        {
            state.SkipWithError("no loopback connection");
            TUtSetReportHook(pfnOld);
            TNwSetDebugLineHook(pfnOldLine);
            return;
        }
        std::vector<uint8_t> message(kMessageSize, 0x5A);
        for (auto _ : state)
        {
            TNwPacket* p = new TNwPacket(iMessages * kMessageSize);
            for (int i = 0; i < iMessages; ++i)
                std::memcpy(p->Payload() + i * kMessageSize, message.data(), kMessageSize);
            pair.pClient->Send(p, PT_GUARANTEED_ORDERED, false);
            TNwTCPSocket::PollAll(true, true);
            taken.From(pair.pServer);
            ++nFrames;
        }
        // Whatever is still on the way (after the timed loop).
        for (int i = 0; i < 5000 && taken.nPackets < nFrames; ++i)
        {
            TNwTCPSocket::PollAll(true, true);
            taken.From(pair.pServer);
        }
    }
    TUtSetReportHook(pfnOld);
    TNwSetDebugLineHook(pfnOldLine);
    if (taken.nPackets != nFrames)
        state.SkipWithError("packets lost");
    state.counters["packets/s"] = benchmark::Counter(double(taken.nPackets), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(taken.nBytes);
}

// The same bytes per frame over a plain blocking pair.
void BM_PlainTcpFrames(benchmark::State& state)
{
    int iBytes = 22 + int(state.range(0)) * kMessageSize;
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listener, 1);
    socklen_t n = sizeof(a);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    int iOn = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &iOn, sizeof(iOn));
    if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
    {
        state.SkipWithError("no loopback connection");
        ::close(client);
        ::close(listener);
        return;
    }
    int server = ::accept(listener, nullptr, nullptr);
    std::vector<uint8_t> out(size_t(iBytes), 0x5A);
    std::vector<uint8_t> in(out.size());
    int64_t nFrames = 0;
    bool bOk = true;
    for (auto _ : state)
    {
        if (::send(client, out.data(), out.size(), 0) != ssize_t(out.size()))
            bOk = false;
        size_t nGot = 0;
        while (bOk && nGot < in.size())
        {
            ssize_t r = ::recv(server, in.data() + nGot, in.size() - nGot, 0);
            if (r <= 0)
                bOk = false;
            else
                nGot += size_t(r);
        }
        ++nFrames;
    }
    ::close(client);
    ::close(server);
    ::close(listener);
    if (!bOk)
        state.SkipWithError("plain pair failed");
    state.counters["packets/s"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(nFrames * iBytes);
}
} // namespace

BENCHMARK(BM_PacketSocketFrames)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->UseRealTime();
BENCHMARK(BM_PlainTcpFrames)->Arg(1)->Arg(10)->Arg(100)->Arg(300)->UseRealTime();
