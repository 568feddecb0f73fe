// Sound that really plays: OpenAL Soft's wave-file backend writes what it mixes
// to a file, which is read back. The backend mixes in real time, so the test
// waits (bounded) for each clip to end.
#include "AudioTestSupport.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace NxTest;

namespace
{
// The 16-bit samples of a wave file's data chunk; empty when it is not one.
std::vector<int16_t> WaveSamples(const std::string& sFile, uint32_t& uChannels)
{
    std::vector<int16_t> samples;
    uChannels = 0;
    if (sFile.size() < 12 || sFile.compare(0, 4, "RIFF") != 0 || sFile.compare(8, 4, "WAVE") != 0)
        return samples;
    size_t uPos = 12;
    uint32_t uBits = 0;
    while (uPos + 8 <= sFile.size())
    {
        uint32_t uSize = 0;
        std::memcpy(&uSize, sFile.data() + uPos + 4, 4);
        std::string sId = sFile.substr(uPos, 4);
        size_t uBody = uPos + 8;
        if (sId == "fmt " && uBody + 16 <= sFile.size())
        {
            uint16_t uCh = 0, uB = 0;
            std::memcpy(&uCh, sFile.data() + uBody + 2, 2);
            std::memcpy(&uB, sFile.data() + uBody + 14, 2);
            uChannels = uCh;
            uBits = uB;
        }
        else if (sId == "data")
        {
            // A writer that did not finish leaves the size open: take the rest.
            size_t uEnd = uSize && uBody + uSize <= sFile.size() ? uBody + uSize : sFile.size();
            if (uBits != 16)
                return samples;
            samples.resize((uEnd - uBody) / 2);
            std::memcpy(samples.data(), sFile.data() + uBody, samples.size() * 2);
            return samples;
        }
        uPos = uBody + uSize + (uSize & 1);
    }
    return samples;
}

struct Burst
{
    size_t uFirst, uLast; // frames
    int iPeak;
};

// Stretches of sound separated by at least uGap silent frames.
std::vector<Burst> FindBursts(const std::vector<int16_t>& samples, uint32_t uChannels, size_t uGap)
{
    std::vector<Burst> bursts;
    size_t uFrames = uChannels ? samples.size() / uChannels : 0;
    for (size_t f = 0; f < uFrames; ++f)
    {
        int iPeak = 0;
        for (uint32_t c = 0; c < uChannels; ++c)
            iPeak = std::max(iPeak, std::abs(int(samples[f * uChannels + c])));
        if (iPeak < 64)
            continue;
        if (bursts.empty() || f - bursts.back().uLast > uGap)
            bursts.push_back(Burst{f, f, 0});
        bursts.back().uLast = f;
        bursts.back().iPeak = std::max(bursts.back().iPeak, iPeak);
    }
    return bursts;
}

bool WaitUntilStopped(Nx::ISoundInstance* pInstance)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SourceState(pInstance) == AL_PLAYING)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(AudioWaveThreads, HalfTheLayerVolumeHalvesTheWrittenSamples)
{
    TempDir dir;
    std::string sWave = dir / "out.wav";
    std::string sConfig = dir / "alsoft.conf";
    WriteFile(sConfig, "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                       "[wave]\nfile = " +
                           sWave + "\n");
    UseOpenALBackend("wave", sConfig);
    dvtest::ToneSettings shape;
    shape.dSeconds = 0.2;
    WriteFile(dir / "tone.ogg", ToneBytes(shape));
    {
        Nx::Audio audio;
        // The wave writer creates its file as the device opens.
        if (!FileExists(sWave))
            GTEST_SKIP() << "OpenAL was set up earlier in this process with another backend";
        EngineClock clock;
        audio.SetLayerVolume(1, 1.0f, 0.0f);
        audio.SetLayerVolume(2, 0.5f, 0.0f);
        Nx::ISound* pTone = audio.GetSound((dir / "tone").c_str(), true);
        for (uint32_t uLayer : {1u, 2u})
        {
            Nx::ISoundInstance* pInstance = audio.Instance(pTone, uLayer, 0.0f, false, true);
            audio.Update();
            ASSERT_TRUE(WaitUntilStopped(pInstance));
            // A stretch of silence between the two clips.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    }
    uint32_t uChannels = 0;
    std::vector<int16_t> samples = WaveSamples(ReadFile(sWave), uChannels);
    ASSERT_EQ(uChannels, 2u);
    std::vector<Burst> bursts = FindBursts(samples, uChannels, 1000);
    ASSERT_EQ(bursts.size(), 2u);
    for (const Burst& b : bursts)
        EXPECT_NEAR(double(b.uLast - b.uFirst), 8820.0, 600.0); // 0.2 s
    EXPECT_GT(bursts[0].iPeak, 5000);
    EXPECT_NEAR(double(bursts[1].iPeak) / bursts[0].iPeak, 0.5, 0.05);
}
} // namespace
