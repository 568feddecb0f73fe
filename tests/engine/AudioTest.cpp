// The audio object and its instances on OpenAL Soft's null backend, with the
// engine clock driven by hand.
#include "AudioTestSupport.h"

#include <cmath>

using namespace NxTest;

namespace
{
// Every test has the null-backend audio object from NullAudioTest, a half-second tone.ogg in the
// scratch folder, and an engine clock starting at 0 that only Frame advances.
class AudioThreads : public NullAudioTest
{
protected:
    void SetUp() override
    {
        NullAudioTest::SetUp();
        dvtest::ToneSettings shape;
        shape.dSeconds = 0.5;
        WriteFile(m_dir / "tone.ogg", ToneBytes(shape));
    }

    // The name omits the .ogg extension SetUp wrote; true lets GetSound create the sound when it
    // is not listed yet, while lookups with false return nullptr for unknown names.
    Nx::ISound* Tone() { return m_pAudio->GetSound((m_dir / "tone").c_str(), true); }
    // A looping 2D instance of the tone that plays at once, without fade.
    Nx::ISoundInstance* Looping(uint32_t uLayer, bool bPlay = true)
    {
        return m_pAudio->Instance(Tone(), uLayer, 0.0f, true, bPlay);
    }
    void Frame(double dSeconds)
    {
        // The clock moves before Update so the update measures fades, velocities and played time
        // over dSeconds.
        m_clock.Advance(dSeconds);
        m_pAudio->Update();
    }

    // Built before SetUp runs, so the engine clock is reset to 0 ms before any audio object
    // exists.
    EngineClock m_clock;
};

TEST_F(AudioThreads, LayerNeverUsedAnswersOneAndIsNotCreated)
{
    // Asking a layer's volume answers 1.0 without adding the layer.
    EXPECT_EQ(m_pAudio->GetLayerVolume(7), 1.0f);
    EXPECT_EQ(m_pAudio->LayerCount(), 0u);
}

TEST_F(AudioThreads, LayerVolumeScalesANewInstanceAfterTheNextUpdate)
{
    // A fade of 0 sets the layer at once; the instance made next starts at gain 0 and takes 1.0 ×
    // 0.5 only when Update runs.
    m_pAudio->SetLayerVolume(Nx::IAudio::LAYER_BACKGROUND, 0.5f, 0.0f);
    Nx::ISoundInstance* pInstance = Looping(Nx::IAudio::LAYER_BACKGROUND);
    ASSERT_NE(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), 0u);
    EXPECT_EQ(SourceGain(pInstance), 0.0f); // created silent
    Frame(0.016);
    EXPECT_FLOAT_EQ(SourceGain(pInstance), 0.5f);
    EXPECT_EQ(SourceState(pInstance), AL_PLAYING);
}

TEST_F(AudioThreads, SoundsAreFoundWithoutRegardToCase)
{
    Nx::ISound* pClick = m_pAudio->GetSound("Click", true);
    ASSERT_NE(pClick, nullptr);
    // Lookup ignores case, so "click" finds the sound made as "Click" and the count stays 1.
    EXPECT_EQ(m_pAudio->GetSound("click", true), pClick);
    EXPECT_EQ(m_pAudio->GetSound("x", false), nullptr);
    EXPECT_EQ(m_pAudio->SoundCount(), 1u);
    EXPECT_EQ(pClick->GetAudio(), m_pAudio.get());
    // Releasing removes the sound from the list; releasing nullptr is accepted.
    m_pAudio->Release(pClick);
    EXPECT_EQ(m_pAudio->GetSound("click", false), nullptr);
    m_pAudio->Release(nullptr);
}

TEST_F(AudioThreads, InstanceOfAMissingFileIsSilentButPlaying)
{
    QuestionCounter questions;
    Nx::ISound* pSound = m_pAudio->GetSound((m_dir / "nothing").c_str(), true);
    // The sound of a missing file is kept but invalid; its instance gets no OpenAL source (0) yet
    // keeps its 3D position and reports playing through pause, play and updates, without an
    // assertion question.
    Nx::ISoundInstance* pInstance = m_pAudio->Instance(pSound, Nx::Vector3f(1, 2, 3), 1, 0.0f, false, true);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), 0u);
    EXPECT_TRUE(pInstance->IsPlaying());
    EXPECT_TRUE(pInstance->Is3D());
    EXPECT_EQ(pInstance->GetPosition(), Nx::Vector3f(1, 2, 3));
    Frame(0.016);
    pInstance->Pause(0);
    pInstance->Play();
    Frame(0.016);
    EXPECT_TRUE(pInstance->IsPlaying());
    EXPECT_FALSE(pSound->IsValid());
    EXPECT_EQ(questions.Asked(), 0);
    // Without a sound no instance is made.
    EXPECT_EQ(m_pAudio->Instance(nullptr, 0, 0.0f, false, true), nullptr);
}

TEST_F(AudioThreads, PlayFalseLeavesTheSourceStoppedUntilPlay)
{
    // With play false the source stays AL_INITIAL through Update, and Play starts it immediately
    // without waiting for one.
    Nx::ISoundInstance* pInstance = Looping(0, false);
    EXPECT_TRUE(pInstance->IsPlaying()); // marked playing whatever the flag says
    Frame(0.016);
    EXPECT_EQ(SourceState(pInstance), AL_INITIAL);
    pInstance->Play();
    EXPECT_EQ(SourceState(pInstance), AL_PLAYING);
    Frame(0.016);
    EXPECT_FLOAT_EQ(SourceGain(pInstance), 1.0f);
}

TEST_F(AudioThreads, ReleaseInstanceInAnUnusedLayerCreatesIt)
{
    Nx::ISoundInstance* pInstance = Looping(4);
    // Release drops every layer, including layer 4 made by the looping instance.
    m_pAudio->Release();
    EXPECT_EQ(m_pAudio->LayerCount(), 0u);
    // An instance of its own, never listed: the layer comes into being at 1.0.
    Nx::SoundInstance* pLoose = new Nx::SoundInstance(Tone(), 9);
    m_pAudio->ReleaseInstance(pLoose);
    EXPECT_EQ(m_pAudio->LayerCount(), 1u);
    EXPECT_EQ(m_pAudio->GetLayerVolume(9), 1.0f);
    (void)pInstance;
}

TEST_F(AudioThreads, ReleaseEmptiesTheObjectAndItWorksAgain)
{
    Nx::ISoundInstance* pFirst = Looping(1);
    m_pAudio->SetLayerVolume(2, 0.3f, 0.0f);
    // Layer 1 comes from the instance and layer 2 from SetLayerVolume; destroying the instance
    // keeps both.
    EXPECT_EQ(m_pAudio->LayerCount(), 2u);
    pFirst->DestroySelf();
    EXPECT_EQ(m_pAudio->LayerCount(), 2u);
    Looping(1);
    // Release resets layers, sounds and layer volumes; the object then serves new sounds and
    // instances with a source and full gain.
    m_pAudio->Release();
    EXPECT_EQ(m_pAudio->LayerCount(), 0u);
    EXPECT_EQ(m_pAudio->SoundCount(), 0u);
    EXPECT_EQ(m_pAudio->GetLayerVolume(2), 1.0f);

    Nx::ISoundInstance* pAgain = Tone()->Play(3, 0.0f, true, true);
    ASSERT_NE(pAgain, nullptr);
    EXPECT_NE(static_cast<Nx::SoundInstance*>(pAgain)->GetSource(), 0u);
    Frame(0.016);
    EXPECT_FLOAT_EQ(SourceGain(pAgain), 1.0f);
}

TEST_F(AudioThreads, SetVolumeFadesLinearly)
{
    Nx::ISoundInstance* pInstance = Looping(0);
    Frame(0.016);
    ASSERT_FLOAT_EQ(SourceGain(pInstance), 1.0f);
    // From 1 to 0.5 over 2 s: after 1 s the gain is 1 − 0.5 × 0.5 = 0.75, after 2 s it is 0.5 and
    // GetVolume reports the target.
    pInstance->SetVolume(0.5f, 2.0f);
    Frame(1.0);
    EXPECT_NEAR(SourceGain(pInstance), 0.75f, 1e-5);
    Frame(1.0);
    EXPECT_FLOAT_EQ(SourceGain(pInstance), 0.5f);
    EXPECT_EQ(pInstance->GetVolume(), 0.5f);
}

TEST_F(AudioThreads, LayerVolumeFadesItsInstances)
{
    Nx::ISoundInstance* pInstance = Looping(1);
    pInstance->SetVolume(0.8f, 0.0f);
    Frame(0.016);
    // The layer fades from 1 to 0.5 in 1 s; the source gain is the product 0.8 × 0.5 = 0.4 while
    // the instance's own volume stays 0.8.
    m_pAudio->SetLayerVolume(1, 0.5f, 1.0f);
    Frame(1.0);
    EXPECT_FLOAT_EQ(SourceGain(pInstance), 0.4f);
    EXPECT_EQ(pInstance->GetVolume(), 0.8f);
}

TEST_F(AudioThreads, DistanceAttenuationOverTheDefaultRange)
{
    struct Case
    {
        float fDistance;
        float fGain;
    };
    const Case cases[] = {{0.0f, 1.0f}, {7.0f, 0.25f}, {14.0f, 0.0f}, {30.0f, 0.0f}};
    // The listener stands at (1,1,1) and each source is placed c.fDistance away along z; the gain
    // falls to 0 by 14 and stays 0 beyond, with the default range (1, 15) reported.
    m_pAudio->SetListener(Nx::Vector3f(1, 1, 1), Nx::Vector3f(0, 0, -1), Nx::Vector3f(0, 1, 0));
    for (const Case& c : cases)
    {
        Nx::ISoundInstance* pInstance =
            m_pAudio->Instance(Tone(), Nx::Vector3f(1, 1, 1 + c.fDistance), 0, 0.0f, true, true);
        Frame(0.016);
        EXPECT_NEAR(SourceGain(pInstance), c.fGain, 1e-6) << "distance " << c.fDistance;
        EXPECT_EQ(pInstance->GetRange().x, 1.0f);
        EXPECT_EQ(pInstance->GetRange().y, 15.0f);
        pInstance->DestroySelf();
    }
}

TEST_F(AudioThreads, VelocityIsThePositionChangeTimesTheFrameSeconds)
{
    Nx::ISoundInstance* pInstance = m_pAudio->Instance(Tone(), Nx::Vector3f(0, 0, 0), 0, 0.0f, true, true);
    // A move of (2,0,−4) over a 0.5 s frame sets velocity (2 × 0.5, 0, −4 × 0.5) = (1, 0, −2), and
    // the source position follows the new one.
    pInstance->SetPosition(Nx::Vector3f(2, 0, -4));
    Frame(0.5);
    ALfloat af[3] = {0, 0, 0};
    alGetSourcefv(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), AL_VELOCITY, af);
    EXPECT_FLOAT_EQ(af[0], 1.0f);
    EXPECT_FLOAT_EQ(af[2], -2.0f);
    alGetSourcefv(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), AL_POSITION, af);
    EXPECT_FLOAT_EQ(af[0], 2.0f);
}

TEST_F(AudioThreads, PauseAtTheNextUpdateAndPlayResumesAtOnce)
{
    m_pAudio->SetLayerVolume(0, 0.5f, 0.0f);
    Nx::ISoundInstance* pInstance = Looping(0);
    pInstance->SetVolume(0.8f, 0.0f);
    Frame(0.016);
    // Pause takes effect at the next Update, while Play restarts the source at once; the gain
    // after resuming is the product 0.8 × 0.5 = 0.4.
    pInstance->Pause(0.0f);
    EXPECT_EQ(SourceState(pInstance), AL_PLAYING);
    Frame(0.016);
    EXPECT_EQ(SourceState(pInstance), AL_PAUSED);
    EXPECT_TRUE(pInstance->IsPaused());
    EXPECT_FALSE(pInstance->IsPlaying());
    EXPECT_EQ(pInstance->GetVolume(), 0.8f); // a pause keeps the volume
    pInstance->Play();
    EXPECT_EQ(SourceState(pInstance), AL_PLAYING);
    Frame(0.016);
    EXPECT_FLOAT_EQ(SourceGain(pInstance), 0.4f);
    EXPECT_FALSE(pInstance->IsPaused());
}

TEST_F(AudioThreads, StopFadesOutAndPlayStaysSilentUntilAVolume)
{
    Nx::ISoundInstance* pInstance = Looping(0);
    Frame(0.016);
    // A 1 s stop fade: at 0.5 s the gain is 0.5 and the source still plays; at 1 s it is stopped
    // and the played time is reset to 0.
    pInstance->Stop(1.0f);
    Frame(0.5);
    EXPECT_NEAR(SourceGain(pInstance), 0.5f, 1e-5);
    EXPECT_EQ(SourceState(pInstance), AL_PLAYING);
    Frame(0.5);
    EXPECT_EQ(SourceState(pInstance), AL_STOPPED);
    EXPECT_FALSE(pInstance->IsPlaying());
    EXPECT_FALSE(pInstance->IsPaused());
    EXPECT_EQ(static_cast<Nx::SoundInstance*>(pInstance)->GetTimePlayed(), 0u);

    // Play after a stop runs the source at gain 0 until a volume is set again.
    pInstance->Play();
    Frame(0.016);
    EXPECT_EQ(SourceState(pInstance), AL_PLAYING);
    EXPECT_EQ(SourceGain(pInstance), 0.0f);
    pInstance->SetVolume(1.0f, 0.0f);
    Frame(0.016);
    EXPECT_FLOAT_EQ(SourceGain(pInstance), 1.0f);
}

TEST_F(AudioThreads, StopWhenTheTargetIsAlreadySilentDoesNothing)
{
    Nx::ISoundInstance* pInstance = Looping(0);
    // With a target volume of 0, zero-time stop and pause leave the source playing.
    pInstance->SetVolume(0.0f, 0.0f);
    Frame(0.016);
    pInstance->Stop(0.0f);
    pInstance->Pause(0.0f);
    Frame(0.016);
    EXPECT_TRUE(pInstance->IsPlaying());
    EXPECT_EQ(SourceState(pInstance), AL_PLAYING);
}

TEST_F(AudioThreads, TimePlayedCountsFrames)
{
    Nx::ISoundInstance* pInstance = Looping(0);
    Frame(0.25);
    Frame(0.25);
    // Two 0.25 s frames add up to 500 ms.
    EXPECT_EQ(static_cast<Nx::SoundInstance*>(pInstance)->GetTimePlayed(), 500u);
    // Repeat reaches the source's AL_LOOPING at once, without an Update.
    pInstance->SetRepeat(false);
    EXPECT_FALSE(pInstance->GetRepeat());
    ALint iLoop = 1;
    alGetSourcei(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), AL_LOOPING, &iLoop);
    EXPECT_EQ(iLoop, AL_FALSE);
}

// No fixture: the audio object is built directly on the null backend with a device name that does
// not exist.
TEST(AudioDevice, AMissingDeviceIsLoggedAndNeverAsks)
{
    UseOpenALBackend("null");
    LogCapture log;
    QuestionCounter questions;
    Nx::Audio audio("no such device");
    // Opening fails with an empty device name, and the failure is logged as an assertion without
    // asking a question.
    EXPECT_FALSE(audio.HasDevice());
    EXPECT_STREQ(audio.GetDeviceName(), "");
    std::string sLog = log.Text();
    EXPECT_NE(sLog.find("[ASSERT]  Couldn't open the default OpenAL device"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find(".\\Source\\Audio (Line: 23)"), std::string::npos) << sLog;
    EXPECT_EQ(questions.Asked(), 0);

    // Sounds stay silent, and everything else still answers.
    TempDir dir;
    // A real tone file still gives an invalid sound and a sourceless instance; layer volumes and
    // Update keep working without questions.
    WriteFile(dir / "tone.ogg", ToneBytes(dvtest::ToneSettings()));
    Nx::ISound* pSound = audio.GetSound((dir / "tone").c_str(), true);
    Nx::ISoundInstance* pInstance = audio.Instance(pSound, 0, 0.0f, false, true);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_FALSE(pSound->IsValid());
    EXPECT_EQ(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), 0u);
    audio.SetLayerVolume(0, 0.5f, 0.0f);
    audio.Update();
    EXPECT_EQ(questions.Asked(), 0);
}
} // namespace
