// Sound files: which file a name loads, the wrapped form, decoding to OpenAL
// buffers, multichannel mixdown and refused input.
#include "AudioTestSupport.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace NxTest;

namespace
{
class SoundFileThreads : public NullAudioTest
{
protected:
    Nx::Sound* Load(const std::string& sName)
    {
        Nx::Sound* pSound = static_cast<Nx::Sound*>(m_pAudio->GetSound(sName.c_str(), true));
        pSound->IsValid();
        return pSound;
    }
    static ALint BufferInfo(const Nx::Sound* pSound, ALenum eWhat)
    {
        ALint i = -1;
        alGetBufferi(pSound->GetBuffer(), eWhat, &i);
        return i;
    }
    // Gives the sound its data on a thread of its own, as a loader does;
    // bDone is raised after.
    static std::thread GiveDataOnAThread(Nx::ISound* pSound, const std::string& sBytes, bool& bOk,
                                         std::atomic<bool>& bDone)
    {
        return std::thread(
            [pSound, &sBytes, &bOk, &bDone]
            {
                bOk = pSound->SetSourceData(sBytes.data(), uint32_t(sBytes.size()));
                bDone = true;
            });
    }
};

dvtest::ToneSettings Tone(int iChannels, long lRate, double dSeconds = 0.2)
{
    dvtest::ToneSettings shape;
    shape.iChannels = iChannels;
    shape.lRate = lRate;
    shape.dSeconds = dSeconds;
    shape.dChannelStep = iChannels > 1 ? 0.8 / iChannels : 0.0;
    return shape;
}

bool Decode(const std::string& s, Nx::DecodedSound& out, uint32_t uLimit = Nx::MAX_SOUND_PCM_BYTES)
{
    return Nx::DecodeOggVorbis(s.data(), uint32_t(s.size()), out, uLimit);
}

// Root mean square of one channel of 16-bit interleaved samples.
double ChannelRms(const Nx::DecodedSound& d, uint32_t uChannel)
{
    const int16_t* p = reinterpret_cast<const int16_t*>(d.pcm.Data());
    uint32_t uFrames = d.pcm.Size() / (2 * d.uChannels);
    double dSum = 0;
    for (uint32_t f = 0; f < uFrames; ++f)
    {
        double s = p[f * d.uChannels + uChannel];
        dSum += s * s;
    }
    return uFrames ? std::sqrt(dSum / uFrames) : 0.0;
}

TEST_F(SoundFileThreads, WrappedFileIsPreferredAndExtensionsAreReplaced)
{
    std::string sMono = ToneBytes(Tone(1, 22050));
    std::string sStereo = ToneBytes(Tone(2, 44100));
    WriteFile(m_dir / "click.oaf", WrapBytes(sMono));
    WriteFile(m_dir / "click.ogg", sStereo);
    ASSERT_EQ(::mkdir((m_dir / "ui").c_str(), 0755), 0);
    WriteFile(m_dir / "ui/click.oaf", WrapBytes(sStereo));

    Nx::Sound* pClick = Load(m_dir / "click");
    EXPECT_EQ(std::string(pClick->GetLoadedPath().c_str()), m_dir / "click.oaf");
    EXPECT_EQ(BufferInfo(pClick, AL_CHANNELS), 1);

    Nx::Sound* pUi = Load(m_dir / "ui/click.wav");
    EXPECT_EQ(std::string(pUi->GetLoadedPath().c_str()), m_dir / "ui/click.oaf");
    EXPECT_TRUE(pUi->IsValid());
    EXPECT_EQ(BufferInfo(pUi, AL_CHANNELS), 2);

    // The plain stream alone is decoded whole.
    Nx::Sound* pPlain = Load(m_dir / "click.ogg");
    EXPECT_EQ(std::string(pPlain->GetLoadedPath().c_str()), m_dir / "click.ogg");
    EXPECT_EQ(BufferInfo(pPlain, AL_SIZE), 8820 * 4);
}

TEST_F(SoundFileThreads, WrappedToneDecodesToTheSamplesOfItsPlainStream)
{
    std::string sPlain = ToneBytes(Tone(2, 32000, 0.3));
    std::string sWrapped = WrapBytes(sPlain);
    ASSERT_EQ(sWrapped.size(), sPlain.size() + Nx::SOUND_HEADER_BYTES);
    // The first 1000 bytes of the stream are hidden, the rest lies as it was.
    EXPECT_NE(sWrapped.compare(24, 1000, sPlain, 0, 1000), 0);
    EXPECT_EQ(sWrapped.compare(1024, std::string::npos, sPlain, 1000, std::string::npos), 0);
    EXPECT_FALSE(
        Nx::IsWrappedSound(reinterpret_cast<const uint8_t*>(sPlain.data()), uint32_t(sPlain.size())));

    std::vector<uint8_t> file(sWrapped.begin(), sWrapped.end());
    const uint8_t* pStream = nullptr;
    uint32_t uStream = 0;
    ASSERT_TRUE(Nx::UnwrapSoundFile(file.data(), uint32_t(file.size()), pStream, uStream));
    Nx::DecodedSound plain, unwrapped;
    ASSERT_TRUE(Decode(sPlain, plain));
    ASSERT_TRUE(Nx::DecodeOggVorbis(pStream, uStream, unwrapped));
    ASSERT_EQ(plain.pcm.Size(), unwrapped.pcm.Size());
    EXPECT_EQ(std::memcmp(plain.pcm.Data(), unwrapped.pcm.Data(), plain.pcm.Size()), 0);
    EXPECT_EQ(unwrapped.uRate, 32000u);
}

TEST_F(SoundFileThreads, BufferFormatFollowsTheStream)
{
    struct Case
    {
        int iChannels;
        long lRate;
        ALint iOpenALChannels;
    };
    // Three and five channels reach OpenAL as 16-bit stereo, mixed down.
    const Case cases[] = {{1, 22050, 1}, {2, 44100, 2}, {3, 44100, 2}, {5, 48000, 2}};
    for (const Case& c : cases)
    {
        std::string sName = m_dir / ("tone" + std::to_string(c.iChannels));
        WriteFile(sName + ".ogg", ToneBytes(Tone(c.iChannels, c.lRate)));
        Nx::Sound* pSound = Load(sName);
        ASSERT_TRUE(pSound->IsValid()) << c.iChannels;
        EXPECT_EQ(BufferInfo(pSound, AL_CHANNELS), c.iOpenALChannels) << c.iChannels;
        EXPECT_EQ(BufferInfo(pSound, AL_BITS), 16);
        EXPECT_EQ(BufferInfo(pSound, AL_FREQUENCY), c.lRate);
        // The whole length: 0.2 s of frames, whatever the channel count.
        EXPECT_EQ(BufferInfo(pSound, AL_SIZE), ALint(c.lRate / 5) * c.iOpenALChannels * 2) << c.iChannels;
    }
}

TEST_F(SoundFileThreads, MultichannelStreamsAreMixedDownInVorbisOrder)
{
    // Channel c sounds at 1 - c * step of the first: in Vorbis order the first
    // channel is front left and the last of three is right.
    Nx::DecodedSound three, five;
    ASSERT_TRUE(Decode(ToneBytes(Tone(3, 44100)), three));
    ASSERT_TRUE(Decode(ToneBytes(Tone(5, 44100)), five));
    for (const Nx::DecodedSound* p : {&three, &five})
    {
        EXPECT_EQ(p->uChannels, 2u);
        EXPECT_EQ(p->pcm.Size(), 8820u * 4);
        EXPECT_GT(ChannelRms(*p, 0), ChannelRms(*p, 1) * 1.2);
        EXPECT_GT(ChannelRms(*p, 1), 1000.0);
    }
    // Three channels L, C, R at 1, 0.733, 0.467: left = L + C/sqrt(2), right = R + C/sqrt(2).
    double dExpected = (1.0 + 0.7333 * 0.7071) / (0.4667 + 0.7333 * 0.7071);
    EXPECT_NEAR(ChannelRms(three, 0) / ChannelRms(three, 1), dExpected, 0.05);
}

TEST_F(SoundFileThreads, DamagedStreamsAreRefusedWithALogLine)
{
    dvtest::ToneSettings noisy = Tone(1, 22050, 3.0);
    noisy.dNoise = 0.3;
    std::string sTone = ToneBytes(noisy);
    // One byte of an audio page in the middle changed: the page fails its
    // checksum and the decoder meets a hole in the stream.
    std::vector<size_t> pages;
    for (size_t i = sTone.find("OggS"); i != std::string::npos; i = sTone.find("OggS", i + 1))
        pages.push_back(i);
    ASSERT_GE(pages.size(), 5u);
    size_t uPage = pages[pages.size() / 2 + 1];
    std::string sHole = sTone;
    size_t uBody = uPage + 27 + uint8_t(sHole[uPage + 26]);
    sHole[uBody + 5] = char(sHole[uBody + 5] ^ 0x5A);
    struct Case
    {
        const char* pcWhat;
        std::string sBytes;
        const char* pcLog;
        uint32_t uLine;
    };
    const Case cases[] = {
        {"empty", std::string(), "ov_open_callbacks call failed", 158},
        {"not a stream", std::string(3000, 'x'), "ov_open_callbacks call failed", 158},
        {"cut in its headers", sTone.substr(0, 200), "ov_open_callbacks call failed", 158},
        {"a hole in its pages", sHole, "ov_read returned an error code", 180},
    };
    QuestionCounter questions;
    for (const Case& c : cases)
    {
        LogCapture log;
        Nx::Sound sound(m_pAudio.get(), "damaged");
        EXPECT_FALSE(sound.SetSourceData(c.sBytes.data(), uint32_t(c.sBytes.size()))) << c.pcWhat;
        EXPECT_EQ(sound.GetBuffer(), 0u) << c.pcWhat;
        std::string sLog = log.Text();
        EXPECT_NE(sLog.find(std::string("[ASSERT]  ") + c.pcLog), std::string::npos) << c.pcWhat << sLog;
        EXPECT_NE(sLog.find(".\\Source\\Sound (Line: " + std::to_string(c.uLine) + ")"), std::string::npos)
            << c.pcWhat;
    }
    // A stream cut between pages still opens and keeps what lies before the cut.
    LogCapture log;
    Nx::Sound cut(m_pAudio.get(), "cut");
    std::string sCut = sTone.substr(0, sTone.size() * 2 / 3);
    if (cut.SetSourceData(sCut.data(), uint32_t(sCut.size())))
    {
        ALint iSize = 0;
        alGetBufferi(cut.GetBuffer(), AL_SIZE, &iSize);
        EXPECT_GT(iSize, 0);
        EXPECT_LT(iSize, 3 * 22050 * 2);
    }
    else
        EXPECT_EQ(cut.GetBuffer(), 0u);
    EXPECT_EQ(questions.Asked(), 0);
}

TEST_F(SoundFileThreads, NewDataReplacesTheBufferAndBadDataDropsIt)
{
    std::string sTone = ToneBytes(Tone(1, 44100));
    Nx::Sound sound(m_pAudio.get(), "replaced");
    ASSERT_TRUE(sound.SetSourceData(sTone.data(), uint32_t(sTone.size())));
    EXPECT_TRUE(sound.IsValid());
    LogCapture log;
    EXPECT_FALSE(sound.SetSourceData("junk", 4));
    EXPECT_FALSE(sound.IsValid()); // no second look for the file either
    EXPECT_EQ(sound.GetBuffer(), 0u);
}

TEST_F(SoundFileThreads, AStreamDecodingPastTheLimitIsRefused)
{
    // One second of stereo at 44.1 kHz is 176400 bytes of samples.
    std::string sTone = ToneBytes(Tone(2, 44100, 1.0));
    LogCapture log;
    Nx::DecodedSound d;
    EXPECT_FALSE(Decode(sTone, d, 100000));
    EXPECT_EQ(d.pcm.Size(), 0u);
    EXPECT_EQ(d.uChannels, 0u);
    EXPECT_NE(log.Text().find("sound stream decodes to more than 100000 bytes"), std::string::npos);
    EXPECT_TRUE(Decode(sTone, d, 176400));
    EXPECT_EQ(d.pcm.Size(), 176400u);
}

TEST_F(SoundFileThreads, TruncatedWrappedFilesAreReadOnlyAsFarAsTheyGo)
{
    std::string sPlain = ToneBytes(Tone(1, 44100));
    std::string sWrapped = WrapBytes(sPlain);
    QuestionCounter questions;
    for (size_t uCut : {size_t(3), size_t(4), size_t(10), size_t(24), size_t(25), size_t(500), size_t(1023),
                        size_t(1024), size_t(1500)})
    {
        // Exactly the cut bytes on the heap, so that a read past them is caught.
        std::vector<uint8_t> file(sWrapped.begin(), sWrapped.begin() + uCut);
        const uint8_t* pStream = nullptr;
        uint32_t uStream = 0;
        ASSERT_TRUE(Nx::UnwrapSoundFile(file.data(), uint32_t(file.size()), pStream, uStream));
        if (uCut >= 4)
        {
            // The stretch is unscrambled as far as it goes.
            uint32_t uExpected = uCut > 24 ? uint32_t(uCut - 24) : 0u;
            ASSERT_EQ(uStream, uExpected) << uCut;
            EXPECT_EQ(std::memcmp(pStream, sPlain.data(), uStream), 0) << uCut;
        }
        LogCapture log;
        WriteFile(m_dir / "cut.oaf", std::string(sWrapped, 0, uCut));
        Nx::Sound sound(m_pAudio.get(), (m_dir / "cut").c_str());
        EXPECT_FALSE(sound.IsValid()) << uCut;
    }
    EXPECT_EQ(questions.Asked(), 0);
}

TEST_F(SoundFileThreads, ALoaderThreadDecodesWhileTheMainThreadUpdates)
{
    std::string sTone = ToneBytes(Tone(2, 44100, 1.0));
    Nx::ISound* pSound = m_pAudio->GetSound("loaded on a thread", true);
    m_pAudio->Instance(pSound, 0, 0.0f, true, true); // no file: silent, but listed
    std::atomic<bool> bDone{false};
    bool bOk = false;
    std::thread loader = GiveDataOnAThread(pSound, sTone, bOk, bDone);
    uint32_t uUpdates = 0;
    while (!bDone && uUpdates < 1000000)
    {
        m_pAudio->Update();
        ++uUpdates;
    }
    loader.join();
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(pSound->IsValid());
    EXPECT_FALSE(Nx::AudioLockHeld());
    Nx::ISoundInstance* pInstance = pSound->Play(0, 0.0f, false, false);
    EXPECT_NE(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), 0u);
}

// The main thread plays a sound (which asks whether it holds data, and loads
// its file the first time) while a loader thread gives it its data.
TEST_F(SoundFileThreads, ALoaderThreadSetsTheDataWhileTheMainThreadPlaysTheSound)
{
    std::string sTone = ToneBytes(Tone(1, 22050, 0.3));
    LogCapture log;
    Nx::ISound* pSound = m_pAudio->GetSound((m_dir / "no such file").c_str(), true);
    std::atomic<bool> bDone{false};
    bool bOk = false;
    std::thread loader = GiveDataOnAThread(pSound, sTone, bOk, bDone);
    uint32_t uPlays = 0;
    while (!bDone && uPlays < 1000000)
    {
        pSound->Play(0, 0.0f, false, false)->DestroySelf();
        ++uPlays;
    }
    loader.join();
    EXPECT_TRUE(bOk);
    Nx::Sound* pLoaded = static_cast<Nx::Sound*>(pSound);
    EXPECT_TRUE(pLoaded->IsValid());
    EXPECT_EQ(BufferInfo(pLoaded, AL_FREQUENCY), 22050);
    Nx::ISoundInstance* pInstance = pSound->Play(0, 0.0f, false, false);
    ALint iBuffer = 0;
    alGetSourcei(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), AL_BUFFER, &iBuffer);
    EXPECT_EQ(ALuint(iBuffer), pLoaded->GetBuffer());
}
} // namespace
