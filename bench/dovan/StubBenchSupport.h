// Shared by the stub benchmarks: a one-field message of the benchmark's own
// system and the system that counts what reaches it.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStub.h"
#include "Distributed/TDsSystem.h"
#include "Utility/TUtStream.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace stubbench
{
enum
{
    BENCH_SYSTEM = 3,
};

inline void QuietLine(int, int, const char*) {}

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
    bool HandleMsg(TDsMsg* pMsg, TDsStub*) override
    {
        benchmark::DoNotOptimize(pMsg);
        ++m_iSeen;
        return true;
    }
    int64_t m_iSeen = 0;
};
} // namespace stubbench
