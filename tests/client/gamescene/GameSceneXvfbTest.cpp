// The install's game scene drawn for real (Mesa's software renderer under
// Xvfb) with its own camera: a game object's cube, turned about two axes,
// is picked through the depth buffer under its pixels; the background and
// the document's board (an engine object not named by a number) are not;
// and a window point taken into the scene at a height lands where the
// frame drew that point. Without a display these skip (under CI: fail).
#include "ClientXvfb.h"

#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"

#include "scene/NxCamera.h"
#include "scene/NxModelInstance.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Nx::Vector2i;
using Nx::Vector3f;

class GameSceneXvfb : public ClientXvfbTest::ClientXvfb
{
protected:
    GameSceneXvfb()
    {
        m_iWidth = WIDTH;
        m_iHeight = HEIGHT;
    }
    void SetUp() override
    {
        ClientXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pScene.reset(new Nx::CtScene(&Core(), &Graphics(), &Window()));
        m_kReports.Clear();
    }
    void BeforeRelease() override { m_pScene.reset(); }
    int Brightness(const Vector2i& p)
    {
        uint8_t au[4] = {};
        Nx::gl.glReadPixels(p.x, HEIGHT - 1 - p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return au[0] + au[1] + au[2];
    }

    static constexpr int WIDTH = 640, HEIGHT = 480;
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

    Frames(3, pCamera);
    // A frame read back before it is presented.
    OpenFrame(pCamera);
    EXPECT_GT(RenderedInFrame(), 0u);

    const Vector2i cube = Graphics().ConvertTo2D(Vector3f(-1.5f, 0, 0));
    const Vector2i board = Graphics().ConvertTo2D(Vector3f(2.0f, 0, 0));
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
        const Vector3f back = scene.ConvertTo3D(Graphics().ConvertTo2D(w), w.z);
        const float fPixel = 2.0f * (w.y + 8.0f) / HEIGHT;
        EXPECT_NEAR(w.x, back.x, fPixel) << w.x << "," << w.y << "," << w.z;
        EXPECT_NEAR(w.y, back.y, 20 * fPixel) << w.x << "," << w.y << "," << w.z;
        EXPECT_NEAR(w.z, back.z, 1e-4f);
    }
    CloseFrame();
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
}
} // namespace
