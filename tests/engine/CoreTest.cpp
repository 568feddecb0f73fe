// The engine core's frame against the recording fakes, its input routing and
// its timed update lists.
#include "testkit/engine/GraphicsFakes.h"
#include "SceneSupport.h"

#include "scene/NxMesh.h"

#include <gtest/gtest.h>

#include <set>

using namespace NxTest;
using Nx::Vector2i;
using Nx::Vector3f;

namespace
{
// Buffer objects as the graphics object keeps them: its resource release
// deletes every buffer still listed; a later ReleaseVBO of one is stale.
class BufferGraphics : public FakeGraphics
{
public:
    using FakeGraphics::FakeGraphics;
    // Whatever is still listed is deleted when the object goes, so buffers the test did not return
    // are freed.
    ~BufferGraphics() override { ReleaseResources(); }
    // Answering true lets meshes create buffer objects; ReleaseLetsMeshesGiveTheirBuffersBackFirst
    // relies on the index buffer existing after Draw.
    bool SupportsVBO() override { return true; }
    Nx::IVBO* CreateVBO() override
    {
        // Every buffer handed out is listed in m_live until it is returned or released.
        Nx::IVBO* p = new NxTest::FakeVBO(Nx::IVBO::KIND_VERTEX);
        m_live.insert(p);
        return p;
    }
    void ReleaseVBO(Nx::IVBO* p) override
    {
        // A buffer missing from m_live was already deleted by ReleaseResources, so it is only
        // counted as stale. A listed buffer is unlisted and deleted, and a null pointer falls
        // through to deleting null, which does nothing.
        if (p && !m_live.erase(p))
            ++m_iStale;
        else
            delete p;
    }
    // After this, every earlier buffer counts as stale if a mesh later returns it.
    void ReleaseResources() override
    {
        for (Nx::IVBO* p : m_live)
            delete p;
        m_live.clear();
    }
    // These are the buffers created and not yet deleted.
    std::set<Nx::IVBO*> m_live;
    // This counts returns of buffers already deleted by ReleaseResources;
    // ReleaseLetsMeshesGiveTheirBuffersBackFirst expects it to stay 0.
    int m_iStale = 0;
};

// This fixture adds the expected light calls of a lit pass and a helper that runs one frame with
// time passed.
class CoreTest : public CoreFixture
{
protected:
    // The expected log clears light slots 0 to 7 with null before the Opaque and Transparent
    // passes.
    std::vector<std::string> LitPassLights()
    {
        std::vector<std::string> v;
        for (int i = 0; i < 8; ++i)
            v.push_back("SetLight(" + std::to_string(i) + ",null)");
        return v;
    }
    // A frame after the warm-up frame, with time passed.
    bool NextFrame(Nx::Camera* pCamera)
    {
        // Ticking first means the frame sees time passed; clearing the log leaves only this
        // frame's calls.
        Tick();
        m_log.Clear();
        return m_pCore->Frame(pCamera);
    }
};

// This joins expected call lists so the frame's log can be built in pieces.
void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}
} // namespace

// Building the core makes it the instance and hands the window the core as receiver and the
// graphics object, and it sets the timer resolution; destruction undoes all four.
TEST_F(CoreTest, ConstructionAttachesTheWindowAndDestructionDetachesIt)
{
    MakeCore();
    EXPECT_EQ(m_pCore.get(), Nx::Core::GetInstance());
    EXPECT_EQ(m_pCore.get(), m_window.m_pReceiver);
    EXPECT_EQ(&m_graphics, m_window.m_pGraphics);
    EXPECT_TRUE(Nx::GetTimerResolution());
    EXPECT_EQ(std::vector<std::string>({"window.SetEventReceiver(receiver)", "window.SetGraphics(graphics)"}),
              m_log.Calls());
    EXPECT_EQ(m_pCore.get(), GetScene().GetCore());
    m_pCore.reset();
    EXPECT_EQ(nullptr, Nx::Core::GetInstance());
    EXPECT_EQ(nullptr, m_window.m_pReceiver);
    EXPECT_EQ(nullptr, m_window.m_pGraphics);
    EXPECT_FALSE(Nx::GetTimerResolution());
}

TEST_F(CoreTest, FrameCallsTheFakesInOrder)
{
    MakeCore();
    // The camera at (1,2,3) shows up in the log as SetCameraOrientation with position (1,2,3),
    // direction (0,1,0) and up (0,0,1).
    Nx::Camera* pCamera = static_cast<Nx::Camera*>(GetScene().CreateChild("Camera", "eye"));
    ASSERT_NE(nullptr, pCamera);
    pCamera->SetRelativePosition(Vector3f(1, 2, 3));
    // Drawable a draws 2 primitives per pass and b draws 3; the counts are used by the Render
    // checks at the end.
    AddDrawable("a")->m_uDraws = 2;
    AddDrawable("b")->m_uDraws = 3;
    bool bHook = false;
    struct Hook
    {
        bool* pb;
        CallLog* pLog;
        void Frame()
        {
            *pb = true;
            pLog->Add("hook.frame");
        }
    } hook{&bHook, &m_log};
    // The hook runs after ui.Update and before the window's frame begins.
    m_pCore->SetFrameHook(fastdelegate::MakeDelegate(&hook, &Hook::Frame));
    m_pCore->Frame(pCamera); // the clock's first reading: no time has passed

    ASSERT_TRUE(NextFrame(pCamera));
    // The five techniques are fetched first, then each pass sets its technique and draws every
    // drawable. Opaque, Glow and Glare draw in insertion order.
    std::vector<std::string> expected = {"audio.Update",
                                         "window.ProcessMessages",
                                         "ui.Update",
                                         "hook.frame",
                                         "window.BeginFrame",
                                         "BeginScene",
                                         "SetCameraRange(0.3,100,90)",
                                         "SetCameraOrientation(1,2,3)(0,1,0)(0,0,1)",
                                         "Set3DMode(1)",
                                         "GetViewProjectionMatrix",
                                         "SetRenderTarget(null)",
                                         "Clear(111)",
                                         "GetTechnique(Opaque,1)",
                                         "GetTechnique(Transparent,1)",
                                         "GetTechnique(Particle,1)",
                                         "GetTechnique(Glow,1)",
                                         "GetTechnique(Glare,1)",
                                         "SetTechnique(Opaque,0)"};
    Append(expected, LitPassLights());
    Append(expected, {"draw a Opaque", "draw b Opaque", "SetTechnique(Transparent,0)"});
    Append(expected, LitPassLights());
    // Transparent and Particle sort back to front: the group's farthest first.
    Append(expected, {"draw b Transparent", "draw a Transparent", "SetTechnique(Particle,0)",
                      "draw b Particle", "draw a Particle", "SetTechnique(Glow,0)", "draw a Glow",
                      "draw b Glow", "SetTechnique(Glare,0)", "draw a Glare", "draw b Glare",
                      "ResetWorldMatrix", "SetNormalize(0)", "ui.Render", "EndScene", "window.EndFrame"});
    EXPECT_EQ(expected, m_log.Calls());

    // The passes' counts add up: five passes of 2 + 3.
    Tick();
    // Twenty-five is 5 passes times 5 primitives.
    EXPECT_EQ(25u, m_pCore->Render(nullptr, false));
    // Rendering with one technique runs only that pass, giving 2 + 3 = 5.
    EXPECT_EQ(5u, m_pCore->Render(m_graphics.Technique("Glow"), false));
}

TEST_F(CoreTest, TheCameraLooksAlongItsYAxisWithZUpAndCullsThroughTheViewProjection)
{
    MakeCore();
    Nx::Object* pRig = GetScene().CreateChild("Object", "rig");
    // The rig's scale of 2 reaches the camera through its parent.
    pRig->SetRelativeScale(2.0f);
    Nx::Camera* pCamera = static_cast<Nx::Camera*>(pRig->CreateChild("Camera", "eye"));
    // A quarter turn about Z (1.5707964 rad) turns the camera's forward Y axis (0,1,0) into
    // (-1,0,0), which is the direction checked below.
    pCamera->SetRelativeRotation(Nx::Quaternion(Vector3f(0, 0, 1), 1.5707964f));
    // Position (0,0,1) under scale 2 gives the world position (0,0,2).
    pCamera->SetRelativePosition(Vector3f(0, 0, 1));
    m_pCore->Frame(pCamera);
    ASSERT_TRUE(NextFrame(pCamera));
    // Under a parent of scale 2 the range scales, the field of view does not.
    EXPECT_EQ(1u, m_log.Count("SetCameraRange(0.6,200,90)"));
    ExpectNear(Vector3f(0, 0, 2), m_graphics.GetCameraPosition());
    ExpectNear(Vector3f(-1, 0, 0), m_graphics.GetCameraDirection());
    ExpectNear(Vector3f(0, 0, 1), m_graphics.GetCameraUp());

    // The frustum comes from the graphics object's view-projection matrix.
    Nx::Matrix44 viewProjection;
    // The fake graphics returns this matrix from GetViewProjectionMatrix, so the culling frustum
    // must be built from it.
    viewProjection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    m_graphics.SetViewProjection(viewProjection);
    NextFrame(pCamera);
    Nx::Frustum expected;
    expected.SetFromMatrix(viewProjection);
    // The planes must match exactly, not just nearly.
    for (int p = 0; p < Nx::Frustum::PLANE_COUNT; ++p)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(expected.GetPlane(p)[k], m_pCore->GetFrustum().GetPlane(p)[k]);
}

TEST_F(CoreTest, AMinimisedFrameUpdatesTheSceneButDrawsNothing)
{
    MakeCore();
    Drawable* pDrawable = AddDrawable("a");
    bool bHook = false;
    struct Hook
    {
        bool* pb;
        void Frame() { *pb = true; }
    } hook{&bHook};
    m_pCore->SetFrameHook(fastdelegate::MakeDelegate(&hook, &Hook::Frame));
    Nx::Camera camera;
    m_pCore->Frame(&camera);
    // The update count is taken after the warm-up frame, so the minimised frame should add exactly
    // one.
    uint32_t uUpdates = pDrawable->m_uUpdates;
    bHook = false;

    m_window.m_bMinimized = true;
    ASSERT_TRUE(NextFrame(&camera));
    // When minimised, the frame skips UI update, the hook, camera setup, every pass and UI render,
    // but still begins and ends the scene.
    EXPECT_EQ(std::vector<std::string>({"audio.Update", "window.ProcessMessages", "window.BeginFrame",
                                        "BeginScene", "EndScene", "window.EndFrame"}),
              m_log.Calls());
    EXPECT_EQ(uUpdates + 1, pDrawable->m_uUpdates);
    EXPECT_FALSE(bHook);
    // RenderUI returns 0 from the minimised window.
    EXPECT_EQ(0u, m_pCore->RenderUI());
}

TEST_F(CoreTest, AWindowThatIsGoneEndsTheFrameBeforeAnythingIsDrawn)
{
    MakeCore();
    m_window.m_bAlive = false;
    // Frame returns false and stops right after ProcessMessages once the window reports it is
    // gone.
    EXPECT_FALSE(NextFrame(nullptr));
    EXPECT_EQ(std::vector<std::string>({"audio.Update", "window.ProcessMessages"}), m_log.Calls());
}

TEST_F(CoreTest, ANullCameraRendersTheLastCull)
{
    MakeCore();
    Nx::Camera camera;
    AddDrawable("a");
    m_pCore->Frame(&camera);
    // The scene has no cull of its own: its first pass counts it invisible.
    NextFrame(&camera);
    AddDrawable("late"); // not culled yet: not drawn without a camera
    ASSERT_TRUE(NextFrame(nullptr));
    // Without a camera, no camera is set and no view-projection is read, but the target is still
    // cleared.
    EXPECT_EQ(0u, m_log.Only({"SetCamera", "GetViewProjectionMatrix"}).size());
    EXPECT_EQ(1u, m_log.Count("Clear(111)"));
    // Only "a", from the previous cull, is drawn, once in each of the five passes.
    EXPECT_EQ(std::vector<std::string>(
                  {"draw a Opaque", "draw a Transparent", "draw a Particle", "draw a Glow", "draw a Glare"}),
              m_log.Only({"draw"}));
}

TEST_F(CoreTest, NullPointersAreToleratedByEveryStep)
{
    // The test expects the core built with these four false arguments to run every step below
    // without calling any fake.
    MakeCore(false, false, false, false);
    Nx::Camera camera;
    EXPECT_TRUE(m_pCore->Frame(&camera));
    Vector2i position, size(10, 10);
    // With no UI to take Escape and no hook, OnKey returns false, and the empty log shows no
    // window was destroyed.
    EXPECT_FALSE(m_pCore->OnKey(&position, Nx::KEY_ESCAPE, false));
    EXPECT_FALSE(m_pCore->OnChar('a'));
    m_pCore->OnResize(&size);
    EXPECT_EQ(0u, m_pCore->Render(nullptr, false));
    m_pCore->Release();
    EXPECT_TRUE(m_log.Calls().empty());
}

TEST_F(CoreTest, ResizesApplyOnceWithTheLastSizeGraphicsFirst)
{
    MakeCore();
    Vector2i a(800, 600), b(1024, 768);
    // Resizes are only stored; nothing reaches the graphics or UI until Update.
    m_pCore->OnResize(&a);
    m_pCore->OnResize(&b);
    EXPECT_TRUE(m_log.Only({"SetViewport", "ui.OnResize"}).empty());
    m_pCore->Update();
    // Only the last size applies, the viewport first and then the UI.
    EXPECT_EQ(std::vector<std::string>({"SetViewport(1024,768)", "ui.OnResize(1024,768)"}),
              m_log.Only({"SetViewport", "ui.OnResize"}));
    m_log.Clear();
    // A second Update with no new resize applies nothing.
    m_pCore->Update();
    EXPECT_TRUE(m_log.Only({"SetViewport", "ui.OnResize"}).empty());
}

TEST_F(CoreTest, ReleaseEmptiesTheSceneAndTheResources)
{
    MakeCore();
    AddDrawable("a");
    GetScene().CreateChild("Camera", "eye");
    Nx::Camera camera;
    m_pCore->Frame(&camera);
    NextFrame(&camera);
    // After the cull one drawable is queued, the camera itself not being among them.
    ASSERT_EQ(1u, GetScene().GetRenderQueue().Count());
    m_pCore->Release();
    // The last cull goes with the objects: a frame without a camera draws nothing.
    EXPECT_EQ(0u, GetScene().GetRenderQueue().Count());
    EXPECT_TRUE(NextFrame(nullptr));
    EXPECT_TRUE(m_log.Only({"draw"}).empty());
    m_log.Clear();
    // A second Release still calls the UI, audio and graphics releases, even with the scene
    // already empty.
    m_pCore->Release();
    // The camera "eye" created above is gone with the other children.
    EXPECT_EQ(0u, GetScene().GetChildCount());
    EXPECT_EQ(std::vector<std::string>({"ui.Clear", "audio.Release", "ReleaseResources"}),
              m_log.Only({"ui.", "audio.", "ReleaseResources"}));
    // The scene and its registry stay.
    EXPECT_NE(nullptr, GetScene().CreateChild("Camera", "again"));
}

// ---------------------------------------------------------------- input routing

namespace
{
// Each hook logs its call and returns bAnswer, so a bound hook takes every event it is given.
struct Hooks
{
    CallLog* pLog;
    bool bAnswer = true;
    bool Key(const Vector2i*, uint16_t u, bool b)
    {
        pLog->Add("hook.key(" + std::to_string(u) + (b ? ",1)" : ",0)"));
        return bAnswer;
    }
    bool Move(const Vector2i*, const Vector2i*)
    {
        pLog->Add("hook.move");
        return bAnswer;
    }
    bool Wheel(const Vector2i*, float f)
    {
        pLog->Add("hook.wheel(" + Fmt(f) + ")");
        return bAnswer;
    }
    bool Close()
    {
        pLog->Add("hook.close");
        return bAnswer;
    }
};

enum class Event
{
    Char,
    KeyDown,
    KeyUp,
    Move,
    Wheel,
    Close
};

// For each case: uCode is the character or key code, bUITakes sets every UI take flag, bHooks
// binds all four hooks, uStyle is the window style before the event, and the last two fields are
// the expected return and log.
struct RouteCase
{
    const char* pcName;
    Event event;
    uint16_t uCode;
    bool bUITakes;
    bool bHooks;
    uint32_t uStyle;
    bool bResult;
    std::vector<std::string> calls;
};
} // namespace

TEST_F(CoreTest, InputGoesToTheUIFirstThenTheHooksThenTheBuiltInKeys)
{
    // Escape is code 1, F5 is 63 and F6 is 64. F5 released swaps style 2 and 5. F6 released resets
    // position 100,100, size 900,600 and style 2. Built-in keys act only on release, with no key
    // hook, and when the UI declines. Close skips the UI entirely, and Char never reaches a hook.
    const RouteCase cases[] = {
        {"char taken", Event::Char, 'a', true, true, 2, true, {"ui.OnChar(97)"}},
        {"char never reaches a hook", Event::Char, 'a', false, true, 2, false, {"ui.OnChar(97)"}},
        {"key taken by the UI", Event::KeyDown, 30, true, true, 2, true, {"ui.OnKey(30,1)"}},
        {"key declined", Event::KeyDown, 30, false, true, 2, true, {"ui.OnKey(30,1)", "hook.key(30,1)"}},
        {"Escape with a key hook", Event::KeyUp, 1, false, true, 2, true, {"ui.OnKey(1,0)", "hook.key(1,0)"}},
        {"Escape pressed", Event::KeyDown, 1, false, false, 2, false, {"ui.OnKey(1,1)"}},
        {"Escape released", Event::KeyUp, 1, false, false, 2, false, {"ui.OnKey(1,0)", "window.Destroy"}},
        {"Escape taken by the UI", Event::KeyUp, 1, true, false, 2, true, {"ui.OnKey(1,0)"}},
        {"F5 windowed", Event::KeyUp, 63, false, false, 2, false, {"ui.OnKey(63,0)", "window.SetStyle(5)"}},
        {"F5 full screen",
         Event::KeyUp,
         63,
         false,
         false,
         5,
         false,
         {"ui.OnKey(63,0)", "window.SetStyle(2)"}},
        {"F5 pressed", Event::KeyDown, 63, false, false, 2, false, {"ui.OnKey(63,1)"}},
        {"F6",
         Event::KeyUp,
         64,
         false,
         false,
         5,
         false,
         {"ui.OnKey(64,0)", "window.SetPosition(100,100)", "window.SetSize(900,600)1", "window.SetStyle(2)"}},
        {"F6 with a key hook", Event::KeyUp, 64, false, true, 5, true, {"ui.OnKey(64,0)", "hook.key(64,0)"}},
        {"code past the table",
         Event::KeyDown,
         300,
         false,
         true,
         2,
         true,
         {"ui.OnKey(300,1)", "hook.key(300,1)"}},
        {"move taken", Event::Move, 0, true, true, 2, true, {"ui.OnMouseMove(5,6)(1,-1)"}},
        {"move declined", Event::Move, 0, false, true, 2, true, {"ui.OnMouseMove(5,6)(1,-1)", "hook.move"}},
        {"move unbound", Event::Move, 0, false, false, 2, false, {"ui.OnMouseMove(5,6)(1,-1)"}},
        {"wheel taken", Event::Wheel, 0, true, true, 2, true, {"ui.OnMouseWheel(1.5)"}},
        {"wheel declined",
         Event::Wheel,
         0,
         false,
         true,
         2,
         true,
         {"ui.OnMouseWheel(1.5)", "hook.wheel(1.5)"}},
        {"close bound", Event::Close, 0, true, true, 2, true, {"hook.close"}},
        {"close unbound", Event::Close, 0, true, false, 2, false, {}},
    };
    MakeCore();
    for (const RouteCase& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // The hooks live only for one case, so ClearInputHooks runs first to drop delegates bound
        // to the previous case's object.
        Hooks hooks{&m_log};
        m_pCore->ClearInputHooks();
        if (c.bHooks)
        {
            m_pCore->SetKeyHook(fastdelegate::MakeDelegate(&hooks, &Hooks::Key));
            m_pCore->SetMouseMoveHook(fastdelegate::MakeDelegate(&hooks, &Hooks::Move));
            m_pCore->SetWheelHook(fastdelegate::MakeDelegate(&hooks, &Hooks::Wheel));
            m_pCore->SetCloseHook(fastdelegate::MakeDelegate(&hooks, &Hooks::Close));
        }
        m_ui.m_bTakeChar = m_ui.m_bTakeKey = m_ui.m_bTakeMove = m_ui.m_bTakeWheel = c.bUITakes;
        // F5 and F6 read the window's current style to pick the next one.
        m_window.m_uStyle = c.uStyle;
        m_log.Clear();
        Vector2i position(5, 6), movement(1, -1);
        bool bResult = false;
        switch (c.event)
        {
        case Event::Char:
            bResult = m_pCore->OnChar(c.uCode);
            break;
        case Event::KeyDown:
        case Event::KeyUp:
            bResult = m_pCore->OnKey(&position, c.uCode, c.event == Event::KeyDown);
            // The key state is stored whoever takes the key; codes past the table are not.
            EXPECT_EQ(c.uCode < 256 && c.event == Event::KeyDown ? 1 : 0, m_pCore->IsKeyDown(c.uCode));
            break;
        case Event::Move:
            bResult = m_pCore->OnMouseMove(&position, &movement);
            // The pointer position is stored whoever takes the move.
            EXPECT_EQ(position, m_pCore->GetPointerPosition());
            break;
        case Event::Wheel:
            bResult = m_pCore->OnMouseWheel(&position, 1.5f);
            break;
        case Event::Close:
            bResult = m_pCore->OnClose();
            break;
        }
        EXPECT_EQ(c.bResult, bResult);
        EXPECT_EQ(c.calls, m_log.Calls());
    }
}

// ---------------------------------------------------------------- update lists

namespace
{
// Run's answer decides the entry's future. A negative answer removes it, 0 runs it again on every
// Run, and a positive answer waits that many seconds.
struct Timed
{
    float fAnswer;
    int iRuns = 0;
    float Run()
    {
        ++iRuns;
        return fAnswer;
    }
};
} // namespace

TEST_F(CoreTest, UpdateListEntriesRunWhenDueAndLeaveOnANegativeAnswer)
{
    // The list reads time from the global clock, so it is refreshed before each Run.
    Nx::UpdateClock();
    Nx::UpdateList list;
    Timed once{-1.0f}, always{0.0f}, later{2.5f};
    // With a delay of 0, all three entries are due on the first Run.
    list.Add(Nx::UpdateList::Callable(&once, &Timed::Run), 0);
    list.Add(Nx::UpdateList::Callable(&always, &Timed::Run), 0);
    list.Add(Nx::UpdateList::Callable(&later, &Timed::Run), 0);
    list.Run();
    // "once" answered -1 and left the list, so two entries remain.
    EXPECT_EQ(2u, list.Count());
    EXPECT_EQ(1, once.iRuns);
    const struct
    {
        uint32_t uAdvanceMs;
        int iAlways, iLater;
    } steps[] = {{0, 2, 1}, {1000, 3, 1}, {1499, 4, 1}, {1, 5, 2}, {100, 6, 2}};
    for (const auto& step : steps)
    {
        Tick(step.uAdvanceMs);
        Nx::UpdateClock();
        list.Run();
        EXPECT_EQ(step.iAlways, always.iRuns);
        EXPECT_EQ(step.iLater, later.iRuns);
    }
    EXPECT_EQ(1, once.iRuns);
}

TEST_F(CoreTest, UpdateListsRunAroundTheSceneOnlyWhenTimePassed)
{
    MakeCore();
    struct Order
    {
        CallLog* pLog;
        float Pre()
        {
            pLog->Add("pre");
            return 0;
        }
        float Post()
        {
            pLog->Add("post");
            return 0;
        }
        float AfterUI()
        {
            pLog->Add("afterUI");
            return 0;
        }
    } order{&m_log};
    m_pCore->m_preSceneUpdates.Add(Nx::UpdateList::Callable(&order, &Order::Pre), 0);
    m_pCore->m_postSceneUpdates.Add(Nx::UpdateList::Callable(&order, &Order::Post), 0);
    m_pCore->m_postUIUpdates.Add(Nx::UpdateList::Callable(&order, &Order::AfterUI), 0);
    // With no time passed since the clock's first reading, Update runs no list and not even
    // ui.Update.
    m_pCore->Update();
    EXPECT_TRUE(m_log.Only({"pre", "post", "afterUI", "ui.Update"}).empty());
    Tick(1);
    m_pCore->Update();
    // Pre-scene and post-scene lists wrap the scene update, and the post-UI list runs after
    // ui.Update.
    EXPECT_EQ(std::vector<std::string>({"pre", "post", "ui.Update", "afterUI"}),
              m_log.Only({"pre", "post", "afterUI", "ui.Update"}));
}

TEST_F(CoreTest, ReleaseLetsMeshesGiveTheirBuffersBackFirst)
{
    // Declared before pCore, the graphics object outlives the core, since locals are destroyed in
    // reverse order.
    BufferGraphics graphics(&m_log);
    std::unique_ptr<Nx::Core> pCore(new Nx::Core(&m_window, &graphics, &m_audio, &m_ui));
    Nx::Mesh* pMesh = pCore->GetMesh("tri", true);
    Nx::TreeNode node;
    node.Name() = "Mesh";
    node.Value().SetString("tri");
    // The node is built by hand with the same triangle as kTriangle in the load tests.
    Nx::Array<Vector3f>& vertices = node.AddChild("Vertices")->Value().Float3Array();
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)})
        vertices.Push(v);
    Nx::Array<uint16_t>& indices = node.AddChild("Triangles")->Value().UShortArray();
    for (uint16_t u : {0, 1, 2})
        indices.Push(u);
    ASSERT_TRUE(pMesh->Load(node, false));
    // Drawing is what creates the mesh's buffers on the graphics object.
    pMesh->Draw(&graphics);
    ASSERT_NE(nullptr, pMesh->GetIndexBuffer());
    pCore->Release();
    // No stale returns and no listed buffers means the meshes handed their buffers back before
    // ReleaseResources deleted the rest.
    EXPECT_EQ(0, graphics.m_iStale);
    EXPECT_TRUE(graphics.m_live.empty());
    EXPECT_EQ(0u, pCore->GetMeshes().Count());
}
