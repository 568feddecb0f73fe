// The debug panel over the install's layout and sample game scene: a real
// engine core on the recording OpenGL table, a real UI root that the core
// routes input to first, real windows, inputs, buttons and check boxes, a
// window and audio that record their changes, and a hand-driven clock.
// Buttons are pressed and check boxes clicked as the window hands the
// mouse to the core.
#include "ControlSupport.h"

#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"

#include "Utility/TUtLog.h"
#include "basic/NxPlatform.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"
#include "platform/Clock.h"
#include "render/NxIMaterial.h"
#include "scene/NxCamera.h"
#include "scene/NxLight.h"
#include "scene/NxModel.h"
#include "scene/NxModelInstance.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ClientTest::ControlClient;
using ClientTest::Heard;
using ClientTest::Key;
using Nx::CtDebugPanel;
using Nx::Vector2i;
using Nx::Vector3f;
// Short name for the panel, so its windows, inputs and static queries read as P::WINDOW_CAMERA,
// P::CAMERA_SCALE or P::IsShown below.
typedef CtDebugPanel P;

// Formats three components with %f and two spaces between, the form the camera window writes.
// Rotation and dolly expectations are built with it rather than typed out: a position of (0, -8,
// 0) gives "0.000000  -8.000000  0.000000".
std::string Spaced(const Vector3f& v)
{
    char ac[128];
    std::snprintf(ac, sizeof ac, "%f  %f  %f", double(v.x), double(v.y), double(v.z));
    return ac;
}

class DebugPanel : public testing::Test
{
protected:
    // Members are built in declaration order, so m_clock exists before m_source takes it. The
    // links are made in m_view before the working folder enters it, so the relative paths
    // "scene/game" and the layout under "ui" resolve there.
    DebugPanel() : m_source(m_clock)
    {
        // The layout is the install's lobby folder's, the scene the install's:
        // a folder of links to both.
        EXPECT_EQ(0, symlink(DV_INSTALL_DIR "/scene", (m_view / "scene").c_str()));
        EXPECT_EQ(0, symlink(DV_INSTALL_DIR "/lobby/ui", (m_view / "ui").c_str()));
        m_pWorking.reset(new dvtest::WorkingFolder(m_view.Path()));
        EXPECT_TRUE(m_pWorking->Entered());
        // Restarts the engine clock and reads it once, so the frames stepped by Run are timed from
        // this test's manual clock.
        Nx::ResetClock();
        Nx::UpdateClock();
        Nx::ResetCapabilitiesForTests();
        EXPECT_TRUE(m_gl.Initialize());
        // The panel's shown flags are static and outlive a panel, as the script-state test shows.
        // They are cleared here and in the destructor so no test starts with a window already
        // shown.
        CtDebugPanel::ResetRunState();
        Heard().clear();
        // The core takes the window, the graphics, the audio and the UI root. The root is sized to
        // 800x600 after this, so layouts and hit tests use that size and points such as (790, 590)
        // fall inside it.
        m_pCore.reset(new Nx::Core(&m_window, &m_gl, &m_audio, &m_ui.m_root));
        const Vector2i size(800, 600);
        m_ui.m_root.OnResize(&size);
        m_pScene.reset(new Nx::CtScene(m_pCore.get(), &m_gl, &m_window));
        m_client.bDebug = true;
    }
    // Teardown runs in reverse order of use: the control, which holds the core, UI and scene, goes
    // first, then the scene, the root's areas and the core. The static state is cleared last and
    // the working folder is left.
    ~DebugPanel() override
    {
        m_pControl.reset();
        m_pScene.reset();
        m_ui.m_root.Clear();
        m_pCore.reset();
        CtDebugPanel::ResetRunState();
        m_pWorking.reset();
        Nx::ResetCapabilitiesForTests();
    }

    // Builds the control over this fixture's engine objects and the client's bound hooks. A second
    // call replaces the first control, so a reference from an earlier call must not be used after
    // it.
    Nx::CtControl& Make()
    {
        Nx::CtControl::Engine kEngine;
        kEngine.pCore = m_pCore.get();
        kEngine.pUI = &m_ui;
        kEngine.pWindow = &m_window;
        kEngine.pGraphics = &m_gl;
        kEngine.pAudio = &m_audio;
        m_pControl.reset(new Nx::CtControl(kEngine, m_client.Bind()));
        return *m_pControl;
    }
    // The cast takes the control's panel to be the debug panel; every test sets m_client.bDebug in
    // the constructor before Make.
    CtDebugPanel& Panel() { return *static_cast<CtDebugPanel*>(m_pControl->GetPanel()); }
    // The sample scene, as the scene the control is given.
    Nx::CtScene& SampleScene()
    {
        // The scene is read through the "scene" link. Tests may call this after Make, as the light
        // test does, and the panel still uses the scene on the next action, so m_client.pScene is
        // read when a window acts, not when the control is made.
        EXPECT_TRUE(m_pScene->Load("scene/game"));
        m_client.pScene = m_pScene.get();
        return *m_pScene;
    }
    // Frames of 10 ms up to the seconds given: the scene, its moves and the UI.
    void Run(double dSeconds)
    {
        // Steps the clock 10 ms and updates the core once per step. The 1e-9 margin keeps rounding
        // in the summed steps from adding a frame: Run(0.2) is 20 frames and Run(0.05) is five. An
        // ASSERT here ends only this helper, not the calling test.
        for (double d = 0; d < dSeconds - 1e-9; d += 0.01)
        {
            m_clock.AdvanceNanoseconds(10000000);
            ASSERT_TRUE(m_pCore->Update());
        }
    }
    // A key press carries a mouse position; (790, 590) is near the lower-right corner of the
    // 800x600 root and shows up in what the listener hears, as "key,790,590,59,true".
    void Press(uint16_t uKey) { Key(*m_pCore, uKey, true, 790, 590); }
    // Shows a window and lets its fade end.
    void Show(uint16_t uKey)
    {
        // 0.2 s is longer than the 0.15 s fade the F1 test measures, so the window is fully shown
        // before anything is clicked.
        Press(uKey);
        Run(0.2);
    }
    std::string Text(P::Input eInput)
    {
        Nx::UITextLine* pLine = Panel().GetInput(eInput);
        // "(none)" marks an input the layout lacks, so it cannot be mistaken for any text the
        // panel writes, including the empty string.
        return pLine ? pLine->GetText().c_str() : "(none)";
    }
    void Type(P::Input eInput, const char* pcText)
    {
        Nx::UITextLine* pLine = Panel().GetInput(eInput);
        ASSERT_NE(nullptr, pLine) << P::InputName(eInput);
        // Sets the text straight into the line, with no key events, so only the button press that
        // follows reaches the panel.
        pLine->SetText(Nx::String(pcText));
    }
    // A left click in the middle of a widget of the window, through the core.
    void Click(P::Window eWindow, const char* pcName)
    {
        Nx::UIWindow* pWindow = Panel().GetWindow(eWindow);
        ASSERT_NE(nullptr, pWindow);
        // The true argument searches below nested areas as well as direct children.
        Nx::UIArea* pArea = pWindow->FindChild(Nx::String(pcName), true);
        ASSERT_NE(nullptr, pArea) << pcName;
        float l, t, w, h;
        pArea->GetRect(l, t, w, h);
        ASSERT_GT(w, 0) << pcName;
        // The centre is cut to whole pixels: a widget at l=110, t=10, w=40, h=20 is clicked at
        // (130, 20).
        const int16_t x = int16_t(l + w / 2), y = int16_t(t + h / 2);
        // Checks that the point really hits this widget and no other area drawn over it, so a
        // failed press cannot be blamed on a missed click.
        ASSERT_EQ(pArea, m_ui.m_root.HitTest(Vector2i(x, y))) << pcName;
        // Code 240 is sent down and then up, the left click of the comment above, both at the
        // widget's centre.
        Key(*m_pCore, 240, true, x, y);
        Key(*m_pCore, 240, false, x, y);
    }
    void Go(P::Window eWindow, P::Input eInput, const char* pcText, const char* pcButton)
    {
        // The panel reads an input only when its button is pressed, so the text has to be in place
        // before the click.
        Type(eInput, pcText);
        Click(eWindow, pcButton);
    }
    // The working folder: links to the install's scenes and lobby UI.
    dvtest::ScratchFolder m_view{"debugpanelview"};

    // A second, empty scratch folder. Tests chdir into it when they need to lack the install's
    // files or to write their own.
    dvtest::ScratchFolder m_folder{"debugpanel"};
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    // m_source installs this clock as the clock source for the fixture's lifetime. Destruction
    // runs in reverse order, so m_source is gone before m_clock.
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    // Declared before m_gl, so it is built first and destroyed last around the graphics object.
    Nx::GlRecorder m_recorder;
    Nx::GLGraphics m_gl;
    ClientTest::StyleWindow m_window;
    // Records each layer change as text, "layer 0 0.2 over 0.25", in its calls vector, which the
    // dolly test compares.
    ClientTest::LayerAudio m_audio;
    ClientTest::Calls m_kCalls;
    // Takes m_kCalls, which is declared before it so it is built first.
    ClientTest::RootedUI m_ui{m_kCalls};
    std::unique_ptr<Nx::Core> m_pCore;
    std::unique_ptr<Nx::CtScene> m_pScene;
    // The test sets its bDebug, pScene and pEffects fields; the control sees them through Bind().
    ControlClient m_client;
    ClientTest::ControlScript m_script;
    std::unique_ptr<Nx::CtControl> m_pControl;
    FileReports m_kReports;
};

// Covers three windows: 6 camera buttons, 9 light buttons and 10 object buttons by their layout
// names, plus the two check boxes and the label.
TEST_F(DebugPanel, TheLayoutHoldsEveryWidgetOfTheThreeWindows)
{
    Make();
    ASSERT_TRUE(Panel().LoadLayout());
    for (int i = 0; i < P::WINDOW_COUNT; ++i)
        ASSERT_NE(nullptr, Panel().GetWindow(P::Window(i))) << i;
    for (int i = 0; i < P::INPUT_COUNT; ++i)
        EXPECT_NE(nullptr, Panel().GetInput(P::Input(i))) << P::InputName(P::Input(i));
    const char* const apcCamera[] = {"PositionGo", "RotationGo", "ScaleGo",
                                     "RangeGo",    "DollyGo",    "AnimTimeGo"};
    const char* const apcLight[] = {"AmbientGo",    "DiffuseGo", "SpecularGo", "RangeGo", "PowerGo",
                                    "BrightnessGo", "PostionGo", "RotationGo", "ScaleGo"};
    const char* const apcObject[] = {"IDGo",   "ModelGo", "TextureGo", "DiffuseGo", "SpecularGo",
                                     "GlowGo", "PosGo",   "RotGo",     "ScaleGo",   "AnimTimeGo"};
    for (const char* pc : apcCamera)
        EXPECT_NE(nullptr, m_ui.FindButton(Panel().GetWindow(P::WINDOW_CAMERA), pc)) << pc;
    for (const char* pc : apcLight)
        EXPECT_NE(nullptr, m_ui.FindButton(Panel().GetWindow(P::WINDOW_LIGHT), pc)) << pc;
    for (const char* pc : apcObject)
        EXPECT_NE(nullptr, m_ui.FindButton(Panel().GetWindow(P::WINDOW_OBJECT), pc)) << pc;
    EXPECT_NE(nullptr, m_ui.FindCheckbox(Panel().GetWindow(P::WINDOW_CAMERA), "Active_Checkbox"));
    EXPECT_NE(nullptr, m_ui.FindCheckbox(Panel().GetWindow(P::WINDOW_OBJECT), "Pick_Checkbox"));
    EXPECT_NE(nullptr, m_ui.FindLabel(Panel().GetWindow(P::WINDOW_OBJECT), "Object_Postion_Label"));
    // The move times come from the layout's texts.
    EXPECT_EQ(1.0f, Panel().GetCameraMoveTime());
    EXPECT_EQ(1.0f, Panel().GetObjectMoveTime());
    EXPECT_TRUE(m_kReports.All().empty());
}

TEST_F(DebugPanel, F1ShowsAndHidesTheCameraWindowWithoutAScene)
{
    Make();
    // Making the control does not read the layout; the first F9 or window key does.
    EXPECT_FALSE(Panel().IsLayoutLoaded());
    // F9 reads the layout; its windows start hidden.
    Press(67);
    ASSERT_TRUE(Panel().IsLayoutLoaded());
    // Two frames let the hidden windows' alpha settle at zero.
    Run(0.02);
    ASSERT_NE(nullptr, Panel().GetWindow(P::WINDOW_CAMERA));
    EXPECT_EQ(0.0f, Panel().GetWindow(P::WINDOW_CAMERA)->mRegion.mComputedAlpha);
    Press(59);
    Nx::UIWindow* pWindow = Panel().GetWindow(P::WINDOW_CAMERA);
    ASSERT_NE(nullptr, pWindow);
    EXPECT_TRUE(P::IsShown(P::WINDOW_CAMERA));
    // The alpha it is drawn with: fading in, whole after 0.15 s.
    Run(0.05);
    // 0.05 s into the 0.15 s fade, an alpha of about 0.33 lies between the two bounds.
    EXPECT_LT(pWindow->mRegion.mComputedAlpha, 0.5f);
    EXPECT_GT(pWindow->mRegion.mComputedAlpha, 0.2f);
    EXPECT_TRUE(pWindow->mAnimating);
    // 0.05 + 0.11 = 0.16 s, past the end of the fade.
    Run(0.11);
    EXPECT_FLOAT_EQ(1.0f, pWindow->mRegion.mComputedAlpha);
    EXPECT_FALSE(pWindow->mAnimating);
    for (P::Input e :
         {P::CAMERA_POSITION, P::CAMERA_ROTATION, P::CAMERA_SCALE, P::CAMERA_RANGE, P::CAMERA_DOLLY})
        EXPECT_EQ("no camera found", Text(e)) << P::InputName(e);
    // Without a scene the move time keeps its "1.0" form; with the sample scene the same field
    // reads "1.000".
    EXPECT_EQ("1.0", Text(P::CAMERA_ANIM_TIME));
    // The window came to the front of the root.
    EXPECT_EQ(pWindow, m_ui.m_root.GetAreaAt(m_ui.m_root.GetAreaCount() - 1));

    // F1 again toggles the window off and it fades back to zero.
    Press(59);
    EXPECT_FALSE(P::IsShown(P::WINDOW_CAMERA));
    Run(0.2);
    EXPECT_NEAR(0.0f, pWindow->mRegion.mComputedAlpha, 1e-6f);
    // Key releases do nothing.
    Key(*m_pCore, 59, false);
    EXPECT_FALSE(P::IsShown(P::WINDOW_CAMERA));
}

TEST_F(DebugPanel, TheCameraWindowDescribesTheScenesCamera)
{
    Nx::CtScene& scene = SampleScene();
    Make();
    Show(59);
    Nx::DebugCamera* pCamera = scene.GetCamera();
    ASSERT_NE(nullptr, pCamera);
    // The values come from the sample scene's camera. Rotation and dolly are compared through
    // Spaced, so they follow whatever the camera holds.
    EXPECT_EQ("0.000000  -8.000000  0.000000", Text(P::CAMERA_POSITION));
    EXPECT_EQ(Spaced(pCamera->GetRelativeRotation().ToEuler()), Text(P::CAMERA_ROTATION));
    EXPECT_EQ("1.000000", Text(P::CAMERA_SCALE));
    EXPECT_EQ("0.500000  100.000000  90.000000", Text(P::CAMERA_RANGE));
    EXPECT_EQ(Spaced(pCamera->GetDolly()), Text(P::CAMERA_DOLLY));
    EXPECT_EQ("1.000", Text(P::CAMERA_ANIM_TIME));
}

TEST_F(DebugPanel, TheLightWindowForBothLightsOneOrNone)
{
    // Without a scene all nine read the same.
    Make();
    // The light window's key. Without a scene all nine inputs, LIGHT_AMBIENT through LIGHT_SCALE,
    // which are contiguous in the enum, read the same.
    Show(60);
    for (int i = P::LIGHT_AMBIENT; i <= P::LIGHT_SCALE; ++i)
        EXPECT_EQ("no light found", Text(P::Input(i))) << P::InputName(P::Input(i));
    Press(60);

    Nx::CtScene& scene = SampleScene();
    Show(60);
    EXPECT_EQ("0.000000  0.000000  0.000000", Text(P::LIGHT_AMBIENT));
    EXPECT_EQ("1.000000  1.000000  1.000000", Text(P::LIGHT_DIFFUSE));
    EXPECT_EQ("20.000000", Text(P::LIGHT_RANGE));
    EXPECT_EQ("1.000000", Text(P::LIGHT_POWER));
    EXPECT_EQ("16.000000", Text(P::LIGHT_BRIGHTNESS));
    EXPECT_EQ("0.000000  -6.000000  3.000000", Text(P::LIGHT_POSITION));
    EXPECT_EQ("1.000000", Text(P::LIGHT_SCALE));
    Press(60);

    // Only the directional light: the point light's two fields say so.
    scene.GetPointLight()->SetName(Nx::String("elsewhere"));
    ASSERT_EQ(nullptr, scene.GetPointLight());
    Show(60);
    // With the point light gone the fields show the directional light's values, 0.3 for diffuse
    // and 1 for brightness.
    EXPECT_EQ("0.300000  0.300000  0.300000", Text(P::LIGHT_DIFFUSE));
    EXPECT_EQ("point light using only", Text(P::LIGHT_RANGE));
    EXPECT_EQ("point light using only", Text(P::LIGHT_POWER));
    EXPECT_EQ("1.000000", Text(P::LIGHT_BRIGHTNESS));
    Press(60);

    // Neither light.
    scene.GetDirectionalLight()->SetName(Nx::String("gone"));
    Show(60);
    for (int i = P::LIGHT_AMBIENT; i <= P::LIGHT_SCALE; ++i)
        EXPECT_EQ("no light found", Text(P::Input(i))) << P::InputName(P::Input(i));
}

TEST_F(DebugPanel, TheObjectWindowSelectsByIDAndDescribesTheObject)
{
    Nx::CtScene& scene = SampleScene();
    GameObject* pThree = scene.AddObject(3, Nx::OBJECT_GAME_NOMAL);
    GameObject* pFour = scene.AddObject(4, Nx::OBJECT_GAME_NOMAL);
    ASSERT_NE(nullptr, pThree);
    ASSERT_NE(nullptr, pFour);
    pThree->SetPosition(1.5f, -2.0f, 0.25f);
    pThree->SetScale(2.0f);
    ASSERT_TRUE(pFour->SetRes("scene/cube"));
    Make();
    ASSERT_TRUE(Panel().LoadLayout());
    // What an earlier use left in the fields is emptied, but the move time.
    for (int i = P::OBJECT_MODEL; i <= P::OBJECT_ANIM_TIME; ++i)
        Type(P::Input(i), "old");
    Show(61);
    EXPECT_EQ("no object selected ", Text(P::OBJECT_ID));
    for (int i = P::OBJECT_MODEL; i <= P::OBJECT_SCALE; ++i)
        EXPECT_EQ("", Text(P::Input(i))) << P::InputName(P::Input(i));
    EXPECT_EQ("old", Text(P::OBJECT_ANIM_TIME));

    // 3.9 selects object 3, which shows no model of its own.
    Go(P::WINDOW_OBJECT, P::OBJECT_ID, "3.9", "IDGo");
    ASSERT_EQ(pThree, Panel().GetSelected());
    EXPECT_EQ("3", Text(P::OBJECT_ID));
    EXPECT_EQ("no modle found", Text(P::OBJECT_MODEL));
    EXPECT_EQ("no texture found", Text(P::OBJECT_TEXTURE));
    EXPECT_EQ("no material found", Text(P::OBJECT_DIFFUSE));
    EXPECT_EQ("no material found", Text(P::OBJECT_SPECULAR));
    EXPECT_EQ("no material found", Text(P::OBJECT_GLOW));
    EXPECT_EQ("1.500000 -2.000000 0.250000", Text(P::OBJECT_POSITION));
    EXPECT_EQ("0.000000 0.000000 0.000000", Text(P::OBJECT_ROTATION));
    EXPECT_EQ("2.000000", Text(P::OBJECT_SCALE));

    // Object 4 shows its own copy of the cube and its material.
    Go(P::WINDOW_OBJECT, P::OBJECT_ID, "4", "IDGo");
    ASSERT_EQ(pFour, Panel().GetSelected());
    Nx::Model* pModel = pFour->GetObject().GetInstance()->GetModel();
    ASSERT_NE(nullptr, pModel);
    EXPECT_EQ(pModel->GetName().c_str(), Text(P::OBJECT_MODEL));
    Nx::IMaterial* pMaterial = pFour->GetObject().GetMaterial();
    ASSERT_NE(nullptr, pMaterial);
    char ac[128];
    std::snprintf(ac, sizeof ac, "%f", double(pMaterial->GetGlow()));
    EXPECT_EQ(ac, Text(P::OBJECT_GLOW));
    const std::string sDiffuse = Text(P::OBJECT_DIFFUSE);
    // Three spaces mean four numbers in the diffuse text.
    EXPECT_EQ(3, std::count(sDiffuse.begin(), sDiffuse.end(), ' ')) << sDiffuse;

    // Texts that give no 32-bit id select nothing; texts that are no number
    // change nothing.
    struct Case
    {
        const char* pcText;
        GameObject* pSelected;
    } aCases[] = {
        {"3", pThree},     {"4294967299", nullptr}, {"3", pThree},  {"-3000000000", nullptr},
        {"4.99", pFour},   {"abc", pFour},          {"", pFour},    {"nan", pFour},
        {"inf", pFour},    {"1e40", pFour},         {"7", nullptr}, {" 3 trailing", pThree},
        {"-0.5", nullptr},
    };
    for (const Case& c : aCases)
    {
        Go(P::WINDOW_OBJECT, P::OBJECT_ID, c.pcText, "IDGo");
        EXPECT_EQ(c.pSelected, Panel().GetSelected()) << c.pcText;
    }
    // An object that leaves the scene is no longer shown or changed.
    Go(P::WINDOW_OBJECT, P::OBJECT_ID, "3", "IDGo");
    // Removing the selected object clears the selection. The PosGo press after it has no object to
    // move.
    scene.RemoveObject(3);
    EXPECT_EQ(nullptr, Panel().GetSelected());
    Go(P::WINDOW_OBJECT, P::OBJECT_POSITION, "1 1 1", "PosGo");
}

TEST_F(DebugPanel, CameraButtonsFlyScaleAndSetTheDollyAndVolumes)
{
    Nx::CtScene& scene = SampleScene();
    Nx::DebugCamera* pCamera = scene.GetCamera();
    Make();
    Show(59);
    // Too few numbers, or none: nothing moves.
    for (const char* pcText : {"1 2", "", "x y z", "1 nan 2"})
    {
        Go(P::WINDOW_CAMERA, P::CAMERA_POSITION, pcText, "PositionGo");
        EXPECT_FALSE(pCamera->IsMoving()) << pcText;
        EXPECT_EQ(0.0f, pCamera->GetMovementTime()) << pcText;
    }
    // From here each flight takes 0.5 s, so 0.7 s of frames reaches the target.
    Go(P::WINDOW_CAMERA, P::CAMERA_ANIM_TIME, "0.5", "AnimTimeGo");
    EXPECT_EQ(0.5f, Panel().GetCameraMoveTime());
    Go(P::WINDOW_CAMERA, P::CAMERA_POSITION, "1 2 3", "PositionGo");
    EXPECT_GT(pCamera->GetMovementTime(), 0.0f);
    Run(0.7);
    EXPECT_NEAR(1.0f, pCamera->GetRelativePosition().x, 1e-4f);
    EXPECT_NEAR(2.0f, pCamera->GetRelativePosition().y, 1e-4f);
    EXPECT_NEAR(3.0f, pCamera->GetRelativePosition().z, 1e-4f);

    // A new position drops the flight still queued: it is reached in one move time.
    Go(P::WINDOW_CAMERA, P::CAMERA_POSITION, "9 9 9", "PositionGo");
    Go(P::WINDOW_CAMERA, P::CAMERA_POSITION, "4 5 6", "PositionGo");
    Run(0.6);
    EXPECT_NEAR(5.0f, pCamera->GetRelativePosition().y, 1e-4f);
    EXPECT_FALSE(pCamera->IsMoving());
    Go(P::WINDOW_CAMERA, P::CAMERA_SCALE, "2.5", "ScaleGo");
    EXPECT_EQ(2.5f, pCamera->GetRelativeScale());
    Go(P::WINDOW_CAMERA, P::CAMERA_RANGE, "1 50 60", "RangeGo");
    EXPECT_EQ(Vector3f(1, 50, 60), pCamera->GetRange());
    // Two numbers leave the range at its last three-number value.
    Go(P::WINDOW_CAMERA, P::CAMERA_RANGE, "1 50", "RangeGo");
    EXPECT_EQ(Vector3f(1, 50, 60), pCamera->GetRange());

    // The doubled spaces still parse as three numbers. Each number becomes one audio layer change
    // over 0.25 s, in order, and the camera's dolly takes the same values.
    Go(P::WINDOW_CAMERA, P::CAMERA_DOLLY, "0.2  0.4  0.6", "DollyGo");
    EXPECT_EQ(
        (std::vector<std::string>{"layer 0 0.2 over 0.25", "layer 1 0.4 over 0.25", "layer 2 0.6 over 0.25"}),
        m_audio.calls);
    EXPECT_EQ(Vector3f(0.2f, 0.4f, 0.6f), pCamera->GetDolly());
    // Two numbers: no new layer change, so the count stays at 3.
    Go(P::WINDOW_CAMERA, P::CAMERA_DOLLY, "0.9 0.9", "DollyGo");
    EXPECT_EQ(3u, m_audio.calls.size());

    // A press that misses the button, or the other buttons, do nothing.
    m_audio.calls.clear();
    Type(P::CAMERA_DOLLY, "1 1 1");
    // A press with code 241 at (300, 20) and a click on another button: neither applies the dolly
    // text typed before them.
    Key(*m_pCore, 241, true, 300, 20);
    Click(P::WINDOW_CAMERA, "RotationGo");
    EXPECT_TRUE(m_audio.calls.empty());
}

TEST_F(DebugPanel, TheActiveBoxHandsTheMouseToTheCameraAndBack)
{
    Nx::CtScene& scene = SampleScene();
    Nx::DebugCamera* pCamera = scene.GetCamera();
    Nx::CtControl& control = Make();
    // The control listeners script gives the control a script state whose listener records what it
    // hears in Heard().
    ASSERT_TRUE(m_script.Run(ClientTest::kControlListeners));
    control.SetScriptState(m_script.State());
    Show(59);
    // Checking the box gives mouse input to the scene's camera. The wheel then changes its dolly
    // velocity and the listener hears nothing.
    Click(P::WINDOW_CAMERA, "Active_Checkbox");
    EXPECT_EQ(pCamera, control.GetSteeredCamera());
    Heard().clear();
    const float fBefore = pCamera->GetDollyVelocity();
    ClientTest::Wheel(*m_pCore, 790, 590, 1.0f);
    ClientTest::Move(*m_pCore, 790, 590, 3, 4);
    EXPECT_NE(fBefore, pCamera->GetDollyVelocity()) << "the camera zooms";
    EXPECT_TRUE(Heard().empty());
    // Unchecked: the control has them again.
    Click(P::WINDOW_CAMERA, "Active_Checkbox");
    EXPECT_EQ(nullptr, control.GetSteeredCamera());
    ClientTest::Wheel(*m_pCore, 790, 590, 1.0f);
    EXPECT_EQ((std::vector<std::string>{"scroll,790,590,1"}), Heard());
}

TEST_F(DebugPanel, LightButtonsChangeBothLights)
{
    Nx::CtScene& scene = SampleScene();
    Nx::PointLight* pPoint = scene.GetPointLight();
    Nx::DirectionalLight* pDirectional = scene.GetDirectionalLight();
    Make();
    Show(60);
    // The ambient text changes both lights, as the green components show.
    Go(P::WINDOW_LIGHT, P::LIGHT_AMBIENT, "0.1 0.2 0.3", "AmbientGo");
    EXPECT_EQ(0.2f, pPoint->GetAmbient().g);
    EXPECT_EQ(0.2f, pDirectional->GetAmbient().g);
    // Too few numbers: the specular keeps the red value of 1.0 it had.
    Go(P::WINDOW_LIGHT, P::LIGHT_SPECULAR, "0.5 0.5", "SpecularGo");
    EXPECT_EQ(1.0f, pPoint->GetSpecular().r);
    Go(P::WINDOW_LIGHT, P::LIGHT_RANGE, "7", "RangeGo");
    EXPECT_EQ(7.0f, pPoint->GetRange());
    Go(P::WINDOW_LIGHT, P::LIGHT_POWER, "0.5", "PowerGo");
    // The power stays at 1.0 after "0.5".
    EXPECT_EQ(1.0f, pPoint->GetPower());
    Go(P::WINDOW_LIGHT, P::LIGHT_BRIGHTNESS, "3", "BrightnessGo");
    EXPECT_EQ(3.0f, pPoint->GetBrightness());
    EXPECT_EQ(3.0f, pDirectional->GetBrightness());
    Go(P::WINDOW_LIGHT, P::LIGHT_POSITION, "4 5 6", "PostionGo");
    EXPECT_EQ(Vector3f(4, 5, 6), pPoint->GetRelativePosition());
    EXPECT_EQ(Vector3f(4, 5, 6), pDirectional->GetRelativePosition());
    // A position change sets both lights and marks the directional one dirty.
    EXPECT_TRUE(pDirectional->IsDirty());
    Go(P::WINDOW_LIGHT, P::LIGHT_SCALE, "0.5", "ScaleGo");
    EXPECT_EQ(0.5f, pPoint->GetRelativeScale());
    // With the point light gone the other still changes.
    pPoint->SetName(Nx::String("gone"));
    Go(P::WINDOW_LIGHT, P::LIGHT_AMBIENT, "0.7 0.7 0.7", "AmbientGo");
    EXPECT_EQ(0.7f, pDirectional->GetAmbient().r);
    // With the point light renamed only the directional light changes; the point light keeps 0.1
    // from the first ambient press.
    EXPECT_EQ(0.1f, pPoint->GetAmbient().r);
}

// The effect system of a region, over the core's scene, with a bank in
// which the panel's effect stays on for two seconds (so each play takes an
// effect of its own).
struct Effects
{
    // The bank is written as bank.cs in the current folder and then loaded by its base name. It
    // holds one effect whose ActiveTime is 2000, so effects from one press still count when the
    // next check runs.
    explicit Effects(Nx::Core& rCore) : log(TUtString("editortest")), system(nullptr, rCore.GetScene(), &log)
    {
        log.SetFileOutput(false, true);
        log.SetConsoleOutput(false);
        Nx::TreeNode root;
        root.Name() = "Bank";
        Nx::TreeNode* pEffect = root.AddChild("Sfx");
        pEffect->Value().SetString("sfx_win_Straight");
        pEffect->AddChild("ActiveTime")->Value().SetUInt(2000);
        EXPECT_TRUE(root.SaveByExtension("bank.cs"));
        EXPECT_TRUE(system.LoadBank("bank"));
    }
    // Where the effects are that play at a point.
    std::vector<std::string> Points() const
    {
        std::vector<std::string> v;
        // Skips effects whose parent is named "5", the object the test adds under ID 5, leaving
        // those placed at points. Coordinates are cut to whole numbers.
        if (const Nx::CtSfxSystem::EffectList* pList = system.GetEffects("sfx_win_Straight"))
            for (Nx::CtSfx* p : *pList)
                if (p->GetParent() == nullptr || p->GetParent()->GetName() != Nx::String("5"))
                {
                    const Vector3f& at = p->GetAbsolutePosition();
                    v.push_back(std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
                                std::to_string(int(at.z)));
                }
        return v;
    }
    size_t Count() const
    {
        // Every effect of that name, the one on the object included; zero when none has played.
        const Nx::CtSfxSystem::EffectList* pList = system.GetEffects("sfx_win_Straight");
        return pList ? pList->size() : 0;
    }
    TUtLog log;
    Nx::CtSfxSystem system;
};

TEST_F(DebugPanel, ObjectButtonsMoveTheSelectionAndPlayTheRegionsEffect)
{
    // The bank is written beside links to the install's scene and layout.
    ASSERT_EQ(0, chdir(m_folder.Path().c_str()));
    ASSERT_EQ(0, symlink(DV_INSTALL_DIR "/scene", "scene"));
    ASSERT_EQ(0, symlink(DV_INSTALL_DIR "/lobby/ui", "ui"));
    Nx::CtScene& scene = SampleScene();
    GameObject* pObject = scene.AddObject(5, Nx::OBJECT_GAME_NOMAL);
    ASSERT_TRUE(pObject->SetRes("scene/cube"));
    Effects effects(*m_pCore);
    Make();
    Show(61);
    // Nothing selected: nothing moves and nothing plays.
    m_client.pEffects = &effects.system;
    Go(P::WINDOW_OBJECT, P::OBJECT_POSITION, "1 2 3", "PosGo");
    EXPECT_FALSE(pObject->IsAnimated());
    EXPECT_EQ(0u, effects.Count());

    Go(P::WINDOW_OBJECT, P::OBJECT_ID, "5", "IDGo");
    Go(P::WINDOW_OBJECT, P::OBJECT_ANIM_TIME, "0.5", "AnimTimeGo");
    EXPECT_EQ(0.5f, Panel().GetObjectMoveTime());
    // Without the region's effect system the object still moves.
    m_client.pEffects = nullptr;
    Go(P::WINDOW_OBJECT, P::OBJECT_POSITION, "1 2 3", "PosGo");
    EXPECT_TRUE(pObject->IsAnimated());
    Run(0.6);
    float x, y, z;
    pObject->GetPosition(x, y, z);
    EXPECT_NEAR(2.0f, y, 1e-4f);
    // With it, the effect plays on the object and at four points.
    m_client.pEffects = &effects.system;
    Go(P::WINDOW_OBJECT, P::OBJECT_POSITION, "0 0 0", "PosGo");
    // One effect on the object plus one at each of the four points gives 5.
    EXPECT_EQ(5u, effects.Count());
    EXPECT_EQ((std::vector<std::string>{"0,0,0", "50,0,0", "-100,0,0", "0,-50,0"}), effects.Points());
    // Two numbers neither move the object nor play the effect, so the count stays at 5.
    Go(P::WINDOW_OBJECT, P::OBJECT_POSITION, "0 0", "PosGo");
    EXPECT_EQ(5u, effects.Count());
    Run(0.6);

    Go(P::WINDOW_OBJECT, P::OBJECT_SCALE, "3", "ScaleGo");
    EXPECT_TRUE(pObject->IsAnimated());
    Run(0.6);
    EXPECT_NEAR(3.0f, pObject->GetScale(), 1e-4f);
    Go(P::WINDOW_OBJECT, P::OBJECT_ROTATION, "0 0 1", "RotGo");
    Run(0.6);
    pObject->GetRotation(x, y, z);
    EXPECT_NEAR(1.0f, z, 1e-3f);

    // Four numbers set the colour. Three numbers are refused and green stays 0.25.
    Go(P::WINDOW_OBJECT, P::OBJECT_DIFFUSE, "0.5 0.25 1 1", "DiffuseGo");
    float r, g, b, a;
    pObject->GetColor(r, g, b, a);
    EXPECT_EQ(0.25f, g);
    Go(P::WINDOW_OBJECT, P::OBJECT_DIFFUSE, "0.1 0.1 0.1", "DiffuseGo");
    pObject->GetColor(r, g, b, a);
    EXPECT_EQ(0.25f, g);
    Go(P::WINDOW_OBJECT, P::OBJECT_SPECULAR, "0.1 0.2 0.3 0.4", "SpecularGo");
    EXPECT_EQ(0.3f, pObject->GetObject().GetMaterial()->GetSpecular().b);
    Go(P::WINDOW_OBJECT, P::OBJECT_GLOW, "0.75", "GlowGo");
    EXPECT_EQ(0.75f, pObject->GetObject().GetMaterial()->GetGlow());
}

TEST_F(DebugPanel, PickingOverEmptySpaceWritesTheLabel)
{
    Nx::CtScene& scene = SampleScene();
    scene.AddObject(2, Nx::OBJECT_GAME_NOMAL);
    Make();
    Show(61);
    // Pick mode off: a mouse button picks nothing.
    Key(*m_pCore, 240, true, 600, 500);
    Nx::UILabel* pLabel = m_ui.FindLabel(nullptr, "Object_Postion_Label");
    ASSERT_NE(nullptr, pLabel);
    EXPECT_STREQ("", pLabel->GetText().c_str());
    Click(P::WINDOW_OBJECT, "Pick_Checkbox");
    EXPECT_TRUE(Panel().IsPickMode());
    Go(P::WINDOW_OBJECT, P::OBJECT_ID, "2", "IDGo");
    ASSERT_NE(nullptr, Panel().GetSelected());
    // The recorded frame has no depth: the pixel shows no object.
    Key(*m_pCore, 241, true, 600, 500);
    EXPECT_EQ(nullptr, Panel().GetSelected());
    EXPECT_EQ("no object selected ", Text(P::OBJECT_ID));
    const std::string sLabel = pLabel->GetText().c_str();
    EXPECT_EQ(0u, sLabel.find("2D:[600,500]->3D:[")) << sLabel;
    // F3 hides the window and ends pick mode; shown again it follows the box.
    Press(61);
    EXPECT_FALSE(Panel().IsPickMode());
    Show(61);
    EXPECT_TRUE(Panel().IsPickMode());
    EXPECT_EQ("", std::string(pLabel->GetText().c_str()));
}

TEST_F(DebugPanel, ANewScriptStateMakesTheNextActionReadTheLayoutAgain)
{
    Nx::CtControl& control = Make();
    Show(59);
    ASSERT_TRUE(Panel().IsLayoutLoaded());
    ASSERT_TRUE(m_script.Run(ClientTest::kControlListeners));
    // A new script state drops the panel's layout and windows.
    EXPECT_TRUE(control.SetScriptState(m_script.State()));
    EXPECT_FALSE(Panel().IsLayoutLoaded());
    EXPECT_EQ(nullptr, Panel().GetWindow(P::WINDOW_CAMERA));
    // The stage's UI went: the next F1 reads the layout into it again. The
    // shown flag lasts, so this F1 hides.
    m_ui.m_root.Clear();
    Press(59);
    ASSERT_TRUE(Panel().IsLayoutLoaded());
    ASSERT_NE(nullptr, Panel().GetWindow(P::WINDOW_CAMERA));
    EXPECT_FALSE(P::IsShown(P::WINDOW_CAMERA));
    Press(59);
    EXPECT_TRUE(P::IsShown(P::WINDOW_CAMERA));
    EXPECT_EQ("no camera found", Text(P::CAMERA_POSITION));
    // F9 reads it again without doubling the windows.
    const uint32_t uAreas = m_ui.m_root.GetAreaCount();
    // F9 reads the layout again into the same widgets, so the area count does not change.
    Press(67);
    EXPECT_TRUE(Panel().IsLayoutLoaded());
    EXPECT_EQ(uAreas, m_ui.m_root.GetAreaCount());
}

TEST_F(DebugPanel, ALayoutThatCannotBeReadLeavesThePanelWithoutWindows)
{
    // m_folder has no ui folder, so the layout read fails with one report.
    ASSERT_EQ(0, chdir(m_folder.Path().c_str()));
    Nx::CtControl& control = Make();
    ASSERT_TRUE(m_script.Run(ClientTest::kControlListeners));
    control.SetScriptState(m_script.State());
    m_kReports.Clear();
    Press(59);
    EXPECT_EQ(1u, m_kReports.Count());
    EXPECT_FALSE(Panel().IsLayoutLoaded());
    EXPECT_FALSE(P::IsShown(P::WINDOW_CAMERA));
    EXPECT_EQ(0u, m_ui.m_root.GetAreaCount());
    // The listener still hears every key.
    EXPECT_EQ((std::vector<std::string>{"key,790,590,59,true"}), Heard());
    // Picking and the buttons have nothing to act on.
    Key(*m_pCore, 240, true, 10, 10);
}

TEST_F(DebugPanel, ALayoutLackingWidgetsDisablesOnlyThoseFields)
{
    ASSERT_EQ(0, chdir(m_folder.Path().c_str()));
    ASSERT_EQ(0, mkdir("ui", 0755));
    ASSERT_EQ(0, mkdir("ui/layout", 0755));
    ASSERT_EQ(0, symlink((std::string(DV_INSTALL_DIR) + "/scene").c_str(), "scene"));
    // The layout is written under the file name the panel reads. It holds only the camera window,
    // with a Camera_Scale input, a ScaleGo button and Camera_Position as a label.
    std::ofstream("ui/layout/deug_infor.cs")
        << "//NxA\nRoot\n{\n\tLayout\n\t{\n\t\tWindow = \"Camera_Setting_Window\"\n\t\t{\n"
           "\t\t\tLeft = 0 10\n\t\t\tTop = 0 10\n\t\t\tRight = 0 300\n\t\t\tBottom = 0 100\n"
           "\t\t\tInput = \"Camera_Scale\"\n\t\t\t{\n\t\t\t\tLeft = 0 0\n\t\t\t\tTop = 0 0\n"
           "\t\t\t\tRight = 0 100\n\t\t\t\tBottom = 0 20\n\t\t\t}\n"
           "\t\t\tLabel = \"Camera_Position\"\n\t\t\t{\n\t\t\t}\n"
           "\t\t\tButton = \"ScaleGo\"\n\t\t\t{\n\t\t\t\tLeft = 0 110\n\t\t\t\tTop = 0 0\n"
           "\t\t\t\tRight = 0 150\n\t\t\t\tBottom = 0 20\n\t\t\t}\n\t\t}\n\t}\n}\n";
    Nx::CtScene& scene = SampleScene();
    Make();
    Show(59);
    // The scale is there; the position is a label, not an input.
    EXPECT_EQ("1.000000", Text(P::CAMERA_SCALE));
    // Camera_Position is a label, not an input, so the panel has no position field. The light
    // window is absent altogether.
    EXPECT_EQ(nullptr, Panel().GetInput(P::CAMERA_POSITION));
    EXPECT_EQ(nullptr, Panel().GetWindow(P::WINDOW_LIGHT));
    Go(P::WINDOW_CAMERA, P::CAMERA_SCALE, "4", "ScaleGo");
    EXPECT_EQ(4.0f, scene.GetCamera()->GetRelativeScale());
    // The other windows' keys do nothing.
    Press(60);
    Press(61);
    EXPECT_FALSE(P::IsShown(P::WINDOW_LIGHT));
    EXPECT_FALSE(P::IsShown(P::WINDOW_OBJECT));
    // A click over empty root space with the object window absent; no check follows it.
    Key(*m_pCore, 240, true, 700, 500);
}
} // namespace
