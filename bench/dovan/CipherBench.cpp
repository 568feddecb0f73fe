// The packet cipher and checksum as a socket runs them: the sender numbers,
// enciphers and checksums, the receiver checks and deciphers. Throughput in
// packet bytes, for small packets and for the largest payload a TCP packet carries.
#include "Network/TNwEncryptor.h"
#include "Network/TNwPacket.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
const TNwCipherWords kWords = {{0x5784A0AFu, 0xF3175A25u, 0x92BBDC27u, 0x0E727A5Fu}};

void Fill(TNwPacket& p)
{
    for (int i = 0; i < p.PayloadSize(); ++i)
        p.Payload()[i] = uint8_t(i * 31);
    p.SetPacketType(PT_GUARANTEED_ORDERED);
}

void BM_CipherSend(benchmark::State& state)
{
    TNwEncryptor e(kWords);
    TNwPacket p(int(state.range(0)));
    Fill(p);
    uint16_t nSequence = 0;
    for (auto _ : state)
    {
        p.SetSequence(nSequence);
        p.Encrypt(e);
        p.SetCheckSum();
        benchmark::DoNotOptimize(p.Buffer());
        nSequence = uint16_t((nSequence + 1) % TNwPacket::SEQUENCE_WRAP);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.Length());
}

void BM_CipherRoundTrip(benchmark::State& state)
{
    TNwEncryptor send(kWords), receive(kWords);
    TNwPacket p(int(state.range(0)));
    Fill(p);
    uint16_t nSequence = 0;
    int32_t iLast = -1;
    for (auto _ : state)
    {
        p.SetSequence(nSequence);
        p.Encrypt(send);
        p.SetCheckSum();
        bool bOk = p.CheckCheckSum() && p.Decrypt(receive, iLast, true);
        if (!bOk)
        {
            state.SkipWithError("packet refused");
            break;
        }
        nSequence = uint16_t((nSequence + 1) % TNwPacket::SEQUENCE_WRAP);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.Length());
}
} // namespace

BENCHMARK(BM_CipherSend)->Arg(100)->Arg(32768);
BENCHMARK(BM_CipherRoundTrip)->Arg(100)->Arg(32768);
