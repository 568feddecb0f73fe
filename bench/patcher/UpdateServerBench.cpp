// The local update server (tools/updateserver) as a patcher meets it: serving one
// 200 MB file (DV_SERVE_MB) to one client over loopback, beside the same bytes
// pushed through a pair of TCP packet sockets in a plain loop (16 KiB pieces, at
// most 16 queued); and the throttle at 2 MB/s over about 5 s, reported as the
// achieved rate and its ratio to the set one.
//
// How the serving ratio is measured (BM_ServeVsPacketLoop): each iteration
// fetches the whole file from the server, then runs the loop over the same
// number of bytes, one after the other. Both are timed on the wall clock: the
// server is another process (it stands for another machine), so the time of
// this one would leave its work out. Nothing is written to disk on either
// side, and the release is fetched once before timing, so the server reads
// its file from the page cache every time. The benchmark runs 5 repetitions
// of 1 iteration; speed_ratio is the loop's time over the fetch's (1 when
// serving is as fast as the bare sockets), and bench.sh reports its median
// and spread over the repetitions.
#include "update/TSvCommandAgent.h"

#include "Network/TNwSocket.h"

#include "BenchNoise.h"
#include "BenchServer.h"
#include "testkit/BenchPair.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// A release with big.bin (incompressible, so the gzip copy is as large) and
// small.bin (10 MB) made once.
const std::string& Release()
{
    static const std::string s_sDir = []
    {
        const std::string sDir = BenchScratchFolder("dv_serve");
        ::mkdir((sDir + "/src").c_str(), 0755);
        const char* pcMb = std::getenv("DV_SERVE_MB");
        const size_t nBig = size_t(pcMb ? std::atoi(pcMb) : 200) << 20;
        std::string block(1 << 20, '\0');
        FillNoise(block, 0x2545F491u);
        std::ofstream big(sDir + "/src/big.bin", std::ios::binary);
        for (size_t n = 0; n < nBig; n += block.size())
        {
            block[0] = char(n >> 20);
            big.write(block.data(), std::streamsize(block.size()));
        }
        big.close();
        std::ofstream small(sDir + "/src/small.bin", std::ios::binary);
        for (int i = 0; i < 10; ++i)
        {
            block[1] = char(i);
            small.write(block.data(), std::streamsize(block.size()));
        }
        small.close();
        BenchMakeRelease(sDir);
        return sDir;
    }();
    return s_sDir;
}

// Requests the file and takes pieces until it is whole; the bytes received. With
// nothing waiting the client polls its socket for iWaitMs (0: it spins, so that
// the figure is the server's, not a sleeping client's).
int64_t Fetch(int iPort, const char* pcName, int iWaitMs)
{
    TNwTCPSocket* pSocket = new TNwTCPSocket();
    // Not the waiting connect: it polls once a second.
    pSocket->Connect("127.0.0.1", iPort, 5.0f, false, false);
    for (int i = 0; i < 5000 && !pSocket->IsConnected(); ++i)
    {
        TNwTCPSocket::PollAll(true, true);
        ::poll(nullptr, 0, 1);
    }
    if (!pSocket->IsConnected())
        return -1;
    TSvCommandAgent<TNwTCPSocket> agent(pSocket);
    agent.SendIntStr(1003, pcName, PT_GUARANTEED_ORDERED);
    int64_t nAnnounced = -1, nGot = 0;
    while (pSocket->IsConnected() && (nAnnounced < 0 || nGot < nAnnounced))
    {
        TNwTCPSocket::PollAll(true, true);
        bool bAny = false;
        while (TNwPacket* p = agent.Receive(false))
        {
            bAny = true;
            TSvCommandReader reader(*p);
            uint32_t nCommand = 0, n = 0;
            reader.Word(nCommand);
            if (nCommand == 1005 && reader.Word(n))
                nAnnounced = n;
            else if (nCommand == 1006 && reader.Word(n))
                nGot += n;
            else if (nCommand == 1004 && reader.Word(n) && n == 0)
                nAnnounced = 0;
            delete p;
        }
        if (!bAny)
        {
            pollfd fd{pSocket->GetSocket()->GetHandle(), POLLIN, 0};
            ::poll(&fd, 1, iWaitMs);
        }
    }
    pSocket->Close(true);
    pSocket->SetDeleteFlag(true);
    return nGot;
}

// A pair of packet sockets on loopback pushing bytes in 16 KiB pieces, at most
// 16 queued: the bare sockets the server's transfer is built on.
struct PacketPair
{
    TNwTCPSocket* pListener = nullptr;
    TNwTCPSocket* pClient = nullptr;
    TNwTCPSocket* pServer = nullptr;

    bool Open()
    {
        pListener = new TNwTCPSocket();
        pListener->Bind("127.0.0.1", 0);
        pListener->Listen();
        pClient = new TNwTCPSocket();
        pClient->Connect("127.0.0.1", pListener->GetSocket()->GetLocalAddress().Port(), 5.0f, false, false);
        for (int i = 0; i < 5000 && !(pServer && pClient->IsConnected()); ++i)
        {
            TNwTCPSocket::PollAll(true, true);
            if (!pServer)
                pServer = pListener->Accept();
            ::poll(nullptr, 0, 1);
        }
        return pServer && pClient->IsConnected();
    }
    int64_t Transfer(int64_t nTotal)
    {
        int64_t nSent = 0, nGot = 0;
        while (nGot < nTotal)
        {
            while (nSent < nTotal && pServer->QueuedGuaranteedPackets() < 16)
            {
                const int n = int(std::min<int64_t>(16384, nTotal - nSent));
                TNwPacket* p = new TNwPacket(8 + n);
                pServer->Send(p, PT_GUARANTEED_ORDERED, false, 0, 255);
                nSent += n;
            }
            TNwTCPSocket::PollAll(true, true);
            while (TNwPacket* p = pClient->ReceivePacket(false))
            {
                nGot += p->PayloadSize() - 8;
                delete p;
            }
        }
        return nGot;
    }
};

void BM_ServeVsPacketLoop(benchmark::State& state)
{
    Release();
    BenchStartNetwork();
    BenchServer server(Release(), {});
    PacketPair pair;
    // The server sends the file's gzip copy: the loop pushes as many bytes.
    const int64_t nTotal = server.iPort ? Fetch(server.iPort, "big.bin", 0) : -1;
    if (nTotal <= 0 || !pair.Open())
    {
        state.SkipWithError("no server or no socket pair");
        BenchEndNetwork();
        return;
    }
    dvbench::PairTimer timer(&dvbench::WallSeconds);
    for (auto _ : state)
    {
        int64_t nFetched = 0, nPushed = 0;
        state.SetIterationTime(timer.Both([&] { nFetched = Fetch(server.iPort, "big.bin", 0); },
                                          [&] { nPushed = pair.Transfer(nTotal); }));
        if (nFetched != nTotal || nPushed != nTotal)
            state.SkipWithError("a transfer fell short");
    }
    const double dMb = double(state.iterations()) * double(nTotal) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * nTotal);
    state.counters["fetch_MBps"] = dMb / timer.PathSeconds();
    state.counters["loop_MBps"] = dMb / timer.BaseSeconds();
    state.counters["speed_ratio"] = timer.BaseSeconds() / timer.PathSeconds();
    BenchEndNetwork();
}
BENCHMARK(BM_ServeVsPacketLoop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);

void BM_ServerThrottle(benchmark::State& state)
{
    const int64_t nRate = 2000000;
    Release();
    BenchStartNetwork();
    BenchServer server(Release(), {"--fault", "throttle:file=small.bin,rate=" + std::to_string(nRate)});
    double dRate = 0;
    for (auto _ : state)
    {
        const double dStart = BenchNow();
        const int64_t nGot = Fetch(server.iPort, "small.bin", 1);
        dRate = double(nGot) / (BenchNow() - dStart);
    }
    state.counters["rate_Bps"] = dRate;
    state.counters["rate_ratio"] = dRate / double(nRate);
    BenchEndNetwork();
}
BENCHMARK(BM_ServerThrottle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
