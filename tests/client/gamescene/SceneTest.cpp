// The client scene over a real core and graphics object on the recording
// OpenGL table, a window that only has a size (800 x 600), a hand-driven
// clock and a real Lua state: loading, lookups, game objects, their copies
// of models, the listeners, screen-to-scene conversion and what is left
// when engine objects go under the scene.
#include "BareLua.h"
#include "ClientRecorders.h"
#include "LineSink.h"

#include "gamescene/CtScene.h"
#include "gamescene/GameObject.h"
#include "gamescene/StageScene.h"
#include "base/Settings.h"
#include "stages/ClientBindings.h"
#include "stages/CtStage.h"
#include "script/CLuaState.h"
#include "script/CtScript.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"
#include "script/ScriptPointers.h"

#include "Utility/TUtReport.h"
#include "Utility/TUtTimer.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"
#include "platform/Clock.h"
#include "render/NxIMaterial.h"
#include "render/NxITexture.h"
#include "scene/NxAnimatable.h"
#include "scene/NxCamera.h"
#include "scene/NxLight.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxModelInstance.h"
#include "scene/NxScene.h"
#include "scene/NxText.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"
#include "window/NxIWindow.h"

// lua.h is a C header and is included with C linkage.
extern "C"
{
#include <lua.h>
}

#include <tolua++.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Nx::CtScene;
using Nx::Vector2i;
using Nx::Vector3f;

// A window that has a client size and nothing else.
class SizedWindow : public Nx::IWindow
{
public:
    // The size starts at 800 x 600, so the screen centre used by the conversion tests is (400,
    // 300). SetSize replaces it, and GetSize returns it whatever its flag.
    Vector2i m_size{800, 600};

    Nx::ClassID GetClassID() const override { return Nx::CLASS_WINDOW; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_WINDOW; }
    // Create accepts every argument and keeps none of them.
    bool Create(const Nx::String&, int16_t, int16_t, int16_t, int16_t, uint32_t, uint16_t, uint16_t,
                Nx::NativeWindowHandle) override
    {
        return true;
    }
    void SetTitle(const Nx::String&) override {}
    void SetEventReceiver(Nx::IEventReceiver*) override {}
    bool SetGraphics(Nx::IGraphics*) override { return true; }
    bool SetPosition(const Vector2i&) override { return true; }
    bool SetSize(const Vector2i& size, bool) override
    {
        m_size = size;
        return true;
    }
    bool SetStyle(uint32_t) override { return true; }
    void SetFocus() override {}
    Nx::NativeWindowHandle GetHandle() const override { return nullptr; }
    Nx::String GetTitle() const override { return Nx::String(); }
    Vector2i GetPosition() const override { return Vector2i(); }
    Vector2i GetSize(bool) const override { return m_size; }
    uint32_t GetStyle() const override { return STYLE_WINDOWED; }
    bool IsMinimized() const override { return false; }
    void ShowCursor(bool) override {}
    void Destroy() override {}
    bool ProcessMessages() override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    bool Load(const Nx::TreeNode&) override { return true; }
    bool Save(Nx::TreeNode&) override { return true; }
};

// Whether a report "title|text" was made.
bool SceneReported(const FileReports& kReports, const std::string& sLine)
{
    // Each report is joined as "title|text", the form the expected lines in the cases are written
    // in.
    for (const FileReport& r : kReports.All())
        if (r.sTitle + "|" + r.sText == sLine)
            return true;
    return false;
}

// What the listeners handed to the test-only C function "Record".
struct Heard
{
    std::string sWho;
    void* pObject;
    int iTrack;
};
// Record is a plain C function with no context, so what it hears is kept in a global. The fixture
// constructor clears it for each test.
std::vector<Heard> s_heard;
int Record(lua_State* L)
{
    // The string is copied at once. A missing third argument reads as 0, which is why camera
    // reports carry track 0.
    s_heard.push_back(Heard{lua_tostring(L, 1), lua_touserdata(L, 2), int(lua_tonumber(L, 3))});
    return 0;
}

// The scene calls these two functions by name in the global "scene" table, passing the object or
// camera that finished.
const char* const LISTENERS = "scene = {}\n"
                              "function scene.ObjectListener(o, t) Record('object', o, t) end\n"
                              "function scene.CameraListener(c) Record('camera', c) end\n";

std::string ReadText(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& sPath, const std::string& sText)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // any Load reads it.
    std::ofstream(sPath, std::ios::binary) << sText;
}

// A scene document: the entries given inside "GameScene" (none: no such
// object), then the entries given beside it.
std::string Document(const char* pcInside, const char* pcBeside)
{
    // Trace: Document("", nullptr) gives Root { Scene { Object = "GameScene" { } } }. A null first
    // argument leaves out the GameScene entry altogether.
    std::string s = "//NxA\n\nRoot\n{\n\tScene\n\t{\n";
    if (pcInside)
        s += std::string("\t\tObject = \"GameScene\"\n\t\t{\n") + pcInside + "\t\t}\n";
    s += pcBeside ? pcBeside : "";
    return s + "\t}\n}\n";
}

class SceneTest : public testing::Test
{
protected:
    // Members are built in declaration order, so the manual clock exists before m_source installs
    // it. The window and the graphics object exist before the core takes their addresses.
    SceneTest() : m_source(m_clock), m_core(&m_window, &m_gl, nullptr, nullptr)
    {
        // The documents of the test beside the install's scene folder.
        EXPECT_EQ(0, symlink((std::string(DV_INSTALL_DIR) + "/scene").c_str(), (m_folder / "scene").c_str()));
        WriteText(m_folder / "game.cs", ReadText(std::string(DV_INSTALL_DIR) + "/scene/game.cs"));
        // Entering the scratch folder makes every relative document name resolve there.
        m_pWorking.reset(new dvtest::WorkingFolder(m_folder.Path()));
        EXPECT_TRUE(m_pWorking->Entered());
        // The engine clock is reset and read once under the manual clock, so every test starts
        // from the same elapsed time.
        Nx::ResetClock();
        Nx::UpdateClock();
        // Graphics settings load only into an initialised graphics object.
        Nx::ResetCapabilitiesForTests();
        EXPECT_TRUE(m_gl.Initialize());
        // Reports made during setup are cleared so each test sees only its own.
        m_kReports.Clear();
        s_heard.clear();
        m_lua.SetMessageSink(&m_sink);
        m_lua.RegisterFunction("Record", Record);
    }
    ~SceneTest() override
    {
        // The scene is released while the working folder is still entered and before capabilities
        // are reset. Member destruction alone would leave the folder first.
        m_pScene.reset();
        m_pWorking.reset();
        Nx::ResetCapabilitiesForTests();
    }
    CtScene& Scene()
    {
        // The scene is made lazily so a test can write its documents before the scene exists.
        if (!m_pScene)
            m_pScene.reset(new CtScene(&m_core, &m_gl, &m_window));
        return *m_pScene;
    }
    void RunScript(const char* pcText)
    {
        // LoadBuffer returns null on a chunk that does not compile, which fails the test here.
        std::unique_ptr<Nx::CLuaFunction> pChunk(m_lua.LoadBuffer("scene.lua", pcText));
        ASSERT_NE(nullptr, pChunk);
        pChunk->CallNoArgs();
    }
    // One engine frame of 16 ms: the scene update and what runs after it.
    void Frame()
    {
        // 16 ms in nanoseconds. Core::Update runs the scene update and the listener reports that
        // follow it.
        m_clock.AdvanceNanoseconds(16000000);
        ASSERT_TRUE(m_core.Update());
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    Nx::Object* Root() { return m_core.GetScene(); }

    dvtest::ScratchFolder m_folder{"scenetest"};
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    Nx::GlRecorder m_recorder;
    Nx::GLGraphics m_gl;
    SizedWindow m_window;
    Nx::Core m_core;
    FileReports m_kReports;
    ClientTest::LineSink m_sink;
    Nx::CLuaState m_lua;
    std::unique_ptr<CtScene> m_pScene;
};

TEST_F(SceneTest, LoadRenamesObjectAndCameraAndAnswersTheSamePathWithoutReading)
{
    CtScene& scene = Scene();
    EXPECT_FALSE(scene.IsLoaded());
    EXPECT_EQ(nullptr, scene.GetSceneFile());
    // Loading renames the "GameScene" object after the file and its camera after the file plus
    // "c". The original names are gone from the core, and "game" can be found by name later.
    ASSERT_TRUE(scene.Load("game"));
    EXPECT_TRUE(scene.IsLoaded());
    EXPECT_STREQ("game", scene.GetSceneFile());
    ASSERT_NE(nullptr, scene.GetCamera());
    EXPECT_STREQ("gamec", scene.GetCamera()->GetName().c_str());
    EXPECT_EQ(nullptr, Root()->FindChild(Nx::String("GameScene"), true));
    EXPECT_EQ(nullptr, Root()->FindChild(Nx::String("GameCamera"), true));

    // Another letter case of the same path: nothing is read (the file is gone).
    ASSERT_EQ(0, std::remove("game.cs"));
    EXPECT_TRUE(scene.Load("GAME"));
    EXPECT_STREQ("game", scene.GetSceneFile());
    EXPECT_TRUE(m_kReports.All().empty()) << m_kReports.Dump();

    // A second scene of another document loads beside the first in one core.
    WriteText("second.cs", ReadText("scene/game.cs"));
    CtScene second(&m_core, &m_gl, &m_window);
    ASSERT_TRUE(second.Load("second"));
    EXPECT_NE(scene.GetSceneObject(), second.GetSceneObject());
    EXPECT_STREQ("secondc", second.GetCamera()->GetName().c_str());
    EXPECT_STREQ("gamec", scene.GetCamera()->GetName().c_str());
    EXPECT_NE(scene.GetPointLight(), second.GetPointLight());
}

TEST_F(SceneTest, DocumentsThatLoadNothing)
{
    WriteText("nogame.cs", Document(nullptr, "\t\tObject = \"Elsewhere\"\n\t\t{\n\t\t}\n"));
    WriteText("broken.cs", "//NxA\n\nRoot\n{\n\tScene\n\t{\n");
    struct Case
    {
        const char* pcPath;
        // A missing file, a broken document and an empty path fail without a report. A document
        // without "GameScene" is reported, and so is a path leaving the data folder.
        const char* pcLine; // the line logged, or none
    } aCases[] = {
        {"nogame", "CtScene::Load Error !|Load scene<nogame> Error"},
        {"missing", nullptr},
        {"broken", nullptr},
        {"", nullptr},
        {"../game", "CtScene::Load Error !|../game lies outside the data folder"},
        {"/etc/passwd", "CtScene::Load Error !|/etc/passwd lies outside the data folder"},
    };
    for (const Case& c : aCases)
    {
        m_kReports.Clear();
        CtScene scene(&m_core, &m_gl, &m_window);
        EXPECT_FALSE(scene.Load(c.pcPath)) << c.pcPath;
        EXPECT_FALSE(scene.IsLoaded()) << c.pcPath;
        EXPECT_EQ(nullptr, scene.GetSceneFile());
        if (c.pcLine)
            EXPECT_TRUE(SceneReported(m_kReports, c.pcLine)) << c.pcPath;
        else
            EXPECT_TRUE(m_kReports.All().empty()) << c.pcPath << ": " << m_kReports.Dump();
    }
    CtScene scene(&m_core, &m_gl, &m_window);
    // A null path is refused as well.
    EXPECT_FALSE(scene.Load(nullptr));
}

TEST_F(SceneTest, AFailedLaterLoadLeavesEveryOperationEmpty)
{
    WriteText("nogame.cs", Document(nullptr, nullptr));
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    ASSERT_NE(nullptr, scene.AddObject(7, Nx::OBJECT_GAME));
    // The failed load clears everything the earlier load set, object 7 included, but IsLoaded
    // stays true.
    EXPECT_FALSE(scene.Load("nogame"));
    EXPECT_TRUE(scene.IsLoaded());
    EXPECT_EQ(nullptr, scene.GetSceneObject());
    EXPECT_EQ(nullptr, scene.GetSceneFile());
    EXPECT_EQ(nullptr, scene.GetCamera());
    EXPECT_EQ(nullptr, scene.GetPointLight());
    EXPECT_EQ(nullptr, scene.GetDirectionalLight());
    EXPECT_EQ(nullptr, scene.FindNativeObject("board"));
    EXPECT_EQ(nullptr, scene.FindObject(7));
    EXPECT_EQ(nullptr, scene.AddObject(8, Nx::OBJECT_GAME));
    EXPECT_EQ(nullptr, scene.PickObject(400, 300));
    EXPECT_EQ(Vector3f(), scene.ConvertTo3D(Vector2i(400, 300), 5.0f));
    // Activate is ignored when there is no scene object.
    scene.Activate();
    EXPECT_FALSE(scene.IsActivate());
    scene.RemoveObject(7);
    EXPECT_TRUE(scene.GetObjects().empty());
    // The earlier document stays in the core, as loaded.
    EXPECT_NE(nullptr, Root()->FindChild(Nx::String("game"), true));
}

TEST_F(SceneTest, LightsAndNativeObjectsByNameAndClass)
{
    struct Case
    {
        const char* pcInside;
        bool bPoint, bDirectional;
    } aCases[] = {
        {"\t\t\tPoint Light = \"plight\"\n\t\t\t{\n\t\t\t}\n"
         "\t\t\tDirectional Light = \"DLIGHT\"\n\t\t\t{\n\t\t\t}\n",
         true, true},
        // Nested deeper, the lookup still finds them.
        {"\t\t\tObject = \"a\"\n\t\t\t{\n\t\t\t\tObject = \"b\"\n\t\t\t\t{\n"
         "\t\t\t\t\tPoint Light = \"PLight\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n",
         true, false},
        // Other classes under those names are not taken.
        {"\t\t\tDirectional Light = \"PLight\"\n\t\t\t{\n\t\t\t}\n"
         "\t\t\tPoint Light = \"DLight\"\n\t\t\t{\n\t\t\t}\n",
         false, false},
        {"\t\t\tText = \"PLight\"\n\t\t\t{\n\t\t\t}\n\t\t\tObject = \"DLight\"\n\t\t\t{\n\t\t\t}\n", false,
         false},
    };
    int i = 0;
    for (const Case& c : aCases)
    {
        // The counter runs on into the camera cases, so no two documents share a file name.
        const std::string sName = "lights" + std::to_string(i++);
        WriteText(sName + ".cs", Document(c.pcInside, nullptr));
        CtScene scene(&m_core, &m_gl, &m_window);
        ASSERT_TRUE(scene.Load(sName.c_str())) << sName;
        EXPECT_EQ(c.bPoint, scene.GetPointLight() != nullptr) << sName;
        EXPECT_EQ(c.bDirectional, scene.GetDirectionalLight() != nullptr) << sName;
        if (Nx::PointLight* p = scene.GetPointLight())
        {
            EXPECT_TRUE(p->IsOfClass(Nx::CLASS_POINT_LIGHT));
        }
    }

    // A "GameCamera" anywhere in the core is taken; one of another camera class
    // is not (and, left so named, hides later ones: the first by name counts).
    struct CameraCase
    {
        const char* pcBeside;
        bool bTaken;
    } aCameras[] = {
        {"\t\tObject = \"rig\"\n\t\t{\n\t\t\tDebug Camera = \"gamecamera\"\n\t\t\t{\n\t\t\t}\n\t\t}\n", true},
        {"\t\tCamera = \"GameCamera\"\n\t\t{\n\t\t}\n", false},
        {"\t\tAnimated Camera = \"GameCamera\"\n\t\t{\n\t\t}\n", false},
    };
    for (const CameraCase& c : aCameras)
    {
        // Each camera document gets a new name from the continued counter, so each taken camera is
        // renamed from that name, such as "camera4c".
        const std::string sName = "camera" + std::to_string(i++);
        WriteText(sName + ".cs", Document("", c.pcBeside));
        CtScene scene(&m_core, &m_gl, &m_window);
        ASSERT_TRUE(scene.Load(sName.c_str())) << sName;
        EXPECT_EQ(c.bTaken, scene.GetCamera() != nullptr) << sName;
        if (c.bTaken)
        {
            EXPECT_EQ(Nx::CLASS_DEBUG_CAMERA, scene.GetCamera()->GetClassID());
            EXPECT_EQ(sName + "c", scene.GetCamera()->GetName().c_str());
        }
    }

    // The whole subtree is searched, in any letter case, and only under the scene object.
    WriteText("deep.cs",
              Document("\t\t\tObject = \"a\"\n\t\t\t{\n\t\t\t\tText = \"Deep\"\n\t\t\t\t{\n\t\t\t\t}\n"
                       "\t\t\t}\n",
                       "\t\tObject = \"outside\"\n\t\t{\n\t\t}\n"));
    CtScene scene(&m_core, &m_gl, &m_window);
    ASSERT_TRUE(scene.Load("deep"));
    // Found three levels down in mixed case, while "outside", beside GameScene, is not found.
    Nx::Object* pDeep = scene.FindNativeObject("dEEP");
    ASSERT_NE(nullptr, pDeep);
    EXPECT_TRUE(pDeep->IsOfClass(Nx::CLASS_TEXT));
    EXPECT_EQ(nullptr, scene.FindNativeObject("outside"));
    EXPECT_EQ(nullptr, scene.FindNativeObject(nullptr));
}

TEST_F(SceneTest, AddObjectMakesANodeAndAnInstanceNamedByTheId)
{
    CtScene& scene = Scene();
    // Before any load there is no scene object to hang a node on.
    EXPECT_EQ(nullptr, scene.AddObject(7, Nx::OBJECT_GAME)); // nothing loaded
    ASSERT_TRUE(scene.Load("game"));
    GameObject* pSeven = scene.AddObject(7, Nx::OBJECT_GAME);
    ASSERT_NE(nullptr, pSeven);
    // The node is named by the id in decimal and sits directly under the scene object. It holds a
    // single child, the pickable instance of the same name.
    Nx::Object* pNode = scene.GetSceneObject()->FindChild(Nx::String("7"), false);
    ASSERT_NE(nullptr, pNode);
    EXPECT_EQ(Nx::CLASS_ANIMATABLE, pNode->GetClassID());
    EXPECT_EQ(pNode, pSeven->GetNativeObject());
    EXPECT_EQ(pNode, pSeven->GetSceneObject());
    ASSERT_EQ(1u, pNode->GetChildCount());
    Nx::Object* pInstance = pNode->GetChild(0);
    EXPECT_EQ(Nx::CLASS_FACETS, pInstance->GetClassID());
    EXPECT_STREQ("7", pInstance->GetName().c_str());
    EXPECT_TRUE(pInstance->HasFlag(Nx::Object::FLAG_PICKABLE));
    EXPECT_EQ(pInstance, pSeven->GetObject().GetInstance());

    // The id taken: the same object, its kind unchanged.
    EXPECT_EQ(pSeven, scene.AddObject(7, Nx::OBJECT_CHAR));
    EXPECT_EQ(Nx::OBJECT_GAME, pSeven->GetType());
    EXPECT_EQ(pSeven, scene.FindObject(7));

    // Of the kinds tried here, only OBJECT_GAME gets a facets instance. The others get a model
    // instance. Ids 100 + kind keep these objects apart.
    for (int32_t iKind : {Nx::OBJECT_CHAR, Nx::OBJECT_SCENE, Nx::OBJECT_GAME_NOMAL})
    {
        GameObject* p = scene.AddObject(100 + iKind, iKind);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(iKind, p->GetType());
        EXPECT_EQ(Nx::CLASS_MODEL_INSTANCE, p->GetObject().GetInstance()->GetClassID()) << iKind;
        EXPECT_FALSE(p->GetObject().IsFacets());
    }
    // Negative ids name their objects so too.
    GameObject* pNegative = scene.AddObject(-3, Nx::OBJECT_GAME);
    ASSERT_NE(nullptr, pNegative);
    EXPECT_STREQ("-3", pNegative->GetNativeObject()->GetName().c_str());

    // RemoveAllObject keeps all five objects (7, the three kinds and -3), as the scripted case
    // also shows.
    scene.RemoveAllObject();
    EXPECT_EQ(5u, scene.GetObjects().size());
    // The child count is taken so the next check shows that removing 7 takes exactly one node out.
    const uint32_t uChildren = scene.GetSceneObject()->GetChildCount();
    scene.RemoveObject(7);
    EXPECT_EQ(nullptr, scene.FindObject(7));
    EXPECT_EQ(nullptr, scene.FindNativeObject("7"));
    EXPECT_EQ(uChildren - 1, scene.GetSceneObject()->GetChildCount());
    // A second removal of 7 changes nothing, so four objects remain.
    scene.RemoveObject(7); // no longer held: nothing
    EXPECT_EQ(4u, scene.GetObjects().size());
}

TEST_F(SceneTest, ObjectsTheDocumentNamedAreTakenWhenTheirClassFits)
{
    // "9": an animatable holding facets; "10": a plain object; "11": an
    // animatable whose "11" child shows no model.
    WriteText("named.cs",
              Document("\t\t\tAnimatable = \"9\"\n\t\t\t{\n\t\t\t\tFacets = \"9\"\n\t\t\t\t{\n\t\t\t\t}\n"
                       "\t\t\t}\n\t\t\tObject = \"10\"\n\t\t\t{\n\t\t\t}\n"
                       "\t\t\tAnimatable = \"11\"\n\t\t\t{\n\t\t\t\tText = \"11\"\n\t\t\t\t{\n"
                       "\t\t\t\t}\n\t\t\t}\n",
                       nullptr));
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("named"));
    // The document's "9" is an animatable with a facets child of the same name, so it is adopted
    // and that child becomes the instance.
    GameObject* pNine = scene.AddObject(9, Nx::OBJECT_CHAR);
    ASSERT_NE(nullptr, pNine);
    ASSERT_NE(nullptr, pNine->GetObject().GetInstance());
    auto* pFacets = static_cast<Nx::Facets*>(pNine->GetObject().GetInstance());
    ASSERT_EQ(Nx::CLASS_FACETS, pFacets->GetClassID());
    // The offset reaches the facets only through a game object of kind 2.
    pNine->SetOffset(3.5f);
    EXPECT_EQ(3.5f, pNine->GetOffset());
    EXPECT_EQ(0.0f, pFacets->GetPickOffset());

    // "10" is a plain object, not an animatable, so no game object is made for it.
    EXPECT_EQ(nullptr, scene.AddObject(10, Nx::OBJECT_GAME));
    GameObject* pEleven = scene.AddObject(11, Nx::OBJECT_GAME);
    ASSERT_NE(nullptr, pEleven);
    // "11" is adopted, but its "11" child is a text, so there is no instance. SetRes then fails,
    // and SetOffset has only the stored value to change.
    EXPECT_EQ(nullptr, pEleven->GetObject().GetInstance());
    EXPECT_FALSE(pEleven->SetRes("scene/cube"));
    pEleven->SetOffset(2.0f);
}

TEST_F(SceneTest, FreshGameObjectsAndTheirTracks)
{
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    GameObject* p = scene.AddObject(1, Nx::OBJECT_GAME);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, p->GetID());
    // A new object starts with GUID -1, offset 1, not selected and visible.
    EXPECT_EQ(-1, p->GetGUID());
    EXPECT_EQ(1.0f, p->GetOffset());
    EXPECT_FALSE(p->IsSelected());
    EXPECT_TRUE(p->IsVisable());
    p->SetGUID(44);
    p->SetSelected(true);
    EXPECT_EQ(44, p->GetGUID());
    EXPECT_TRUE(p->IsSelected());
    p->SetVisable(false);
    // Hiding clears the node's active flag.
    EXPECT_FALSE(p->GetNativeObject()->HasFlag(Nx::Object::FLAG_ACTIVE));
    p->SetVisable(true);

    p->SetOffset(2.5f);
    // For a game-kind object the offset is handed on to the facets' pick offset.
    EXPECT_EQ(2.5f, static_cast<Nx::Facets*>(p->GetObject().GetInstance())->GetPickOffset());

    // Transform: local position set, world position read after an update.
    p->SetPosition(1, 2, 3);
    p->SetScale(2.0f);
    p->SetRotation(0.5f, 0, 0);
    // GetPosition reads the world position, which only the frame's scene update derives from the
    // local one.
    Frame();
    float x, y, z;
    p->GetPosition(x, y, z);
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(x, y, z));
    EXPECT_EQ(2.0f, p->GetScale());
    p->GetRotation(x, y, z);
    EXPECT_NEAR(0.5f, x, 1e-5f);

    Nx::Animatable* pNode = p->GetNativeObject();
    EXPECT_FALSE(p->IsAnimated());
    // MoveTo, RotationTo and ScaleTo each return 1 here. A single point does not make the object
    // animated, and a second point does.
    EXPECT_EQ(1, p->MoveTo(4, 0, 0, 1.0f));
    EXPECT_FALSE(p->IsAnimated()); // one point only
    p->MoveTo(5, 0, 0, 2.0f);
    EXPECT_TRUE(p->IsAnimated());
    EXPECT_EQ(1, p->RotationTo(0, 0, 1, 1.0f));
    EXPECT_EQ(1, p->ScaleTo(3.0f, 1.0f));
    EXPECT_EQ(1u, pNode->GetRotationTrack().Count());
    EXPECT_EQ(1u, pNode->GetScaleTrack().Count());
    // The first argument false keeps both position points, the second true empties the rotation
    // track. Stop with no arguments then empties all three tracks.
    p->Stop(false, true, false);
    EXPECT_EQ(2u, pNode->GetPositionTrack().Count());
    EXPECT_EQ(0u, pNode->GetRotationTrack().Count());
    p->RotationTo(0, 0, 1, 1.0f);
    p->Stop();
    EXPECT_EQ(0u, pNode->GetPositionTrack().Count());
    EXPECT_EQ(0u, pNode->GetRotationTrack().Count());
    EXPECT_EQ(0u, pNode->GetScaleTrack().Count());
    EXPECT_FALSE(p->IsAnimated());

    // The points are timed from the engine clock: half way after half the time.
    const float fStart = Nx::GetElapsedSeconds();
    p->SetPosition(0, 0, 0);
    p->MoveTo(0, 0, 0, 0.0f);
    p->MoveTo(8, 0, 0, 1.0f);
    // 16 ms frames pass 0.5 seconds after 32 frames (0.512 s). The move runs from 0 to 8 over 1
    // second, so x should be near 4. The bounds of 2 and 6 allow for the frame step.
    while (Nx::GetElapsedSeconds() < fStart + 0.5f)
        Frame();
    p->GetPosition(x, y, z);
    EXPECT_GT(x, 2.0f);
    EXPECT_LT(x, 6.0f);
}

TEST_F(SceneTest, SetResGivesEachObjectItsOwnCopyAndMaterial)
{
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    GameObject* pA = scene.AddObject(1, Nx::OBJECT_GAME);
    GameObject* pB = scene.AddObject(2, Nx::OBJECT_GAME_NOMAL);
    GameObject* pC = scene.AddObject(3, Nx::OBJECT_GAME);
    // The array is filled with 9s so a GetColor that wrote nothing would show.
    float afColour[4] = {9, 9, 9, 9};
    pA->GetColor(afColour[0], afColour[1], afColour[2], afColour[3]);
    // With no material yet, GetColor gives all zeros.
    EXPECT_EQ(std::vector<float>(4, 0.0f), std::vector<float>(afColour, afColour + 4));
    pA->SetColor(1, 0, 0, 1); // no material yet: nothing
    pA->GetColor(afColour[0], afColour[1], afColour[2], afColour[3]);
    EXPECT_EQ(0.0f, afColour[0]);

    // "scene/cube" is a model of the core (the document's board shows it):
    // its description is copied. "scene/cube.cs" is none: the file is read.
    ASSERT_NE(nullptr, m_core.GetModel(Nx::String("scene/cube"), false));
    ASSERT_TRUE(pA->SetRes("scene/cube"));
    ASSERT_TRUE(pB->SetRes("scene/cube"));
    ASSERT_TRUE(pC->SetRes("scene/cube.cs"));
    std::vector<Nx::Model*> models;
    std::vector<Nx::IMaterial*> materials;
    // Every object gets its own model and material. The material is named after the copied model
    // and keeps the source's single pass with the "crate" texture.
    for (GameObject* p : {pA, pB, pC})
    {
        Nx::Model* pModel = p->GetObject().GetInstance()->GetModel();
        ASSERT_NE(nullptr, pModel);
        ASSERT_EQ(1u, pModel->GetLimbs().Count());
        EXPECT_STREQ("cube", pModel->GetLimbs()[0]->GetMesh()->GetName().c_str());
        Nx::IMaterial* pOwn = p->GetObject().GetMaterial();
        ASSERT_NE(nullptr, pOwn);
        EXPECT_EQ(pOwn, pModel->GetLimbs()[0]->GetMaterial());
        EXPECT_EQ(pModel->GetName(), pOwn->GetName());
        // The copy's material carries the original's pass and texture.
        ASSERT_EQ(1u, pOwn->GetRenderingMethods().Count());
        ASSERT_NE(0u, pOwn->GetRenderingMethods()[0].textures.Count());
        EXPECT_STREQ("crate", pOwn->GetRenderingMethods()[0].textures[0]->GetName().c_str());
        models.push_back(pModel);
        materials.push_back(pOwn);
    }
    EXPECT_NE(models[0], models[1]);
    EXPECT_NE(models[1], models[2]);
    EXPECT_NE(materials[0], materials[1]);
    // A copy's name is its source name followed by "-" and more text. The first 11 characters
    // match "scene/cube-".
    EXPECT_EQ(0, std::strncmp(models[0]->GetName().c_str(), "scene/cube-", 11))
        << models[0]->GetName().c_str();
    EXPECT_EQ(0, std::strncmp(models[2]->GetName().c_str(), "scene/cube.cs-", 14));
    // The original keeps its own material.
    Nx::Model* pOriginal = m_core.GetModel(Nx::String("scene/cube"), false);
    EXPECT_STREQ("crate", pOriginal->GetLimbs()[0]->GetMaterial()->GetName().c_str());

    // Colours: floats kept, bytes x 255 rounded and clamped; the other object keeps its own.
    struct Case
    {
        float r, g, b, a;
        uint8_t ur, ug, ub, ua;
    } aCases[] = {
        {0.5f, 0.25f, 1.0f, 1.0f, 128, 64, 255, 255},
        {1.5f, -0.2f, 0.001f, 0.999f, 255, 0, 0, 255},
        {0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0},
    };
    for (const Case& c : aCases)
    {
        pA->SetColor(c.r, c.g, c.b, c.a);
        pA->GetColor(afColour[0], afColour[1], afColour[2], afColour[3]);
        EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), std::vector<float>(afColour, afColour + 4));
        const Nx::Color4ub packed = materials[0]->GetDiffuse().packed;
        EXPECT_EQ(Nx::Color4ub(c.ur, c.ug, c.ub, c.ua), packed)
            << c.r << " " << c.g << " " << c.b << " " << c.a;
        // pB's own material still reads 1, 1, 1, 1, so pA's colour reached only pA's copy.
        pB->GetColor(afColour[0], afColour[1], afColour[2], afColour[3]);
        EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), std::vector<float>(afColour, afColour + 4));
    }

    // Unknown models, and names that leave the data folder.
    m_kReports.Clear();
    // Unknown, empty and null names fail without a report. Only a name outside the data folder is
    // reported.
    EXPECT_FALSE(pB->SetRes("scene/nothing"));
    EXPECT_FALSE(pB->SetRes(""));
    EXPECT_FALSE(pB->SetRes(nullptr));
    EXPECT_TRUE(m_kReports.All().empty());
    EXPECT_FALSE(pB->SetRes("../cube"));
    EXPECT_TRUE(
        SceneReported(m_kReports, "CtSceneObject::SetRes Error !|../cube lies outside the data folder"));
    // After all these failures, pB still has the model copy it had before.
    EXPECT_EQ(models[1], pB->GetObject().GetInstance()->GetModel()); // kept
}

TEST_F(SceneTest, SetTexture)
{
    // The document gives one limb whose material "bare" has no rendering pass.
    WriteText("plain.cs", "//NxA\n\nRoot\n{\n\tGraphics\n\t{\n\t\tMaterial = \"bare\"\n\t\t{\n\t\t}\n\t}\n"
                          "\tCore\n\t{\n\t\tMesh = \"tri\"\n\t\t{\n\t\t}\n\t}\n"
                          "\tTemplate\n\t{\n\t\tLimb = \"only\"\n\t\t{\n\t\t\tMesh = \"tri\"\n"
                          "\t\t\tMaterial = \"bare\"\n\t\t}\n\t}\n}\n");
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    GameObject* p = scene.AddObject(1, Nx::OBJECT_GAME);
    // With no material, SetTexture fails and makes no report.
    EXPECT_FALSE(p->SetTexture("crate")); // no material yet
    EXPECT_TRUE(m_kReports.All().empty());

    ASSERT_TRUE(p->SetRes("scene/cube"));
    // An empty texture name fails and makes the error report.
    EXPECT_FALSE(p->SetTexture(""));
    EXPECT_TRUE(SceneReported(m_kReports, "CtSceneObject::SetTexture error|Create Textrue  error"));
    // The new texture replaces the one in the single pass and does not add a pass.
    EXPECT_TRUE(p->SetTexture("white"));
    Nx::IMaterial* pOwn = p->GetObject().GetMaterial();
    ASSERT_EQ(1u, pOwn->GetRenderingMethods().Count());
    EXPECT_STREQ("white", pOwn->GetRenderingMethods()[0].textures[0]->GetName().c_str());

    // A material without a pass: true, nothing to change.
    GameObject* pBare = scene.AddObject(2, Nx::OBJECT_GAME);
    ASSERT_TRUE(pBare->SetRes("plain"));
    ASSERT_NE(nullptr, pBare->GetObject().GetMaterial());
    EXPECT_EQ(0u, pBare->GetObject().GetMaterial()->GetRenderingMethods().Count());
    // With no pass to change, SetTexture still returns true and adds nothing.
    EXPECT_TRUE(pBare->SetTexture("white"));
    EXPECT_EQ(0u, pBare->GetObject().GetMaterial()->GetRenderingMethods().Count());
}

TEST_F(SceneTest, TextsUnderTheNode)
{
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    GameObject* p = scene.AddObject(1, Nx::OBJECT_GAME);
    // With false, GetText only looks, and SetText changes only a text that already exists.
    EXPECT_EQ(nullptr, p->GetText("score", false));
    EXPECT_FALSE(p->SetText("score", "12"));
    // The default call makes the text under the node. Later lookups ignore letter case and return
    // the same text.
    Nx::Text* pText = p->GetText("score");
    ASSERT_NE(nullptr, pText);
    EXPECT_EQ(pText, p->GetText("SCORE"));
    EXPECT_EQ(pText, p->GetText("score", false));
    EXPECT_EQ(2u, p->GetNativeObject()->GetChildCount()); // the instance and one text
    EXPECT_TRUE(p->SetText("Score", "12"));
    EXPECT_STREQ("12", pText->GetText().c_str());
    EXPECT_FALSE(p->SetText("missing", "x"));
    // The instance's name is no text's.
    EXPECT_EQ(nullptr, p->GetText("1"));
    EXPECT_EQ(nullptr, p->GetText(nullptr));
}

TEST_F(SceneTest, ListenersHearTheEndsOfMovesAndFlights)
{
    RunScript(LISTENERS);
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    // The scene calls the listeners in this Lua state.
    scene.SetScriptState(&m_lua);
    GameObject* p = scene.AddObject(5, Nx::OBJECT_GAME);
    GameObject* pQuiet = scene.AddObject(6, Nx::OBJECT_GAME);

    // Not listened to yet: nothing.
    p->MoveTo(1, 0, 0, 0.05f);
    Frames(5);
    EXPECT_TRUE(s_heard.empty());

    // Only p is registered, so pQuiet's move, which also ends within these frames, is never heard.
    scene.ActionListener(p);
    p->MoveTo(2, 0, 0, 0.05f);
    p->ScaleTo(2.0f, 0.02f);
    pQuiet->MoveTo(2, 0, 0, 0.02f);
    // Five 16 ms frames make 80 ms. Scale (0.02 s) ends before position (0.05 s), so the scale
    // track, numbered 2, is reported before the position track, numbered 0.
    Frames(5);
    ASSERT_EQ(2u, s_heard.size());
    EXPECT_EQ("object", s_heard[0].sWho);
    EXPECT_EQ(static_cast<void*>(p), s_heard[0].pObject);
    EXPECT_EQ(2, s_heard[0].iTrack); // the scale track ended first
    EXPECT_EQ(0, s_heard[1].iTrack);

    s_heard.clear();
    Nx::DebugCamera* pCamera = scene.GetCamera();
    scene.ActionListener(pCamera);
    pCamera->AnimateTo(Vector3f(0, -6, 0), Nx::Quaternion(), 0.0f, 0.05f);
    // Six frames make 96 ms, which is past the 50 ms flight, and it is reported once.
    Frames(6);
    ASSERT_EQ(1u, s_heard.size());
    EXPECT_EQ("camera", s_heard[0].sWho);
    EXPECT_EQ(static_cast<void*>(pCamera), s_heard[0].pObject);
    // No Lua error reached the message sink.
    EXPECT_TRUE(m_sink.lines.empty()) << m_sink.lines[0];

    // A state without the table, or with one lacking the functions: nothing is called.
    for (const char* pcScript : {"scene = nil", "scene = {}", "scene = 4"})
    {
        s_heard.clear();
        Nx::CLuaState other;
        other.RegisterFunction("Record", Record);
        std::unique_ptr<Nx::CLuaFunction> pChunk(other.LoadBuffer("other.lua", pcScript));
        pChunk->CallNoArgs();
        scene.SetScriptState(&other);
        p->MoveTo(3, 0, 0, 0.02f);
        pCamera->AnimateTo(Vector3f(0, -7, 0), Nx::Quaternion(), 0.0f, 0.02f);
        Frames(4);
        EXPECT_TRUE(s_heard.empty()) << pcScript;
        // The state is cleared before the loop's local state is destroyed.
        scene.SetScriptState(nullptr);
    }
    s_heard.clear();
    p->MoveTo(3, 0, 0, 0.02f);
    Frames(4);
    EXPECT_TRUE(s_heard.empty());
}

// The listener may use the scene: reports arrive after the engine's scene
// update, when no object's lock is held and the finished node may go.
CtScene* s_pScene = nullptr;
int Rebuild(lua_State* L)
{
    // It adds the next id with a text, looks up a native object, and removes its own object, all
    // from inside the report.
    auto* pObject = static_cast<GameObject*>(lua_touserdata(L, 1));
    s_heard.push_back(Heard{"rebuild", pObject, int(lua_tonumber(L, 2))});
    // The report for the removed object is dropped by the scene before the listener, so this guard
    // is not reached in the test.
    if (!Nx::ScriptPointers::IsLive(pObject, Nx::SCRIPT_CLASS_GAME_OBJECT))
        return 0;
    GameObject* pNext = s_pScene->AddObject(pObject->GetID() + 1, Nx::OBJECT_GAME);
    pNext->GetText("label");
    s_pScene->FindNativeObject("board");
    s_pScene->RemoveObject(pObject->GetID());
    return 0;
}

TEST_F(SceneTest, ListenersMayChangeTheSceneThatReportsToThem)
{
    RunScript("scene = {}\nfunction scene.ObjectListener(o, t) Rebuild(o, t) end\n"
              "function scene.CameraListener(c) Record('camera', c) end\n");
    m_lua.RegisterFunction("Rebuild", Rebuild);
    CtScene& scene = Scene();
    s_pScene = &scene;
    ASSERT_TRUE(scene.Load("game"));
    scene.SetScriptState(&m_lua);
    GameObject* p = scene.AddObject(20, Nx::OBJECT_GAME);
    scene.ActionListener(p);
    p->MoveTo(1, 0, 0, 0.02f);
    p->RotationTo(0, 0, 1, 0.02f); // both tracks end in one frame
    // Both tracks end within the same frame, which gives two reports for one object.
    Frames(4);
    // The second report found its object gone: it was not handed on.
    ASSERT_EQ(1u, s_heard.size());
    EXPECT_EQ(nullptr, scene.FindObject(20));
    ASSERT_NE(nullptr, scene.FindObject(21));
    EXPECT_NE(nullptr, scene.FindObject(21)->GetText("label", false));
    // The dropped report does not stay queued.
    EXPECT_EQ(0u, scene.GetPendingReports());
    s_pScene = nullptr;
}

// A document that runs another on a loader thread: that thread extends the
// tree while the scene finds, renames and fills its objects under their locks.
TEST_F(SceneTest, LoaderThreadsExtendTheTreeWhileTheSceneLoadsAndFills)
{
    WriteText("more.cs", "//NxA\n\nRoot\n{\n\tScene\n\t{\n\t\tObject = \"Extra\"\n\t\t{\n"
                         "\t\t\tObject = \"inner\"\n\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n");
    std::string sDocument = ReadText("game.cs");
    // The Execute line goes right after the document's first "{\n", so loading game.cs starts
    // more.cs on a loader thread.
    const size_t uAt = sDocument.find("{\n") + 2;
    sDocument.insert(uAt, "\tExecute = \"more\"\n");
    WriteText("threaded.cs", sDocument);
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("threaded"));
    // The adds and lookups are spread across the loader's run, so they take object locks while the
    // tree grows.
    for (int32_t i = 0; i < 50; ++i)
    {
        ASSERT_NE(nullptr, scene.AddObject(i, Nx::OBJECT_GAME));
        scene.FindNativeObject("inner");
        EXPECT_NE(nullptr, scene.GetPointLight());
    }
    // The test polls every millisecond until no loader thread is left.
    while (Nx::Core::GetLoaderCount() > 0)
        usleep(1000);
    // The core's root is locked while it is searched.
    Root()->Lock();
    Nx::Object* pExtra = Root()->FindChild(Nx::String("Extra"), false);
    Root()->Unlock();
    ASSERT_NE(nullptr, pExtra);
    EXPECT_EQ(1u, pExtra->GetChildCount());
    EXPECT_EQ(50u, scene.GetObjects().size());
    EXPECT_STREQ("threaded", scene.GetSceneFile());
}

TEST_F(SceneTest, ConvertTo3DFollowsTheViewRayToTheDepth)
{
    WriteText("nocamera.cs", Document("", nullptr));
    CtScene none(&m_core, &m_gl, &m_window);
    ASSERT_TRUE(none.Load("nocamera"));
    // A GameScene with no camera gives the zero vector, as does a scene not yet loaded.
    EXPECT_EQ(Vector3f(), none.ConvertTo3D(Vector2i(400, 300), 0.0f));

    CtScene& scene = Scene();
    EXPECT_EQ(Vector3f(), scene.ConvertTo3D(Vector2i(400, 300), 0.0f)); // nothing loaded
    ASSERT_TRUE(scene.Load("game"));
    Nx::DebugCamera* pCamera = scene.GetCamera();
    // At (0, 0, 10) looking straight down (+Y turned onto -Z, +Z up becoming +Y).
    pCamera->SetRelativePosition(Vector3f(0, 0, 10));
    pCamera->SetRelativeRotation(Nx::Quaternion(Vector3f(1, 0, 0), -float(M_PI) / 2));
    // The range holds near 0.5, far 100 and a field of view of 90. The centre pixel of the 800 x
    // 600 window then looks straight down, so the hit at depth d is (0, 0, d).
    pCamera->SetRange(Vector3f(0.5f, 100, 90));
    struct Case
    {
        Vector2i pixel;
        float fDepth;
        Vector3f expected;
    } aCases[] = {
        {Vector2i(400, 300), 0.0f, Vector3f(0, 0, 0)},
        {Vector2i(400, 300), 5.0f, Vector3f(0, 0, 5)},
        {Vector2i(400, 300), -20.0f, Vector3f(0, 0, -20)},
    };
    for (const Case& c : aCases)
    {
        const Vector3f v = scene.ConvertTo3D(c.pixel, c.fDepth);
        EXPECT_NEAR(c.expected.x, v.x, 1e-4f) << c.fDepth;
        EXPECT_NEAR(c.expected.y, v.y, 1e-4f) << c.fDepth;
        EXPECT_NEAR(c.expected.z, v.z, 1e-4f) << c.fDepth;
    }
    // Off the centre the ray leans out: right of the centre is +X, above it +Y.
    const Vector3f right = scene.ConvertTo3D(Vector2i(700, 300), 0.0f);
    EXPECT_GT(right.x, 0.5f);
    EXPECT_NEAR(0.0f, right.y, 1e-4f);
    const Vector3f up = scene.ConvertTo3D(Vector2i(400, 100), 0.0f);
    EXPECT_GT(up.y, 0.5f);
    EXPECT_NEAR(0.0f, up.z, 1e-4f);

    // A field of view of 0 acts as 1 (and one above 180 as 180).
    pCamera->SetRange(Vector3f(0.5f, 100, 1));
    const Vector3f one = scene.ConvertTo3D(Vector2i(100, 100), 0.0f);
    pCamera->SetRange(Vector3f(0.5f, 100, 0));
    const Vector3f zero = scene.ConvertTo3D(Vector2i(100, 100), 0.0f);
    EXPECT_EQ(one, zero);
    EXPECT_NE(one, Vector3f());

    // A level ray (a camera looking at the horizon, the middle row): the near
    // point rather than a division by zero.
    pCamera->SetRelativePosition(Vector3f(0, 0, 2));
    pCamera->SetRelativeRotation(Nx::Quaternion());
    pCamera->SetRange(Vector3f(0.5f, 100, 90));
    // The camera sits at height 2 looking along +Y through the centre. The ray never reaches depth
    // 0, so the near point 0.5 ahead, (0, 0.5, 2), comes back.
    const Vector3f level = scene.ConvertTo3D(Vector2i(400, 300), 0.0f);
    EXPECT_TRUE(std::isfinite(level.x) && std::isfinite(level.y) && std::isfinite(level.z));
    EXPECT_NEAR(0.0f, level.x, 1e-4f);
    EXPECT_NEAR(0.5f, level.y, 1e-4f);
    EXPECT_NEAR(2.0f, level.z, 1e-4f);

    // The eye of a camera with a dolly sits behind its target: the ray through
    // the centre is the same, one off it starts from the eye.
    pCamera->SetRelativePosition(Vector3f(0, 0, 10));
    pCamera->SetRelativeRotation(Nx::Quaternion(Vector3f(1, 0, 0), -float(M_PI) / 2));
    // This off-centre hit, taken without a dolly, is what the dollied result below is compared
    // against.
    const Vector3f near = scene.ConvertTo3D(Vector2i(700, 300), 0.0f);
    pCamera->SetDolly(Vector3f(0, 10, 50));
    const Vector3f centre = scene.ConvertTo3D(Vector2i(400, 300), 0.0f);
    EXPECT_NEAR(0.0f, centre.x, 1e-4f);
    const Vector3f far = scene.ConvertTo3D(Vector2i(700, 300), 0.0f);
    EXPECT_NEAR(2.0f * near.x, far.x, 1e-3f); // twice the height above the plane
}

TEST_F(SceneTest, EffectsPlayOnGameObjectsAndGoWithThem)
{
    // The effect system works on the core's own scene node.
    Nx::CtSfxSystem effects(nullptr, m_core.GetScene(), nullptr);
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    GameObject* p = scene.AddObject(1, Nx::OBJECT_GAME);
    p->SetPosition(1, 2, 3);
    // The frame derives the object's world position before the effect is attached.
    Frame();
    Nx::CtSfx* pEffect = effects.PlaySfx("spark", p, 1000);
    ASSERT_NE(nullptr, pEffect);
    EXPECT_EQ(p->GetNativeObject(), pEffect->GetParent());
    Frame();
    // After a frame the effect, as the node's child, stands at the object's world position.
    EXPECT_EQ(Vector3f(1, 2, 3), pEffect->GetAbsolutePosition());
    EXPECT_TRUE(Nx::ScriptPointers::IsLive(pEffect, Nx::SCRIPT_CLASS_SFX));
    // The effect goes with the object's node, and leaves the effect system's lists.
    scene.RemoveObject(1);
    // Removing the object destroys its node's effect. The effect is no longer live and is taken
    // out of the "spark" list.
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(pEffect));
    ASSERT_NE(nullptr, effects.GetEffects("spark"));
    EXPECT_TRUE(effects.GetEffects("spark")->empty());
    // The frames run with the effect gone.
    Frames(2);
}

TEST_F(SceneTest, ReleaseEmptiesTheCoreAndNoPointerStaysLive)
{
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    GameObject* p = scene.AddObject(1, Nx::OBJECT_GAME);
    Nx::DebugCamera* pCamera = scene.GetCamera();
    EXPECT_TRUE(Nx::ScriptPointers::IsLive(p, Nx::SCRIPT_CLASS_GAME_OBJECT));
    EXPECT_TRUE(Nx::ScriptPointers::IsLive(pCamera, Nx::SCRIPT_CLASS_DEBUG_CAMERA));
    scene.RemoveObject(1);
    // Removal ends the object's script pointer at once.
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(p));
    p = scene.AddObject(2, Nx::OBJECT_GAME);
    ASSERT_TRUE(p->SetRes("scene/cube"));

    // Release empties the core's root, the object list and the camera, and ends every script
    // pointer.
    scene.Release();
    EXPECT_FALSE(scene.IsLoaded());
    EXPECT_EQ(0u, Root()->GetChildCount());
    EXPECT_TRUE(scene.GetObjects().empty());
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(p));
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(pCamera));
    EXPECT_EQ(nullptr, scene.GetCamera());

    // Loaded again after the release.
    ASSERT_TRUE(scene.Load("game"));
    EXPECT_NE(nullptr, scene.AddObject(2, Nx::OBJECT_GAME));
}

TEST_F(SceneTest, EngineObjectsGoingUnderTheSceneAreForgotten)
{
    WriteText("second.cs", ReadText("game.cs"));
    CtScene& scene = Scene();
    ASSERT_TRUE(scene.Load("game"));
    GameObject* p = scene.AddObject(1, Nx::OBJECT_GAME);
    ASSERT_TRUE(p->SetRes("scene/cube"));
    scene.ActionListener(p);
    scene.ActionListener(scene.GetCamera());
    Nx::DebugCamera* pCamera = scene.GetCamera();

    // Another scene's release empties the core under this one.
    {
        // Loading and releasing another scene empties the whole core, this scene's nodes included.
        CtScene other(&m_core, &m_gl, &m_window);
        ASSERT_TRUE(other.Load("second"));
        other.Release();
    }
    // The scene stays marked as loaded but drops its scene object, camera and objects, and their
    // script pointers end.
    EXPECT_TRUE(scene.IsLoaded());
    EXPECT_EQ(nullptr, scene.GetSceneObject());
    EXPECT_EQ(nullptr, scene.GetCamera());
    EXPECT_EQ(nullptr, scene.FindObject(1));
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(p));
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(pCamera));
    // Frames run while listeners are still registered on the forgotten objects.
    Frames(2);

    // A scene's end takes its objects out of the core; the core's end forgets them first.
    ASSERT_TRUE(scene.Load("game"));
    scene.AddObject(3, Nx::OBJECT_GAME);
    // Destroying the scene takes its nodes out of the core.
    m_pScene.reset();
    EXPECT_EQ(0u, Root()->GetChildCount());
    {
        SizedWindow window;
        std::unique_ptr<Nx::Core> pCore(new Nx::Core(&window, nullptr, nullptr, nullptr));
        CtScene last(pCore.get(), nullptr, &window);
        ASSERT_TRUE(last.Load("second"));
        ASSERT_NE(nullptr, last.AddObject(4, Nx::OBJECT_CHAR));
        // This core has no graphics. It is destroyed before its scene, and the scene lets go of
        // the scene object, as the check below shows.
        pCore.reset();
        EXPECT_EQ(nullptr, last.GetSceneObject());
    }
}

// The engine core's keys as a client sees them: only key 65 is down.
class SceneKeyEngine : public ClientTest::RecordingEngine
{
public:
    using RecordingEngine::RecordingEngine;
    // Only key 65 reports as down.
    bool IsKeyDown(uint16_t uKey) const override { return uKey == 65; }
};

class SceneStage : public Nx::CtStage
{
public:
    // A login stage with its own app name, made in place of the client's.
    SceneStage() : Nx::CtStage(Nx::STAGE_LOGIN) {}
    TUtString GetAppName() override { return "scenes"; }
};

TEST_F(SceneTest, StageScriptsReachTheirScenesThroughTheClient)
{
    WriteText("nogame.cs", Document(nullptr, nullptr));
    Option::Instance().single = false;
    // The client's timers measure the hand-driven clock once: it moves while read.
    m_clock.SetAdvancePerRead(10000);
    TUtFastTimer::Calibrate(1.0f, true);
    m_clock.SetAdvancePerRead(0);
    ClientTest::Calls kCalls;
    std::unique_ptr<Nx::CtClient> pClient(
        new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(new SceneKeyEngine(kCalls))));
    Nx::CtClient& kClient = *pClient;
    ASSERT_TRUE(kClient.Initialize());
    Nx::RegisterStageMaker(Nx::STAGE_LOGIN, [] { return std::unique_ptr<Nx::CtStage>(new SceneStage()); });
    // Every scene the client makes is a StageScene over the fixture's core, graphics and window.
    Nx::SetSceneMaker(
        [this](Nx::CtStage&)
        { return std::unique_ptr<Nx::ClientScene>(new Nx::StageScene(&m_core, &m_gl, &m_window)); });
    // The scripts reach the client through the gClient global.
    gClient = &kClient;
    // Entering the login stage creates it through the maker registered above.
    kClient._StageTranslation();
    ASSERT_NE(nullptr, kClient.GetStage());
    lua_State* L = kClient.GetStage()->GetScript()->GetLuaState();
    // A scene that never loaded, handed in from here.
    CtScene kBare(&m_core, &m_gl, &m_window);
    // An unloaded scene is handed to the stage's Lua state as "bare".
    tolua_pushusertype(L, &kBare, "CtScene");
    lua_setglobal(L, "bare");

    // Key codes keep their low 16 bits: 65601 becomes 65, which is down. 65836 becomes 300, which
    // is beyond the 256 keys the tables hold, so it reads as up. A document without "GameScene"
    // fails both through the scene and through the client.
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        const char* pcResult; // an error: its first line
    } aCases[] = {
        {"no scene yet; nothing preloads", "return gClient:GetScene(), gClient:PreLoader('game')",
         "nil, false"},
        {"key codes keep their low 16 bits; the tables hold 256 keys",
         "return gClient:IsKeyDown(65601, false), gClient:IsKeyDown(65, true), gClient:IsKeyDown(65566, "
         "true), "
         "gClient:IsKeyDown(300, false), gClient:IsKeyDown(65836, false)",
         "true, false, true, false, false"},
        {"a loaded scene by its name",
         "s = gClient:LoadScene('game') return tolua.type(s), s:IsLoaded(), s:GetSceneFile(), "
         "gClient:GetScene('game') == s, gClient:GetScene('GAME'), tolua.type(s:GetCamera())",
         "CtScene, true, game, true, nil, DebugCamera"},
        {"no active scene", "s:Inactivate() return gClient:GetScene(), s:IsActivate()", "nil, false"},
        {"the first active scene", "s:Activate() return gClient:GetScene() == s, s:IsActivate()",
         "true, true"},
        {"RemoveAllObject leaves every object",
         "local o = s:AddObject(3, OBJECT_GAME) s:RemoveAllObject() return s:FindObject(3) == o, o:GetType()",
         "true, 2"},
        {"a point is never nil", "return s:ConvertTo3D(nil, 0)",
         "error: [string \"test\"]:1: error in function 'ConvertTo3D'."},
        {"neither a camera nor an object", "s:ActionListener(5)",
         "error: [string \"test\"]:1: error in function 'ActionListener'."},
        {"a file without a scene object", "return bare:Load('nogame'), bare:IsLoaded(), bare:GetSceneFile()",
         "false, false, "},
        {"nor through the client", "return gClient:LoadScene('nogame'), gClient:GetScene('nogame')",
         "nil, nil"},
    };
    for (const Case& c : aCases)
    {
        std::string sResult = ClientTest::BareLua::RunIn(L, c.pcChunk);
        // Only an error's first line is compared.
        sResult = sResult.substr(0, sResult.find('\n'));
        EXPECT_EQ(c.pcResult, sResult) << c.pcWhat;
    }
    EXPECT_TRUE(SceneReported(m_kReports, "CtScene::Load Error !|Load scene<nogame> Error"));

    // The program keeps gClient until the client is gone.
    pClient.reset();
    gClient = nullptr;
    Nx::SetSceneMaker(nullptr);
    Nx::RegisterStageMaker(Nx::STAGE_LOGIN, nullptr);
    Option::Instance().Reset();
}
} // namespace
