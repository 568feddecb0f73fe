// The debug panel's picking in a real window (Mesa's software renderer
// under Xvfb): the install's game scene with a game object's cube drawn
// through its camera, the object window shown by F3, pick mode switched on
// by clicking its check box, and mouse presses on the cube and on empty
// space handed to the engine core as the window hands them.
#include "ControlSupport.h"

#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"

#include "Utility/TUtReport.h"
#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlApi.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "scene/NxCamera.h"
#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"
#include "window/NxGLWindow.h"

#include "testkit/MesaPreload.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
using Nx::CtDebugPanel;
using Nx::Vector2i;
using Nx::Vector3f;

class DebugPanelXvfb : public testing::Test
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
        // The layout is the lobby folder's, the scene the install's: a copy
        // of the lobby folder with the scenes in it.
        namespace fs = std::filesystem;
        fs::copy(DV_INSTALL_DIR "/lobby", m_scratch / "lobby", fs::copy_options::recursive);
        fs::copy(DV_INSTALL_DIR "/scene", m_scratch / "lobby/scene", fs::copy_options::recursive);
        ASSERT_EQ(0, chdir((m_scratch / "lobby").c_str()));
        m_bMoved = true;
        Nx::ResetClock();
        Nx::UpdateClock();
        Nx::ResetCapabilitiesForTests();
        CtDebugPanel::ResetRunState();
        m_pWindow.reset(new Nx::GLWindow(m_pSystem.get()));
        m_pCore.reset(new Nx::Core(m_pWindow.get(), &m_gl, nullptr, &m_ui.m_root));
        const char acWindow[] = "//NxA\n\nRoot\n{\n\tWindow\n\t{\n\t\tTitle = \"Game\"\n\t\tSize = 800 600\n"
                                "\t\tFull Screen = false\n\t}\n}\n";
        const std::string sWindow = m_scratch / "window.cs";
        std::ofstream(sWindow, std::ios::binary) << acWindow;
        ASSERT_TRUE(m_pCore->LoadFile(sWindow.c_str()));
        ASSERT_EQ(Vector2i(WIDTH, HEIGHT), m_pWindow->GetSize(true));
        const Vector2i size(WIDTH, HEIGHT);
        m_ui.m_root.OnResize(&size);
        m_pScene.reset(new Nx::CtScene(m_pCore.get(), &m_gl, m_pWindow.get()));
    }
    void TearDown() override
    {
        m_pControl.reset();
        m_pScene.reset();
        m_ui.m_root.Clear();
        if (m_pCore && m_pWindow->HasContext())
            m_pCore->Release(); // GL names go while the context lives
        m_pCore.reset();
        m_pWindow.reset();
        m_pSystem.reset();
        if (m_bMoved)
        {
            EXPECT_EQ(0, chdir(m_sOldFolder.c_str()));
        }
        CtDebugPanel::ResetRunState();
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
        Nx::LogClose();
    }
    Nx::CtControl& Make()
    {
        m_client.bDebug = true;
        m_client.pScene = m_pScene.get();
        Nx::CtControl::Engine kEngine;
        kEngine.pCore = m_pCore.get();
        kEngine.pUI = &m_ui;
        kEngine.pWindow = m_pWindow.get();
        kEngine.pGraphics = &m_gl;
        m_pControl.reset(new Nx::CtControl(kEngine, m_client.Bind()));
        return *m_pControl;
    }
    void Frames(int n, Nx::Camera* pCamera)
    {
        for (int i = 0; i < n; ++i)
        {
            m_clock.AdvanceNanoseconds(16000000);
            ASSERT_TRUE(m_pCore->Frame(pCamera));
        }
    }
    void Press(uint16_t uKey, const Vector2i& at)
    {
        Vector2i p = at;
        m_pCore->OnKey(&p, uKey, true);
        m_pCore->OnKey(&p, uKey, false);
    }
    // The label's eight numbers: the pixel, the world point under it and the
    // point taken into the scene at its height.
    bool ReadLabel(const std::string& sLabel, int& x, int& y, Vector3f& w, Vector3f& c)
    {
        return std::sscanf(sLabel.c_str(), "2D:[%d,%d]->3D:[%f, %f, %f] (%f, %f, %f)", &x, &y, &w.x, &w.y,
                           &w.z, &c.x, &c.y, &c.z) == 8;
    }

    static constexpr int WIDTH = 800, HEIGHT = 600;
    dvtest::ScratchFolder m_scratch{"debugpanelxvfb"};
    std::string m_sOldFolder;
    bool m_bMoved = false;
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source{m_clock};
    std::unique_ptr<plat::WindowSystem> m_pSystem;
    Nx::GLGraphics m_gl;
    ClientTest::Calls m_kCalls;
    ClientTest::RootedUI m_ui{m_kCalls};
    std::unique_ptr<Nx::GLWindow> m_pWindow;
    std::unique_ptr<Nx::Core> m_pCore;
    std::unique_ptr<Nx::CtScene> m_pScene;
    ClientTest::ControlClient m_client;
    std::unique_ptr<Nx::CtControl> m_pControl;
};

TEST_F(DebugPanelXvfb, PickModeSelectsTheCubeUnderThePointerAndWritesWhereItIs)
{
    Nx::CtScene& scene = *m_pScene;
    ASSERT_TRUE(scene.Load("scene/game"));
    Nx::DebugCamera* pCamera = scene.GetCamera();
    ASSERT_NE(nullptr, pCamera);
    GameObject* pCube = scene.AddObject(7, Nx::OBJECT_GAME);
    ASSERT_NE(nullptr, pCube);
    ASSERT_TRUE(pCube->SetRes("scene/cube"));
    // Up and to the left: clear of the panel's windows.
    pCube->SetPosition(-2.0f, 0, 2.5f);
    pCube->SetScale(0.6f);
    Make();

    // F3 shows the object window; its check box turns pick mode on.
    Press(61, Vector2i(790, 10));
    CtDebugPanel& panel = *static_cast<CtDebugPanel*>(m_pControl->GetPanel());
    Frames(15, pCamera);
    Nx::UIWindow* pWindow = panel.GetWindow(CtDebugPanel::WINDOW_OBJECT);
    ASSERT_NE(nullptr, pWindow);
    EXPECT_FLOAT_EQ(1.0f, pWindow->mRegion.mComputedAlpha);
    EXPECT_FALSE(panel.IsPickMode());
    Nx::UICheckbox* pBox = m_ui.FindCheckbox(pWindow, "Pick_Checkbox");
    ASSERT_NE(nullptr, pBox);
    float l, t, w, h;
    pBox->GetRect(l, t, w, h);
    Press(240, Vector2i(int16_t(l + w / 2), int16_t(t + h / 2)));
    ASSERT_TRUE(panel.IsPickMode());
    Nx::UILabel* pLabel = m_ui.FindLabel(pWindow, "Object_Postion_Label");
    ASSERT_NE(nullptr, pLabel);

    // A frame drawn and read back before it is presented.
    Frames(2, pCamera);
    m_clock.AdvanceNanoseconds(16000000);
    ASSERT_TRUE(m_pCore->Update());
    m_pCore->BeginFrame();
    m_pCore->SetCamera(pCamera);
    m_pCore->Clear(nullptr);
    EXPECT_GT(m_pCore->Render(nullptr, false), 0u);

    const Vector2i cube = m_gl.ConvertTo2D(Vector3f(-2.0f, 0, 2.5f));
    ASSERT_EQ(nullptr, m_ui.m_root.HitTest(cube)) << "the cube lies clear of the windows";
    Vector2i at = cube;
    m_pCore->OnKey(&at, 240, true);
    EXPECT_EQ(pCube, panel.GetSelected());
    EXPECT_EQ("7", std::string(panel.GetInput(CtDebugPanel::OBJECT_ID)->GetText().c_str()));
    int x = 0, y = 0;
    Vector3f world, onScene;
    const std::string sLabel = pLabel->GetText().c_str();
    ASSERT_TRUE(ReadLabel(sLabel, x, y, world, onScene)) << sLabel;
    EXPECT_EQ(cube.x, x);
    EXPECT_EQ(cube.y, y);
    // The depth buffer's point lies on the cube's near face; the scene's
    // point at that height is the same point of the view ray.
    EXPECT_NEAR(-2.0f, world.x, 0.5f);
    EXPECT_NEAR(2.5f, world.z, 0.5f);
    EXPECT_LT(world.y, 0.0f);
    EXPECT_GT(world.y, -1.0f);
    EXPECT_NEAR(world.z, onScene.z, 0.01f);
    EXPECT_NEAR(world.x, onScene.x, 0.05f);
    EXPECT_NEAR(world.y, onScene.y, 0.05f);

    // Empty space: no object, and the label is still written.
    Vector2i empty(WIDTH - 20, 20);
    ASSERT_EQ(nullptr, m_ui.m_root.HitTest(empty));
    m_pCore->OnKey(&empty, 240, true);
    EXPECT_EQ(nullptr, panel.GetSelected());
    EXPECT_EQ("no object selected ", std::string(panel.GetInput(CtDebugPanel::OBJECT_ID)->GetText().c_str()));
    const std::string sEmpty = pLabel->GetText().c_str();
    ASSERT_TRUE(ReadLabel(sEmpty, x, y, world, onScene)) << sEmpty;
    EXPECT_EQ(WIDTH - 20, x);
    EXPECT_EQ(20, y);
    m_pCore->EndFrame();
}
} // namespace
