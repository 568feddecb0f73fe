// Glow sprites against a recording graphics object and a manual clock: culling,
// the flare's fade, the document keys, the colour under a light, and the
// exact calls of the "Glow" and "Glare" passes.
#include "testkit/engine/RecordingFakes.h"
#include "testkit/engine/GraphicsFakes.h"

#include "basic/NxBounds.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "platform/Clock.h"
#include "render/NxITexture.h"
#include "scene/NxGlow.h"
#include "scene/NxLight.h"
#include "scene/NxScene.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using Nx::Color4f;
using Nx::Glow;
using Nx::Vector3f;
using NxTest::Fmt;

namespace
{
// A texture that reports the name it was built with. The expected calls name textures by it, as in
// SetTexture(halo). Its handle is always 1, so handles cannot tell two of these apart.
class NamedTexture : public NxTest::FakeTexture
{
public:
    explicit NamedTexture(const char* pcName) : FakeTexture(1), m_sName(pcName) {}
    const Nx::String& GetName() const override { return m_sName; }

private:
    Nx::String m_sName;
};

// The recording graphics object with the calls a glow makes logged too: the
// occlusion answer is scripted, textures are made by name.
class GlowGraphics : public NxTest::DrawLogGraphics
{
public:
    explicit GlowGraphics(NxTest::CallLog* pLog) : DrawLogGraphics(pLog) {}

    // The scripted answer of IsVisible. Setting it to false makes the flare's occlusion query
    // fail.
    bool bVisible = true;
    // Returned by GetViewMatrix. Translating it by (0,0,-10) moves the world point (1,2,3) to
    // (1,2,-7) in the logged modelview. Left untouched, the logged place equals the world place.
    Nx::Matrix44 view;

    void SetColor(const Nx::ColorPair& c) override
    {
        // Logs all four components as given, so an expected entry such as
        // SetColor(1,0.5,0.25,0.32) carries the alpha after the fade.
        m_pLog->Add("SetColor(" + Fmt(c.r) + "," + Fmt(c.g) + "," + Fmt(c.b) + "," + Fmt(c.a) + ")");
    }
    // The square's place in view space and its size factor.
    void LoadModelView(const Nx::Matrix44& m) override
    {
        // Only elements 12 to 14 (the translation) and element 0 are logged. Element 0 is read as
        // a uniform scale, so a rotation in the matrix would not show.
        m_pLog->Add("LoadModelView(at " + Fmt(Vector3f(m.m[12], m.m[13], m.m[14])) + " scale " + Fmt(m.m[0]) +
                    ")");
    }
    void ApplyViewMatrix() override { m_pLog->Add("ApplyViewMatrix"); }
    const Nx::Matrix44& GetViewMatrix() override { return view; }
    void SetVertexStream(uint32_t u, Nx::IVBO*, const void* p, uint32_t uType, uint32_t uSize,
                         uint32_t uStride) override
    {
        std::string s = "SetVertexStream(" + std::to_string(u);
        // A null data pointer logs only the stream index, which is how turned-off streams appear,
        // e.g. SetVertexStream(3). Otherwise uSize*4 floats are printed, four vertices of uSize
        // components, then type, size and stride.
        if (p)
        {
            const float* pf = static_cast<const float*>(p);
            for (uint32_t i = 0; i < uSize * 4; ++i)
                s += (i ? " " : ",[") + Fmt(pf[i]);
            s += "]," + std::to_string(uType) + "," + std::to_string(uSize) + "," + std::to_string(uStride);
        }
        m_pLog->Add(s + ")");
    }
    bool IsVisible(const Vector3f& p) override
    {
        m_pLog->Add("IsVisible" + Fmt(p));
        return bVisible;
    }
    Nx::ITexture* GetTexture(const Nx::String& sName, bool bCreate) override
    {
        // The create flag is only logged; a missing texture is made either way.
        m_pLog->Add(std::string("GetTexture(") + sName.c_str() + (bCreate ? ",1)" : ",0)"));
        // operator[] inserts an empty pointer for a new name. The first request creates the
        // texture, and later ones with the same name return the same object. The map owns it, so
        // pointers compared as batch keys stay stable for the whole test.
        std::unique_ptr<NamedTexture>& p = m_textures[sName.c_str()];
        if (!p)
            p.reset(new NamedTexture(sName.c_str()));
        return p.get();
    }

private:
    std::map<std::string, std::unique_ptr<NamedTexture>> m_textures;
};

// A core over the recording graphics object with the engine clock by hand,
// and a glow made by the scene under the type name "Glow".
class GlowTest : public testing::Test
{
protected:
    // Members are built in declaration order: the manual clock before the scoped source that takes
    // it, the log before the graphics object writing to it, and that before the core that gets its
    // address.
    GlowTest() : m_source(m_clock), m_graphics(&m_log), m_core(nullptr, &m_graphics, nullptr, nullptr)
    {
        // Resetting and then updating once starts the engine clock from the manual clock's
        // reading. Advance moves both together afterwards.
        Nx::ResetClock();
        Nx::UpdateClock();
        // Forgetting techniques here and in the destructor makes the glow look them up again in
        // each test. That is why a test's first pass logs GetTechnique(Glow,1) and
        // GetTechnique(Glare,1) and later passes do not.
        Glow::ForgetTechniques();
        Nx::Object* p = m_core.GetScene()->CreateObject("Glow");
        // Records a failure when the scene makes no glow under that type name.
        EXPECT_TRUE(p && p->IsOfClass(Nx::CLASS_GLOW));
        m_pGlow = static_cast<Glow*>(p);
        // Under the scene, the glow is reached by the UpdateScene call in Cull.
        m_pGlow->SetParent(m_core.GetScene());
        // The directional test shows the second value is used as the far distance, 100 here.
        m_graphics.SetCameraRange(Vector3f(0.5f, 100, 90));
        m_graphics.SetCameraOrientation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        // Drops what the set-up logged, so each test's log starts with its own calls.
        m_log.Clear();
    }
    ~GlowTest() override
    {
        Glow::ForgetTechniques();
        Nx::ResetClock();
    }
    void Advance(uint32_t uMs)
    {
        // The multiply is done in 64 bits because 5000 ms is already 5e9 ns, past the uint32_t
        // range.
        m_clock.AdvanceNanoseconds(int64_t(uMs) * 1000000);
        Nx::UpdateClock();
    }
    // Places the glow (world fields derived by the update pass) and culls it.
    bool Cull(const Nx::Frustum& frustum, bool bParentVisible = true)
    {
        // Runs on every cull, so a property set just before the call is seen.
        m_core.GetScene()->UpdateScene();
        // Emptied so that m_queue holds only what this cull added; the tests count it.
        m_queue.Clear();
        Vector3f position = m_graphics.GetCameraPosition(), direction = m_graphics.GetCameraDirection();
        Nx::CullContext context = {&frustum, &position, &direction, &m_queue, &m_lights};
        return m_pGlow->Cull(&context, bParentVisible, true);
    }
    uint32_t Pass(const char* pcTechnique)
    {
        // The count the glow drew in this pass, 0 or 1 in these tests.
        return m_pGlow->Render(&m_graphics, m_graphics.Technique(pcTechnique), false);
    }
    Nx::ITexture* Texture(const char* pcName) { return m_graphics.GetTexture(pcName, true); }
    // Returns the calls since the last clear and empties the log, so each expectation sees only
    // what happened after the one before.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls = m_log.Calls();
        m_log.Clear();
        return calls;
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    NxTest::CallLog m_log;
    GlowGraphics m_graphics;
    Nx::Core m_core;
    Glow* m_pGlow = nullptr;
    Nx::Array<Nx::Object::Renderable> m_queue;
    Nx::Array<Nx::ILight::Entry> m_lights;
};

using Calls = std::vector<std::string>;

TEST_F(GlowTest, WithoutTexturesItIsNeverQueuedAndItsFlareNeverShows)
{
    Nx::Frustum everywhere;
    // A default frustum serves as one holding every point. The other tests cull with it
    // successfully, so the refusal here comes from the missing textures.
    EXPECT_FALSE(Cull(everywhere));
    EXPECT_EQ(0u, m_queue.Count());
    EXPECT_EQ(0u, Pass("Glow"));
    EXPECT_EQ(0u, Pass("Glare"));
    // Both techniques are looked up, but no state or draw call follows.
    EXPECT_EQ(Calls({"GetTechnique(Glow,1)", "GetTechnique(Glare,1)"}), Take())
        << "nothing drawn, nothing asked";
    // The target stays 0, so half a second later the visibility is still 0.
    EXPECT_EQ(0.0f, m_pGlow->GetVisibilityTarget());
    Advance(500);
    m_pGlow->Update();
    EXPECT_EQ(0.0f, m_pGlow->GetVisibility());
}

TEST_F(GlowTest, CullingQueuesOnlyWhatIsInViewAndDrawable)
{
    // A frustum with one plane: nothing beyond x = 5 is in view.
    Nx::Frustum frustum;
    // Points with x up to 5 are in view, and a glow counts when its sphere reaches that side. At x
    // = 8, a flare of radius 1 x 4 reaches x = 4 and is queued. With magnification 0.5 the larger
    // radius is the halo's 1, which reaches only x = 7.
    frustum.SetPlane(Nx::Frustum::PLANE_RIGHT, -1, 0, 0, 5);
    Nx::ITexture* pHalo = Texture("halo");
    Nx::ITexture* pFlare = Texture("flare");
    // fDistance is the squared distance from the camera at the origin: (0,3,4) gives 9 + 16 = 25
    // and (8,0,0) gives 64. The queued directional case expects 0.
    const struct
    {
        const char* pcCase;
        int32_t iType;
        Vector3f position;
        Nx::Quaternion rotation;
        float fScale, fMagnification;
        bool bHalo, bFlare, bParentVisible;
        bool bQueued;
        float fDistance;
    } aCases[] = {
        {"point in view", 0, Vector3f(0, 3, 4), Nx::Quaternion(), 1, 4, true, true, true, true, 25},
        {"radius is the flare's", 0, Vector3f(8, 0, 0), Nx::Quaternion(), 1, 4, true, true, true, true, 64},
        {"radius is the halo's", 0, Vector3f(8, 0, 0), Nx::Quaternion(), 1, 0.5f, true, true, true, false, 0},
        {"point out of view", 0, Vector3f(20, 0, 0), Nx::Quaternion(), 1, 4, true, true, true, false, 0},
        // The camera looks along +Y; a directional glow shines toward its -Y axis.
        {"facing the camera", 1, Vector3f(20, 0, 0), Nx::Quaternion(0, 0, 1, 0), 1, 4, true, false, true,
         true, 0},
        {"behind the camera", 1, Vector3f(0, 0, 0), Nx::Quaternion(), 1, 4, true, true, true, false, 0},
        {"no scale for the halo", 0, Vector3f(), Nx::Quaternion(), 0, 4, true, false, true, false, 0},
        {"flare only", 0, Vector3f(), Nx::Quaternion(), 0.5f, 4, false, true, true, true, 0},
        {"flare of size 0", 0, Vector3f(), Nx::Quaternion(), 0.5f, 0, false, true, true, false, 0},
        {"parent hidden", 0, Vector3f(), Nx::Quaternion(), 1, 4, true, true, false, false, 0},
    };
    // Every property is set again per case because the glow keeps them from the case before.
    for (const auto& c : aCases)
    {
        m_pGlow->SetType(c.iType);
        m_pGlow->SetRelativePosition(c.position);
        m_pGlow->SetRelativeRotation(c.rotation);
        m_pGlow->SetRelativeScale(c.fScale);
        m_pGlow->SetMagnification(c.fMagnification);
        m_pGlow->SetBackground(c.bHalo ? pHalo : nullptr);
        m_pGlow->SetForeground(c.bFlare ? pFlare : nullptr);
        // A target of 1 before each cull makes a refusal show as a drop to 0.
        m_pGlow->SetTargetVisibility(1);
        EXPECT_EQ(c.bQueued, Cull(frustum, c.bParentVisible)) << c.pcCase;
        ASSERT_EQ(c.bQueued ? 1u : 0u, m_queue.Count()) << c.pcCase;
        // A hidden parent starts no fade; every other refusal fades the flare out.
        EXPECT_EQ(c.bQueued || !c.bParentVisible ? 1.0f : 0.0f, m_pGlow->GetVisibilityTarget()) << c.pcCase;
        if (!c.bQueued)
            continue;
        EXPECT_EQ(m_pGlow, m_queue[0].pObject);
        EXPECT_EQ(0, m_queue[0].iGroup);
        // The batch key is the drawn texture's address cut to 32 bits. It is the halo's when there
        // is one, otherwise the flare's.
        EXPECT_EQ(uint32_t(reinterpret_cast<uintptr_t>(c.bHalo ? pHalo : pFlare)), m_queue[0].uBatch)
            << c.pcCase;
        EXPECT_FLOAT_EQ(c.fDistance, m_queue[0].fDistance) << c.pcCase;
    }
}

TEST_F(GlowTest, AFadeTakesAnEighthOfASecondFromWhereItIs)
{
    m_pGlow->SetTargetVisibility(1);
    const struct
    {
        uint32_t uMs;
        float fVisibility;
    } aSteps[] = {{0, 0}, {25, 0.2f}, {25, 0.4f}, {50, 0.8f}, {25, 1.0f}, {100, 1.0f}};
    for (const auto& s : aSteps)
    {
        Advance(s.uMs);
        m_pGlow->Update();
        EXPECT_NEAR(s.fVisibility, m_pGlow->GetVisibility(), 1e-5f) << "after " << s.uMs;
    }
    // Back to 0 from 1; changed half-way to 1 again: from 0.6, not from the old start.
    m_pGlow->SetTargetVisibility(0);
    // 50 of the 125 ms take 0.4 off the full drop from 1, leaving 0.6.
    Advance(50);
    m_pGlow->Update();
    EXPECT_NEAR(0.6f, m_pGlow->GetVisibility(), 1e-5f);
    m_pGlow->SetTargetVisibility(0); // the same target: the fade goes on
    m_pGlow->SetTargetVisibility(1);
    Advance(25);
    m_pGlow->Update();
    // The new fade starts at 0.6 and covers the 0.4 left in 125 ms, so 25 ms add 0.08 to reach
    // 0.68. The next 100 ms end it at 1.
    EXPECT_NEAR(0.68f, m_pGlow->GetVisibility(), 1e-5f);
    Advance(100);
    m_pGlow->Update();
    EXPECT_NEAR(1.0f, m_pGlow->GetVisibility(), 1e-5f);

    // A directional glow turned away from the camera fades out when culled.
    Nx::Frustum everywhere;
    // With the identity rotation, the directional glow faces away from the camera. Culling refuses
    // it and sets the target to 0, and a full 125 ms then take the visibility from 1 to 0.
    m_pGlow->SetType(Glow::TYPE_DIRECTIONAL);
    m_pGlow->SetBackground(Texture("halo"));
    EXPECT_FALSE(Cull(everywhere));
    Advance(125);
    m_pGlow->Update();
    EXPECT_EQ(0.0f, m_pGlow->GetVisibility());
}

TEST_F(GlowTest, DocumentKeysAreReadAndWrittenInOrder)
{
    // Builds a one-entry node from the key and a value set by the lambda, and returns whether
    // ReadProperty consumed it.
    auto read = [&](const char* pcKey, auto setValue)
    {
        Nx::TreeNode entry;
        entry.Name() = pcKey;
        setValue(entry.Value());
        return m_pGlow->ReadProperty(&entry);
    };
    // Upper-case value and lower-case key are both accepted: names match without regard to case.
    EXPECT_TRUE(read("type", [](Nx::TreeValue& v) { v.SetString("DIRECTIONAL"); }));
    EXPECT_EQ(Glow::TYPE_DIRECTIONAL, m_pGlow->GetType());
    EXPECT_TRUE(read("Type", [](Nx::TreeValue& v) { v.SetFloat(0); })) << "consumed";
    EXPECT_EQ(Glow::TYPE_DIRECTIONAL, m_pGlow->GetType()) << "and nothing changed";
    // An unrecognised type name such as "Spot" leaves the glow a point glow.
    EXPECT_TRUE(read("Type", [](Nx::TreeValue& v) { v.SetString("Spot"); }));
    EXPECT_EQ(Glow::TYPE_POINT, m_pGlow->GetType());
    // The three floats set red, green and blue.
    EXPECT_TRUE(read("Color", [](Nx::TreeValue& v) { v.SetFloat3(Vector3f(0.5f, 0.25f, 1)); }));
    EXPECT_EQ(0.25f, m_pGlow->GetColor().g);
    EXPECT_TRUE(read("Color", [](Nx::TreeValue& v) { v.SetString("red"); })) << "of no use, still consumed";
    EXPECT_TRUE(read("Magnification", [](Nx::TreeValue& v) { v.SetFloat(2.5f); }));
    EXPECT_EQ(2.5f, m_pGlow->GetMagnification());
    // A texture key asks the graphics object with creation on. A number is looked up by its text,
    // hence GetTexture(7,1) below.
    EXPECT_TRUE(read("Background", [](Nx::TreeValue& v) { v.SetString("Textures/halo.png"); }));
    EXPECT_TRUE(read("Foreground", [](Nx::TreeValue& v) { v.SetUInt(7); }));
    // A key the glow does not know is not consumed.
    EXPECT_FALSE(read("Brightness", [](Nx::TreeValue& v) { v.SetFloat(1); }));
    EXPECT_EQ(Calls({"GetTexture(Textures/halo.png,1)", "GetTexture(7,1)"}), Take());
    ASSERT_NE(nullptr, m_pGlow->GetForeground());

    Nx::TreeNode written;
    m_pGlow->SetType(Glow::TYPE_DIRECTIONAL);
    m_pGlow->WriteProperties(&written);
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < written.Count(); ++i)
        keys.push_back(written.ElementAt(i)->Name().c_str());
    // Keys are written in a fixed order. The type is written by its name with only the first
    // letter capital.
    EXPECT_EQ((std::vector<std::string>{"Type", "Color", "Magnification", "Background", "Foreground"}), keys);
    EXPECT_STREQ("Directional", written.FindChild("Type")->Value().GetString()->c_str());
    EXPECT_STREQ("7", written.FindChild("Foreground")->Value().GetString()->c_str());

    // A glow made outside any scene writes only three keys without textures. Reading Background
    // still consumes the key but finds no texture.
    Glow bare;
    Nx::TreeNode none;
    bare.WriteProperties(&none);
    EXPECT_EQ(3u, none.Count()) << "no texture names without textures";
    EXPECT_TRUE(bare.ReadProperty(written.FindChild("Background"))) << "no core: nothing to find it with";
    EXPECT_EQ(nullptr, bare.GetBackground());
}

TEST_F(GlowTest, ExactCallsOfBothPassesForAPointGlow)
{
    m_pGlow->SetRelativePosition(Vector3f(1, 2, 3));
    m_pGlow->SetRelativeScale(0.5f);
    m_pGlow->SetColor(Color4f(1, 0.5f, 0.25f, 0.8f));
    m_pGlow->SetBackground(Texture("halo"));
    m_pGlow->SetForeground(Texture("flare"));
    // The view moves everything 10 along -z. The quad is drawn at (1,2,-7), while the occlusion
    // query still asks for the world point (1,2,3).
    m_graphics.view.Translate(Vector3f(0, 0, -10));
    Nx::Frustum everywhere;
    ASSERT_TRUE(Cull(everywhere));
    Take();
    // The texture coordinate stream is the same in both passes.
    const std::string sTexCoords = "SetVertexStream(8,[0 0 0 1 1 1 1 0],5126,2,8)";
    // The streams a glow turns off before drawing, in this order.
    const Calls kStreamsOff = {"SetVertexStream(3)", "SetVertexStream(2)", "SetVertexStream(1)",
                               "SetVertexStream(9)"};
    // Appends b to a copy of a, so the shared lists stay unchanged.
    auto with = [](Calls a, const Calls& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    // The halo pass draws a quad of half-size 0.5 (the relative scale) in the glow's own colour
    // and alpha. The modelview scale stays 1 because the size is in the vertices.
    EXPECT_EQ(1u, Pass("Glow"));
    EXPECT_EQ(
        with(with({"GetTechnique(Glow,1)", "GetTechnique(Glare,1)", "SetShader(null,0)", "SetADT(0.00392157)",
                   "SetColor(1,0.5,0.25,0.8)", "SetTexture(halo)", "LoadModelView(at (1,2,-7) scale 1)"},
                  kStreamsOff),
             {sTexCoords, "SetVertexStream(0,[-0.5 0.5 -0.5 -0.5 0.5 -0.5 0.5 0.5],5126,2,8)",
              "DrawArrays(5,4)"}),
        Take());

    // Visible, but the flare has not faded in yet: the query only.
    EXPECT_EQ(0u, Pass("Glare"));
    EXPECT_EQ(Calls({"SetShader(null,0)", "SetADT(0.00392157)", "ApplyViewMatrix", "IsVisible(1,2,3)"}),
              Take());
    EXPECT_EQ(1.0f, m_pGlow->GetVisibilityTarget());
    // 50 ms of the fade carry the visibility from 0 to 0.4.
    Advance(50);
    m_pGlow->Update();
    EXPECT_EQ(1u, Pass("Glare"));
    EXPECT_EQ(
        with(with({"SetShader(null,0)", "SetADT(0.00392157)", "ApplyViewMatrix", "IsVisible(1,2,3)",
                   "SetColor(1,0.5,0.25,0.32)", "SetTexture(flare)", "LoadModelView(at (1,2,-7) scale 1)"},
                  kStreamsOff),
             {sTexCoords, "SetVertexStream(0,[-0.8 0.8 -0.8 -0.8 0.8 -0.8 0.8 0.8],5126,2,8)",
              "DrawArrays(5,4)"}),
        Take())
        << "size 0.5 x 4 x 0.4, alpha 0.8 x 0.4";

    // Hidden: the target drops to 0 and the flare fades out over the next frames.
    m_graphics.bVisible = false;
    // The query in this pass answers false.
    Pass("Glare");
    Take();
    EXPECT_EQ(0.0f, m_pGlow->GetVisibilityTarget());
    // A full 125 ms take the visibility to 0, after which the glare pass draws nothing.
    Advance(125);
    m_pGlow->Update();
    EXPECT_EQ(0u, Pass("Glare"));
    EXPECT_EQ(0u, Pass("Opaque")) << "other passes draw nothing";
}

TEST_F(GlowTest, DirectionalGlowStandsNearTheFarPlane)
{
    m_pGlow->SetType(Glow::TYPE_DIRECTIONAL);
    m_pGlow->SetRelativeRotation(Nx::Quaternion(0, 0, 1, 0)); // forward axis -Y
    m_pGlow->SetBackground(Texture("halo"));
    m_pGlow->SetForeground(Texture("flare"));
    // The camera stands at (1,1,1) looking along +Y, with far distance 100.
    m_graphics.SetCameraOrientation(Vector3f(1, 1, 1), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    Nx::Frustum everywhere;
    ASSERT_TRUE(Cull(everywhere));
    Take();
    Pass("Glow");
    // The halo stands 100 along the camera's direction from its position, at (1,101,1), with
    // modelview scale 10.
    EXPECT_EQ("LoadModelView(at (1,101,1) scale 10)", m_log.Only({"LoadModelView"}).at(0));
    Pass("Glare");
    EXPECT_EQ("IsVisible(1,100,1)", m_log.Only({"IsVisible"}).at(0))
        << "the point at 99 % of the far distance";
}

TEST_F(GlowTest, AFlareWithoutAHaloFollowsTheLight)
{
    m_pGlow->SetForeground(Texture("flare"));
    m_pGlow->SetRelativePosition(Vector3f(1, 2, 3));
    // Faded in fully before culling, so the glare draws on the first pass.
    m_pGlow->SetTargetVisibility(1);
    Advance(125);
    m_pGlow->Update();
    Nx::Frustum everywhere;
    ASSERT_TRUE(Cull(everywhere));
    EXPECT_EQ(0u, Pass("Glow")) << "no halo to draw";
    EXPECT_EQ(1u, Pass("Glare"));
    // Only another cull moves the place the glare is drawn at.
    m_pGlow->SetRelativePosition(Vector3f(-4, 5, 6));
    Cull(everywhere);
    EXPECT_EQ(1u, Pass("Glare"));
    EXPECT_EQ(Calls({"LoadModelView(at (1,2,3) scale 1)", "LoadModelView(at (-4,5,6) scale 1)"}),
              m_log.Only({"LoadModelView"}));
}

TEST_F(GlowTest, UnderALightTheGlowTakesTheLightsNormalisedDiffuse)
{
    const struct
    {
        bool bPoint;
        Nx::Color3f diffuse;
        const char* pcColour;
    } aCases[] = {
        {true, Nx::Color3f(0.2f, 0.4f, 0.8f), "SetColor(0.25,0.5,1,1)"},
        {false, Nx::Color3f(3, 1.5f, 0), "SetColor(1,0.5,0,1)"},
        {true, Nx::Color3f(0, 0, 0), "SetColor(1,1,1,1)"},
    };
    for (const auto& c : aCases)
    {
        Nx::LightBase* pLight = c.bPoint ? static_cast<Nx::LightBase*>(new Nx::PointLight)
                                         : static_cast<Nx::LightBase*>(new Nx::DirectionalLight);
        pLight->SetParent(m_core.GetScene());
        pLight->SetDiffuse(c.diffuse);
        m_pGlow->SetParent(pLight);
        m_pGlow->SetColor(Color4f(0, 1, 0, 0.5f));
        // Texture returns the same halo object in every case.
        m_pGlow->SetBackground(Texture("halo"));
        // Cleared so only this pass's SetColor is compared.
        m_log.Clear();
        Pass("Glow");
        EXPECT_EQ(Calls({c.pcColour}), m_log.Only({"SetColor"}));
        // The glow goes back under the scene, and the light leaves the scene, before the light is
        // deleted. The final check therefore sees a glow with no light above it.
        m_pGlow->SetParent(m_core.GetScene());
        pLight->SetParent(nullptr);
        delete pLight;
    }
    m_log.Clear();
    Pass("Glow");
    EXPECT_EQ(Calls({"SetColor(0,1,0,0.5)"}), m_log.Only({"SetColor"})) << "its own colour elsewhere";
}
} // namespace
