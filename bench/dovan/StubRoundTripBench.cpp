// The wait a player meets on a small request: a connecting standard stub sends
// two one-field requests back to back (two writes: a lobby asking for the room
// list and then to enter, or a frame with a guaranteed and an unguaranteed
// message), and an accepting stub in another process answers each through its
// stub; one exchange ends when both answers are in. The peer runs a frame
// every 5 ms, as the local platform server does, so a request the kernel
// holds back until the first one's answer is read a frame later. Beside it,
// in the same iterations and going first by turns, the same exchange of
// four-byte requests and answers over two bare TCP sockets that send each
// write at once (TCP_NODELAY), the peer's side served in the same frames of
// the same process: the floor. All on 127.0.0.1; the clock is the wall clock
// (the time goes in waiting). Counters: the 50th and 99th percentile of an
// exchange over 1,000 of each (path_ the stubs, base_ the bare sockets, in
// microseconds) and the stubs' percentiles over the floor's.
#include "StubBenchSupport.h"

#include "testkit/BenchPair.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using namespace stubbench;

const int kExchanges = 1000;
const int kWarmUp = 50;
const int kPeerFrameMs = 5;
// An answer that has not come by then is lost: the exchange fails.
const double kGiveUpSeconds = 2.0;

bool NonBlocking(int fd)
{
    return fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

bool SendAtOnce(int fd)
{
    const int iOn = 1;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &iOn, sizeof(iOn)) == 0;
}

// A listening socket on 127.0.0.1; its port.
int ListenLoopback(int& iPort)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    iPort = ntohs(a.sin_port);
    return fd;
}

// The peer process: an application whose system answers every message, and
// a bare socket that answers every four bytes with them, served every 5 ms
// until the pipe from the benchmark closes.
[[noreturn]] void RunPeer(int iReportPipe, int iEndPipe)
{
    TUtSetReportHook(&dvtest::QuietReport);
    TNwSetDebugLineHook(&QuietLine);
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    TNwNetwork::Initialize();
    TDsTransportLayer::Instance()->SetRunInterval(0.0f);
    TDsSerializableFactory msgs;
    msgs.RegisterFactoryEntry(new TUtSerialFactEntryT<BenchIntMsg>());
    auto pApp = std::make_unique<TDsApp>();
    pApp->MergeMsgFactory(&msgs);
    CountingSystem system;
    system.m_bAnswer = true;
    pApp->RegisterSystem(&system);
    auto pAcceptor = std::make_unique<BenchManager<TDsAcceptorStdStubManager>>(nullptr);
    pAcceptor->SetConnectionType(BENCH_CONNECTION_TYPE);
    pApp->RegisterStubManager(pAcceptor.get());
    int aiPorts[2] = {0, 0};
    int iListener = ListenLoopback(aiPorts[1]);
    if (iListener >= 0 && pAcceptor->Listen(TDsAddress("127.0.0.1", 0, TDsAddress::UNASSIGNED_PORT), false))
        aiPorts[0] = pAcceptor->GetListenLink()->GetLocalAddress().GetPort();
    if (::write(iReportPipe, aiPorts, sizeof(aiPorts)) != ssize_t(sizeof(aiPorts)) || aiPorts[0] == 0)
        ::_exit(1);
    ::close(iReportPipe);
    int iBare = -1;
    uint8_t abIn[256];
    size_t nIn = 0;
    for (;;)
    {
        pollfd kEnd{iEndPipe, POLLIN, 0};
        if (::poll(&kEnd, 1, kPeerFrameMs) != 0)
            break;
        pApp->RunSystems(0, 0.0f); // the sockets read, then the stubs run
        if (iBare < 0)
        {
            iBare = ::accept4(iListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (iBare >= 0 && !SendAtOnce(iBare))
                ::_exit(1);
            continue;
        }
        ssize_t r;
        while ((r = ::recv(iBare, abIn + nIn, sizeof(abIn) - nIn, 0)) > 0)
            nIn += size_t(r);
        if (r == 0)
            break;
        const size_t nWhole = nIn / 4 * 4;
        if (nWhole > 0 && ::send(iBare, abIn, nWhole, MSG_NOSIGNAL) != ssize_t(nWhole))
            ::_exit(1);
        std::copy(abIn + nWhole, abIn + nIn, abIn);
        nIn -= nWhole;
    }
    ::_exit(0);
}

// The benchmark's side: a connecting stub to the peer's acceptor and a bare
// socket to the peer's listener.
class Client
{
public:
    ~Client()
    {
        if (m_iEndPipe >= 0)
            ::close(m_iEndPipe);
        if (m_iPeer > 0)
        {
            int iStatus = 0;
            ::waitpid(m_iPeer, &iStatus, 0);
        }
        if (m_iBare >= 0)
            ::close(m_iBare);
        m_pConnector.reset();
        TDsTransportLayer::Instance()->Run(0, 0.0f);
        while (TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
        TUtSetReportHook(m_pfnOldReport);
        TNwSetDebugLineHook(m_pfnOldLine);
    }
    bool Open()
    {
        int aiReport[2], aiEnd[2];
        if (::pipe2(aiReport, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(aiEnd, O_CLOEXEC) != 0)
        {
            ::close(aiReport[0]);
            ::close(aiReport[1]);
            return false;
        }
        m_iPeer = ::fork();
        if (m_iPeer == 0)
        {
            ::close(aiReport[0]);
            ::close(aiEnd[1]);
            RunPeer(aiReport[1], aiEnd[0]);
        }
        ::close(aiReport[1]);
        ::close(aiEnd[0]);
        m_iEndPipe = aiEnd[1];
        int aiPorts[2] = {0, 0};
        const bool bPorts =
            m_iPeer > 0 && ::read(aiReport[0], aiPorts, sizeof(aiPorts)) == ssize_t(sizeof(aiPorts));
        ::close(aiReport[0]);
        return bPorts && aiPorts[0] > 0 && ConnectBare(aiPorts[1]) && ConnectStub(aiPorts[0]);
    }
    // Two requests written one after the other; true once both answers are in.
    bool StubExchange(int iValue)
    {
        BenchIntMsg request;
        const int64_t nWanted = m_answers.m_iSeen + 2;
        for (int i = 0; i < 2; ++i)
        {
            request.m_iValue = (iValue + i) & 0x7FFF;
            if (!m_pSender->SendMsg(&request, true) || !m_pSender->FlushLink())
                return false;
        }
        const double dStart = dvbench::WallSeconds();
        while (m_answers.m_iSeen < nWanted)
        {
            TDsTransportLayer::Instance()->Run(0, 0.0f);
            m_pConnector->Run(0, 0.0f);
            if (dvbench::WallSeconds() - dStart > kGiveUpSeconds)
                return false;
        }
        return true;
    }
    bool BareExchange(uint32_t nValue)
    {
        const uint32_t anRequests[2] = {nValue, nValue + 1};
        for (uint32_t n : anRequests)
            if (::send(m_iBare, &n, sizeof(n), MSG_NOSIGNAL) != ssize_t(sizeof(n)))
                return false;
        uint8_t abIn[sizeof(anRequests)];
        size_t nTaken = 0;
        const double dStart = dvbench::WallSeconds();
        while (nTaken < sizeof(anRequests))
        {
            const ssize_t r = ::recv(m_iBare, abIn + nTaken, sizeof(abIn) - nTaken, 0);
            if (r > 0)
                nTaken += size_t(r);
            else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
            if (dvbench::WallSeconds() - dStart > kGiveUpSeconds)
                return false;
        }
        return std::equal(abIn, abIn + sizeof(abIn), reinterpret_cast<const uint8_t*>(anRequests));
    }

private:
    bool ConnectBare(int iPort)
    {
        m_iBare = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(iPort));
        return m_iBare >= 0 && ::connect(m_iBare, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
               SendAtOnce(m_iBare) && NonBlocking(m_iBare);
    }
    bool ConnectStub(int iPort)
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        TDsTransportLayer::Instance()->SetRunInterval(0.0f);
        m_factory.MergeFactory(TDsSystemMsgFactory(), false);
        m_factory.RegisterFactoryEntry(new TUtSerialFactEntryT<BenchIntMsg>());
        m_pConnector = std::make_unique<BenchManager<TDsConnectorStdStubManager>>(&m_factory);
        m_pConnector->SetMsgReceiver(&m_answers, false);
        m_pConnector->SetConnectionType(BENCH_CONNECTION_TYPE);
        m_pSender = m_pConnector->Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT),
                                          ConnectOnce(), TDsStubChoice::REUSE);
        for (int i = 0; i < 5000 && m_pSender && m_pSender->StubState() < TDsBase::TDS_SERVICE_CONNECTED; ++i)
        {
            m_pConnector->Run(0, 0.0f);
            TDsTransportLayer::Instance()->Run(0, 0.0f);
            ::poll(nullptr, 0, 1);
        }
        return m_pSender && m_pSender->StubState() >= TDsBase::TDS_SERVICE_CONNECTED;
    }

    TUtReportHook m_pfnOldReport = TUtSetReportHook(&dvtest::QuietReport);
    TNwDebugLineHook m_pfnOldLine = TNwSetDebugLineHook(&QuietLine);
    pid_t m_iPeer = -1;
    int m_iEndPipe = -1;
    int m_iBare = -1;
    TDsSerializableFactory m_factory;
    std::unique_ptr<BenchManager<TDsConnectorStdStubManager>> m_pConnector;
    TDsStdStub* m_pSender = nullptr;
    CountingSystem m_answers;
};

double Percentile(std::vector<double> v, double dShare)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(dShare * double(v.size())))];
}

void BM_StubRoundTrip(benchmark::State& state)
{
    Client client;
    if (!client.Open())
    {
        state.SkipWithError("no hand-shake with the peer process over loopback");
        return;
    }
    std::vector<double> path, base;
    bool bOk = true;
    int iValue = 0;
    auto stubOne = [&] { bOk = client.StubExchange(iValue += 2) && bOk; };
    auto bareOne = [&] { bOk = client.BareExchange(uint32_t(iValue)) && bOk; };
    // Past the kernel's quick acknowledgements of a new connection, as a
    // lobby is by the time a player asks for anything.
    for (int i = 0; i < kWarmUp && bOk; ++i)
    {
        stubOne();
        bareOne();
    }
    for (auto _ : state)
    {
        dvbench::PairTimer timer(&dvbench::WallSeconds);
        path.clear();
        base.clear();
        for (int i = 0; i < kExchanges && bOk; ++i)
        {
            const double dBefore = timer.BaseSeconds();
            path.push_back(timer.Both(stubOne, bareOne));
            base.push_back(timer.BaseSeconds() - dBefore);
        }
        state.SetIterationTime(timer.PathSeconds());
    }
    if (!bOk || path.empty())
    {
        state.SkipWithError("an answer did not come");
        return;
    }
    const double dPath50 = Percentile(path, 0.50), dPath99 = Percentile(path, 0.99);
    const double dBase50 = Percentile(base, 0.50), dBase99 = Percentile(base, 0.99);
    state.counters["path_p50_us"] = dPath50 * 1e6;
    state.counters["path_p99_us"] = dPath99 * 1e6;
    state.counters["base_p50_us"] = dBase50 * 1e6;
    state.counters["base_p99_us"] = dBase99 * 1e6;
    state.counters["p50_ratio"] = dBase50 > 0 ? dPath50 / dBase50 : 0;
    state.counters["p99_ratio"] = dBase99 > 0 ? dPath99 / dBase99 : 0;
}
} // namespace

BENCHMARK(BM_StubRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
