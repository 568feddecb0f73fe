// Support of the sound tests: OpenAL Soft on its null or wave-file backend,
// the engine clock on a manual clock, and tones written as sound files.
#pragma once

#include "TestSupport.h"
#include "audio/NxAudio.h"
#include "audio/NxSound.h"
#include "basic/NxPlatform.h"
#include "platform/AssertQuestion.h"
#include "platform/Clock.h"
#include "testkit/OggTone.h"

#include <AL/al.h>
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace NxTest
{
// OpenAL Soft reads its driver list and configuration once per process, at
// the first device it opens; under CTest every test is a process of its own.
inline void UseOpenALBackend(const char* pcDriver, const std::string& sConfigFile = std::string())
{
    ::setenv("ALSOFT_DRIVERS", pcDriver, 1);
    if (!sConfigFile.empty())
        ::setenv("ALSOFT_CONF", sConfigFile.c_str(), 1);
}

inline std::string ToneBytes(const dvtest::ToneSettings& shape)
{
    std::vector<uint8_t> v = dvtest::MakeOggTone(shape);
    return std::string(v.begin(), v.end());
}

inline std::string WrapBytes(const std::string& sPlain)
{
    Nx::ByteBuffer wrapped;
    if (!Nx::WrapSoundData(reinterpret_cast<const uint8_t*>(sPlain.data()), uint32_t(sPlain.size()), wrapped))
        return std::string();
    return std::string(reinterpret_cast<const char*>(wrapped.Data()), wrapped.Size());
}

// Counts the assertion questions asked while it lives (none should be).
class QuestionCounter
{
public:
    QuestionCounter() : m_pPrevious(plat::SetAssertQuestionHook(&Ask)) { s_iAsked = 0; }
    ~QuestionCounter() { plat::SetAssertQuestionHook(m_pPrevious); }
    int Asked() const { return s_iAsked; }

private:
    static plat::AssertAnswer Ask(const char*, const char*)
    {
        ++s_iAsked;
        return plat::ASSERT_ANSWER_CONTINUE;
    }
    static inline int s_iAsked = 0;
    plat::AssertQuestionHook m_pPrevious;
};

// The engine clock on a manual clock, starting at 0 ms.
class EngineClock
{
public:
    EngineClock() : m_source(m_clock)
    {
        Nx::ResetClock();
        Nx::UpdateClock();
    }
    ~EngineClock() { Nx::ResetClock(); }
    void Advance(double dSeconds)
    {
        m_clock.AdvanceSeconds(dSeconds);
        Nx::UpdateClock();
    }

private:
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
};

// An audio object on the null backend, with a scratch folder for sound files.
class NullAudioTest : public testing::Test
{
protected:
    void SetUp() override
    {
        UseOpenALBackend("null");
        m_pAudio.reset(new Nx::Audio);
        ASSERT_TRUE(m_pAudio->HasDevice());
    }
    void TearDown() override { m_pAudio.reset(); }

    TempDir m_dir;
    std::unique_ptr<Nx::Audio> m_pAudio;
};

inline float SourceGain(Nx::ISoundInstance* pInstance)
{
    ALfloat f = -1.0f;
    alGetSourcef(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), AL_GAIN, &f);
    return f;
}

inline ALint SourceState(Nx::ISoundInstance* pInstance)
{
    ALint i = 0;
    alGetSourcei(static_cast<Nx::SoundInstance*>(pInstance)->GetSource(), AL_SOURCE_STATE, &i);
    return i;
}
} // namespace NxTest
