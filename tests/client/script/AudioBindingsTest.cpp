// The audio script package on the engine's audio object over OpenAL Soft's
// null backend (whose mixer runs on a thread of its own).
#include "BareLua.h"

#include "script/AudioBindings.h"
#include "script/MathsBindings.h"

#include "audio/NxAudio.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ClientTest::BareLua;

const std::string kAudioRaised = "error: [string \"test\"]:1: ";

// A sound that records what SetSourceData hands it.
class SourceRecorder : public Nx::ISound
{
public:
    // The recorder names itself, but belongs to no audio object and calls itself invalid; the
    // tests here reach it only through Play and SetSourceData.
    const Nx::String& GetName() const override { return m_sName; }
    Nx::IAudio* GetAudio() const override { return nullptr; }
    bool IsValid() override { return false; }
    // Copies exactly uSize bytes from pBytes, so the vector shows how many bytes the binding let
    // it read; a size of 0 leaves it empty. The call count and the chosen answer let a test see
    // each call and pick the first value the script gets back.
    bool SetSourceData(const void* pBytes, uint32_t uSize) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(pBytes);
        m_seen.assign(p, p + uSize);
        ++m_iCalls;
        return m_bAnswer;
    }
    Nx::ISoundInstance* Play(const Nx::Vector3f& position, uint32_t uLayer, float fVolume, bool bLoop,
                             bool bPlay) override
    {
        // Only position.x is kept, in std::to_string's six-decimal form, so Vector3f(7, 0, 0)
        // starts the text as "3D 7.000000 ".
        m_sPlayed = "3D " + std::to_string(position.x) + " ";
        return Played(uLayer, fVolume, bLoop, bPlay);
    }
    Nx::ISoundInstance* Play(uint32_t uLayer, float fVolume, bool bLoop, bool bPlay) override
    {
        m_sPlayed = "2D ";
        return Played(uLayer, fVolume, bLoop, bPlay);
    }
    // Shared tail of both Play forms: layer 2, volume 0.5, loop and no play append "2 0.500000
    // loop wait". It returns null, so the script receives nil rather than an instance.
    Nx::ISoundInstance* Played(uint32_t uLayer, float fVolume, bool bLoop, bool bPlay)
    {
        m_sPlayed += std::to_string(uLayer) + " " + std::to_string(fVolume) + (bLoop ? " loop" : " once") +
                     (bPlay ? " play" : " wait");
        return nullptr;
    }

    Nx::String m_sName = "recorder";
    std::string m_sPlayed;
    std::vector<uint8_t> m_seen;
    // Never reset within a test, so it counts every call that the test's chunks made.
    int m_iCalls = 0;
    bool m_bAnswer = true;
};

// Each test gets a new Audio on OpenAL Soft's null driver and a Lua state holding the maths and
// audio packages, with the globals audio, recorder and sound.
class AudioBindingsThreads : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        // The driver variable is set before Audio opens its device, so OpenAL Soft picks its null
        // backend and HasDevice holds without sound hardware.
        m_pAudio.reset(new Nx::Audio);
        ASSERT_TRUE(m_pAudio->HasDevice());
        // The maths package supplies the Vector3f and Vector2f values that the position and range
        // cases build.
        ASSERT_TRUE(m_lua.Open(tolua_MathsPackage_open));
        ASSERT_TRUE(m_lua.Open(tolua_AudioPackage_open));
        // Pushed without a collector, so Lua never deletes the engine's audio object; the
        // fixture's unique_ptr does.
        tolua_pushusertype(m_lua.L(), static_cast<Nx::IAudio*>(m_pAudio.get()), "IAudio");
        lua_setglobal(m_lua.L(), "audio");
        // Pushed through its ISound base, so script calls dispatch to the recorder's overrides.
        tolua_pushusertype(m_lua.L(), static_cast<Nx::ISound*>(&m_recorder), "ISound");
        lua_setglobal(m_lua.L(), "recorder");
        // A sound without a file: its instances are marked playing, silent.
        ASSERT_EQ("", m_lua.Run("sound = audio:GetSound('bindings-no-such-sound')"));
    }
    // Members are destroyed in reverse order, so the Lua state closes before the audio object and
    // the recorder that it refers to.
    std::unique_ptr<Nx::Audio> m_pAudio;
    SourceRecorder m_recorder;
    BareLua m_lua;
};

TEST_F(AudioBindingsThreads, ScriptsPlayAndQueryInstances)
{
    // All cases run in order in one state, with the one sound from SetUp, so a value such as layer
    // 2's volume stays set for later cases. Several results come back joined by ", ".
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"the layers", "return IAudio.Layer.UI, IAudio.Layer.Dubbing, IAudio.Layer.Background", "0, 1, 2"},
        {"a 2D instance plays at once",
         "local i = audio:Instance(sound, IAudio.Layer.Background, 0.5, true) "
         "return i:Is3D(), i:IsPlaying(), i:GetLayer(), i:GetRepeat()",
         "false, true, 2, true"},
        {"a position second makes a 3D one",
         "local i = audio:Instance(sound, Vector3f(1, 2, 3), 1, 0.5, false) "
         "local p = i:GetPosition() return i:Is3D(), i:IsPlaying(), p.x, p.y, p.z, i:GetLayer()",
         "true, true, 1, 2, 3, 1"},
        {"play false is still marked playing", "return audio:Instance(sound, 0, 1, false, false):IsPlaying()",
         "true"},
        {"Play without arguments", "local i = sound:Play() return i:Is3D(), i:GetLayer(), i:GetRepeat()",
         "false, 0, false"},
        {"Play at a position",
         "local i = sound:Play(Vector3f(4, 5, 6), 2, 0, true) "
         "return i:Is3D(), i:GetPosition().z, i:GetLayer(), i:GetRepeat()",
         "true, 6, 2, true"},
        {"the range is a constant copy that reads",
         "local i = sound:Play() i:SetRange(Vector3f(3, 4, 0)['.Vector2f'](Vector3f(3, 4, 0))) "
         "local r = i:GetRange() return tolua.type(r), r:Magnitude()",
         "const Vector2f, 1"},
        {"and refuses a change", "local i = sound:Play() i:GetRange():Set(100, 100)",
         kAudioRaised +
             "error in function 'Set'.\n     argument #1 is 'const Vector2f'; 'Vector2f' expected.\n"},
        {"a position reference writes the instance's",
         "local i = audio:Instance(sound, Vector3f(1, 2, 3), 0, 1, false) i:GetPosition().x = 5 "
         "return i:GetPosition().x",
         "5"},
        {"the effect number", "local i = sound:Play() i:SetEffect(3) return i:GetEffect()", "0"},
        {"layer volumes",
         "audio:SetLayerVolume(2, 0.25, 0) return audio:GetLayerVolume(2), audio:GetLayerVolume(9)",
         "0.25, 1"},
        {"the sound's name and audio", "return sound:GetName(), sound:GetAudio() == audio, sound:IsValid()",
         "bindings-no-such-sound, true, false"},
        {"a sound not cached without the flag", "return audio:GetSound('bindings-other', false)", "nil"},
        {"neither Instance form", "return audio:Instance(sound, 'x', 1, false)",
         kAudioRaised + "error in function 'Instance'.\n     argument #3 is 'string'; 'number' expected.\n"},
        {"the loop flag is required", "return audio:Instance(sound, 1, 1)",
         kAudioRaised +
             "error in function 'Instance'.\n     argument #5 is '[no object]'; 'boolean' expected.\n"},
        {"a nil position fails", "return sound:Play(nil, 1)",
         kAudioRaised + "error in function 'Play'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        {"a null self", "return IAudio.GetLayerVolume(nil, 1)",
         kAudioRaised + "invalid 'self' in function 'GetLayerVolume'"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, m_lua.Run(c.pcChunk)) << c.pcWhat;
}

TEST_F(AudioBindingsThreads, ReleaseOfNilReleasesOneNullSound)
{
    // SetUp's GetSound already cached one sound, so this second name brings the count to 2.
    ASSERT_EQ("", m_lua.Run("audio:GetSound('bindings-second')"));
    ASSERT_EQ(2u, m_pAudio->SoundCount());
    // A nil sound is accepted without error and releases nothing.
    EXPECT_EQ("", m_lua.Run("audio:Release(nil)"));
    EXPECT_EQ(2u, m_pAudio->SoundCount());
    EXPECT_EQ("", m_lua.Run("audio:Release(audio:GetSound('bindings-second'))"));
    EXPECT_EQ(1u, m_pAudio->SoundCount());
    // With no argument, every remaining sound goes, leaving 0.
    EXPECT_EQ("", m_lua.Run("audio:Release()"));
    EXPECT_EQ(0u, m_pAudio->SoundCount());
}

TEST_F(AudioBindingsThreads, ReleaseInstanceDestroysIt)
{
    EXPECT_EQ("", m_lua.Run("local i = sound:Play(1) audio:ReleaseInstance(i) audio:ReleaseInstance(nil)"));
    // A fresh instance reads as not paused, and DestroySelf on it runs without error.
    EXPECT_EQ("false", m_lua.Run("local i = sound:Play(1) local paused = i:IsPaused() i:DestroySelf() "
                                 "return paused"));
}

// What the engine receives of Play's defaults and arguments.
TEST_F(AudioBindingsThreads, PlayHandsItsDefaults)
{
    // Play() hands layer 0, volume 0, no loop and play. A layer of -1 arrives as 4294967295, its
    // low 32 bits read as unsigned.
    struct Case
    {
        const char* pcChunk;
        const char* pcPlayed;
    } aCases[] = {
        {"recorder:Play()", "2D 0 0.000000 once play"},
        {"recorder:Play(2, 0.5, true, false)", "2D 2 0.500000 loop wait"},
        {"recorder:Play(-1)", "2D 4294967295 0.000000 once play"},
        {"recorder:Play(Vector3f(7, 0, 0))", "3D 7.000000 0 0.000000 once play"},
        {"recorder:Play(Vector3f(7, 0, 0), 1, 1, true)", "3D 7.000000 1 1.000000 loop play"},
    };
    for (const Case& c : aCases)
    {
        // Cleared so that a chunk which never reaches Play cannot pass on the text of the case
        // before it.
        m_recorder.m_sPlayed.clear();
        EXPECT_EQ("", m_lua.Run(c.pcChunk)) << c.pcChunk;
        EXPECT_EQ(c.pcPlayed, m_recorder.m_sPlayed) << c.pcChunk;
    }
}

// The engine gets one byte and a size it may read: never more than the byte.
TEST_F(AudioBindingsThreads, SourceDataHandsOneByte)
{
    // 511 and -1 both arrive as the byte 255, their low eight bits, and 258.9 truncates to 258,
    // byte 2. The size is capped at one byte: 4 gives one byte, 0 and -5 give none, and 2^32 + 1
    // wraps to 1. The script gets back the recorder's answer and the byte.
    struct Case
    {
        const char* pcChunk;
        bool bAnswer;
        std::string sResult;
        std::vector<uint8_t> seen;
    } aCases[] = {
        {"return recorder:SetSourceData(511, 4)", true, "true, 255", {255}},
        {"return recorder:SetSourceData(-1, 1)", false, "false, 255", {255}},
        {"return recorder:SetSourceData(7, 0)", true, "true, 7", {}},
        {"return recorder:SetSourceData(7, -5)", true, "true, 7", {}},
        {"return recorder:SetSourceData(258.9, 2^32 + 1)", true, "true, 2", {2}},
    };
    for (const Case& c : aCases)
    {
        m_recorder.m_bAnswer = c.bAnswer;
        // Nine filler bytes go in first, so a case that skipped SetSourceData would leave nine
        // entries and fail the comparison.
        m_recorder.m_seen.assign(9, 0xEE);
        EXPECT_EQ(c.sResult, m_lua.Run(c.pcChunk)) << c.pcChunk;
        EXPECT_EQ(c.seen, m_recorder.m_seen) << c.pcChunk;
    }
    EXPECT_EQ(int(sizeof aCases / sizeof aCases[0]), m_recorder.m_iCalls);
    // A nil byte fails the argument check and raises.
    EXPECT_EQ(kAudioRaised +
                  "error in function 'SetSourceData'.\n     argument #2 is 'nil'; 'number' expected.\n",
              m_lua.Run("return recorder:SetSourceData(nil, 1)"));
}
} // namespace
