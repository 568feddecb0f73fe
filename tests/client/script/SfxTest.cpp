// Scripted effects and the effect system over a real Lua state, the real
// graphics object on the recording OpenGL table and a hand-driven clock:
// what the script functions receive, the listener, a raising script, the
// pools of effects per name, banks, the play forms and the texture setter.
#include "LineSink.h"

#include "script/CLuaState.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"
#include "script/IGameObject.h"
#include "script/ScriptPointers.h"

#include "Utility/TUtLog.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"
#include "platform/Clock.h"
#include "scene/NxScene.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

// The Lua headers are plain C, so they need C linkage to link against the C-built library.
extern "C"
{
#include <lua.h>
}

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::CtSfx;
using Nx::CtSfxSystem;
using Nx::Vector3f;

// What the script functions handed to the test-only C function "Record".
struct Call
{
    // The tag the script passed first: "init", "update", "states" or "idle".
    std::string sWhat;
    // The second script argument, which is the effect; pSecond is the third, and it is null when
    // the script passed none.
    void* pFirst;
    void* pSecond;
    bool bLight; // both arguments were light userdata
    // Whether each was live for scripts, under the class it is handed as.
    bool bFirstLive;
    bool bSecondLive;
};
// Global because SfxRecord is a plain C function with no fixture to write into; the fixture
// constructor clears it.
std::vector<Call> s_calls;

// Receives Record(tag, effect[, other]) from the script and stores one Call without touching the
// Lua stack.
int SfxRecord(lua_State* L)
{
    // The idle call passes only the effect, so a missing third argument (top of 2) still counts as
    // light.
    const bool bLight = lua_islightuserdata(L, 2) && (lua_gettop(L) < 3 || lua_islightuserdata(L, 3));
    const std::string sWhat = lua_tostring(L, 1);
    // Only SetRenderStates hands the graphics object as its second handle; init and update hand a
    // particle.
    const char* pcSecond = sWhat == "states" ? Nx::SCRIPT_CLASS_GRAPHICS : Nx::SCRIPT_CLASS_PARTICLE;
    s_calls.push_back(Call{sWhat, lua_touserdata(L, 2), lua_touserdata(L, 3), bLight,
                           Nx::ScriptPointers::IsLive(lua_touserdata(L, 2), Nx::SCRIPT_CLASS_SFX),
                           Nx::ScriptPointers::IsLive(lua_touserdata(L, 3), pcSecond)});
    // Returns no values to the script.
    return 0;
}

std::vector<std::string> s_logLines;
// Installed as the log's display handler, and stores each entry as "title|text", for example
// "CtSfx::SetTexture error|Create Textrue  error".
void CaptureLog(int, const char* pcTitle, const char* pcText)
{
    s_logLines.push_back(std::string(pcTitle) + "|" + pcText);
}

using ClientTest::LineSink;

// Adapts a scene object to IGameObject so the system can attach effects to it; a null object
// models a game object with no scene presence.
class Anchor : public Nx::IGameObject
{
public:
    explicit Anchor(Nx::Object* p) : m_pObject(p) {}
    Nx::Object* GetSceneObject() const override { return m_pObject; }
    void GetPosition(float& x, float& y, float& z) const override
    {
        const Vector3f& v = m_pObject->GetAbsolutePosition();
        x = v.x;
        y = v.y;
        z = v.z;
    }

private:
    Nx::Object* m_pObject;
};

// Defines the four hooks on table sfx; each forwards its handles to Record under its own tag, and
// the listener receives only the effect.
const char* const SCRIPT = "sfx = {}\n"
                           "function sfx.InitParticle(e, p) Record('init', e, p) end\n"
                           "function sfx.UpdateParticle(e, p) Record('update', e, p) end\n"
                           "function sfx.SetRenderStates(e, g) Record('states', e, g) end\n"
                           "function sfx.SfxListener(e) Record('idle', e) end\n";

class SfxTest : public testing::Test
{
protected:
    // The initializers follow declaration order: m_source needs m_clock, m_core needs m_gl, and
    // the system needs the scene and the log.
    SfxTest()
        : m_source(m_clock), m_core(nullptr, &m_gl, nullptr, nullptr), m_log(TUtString("sfxtest")),
          m_pSystem(new CtSfxSystem(this, m_core.GetScene(), &m_log))
    {
        // Bank files are written and loaded by relative name, so they land in the scratch folder.
        m_pWorking.reset(new dvtest::WorkingFolder(m_folder.Path()));
        EXPECT_TRUE(m_pWorking->Entered());
        // The global clock restarts from the manual source, so each Frame advances from a known
        // zero.
        Nx::ResetClock();
        Nx::UpdateClock();
        m_log.SetFileOutput(false, true);
        m_log.SetConsoleOutput(false);
        // Log entries go to s_logLines through CaptureLog instead of the console.
        m_log.SetDisplayHandler(&CaptureLog);
        // Script error messages go to m_sink, which the raising-script test reads.
        m_script.SetMessageSink(&m_sink);
        m_script.RegisterFunction("Record", SfxRecord);
        // The statics outlive each test, so they are cleared for every new fixture.
        s_calls.clear();
        s_logLines.clear();
    }
    // The system goes first and the working folder is left next, before the clock, the core and
    // the script state are destroyed.
    ~SfxTest() override
    {
        m_pSystem.reset();
        m_pWorking.reset();
    }
    // The chunk runs before SetScript, so the table sfx already exists when the system looks up
    // its hooks.
    void LoadScript(const char* pcText)
    {
        std::unique_ptr<Nx::CLuaFunction> pChunk(m_script.LoadBuffer("sfx.lua", pcText));
        ASSERT_NE(nullptr, pChunk);
        pChunk->CallNoArgs();
        m_pSystem->SetScript(&m_script);
    }
    // The value is widened before the multiply: 5000 ms as uint32 times 1,000,000 would overflow,
    // while as int64 it gives 5,000,000,000 ns.
    void Frame(uint32_t uMs)
    {
        m_clock.AdvanceNanoseconds(int64_t(uMs) * 1000000);
        Nx::UpdateClock();
        // The scene update is where effects emit, age and call the script.
        m_core.GetScene()->UpdateScene();
    }
    // A bank "bank.cs" with the effect "x" (active time 2000) and "big".
    static void WriteBank()
    {
        Nx::TreeNode root;
        root.Name() = "Bank";
        // The child's value names the definition, and the child's name does not: "Anything" below
        // still defines "big".
        Nx::TreeNode* pX = root.AddChild("Sfx");
        pX->Value().SetString("x");
        pX->AddChild("ActiveTime")->Value().SetUInt(2000);
        pX->AddChild("Lifetime")->Value().SetUInt(500);
        Nx::TreeNode* pBig = root.AddChild("Anything");
        pBig->Value().SetString("big");
        // Above the emitter's MAX_POOL, to show the pool limit being capped.
        pBig->AddChild("MaxParticles")->Value().SetUInt(50000);
        pBig->AddChild("Frequency")->Value().SetUInt(0);
        ASSERT_TRUE(root.SaveByExtension("bank.cs"));
    }
    // The tags of the recorded calls in order, for comparing whole sequences.
    std::vector<std::string> Whats() const
    {
        std::vector<std::string> v;
        for (const Call& c : s_calls)
            v.push_back(c.sWhat);
        return v;
    }

    dvtest::ScratchFolder m_folder{"sfxtest"};
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    plat::ManualClock m_clock;
    // Makes m_clock the time source for as long as the fixture lives.
    plat::ScopedClockSource m_source;
    Nx::GlRecorder m_recorder;
    Nx::GLGraphics m_gl;
    Nx::Core m_core;
    TUtLog m_log;
    LineSink m_sink;
    Nx::CLuaState m_script;
    std::unique_ptr<CtSfxSystem> m_pSystem;
};

TEST_F(SfxTest, ScriptFunctionsReceiveTheEffectAndTheParticle)
{
    LoadScript(SCRIPT);
    CtSfx* pEffect = m_pSystem->PlaySfx("x", Vector3f(1, 2, 3), 1000);
    ASSERT_NE(nullptr, pEffect);
    EXPECT_EQ(Vector3f(1, 2, 3), pEffect->GetAbsolutePosition());
    // One 100 ms frame emits one particle, and it gets init and then update.
    Frame(100);
    ASSERT_EQ(1u, pEffect->GetParticleCount());
    ASSERT_EQ((std::vector<std::string>{"init", "update"}), Whats());
    for (const Call& c : s_calls)
    {
        EXPECT_TRUE(c.bLight);
        EXPECT_EQ(static_cast<void*>(pEffect), c.pFirst);
        // The particle handle is the address of the particle inside the effect.
        EXPECT_EQ(static_cast<void*>(&pEffect->GetParticle(0)), c.pSecond);
    }

    ASSERT_TRUE(pEffect->SetTexture("spark"));
    s_calls.clear();
    pEffect->Render(&m_gl, pEffect->GetTechnique(), false);
    ASSERT_EQ((std::vector<std::string>{"states"}), Whats());
    EXPECT_EQ(static_cast<void*>(pEffect), s_calls[0].pFirst);
    // Compared as IGraphics*, because the address handed to scripts is that of the interface
    // subobject.
    EXPECT_EQ(static_cast<void*>(static_cast<Nx::IGraphics*>(&m_gl)), s_calls[0].pSecond);

    // Bound to the listener: told when it goes idle.
    m_pSystem->ActionListener(pEffect);
    s_calls.clear();
    m_pSystem->StopSfx(pEffect);
    // Stopping a bound effect calls the listener hook once.
    ASSERT_EQ((std::vector<std::string>{"idle"}), Whats());
    EXPECT_EQ(static_cast<void*>(pEffect), s_calls[0].pFirst);
    EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(SfxTest, ScriptsReachEffectsWhileTheyLiveAndParticlesDuringTheCall)
{
    LoadScript(SCRIPT);
    CtSfx* pEffect = m_pSystem->PlaySfx("x", Vector3f(), 1000);
    ASSERT_NE(nullptr, pEffect);
    Frame(100);
    ASSERT_TRUE(pEffect->SetTexture("spark"));
    pEffect->Render(&m_gl, pEffect->GetTechnique(), false);
    ASSERT_EQ((std::vector<std::string>{"init", "update", "states"}), Whats());
    for (const Call& c : s_calls)
    {
        EXPECT_TRUE(c.bFirstLive) << c.sWhat;
        EXPECT_TRUE(c.bSecondLive) << c.sWhat;
    }
    // Afterwards the particle and the graphics object are no longer handed out.
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(&pEffect->GetParticle(0)));
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(static_cast<Nx::IGraphics*>(&m_gl)));
    EXPECT_TRUE(Nx::ScriptPointers::IsLive(pEffect, Nx::SCRIPT_CLASS_SFX));
    // The effect stays live only under its own class.
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(pEffect, Nx::SCRIPT_CLASS_PARTICLE));

    // The listener's effect is live when the listener runs; a deleted effect is not.
    m_pSystem->ActionListener(pEffect);
    s_calls.clear();
    m_pSystem->StopSfx(pEffect);
    ASSERT_EQ(1u, s_calls.size());
    EXPECT_TRUE(s_calls[0].bFirstLive);
    delete pEffect;
    // Only the address is compared, so asking about the freed pointer is fine.
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(pEffect));
}

TEST_F(SfxTest, WithoutAScriptEffectsStillEmit)
{
    LoadScript(SCRIPT);
    CtSfx* pEffect = m_pSystem->PlaySfx("x", Vector3f(), 1000);
    m_pSystem->ActionListener(pEffect);
    // Detaching the script clears the static hook handles.
    m_pSystem->SetScript(nullptr);
    EXPECT_EQ(nullptr, CtSfx::sInitParticle);
    // At one particle per 100 ms, 300 ms gives three.
    Frame(300);
    EXPECT_EQ(3u, pEffect->GetParticleCount());
    m_pSystem->StopSfx(pEffect);
    EXPECT_TRUE(s_calls.empty());

    // A script without the table "sfx" gives no handles and no error.
    LoadScript("sfx = 5");
    EXPECT_EQ(nullptr, CtSfx::sUpdateParticle);
}

TEST_F(SfxTest, RaisingScriptIsReportedAndTheEffectGoesOn)
{
    // Level 0 adds no position, so the message is exactly "bad particle".
    LoadScript("sfx = {}\nfunction sfx.UpdateParticle(e, p) error('bad particle', 0) end\n");
    CtSfx* pEffect = m_pSystem->PlaySfx("x", Vector3f(), 1000);
    Frame(100);
    Frame(100);
    // The errors do not kill the particles: after two frames there are two particles, and they
    // give three update errors.
    EXPECT_EQ(2u, pEffect->GetLiveCount());
    EXPECT_EQ((std::vector<std::string>{"Lua Err Message: bad particle", "Lua Err Message: bad particle",
                                        "Lua Err Message: bad particle"}),
              m_sink.lines); // the first particle twice, the second once
    // Each failed call leaves the Lua stack balanced.
    EXPECT_EQ(0, m_script.GetTop());
}

TEST_F(SfxTest, EffectsArePooledPerNameAndReused)
{
    WriteBank();
    // The name without an extension still finds bank.cs.
    ASSERT_TRUE(m_pSystem->LoadBank("bank"));
    CtSfx* pFirst = m_pSystem->PlaySfx("x", Vector3f(), 300);
    CtSfx* pSecond = m_pSystem->PlaySfx("x", Vector3f(), 1000);
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    // Effects are named "sfx_<name>_<index in its list>".
    EXPECT_STREQ("sfx_x_0", pFirst->GetName().c_str());
    EXPECT_STREQ("sfx_x_1", pSecond->GetName().c_str());
    EXPECT_EQ(500u, pFirst->GetLifetime()); // its definition was loaded
    EXPECT_EQ(pFirst, m_core.GetScene()->FindChild(Nx::String("sfx_x_0"), false));
    // 300 ms uses up the first effect's 300, so the next play reuses it; the second still has 700
    // left.
    Frame(300);
    EXPECT_EQ(pFirst, m_pSystem->PlaySfx("x", Vector3f(), 300)); // its time ran out

    // Another letter case: the same definition, a list of its own, and the
    // object of the same (case-blind) name.
    CtSfx* pUpper = m_pSystem->FindSfx("X");
    EXPECT_EQ(m_pSystem->FindBankEntry("x"), m_pSystem->FindBankEntry("X"));
    ASSERT_NE(nullptr, m_pSystem->GetEffects("X"));
    // Lists are kept per exact name: "X" holds one effect and "x" still holds two.
    EXPECT_EQ(1u, m_pSystem->GetEffects("X")->size());
    EXPECT_EQ(2u, m_pSystem->GetEffects("x")->size());
    EXPECT_EQ(pFirst, pUpper);

    // Clear stops every effect and keeps them all.
    m_pSystem->Clear();
    // Clear zeroes the time and drops FLAG_ACTIVE, but leaves the pools in place.
    EXPECT_EQ(0u, pSecond->GetActiveTime());
    EXPECT_FALSE(pSecond->HasFlag(Nx::Object::FLAG_ACTIVE));
    EXPECT_EQ(2u, m_pSystem->GetEffects("x")->size());
    EXPECT_EQ(pFirst, m_pSystem->FindSfx("x", false));
    // With false, FindSfx creates nothing for an unknown name.
    EXPECT_EQ(nullptr, m_pSystem->FindSfx("y", false));
}

TEST_F(SfxTest, TimeZeroRunsTheDefinitionAndTheTwoPointFormStops)
{
    WriteBank();
    ASSERT_TRUE(m_pSystem->LoadBank("bank.cs"));
    // A time of 0 takes the definition's ActiveTime of 2000.
    CtSfx* pEffect = m_pSystem->PlaySfx("x", Vector3f(5, 0, 0), 0);
    ASSERT_NE(nullptr, pEffect);
    EXPECT_EQ(2000u, pEffect->GetActiveTime());
    EXPECT_TRUE(pEffect->HasFlag(Nx::Object::FLAG_ACTIVE));
    // 19 × 100 = 1900 ms, which leaves 100; one more frame reaches 0.
    for (int i = 0; i < 19; ++i)
        Frame(100);
    EXPECT_EQ(100u, pEffect->GetActiveTime());
    Frame(100);
    EXPECT_EQ(0u, pEffect->GetActiveTime());

    // The stopped effect is reused; with time 0 the two-point form does not restart it, yet it
    // still takes the new target.
    CtSfx* pAgain = m_pSystem->PlaySfx("x", Vector3f(), Vector3f(0, 9, 0), 0);
    EXPECT_EQ(pEffect, pAgain);
    EXPECT_EQ(0u, pAgain->GetActiveTime());
    EXPECT_FALSE(pAgain->HasFlag(Nx::Object::FLAG_ACTIVE));
    EXPECT_EQ(Vector3f(0, 9, 0), pAgain->GetTarget());

    // A bank's pool limit is capped, and Frequency 0 fills it in one update.
    CtSfx* pBig = m_pSystem->PlaySfx("big", Vector3f(), 1000);
    EXPECT_EQ(uint32_t(Nx::Emitter::MAX_POOL), pBig->GetMaxParticles());
    // A 10 ms frame is enough to fill the pool.
    Frame(10);
    EXPECT_EQ(uint32_t(Nx::Emitter::MAX_POOL), pBig->GetParticleCount());
}

TEST_F(SfxTest, BanksFailClearlyAndStayEmpty)
{
    WriteBank();
    ASSERT_TRUE(m_pSystem->LoadBank("bank"));
    // After this failed load only an empty bank named "missing" is listed, and the earlier
    // definition of "x" is gone.
    EXPECT_FALSE(m_pSystem->LoadBank("missing", true));
    ASSERT_EQ(1u, m_pSystem->GetBanks().Count());
    EXPECT_STREQ("missing", m_pSystem->GetBanks().ElementAt(0)->Name().c_str());
    EXPECT_EQ(0u, m_pSystem->GetBanks().ElementAt(0)->Count());
    EXPECT_EQ(nullptr, m_pSystem->FindBankEntry("x"));

    // Paths from scripts stay inside the data folder.
    s_logLines.clear();
    EXPECT_FALSE(m_pSystem->LoadBank("../bank.cs"));
    EXPECT_FALSE(m_pSystem->LoadBank("/etc/passwd"));
    // Each refused path logs one line and still adds an empty bank, so the count becomes 3.
    EXPECT_EQ(2u, s_logLines.size());
    EXPECT_EQ(3u, m_pSystem->GetBanks().Count());

    // A name no bank defines still gets an effect, with the defaults.
    CtSfx* pPlain = m_pSystem->PlaySfx("plain", Vector3f(), 100);
    ASSERT_NE(nullptr, pPlain);
    // Without a definition the lifetime defaults to 1000 and there is no texture.
    EXPECT_EQ(1000u, pPlain->GetLifetime());
    EXPECT_EQ(nullptr, pPlain->GetTexture());
}

TEST_F(SfxTest, SetTextureRefusedLogsAndKeepsTheOld)
{
    CtSfx* pEffect = m_pSystem->PlaySfx("x", Vector3f(), 100);
    ASSERT_TRUE(pEffect->SetTexture("spark"));
    Nx::ITexture* pSpark = pEffect->GetTexture();
    ASSERT_NE(nullptr, pSpark);
    // An empty texture name is refused, and the old texture stays.
    EXPECT_FALSE(pEffect->SetTexture(""));
    EXPECT_EQ(pSpark, pEffect->GetTexture());
    EXPECT_EQ((std::vector<std::string>{"CtSfx::SetTexture error|Create Textrue  error"}), s_logLines);
}

TEST_F(SfxTest, EffectsFollowGameObjects)
{
    Nx::Object* pFrom = m_core.GetScene()->CreateChild(Nx::String("Object"), Nx::String("from"));
    Nx::Object* pTo = m_core.GetScene()->CreateChild(Nx::String("Object"), Nx::String("to"));
    pTo->SetAbsolutePosition(Vector3f(4, 5, 6));
    Anchor from(pFrom), to(pTo), nowhere(nullptr);

    // The effect is parented to the game object's scene object.
    CtSfx* pOn = m_pSystem->PlaySfx("x", &from, 500);
    ASSERT_NE(nullptr, pOn);
    EXPECT_EQ(pFrom, pOn->GetParent());
    EXPECT_EQ(500u, pOn->GetActiveTime());
    CtSfx* pBetween = m_pSystem->PlaySfx("x", &from, &to, 800);
    ASSERT_NE(nullptr, pBetween);
    EXPECT_EQ(pFrom, pBetween->GetParent());
    // The target is taken from the second object's absolute position.
    EXPECT_EQ(Vector3f(4, 5, 6), pBetween->GetTarget());
    // A game object without a scene object gets no effect.
    EXPECT_EQ(nullptr, m_pSystem->PlaySfx("x", &nowhere, 500));

    // The game object goes, and its effects leave the lists with it.
    pFrom->ReleaseHierarchy();
    delete pFrom;
    // Deleting the parent removes its effects from the pool list, so numbering starts at 0 again.
    EXPECT_EQ(0u, m_pSystem->GetEffects("x")->size());
    CtSfx* pNew = m_pSystem->PlaySfx("x", Vector3f(), 100);
    ASSERT_NE(nullptr, pNew);
    EXPECT_STREQ("sfx_x_0", pNew->GetName().c_str());
}

TEST_F(SfxTest, EffectsOutlivingTheSystemForgetIt)
{
    LoadScript(SCRIPT);
    CtSfx* pEffect = m_pSystem->PlaySfx("x", Vector3f(), 100);
    m_pSystem->ActionListener(pEffect);
    // Destroying the system clears the static hooks and each effect's back pointer; the effect
    // itself survives as a scene child.
    m_pSystem.reset();
    EXPECT_EQ(nullptr, CtSfx::sUpdateParticle);
    EXPECT_EQ(nullptr, pEffect->GetSystem());
    s_calls.clear();
    pEffect->SetActive(0); // no delegate into the gone system
    EXPECT_TRUE(s_calls.empty());
}
} // namespace
