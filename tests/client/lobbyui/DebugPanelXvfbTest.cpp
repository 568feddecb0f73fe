// The debug panel's picking in a real window (Mesa's software renderer
// under Xvfb): the install's game scene with a game object's cube drawn
// through its camera, the object window shown by F3, pick mode switched on
// by clicking its check box, and mouse presses on the cube and on empty
// space handed to the engine core as the window hands them.
#include "ClientXvfb.h"
#include "ControlSupport.h"

#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"

#include "scene/NxCamera.h"
#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
using Nx::CtDebugPanel;
using Nx::Vector2i;
using Nx::Vector3f;

class DebugPanelXvfb : public ClientXvfbTest::ClientXvfb
{
protected:
    void SetUp() override
    {
        CtDebugPanel::ResetRunState();
        ClientXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pScene.reset(new Nx::CtScene(&Core(), &Graphics(), &Window()));
    }
    void BeforeRelease() override
    {
        m_pControl.reset();
        m_pScene.reset();
    }
    void TearDown() override
    {
        ClientXvfb::TearDown();
        CtDebugPanel::ResetRunState();
    }
    Nx::CtControl& Make()
    {
        m_client.bDebug = true;
        m_client.pScene = m_pScene.get();
        Nx::CtControl::Engine kEngine;
        kEngine.pCore = &Core();
        kEngine.pUI = m_pUI.get();
        kEngine.pWindow = &Window();
        kEngine.pGraphics = &Graphics();
        m_pControl.reset(new Nx::CtControl(kEngine, m_client.Bind()));
        return *m_pControl;
    }
    void Press(uint16_t uKey, const Vector2i& at) { Click(at, uKey); }
    // The label's eight numbers: the pixel, the world point under it and the
    // point taken into the scene at its height.
    bool ReadLabel(const std::string& sLabel, int& x, int& y, Vector3f& w, Vector3f& c)
    {
        return std::sscanf(sLabel.c_str(), "2D:[%d,%d]->3D:[%f, %f, %f] (%f, %f, %f)", &x, &y, &w.x, &w.y,
                           &w.z, &c.x, &c.y, &c.z) == 8;
    }

    static constexpr int WIDTH = 800, HEIGHT = 600;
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
    Nx::UICheckbox* pBox = UI().FindCheckbox(pWindow, "Pick_Checkbox");
    ASSERT_NE(nullptr, pBox);
    float l, t, w, h;
    pBox->GetRect(l, t, w, h);
    Press(240, Vector2i(int16_t(l + w / 2), int16_t(t + h / 2)));
    ASSERT_TRUE(panel.IsPickMode());
    Nx::UILabel* pLabel = UI().FindLabel(pWindow, "Object_Postion_Label");
    ASSERT_NE(nullptr, pLabel);

    // A frame drawn and read back before it is presented.
    Frames(2, pCamera);
    OpenFrame(pCamera);
    EXPECT_GT(RenderedInFrame(), 0u);

    const Vector2i cube = Graphics().ConvertTo2D(Vector3f(-2.0f, 0, 2.5f));
    ASSERT_EQ(nullptr, UI().HitTest(cube)) << "the cube lies clear of the windows";
    Vector2i at = cube;
    Core().OnKey(&at, 240, true);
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
    ASSERT_EQ(nullptr, UI().HitTest(empty));
    Core().OnKey(&empty, 240, true);
    EXPECT_EQ(nullptr, panel.GetSelected());
    EXPECT_EQ("no object selected ", std::string(panel.GetInput(CtDebugPanel::OBJECT_ID)->GetText().c_str()));
    const std::string sEmpty = pLabel->GetText().c_str();
    ASSERT_TRUE(ReadLabel(sEmpty, x, y, world, onScene)) << sEmpty;
    EXPECT_EQ(WIDTH - 20, x);
    EXPECT_EQ(20, y);
    CloseFrame();
}
} // namespace
