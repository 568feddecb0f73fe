// The client's input listener over a real engine core and a real script
// state: what reaches the stage script's listeners and what they answer, the
// escape key and the window's close request, script states coming and going,
// the full-screen switch of the debug panel, and the control's place in the
// client application.
#include "ClientRecorders.h"
#include "ControlSupport.h"
#include "ScriptTestSupport.h"

#include "stages/CtStage.h"
#include "base/Settings.h"
#include "platform/Window.h"
#include "window/NxSysWindow.h"
#include "scene/NxCamera.h"

#include "testkit/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ClientTest::ControlClient;
using ClientTest::ControlScript;
using ClientTest::Heard;
using ClientTest::Key;
using ClientTest::Move;
using ClientTest::StyleWindow;
using ClientTest::Wheel;
using Nx::CtControl;
using Nx::CtDebugPanel;

class Control : public testing::Test
{
protected:
    Control() : m_core(&m_window, nullptr, nullptr, nullptr)
    {
        Heard().clear();
        CtDebugPanel::ResetRunState();
    }
    ~Control() override { CtDebugPanel::ResetRunState(); }

    CtControl& Make(bool bDebug)
    {
        m_client.bDebug = bDebug;
        CtControl::Engine kEngine;
        kEngine.pCore = &m_core;
        kEngine.pWindow = &m_window;
        m_pControl.reset(new CtControl(kEngine, m_client.Bind()));
        return *m_pControl;
    }
    // A state whose table "control" holds the recording listeners.
    Nx::CLuaState* Listening()
    {
        EXPECT_TRUE(m_script.Run(ClientTest::kControlListeners));
        return m_script.State();
    }
    void Answer(const char* pcValue) { ASSERT_TRUE(m_script.Run(std::string("answer = ") + pcValue)); }

    StyleWindow m_window;
    Nx::Core m_core;
    ControlClient m_client;
    ControlScript m_script;
    std::unique_ptr<CtControl> m_pControl;
};

TEST_F(Control, WithoutDebugTheFunctionKeysDoNothingAndEscapeStillAsksToClose)
{
    CtControl& control = Make(false);
    EXPECT_EQ(nullptr, control.GetPanel());
    ASSERT_TRUE(control.SetScriptState(Listening()));
    // F1, F2, F3, F8 and F9, down and up: only the listener hears them.
    for (uint16_t uKey : {59, 60, 61, 66, 67})
    {
        Key(m_core, uKey, true, 10, 20);
        Key(m_core, uKey, false, 10, 20);
    }
    EXPECT_TRUE(m_window.calls.empty());
    EXPECT_EQ(0, m_client.iCloseRequests);
    EXPECT_EQ((std::vector<std::string>{"key,10,20,59,true", "key,10,20,59,false", "key,10,20,60,true",
                                        "key,10,20,60,false", "key,10,20,61,true", "key,10,20,61,false",
                                        "key,10,20,66,true", "key,10,20,66,false", "key,10,20,67,true",
                                        "key,10,20,67,false"}),
              Heard());

    // Esc asks on the way down only; the listener hears both.
    Heard().clear();
    Key(m_core, 1, true, 3, 4);
    EXPECT_EQ(1, m_client.iCloseRequests);
    Key(m_core, 1, false, 3, 4);
    EXPECT_EQ(1, m_client.iCloseRequests);
    EXPECT_EQ((std::vector<std::string>{"key,3,4,1,true", "key,3,4,1,false"}), Heard());
    // Mouse buttons, extended keys and codes past the table reach it too.
    Heard().clear();
    for (uint16_t uKey : {240, 245, 200, 300})
        Key(m_core, uKey, true, 1, 2);
    EXPECT_EQ((std::vector<std::string>{"key,1,2,240,true", "key,1,2,245,true", "key,1,2,200,true",
                                        "key,1,2,300,true"}),
              Heard());

    // The window's close request asks to close and answers true (the
    // window stays for the client to end the loop).
    EXPECT_TRUE(m_core.OnClose());
    EXPECT_EQ(2, m_client.iCloseRequests);
    EXPECT_TRUE(m_window.calls.empty());
}

TEST_F(Control, EscapeAsksToCloseWithoutAListenerAndWithAPanel)
{
    CtControl& control = Make(true);
    ASSERT_NE(nullptr, control.GetPanel());
    EXPECT_FALSE(Key(m_core, 1, true));
    EXPECT_EQ(1, m_client.iCloseRequests);
    EXPECT_FALSE(Key(m_core, 1, false));
    EXPECT_EQ(1, m_client.iCloseRequests);
    // Without a close request bound the key and the window ask nobody.
    CtControl::Engine kEngine;
    kEngine.pCore = &m_core;
    CtControl bare(kEngine, CtControl::Client());
    EXPECT_EQ(nullptr, bare.GetPanel());
    EXPECT_FALSE(Key(m_core, 1, true));
    EXPECT_TRUE(m_core.OnClose());
    EXPECT_EQ(1, m_client.iCloseRequests);
}

TEST_F(Control, TheKeyListenersFirstResultAsABoolean)
{
    CtControl& control = Make(false);
    EXPECT_FALSE(Key(m_core, 30, true)) << "no listener";
    ASSERT_TRUE(control.SetScriptState(Listening()));
    struct Case
    {
        const char* pcAnswer;
        bool bResult;
    } aCases[] = {
        {"true", true}, {"false", false},  {"nil", false}, {"1", false},
        {"0", false},   {"'true'", false}, {"{}", false},
    };
    for (const Case& c : aCases)
    {
        Answer(c.pcAnswer);
        EXPECT_EQ(c.bResult, Key(m_core, 30, true)) << c.pcAnswer;
        EXPECT_EQ(c.bResult, Move(m_core, 1, 2, 3, 4)) << c.pcAnswer;
        EXPECT_EQ(c.bResult, Wheel(m_core, 1, 2, 1.0f)) << c.pcAnswer;
    }
    // A listener that returns nothing, several values, or raises (each taken
    // with the state again: the control holds the function it was given).
    struct Listener
    {
        const char* pcBody;
        bool bResult;
    } aListeners[] = {
        {"end", false},
        {"return true, false end", true},
        {"return false, true end", false},
        {"return nil, true end", false},
        {"error('boom') end", false},
        // An error whose value is true is still an error.
        {"error(true) end", false},
    };
    for (const Listener& l : aListeners)
    {
        ASSERT_TRUE(m_script.Run(std::string("function control.KeyListener() ") + l.pcBody));
        control.SetScriptState(m_script.State());
        EXPECT_EQ(l.bResult, Key(m_core, 30, true)) << l.pcBody;
    }
}

TEST_F(Control, MovesAndWheelTurnsReachTheirListeners)
{
    CtControl& control = Make(false);
    EXPECT_FALSE(Move(m_core, 5, 6, 7, 8)) << "no listener";
    EXPECT_FALSE(Wheel(m_core, 5, 6, 1.0f)) << "no listener";
    ASSERT_TRUE(control.SetScriptState(Listening()));
    Answer("true");
    EXPECT_TRUE(Move(m_core, 5, 6, -7, 8));
    // Steps arrive as the window made them: a whole notch (delta 120) as 1,
    // half a notch as 0.5, backwards as negative steps.
    EXPECT_TRUE(Wheel(m_core, 9, 10, 1.0f));
    EXPECT_TRUE(Wheel(m_core, 9, 10, 0.5f));
    EXPECT_TRUE(Wheel(m_core, 9, 10, -2.0f));
    EXPECT_EQ(
        (std::vector<std::string>{"move,5,6,-7,8", "scroll,9,10,1", "scroll,9,10,0.5", "scroll,9,10,-2"}),
        Heard());
    // Positions at the edges of their 16-bit range pass unchanged.
    Heard().clear();
    Move(m_core, -32768, 32767, -32768, 32767);
    EXPECT_EQ((std::vector<std::string>{"move,-32768,32767,-32768,32767"}), Heard());
}

TEST_F(Control, ScriptStatesAnswerWhetherAllThreeListenersExist)
{
    CtControl& control = Make(false);
    struct Case
    {
        const char* pcScript;
        bool bAll;
    } aCases[] = {
        {ClientTest::kControlListeners, true},
        {"control = {KeyListener = function() end, MouseMoveListener = function() end}", false},
        {"control = {ScrollListener = function() end}", false},
        {"control = {}", false},
        {"control = 5", false},
        {"control = nil", false},
        {"control = {KeyListener = 1, MouseMoveListener = 2, ScrollListener = 3}", false},
    };
    for (const Case& c : aCases)
    {
        ControlScript script;
        ASSERT_TRUE(script.Run(c.pcScript)) << c.pcScript;
        EXPECT_EQ(c.bAll, control.SetScriptState(script.State())) << c.pcScript;
        EXPECT_FALSE(control.SetScriptState(nullptr));
    }
    // A state with only a key listener: keys reach it, moves answer false.
    ControlScript partial;
    ASSERT_TRUE(
        partial.Run("control = {KeyListener = function(x, y, k, d) Record('key', k) return true end}"));
    EXPECT_FALSE(control.SetScriptState(partial.State()));
    EXPECT_TRUE(Key(m_core, 44, true));
    EXPECT_FALSE(Move(m_core, 1, 1, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"key,44"}), Heard());
    // Without a state nothing is called.
    EXPECT_FALSE(control.SetScriptState(nullptr));
    EXPECT_FALSE(Key(m_core, 44, true));
    EXPECT_EQ(1u, Heard().size());
}

TEST_F(Control, WithoutAStateMovesAndTurnsComeBackFromTheCamerasSteering)
{
    CtControl& control = Make(true);
    ASSERT_TRUE(control.SetScriptState(Listening()));
    Answer("true");
    // Steering a camera that is not the scene's: the moves and turns leave
    // the listeners and reach no camera.
    Nx::DebugCamera camera;
    control.SteerCamera(&camera);
    EXPECT_EQ(&camera, control.GetSteeredCamera());
    EXPECT_FALSE(Move(m_core, 1, 2, 3, 4));
    EXPECT_FALSE(Wheel(m_core, 1, 2, 1.0f));
    EXPECT_TRUE(Key(m_core, 30, true)) << "keys stay with the control";
    // Another state keeps the steering.
    ASSERT_TRUE(control.SetScriptState(Listening()));
    EXPECT_FALSE(Move(m_core, 1, 2, 3, 4));
    // Without a state the core hands them to the control again.
    EXPECT_FALSE(control.SetScriptState(nullptr));
    EXPECT_EQ(nullptr, control.GetSteeredCamera());
    ASSERT_TRUE(control.SetScriptState(Listening()));
    EXPECT_TRUE(Move(m_core, 1, 2, 3, 4));
    EXPECT_TRUE(Wheel(m_core, 1, 2, 1.0f));
    EXPECT_EQ((std::vector<std::string>{"key,0,0,30,true", "move,1,2,3,4", "scroll,1,2,1"}), Heard());
}

TEST_F(Control, F8SwitchesFullScreenAndBackRememberingTheWindowsSize)
{
    // First use in a window: its client size is remembered, full screen.
    m_window.m_size = Nx::Vector2i(1024, 700);
    Make(true);
    Key(m_core, 66, true);
    EXPECT_EQ((std::vector<std::string>{"style 5"}), m_window.calls);
    // The next use restores the size with the windowed style; key releases do nothing.
    m_window.m_size = Nx::Vector2i(1920, 1080);
    Key(m_core, 66, false);
    Key(m_core, 66, true);
    EXPECT_EQ((std::vector<std::string>{"style 5", "size 1024x700 client", "style 2"}), m_window.calls);
    // And again: the current size is remembered anew.
    m_window.m_size = Nx::Vector2i(640, 480);
    Key(m_core, 66, true);
    Key(m_core, 66, true);
    EXPECT_EQ((std::vector<std::string>{"style 5", "size 1024x700 client", "style 2", "style 5",
                                        "size 640x480 client", "style 2"}),
              m_window.calls);
}

TEST_F(Control, F8FirstUsedInFullScreenGivesTheRememberedSize)
{
    m_window.m_uStyle = Nx::IWindow::STYLE_FULL_SCREEN;
    m_window.m_size = Nx::Vector2i(1920, 1080);
    Make(true);
    Key(m_core, 66, true);
    EXPECT_EQ((std::vector<std::string>{"size 900x600 client", "style 2"}), m_window.calls);
}

TEST_F(Control, TheWindowModeLastsForTheRunAcrossPanels)
{
    m_window.m_size = Nx::Vector2i(1000, 500);
    Make(true);
    Key(m_core, 66, true);
    // A new control (a new panel) goes on from where the first left off.
    Make(true);
    Key(m_core, 66, true);
    EXPECT_EQ((std::vector<std::string>{"style 5", "size 1000x500 client", "style 2"}), m_window.calls);
    // Without a window F8 does nothing.
    CtControl::Engine kEngine;
    kEngine.pCore = &m_core;
    ControlClient debug;
    debug.bDebug = true;
    CtControl windowless(kEngine, debug.Bind());
    ASSERT_NE(nullptr, windowless.GetPanel());
    Key(m_core, 66, true);
    EXPECT_EQ(3u, m_window.calls.size());
}

// The window's own messages, through the engine's window and the core.
TEST(ControlWindow, AWheelNotchOf120ArrivesAsOneStepAndTheCloseButtonAsksToClose)
{
    Heard().clear();
    FakeWindowSystem desktop;
    Nx::SysWindow window(&desktop);
    ASSERT_TRUE(
        window.Create(Nx::String("client"), 0, 0, 640, 480, Nx::IWindow::STYLE_WINDOWED, 0, 0, nullptr));
    Nx::Core core(&window, nullptr, nullptr, nullptr);
    ControlClient client;
    client.bDebug = true;
    Nx::CtControl::Engine kEngine;
    kEngine.pCore = &core;
    kEngine.pWindow = &window;
    CtControl control(kEngine, client.Bind());
    ControlScript script;
    ASSERT_TRUE(script.Run(ClientTest::kControlListeners));
    ASSERT_TRUE(control.SetScriptState(script.State()));
    const auto Notches = [](int16_t iDelta) { return uintptr_t(uint16_t(iDelta)) << 16; };
    window.PostMessage(plat::WMSG_MOUSEMOVE, 0, intptr_t((40 << 16) | 30));
    window.PostMessage(plat::WMSG_MOUSEWHEEL, Notches(120), 0);
    window.PostMessage(plat::WMSG_MOUSEWHEEL, Notches(-240), 0);
    window.PostMessage(plat::WMSG_MOUSEWHEEL, Notches(60), 0);
    window.PostMessage(plat::WMSG_KEYDOWN, 66, 0);
    ASSERT_TRUE(core.Update());
    EXPECT_EQ((std::vector<std::string>{"move,30,40,0,0", "scroll,30,40,1", "scroll,30,40,-2",
                                        "scroll,30,40,0.5", "key,30,40,66,true"}),
              Heard());
    // F8 took the real window to full screen.
    EXPECT_EQ(uint32_t(Nx::IWindow::STYLE_FULL_SCREEN), window.GetStyle());
    // The close button and Esc ask the client; the window stays.
    window.PostMessage(plat::WMSG_CLOSE, 0, 0);
    window.PostMessage(plat::WMSG_KEYDOWN, 1, 0);
    ASSERT_TRUE(core.Update());
    EXPECT_EQ(2, client.iCloseRequests);
    EXPECT_NE(nullptr, window.GetNativeWindow());
    control.SetScriptState(nullptr);
}

// ------------------------------------------------- in the client application

using ClientTest::Calls;
using ClientTest::RecordingEngine;

// Notes whether the debug editor exists when the core and the tables are made.
class EditorOrderEngine : public RecordingEngine
{
public:
    using RecordingEngine::RecordingEngine;
    void CreateCore(Nx::ClientUI* pUI) override
    {
        RecordingEngine::CreateCore(pUI);
        m_rCalls2.push_back(m_pClient && m_pClient->GetDebugEditor() ? "editor before core" : "core");
    }
    std::unique_ptr<Nx::CtTableCenter> CreateTableCenter() override
    {
        m_rCalls2.push_back(m_pClient && m_pClient->GetDebugEditor() ? "editor" : "no editor");
        return RecordingEngine::CreateTableCenter();
    }
    Nx::CtClient* m_pClient = nullptr;
    Calls m_rCalls2;
};

class ControlInClient : public ClientTest::ScriptInstallTest
{
protected:
    void SetUp() override
    {
        ClientTest::ScriptInstallTest::SetUp();
        Option::Instance().Reset();
        Option::Instance().single = false;
        // The program's panel, as ClientProgram installs it.
        Nx::InstallDebugPanel();
    }
    void TearDown() override
    {
        Nx::SetDebugPanelMaker(nullptr);
        Option::Instance().Reset();
        ClientTest::ScriptInstallTest::TearDown();
    }
    Calls m_kCalls;
};

TEST_F(ControlInClient, IsMadeRightAfterTheCore)
{
    for (bool bDebug : {false, true})
    {
        Option::Instance().debug = bDebug;
        auto* pEngine = new EditorOrderEngine(m_kCalls);
        Nx::CtClient client{std::unique_ptr<Nx::ClientEngine>(pEngine)};
        pEngine->m_pClient = &client;
        ASSERT_TRUE(client.Initialize());
        EXPECT_EQ((Calls{"core", "editor"}), pEngine->m_rCalls2);
        auto* pControl = dynamic_cast<CtControl*>(client.GetDebugEditor());
        ASSERT_NE(nullptr, pControl);
        EXPECT_EQ(bDebug, pControl->GetPanel() != nullptr);
        // The close request is the client's: without a stage it sets the quit flag.
        EXPECT_FALSE(client.GetQuit());
        pControl->RequestClose();
        EXPECT_TRUE(client.GetQuit());
    }
}

// The recording engine with a real engine core.
class CoreEngine : public RecordingEngine
{
public:
    using RecordingEngine::RecordingEngine;
    Nx::Core* GetCore() const override { return m_pCore.get(); }
    void CreateCore(Nx::ClientUI* pUI) override
    {
        RecordingEngine::CreateCore(pUI);
        m_pCore.reset(new Nx::Core(nullptr, nullptr, nullptr, nullptr));
    }
    void DeleteCore() override
    {
        RecordingEngine::DeleteCore();
        m_pCore.reset();
    }
    std::unique_ptr<Nx::Core> m_pCore;
};

class NoEditor : public Nx::ClientDebugEditor
{
public:
    bool SetScriptState(Nx::CLuaState*) override { return false; }
};

TEST_F(ControlInClient, AnotherEditorLeavesNoHookBoundToTheOneThatWent)
{
    auto* pEngine = new CoreEngine(m_kCalls);
    Nx::CtClient client{std::unique_ptr<Nx::ClientEngine>(pEngine)};
    ASSERT_TRUE(client.Initialize());
    Nx::Core& core = *pEngine->m_pCore;
    // The client's control answers the close button and asks the client.
    EXPECT_TRUE(core.OnClose());
    EXPECT_TRUE(client.GetQuit());
    client.SetQuit(false);
    client.SetDebugEditor(std::unique_ptr<Nx::ClientDebugEditor>(new NoEditor));
    // The control is gone: nothing reaches it (the sanitizer sees a late call).
    EXPECT_FALSE(core.OnClose());
    EXPECT_FALSE(Key(core, 1, true));
    EXPECT_FALSE(Move(core, 1, 2, 3, 4));
    EXPECT_FALSE(Wheel(core, 1, 2, 1.0f));
    EXPECT_FALSE(client.GetQuit());
}

// A stage that hands its script to the editor and is never left.
class ListeningStage : public Nx::CtStage
{
public:
    explicit ListeningStage(std::string sScript) : Nx::CtStage(Nx::STAGE_LOGIN), m_sScript(std::move(sScript))
    {
    }
    TUtString GetAppName() override { return "ListeningStage"; }
    bool Initialize() override
    {
        Nx::CtStage::Initialize();
        return LoadScript(m_sScript.c_str());
    }

private:
    std::string m_sScript;
};

TEST_F(ControlInClient, LetsTheStatesListenersGoBeforeTheClientDeletesItsStage)
{
    const std::string sScript = P("control.es");
    PutScript("control.es", std::string(ClientTest::kControlListeners) + "function Initialize() end\n");
    Nx::RegisterStageMaker(Nx::STAGE_LOGIN, [sScript] { return std::make_unique<ListeningStage>(sScript); });
    {
        // As the program: the client stays gClient until it is gone, also
        // when a check below ends the test early.
        struct ControlClientGone
        {
            ~ControlClientGone() { gClient = nullptr; }
        } kGone;
        auto* pEngine = new RecordingEngine(m_kCalls);
        Nx::CtClient client{std::unique_ptr<Nx::ClientEngine>(pEngine)};
        ASSERT_TRUE(client.Initialize());
        gClient = &client;
        client._StageTranslation();
        ASSERT_NE(nullptr, client.GetStage());
        auto* pControl = dynamic_cast<CtControl*>(client.GetDebugEditor());
        ASSERT_NE(nullptr, pControl);
        EXPECT_TRUE(pControl->HasKeyListener());
        // The stage goes with the client, unleft: its state closes while
        // the editor still lives (the sanitizer sees any late use of it).
    }
    Nx::RegisterStageMaker(Nx::STAGE_LOGIN, nullptr);
}
} // namespace
