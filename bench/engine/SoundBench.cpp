// Sounds: decoding a 3-minute stereo track through SetSourceData (memory
// source, mixdown check, OpenAL buffer) against plain ov_read into a fresh
// buffer of the stream's length in the same run; BM_SoundLoadVsOvRead runs a
// whole load and the same job the plain way (ov_read handed to an OpenAL
// buffer) in every iteration and reports their ratio. And the longest time
// the main thread's Update waits on the audio lock while a loader thread
// decodes that track. OpenAL Soft runs on its null backend.
#include "audio/NxAudio.h"
#include "audio/NxSound.h"
#include "basic/NxPlatform.h"
#include "testkit/BenchPair.h"
#include "testkit/OggTone.h"

#include <benchmark/benchmark.h>
#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Track
{
    std::vector<uint8_t> bytes;
    std::unique_ptr<Nx::Audio> pAudio;

    Track()
    {
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        Nx::LogOpen(nullptr);
        dvtest::ToneSettings shape;
        shape.iChannels = 2;
        shape.dSeconds = 180.0;
        shape.dNoise = 0.05;
        bytes = dvtest::MakeOggTone(shape);
        pAudio.reset(new Nx::Audio);
    }
};

Track& TheTrack()
{
    static Track s_track;
    return s_track;
}

struct Cursor
{
    const uint8_t* p;
    size_t uSize, uPos;
};

size_t Read(void* pOut, size_t uElement, size_t uCount, void* pSource)
{
    Cursor& c = *static_cast<Cursor*>(pSource);
    size_t n = std::min(uElement * uCount, c.uSize - c.uPos);
    std::memcpy(pOut, c.p + c.uPos, n);
    c.uPos += n;
    return n;
}

int Seek(void* pSource, ogg_int64_t iOffset, int iOrigin)
{
    Cursor& c = *static_cast<Cursor*>(pSource);
    int64_t iBase = iOrigin == SEEK_CUR ? int64_t(c.uPos) : iOrigin == SEEK_END ? int64_t(c.uSize) : 0;
    c.uPos = size_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(c.uSize), iBase + iOffset)));
    return 0;
}

long Tell(void* pSource)
{
    return long(static_cast<Cursor*>(pSource)->uPos);
}

// The baseline: ov_read into one plain buffer of the stream's length, fresh
// for every load as a loader's is, nothing else. The bytes decoded.
size_t PlainOvRead(const Track& track, std::unique_ptr<char[]>& pcm)
{
    Cursor cursor{track.bytes.data(), track.bytes.size(), 0};
    OggVorbis_File file;
    ov_callbacks callbacks{Read, Seek, nullptr, Tell};
    if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) < 0)
        return 0;
    const size_t uBytes = size_t(ov_pcm_total(&file, -1)) * size_t(ov_info(&file, -1)->channels) * 2;
    pcm.reset(new char[uBytes]);
    size_t uDone = 0;
    int iLink = 0;
    long n;
    while (uDone < uBytes && (n = ov_read(&file, pcm.get() + uDone,
                                          int(std::min<size_t>(4096, uBytes - uDone)), 0, 2, 1, &iLink)) > 0)
        uDone += size_t(n);
    ov_clear(&file);
    return uDone;
}

void BM_PlainOvRead(benchmark::State& state)
{
    Track& track = TheTrack();
    size_t uBytes = 0;
    for (auto _ : state)
    {
        std::unique_ptr<char[]> pcm;
        if ((uBytes = PlainOvRead(track, pcm)) == 0)
        {
            state.SkipWithError("the track does not open");
            return;
        }
        benchmark::DoNotOptimize(pcm.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(uBytes));
}
BENCHMARK(BM_PlainOvRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The decoder alone, without the OpenAL buffer.
void BM_DecodeOggVorbis(benchmark::State& state)
{
    Track& track = TheTrack();
    for (auto _ : state)
    {
        Nx::DecodedSound decoded;
        if (!Nx::DecodeOggVorbis(track.bytes.data(), uint32_t(track.bytes.size()), decoded))
        {
            state.SkipWithError("the track does not decode");
            return;
        }
        benchmark::DoNotOptimize(decoded.pcm.Data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 180 * 44100 * 4);
}
BENCHMARK(BM_DecodeOggVorbis)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SetSourceData(benchmark::State& state)
{
    Track& track = TheTrack();
    Nx::Sound sound(track.pAudio.get(), "track");
    for (auto _ : state)
    {
        if (!sound.SetSourceData(track.bytes.data(), uint32_t(track.bytes.size())))
        {
            state.SkipWithError("the track does not decode");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 180 * 44100 * 4);
}
BENCHMARK(BM_SetSourceData)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A whole load (SetSourceData: decoding, the OpenAL buffer made and the old
// one deleted) and the same job the plain way in every iteration: ov_read
// into a fresh buffer, handed to a new OpenAL buffer, the old one deleted.
// Processor time of this thread per load of each, and the ratio (at most 1.1).
// An even count of iterations, each side going first as often as the other,
// and enough of them (20) that a later growth of the heap, which lands on one
// side alone (about 7,750 page faults, most of a load's time again), weighs
// little; with 5, one such load moved the ratio by a tenth.
void BM_SoundLoadVsOvRead(benchmark::State& state)
{
    Track& track = TheTrack();
    Nx::Sound sound(track.pAudio.get(), "track");
    ALuint uPlain = 0;
    dvbench::PairTimer timer;
    bool bLoaded = false;
    auto load = [&] { bLoaded = sound.SetSourceData(track.bytes.data(), uint32_t(track.bytes.size())); };
    auto plain = [&]
    {
        std::unique_ptr<char[]> pcm;
        const size_t uBytes = PlainOvRead(track, pcm);
        ALuint uNew = 0;
        alGenBuffers(1, &uNew);
        alBufferData(uNew, AL_FORMAT_STEREO16, pcm.get(), ALsizei(uBytes), 44100);
        if (uPlain)
            alDeleteBuffers(1, &uPlain);
        uPlain = uNew;
    };
    // Two loads of each untimed: the first loads of a process grow its heap
    // to the track's size (page faults on fresh memory, in the first two
    // rounds), and whichever side came first paid the more for it.
    for (int i = 0; i < 2; ++i)
    {
        load();
        plain();
    }
    for (auto _ : state)
    {
        bLoaded = false;
        state.SetIterationTime(timer.Both(load, plain));
        if (!bLoaded)
        {
            state.SkipWithError("the track does not decode");
            break;
        }
    }
    if (uPlain)
        alDeleteBuffers(1, &uPlain);
    timer.Report(state, 1, "ms");
}
BENCHMARK(BM_SoundLoadVsOvRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The main thread runs Update with 50 playing instances while a loader
// thread decodes the track; the counter is the longest single Update.
void BM_UpdateWhileALoaderDecodes(benchmark::State& state)
{
    Track& track = TheTrack();
    Nx::Audio& audio = *track.pAudio;
    Nx::ISound* pLoaded = audio.GetSound("loaded", true);
    Nx::Sound tone(&audio, "tone");
    std::vector<uint8_t> small = dvtest::MakeOggTone(dvtest::ToneSettings());
    tone.SetSourceData(small.data(), uint32_t(small.size()));
    for (int i = 0; i < 50; ++i)
        audio.Instance(&tone, Nx::Vector3f(float(i), 0, 0), 0, 0.0f, true, true);
    double dLongest = 0;
    uint64_t uUpdates = 0;
    for (auto _ : state)
    {
        std::atomic<bool> bDone{false};
        std::thread loader(
            [&]
            {
                pLoaded->SetSourceData(track.bytes.data(), uint32_t(track.bytes.size()));
                bDone = true;
            });
        while (!bDone)
        {
            auto start = std::chrono::steady_clock::now();
            audio.Update();
            double d =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            dLongest = std::max(dLongest, d);
            ++uUpdates;
        }
        loader.join();
    }
    state.counters["longest_update_us"] = dLongest;
    state.counters["updates"] = double(uUpdates);
    audio.Release();
}
BENCHMARK(BM_UpdateWhileALoaderDecodes)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
