// The sample scene drawn for real (Mesa's software renderer under Xvfb) at
// capability levels 1.0 and 2.0: the install's engine document opens a
// 640 x 480 window with a textured cube model instance from its template
// file, a point light and a red 3D text label; the effect system plays the
// bank's scripted "sparks", whose script places coloured particles through
// a test-only C function. After 30 frames the last one is saved as a PNG
// screenshot and its pixels are checked. Without a display these skip.
#include "LineSink.h"

#include "Utility/TUtLog.h"
#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "core/NxCore.h"
#include "font/NxFontFiles.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "scene/NxCamera.h"
#include "scene/NxMesh.h"
#include "scene/NxScene.h"
#include "script/CLuaState.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"
#include "testkit/MesaPreload.h"
#include "testkit/ScratchFolder.h"
#include "window/NxGLWindow.h"

extern "C"
{
#include <lua.h>
}

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Nx::Vector2i;
using Nx::Vector3f;

const char* const DEJAVU_FOLDER = "/usr/share/fonts/truetype/dejavu";

// Place(particle, x, y, z, r, g, b, radius): the particle binding's stand-in.
int Place(lua_State* L)
{
    auto* pParticle = static_cast<Nx::Emitter::Particle*>(lua_touserdata(L, 1));
    if (!pParticle)
        return 0;
    pParticle->mPos =
        Vector3f(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)));
    pParticle->mColor = Nx::Color4ub(uint8_t(lua_tonumber(L, 5)), uint8_t(lua_tonumber(L, 6)),
                                     uint8_t(lua_tonumber(L, 7)), 255);
    pParticle->mRadius = float(lua_tonumber(L, 8));
    return 0;
}

struct Rgb
{
    int r, g, b;
    int Sum() const { return r + g + b; }
};

class SceneXvfb : public testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        struct stat st;
        if (stat(DEJAVU_FOLDER, &st) != 0)
            GTEST_SKIP() << "DejaVu fonts are not installed";
        dvtest::PreloadMesa();
        std::string sError;
        m_pSystem = plat::OpenSdlWindowSystem(&sError);
        if (!m_pSystem)
            GTEST_SKIP() << "no SDL video: " << sError;
        char ac[4096];
        m_sOldFolder = getcwd(ac, sizeof ac) ? ac : ".";
        m_sScreenshots = m_sOldFolder + "/screenshots";
        Nx::LogOpen((m_scratch / "engine.rep").c_str());
        ASSERT_EQ(0, chdir(DV_INSTALL_DIR)); // the scene's files are data of the install
        m_bMoved = true;
        Nx::SetFontFolders({DEJAVU_FOLDER});
        Nx::ResetCapabilitiesForTests();
        m_log.SetFileOutput(false, true);
        m_log.SetConsoleOutput(false);
        m_log.SetDisplayHandler(nullptr);
        m_gl.SetCapabilityLevel(GetParam());
        m_pWindow.reset(new Nx::GLWindow(m_pSystem.get()));
        m_pCore.reset(new Nx::Core(m_pWindow.get(), &m_gl, nullptr, nullptr));
        m_pSystem2.reset(new Nx::CtSfxSystem(nullptr, m_pCore->GetScene(), &m_log));
        m_script.SetMessageSink(&m_sink, false);
        m_script.RegisterFunction("Place", Place);
    }
    void TearDown() override
    {
        if (m_pSystem2)
            m_pSystem2->SetScript(nullptr);
        if (m_pCore && m_pWindow->HasContext())
        {
            m_pCore->Release(); // GL names go while the context lives
        }
        m_pSystem2.reset();
        m_pCore.reset();
        m_pWindow.reset();
        m_pSystem.reset();
        if (m_bMoved)
        {
            EXPECT_EQ(0, chdir(m_sOldFolder.c_str()));
        }
        Nx::SetFontFolders(Nx::ReadFontFolders(""));
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
        Nx::LogClose();
    }
    void RunScript(const char* pcPath)
    {
        std::ifstream in(pcPath, std::ios::binary);
        ASSERT_TRUE(in.good()) << pcPath;
        std::stringstream text;
        text << in.rdbuf();
        std::unique_ptr<Nx::CLuaFunction> pChunk(m_script.LoadBuffer(pcPath, text.str().c_str()));
        ASSERT_NE(nullptr, pChunk);
        pChunk->CallNoArgs();
    }
    Rgb Pixel(const Vector2i& p)
    {
        uint8_t au[4] = {};
        Nx::gl.glReadPixels(p.x, HEIGHT - 1 - p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return Rgb{au[0], au[1], au[2]};
    }
    Rgb At(const Vector3f& world) { return Pixel(m_gl.ConvertTo2D(world)); }
    void Screenshot(const std::string& sName)
    {
        std::vector<uint8_t> rgba(size_t(WIDTH) * HEIGHT * 4);
        Nx::gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        mkdir(m_sScreenshots.c_str(), 0755);
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = WIDTH;
        image.height = HEIGHT;
        image.format = PNG_FORMAT_RGBA;
        const std::string sPath = m_sScreenshots + "/" + sName + ".png";
        EXPECT_NE(0, png_image_write_to_file(&image, sPath.c_str(), 0, rgba.data(), -WIDTH * 4, nullptr));
    }

    static constexpr int WIDTH = 640, HEIGHT = 480;
    dvtest::ScratchFolder m_scratch{"scenexvfb"};
    std::string m_sOldFolder, m_sScreenshots;
    bool m_bMoved = false;
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source{m_clock};
    std::unique_ptr<plat::WindowSystem> m_pSystem;
    Nx::GLGraphics m_gl;
    std::unique_ptr<Nx::GLWindow> m_pWindow;
    std::unique_ptr<Nx::Core> m_pCore;
    TUtLog m_log{TUtString("scenexvfb")};
    ClientTest::LineSink m_sink;
    Nx::CLuaState m_script;
    std::unique_ptr<Nx::CtSfxSystem> m_pSystem2;
};

TEST_P(SceneXvfb, SampleSceneShowsTheLitCubeTheLabelAndTheSparks)
{
    ASSERT_TRUE(m_pCore->LoadFile("scene/sample"));
    EXPECT_EQ(Vector2i(WIDTH, HEIGHT), m_pWindow->GetSize(true));
    auto* pEye = static_cast<Nx::Camera*>(m_pCore->GetScene()->FindChild(Nx::String("eye"), false));
    ASSERT_NE(nullptr, pEye);
    ASSERT_TRUE(pEye->IsOfClass(Nx::CLASS_CAMERA));

    RunScript("scene/sparks.lua");
    m_pSystem2->SetScript(&m_script);
    ASSERT_TRUE(m_pSystem2->LoadBank("scene/sparks"));
    Nx::CtSfx* pSparks = m_pSystem2->PlaySfx("sparks", Vector3f(), 0);
    ASSERT_NE(nullptr, pSparks);
    EXPECT_EQ(uint32_t(Nx::Emitter::ENDLESS), pSparks->GetActiveTime());

    for (int i = 0; i < 29; ++i)
    {
        m_clock.AdvanceNanoseconds(16000000);
        ASSERT_TRUE(m_pCore->Frame(pEye));
    }
    // The 30th frame, read back before it is presented.
    m_clock.AdvanceNanoseconds(16000000);
    ASSERT_TRUE(m_pCore->Update());
    m_pCore->BeginFrame();
    m_pCore->SetCamera(pEye);
    m_pCore->Clear(nullptr);
    EXPECT_GT(m_pCore->Render(nullptr, false), 0u);
    const std::string sLevel = GetParam() < 1.5f ? "level1" : "level2";
    Screenshot("scene_" + sLevel);
    EXPECT_TRUE(m_sink.lines.empty()) << m_sink.lines[0];
    EXPECT_EQ(3u, pSparks->GetLiveCount());

    // The cube turned by 45 degrees shows two faces: the one towards the
    // lamp lit in the texture's orange (red over green over blue), the other
    // only grazed by the light.
    const Rgb lit = At(Vector3f(0.7f, -0.72f, 0.3f));
    const Rgb unlit = At(Vector3f(-0.7f, -0.72f, 0.3f));
    EXPECT_GT(lit.Sum(), unlit.Sum() + 60) << lit.r << "," << lit.g << "," << lit.b;
    EXPECT_GT(lit.r, lit.g);
    EXPECT_GT(lit.g, lit.b);
    EXPECT_GT(unlit.Sum(), 0);

    // The label: red text around its place.
    const Vector2i from = m_gl.ConvertTo2D(Vector3f(-1.4f, -2, -1.3f));
    const Vector2i to = m_gl.ConvertTo2D(Vector3f(1.4f, -2, -2.1f));
    int iRed = 0;
    for (int y = from.y; y <= to.y; ++y)
        for (int x = from.x; x <= to.x; ++x)
        {
            const Rgb c = Pixel(Vector2i(x, y));
            iRed += c.r > 150 && c.g < 60 && c.b < 60;
        }
    EXPECT_GT(iRed, 200);

    // The sparks where the script put them, in its colours.
    struct Spark
    {
        Vector3f place;
        Rgb colour;
    } aSparks[] = {{{-2.4f, -2, 1.6f}, {0, 255, 0}},
                   {{2.4f, -2, 1.6f}, {0, 0, 255}},
                   {{-2.4f, -2, -1.2f}, {255, 0, 255}}};
    for (const Spark& s : aSparks)
    {
        const Rgb c = At(s.place);
        EXPECT_NEAR(s.colour.r, c.r, 8) << s.place.x << "," << s.place.z;
        EXPECT_NEAR(s.colour.g, c.g, 8) << s.place.x << "," << s.place.z;
        EXPECT_NEAR(s.colour.b, c.b, 8) << s.place.x << "," << s.place.z;
    }

    // The background elsewhere.
    for (const Vector2i& p : {Vector2i(5, 5), Vector2i(WIDTH - 5, HEIGHT / 2), Vector2i(WIDTH / 2, 8)})
    {
        const Rgb c = Pixel(p);
        EXPECT_EQ(0, c.Sum()) << p.x << "," << p.y;
    }
    m_pCore->EndFrame();
}

INSTANTIATE_TEST_SUITE_P(Levels, SceneXvfb, testing::Values(1.0f, 2.0f),
                         [](const testing::TestParamInfo<float>& info)
                         { return info.param < 1.5f ? std::string("Level1") : std::string("Level2"); });
} // namespace
