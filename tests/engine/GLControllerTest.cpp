// The render-state controller against the recording OpenGL table: exact call
// sequences of every setter, techniques, matrices, bindings, lights and draws.
#include "testkit/engine/GraphicsFakes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NxTest;
using Nx::Color4f;
using Nx::ColorPair;
using Nx::Vector2f;
using Nx::Vector2i;
using Nx::Vector3f;

namespace
{
struct SetterCase
{
    // Used both as the gtest name suffix by the instantiation's generator and by PrintTo, so each
    // must be unique and made only of letters, digits and underscores.
    const char* pcName;
    // May be nullptr, in which case the act runs on a freshly built controller.
    std::function<void(TestController&)> setup; // its calls are not checked
    std::function<void(TestController&)> act;
    // The list must match exactly and in order; an empty list means the act may not reach GL at
    // all.
    Calls expected;
    // Across the rows, any act that issues a call for one of the nine technique states clears the
    // technique, even when a later call in the same act restores the value. Stencil, thickness,
    // normalize, depth offset, comparison and background calls leave it current.
    bool bTechniqueKept; // a current technique survives the act
};

// Test names and failures show the case by its name, not as a dump of its bytes.
void PrintTo(const SetterCase& c, std::ostream* os)
{
    *os << c.pcName;
}

class SetterTest : public testing::TestWithParam<SetterCase>
{
};

// Each row runs on its own fixture and controller, so no row depends on the state another leaves
// behind.
const SetterCase s_aSetterCases[] = {
    {"FogOnThenRepeat",
     [](TestController& c) { c.SetFogRange(Vector2f(10, 100)); },
     [](TestController& c)
     {
         // Enabling fog issues glEnable plus start and end taken from the setup's fog range, 10
         // and 100. The repeated SetFog(true) issues nothing because the cached value already
         // matches.
         c.SetFog(true);
         c.SetFog(true);
     },
     {GlCall("glEnable", GL_FOG), GlCall("glFogf", GL_FOG_START, 10.0f),
      GlCall("glFogf", GL_FOG_END, 100.0f)},
     false},
    {"FogOffUsesCameraFar",
     [](TestController& c)
     {
         // The camera range's y, 500, is its far plane. Turning fog off writes 500 to both fog
         // start and end before glDisable.
         c.SetCameraRange(Vector3f(1, 500, 60));
         c.SetFogRange(Vector2f(10, 100));
         c.SetFog(true);
     },
     [](TestController& c) { c.SetFog(false); },
     {GlCall("glFogf", GL_FOG_START, 500.0f), GlCall("glFogf", GL_FOG_END, 500.0f),
      GlCall("glDisable", GL_FOG)},
     false},
    {"FogWithEmptyRangeStaysOff",
     [](TestController& c) { c.SetFogRange(Vector2f(30, 30)); },
     [](TestController& c) { c.SetFog(true); },
     {},
     true},
    {"DepthWriteOnNewController",
     nullptr,
     [](TestController& c)
     {
         // A fresh controller starts with depth write off, so the first call issues glDepthMask(1)
         // and the repeat is cached away.
         c.SetDepthWrite(true);
         c.SetDepthWrite(true);
     },
     {GlCall("glDepthMask", 1)},
     false},
    {"AlphaTestAndColorWriteStartTrue",
     nullptr,
     [](TestController& c)
     {
         // Neither call issues anything and the technique survives, so a fresh controller starts
         // with alpha test and colour write already on.
         c.SetAlphaTest(true);
         c.SetColorWrite(true);
     },
     {},
     true},
    {"ColorWriteOff",
     nullptr,
     [](TestController& c) { c.SetColorWrite(false); },
     {GlCall("glColorMask", 0, 0, 0, 0)},
     false},
    {"DepthTest",
     nullptr,
     [](TestController& c)
     {
         // Each toggle is issued. Ending on the starting value still costs the technique.
         c.SetDepthTest(true);
         c.SetDepthTest(false);
     },
     {GlCall("glEnable", GL_DEPTH_TEST), GlCall("glDisable", GL_DEPTH_TEST)},
     false},
    {"StencilTestKeepsTechnique",
     nullptr,
     [](TestController& c) { c.SetStencilTest(true); },
     {GlCall("glEnable", GL_STENCIL_TEST)},
     true},
    {"Wireframe",
     nullptr,
     [](TestController& c) { c.SetWireframe(true); },
     {GlCall("glPolygonMode", GL_FRONT_AND_BACK, GL_LINE)},
     false},
    {"LightingOneTwoZero",
     nullptr,
     [](TestController& c)
     {
         // Mode 1 sets one-sided lighting and disables two-sided vertex programs before enabling
         // lighting. Mode 2 switches both to two-sided without a second glEnable(GL_LIGHTING),
         // since lighting is already on. Mode 0 only disables.
         c.SetLighting(1);
         c.SetLighting(2);
         c.SetLighting(0);
     },
     {GlCall("glLightModeli", GL_LIGHT_MODEL_TWO_SIDE, 0), GlCall("glDisable", GL_VERTEX_PROGRAM_TWO_SIDE),
      GlCall("glEnable", GL_LIGHTING), GlCall("glLightModeli", GL_LIGHT_MODEL_TWO_SIDE, 1),
      GlCall("glEnable", GL_VERTEX_PROGRAM_TWO_SIDE), GlCall("glDisable", GL_LIGHTING)},
     false},
    {"BlendingOneToFour",
     nullptr,
     [](TestController& c)
     {
         // Modes 1 to 4 select the blend factor pairs in the expected list. Each mode re-issues
         // glEnable(GL_BLEND) even though blending is already on from the previous mode.
         for (uint32_t u = 1; u <= 4; ++u)
             c.SetBlending(u);
     },
     {GlCall("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), GlCall("glEnable", GL_BLEND),
      GlCall("glBlendFunc", GL_ONE, GL_ONE), GlCall("glEnable", GL_BLEND),
      GlCall("glBlendFunc", GL_ZERO, GL_ONE_MINUS_SRC_COLOR), GlCall("glEnable", GL_BLEND),
      GlCall("glBlendFunc", GL_DST_COLOR, GL_ZERO), GlCall("glEnable", GL_BLEND)},
     false},
    {"BlendingSevenOnlyEnables",
     [](TestController& c) { c.SetBlending(2); },
     [](TestController& c)
     {
         // The setup leaves mode 2. Mode 0 only disables. Mode 7 only re-enables, sending no
         // glBlendFunc, so GL keeps the factors from the previous glBlendFunc.
         c.SetBlending(0);
         c.SetBlending(7);
     },
     {GlCall("glDisable", GL_BLEND), GlCall("glEnable", GL_BLEND)},
     false},
    {"Culling",
     nullptr,
     [](TestController& c)
     {
         // Mode 1 culls front faces and mode 2 back faces, each followed by
         // glEnable(GL_CULL_FACE). Mode 0 only disables.
         c.SetCulling(1);
         c.SetCulling(2);
         c.SetCulling(0);
     },
     {GlCall("glCullFace", GL_FRONT), GlCall("glEnable", GL_CULL_FACE), GlCall("glCullFace", GL_BACK),
      GlCall("glEnable", GL_CULL_FACE), GlCall("glDisable", GL_CULL_FACE)},
     false},
    {"ADTIgnoredWhileAlphaTestOff",
     [](TestController& c) { c.SetAlphaTest(false); },
     [](TestController& c)
     {
         // A fresh controller has alpha test on, so the setup turns it off. With the test off,
         // SetADT is ignored and GetADT still reads 0. Once the test is on, 0.5 issues
         // glAlphaFunc(GL_GREATER, 0.5). A step as small as 0.5000001f issues no second call.
         c.SetADT(0.5f);
         EXPECT_EQ(0.0f, c.GetADT());
         c.SetAlphaTest(true);
         c.SetADT(0.5f);
         c.SetADT(0.5000001f);
     },
     {GlCall("glEnable", GL_ALPHA_TEST), GlCall("glAlphaFunc", GL_GREATER, 0.5f)},
     false},
    {"ThicknessBelowOneIsOne", nullptr, [](TestController& c) { c.SetThickness(0.2f); }, {}, true},
    {"ThicknessAboveTenIsTenWithSmoothing",
     nullptr,
     [](TestController& c) { c.SetThickness(25); },
     {GlCall("glPointSize", 10.0f), GlCall("glLineWidth", 10.0f), GlCall("glEnable", GL_POINT_SMOOTH),
      GlCall("glEnable", GL_LINE_SMOOTH), GlCall("glHint", GL_POINT_SMOOTH_HINT, GL_NICEST),
      GlCall("glHint", GL_LINE_SMOOTH_HINT, GL_NICEST)},
     true},
    {"ThicknessBackToOne",
     [](TestController& c) { c.SetThickness(3); },
     [](TestController& c) { c.SetThickness(1); },
     {GlCall("glPointSize", 1.0f), GlCall("glLineWidth", 1.0f), GlCall("glDisable", GL_POINT_SMOOTH),
      GlCall("glDisable", GL_LINE_SMOOTH)},
     true},
    {"NormalizeAndDepthOffset",
     nullptr,
     [](TestController& c)
     {
         // Normalize maps to GL_RESCALE_NORMAL. Depth offset on enables fill offset and sets
         // factor 0, units -1. Off only disables it.
         c.SetNormalize(true);
         c.SetDepthOffset(true);
         c.SetDepthOffset(false);
     },
     {GlCall("glEnable", GL_RESCALE_NORMAL), GlCall("glEnable", GL_POLYGON_OFFSET_FILL),
      GlCall("glPolygonOffset", 0.0f, -1.0f), GlCall("glDisable", GL_POLYGON_OFFSET_FILL)},
     true},
    {"StencilOpOfSixIsDropped",
     nullptr,
     [](TestController& c)
     {
         // Indices 0 to 5 map to KEEP, ZERO, REPLACE, INCR, DECR and INVERT. The first call has a
         // third index of 6, and the whole call is dropped rather than partly applied.
         c.SetStencilOp(0, 0, 6);
         c.SetStencilOp(0, 1, 2);
         c.SetStencilOp(3, 4, 5);
     },
     {GlCall("glStencilOp", GL_KEEP, GL_ZERO, GL_REPLACE),
      GlCall("glStencilOp", GL_INCR, GL_DECR, GL_INVERT)},
     true},
    {"ComparisonsAreNotCached",
     nullptr,
     [](TestController& c)
     {
         // Unlike the toggles, comparison functions are sent every time, even when repeated. Index
         // 3 is GL_LEQUAL and 7 is GL_ALWAYS; the reference 1 and mask 0xFF pass through
         // unchanged.
         c.SetDepthFunc(3);
         c.SetDepthFunc(3);
         c.SetStencilFunc(7, 1, 0xFF);
         c.SetDepthFunc(8); // outside the table: dropped
     },
     {GlCall("glDepthFunc", GL_LEQUAL), GlCall("glDepthFunc", GL_LEQUAL),
      GlCall("glStencilFunc", GL_ALWAYS, 1, 255)},
     true},
    {"BackgroundIsTheFogColour",
     nullptr,
     [](TestController& c) { c.SetBackgroundColor(Color4f(0.25f, 0.5f, 1, 1)); },
     {GlCall("glFogfv", GL_FOG_COLOR, std::vector<float>{0.25f, 0.5f, 1, 1}.data())},
     true},
};

// Runs one row: the setup, then a technique built from the controller's own getters, applied so it
// becomes current without changing any state, then the act alone is measured.
TEST_P(SetterTest, IssuesExactlyTheseCalls)
{
    const SetterCase& k = GetParam();
    // Declared before the controller, so by C++ rules it is constructed first and destroyed last,
    // enclosing every call the controller makes.
    GlFixture f;
    TestController c;
    FakeTechnique t;
    if (k.setup)
        k.setup(c);
    // A technique whose states are those of the controller now: applying it
    // issues nothing, and the act shows whether it stays current.
    t.m_s = TechniqueStates{c.GetFog(),
                            c.GetDepthWrite(),
                            c.GetDepthTest(),
                            c.GetColorWrite(),
                            c.GetAlphaTest(),
                            c.GetWireframe(),
                            uint8_t(c.GetLighting()),
                            uint8_t(c.GetBlending()),
                            uint8_t(c.GetCulling())};
    // Because t's nine states equal the controller's cache, this only makes t current. Anything it
    // does issue is discarded by the Clear that follows.
    c.SetTechnique(&t, false);
    f.rec.Clear();
    k.act(c);
    // Take returns the calls recorded since the last Clear or Take. Later tests call it back to
    // back and expect only the new calls each time, so it also empties the record.
    EXPECT_EQ(k.expected, f.Take());
    // This pointer comparison is true only if the act left t as the current technique.
    EXPECT_EQ(k.bTechniqueKept, c.GetCurrentTechnique() == &t);
}

// The generator names each test after its pcName, for example
// Controller/SetterTest.IssuesExactlyTheseCalls/Wireframe.
INSTANTIATE_TEST_SUITE_P(Controller, SetterTest, testing::ValuesIn(s_aSetterCases),
                         [](const testing::TestParamInfo<SetterCase>& i)
                         { return std::string(i.param.pcName); });

// Binding this target and then clearing its calls isolates SetDepthWrite. The request is refused:
// the getter stays false and not even glDepthMask reaches GL.
TEST(GLController, DepthWriteStaysOffWhileATargetWithoutDepthIsBound)
{
    GlFixture f;
    TestController c;
    FakeRenderTarget target(Vector2i(0, 0), true, false);
    c.SetRenderTarget(&target);
    f.rec.Clear();
    c.SetDepthWrite(true);
    EXPECT_FALSE(c.GetDepthWrite());
    EXPECT_EQ(Calls{}, f.Take());
}

// A technique is applied in a fixed order: fog, depth write, depth test, colour write, alpha test,
// wireframe, lighting, blending, culling. Only states that differ from the controller's cache are
// issued.
TEST(GLController, TechniqueAppliesNineStatesInOrder)
{
    GlFixture f;
    TestController c;
    c.SetFogRange(Vector2f(5, 50));
    TechniqueStates s;
    s.bFog = true;
    s.bColorWrite = false;
    s.bAlphaTest = false;
    s.bWireframe = true;
    s.uLighting = 2;
    s.uBlending = 3;
    s.uCulling = 1;
    FakeTechnique t(s);
    c.SetMaterial(nullptr);
    f.rec.Clear();
    c.SetTechnique(&t, false);
    // The depth-write and depth-test fields are never set on s, yet glDepthMask(1) and
    // glEnable(GL_DEPTH_TEST) are expected, so a default TechniqueStates has both on. Alpha test
    // false produces glDisable because a fresh controller has it on.
    Calls expected = {GlCall("glEnable", GL_FOG),
                      GlCall("glFogf", GL_FOG_START, 5.0f),
                      GlCall("glFogf", GL_FOG_END, 50.0f),
                      GlCall("glDepthMask", 1),
                      GlCall("glEnable", GL_DEPTH_TEST),
                      GlCall("glColorMask", 0, 0, 0, 0),
                      GlCall("glDisable", GL_ALPHA_TEST),
                      GlCall("glPolygonMode", GL_FRONT_AND_BACK, GL_LINE),
                      GlCall("glLightModeli", GL_LIGHT_MODEL_TWO_SIDE, 1),
                      GlCall("glEnable", GL_VERTEX_PROGRAM_TWO_SIDE),
                      GlCall("glEnable", GL_LIGHTING),
                      GlCall("glBlendFunc", GL_ZERO, GL_ONE_MINUS_SRC_COLOR),
                      GlCall("glEnable", GL_BLEND),
                      GlCall("glCullFace", GL_FRONT),
                      GlCall("glEnable", GL_CULL_FACE)};
    EXPECT_EQ(expected, f.Take());
    EXPECT_EQ(&t, c.GetCurrentTechnique());
    // The material had been set to null before the technique was applied. Applying a technique
    // that changed state marks it MATERIAL_UNKNOWN.
    EXPECT_EQ(TestController::MATERIAL_UNKNOWN, c.GetCurrentMaterial());

    // The same technique again: nothing; flipped: only the culled face.
    c.SetTechnique(&t, false);
    // The same technique with the same flip is skipped entirely.
    EXPECT_EQ(Calls{}, f.Take());
    c.SetTechnique(&t, true);
    // Flipping turns the technique's front culling into back culling. The technique stays current,
    // so the flip is part of what is compared on the next call.
    EXPECT_EQ((Calls{GlCall("glCullFace", GL_BACK), GlCall("glEnable", GL_CULL_FACE)}), f.Take());
    EXPECT_EQ(&t, c.GetCurrentTechnique());
    c.SetTechnique(&t, false);
    // Going back to unflipped differs from the cached flipped state, so the front face is issued
    // again.
    EXPECT_EQ((Calls{GlCall("glCullFace", GL_FRONT), GlCall("glEnable", GL_CULL_FACE)}), f.Take());

    // A technique-carried setter in between: the next call applies all nine again.
    c.SetDepthTest(false);
    // Either setter alone would clear the current technique, as the null check below shows.
    c.SetBlending(0);
    EXPECT_EQ(nullptr, c.GetCurrentTechnique());
    f.rec.Clear();
    c.SetTechnique(&t, false);
    // Only depth test and blending now differ from the cache, so only they produce calls. The
    // other seven states are compared and skipped.
    EXPECT_EQ((Calls{GlCall("glEnable", GL_DEPTH_TEST),
                     GlCall("glBlendFunc", GL_ZERO, GL_ONE_MINUS_SRC_COLOR), GlCall("glEnable", GL_BLEND)}),
              f.Take());

    // Null forgets the technique and changes nothing.
    c.SetTechnique(nullptr, false);
    EXPECT_EQ(nullptr, c.GetCurrentTechnique());
    // Passing null issues nothing; it only drops the current technique.
    EXPECT_EQ(Calls{}, f.Take());
}

// The vector is near, far and field of view. A near of 0 is stored as 0.1. A near beyond the far,
// as in (5, 0.5), leaves both planes as they were while the field of view still updates. The field
// of view is kept within 1 to 180. None of this issues GL calls.
TEST(GLController, CameraRangeAndFieldOfView)
{
    GlFixture f;
    TestController c;
    c.SetCameraRange(Vector3f(0, 1000, 60));
    EXPECT_FLOAT_EQ(0.1f, c.GetCameraRange().x);
    EXPECT_FLOAT_EQ(1000, c.GetCameraRange().y);
    c.SetCameraRange(Vector3f(5, 0.5f, 70));
    EXPECT_FLOAT_EQ(0.1f, c.GetCameraRange().x);
    EXPECT_FLOAT_EQ(1000, c.GetCameraRange().y);
    EXPECT_FLOAT_EQ(70, c.GetFieldOfView());
    c.SetCameraRange(Vector3f(5, 0.5f, 200));
    EXPECT_FLOAT_EQ(180, c.GetFieldOfView());
    c.SetCameraRange(Vector3f(5, 0.5f, 0));
    EXPECT_FLOAT_EQ(1, c.GetFieldOfView());
    EXPECT_EQ(Calls{}, f.Take());
}

// Camera at (0, -10, 0) looking along +Y with +Z up, 800 x 600, field of view
// 90 (a vertical opening of 45 degrees), near 1, far 101.
class MatrixTest : public testing::Test
{
protected:
    // Clearing after setup means each test records only its own calls.
    void SetUp() override
    {
        c.SetViewport(Vector2i(800, 600));
        c.SetCameraOrientation(Vector3f(0, -10, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        c.SetCameraRange(Vector3f(1, 101, 90));
        f.rec.Clear();
    }
    GlFixture f;
    TestController c;
    // Column-major, as glLoadMatrixf takes it. World x stays x, world z becomes view y, and world
    // y becomes view -z. The world origin, 10 units ahead of the camera, lands at (0, 0, -10).
    const float m_afView[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -10, 1};
};

TEST_F(MatrixTest, GoldenViewAndProjection)
{
    c.Set3DMode(1);
    const float* p = c.GetProjectionMatrix().m;
    const float fF = 2.41421356f; // 1 / tan(22.5 degrees)
    // Aspect 800/600 scales x by 0.75. With near 1 and far 101: m[10] = -(101 + 1) / 100 = -1.02,
    // and m[14] = -2 * 101 * 1 / 100 = -2.02.
    const float afProjection[16] = {fF * 0.75f, 0, 0, 0, 0, fF, 0, 0, 0, 0, -1.02f, -1, 0, 0, -2.02f, 0};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(afProjection[i], p[i], 1e-5) << i;
        // The view is compared exactly, not within a tolerance, so it must come out bit-exact for
        // this axis-aligned camera.
        EXPECT_EQ(m_afView[i], c.GetViewMatrix().m[i]) << i;
    }
    Calls expected = {GlCall("glMatrixMode", GL_PROJECTION), GlCall("glLoadMatrixf", p),
                      GlCall("glMatrixMode", GL_MODELVIEW), GlCall("glLoadMatrixf", m_afView)};
    EXPECT_EQ(expected, f.Take());

    // A second frame with the same camera: the matrices are loaded again, not rebuilt.
    c.SetCameraOrientation(Vector3f(0, -10, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    c.SetCameraRange(Vector3f(1, 101, 90));
    c.SetViewport(Vector2i(800, 600));
    c.Set3DMode(1);
    // Set3DMode loads both matrices on every call, even when the camera inputs are unchanged.
    EXPECT_EQ(expected, f.Take());
    // A getter alone issues nothing when nothing changed.
    c.GetViewProjectionMatrix();
    // With nothing changed since Set3DMode, asking for the combined matrix reaches GL not at all.
    EXPECT_EQ(Calls{}, f.Take());
}

TEST_F(MatrixTest, DerivedMatricesInvertTheirSources)
{
    c.Set3DMode(1);
    Nx::Matrix44 vp = c.GetViewProjectionMatrix();
    const Nx::Matrix44& inverse = c.GetInverseViewProjectionMatrix();
    // inverse x vp is the identity.
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += inverse.m[4 * k + r] * vp.m[4 * col + k];
            EXPECT_NEAR(r == col ? 1.0f : 0.0f, s, 1e-4) << r << "," << col;
        }
    // The inverse view's translation column holds the camera position, so m[13] is the camera's y,
    // -10.
    EXPECT_FLOAT_EQ(10, c.GetInverseViewMatrix().m[13] * -1 + 0) << "camera y is -10";
}

TEST_F(MatrixTest, ZeroHeightViewportKeepsMatricesFinite)
{
    c.SetViewport(Vector2i(800, 0));
    c.Set3DMode(1);
    for (float v : c.GetProjectionMatrix().m)
        EXPECT_TRUE(std::isfinite(v));
    // With a height of 0 the aspect cannot come from 800 / 0. Equal x and y scales show an aspect
    // of 1 being used instead.
    EXPECT_FLOAT_EQ(c.GetProjectionMatrix().m[5], c.GetProjectionMatrix().m[0]);
}

TEST_F(MatrixTest, TwoDimensionalModeLoadsThePixelProjection)
{
    c.Set3DMode(1);
    // Stream 2 is the normal array; m_afView only supplies a non-null address.
    c.SetVertexStream(2, nullptr, m_afView, GL_FLOAT, 3, 12);
    f.rec.Clear();
    c.Set3DMode(0);
    // Maps pixels to clip space with y flipped: x 0 becomes -1 and x 800 becomes +1, while y 0
    // becomes +1 and y 600 becomes -1.
    const float afOrtho[16] = {2.0f / 800, 0, 0, 0, 0, -2.0f / 600, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    // Leaving 3D mode disables the normal array before loading an identity model-view and the
    // pixel projection.
    EXPECT_EQ((Calls{GlCall("glDisableClientState", GL_NORMAL_ARRAY), GlCall("glMatrixMode", GL_MODELVIEW),
                     GlCall("glLoadIdentity"), GlCall("glMatrixMode", GL_PROJECTION),
                     GlCall("glLoadMatrixf", afOrtho)}),
              f.Take());
}

TEST_F(MatrixTest, WorldMatrixLoadsViewTimesWorldAndTheViewComesBackOnce)
{
    c.Set3DMode(1);
    f.rec.Clear();
    Nx::Matrix44 world;
    world.m[12] = 5;
    c.SetWorldMatrix(world);
    // This is view times world. Because the world matrix has only x translation 5, the result is
    // the view with column 3 moved to (5, 0, -10). It is loaded without a glMatrixMode call.
    const float afModelView[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 5, 0, -10, 1};
    EXPECT_EQ(Calls{GlCall("glLoadMatrixf", afModelView)}, f.Take());
    EXPECT_EQ(5, c.GetWorldMatrix().m[12]);
    c.ResetWorldMatrix();
    c.ResetWorldMatrix();
    c.ApplyViewMatrix();
    // Two resets followed by ApplyViewMatrix load the view only once between them.
    EXPECT_EQ(Calls{GlCall("glLoadMatrixf", m_afView)}, f.Take());
    EXPECT_TRUE(c.GetWorldMatrix().IsIdentity());
    c.LoadModelView(world);
    c.ApplyViewMatrix();
    // LoadModelView loads the given matrix as is, with no view applied. That leaves the view
    // stale, so ApplyViewMatrix loads it again.
    EXPECT_EQ((Calls{GlCall("glLoadMatrixf", world.m), GlCall("glLoadMatrixf", m_afView)}), f.Take());
}

TEST(GLController, RenderTargetOfTheWindowSizeKeepsTheViewport)
{
    GlFixture f;
    TestController c;
    c.SetViewport(Vector2i(800, 600));
    FakeRenderTarget same(Vector2i(800, 600)), other(Vector2i(256, 256));
    f.rec.Clear();
    c.SetRenderTarget(&same);
    c.SetRenderTarget(&same);
    EXPECT_EQ(800, c.GetTargetSize().x);
    c.SetRenderTarget(nullptr);
    // A target the size of the viewport only binds and unbinds, with no glViewport. The repeated
    // SetRenderTarget(&same) does not bind twice.
    EXPECT_EQ((Calls{"Target.Bind()", "Target.Unbind()"}), f.Take());
    c.SetRenderTarget(&other);
    EXPECT_EQ(256, c.GetTargetSize().y);
    // GetTargetSize follows the bound target while GetViewport keeps the window size, which is
    // what unbinding restores.
    EXPECT_EQ(600, c.GetViewport().y);
    c.SetRenderTarget(nullptr);
    EXPECT_EQ((Calls{"Target.Bind()", GlCall("glViewport", 0, 0, 256, 256), "Target.Unbind()",
                     GlCall("glViewport", 0, 0, 800, 600)}),
              f.Take());
}

TEST(GLController, OneTextureUnit)
{
    GlFixture f;
    TestController c;
    FakeTexture t(7), broken(8, Nx::ITexture::TYPE_2D, false), cube(9, Nx::ITexture::TYPE_CUBE);
    EXPECT_EQ(1u, c.GetTextureUnitCount());
    c.SetTexture(1u, &t);
    // Unit 1 is beyond the single unit, so the call issues nothing and leaves a fresh controller's
    // material at nullptr.
    EXPECT_EQ(Calls{}, f.Take());
    EXPECT_EQ(nullptr, c.GetCurrentMaterial());

    EXPECT_TRUE(c.SetTexture(&t));
    EXPECT_TRUE(c.SetTexture(&t));
    EXPECT_EQ((Calls{GlCall("glEnable", GL_TEXTURE_2D), GlCall("glBindTexture", GL_TEXTURE_2D, 7)}),
              f.Take());
    EXPECT_TRUE(c.SetTexture(&cube));
    // Switching type first unbinds and disables the 2D target, then enables the cube target and
    // binds 9.
    EXPECT_EQ(
        (Calls{GlCall("glBindTexture", GL_TEXTURE_2D, 0), GlCall("glDisable", GL_TEXTURE_2D),
               GlCall("glEnable", GL_TEXTURE_CUBE_MAP), GlCall("glBindTexture", GL_TEXTURE_CUBE_MAP, 9)}),
        f.Take());
    // An invalid texture clears the unit and the texture coordinates.
    c.SetVertexStream(8, nullptr, &t, GL_FLOAT, 2, 8);
    f.rec.Clear();
    // Stream 8 is the texture coordinate array here. The refused texture unbinds the cube map,
    // disables that array and marks the material unknown.
    EXPECT_FALSE(c.SetTexture(&broken));
    EXPECT_EQ(
        (Calls{GlCall("glBindTexture", GL_TEXTURE_CUBE_MAP, 0), GlCall("glDisable", GL_TEXTURE_CUBE_MAP),
               GlCall("glDisableClientState", GL_TEXTURE_COORD_ARRAY)}),
        f.Take());
    EXPECT_EQ(TestController::MATERIAL_UNKNOWN, c.GetCurrentMaterial());
}

TEST(GLController, MaterialFallsBackToWhiteWithoutAMethod)
{
    GlFixture f;
    TestController c;
    EXPECT_TRUE(c.SetMaterial(nullptr));
    EXPECT_EQ(Calls{}, f.Take());

    FakeTexture t(7);
    c.SetTexture(&t);
    f.rec.Clear();
    // On a fresh controller SetMaterial(nullptr) returns true and issues nothing. Once a texture
    // is bound it returns false, unbinds the texture, sets the alpha threshold to 1/255, enables
    // colour material and sets white.
    EXPECT_FALSE(c.SetMaterial(nullptr));
    const float afWhite[4] = {1, 1, 1, 1};
    EXPECT_EQ((Calls{GlCall("glBindTexture", GL_TEXTURE_2D, 0), GlCall("glDisable", GL_TEXTURE_2D),
                     GlCall("glAlphaFunc", GL_GREATER, 1.0f / 255), GlCall("glEnable", GL_COLOR_MATERIAL),
                     GlCall("glColor4fv", afWhite)}),
              f.Take());
    EXPECT_EQ(TestController::MATERIAL_UNKNOWN, c.GetCurrentMaterial());
}

TEST(GLController, MaterialColoursTexturesAndShader)
{
    GlFixture f;
    TestController c;
    FakeTechnique t;
    FakeTexture tex(9);
    FakeShader shader;
    FakeMaterial a(Color4f(1, 0.5f, 0.25f, 1), Color4f(0.2f, 0.2f, 0.2f, 0.5f), 0.5f, 0.5f);
    FakeMaterial same(Color4f(1, 0.5f, 0.25f, 1), Color4f(0.2f, 0.2f, 0.2f, 0.5f), 0.5f, 0.5f);
    FakeMaterial dull(Color4f(1, 0.5f, 0.25f, 1), Color4f(0.2f, 0.2f, 0.2f, 0), 0.5f, 0.5f);
    a.AddMethod(&t, &shader, {&tex});
    same.AddMethod(&t, &shader, {&tex});
    dull.AddMethod(&t, nullptr, {});
    // With t already current, the methods' technique costs nothing, so only material, texture and
    // shader calls appear below.
    c.SetTechnique(&t, false);
    f.rec.Clear();

    EXPECT_TRUE(c.SetMaterial(&a));
    const float afDiffuse[4] = {1, 0.5f, 0.25f, 1};
    // Emission is half the diffuse, alpha included: 1 * 0.5 = 0.5.
    const float afEmission[4] = {0.5f, 0.25f, 0.125f, 0.5f};
    const float afSpecular[4] = {0.2f, 0.2f, 0.2f, 0.5f};
    Calls expected = {GlCall("glMaterialfv", GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afDiffuse),
                      GlCall("glMaterialfv", GL_FRONT_AND_BACK, GL_EMISSION, afEmission),
                      GlCall("glMaterialfv", GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular),
                      GlCall("glMateriali", GL_FRONT_AND_BACK, GL_SHININESS, 64),
                      GlCall("glAlphaFunc", GL_GREATER, 0.5f),
                      GlCall("glEnable", GL_TEXTURE_2D),
                      GlCall("glBindTexture", GL_TEXTURE_2D, 9),
                      GlCall("Shader.Bind", 0, false)};
    EXPECT_EQ(expected, f.Take());
    EXPECT_EQ(&a, c.GetCurrentMaterial());
    EXPECT_TRUE(c.SetMaterial(&a));
    // The same material pointer again issues nothing, not even the shader bind.
    EXPECT_EQ(Calls{}, f.Take());

    // Same bytes: no colour update; the shader is bound again.
    EXPECT_TRUE(c.SetMaterial(&same));
    EXPECT_EQ(Calls{GlCall("Shader.Bind", 0, false)}, f.Take());

    // Shininess is kept within 1 to 128; no texture and no shader unbind them.
    EXPECT_TRUE(c.SetMaterial(&dull));
    const float afDull[4] = {0.2f, 0.2f, 0.2f, 0};
    // Diffuse, emission and alpha threshold match the previous material, so only specular and
    // shininess are sent.
    EXPECT_EQ((Calls{GlCall("glMaterialfv", GL_FRONT_AND_BACK, GL_SPECULAR, afDull),
                     GlCall("glMateriali", GL_FRONT_AND_BACK, GL_SHININESS, 1),
                     GlCall("glBindTexture", GL_TEXTURE_2D, 0), GlCall("glDisable", GL_TEXTURE_2D),
                     "Shader.Unbind()"}),
              f.Take());

    // In colour-material mode every material value is set.
    c.SetColor(ColorPair(Color4f(0, 1, 0, 1)));
    f.rec.Clear();
    EXPECT_TRUE(c.SetMaterial(&a));
    // Colour material is disabled first. The values then come in a different order from the first
    // call, specular before emission, and the unchanged alpha threshold is not re-sent.
    Calls all = {GlCall("glDisable", GL_COLOR_MATERIAL),
                 GlCall("glMaterialfv", GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afDiffuse),
                 GlCall("glMaterialfv", GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular),
                 GlCall("glMaterialfv", GL_FRONT_AND_BACK, GL_EMISSION, afEmission),
                 GlCall("glMateriali", GL_FRONT_AND_BACK, GL_SHININESS, 64),
                 GlCall("glEnable", GL_TEXTURE_2D),
                 GlCall("glBindTexture", GL_TEXTURE_2D, 9),
                 GlCall("Shader.Bind", 0, false)};
    EXPECT_EQ(all, f.Take());
}

TEST(GLController, ShaderBindsWithTheLightCount)
{
    GlFixture f;
    TestController c;
    FakeShader shader;
    FakeLight light;
    c.SetLight(0, &light);
    c.SetLight(1, &light);
    f.rec.Clear();
    // The shader's Bind receives the two lights set above and the flag. The non-zero return is
    // compared as is.
    EXPECT_EQ(102u, c.SetShader(&shader, true));
    EXPECT_EQ(0u, c.SetShader(nullptr, false));
    // The first null unbinds and returns 0. The second finds nothing bound and issues nothing.
    EXPECT_EQ(0u, c.SetShader(nullptr, false));
    EXPECT_EQ((Calls{GlCall("Shader.Bind", 2, true), "Shader.Unbind()"}), f.Take());
}

TEST(GLController, Lights)
{
    GlFixture f;
    TestController c;
    c.Set3DMode(1);
    FakeLight point, sun;
    point.bPositional = true;
    point.position = Vector3f(1, 2, 3);
    point.attenuation = Vector3f(10, 2, 0);
    point.ambient = Color4f(0.1f, 0.1f, 0.1f, 1);
    point.diffuse = Color4f(1, 1, 1, 10);
    point.specular = Color4f(0.5f, 0.5f, 0.5f, 2);
    sun.direction = Vector3f(0, 0, -1);
    f.rec.Clear();

    auto colours = [](const FakeLight& l, GLenum e)
    {
        // The colours are passed as pointers to each colour's r member.
        return Calls{GlCall("glLightfv", e, GL_AMBIENT, &l.ambient.r),
                     GlCall("glLightfv", e, GL_DIFFUSE, &l.diffuse.r),
                     GlCall("glLightfv", e, GL_SPECULAR, &l.specular.r)};
    };
    c.SetLight(0, &point);
    const float afPoint[4] = {1, 2, 3, 1};
    // In 3D mode the world position goes out unchanged with w = 1. GL transforms it by the loaded
    // model-view, in contrast with the 2D test below. Attenuation x, y and z map to constant,
    // linear and quadratic.
    Calls expected = {GlCall("glEnable", GL_LIGHT0),
                      GlCall("glLightfv", GL_LIGHT0, GL_POSITION, afPoint),
                      GlCall("glLightf", GL_LIGHT0, GL_SPOT_CUTOFF, 180.0f),
                      GlCall("glLightf", GL_LIGHT0, GL_CONSTANT_ATTENUATION, 10.0f),
                      GlCall("glLightf", GL_LIGHT0, GL_LINEAR_ATTENUATION, 2.0f),
                      GlCall("glLightf", GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f)};
    Calls more = colours(point, GL_LIGHT0);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(expected, f.Take());

    c.SetLight(1, &sun);
    c.SetLight(1, &sun);
    // A directional light sends the negated direction with w = 0: (0, 0, -1) becomes (0, 0, 1, 0).
    // It gets no spot or attenuation calls.
    const float afSun[4] = {0, 0, 1, 0};
    expected = {GlCall("glEnable", GL_LIGHT1), GlCall("glLightfv", GL_LIGHT1, GL_POSITION, afSun)};
    more = colours(sun, GL_LIGHT1);
    expected.insert(expected.end(), more.begin(), more.end());
    // Setting the same light again skips glEnable but re-sends its position and colours.
    expected.push_back(GlCall("glLightfv", GL_LIGHT1, GL_POSITION, afSun));
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(expected, f.Take());
    EXPECT_EQ(2u, c.GetActiveLightCount());

    c.SetLight(3, nullptr); // never enabled
    c.SetLight(8, &sun);    // beyond the driver's eight
    EXPECT_EQ(Calls{}, f.Take());
    EXPECT_EQ(2u, c.GetActiveLightCount());
    c.SetLight(0, nullptr);
    c.SetLight(0, nullptr);
    // Disabling is issued once. The second null is skipped, and the count drops from 2 to 1.
    EXPECT_EQ(Calls{GlCall("glDisable", GL_LIGHT0)}, f.Take());
    EXPECT_EQ(1u, c.GetActiveLightCount());
}

TEST(GLController, LightsIn2DModeAreTransformedByTheView)
{
    GlFixture f;
    TestController c;
    c.SetCameraOrientation(Vector3f(0, -10, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    // Entering 3D mode first builds the view matrix that 2D-mode lights are transformed by.
    c.Set3DMode(1);
    c.Set3DMode(0);
    FakeLight point, sun;
    point.bPositional = true;
    point.position = Vector3f(1, 2, 3);
    sun.direction = Vector3f(0, 1, 0);
    f.rec.Clear();
    c.SetLight(0, &point);
    c.SetLight(1, &sun);
    Calls calls = f.Take();
    // (1, 2, 3) becomes x 1, z 3, and -2 - 10 = -12.
    const float afPoint[4] = {1, 3, -12, 1}; // view: x, z, -y - 10
    const float afSun[4] = {0, 0, 1, 0};     // +Y is straight ahead: -Z in view space, negated
    EXPECT_EQ(GlCall("glLightfv", GL_LIGHT0, GL_POSITION, afPoint), calls.at(1));
    // The point light issues nine calls (enable, position, cutoff, three attenuations, three
    // colours), so the sun's enable is call 9 and its position call 10.
    EXPECT_EQ(GlCall("glLightfv", GL_LIGHT1, GL_POSITION, afSun), calls.at(10));
}

TEST(GLController, DrawsCountPrimitives)
{
    GlFixture f;
    TestController c;
    // Code 2 is triangles. 7 vertices make 2 whole triangles; the spare vertex is still passed to
    // glDrawArrays.
    EXPECT_EQ(2u, c.DrawArrays(2, 7));
    EXPECT_EQ(0u, c.DrawArrays(3, 1));
    // Code 5 is quads, and the count is reported in triangles: 8 vertices make 2 quads, counted as
    // 4.
    EXPECT_EQ(4u, c.DrawArrays(5, 8));
    // Both this call and the 1-vertex strip above return 0 and issue no draw.
    EXPECT_EQ(0u, c.DrawArrays(9, 30));
    EXPECT_EQ((Calls{GlCall("glDrawArrays", GL_TRIANGLES, 0, 7), GlCall("glDrawArrays", GL_QUADS, 0, 8)}),
              f.Take());

    struct
    {
        uint32_t uCode, n, uExpected;
        GLenum eMode;
    } aCases[] = {{0, 5, 2, GL_LINES},          {1, 0, 0, GL_LINE_STRIP},   {1, 4, 3, GL_LINE_STRIP},
                  {3, 5, 3, GL_TRIANGLE_STRIP}, {4, 2, 0, GL_TRIANGLE_FAN}, {6, 6, 4, GL_QUAD_STRIP},
                  {7, 3, 3, GL_POINTS}};
    for (const auto& k : aCases)
    {
        uint32_t uMode, uCount;
        TestController::PrimitiveInfo(k.uCode, k.n, uMode, uCount);
        EXPECT_EQ(k.uExpected, uCount) << k.uCode << " " << k.n;
        EXPECT_EQ(k.eMode, uMode) << k.uCode;
    }

    const uint16_t au[3] = {0, 1, 2};
    EXPECT_EQ(1u, c.DrawIndexed(au, 2, 3));
    FakeVBO indices(Nx::IVBO::KIND_INDEX);
    EXPECT_EQ(1u, c.DrawIndexed(&indices, 2, 3));
    // The cast picks the buffer overload; a bare nullptr would match both pointer overloads and
    // fail to compile.
    EXPECT_EQ(0u, c.DrawIndexed(static_cast<Nx::IVBO*>(nullptr), 2, 3));
    // Without buffer-object support, the index buffer draws from its client memory m_ab.
    EXPECT_EQ(
        (Calls{GlCall("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, static_cast<const void*>(au)),
               GlCall("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT,
                      static_cast<const void*>(indices.m_ab))}),
        f.Take());
}

TEST(GLController, StreamsIssueOnlyChanges)
{
    GlFixture f;
    TestController c;
    float af[12] = {};
    c.SetVertexStream(2, nullptr, af, GL_FLOAT, 3, 12);
    c.SetVertexStream(2, nullptr, nullptr, 0, 0, 0);
    c.SetVertexStream(2, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ((Calls{GlCall("glEnableClientState", GL_NORMAL_ARRAY),
                     GlCall("glNormalPointer", GL_FLOAT, 12, static_cast<const void*>(af)),
                     GlCall("glDisableClientState", GL_NORMAL_ARRAY)}),
              f.Take());

    c.SetVertexStream(0, nullptr, af, GL_FLOAT, 3, 12);
    // Only the address change on the next line produces a second glVertexPointer; the array stays
    // enabled throughout.
    c.SetVertexStream(0, nullptr, af, GL_FLOAT, 3, 16); // another stride alone
    c.SetVertexStream(0, nullptr, af + 3, GL_FLOAT, 3, 12);
    EXPECT_EQ((Calls{GlCall("glEnableClientState", GL_VERTEX_ARRAY),
                     GlCall("glVertexPointer", 3, GL_FLOAT, 12, static_cast<const void*>(af)),
                     GlCall("glVertexPointer", 3, GL_FLOAT, 12, static_cast<const void*>(af + 3))}),
              f.Take());

    // A buffer in client memory: its address plus the offset.
    FakeVBO colours(Nx::IVBO::KIND_VERTEX);
    // With no buffer objects at this level, the offset of 4 is added to the buffer's client memory
    // address.
    c.SetVertexStream(3, &colours, reinterpret_cast<const void*>(uintptr_t(4)), GL_UNSIGNED_BYTE, 4, 4);
    EXPECT_EQ(
        (Calls{GlCall("glEnableClientState", GL_COLOR_ARRAY),
               GlCall("glColorPointer", 4, GL_UNSIGNED_BYTE, 4, static_cast<const void*>(colours.m_ab + 4))}),
        f.Take());

    // Generic attributes need entry points that level 1.0 never loads.
    c.SetVertexStream(1, nullptr, af, GL_FLOAT, 3, 12);
    // Neither enabling nor disabling stream 1 reaches GL here.
    c.SetVertexStream(1, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(Calls{}, f.Take());
}

TEST(GLController, StreamsAndIndicesFromBufferObjects)
{
    GlFixture f(2.0f);
    f.rec.SetString(GL_VERSION, "2.1");
    Nx::ResetCapabilitiesForTests();
    f.rec.SetString(GL_SHADING_LANGUAGE_VERSION, "1.20");
    f.rec.SetString(GL_EXTENSIONS,
                    "GL_ARB_depth_texture GL_EXT_framebuffer_object GL_ARB_vertex_buffer_object "
                    "GL_ARB_draw_buffers GL_EXT_packed_depth_stencil GL_ARB_shader_objects "
                    "GL_ARB_fragment_shader GL_ARB_vertex_shader");
    // Capabilities are reset and rebuilt from the strings set here. The assert stops the test when
    // buffer objects are not detected, because every expected call below depends on them.
    Nx::CheckCapabilities(2.0f);
    ASSERT_TRUE(Nx::GLState().caps.bBufferObjects);
    // The controller is built after detection and after the record is cleared, so neither the
    // capability queries nor construction are counted.
    f.rec.Clear();
    TestController c;
    FakeVBO vertices(Nx::IVBO::KIND_VERTEX, 5), indices(Nx::IVBO::KIND_INDEX, 6);
    c.SetVertexStream(0, &vertices, nullptr, GL_FLOAT, 3, 12);
    // Stream 4 maps to generic attribute 4 with the byte offset 12 as its pointer. Buffer 5 is
    // already bound, so no second glBindBuffer is issued.
    c.SetVertexStream(4, &vertices, reinterpret_cast<const void*>(uintptr_t(12)), GL_FLOAT, 3, 12);
    // Code 4 is a fan: 5 indices make 3 triangles. The index buffer is bound and drawn at offset
    // 0.
    EXPECT_EQ(3u, c.DrawIndexed(&indices, 4, 5));
    EXPECT_EQ(
        (Calls{GlCall("glEnableClientState", GL_VERTEX_ARRAY), GlCall("glBindBuffer", GL_ARRAY_BUFFER, 5),
               GlCall("glVertexPointer", 3, GL_FLOAT, 12, static_cast<const void*>(nullptr)),
               GlCall("glEnableVertexAttribArrayARB", 4),
               GlCall("glVertexAttribPointerARB", 4, 3, GL_FLOAT, 0, 12, reinterpret_cast<const void*>(12)),
               GlCall("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 6),
               GlCall("glDrawElements", GL_TRIANGLE_FAN, 5, GL_UNSIGNED_SHORT,
                      static_cast<const void*>(nullptr))}),
        f.Take());
}
} // namespace
