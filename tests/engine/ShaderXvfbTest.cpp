// Shaders, render targets and glow sprites drawn for real (Mesa's software
// renderer under Xvfb) at capability level 2.0, and what level 1.0 leaves of
// them. Frames are saved as PNG files under screenshots/. Without a display
// these skip.
#include "testkit/engine/TestWindow.h"
#include "testkit/engine/GraphicsFakes.h"
#include "ImageSupport.h"
#include "TestSupport.h"
#include "XvfbSupport.h"

#include "basic/NxBounds.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGLShader.h"
#include "platform/Clock.h"
#include "render/NxIMaterial.h"
#include "render/NxTextureFormat.h"
#include "scene/NxGlow.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxScene.h"
#include "scene/NxSkeleton.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using Nx::Color4f;
using Nx::Quaternion;
using Nx::Vector2i;
using Nx::Vector3f;

namespace
{
// A small window. Pixel flips y with HEIGHT, so y = 0 is the top row.
constexpr int WIDTH = 160, HEIGHT = 120;

// One window with its own graphics object at a capability level.
class LevelWindow
{
public:
    explicit LevelWindow(plat::WindowSystem* pSystem) : m_window(pSystem) {}
    // Resources are released between BeginFrame and EndFrame, and only while a context exists,
    // before the window goes. The program record, GL table and capability state are then reset so
    // the next window starts fresh.
    ~LevelWindow()
    {
        if (m_window.HasContext())
        {
            m_window.BeginFrame();
            m_gl.ReleaseResources();
            m_gl.BeginScene();
            m_window.EndFrame();
        }
        m_window.Destroy();
        Nx::GLShader::ResetProgramInUseForTests();
        Nx::gl = Nx::GlInertTable(); // the driver's entries go with the context
        Nx::ResetCapabilitiesForTests();
    }
    // Capabilities are reset before the level is set, and the graphics object is attached before
    // Load so the window loads with it. The result is what Load returns.
    bool Open(float fLevel, const char* pcTitle)
    {
        Nx::ResetCapabilitiesForTests();
        m_gl.SetCapabilityLevel(fLevel);
        Nx::TreeNode node;
        node.AddChild("Title")->Value().SetString(pcTitle);
        node.AddChild("Size")->Value().SetShort2(Vector2i(WIDTH, HEIGHT));
        node.AddChild("Full Screen")->Value().SetBool(false);
        m_window.SetGraphics(&m_gl);
        return m_window.Load(node);
    }
    // The pixel at (x, y) from the top-left, as r, g, b.
    std::vector<int> Pixel(int x, int y)
    {
        uint8_t au[4] = {};
        Nx::gl.glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return {au[0], au[1], au[2]};
    }
    // ConvertTo2D's result is used as top-left pixel coordinates.
    std::vector<int> Pixel(const Vector3f& world)
    {
        Vector2i p = m_gl.ConvertTo2D(world);
        return Pixel(p.x, p.y);
    }
    // Each channel within two steps of the expected one.
    testing::AssertionResult Near(const std::vector<int>& expected, const std::vector<int>& actual)
    {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(expected[i] - actual[i]) > 2)
                return testing::AssertionFailure()
                       << "(" << actual[0] << "," << actual[1] << "," << actual[2] << ") is not near ("
                       << expected[0] << "," << expected[1] << "," << expected[2] << ")";
        return testing::AssertionSuccess();
    }
    // The whole window as RGBA bytes, bottom row first as GL returns it, for comparing frames
    // pixel by pixel.
    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> rgba(size_t(WIDTH) * HEIGHT * 4);
        Nx::gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    void Screenshot(const char* pcName) { NxTest::SaveScreenshot(pcName, WIDTH, HEIGHT); }
    // A quad of the current colour over the pixel rectangle (2D mode).
    void Rectangle(float x0, float y0, float x1, float y1)
    {
        const float af[12] = {x0, y0, 0, x0, y1, 0, x1, y1, 0, x1, y0, 0};
        m_gl.SetVertexStream(0, nullptr, af, GL_FLOAT, 3, 12);
        m_gl.DrawArrays(5, 4);
        m_gl.SetVertexStream(0, nullptr, nullptr, 0, 0, 0);
    }

    NxTest::TestWindow m_window;
    Nx::GLGraphics m_gl;
};

class ShaderXvfb : public NxTest::XvfbTest
{
protected:
    void SetUp() override
    {
        // Without a display the base marks the test skipped, and the clock is left alone.
        NxTest::XvfbTest::SetUp();
        if (IsSkipped())
            return;
        Nx::ResetClock();
        Nx::UpdateClock();
    }
    void TearDown() override
    {
        // The window system goes before the clock is reset.
        m_pSystem.reset();
        Nx::ResetClock();
    }
    // A window that fails to open is recorded as a failure, but the pointer is still returned so
    // the test can go on and report more.
    std::unique_ptr<LevelWindow> OpenAt(float fLevel, const char* pcTitle)
    {
        std::unique_ptr<LevelWindow> p(new LevelWindow(m_pSystem.get()));
        if (!p->Open(fLevel, pcTitle))
            ADD_FAILURE() << "no window at level " << fLevel;
        return p;
    }
    void Advance(uint32_t uMs)
    {
        m_clock.AdvanceNanoseconds(int64_t(uMs) * 1000000);
        Nx::UpdateClock();
    }
    // A square PNG of one colour, its path without the extension.
    std::string SolidPng(const char* pcName, uint8_t r, uint8_t g, uint8_t b)
    {
        NxTest::PngSettings k;
        k.uWidth = k.uHeight = 8;
        k.iColorType = PNG_COLOR_TYPE_RGB;
        for (int i = 0; i < 64; ++i)
            k.rows.insert(k.rows.end(), {r, g, b});
        NxTest::WriteFile(m_dir / (std::string(pcName) + ".png"), NxTest::WritePng(k));
        return m_dir / std::string(pcName);
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source{m_clock};
    NxTest::TempDir m_dir;
};

// The marker word is defined away, as sources must do (the definition is not taken for a block).
const char* const kShaderLitVertex = "#define Nx_FOR_EACH_LIGHT\n"
                                     "varying vec3 colour;\n"
                                     "void main()\n"
                                     "{\n"
                                     "    colour = vec3(0.0);\n"
                                     "    Nx_FOR_EACH_LIGHT { colour += gl_LightSource[0].diffuse.rgb; }\n"
                                     "    gl_Position = ftransform();\n"
                                     "}\n";
// Shows the summed colour, so each light's diffuse adds to the pixel.
const char* const kLitFragment = "varying vec3 colour;\n"
                                 "void main() { gl_FragColor = vec4(colour, 1.0); }\n";

// Worked colours: 0 lights leave black, the red light alone gives (255, 0, 0), and red and green
// together give (255, 255, 0). Quad n covers x from 50n to 50n + 50 and is sampled at its centre
// column.
TEST_F(ShaderXvfb, ALightBlockLinksForZeroOneAndTwoLightsAndColoursByThem)
{
    std::unique_ptr<LevelWindow> w = OpenAt(2.0f, "Shader lights");
    ASSERT_TRUE(Nx::GLState().caps.bShaderPrograms);
    Nx::GLGraphics& g = w->m_gl;
    NxTest::LogCapture log;
    Nx::IShader* pShader = g.GetShader("lights", true);
    pShader->SetSource(kShaderLitVertex, false);
    pShader->SetSource(kLitFragment, true);
    NxTest::FakeLight red, green;
    red.diffuse = Color4f(1, 0, 0, 1);
    green.diffuse = Color4f(0, 1, 0, 1);
    Nx::ILight* apLights[2] = {&red, &green};
    const std::vector<int> aColours[3] = {{0, 0, 0}, {255, 0, 0}, {255, 255, 0}};

    w->m_window.BeginFrame();
    g.SetBackgroundColor(Color4f(0, 0, 1, 1));
    g.Set3DMode(0);
    g.SetCulling(0);
    g.SetLighting(0);
    g.Clear(true, true, false);
    for (uint32_t n = 0; n < 3; ++n)
    {
        // Lights at n and above are set to null, so the shader is bound with n lights.
        for (uint32_t i = 0; i < 2; ++i)
            g.SetLight(i, i < n ? apLights[i] : nullptr);
        EXPECT_EQ(n, g.SetShader(pShader, false)) << "the program for " << n << " lights";
        EXPECT_EQ(n, Nx::GLShader::GetLightsInUse());
        EXPECT_NE(0u, Nx::GLShader::GetProgramInUse());
        w->Rectangle(float(n * 50), 0, float(n * 50 + 50), float(HEIGHT));
        EXPECT_EQ(aColours[n], w->Pixel(int(n * 50 + 25), HEIGHT / 2)) << n << " lights";
    }
    g.SetShader(nullptr, false);
    EXPECT_EQ(0u, Nx::GLShader::GetProgramInUse());
    // x = 155 lies past the last quad, which ends at 150.
    EXPECT_EQ((std::vector<int>{0, 0, 255}), w->Pixel(155, 60)) << "the background beside the quads";
    w->Screenshot("shader_lights");
    w->m_window.EndFrame();
    EXPECT_EQ("", log.Text()) << "every program compiled and linked";
}

// The target is 64 by 64 and cleared to blue when built. While it is bound, reads come from it, so
// window row HEIGHT - 64 + 10 = 66 flips to row 53 of the target.
TEST_F(ShaderXvfb, ARenderTargetStartsClearedAndShowsWhatWasDrawnIntoIt)
{
    std::unique_ptr<LevelWindow> w = OpenAt(2.0f, "Render target");
    Nx::GLGraphics& g = w->m_gl;
    Nx::IRenderTarget* pTarget = g.CreateRenderTarget();
    ASSERT_NE(nullptr, pTarget);
    Nx::ITexture* pColour = g.GetTexture("target colour", true);
    ASSERT_TRUE(pTarget->SetSize(Vector2i(64, 64)));
    ASSERT_TRUE(pTarget->SetColorAttachment(0, pColour, Nx::TF_RGBA));
    pTarget->SetClearColor(Color4f(0, 0, 1, 1));

    w->m_window.BeginFrame();
    g.Set3DMode(0);
    g.SetCulling(0);
    g.SetLighting(0);
    g.SetDepthTest(false);
    g.SetTexture(nullptr);
    g.SetRenderTarget(pTarget);
    EXPECT_EQ(Vector2i(64, 64), g.GetTargetSize());
    EXPECT_EQ((std::vector<int>{0, 0, 255}), w->Pixel(40, HEIGHT - 64 + 10)) << "cleared when built";
    g.SetColor(Nx::ColorPair(Color4f(1, 0, 0, 1)));
    w->Rectangle(0, 0, 32, 64); // the left half
    g.SetRenderTarget(nullptr);

    g.SetBackgroundColor(Color4f(0, 0, 0, 1));
    g.Clear(true, true, false);
    g.SetColor(Nx::ColorPair(Color4f(1, 1, 1, 1)));
    ASSERT_TRUE(g.SetTexture(pColour));
    // Texture coordinates in Rectangle's corner order, with u running along x, so the red left
    // half of the target lands at x < 32 on the window.
    const float afCoords[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    // Stream 8 carries the local coordinate array and is cleared after the draw.
    g.SetVertexStream(8, nullptr, afCoords, GL_FLOAT, 2, 8);
    w->Rectangle(0, 0, 64, 64);
    g.SetVertexStream(8, nullptr, nullptr, 0, 0, 0);
    g.SetTexture(nullptr);
    // x = 10 falls in the red half and x = 50 in the blue half. x = 100 is outside the 64-pixel
    // quad, on the black background.
    EXPECT_EQ((std::vector<int>{255, 0, 0}), w->Pixel(10, 30));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), w->Pixel(50, 30));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), w->Pixel(100, 30));
    w->Screenshot("render_target");
    w->m_window.EndFrame();
}

// Each vertex is the weighted sum of up to four bone transforms applied to it, with indices read
// as floats and turned into ints.
const char* const kSkinningVertex =
    "uniform mat4 Nx_boneTransforms[2];\n"
    "attribute vec4 Nx_boneWeight;\n"
    "attribute vec4 Nx_boneIndex;\n"
    "void main()\n"
    "{\n"
    "    vec4 p = vec4(0.0);\n"
    "    for (int i = 0; i < 4; ++i)\n"
    "        p += Nx_boneWeight[i] * (Nx_boneTransforms[int(Nx_boneIndex[i])] * gl_Vertex);\n"
    "    gl_Position = gl_ModelViewProjectionMatrix * p;\n"
    "    gl_FrontColor = gl_Color;\n"
    "}\n";
const char* const kColourFragment = "void main() { gl_FragColor = gl_Color; }\n";

// A two-bone model drawn with the skinning shader in the "Opaque" pass: a strip
// along x from -1 to 3 whose part beyond x = 1 hangs on bone 1, which the
// clip turns 90 degrees about z around (1, 0, 0). The frame as read back.
std::vector<uint8_t> DrawTurnedArm(LevelWindow& w, plat::ManualClock& clock, bool& bPaletteTaken)
{
    // Both rotation keys of a bone hold the same value, so the pose is the same at any time: bone
    // 0 unturned, bone 1 a quarter turn about z. Bone 1 is the child of bone 0 and sits at x = 1.
    Nx::GLGraphics& g = w.m_gl;
    Nx::Skeleton skeleton("rig");
    const Quaternion turn(Vector3f(0, 0, 1), 1.5707964f);
    for (uint32_t u : {0u, 1u})
    {
        Nx::Bone* pBone = skeleton.GetBone(u, true);
        pBone->parent = int32_t(u) - 1;
        pBone->position = Vector3f(float(u), 0, 0);
        for (uint32_t uFrame : {0u, 10u})
            pBone->FindRotationKey(uFrame, true)->value = u ? turn : Quaternion();
    }
    Nx::Animation* pClip = skeleton.FindAnimation("turn", true);
    pClip->SetFrames(0, 10);
    pClip->duration[1] = 1;
    pClip->looping = true;

    Nx::Mesh mesh("arm");
    Nx::TreeNode node;
    Nx::Array<Vector3f>& vertices = node.AddChild("Vertices")->Value().Float3Array();
    Nx::Array<Color4f>& weights = node.AddChild("Bone Weights")->Value().Float4Array();
    Nx::Array<Nx::Color4ub>& bones = node.AddChild("Bone Indices")->Value().ColorArray();
    Nx::Array<uint16_t>& indices = node.AddChild("Triangles")->Value().UShortArray();
    // Two quads of four vertices, each 2 long and 0.5 high: bone 0's runs from x = -1 to 1, bone
    // 1's from 1 to 3. Each vertex has full weight on its first influence. Indices 0,1,2 and 0,2,3
    // are offset by the quad's first vertex, 0 or 4.
    for (uint8_t uBone : {0, 1})
    {
        const float x0 = uBone ? 1.0f : -1.0f, x1 = x0 + 2;
        const uint16_t uFirst = uint16_t(vertices.Count());
        for (const Vector3f& v : {Vector3f(x0, -0.25f, 0), Vector3f(x1, -0.25f, 0), Vector3f(x1, 0.25f, 0),
                                  Vector3f(x0, 0.25f, 0)})
        {
            vertices.Push(v);
            weights.Push(Color4f(1, 0, 0, 0));
            bones.Push(Nx::Color4ub(uBone, 0, 0, 0));
        }
        for (uint16_t u : {0, 1, 2, 0, 2, 3})
            indices.Push(uint16_t(uFirst + u));
    }
    mesh.Load(node, false);

    Nx::IShader* pShader = g.GetShader("skinning", true);
    pShader->SetSource(kSkinningVertex, false);
    pShader->SetSource(kColourFragment, true);
    Nx::ITechnique* pOpaque = g.GetTechnique("Opaque", true);
    pOpaque->SetLighting(0);
    pOpaque->SetCulling(0);
    pOpaque->SetFog(false);
    Nx::IMaterial* pMaterial = g.GetMaterial("arm", true);
    pMaterial->SetDiffuse(Nx::ColorPair(Color4f(1, 1, 1, 1)));
    pMaterial->GetRenderingMethod(pOpaque, true)->pShader = pShader;

    Nx::Model model("arm");
    model.SetSkeleton(&skeleton);
    model.FindLimb("body", true)->Set(&mesh, pMaterial);
    model.AddInstance();
    model.Play(pClip, Nx::Model::Callback());
    model.UpdateAnimation(); // the first takes the time only
    // 100 ms later, the second update applies the pose.
    clock.AdvanceNanoseconds(100000000);
    Nx::UpdateClock();
    model.UpdateAnimation();

    w.m_window.BeginFrame();
    // The camera at (1, 1, 4) looks down -z at the strip.
    g.SetCameraOrientation(Vector3f(1, 1, 4), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
    g.Set3DMode(1);
    g.SetBackgroundColor(Color4f(0, 0, 0, 1));
    g.Clear(true, true, false);
    g.SetTechnique(pOpaque, false);
    g.ResetWorldMatrix();
    EXPECT_NE(0u, model.Draw(&g, pOpaque));
    // The value 2 in the user flags is read as the sign that the program took the bone palette, as
    // the callers' messages say.
    bPaletteTaken = (pShader->m_uUserFlags & 2) != 0;
    EXPECT_TRUE(w.Near({255, 255, 255}, w.Pixel(Vector3f(0, 0, 0)))) << "bone 0's part stays";
    // Worked point: a quarter turn about (1, 0, 0) takes (2.5, 0) to (1, 1.5). The turned part
    // thus covers x near 1 from y = 0 to 2, so (1, 1.8) lies on it and (2.5, 0) is left empty.
    EXPECT_TRUE(w.Near({255, 255, 255}, w.Pixel(Vector3f(1, 1.8f, 0)))) << "bone 1's part is turned up";
    EXPECT_TRUE(w.Near({0, 0, 0}, w.Pixel(Vector3f(2.5f, 0, 0)))) << "and no longer lies along x";
    // The frame is read before the shader and technique are cleared.
    std::vector<uint8_t> frame = w.Frame();
    w.Screenshot(bPaletteTaken ? "skinned_gpu" : "skinned_cpu");
    g.SetShader(nullptr, false);
    g.SetTechnique(nullptr, false);
    w.m_window.EndFrame();
    return frame;
}

// The same arm is drawn at level 2.0, where the program skins it, and at 1.0, where it is skinned
// on the CPU. Each window is closed by its scope before the next opens.
TEST_F(ShaderXvfb, ASkinningShaderGivesThePixelsOfTheModelSkinnedOnTheCpu)
{
    bool bTaken = false;
    std::vector<uint8_t> gpu, cpu;
    {
        std::unique_ptr<LevelWindow> w = OpenAt(2.0f, "GPU skinning");
        gpu = DrawTurnedArm(*w, m_clock, bTaken);
        EXPECT_TRUE(bTaken) << "the program takes Nx_boneTransforms";
    }
    {
        std::unique_ptr<LevelWindow> w = OpenAt(1.0f, "CPU skinning");
        cpu = DrawTurnedArm(*w, m_clock, bTaken);
        EXPECT_FALSE(bTaken) << "no program at level 1.0";
    }
    ASSERT_EQ(gpu.size(), cpu.size());
    int iCovered = 0, iDiffering = 0;
    // A pixel counts as covered when its red byte is not zero, the white arm on black; it differs
    // when any channel is more than 8 apart. Example: 1000 covered pixels allow up to 20
    // differing.
    for (size_t i = 0; i < gpu.size(); i += 4)
    {
        iCovered += gpu[i] != 0;
        bool bDiffers = false;
        for (size_t c = 0; c < 3; ++c)
            bDiffers = bDiffers || std::abs(int(gpu[i + c]) - int(cpu[i + c])) > 8;
        iDiffering += bDiffers;
    }
    // More than 500 covered pixels show the arm was drawn at all.
    EXPECT_GT(iCovered, 500);
    // Edges may rasterise a pixel apart.
    EXPECT_LE(iDiffering, iCovered / 50) << iDiffering << " of " << iCovered << " pixels differ";
}

// A point glow 10 units ahead of the camera with a green halo and a red flare,
// and a grey wall drawn before the glow passes, behind it or in front of it.
class GlowScene
{
public:
    // The core is given only the window's graphics object. The glow sits at (0, 10, 0), straight
    // ahead of the camera that Frame puts at the origin looking along y, and its textures are
    // found by name.
    GlowScene(LevelWindow& w, const std::string& sHalo, const std::string& sFlare)
        : m_w(w), m_core(nullptr, &w.m_gl, nullptr, nullptr)
    {
        Nx::Scene* pScene = m_core.GetScene();
        pGlow = static_cast<Nx::Glow*>(pScene->CreateObject("Glow"));
        pGlow->SetParent(pScene);
        pGlow->SetRelativePosition(Vector3f(0, 10, 0));
        pGlow->SetBackground(w.m_gl.GetTexture(sHalo.c_str(), true));
        pGlow->SetForeground(w.m_gl.GetTexture(sFlare.c_str(), true));
        // The scene's first cull counts the scene itself hidden.
        pScene->Cull(Nx::Frustum());
    }
    ~GlowScene() { Nx::Glow::ForgetTechniques(); }
    // The wall is drawn first with depth test and write on, so the glow passes after it are
    // depth-tested against it: at 20 it lies behind the glow, at 5 in front. The scene is culled
    // with the current view-projection's frustum, then rendered with "Glow" and then "Glare".
    void Frame(float fWallDistance)
    {
        Nx::GLGraphics& g = m_w.m_gl;
        m_w.m_window.BeginFrame();
        g.BeginScene();
        g.SetCameraOrientation(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        g.Set3DMode(1);
        g.SetBackgroundColor(Color4f(0, 0, 0, 1));
        g.Clear(true, true, false);
        g.SetTechnique(nullptr, false);
        g.SetDepthTest(true);
        g.SetDepthWrite(true);
        g.SetLighting(0);
        g.SetCulling(0);
        g.SetBlending(0);
        g.SetTexture(nullptr);
        // A grey of 0.5 reads back as 128.
        g.SetColor(Nx::ColorPair(Color4f(0.5f, 0.5f, 0.5f, 1)));
        const float d = fWallDistance;
        // A 60 by 60 square in the plane y = d, facing the camera.
        const float afWall[12] = {-30, d, -30, 30, d, -30, 30, d, 30, -30, d, 30};
        g.SetVertexStream(0, nullptr, afWall, GL_FLOAT, 3, 12);
        g.DrawArrays(5, 4);
        g.SetVertexStream(0, nullptr, nullptr, 0, 0, 0);
        Nx::Scene* pScene = m_core.GetScene();
        pScene->UpdateScene();
        Nx::Frustum frustum;
        frustum.SetFromMatrix(g.GetViewProjectionMatrix());
        pScene->Cull(frustum);
        pScene->Render(&g, g.GetTechnique("Glow", true), false);
        pScene->Render(&g, g.GetTechnique("Glare", true), false);
    }
    void EndFrame() { m_w.m_window.EndFrame(); }

    Nx::Glow* pGlow = nullptr;

private:
    LevelWindow& m_w;
    Nx::Core m_core;
};

// Worked colours: the halo raises grey to (128, 255, 128), the flare to (255, 128, 128), and both
// together to (255, 255, 128).
TEST_F(ShaderXvfb, AGlowsFlareShowsInFrontOfAQuadAndFadesOutBehindIt)
{
    std::string sHalo = SolidPng("halo", 0, 255, 0), sFlare = SolidPng("flare", 255, 0, 0);
    std::unique_ptr<LevelWindow> w = OpenAt(2.0f, "Glow");
    // Level 2.0 must report occlusion queries, whose answers set the glow's visibility target in
    // the frames below.
    ASSERT_TRUE(Nx::GLState().caps.bOcclusionQueries);
    GlowScene scene(*w, sHalo, sFlare);
    // Off the centre, where the occlusion query draws its point.
    const Vector3f halo(0.3f, 10, 0), flareOnly(2.5f, 10, 0);
    const std::vector<int> grey = {128, 128, 128};

    scene.Frame(20); // the wall behind: the query says visible, the fade starts
    EXPECT_EQ(1.0f, scene.pGlow->GetVisibilityTarget());
    EXPECT_TRUE(w->Near({128, 255, 128}, w->Pixel(halo))) << "the halo, no flare yet";
    EXPECT_TRUE(w->Near(grey, w->Pixel(flareOnly)));
    scene.EndFrame();
    // After 125 ms the visibility has reached its target of 1 and the flare shows.
    Advance(125);
    scene.Frame(20);
    EXPECT_EQ(1.0f, scene.pGlow->GetVisibility());
    EXPECT_TRUE(w->Near({255, 255, 128}, w->Pixel(halo)));
    EXPECT_TRUE(w->Near({255, 128, 128}, w->Pixel(flareOnly)));
    w->Screenshot("glow_in_front");
    scene.EndFrame();

    scene.Frame(5); // the wall in front hides the halo; the flare starts to fade
    EXPECT_EQ(0.0f, scene.pGlow->GetVisibilityTarget());
    EXPECT_TRUE(w->Near({255, 128, 128}, w->Pixel(halo))) << "no green: the wall hides the halo";
    EXPECT_TRUE(w->Near({255, 128, 128}, w->Pixel(flareOnly))) << "the flare shows until it has faded";
    scene.EndFrame();
    // After another 125 ms the visibility has fallen to 0, and only the grey wall is left at both
    // points.
    Advance(125);
    scene.Frame(5);
    EXPECT_EQ(0.0f, scene.pGlow->GetVisibility());
    EXPECT_TRUE(w->Near(grey, w->Pixel(halo)));
    EXPECT_TRUE(w->Near(grey, w->Pixel(flareOnly)));
    w->Screenshot("glow_behind");
    scene.EndFrame();
}

// At level 1.0 IsVisible reports false for the glow's spot, and the visibility target stays 0
// frame after frame. Three frames 125 ms apart show the halo each time while the flare never fades
// in.
TEST_F(ShaderXvfb, AtLevelOneTheGlowDrawsItsHaloButNeverItsFlare)
{
    std::string sHalo = SolidPng("halo", 0, 255, 0), sFlare = SolidPng("flare", 255, 0, 0);
    std::unique_ptr<LevelWindow> w = OpenAt(1.0f, "Glow level 1");
    EXPECT_FALSE(w->m_gl.IsVisible(Vector3f(0, 10, 0)));
    GlowScene scene(*w, sHalo, sFlare);
    for (int i = 0; i < 3; ++i)
    {
        scene.Frame(20);
        EXPECT_EQ(0.0f, scene.pGlow->GetVisibilityTarget());
        EXPECT_TRUE(w->Near({128, 255, 128}, w->Pixel(Vector3f(0.3f, 10, 0))));
        EXPECT_TRUE(w->Near({128, 128, 128}, w->Pixel(Vector3f(2.5f, 10, 0))));
        if (i == 2)
            w->Screenshot("glow_level_one");
        scene.EndFrame();
        Advance(125);
    }
}
} // namespace
