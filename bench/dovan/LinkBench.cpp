// Small messages through a pair of message links on loopback: each iteration
// is one frame of the sender's loop, which packs its messages (framing), flushes
// (numbering, cipher and checksum in the TCP packet socket) and runs the
// network step; the receiving link takes the messages out and rebuilds them
// through the factory. "60 Hz" runs the step at a 1/60 s poll interval with
// 1/60 s frames (the sockets are polled every other frame, as the step's rule
// has it); "unthrottled" polls on every frame. Beside it, the same messages
// written with their keys into a bit stream and read back, with no framing or
// socket: the raw bit-stream rate. Counter: messages per second.
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include "testkit/LinkTestSupport.h"
#include "testkit/QuietReports.h"

#include "LinkPair.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <memory>

namespace
{
void QuietLine(int, int, const char*) {}

// Keeps the logs quiet while it lives.
struct QuietLogs
{
    TUtReportHook pfnOld = TUtSetReportHook(&dvtest::QuietReport);
    TNwDebugLineHook pfnOldLine = TNwSetDebugLineHook(&QuietLine);
    ~QuietLogs()
    {
        TUtSetReportHook(pfnOld);
        TNwSetDebugLineHook(pfnOldLine);
    }
};

// range(0): messages per frame; range(1): 1 for the 60 Hz step, 0 unthrottled.
void BM_LinkMessages(benchmark::State& state)
{
    QuietLogs quiet;
    const int iPerFrame = int(state.range(0));
    const bool b60Hz = state.range(1) != 0;
    const float fFrame = b60Hz ? 1.0f / 60.0f : 0.0f;
    int64_t nSent = 0, nTaken = 0;
    {
        linkbench::LinkPair pair;
        if (!pair.Open())
        {
            state.SkipWithError("no loopback connection");
            return;
        }
        pair.layer.SetRunInterval(fFrame);
        LinkIntMsg msg;
        int iStamp = 0;
        for (auto _ : state)
        {
            for (int i = 0; i < iPerFrame; ++i)
            {
                msg.m_iValue = i;
                pair.pSender->SendMsg(&msg, true);
            }
            pair.pSender->Flush();
            pair.layer.Run(++iStamp, fFrame);
            nTaken += pair.Drain();
            nSent += iPerFrame;
        }
        // Whatever is still on the way (after the timed loop).
        pair.layer.SetRunInterval(0.0f);
        for (int i = 0; i < 5000 && nTaken < nSent; ++i)
        {
            pair.layer.Run(++iStamp, 0.0f);
            nTaken += pair.Drain();
            ::poll(nullptr, 0, i < 100 ? 0 : 1);
        }
    }
    if (nTaken != nSent)
        state.SkipWithError("messages lost");
    state.counters["msgs/s"] = benchmark::Counter(double(nTaken), benchmark::Counter::kIsRate);
}

// The same messages with their keys into a bit stream and back.
void BM_RawBitStreamMessages(benchmark::State& state)
{
    QuietLogs quiet;
    const int iPerFrame = int(state.range(0));
    LinkTestFactory factory;
    TUtMemoryStream stream(TDsTransportLayerLink::PACKET_PAYLOAD_SIZE);
    LinkIntMsg msg;
    int64_t nDone = 0;
    for (auto _ : state)
    {
        stream.Reset();
        for (int i = 0; i < iPerFrame; ++i)
        {
            msg.m_iValue = i;
            msg.SerializeWithKey(stream);
        }
        stream.SetBitPos(0);
        for (int i = 0; i < iPerFrame; ++i)
        {
            bool bError = false;
            benchmark::DoNotOptimize(TDsMsg::UnSerialize(stream, factory, false, bError));
        }
        nDone += iPerFrame;
    }
    state.counters["msgs/s"] = benchmark::Counter(double(nDone), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_LinkMessages)
    ->ArgNames({"per_frame", "60hz"})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Args({256, 1})
    ->Args({256, 0})
    ->UseRealTime();
BENCHMARK(BM_RawBitStreamMessages)->ArgName("per_frame")->Arg(16)->Arg(256);
