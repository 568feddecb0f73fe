// The sfx and game-object script packages on a real effect registry and
// game objects in an engine scene over a recording GL table.
#include "BareLua.h"

#include "script/MathsBindings.h"
#include "script/ObjectBindings.h"
#include "script/ScriptPointers.h"
#include "script/SfxBindings.h"

#include "gamescene/GameObject.h"

#include "Utility/TUtLog.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"
#include "platform/Clock.h"
#include "scene/NxAnimatable.h"
#include "scene/NxScene.h"
#include "scene/NxText.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using ClientTest::BareLua;

const std::string kSfxRaised = "error: [string \"test\"]:1: ";

// Static, so it outlives each fixture; the constructor clears it before every test.
std::vector<std::string> s_sfxLogLines;
// The int argument of the display handler is dropped; each line is kept as "title|text", which is
// how SetTextureOfNoTextureKeepsTheOld compares it.
void CaptureSfxLog(int, const char* pcTitle, const char* pcText)
{
    s_sfxLogLines.push_back(std::string(pcTitle) + "|" + pcText);
}

// The scene's update pass, which derives the world positions.
int UpdateScene(lua_State* L)
{
    // The scene arrives as the closure's light-userdata upvalue. The "two objects" case calls this
    // after moving an object so that its world position is up to date before an effect reads it.
    static_cast<Nx::Scene*>(lua_touserdata(L, lua_upvalueindex(1)))->UpdateScene();
    return 0;
}

class SfxBindings : public testing::Test
{
protected:
    // Members are built in declaration order, not in the order of this list: the clock before its
    // scoped source, the GL table before the core that uses it, and the core and log before the
    // effect system made from them.
    SfxBindings()
        : m_source(m_clock), m_core(nullptr, &m_gl, nullptr, nullptr), m_log(TUtString("sfxbindings")),
          m_pSystem(new Nx::CtSfxSystem(this, m_core.GetScene(), &m_log))
    {
        // The working folder enters the scratch folder, so bank.cs is written and read there.
        m_pWorking.reset(new dvtest::WorkingFolder(m_folder.Path()));
        Nx::ResetClock();
        Nx::UpdateClock();
        // The log writes neither to a file nor to the console; every line goes to CaptureSfxLog.
        m_log.SetFileOutput(false, true);
        m_log.SetConsoleOutput(false);
        m_log.SetDisplayHandler(&CaptureSfxLog);
        s_sfxLogLines.clear();
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_pWorking->Entered());
        // The maths and object packages give the Vector3f, Color4ub and Emitter types that the sfx
        // and game-object bindings take and return.
        for (lua_CFunction pfnOpen : {tolua_MathsPackage_open, tolua_ObjectPackage_open,
                                      tolua_SfxPackage_open, tolua_GameObjectPackage_open})
            ASSERT_TRUE(m_lua.Open(pfnOpen));
        // The scene pointer is stored as the closure's upvalue, so UpdateScene needs no argument
        // from scripts.
        lua_pushlightuserdata(m_lua.L(), m_core.GetScene());
        lua_pushcclosure(m_lua.L(), &UpdateScene, 1);
        lua_setglobal(m_lua.L(), "UpdateScene");
        tolua_pushusertype(m_lua.L(), m_pSystem.get(), "CtSfxSystem");
        lua_setglobal(m_lua.L(), "system");
        // The two objects are made after the packages are opened, because MakeObject pushes them
        // as GameObject userdata.
        m_pFirst = MakeObject(7, Nx::OBJECT_SCENE, "first");
        m_pSecond = MakeObject(8, Nx::OBJECT_GAME, "second");
    }
    // The body runs before any member is destroyed, so the objects and the effect system go while
    // the core and its scene still exist. The working folder is left before the scratch folder it
    // entered is removed.
    ~SfxBindings() override
    {
        m_first.reset();
        m_second.reset();
        m_pSystem.reset();
        m_pWorking.reset();
    }
    // A game object on a node of the scene, as the scene makes them.
    GameObject* MakeObject(int32_t iID, int32_t iType, const char* pcGlobal)
    {
        const std::string sName = std::to_string(iID);
        Nx::Object* pNode = m_core.GetScene()->CreateChild(Nx::String(Nx::CLASS_ANIMATABLE), sName.c_str());
        EXPECT_NE(nullptr, pNode);
        std::unique_ptr<GameObject>& rHeld = iID == 7 ? m_first : m_second;
        rHeld.reset(new GameObject(iID, iType, static_cast<Nx::Animatable*>(pNode), nullptr));
        tolua_pushusertype(m_lua.L(), rHeld.get(), "GameObject");
        lua_setglobal(m_lua.L(), pcGlobal);
        return rHeld.get();
    }
    // A bank "bank.cs" with the effect "x" (active time 2000).
    static void WriteBank()
    {
        Nx::TreeNode root;
        root.Name() = "Bank";
        Nx::TreeNode* pX = root.AddChild("Sfx");
        pX->Value().SetString("x");
        pX->AddChild("ActiveTime")->Value().SetUInt(2000);
        // The bank is saved by its extension into the working folder, where LoadBank('bank.cs')
        // finds it.
        ASSERT_TRUE(root.SaveByExtension("bank.cs"));
    }
    std::string Run(const std::string& sChunk) { return m_lua.Run(sChunk); }

    // Declared first so it is destroyed last, after the working folder has left it.
    dvtest::ScratchFolder m_folder{"sfxbindings"};
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    Nx::GlRecorder m_recorder;
    Nx::GLGraphics m_gl;
    Nx::Core m_core;
    TUtLog m_log;
    std::unique_ptr<Nx::CtSfxSystem> m_pSystem;
    std::unique_ptr<GameObject> m_first;
    std::unique_ptr<GameObject> m_second;
    GameObject* m_pFirst = nullptr;
    GameObject* m_pSecond = nullptr;
    BareLua m_lua;
};

// The cases share the global e and run in order. The active time is unsigned 32-bit, so -1 becomes
// 4294967295, and -2 for the lifetime gives 4294967294. SetActive with no argument gives 1, and
// 2.9 and 5.5 are cut to 2 and 5. GetTarget returns a copy, so t.x = 9 leaves the effect's target
// at 1.
TEST_F(SfxBindings, EffectValuesAndActiveTimes)
{
    struct Case
    {
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"e = system:FindSfx('spark') return e:GetName(), e:IsActive(), e:GetActivetime()",
         "sfx_spark_0, false, 0"},
        {"e:SetActive(-1) return e:GetActivetime(), e:IsActive()", "4294967295, true"},
        {"e:SetActive(4294967295) return e:GetActivetime(), e:IsActive()", "4294967295, true"},
        {"e:SetActive(0) return e:GetActivetime(), e:IsActive()", "0, false"},
        {"e:SetActive() return e:GetActivetime()", "1"},
        {"e:SetActive(0) e:SetMaxParticles(2.9) return e:GetMaxParticles()", "2"},
        {"e:SetParticleLifetime(-2) e:SetSpawnFrequency(30) e:SetParam(5.5) "
         "return e:GetParticleLifetime(), e:GetSpawnFrequency(), e:GetParam(), e:GetFuncId()",
         "4294967294, 30, 5, 1"},
        {"e:SetTarget(Vector3f(1, 2, 3)) local t = e:GetTarget() t.x = 9 return e:GetTarget().x, t.x",
         "1, 9"},
        {"return e:GetSound()", "nil"},
        {"e:SetSound(nil) return e:GetSound()", "nil"},
        // Through its base.
        {"e:SetRelativePosition(Vector3f(4, 0, 0)) return e:GetRelativePosition().x, e:IsOfClass('Emitter')",
         "4, true"},
        {"return e:IsActive(1)", kSfxRaised + "error in function 'IsActive'.\n     argument #2 is 'number'; "
                                              "'[no object]' expected.\n"},
    };
    // The message names the chunk, since each case depends on the state left by the ones before
    // it.
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcChunk;
}

// Many particles are not made at a script's word: the engine's pool limit
// holds, and its log line shows the number that arrived.
TEST_F(SfxBindings, MaxParticlesKeepsThePoolLimit)
{
    // -1 would wrap to 4294967295, as in the active-time cases, but the effect keeps the pool
    // limit of 10000.
    EXPECT_EQ("10000",
              Run("local e = system:FindSfx('spark') e:SetMaxParticles(-1) return e:GetMaxParticles()"));
}

TEST_F(SfxBindings, ParticleFieldsAreReferences)
{
    Nx::CtSfx* pEffect = m_pSystem->FindSfx("spark");
    ASSERT_NE(nullptr, pEffect);
    Nx::CtSfx::Particle particle{};
    // The particle is registered as live only while this scope lasts; without the entry, scripts
    // could not reach it.
    Nx::ScopedScriptPointer live(&particle, Nx::SCRIPT_CLASS_PARTICLE);
    tolua_pushusertype(m_lua.L(), &particle, "CtSfx::Particle");
    lua_setglobal(m_lua.L(), "p");
    // The script writes through the fields, and the checks below read the C++ struct, so every
    // field must be a reference to it, not a copy. mRemaining of -1 wraps to 4294967295.
    EXPECT_EQ("", Run("p.mPos.x = 3 p.mRadius = 0.5 p.mRemaining = -1 p.mColor = Color4ub(1, 2, 3, 4) "
                      "p.mSpawnDir = Vector3f(0, 1, 0)"));
    EXPECT_EQ(3.0f, particle.mPos.x);
    EXPECT_EQ(0.5f, particle.mRadius);
    EXPECT_EQ(4294967295u, particle.mRemaining);
    EXPECT_EQ(4, particle.mColor.a);
    EXPECT_EQ(Nx::Vector3f(0, 1, 0), particle.mSpawnDir);
    struct Case
    {
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"p.mPos = nil",
         "error: invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n"},
        {"p.mColor = Vector3f()",
         "error: invalid type in variable assignment.\n     value is 'Vector3f'; 'Color4ub' expected.\n"},
        {"p.mParam = 'x'",
         "error: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
        {"return CtSfx.Particle ~= nil", "true"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcChunk;
}

TEST_F(SfxBindings, PlaySfxRoutesByArguments)
{
    // The bank must be loaded first, so that the 'x' case takes its 2000 time from the definition.
    WriteBank();
    ASSERT_EQ("true", Run("return system:LoadBank('bank.cs')"));
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"a point",
         "local e = system:PlaySfx('a', Vector3f(1, 2, 3), 500) "
         "return e:GetActivetime(), e:GetAbsolutePosition().x",
         "500, 1"},
        {"an object", "local e = system:PlaySfx('b', first, 300) return e:GetActivetime(), e:GetName()",
         "300, sfx_b_0"},
        {"two points",
         "local e = system:PlaySfx('c', Vector3f(1, 0, 0), Vector3f(0, 5, 0), 200) "
         "return e:GetActivetime(), e:GetTarget().y",
         "200, 5"},
        {"two objects",
         "second:SetPosition(0, 0, 6) UpdateScene() local e = system:PlaySfx('d', first, second, 100) "
         "return e:GetActivetime(), e:GetTarget().z",
         "100, 6"},
        {"an object with two more arguments", "return system:PlaySfx('e', first, 1, 2)",
         kSfxRaised + "error in function 'PlaySfx'.\n     argument #4 is 'number'; 'GameObject' expected.\n"},
        {"a kind and nil", "return system:PlaySfx('f', nil)", "nil"},
        {"a nil kind", "return system:PlaySfx(nil, Vector3f(), 5), system:FindSfx(nil)", "nil, nil"},
        {"nothing else", "return system:PlaySfx('g', 'h')",
         kSfxRaised + "error in function 'PlaySfx'.\n     argument #3 is 'string'; 'GameObject' expected.\n"},
        // Without a time the definition is read again and gives it.
        {"the definition's time",
         "local e = system:PlaySfx('x', first) return e:GetActivetime(), e:IsActive()", "2000, true"},
        {"two points and 0 stop what was found",
         "local f = system:PlaySfx('c', Vector3f(), Vector3f(), 0) return f:GetName(), f:IsActive()",
         "sfx_c_1, false"},
        {"-1 runs without end", "return system:PlaySfx('a', Vector3f(), -1):GetActivetime()", "4294967295"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcWhat;
    // No effect was made for the refused kinds.
    for (const char* pcKind : {"e", "f", "g"})
        EXPECT_EQ(nullptr, m_pSystem->GetEffects(pcKind)) << pcKind;
    // The object's effect follows it.
    const Nx::CtSfxSystem::EffectList* pB = m_pSystem->GetEffects("b");
    ASSERT_NE(nullptr, pB);
    ASSERT_EQ(1u, pB->size());
    // An effect played on an object is attached to that object's scene node, so it moves with the
    // object.
    EXPECT_EQ(m_pFirst->GetSceneObject(), (*pB)[0]->GetParent());
}

TEST_F(SfxBindings, FindStopClearAndBanks)
{
    struct Case
    {
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"a = system:FindSfx('k') a:SetActive(-1) return system:FindSfx('k', false)", "nil"},
        {"b = system:FindSfx('k') b:SetActive(10) return b:GetName(), system:FindSfx('k', false)",
         "sfx_k_1, nil"},
        {"system:StopSfx(nil) system:StopSfx(a) return a:IsActive(), system:FindSfx('k', false):GetName()",
         "false, sfx_k_0"},
        {"system:Clear() return a:IsActive(), b:IsActive()", "false, false"},
        {"system:ActionListener(nil)", ""},
        {"return system:LoadBank('missing.cs')", "false"},
        {"return system:LoadBank('bank.cs', true)", "true"},
        {"return system:LoadBank('missing.cs')", "false"},
        {"return system:PlaySfx('x', Vector3f()):GetActivetime()", "2000"},
    };
    // Written after the table is built and before the first chunk runs; only the LoadBank cases
    // need the file.
    WriteBank();
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcChunk;
    const Nx::CtSfxSystem::EffectList* pList = m_pSystem->GetEffects("k");
    ASSERT_NE(nullptr, pList);
    // Only a and b were made for kind 'k'.
    EXPECT_EQ(2u, pList->size());
}

TEST_F(SfxBindings, SetTextureOfNoTextureKeepsTheOld)
{
    Nx::CtSfx* pEffect = m_pSystem->FindSfx("spark");
    tolua_pushusertype(m_lua.L(), pEffect, "CtSfx");
    lua_setglobal(m_lua.L(), "e");
    // A texture is set first, so the failed call below has an old one to keep.
    EXPECT_EQ("true", Run("return e:SetTexture('spark')"));
    Nx::ITexture* pOld = pEffect->GetTexture();
    ASSERT_NE(nullptr, pOld);
    // An empty name gives no texture.
    EXPECT_EQ("false", Run("return e:SetTexture('')"));
    EXPECT_EQ(pOld, pEffect->GetTexture());
    EXPECT_EQ((std::vector<std::string>{"CtSfx::SetTexture error|Create Textrue  error"}), s_sfxLogLines);
}

// An effect deleted with its scene is refused to a script that kept it.
TEST_F(SfxBindings, AGoneEffectIsRefused)
{
    // The script keeps the effect in a global before the C++ side deletes it.
    ASSERT_EQ("", Run("gone = system:FindSfx('z')"));
    Nx::CtSfx* pEffect = m_pSystem->FindSfx("z");
    // The effect is taken off its parent and then deleted. After that the kept userdata must be
    // refused by the self check of each bound method, not dereferenced.
    pEffect->SetParent(nullptr);
    delete pEffect;
    EXPECT_EQ(kSfxRaised + "invalid 'self' in function 'IsActive'", Run("return gone:IsActive()"));
    EXPECT_EQ(kSfxRaised + "invalid 'self' in function 'GetName'", Run("return gone:GetName()"));
}
} // namespace
