// Scenes: the type registry, lights and sorting in a pass, the queue order,
// the "Scene" section, and loading on a second thread while frames run.
#include "testkit/engine/GraphicsFakes.h"
#include "SceneSupport.h"

#include "basic/NxRandom.h"
#include "basic/NxTreeNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace NxTest;
using Nx::Object;

namespace
{
// Every test gets a core built over all four recording fakes.
class SceneTest : public CoreFixture
{
protected:
    SceneTest() { MakeCore(); }
    // Two culls: the scene's first pass counts it invisible.
    void Cull()
    {
        Nx::Frustum frustum;
        GetScene().Cull(frustum);
        GetScene().Cull(frustum);
    }
    // Sets the group, batch key and distance that Drawable::Cull copies into its Renderable.
    Drawable* Queue(const char* pcName, int32_t iGroup, uint32_t uBatch, float fDistance)
    {
        Drawable* p = AddDrawable(pcName);
        p->m_iGroup = iGroup;
        p->m_uBatch = uBatch;
        p->m_fDistance = fDistance;
        return p;
    }
    bool LoadText(const char* pcText)
    {
        Nx::TreeNode doc;
        // The && skips Load when the text does not parse, so a parse error returns false without
        // touching the scene.
        return doc.ReadText(Nx::String(pcText)) && GetScene().Load(doc, false);
    }
};

// The queue order as the old bubble sort gave it: swap neighbours while the
// later one orders before the earlier one.
void BubbleSort(std::vector<Object::Renderable>& v)
{
    // Each outer pass leaves its last entry in place and n shrinks by one. Entries are swapped
    // only when the later one strictly orders before the earlier one, so equal entries never pass
    // each other, and the result is a stable order.
    for (size_t n = v.size(); n > 1; --n)
    {
        bool bSwapped = false;
        for (size_t i = 0; i + 1 < n; ++i)
            if (Nx::Scene::OrdersBefore(v[i + 1], v[i]))
            {
                std::swap(v[i], v[i + 1]);
                bSwapped = true;
            }
        // A pass with no swap means the vector is already ordered.
        if (!bSwapped)
            break;
    }
}
} // namespace

TEST_F(SceneTest, ALitTechniqueSetsTheCollectedLightsAndSwitchesTheRestOff)
{
    // One drawable and three lights; every TestLight pushes itself whenever it is culled.
    Queue("a", 0, 0, 0);
    TestLight* apLights[3];
    for (TestLight*& p : apLights)
    {
        p = new TestLight;
        p->SetParent(&GetScene());
    }
    Cull();
    ASSERT_EQ(3u, GetScene().GetLights().Count());
    FakeTechnique lit("Lit", Nx::ITechnique::LIGHTING_ONE_SIDED),
        unlit("Unlit", Nx::ITechnique::LIGHTING_NONE);
    m_log.Clear();
    // The lit technique fills slots 0 to 2 with the collected lights and sets slots 3 to 7 to
    // null, eight slots in all; the return value is the drawable's single draw.
    EXPECT_EQ(1u, GetScene().Render(&m_graphics, &lit, true));
    EXPECT_EQ(
        std::vector<std::string>({"SetTechnique(Lit,1)", "SetLight(0,light)", "SetLight(1,light)",
                                  "SetLight(2,light)", "SetLight(3,null)", "SetLight(4,null)",
                                  "SetLight(5,null)", "SetLight(6,null)", "SetLight(7,null)", "draw a Lit"}),
        m_log.Calls());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<Nx::ILight*>(apLights[i]), m_graphics.m_apLights[i]);
    m_log.Clear();
    // An unlit technique sets its technique and draws, with no SetLight call.
    EXPECT_EQ(1u, GetScene().Render(&m_graphics, &unlit, false));
    EXPECT_EQ(std::vector<std::string>({"SetTechnique(Unlit,0)", "draw a Unlit"}), m_log.Calls());
}

TEST_F(SceneTest, QueueOrderAndBackToFrontRuns)
{
    Queue("g1far", 1, 0, 9);
    Queue("g0near", 0, 0, 1);
    Queue("g1near", 1, 0, 2);
    Queue("g0far", 0, 0, 5);
    Queue("g0key2", 0, 2, 0);
    Queue("gMinus", -1, 7, 3);
    Cull();
    FakeTechnique none("None", 0, Nx::ITechnique::SORTING_NONE),
        front("Front", 0, Nx::ITechnique::SORTING_FRONT_TO_BACK),
        back("Back", 0, Nx::ITechnique::SORTING_BACK_TO_FRONT);
    m_log.Clear();
    // All three passes render the queue from one cull, and each returns 6, the sum of the six
    // drawables' default draw count of 1.
    EXPECT_EQ(6u, GetScene().Render(&m_graphics, &none, false));
    EXPECT_EQ(6u, GetScene().Render(&m_graphics, &front, false));
    EXPECT_EQ(6u, GetScene().Render(&m_graphics, &back, false));
    // With no sorting and with front-to-back sorting, groups run ascending, and within a group
    // batch keys ascend and then the nearest comes first, so g0key2 at distance 0 still follows
    // g0far at distance 5.
    EXPECT_EQ(std::vector<std::string>({"draw gMinus None", "draw g0near None", "draw g0far None",
                                        "draw g0key2 None", "draw g1near None", "draw g1far None",
                                        "draw gMinus Front", "draw g0near Front", "draw g0far Front",
                                        "draw g0key2 Front", "draw g1near Front", "draw g1far Front",
                                        "draw gMinus Back",
                                        // Group by group, each farthest first and batch keys descending.
                                        "draw g0key2 Back", "draw g0far Back", "draw g0near Back",
                                        "draw g1far Back", "draw g1near Back"}),
              m_log.Only({"draw"}));
}

TEST_F(SceneTest, AnEmptyQueueOrANullTechniqueDrawsNothing)
{
    FakeTechnique lit("Lit", 1);
    Cull();
    m_log.Clear();
    // An empty queue draws nothing and returns 0.
    EXPECT_EQ(0u, GetScene().Render(&m_graphics, &lit, false));
    Queue("a", 0, 0, 0);
    Cull();
    // A null technique returns 0 before any call is logged.
    EXPECT_EQ(0u, GetScene().Render(&m_graphics, nullptr, false));
    EXPECT_TRUE(m_log.Calls().empty());
    // The core renders nothing for a pass whose technique cannot be had.
    m_graphics.Refuse("Glow");
    EXPECT_EQ(4u, m_pCore->Render(nullptr, false));
}

TEST_F(SceneTest, TheStableSortGivesTheBubbleSortsOrder)
{
    // A fixed seed makes every round reproducible, so a failing round and entry can be replayed.
    Nx::Random random(12345);
    std::vector<Drawable> objects(64);
    for (int iRound = 0; iRound < 50; ++iRound)
    {
        std::vector<Object::Renderable> queue;
        // Each round queues from 0 to 63 entries; the pointers into objects tell the entries
        // apart, because their keys often tie.
        uint32_t n = random.Next() % 64;
        for (uint32_t i = 0; i < n; ++i)
            // Few values, so that ties are common.
            queue.push_back(Object::Renderable{&objects[i], int32_t(random.Next() % 3) - 1, random.Next() % 3,
                                               float(random.Next() % 4)});
        std::vector<Object::Renderable> bubble = queue;
        BubbleSort(bubble);
        // SortQueue sorts in place; matching the stable reference entry by entry shows that tied
        // keys keep their input order.
        Nx::Scene::SortQueue(queue.data(), uint32_t(queue.size()));
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(bubble[i].pObject, queue[i].pObject) << "round " << iRound << " entry " << i;
    }
}

TEST_F(SceneTest, LightsSortByDistanceFromAPoint)
{
    TestLight* pFar = new TestLight;
    pFar->SetRelativePosition(Nx::Vector3f(10, 0, 0));
    pFar->SetParent(&GetScene());
    TestLight* pNear = new TestLight;
    pNear->SetRelativePosition(Nx::Vector3f(1, 0, 0));
    pNear->SetParent(&GetScene());
    // UpdateScene runs first so that the lights' world positions follow their relative positions
    // before the cull collects them.
    GetScene().UpdateScene();
    Cull();
    GetScene().SortLights(Nx::Vector3f(0, 0, 0));
    EXPECT_EQ(static_cast<Nx::ILight*>(pNear), GetScene().GetLights()[0].pLight);
    // fDistance is the squared distance: 1 for the light at x = 1 and 100 for the light at x = 10.
    EXPECT_FLOAT_EQ(1.0f, GetScene().GetLights()[0].fDistance);
    EXPECT_FLOAT_EQ(100.0f, GetScene().GetLights()[1].fDistance);
}

TEST_F(SceneTest, ASectionSaysOnceWhetherItsObjectsAreWrittenBack)
{
    // Only the first Serializable line takes effect, so "b" stays unserializable after
    // "Serializable = true"; the unknown type "c" is skipped, which leaves three children.
    ASSERT_TRUE(LoadText("Scene\n{\n  Serializable = false\n  Object = \"a\"\n  Serializable = true\n"
                         "  Object = \"b\"\n  No Such Type = \"c\"\n  Camera = \"d\"\n}\n"));
    EXPECT_EQ(3u, GetScene().GetChildCount());
    for (const char* pc : {"a", "b", "d"})
    {
        Object* p = GetScene().FindChild(pc, false);
        ASSERT_NE(nullptr, p) << pc;
        EXPECT_FALSE(p->IsSerializable()) << pc;
    }
    EXPECT_TRUE(GetScene().IsSerializable());
    Nx::TreeNode saved;
    // Save still writes one Scene node, empty because none of its objects are serializable.
    ASSERT_TRUE(GetScene().Save(saved));
    ASSERT_EQ(1u, saved.Count());
    EXPECT_EQ(0u, saved.ElementAt(0)->Count());
    // A scene that is not serializable writes nothing at all.
    GetScene().SetSerializable(false);
    Nx::TreeNode none;
    EXPECT_FALSE(GetScene().Save(none));
    EXPECT_EQ(0u, none.Count());
}

TEST_F(SceneTest, AnExistingChildLoadsInPlace)
{
    Object* pCamera = GetScene().CreateChild("Camera", "Eye");
    // "EYE" finds the existing "Eye" without regard to case, so no child is added and the camera
    // itself takes the scale and becomes serializable.
    ASSERT_TRUE(LoadText("Scene\n{\n  Object = \"EYE\"\n  {\n    Scale = 3.0\n  }\n}\n"));
    EXPECT_EQ(1u, GetScene().GetChildCount());
    EXPECT_FLOAT_EQ(3.0f, pCamera->GetRelativeScale());
    EXPECT_TRUE(pCamera->IsSerializable());
}

TEST_F(SceneTest, ASecondThreadLoadsWhileFramesRun)
{
    Nx::Camera camera;
    for (int i = 0; i < 8; ++i)
        AddDrawable("static");
    // The loop ends once the loader is done and at least 20 frames have run, and it gives up after
    // 100000 frames.
    std::atomic<bool> bDone(false);
    std::thread loader(
        [this, &bDone]
        {
            Nx::TreeNode doc;
            // A fatal assertion here returns only from the lambda, not from the test.
            ASSERT_TRUE(
                doc.ReadText(Nx::String("Scene\n{\n  Object = \"group\"\n  {\n    Position = 1.0 2.0 3.0\n"
                                        "    Camera = \"eye\"\n    Object = \"x\"\n    {\n"
                                        "      Object = \"y\"\n    }\n  }\n}\n")));
            Nx::TreeNode named;
            for (int i = 0; i < 200; ++i)
            {
                // New names each time, so the tree keeps growing under the frames.
                doc.ElementAt(0)->Value().SetString(Nx::String(0, "group %d", i));
                // Each load adds one top-level group, so the scene ends with 8 drawables plus 200
                // groups, 208 children.
                GetScene().Load(doc, false);
            }
            bDone = true;
        });
    int iFrames = 0;
    while (!bDone || iFrames < 20)
    {
        Tick();
        ASSERT_TRUE(m_pCore->Frame(&camera));
        if (++iFrames > 100000)
            break;
    }
    loader.join();
    EXPECT_EQ(208u, GetScene().GetChildCount());
    // One more frame brings the absolute positions of the last loaded group up to date before they
    // are checked.
    Tick();
    m_pCore->Frame(&camera);
    Object* pLast = GetScene().FindChild("group 199", false);
    ASSERT_NE(nullptr, pLast);
    NxTest::ExpectNear(Nx::Vector3f(1, 2, 3), pLast->GetAbsolutePosition());
    // "y" is nested two levels down, so only the recursive search finds it.
    EXPECT_NE(nullptr, GetScene().FindChild("y", true));
}

TEST_F(SceneTest, EachRegisteredTypeCreatesTheClassOfItsName)
{
    for (const char* pcType : {"Object", "Camera", "Debug Camera", "Animated Camera", "Directional Light",
                               "Point Light", "Animatable", "Model Instance", "Facets"})
    {
        // SCOPED_TRACE adds the type name to any failure inside this iteration.
        SCOPED_TRACE(pcType);
        // Names are found without case; the object's identity is its type's text.
        std::unique_ptr<Object> p(GetScene().CreateObject(Nx::String(pcType)));
        ASSERT_NE(nullptr, p);
        // STREQ works because a class ID is the type's name text.
        EXPECT_STREQ(pcType, p->GetClassID());
        EXPECT_TRUE(p->IsOfClass(p->GetClassID()));
        EXPECT_TRUE(p->IsOfClass(Nx::CLASS_OBJECT));
        // A created object is bound to the core but has no parent and no name.
        EXPECT_EQ(m_pCore.get(), p->GetCore());
        EXPECT_EQ(nullptr, p->GetParent());
        EXPECT_TRUE(p->GetName().IsEmpty());
    }
    std::unique_ptr<Object> pCamera(GetScene().CreateObject(Nx::String("debug CAMERA")));
    ASSERT_NE(nullptr, pCamera);
    EXPECT_TRUE(pCamera->IsOfClass(Nx::CLASS_CAMERA));
    // An unknown type name gives null.
    EXPECT_EQ(nullptr, GetScene().CreateObject(Nx::String("No Such Type")));
}

// Draws under its own world matrix, as a model instance does.
class MovedDrawable : public Drawable
{
public:
    Nx::Matrix44 m_world;
    // It sets its own world matrix and returns one draw without logging, so the world matrix is
    // left set after each draw.
    uint32_t Render(Nx::IGraphics* pGraphics, Nx::ITechnique*, bool) override
    {
        pGraphics->SetWorldMatrix(m_world);
        return 1;
    }
};

TEST_F(SceneTest, EveryLitPassSetsItsLightsUnderTheViewAlone)
{
    NxTest::GlFixture gl;
    // A graphics controller over the recorded GL fixture, placed in 3D mode with a camera, so that
    // the actual GL calls can be checked.
    NxTest::TestController graphics;
    graphics.SetViewport(Nx::Vector2i(800, 600));
    graphics.SetCameraOrientation(Nx::Vector3f(0, -10, 0), Nx::Vector3f(0, 1, 0), Nx::Vector3f(0, 0, 1));
    graphics.SetCameraRange(Nx::Vector3f(1, 101, 90));
    graphics.Set3DMode(1);
    (new TestLight)->SetParent(&GetScene());
    MovedDrawable* pCube = new MovedDrawable;
    pCube->SetParent(&GetScene());
    // An eighth of a turn about y, then moved.
    pCube->m_world.m[0] = pCube->m_world.m[10] = 0.70710678f;
    pCube->m_world.m[8] = 0.70710678f;
    pCube->m_world.m[2] = -0.70710678f;
    pCube->m_world.m[12] = 3;
    pCube->m_world.m[14] = -1;
    Cull();
    NxTest::FakeTechnique opaque, transparent;
    // Both techniques are lit, so each pass sets light 0's position after the cube from the pass
    // before has loaded its own world matrix.
    opaque.m_s.uLighting = transparent.m_s.uLighting = 1;
    gl.rec.Clear();
    ASSERT_EQ(1u, GetScene().Render(&graphics, &opaque, false));
    ASSERT_EQ(1u, GetScene().Render(&graphics, &transparent, false));
    // OpenGL takes a light's position through the model-view loaded at the call.
    const std::string sView = NxTest::GlCall("glLoadMatrixf", graphics.GetViewMatrix().m);
    std::string sLoaded = sView; // loaded by the switch to 3D
    const std::string sPosition =
        "glLightfv(" + std::to_string(GL_LIGHT0) + "," + std::to_string(GL_POSITION) + ",";
    int iPositions = 0;
    for (const std::string& sCall : gl.rec.Calls())
        if (sCall.compare(0, 13, "glLoadMatrixf") == 0)
            sLoaded = sCall;
        else if (sCall.compare(0, sPosition.size(), sPosition) == 0)
        {
            ++iPositions;
            EXPECT_EQ(sView, sLoaded) << "light position " << iPositions;
        }
    // One position per lit pass.
    EXPECT_EQ(2, iPositions);
}
