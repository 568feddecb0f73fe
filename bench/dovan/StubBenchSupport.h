// Shared by the stub benchmarks: a one-field message of the benchmark's own
// system, the system that counts what reaches it, sockets that write at once,
// and a hand-shaken pair of standard stubs over TCP on 127.0.0.1.
#pragma once

#include "Distributed/TDsApp.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsStub.h"
#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtStream.h"
#include "platform/KeyFile.h"
#include "testkit/QuietReports.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace stubbench
{
enum
{
    BENCH_SYSTEM = 3,
};

inline void QuietLine(int, int, const char*) {}

// Every connected TCP socket of the process writes each send at once
// (TCP_NODELAY); the number of sockets set. Once a connection has carried
// bytes both ways (the stubs' hand-shake), the kernel holds a small write
// back until the peer acknowledges the last one, and the receiver then takes
// many frames' bytes in one read; a connection that never carried an answer
// sends every write at once. Two pairs compared frame by frame must cost the
// kernel the same: one segment sent and one read per frame on each.
inline int SendEveryWriteAtOnce()
{
    int n = 0;
    DIR* pDir = ::opendir("/proc/self/fd");
    if (pDir == nullptr)
        return 0;
    while (const dirent* pEntry = ::readdir(pDir))
    {
        const int fd = std::atoi(pEntry->d_name);
        int iProtocol = 0, iListening = 0;
        socklen_t uSize = sizeof(int);
        if (fd <= 2 || ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &iProtocol, &uSize) != 0 ||
            iProtocol != IPPROTO_TCP)
            continue;
        uSize = sizeof(int);
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &iListening, &uSize) != 0 || iListening)
            continue;
        const int iOn = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &iOn, sizeof(iOn)) == 0)
            ++n;
    }
    ::closedir(pDir);
    return n;
}

// The benchmarks' stubs connect once: a lost link is not connected again.
inline TDsConnectOptions ConnectOnce()
{
    TDsConnectOptions kOptions;
    kOptions.bReconnect = false;
    return kOptions;
}

// One typed 16-bit field, as the link benchmark's message.
class BenchIntMsg : public TDsMsg
{
    TDS_MSG_CLASS(BenchIntMsg, 8)
    BenchIntMsg() { SetBaseType(BENCH_SYSTEM); }
    bool SerializeTo(TUtStream& s) override { return s.WriteInt(m_iValue, 16); }
    bool SerializeFrom(TUtStream& s) override { return s.ReadInt(m_iValue, 16); }
    int m_iValue = 0;
};

class CountingSystem : public TDsSystem
{
public:
    TUtString GetName() const override { return "Counting"; }
    int GetSystemID() const override { return BENCH_SYSTEM; }
    bool RegisterFactoryEntries() override { return true; }
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        benchmark::DoNotOptimize(pMsg);
        ++m_iSeen;
        if (m_bAnswer && pStub)
        {
            BenchIntMsg answer;
            answer.m_iValue = static_cast<BenchIntMsg*>(pMsg)->m_iValue;
            pStub->SendMsg(&answer, true);
        }
        return true;
    }
    int64_t m_iSeen = 0;
    // Each message is answered with its value, through the stub it came by.
    bool m_bAnswer = false;
};

enum
{
    BENCH_STUB_TYPE = 40,
    BENCH_CONNECTION_TYPE = 223,
};

class BenchStub : public TDsStdStub
{
public:
    const char* GetStubName() const override { return "BenchStub"; }
    int GetStubType() const override { return BENCH_STUB_TYPE; }
};

template <class Base> class BenchManager : public Base
{
public:
    BenchManager(TDsSerializableFactory* pFactory) : Base(pFactory, nullptr, TDSLINKPROTOCOL_TCP) {}
    int GetStubType() const override { return BENCH_STUB_TYPE; }
    TDsStub* _NewStub() override
    {
        BenchStub* pStub = new BenchStub();
        this->AddStub(pStub);
        return pStub;
    }
};
} // namespace stubbench
