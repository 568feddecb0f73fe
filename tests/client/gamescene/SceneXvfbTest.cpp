// The sample scene drawn for real (Mesa's software renderer under Xvfb) at
// capability levels 1.0 and 2.0: the install's engine document opens a
// 640 x 480 window with a textured cube model instance from its template
// file, a point light and a red 3D text label; the effect system plays the
// bank's scripted "sparks", whose script places coloured particles through
// a test-only C function. After 30 frames the last one is saved as a PNG
// screenshot and its pixels are checked. Without a display these skip.
#include "ClientXvfb.h"
#include "LineSink.h"

#include "Utility/TUtLog.h"
#include "font/NxFontFiles.h"
#include "scene/NxCamera.h"
#include "scene/NxMesh.h"
#include "scene/NxScene.h"
#include "script/CLuaState.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"

extern "C"
{
#include <lua.h>
}

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

class SceneXvfb : public ClientXvfbTest::ClientXvfb, public testing::WithParamInterface<float>
{
protected:
    SceneXvfb()
    {
        m_iWidth = WIDTH;
        m_iHeight = HEIGHT;
    }
    void SetUp() override
    {
        struct stat st;
        if (stat(DEJAVU_FOLDER, &st) != 0)
            GTEST_SKIP() << "DejaVu fonts are not installed";
        char ac[4096];
        m_sScreenshots = std::string(getcwd(ac, sizeof ac) ? ac : ".") + "/screenshots";
        m_fCapabilityLevel = GetParam();
        ClientXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Nx::SetFontFolders({DEJAVU_FOLDER});
        m_bFonts = true;
        m_log.SetFileOutput(false, true);
        m_log.SetConsoleOutput(false);
        m_log.SetDisplayHandler(nullptr);
        m_pSfx.reset(new Nx::CtSfxSystem(nullptr, Core().GetScene(), &m_log));
        m_script.SetMessageSink(&m_sink);
        m_script.RegisterFunction("Place", Place);
    }
    void BeforeRelease() override
    {
        if (m_pSfx)
            m_pSfx->SetScript(nullptr);
        m_pSfx.reset();
    }
    void TearDown() override
    {
        ClientXvfb::TearDown();
        if (m_bFonts)
            Nx::SetFontFolders(Nx::ReadFontFolders(""));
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
    Rgb PixelAt(const Vector2i& p)
    {
        const Nx::Color4ub c = Pixel(p.x, p.y);
        return Rgb{c.r, c.g, c.b};
    }
    Rgb At(const Vector3f& world) { return PixelAt(Graphics().ConvertTo2D(world)); }
    void Screenshot(const std::string& sName)
    {
        mkdir(m_sScreenshots.c_str(), 0755);
        EXPECT_TRUE(SaveScreenshot(m_sScreenshots + "/" + sName + ".png"));
    }

    static constexpr int WIDTH = 640, HEIGHT = 480;
    std::string m_sScreenshots;
    bool m_bFonts = false;
    TUtLog m_log{TUtString("scenexvfb")};
    ClientTest::LineSink m_sink;
    Nx::CLuaState m_script;
    std::unique_ptr<Nx::CtSfxSystem> m_pSfx;
};

TEST_P(SceneXvfb, SampleSceneShowsTheLitCubeTheLabelAndTheSparks)
{
    ASSERT_TRUE(Core().LoadFile("scene/sample"));
    EXPECT_EQ(Vector2i(WIDTH, HEIGHT), Window().GetSize(true));
    auto* pEye = static_cast<Nx::Camera*>(Core().GetScene()->FindChild(Nx::String("eye"), false));
    ASSERT_NE(nullptr, pEye);
    ASSERT_TRUE(pEye->IsOfClass(Nx::CLASS_CAMERA));

    RunScript("scene/sparks.lua");
    m_pSfx->SetScript(&m_script);
    ASSERT_TRUE(m_pSfx->LoadBank("scene/sparks"));
    Nx::CtSfx* pSparks = m_pSfx->PlaySfx("sparks", Vector3f(), 0);
    ASSERT_NE(nullptr, pSparks);
    EXPECT_EQ(uint32_t(Nx::Emitter::ENDLESS), pSparks->GetActiveTime());

    ASSERT_NO_FATAL_FAILURE(Frames(29, pEye));
    // The 30th frame, read back before it is presented.
    ASSERT_NO_FATAL_FAILURE(OpenFrame(pEye));
    EXPECT_GT(RenderedInFrame(), 0u);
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
    const Vector2i from = Graphics().ConvertTo2D(Vector3f(-1.4f, -2, -1.3f));
    const Vector2i to = Graphics().ConvertTo2D(Vector3f(1.4f, -2, -2.1f));
    int iRed = 0;
    for (int y = from.y; y <= to.y; ++y)
        for (int x = from.x; x <= to.x; ++x)
        {
            const Rgb c = PixelAt(Vector2i(x, y));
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
        const Rgb c = PixelAt(p);
        EXPECT_EQ(0, c.Sum()) << p.x << "," << p.y;
    }
    CloseFrame();
}

INSTANTIATE_TEST_SUITE_P(Levels, SceneXvfb, testing::Values(1.0f, 2.0f),
                         [](const testing::TestParamInfo<float>& info)
                         { return info.param < 1.5f ? std::string("Level1") : std::string("Level2"); });
} // namespace
