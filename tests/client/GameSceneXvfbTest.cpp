// The install's game scene drawn for real (Mesa's software renderer under
// Xvfb) with its own camera: a game object's cube, turned about two axes,
// is picked through the depth buffer under its pixels; the background and
// the document's board (an engine object not named by a number) are not;
// and a window point taken into the scene at a height lands where the
// frame drew that point. Without a display these skip.
#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"

#include "Utility/TUtReport.h"
#include "basic/NxLog.h"
#include "core/NxCore.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "scene/NxCamera.h"
#include "scene/NxModelInstance.h"
#include "testkit/MesaPreload.h"
#include "testkit/ScratchFolder.h"
#include "window/NxGLWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::Vector2i;
using Nx::Vector3f;

std::vector<std::string> s_reports;
void CaptureReport(int, int, const char* pcTitle, const char* pcText)
{
    s_reports.push_back(std::string(pcTitle) + "|" + pcText);
}

class GameSceneXvfb : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        dvtest::PreloadMesa();
        std::string sError;
        m_pSystem = plat::OpenSdlWindowSystem(&sError);
        if (!m_pSystem)
            GTEST_SKIP() << "no SDL video: " << sError;
        char ac[4096];
        m_sOldFolder = getcwd(ac, sizeof ac) ? ac : ".";
        Nx::LogOpen((m_scratch / "engine.rep").c_str());
        ASSERT_EQ(0, chdir(DV_INSTALL_DIR)); // the scene's files are data of the install
        m_bMoved = true;
        m_pOldHook = TUtSetReportHook(&CaptureReport);
        Nx::ResetCapabilitiesForTests();
        m_pWindow.reset(new Nx::GLWindow(m_pSystem.get()));
        m_pCore.reset(new Nx::Core(m_pWindow.get(), &m_gl, nullptr, nullptr));
        // The client's window: what the application opens before any scene.
        const char acWindow[] = "//NxA\n\nRoot\n{\n\tWindow\n\t{\n\t\tTitle = \"Game\"\n\t\tSize = 640 480\n"
                                "\t\tFull Screen = false\n\t}\n}\n";
        const std::string sWindow = m_scratch / "window.cs";
        std::ofstream(sWindow, std::ios::binary) << acWindow;
        ASSERT_TRUE(m_pCore->LoadFile(sWindow.c_str()));
        ASSERT_EQ(Vector2i(WIDTH, HEIGHT), m_pWindow->GetSize(true));
        m_pScene.reset(new Nx::CtScene(m_pCore.get(), &m_gl, m_pWindow.get()));
    }
    void TearDown() override
    {
        m_pScene.reset();
        if (m_pCore && m_pWindow->HasContext())
            m_pCore->Release(); // GL names go while the context lives
        m_pCore.reset();
        m_pWindow.reset();
        m_pSystem.reset();
        if (m_bMoved)
        {
            EXPECT_EQ(0, chdir(m_sOldFolder.c_str()));
            TUtSetReportHook(m_pOldHook);
        }
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
        Nx::LogClose();
    }
    int Brightness(const Vector2i& p)
    {
        uint8_t au[4] = {};
        Nx::gl.glReadPixels(p.x, HEIGHT - 1 - p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return au[0] + au[1] + au[2];
    }

    static constexpr int WIDTH = 640, HEIGHT = 480;
    dvtest::ScratchFolder m_scratch{"gamescenexvfb"};
    std::string m_sOldFolder;
    bool m_bMoved = false;
    TUtReportHook m_pOldHook = nullptr;
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source{m_clock};
    std::unique_ptr<plat::WindowSystem> m_pSystem;
    Nx::GLGraphics m_gl;
    std::unique_ptr<Nx::GLWindow> m_pWindow;
    std::unique_ptr<Nx::Core> m_pCore;
    std::unique_ptr<Nx::CtScene> m_pScene;
};

TEST_F(GameSceneXvfb, PickingFindsTheGameObjectUnderItsPixels)
{
    Nx::CtScene& scene = *m_pScene;
    ASSERT_TRUE(scene.Load("scene/game"));
    Nx::DebugCamera* pCamera = scene.GetCamera();
    ASSERT_NE(nullptr, pCamera);
    GameObject* pCube = scene.AddObject(7, Nx::OBJECT_GAME);
    ASSERT_NE(nullptr, pCube);
    ASSERT_TRUE(pCube->SetRes("scene/cube"));
    pCube->SetPosition(-1.5f, 0, 0);
    pCube->SetScale(0.6f);
    // Turned about two axes: the faces towards the camera lie inside the
    // world box, not on it.
    pCube->SetRotation(0.5f, 0, 0.6f);
    Nx::Object* pBoard = scene.FindNativeObject("board");
    ASSERT_NE(nullptr, pBoard);
    pBoard->SetFlag(Nx::Object::FLAG_PICKABLE, true);

    for (int i = 0; i < 3; ++i)
    {
        m_clock.AdvanceNanoseconds(16000000);
        ASSERT_TRUE(m_pCore->Frame(pCamera));
    }
    // A frame read back before it is presented.
    m_clock.AdvanceNanoseconds(16000000);
    ASSERT_TRUE(m_pCore->Update());
    m_pCore->BeginFrame();
    m_pCore->SetCamera(pCamera);
    m_pCore->Clear(nullptr);
    EXPECT_GT(m_pCore->Render(nullptr, false), 0u);

    const Vector2i cube = m_gl.ConvertTo2D(Vector3f(-1.5f, 0, 0));
    const Vector2i board = m_gl.ConvertTo2D(Vector3f(2.0f, 0, 0));
    EXPECT_GT(Brightness(cube), 0) << cube.x << "," << cube.y;
    EXPECT_GT(Brightness(board), 0) << board.x << "," << board.y;
    EXPECT_EQ(0, Brightness(Vector2i(5, 5)));

    // Around the cube's centre: every pixel picks it.
    for (const Vector2i& d : {Vector2i(0, 0), Vector2i(-8, 4), Vector2i(6, -6), Vector2i(3, 9)})
    {
        const Vector2i p(int16_t(cube.x + d.x), int16_t(cube.y + d.y));
        EXPECT_EQ(pCube, scene.PickObject(p.x, p.y)) << p.x << "," << p.y;
    }
    EXPECT_EQ(nullptr, scene.PickObject(5, 5));
    EXPECT_EQ(nullptr, scene.PickObject(WIDTH / 2, HEIGHT - 5));
    EXPECT_EQ(nullptr, scene.PickObject(board.x, board.y));
    // A number beyond 32 bits is no id (read with wrapping it would be 7).
    pBoard->SetName(Nx::String("4294967303"));
    EXPECT_EQ(nullptr, scene.PickObject(board.x, board.y));
    pBoard->SetName(Nx::String("7"));
    EXPECT_EQ(pCube, scene.PickObject(board.x, board.y)); // the name is what counts

    // A window point taken into the scene at a height lands where the frame
    // drew that point (within a pixel's width there).
    for (const Vector3f& w : {Vector3f(1.0f, 2.0f, 0.7f), Vector3f(-2.5f, 6.0f, -1.5f)})
    {
        const Vector3f back = scene.ConvertTo3D(m_gl.ConvertTo2D(w), w.z);
        const float fPixel = 2.0f * (w.y + 8.0f) / HEIGHT;
        EXPECT_NEAR(w.x, back.x, fPixel) << w.x << "," << w.y << "," << w.z;
        EXPECT_NEAR(w.y, back.y, 20 * fPixel) << w.x << "," << w.y << "," << w.z;
        EXPECT_NEAR(w.z, back.z, 1e-4f);
    }
    m_pCore->EndFrame();
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}
} // namespace
