// Stages and the stage switch: the switch over every pending code with
// recording stages, the frame that makes a stage, the refusal of codes
// without a stage; stage scripts with real Lua files; the stage's scenes
// through a fake scene; the shared world clock.
#include "ClientRecorders.h"
#include "ScriptTestSupport.h"

#include "gamescene/ClientScene.h"
#include "stages/CtStage.h"
#include "base/Settings.h"
#include "gamescene/StageScene.h"
#include "core/NxCore.h"
#include "base/TimeManager.h"
#include "Connections/VSvConnections.h"
#include "script/CtScript.h"

#include "testkit/FileReports.h"
#include "testkit/IpcNamespace.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using ClientTest::Calls;
using ClientTest::RecordingEngine;

// Maps the three registered stage codes to the names that begin every recorded call, and any other
// code to "other", so expectations built with it match what RecordingStage records.
const char* NameOf(int iCode)
{
    switch (iCode)
    {
    case Nx::STAGE_LOGIN:
        return "login";
    case Nx::STAGE_LOBBY:
        return "lobby";
    case Nx::STAGE_REGION:
        return "region";
    default:
        return "other";
    }
}

class RecordingClient;

// A stage that records each lifecycle call in the shared list under its name, so a test can
// compare the whole switch order as strings; the test chooses what Initialize answers.
class RecordingStage : public Nx::CtStage
{
public:
    RecordingStage(int iCode, Calls& rCalls, Nx::CtClient* pClient, bool bInitializes)
        : Nx::CtStage(iCode), m_rCalls(rCalls), m_pClient(pClient), m_bInitializes(bInitializes),
          m_sName(NameOf(iCode))
    {
    }
    // Recording "~name" shows when the client deletes the old stage relative to the new one's
    // enter, and that deletion happens with or without a prior leave.
    ~RecordingStage() override { m_rCalls.push_back("~" + m_sName); }
    TUtString GetAppName() override { return m_sName.c_str(); }
    bool Initialize() override
    {
        // Records the client's current and previous codes at the moment Initialize runs, so the
        // expectations prove the client has updated both first; the first frame reads "current 1,
        // previous 0".
        m_rCalls.push_back(m_sName + " initialize (current " +
                           std::to_string(m_pClient->GetCurrentStageType()) + ", previous " +
                           std::to_string(m_pClient->GetPrevStageType()) + ")");
        return m_bInitializes;
    }
    void Enter(VSvCtClient* pPrevious) override
    {
        // The previous stage's name when it is a RecordingStage, "?" otherwise, including a null
        // previous stage.
        auto* pOld = dynamic_cast<RecordingStage*>(pPrevious);
        m_rCalls.push_back(m_sName + " enter " + (pOld ? pOld->m_sName : "?"));
    }
    void Leave() override
    {
        m_rCalls.push_back(m_sName + " leave");
        // The base Leave does real work that the switch expectations see right after "leave": "ui
        // discard boxes" and "ui no state".
        Nx::CtStage::Leave();
    }
    void Update(int iTicks, float) override
    {
        // Only the tick count is recorded; Frame always passes 2, hence "update 2" in every
        // expectation.
        m_rCalls.push_back(m_sName + " update " + std::to_string(iTicks));
    }
    Nx::Player* GetMainPlayer() override { return m_pMainPlayer; }

    // Set directly by a test; the client's GetMainPlayer is expected to answer this value through
    // the current stage.
    Nx::Player* m_pMainPlayer = nullptr;

private:
    Calls& m_rCalls;
    Nx::CtClient* m_pClient;
    bool m_bInitializes;
    std::string m_sName;
};

// Records every attach and detach of a child app by its app name before delegating, which shows
// that the old stage is detached before the new one is made.
class RecordingClient : public Nx::CtClient
{
public:
    // The client takes ownership of the engine; the fixture keeps only a raw pointer to set its
    // flags.
    RecordingClient(Calls& rCalls, RecordingEngine* pEngine)
        : Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(pEngine)), m_rCalls(rCalls)
    {
    }
    void AddChildApp(TDsApp* pApp) override
    {
        m_rCalls.push_back("attach " + std::string(pApp->GetAppName().GetBuffer()));
        Nx::CtClient::AddChildApp(pApp);
    }
    void RemoveChildApp(TDsApp* pApp) override
    {
        m_rCalls.push_back("detach " + std::string(pApp->GetAppName().GetBuffer()));
        Nx::CtClient::RemoveChildApp(pApp);
    }

private:
    Calls& m_rCalls;
};

// A scene that loads every name but those starting "bad".
class FakeScene : public Nx::ClientScene
{
public:
    FakeScene(Calls& rCalls, Nx::Camera* pCamera) : m_rCalls(rCalls), m_pCamera(pCamera) {}
    ~FakeScene() override { m_rCalls.push_back("~scene " + m_sName); }
    bool Load(const char* pcFileName) override
    {
        // The name is stored before the outcome is decided, so even a failed scene reports its
        // name when it is destroyed.
        m_sName = pcFileName;
        m_rCalls.push_back("scene load " + m_sName);
        // compare(0, 3, "bad") is nonzero for names shorter than three characters, so those load
        // too.
        return m_sName.compare(0, 3, "bad") != 0;
    }
    const std::string& GetFileName() const override { return m_sName; }
    bool IsActive() const override { return m_bActive; }
    Nx::Camera* GetCamera() const override { return m_pCamera; }
    void SetScriptState(Nx::CLuaState* pState) override
    {
        m_rCalls.push_back(std::string("scene ") + (pState ? "state" : "no state"));
    }
    // Release only records; deletion is recorded separately by the destructor, which keeps a
    // stage's leave apart from its destruction.
    void Release() override { m_rCalls.push_back("scene release " + m_sName); }

    bool m_bActive = false;

private:
    Calls& m_rCalls;
    Nx::Camera* m_pCamera;
    std::string m_sName;
};

class RecordingEditor : public Nx::ClientDebugEditor
{
public:
    explicit RecordingEditor(Calls& rCalls) : m_rCalls(rCalls) {}
    bool SetScriptState(Nx::CLuaState* pState) override
    {
        // Keeps the last state handed over, so a test can check that the stage's script state was
        // given and later taken away.
        m_pState = pState;
        m_rCalls.push_back(pState ? "editor state" : "editor no state");
        return false;
    }
    Nx::CLuaState* m_pState = nullptr;

private:
    Calls& m_rCalls;
};

// Scenes named "cam..." have a camera; "on..." are active.
Nx::SceneMaker FakeSceneMaker(Calls& rCalls, Nx::Camera* pCamera)
{
    // Every scene this maker makes shares the one camera passed in (or none); the lambda holds the
    // call list by reference, so each fixture's TearDown sets the maker back to null.
    return [&rCalls, pCamera](Nx::CtStage&)
    { return std::unique_ptr<Nx::ClientScene>(new FakeScene(rCalls, pCamera)); };
}

class StageSwitch : public testing::Test
{
protected:
    void SetUp() override
    {
        // Global path and option singletons are reset so no earlier test's settings reach this
        // client.
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        Option::Instance().single = false;
        m_pEngine = new RecordingEngine(m_kCalls);
        m_pEngine->m_pSceneCamera = &m_kSceneCamera;
        m_pClient.reset(new RecordingClient(m_kCalls, m_pEngine));
        ASSERT_TRUE(m_pClient->Initialize());
        // gClient points at this client only while the fixture lives; TearDown clears it after the
        // client is gone.
        gClient = m_pClient.get();
        for (int iCode : {Nx::STAGE_LOGIN, Nx::STAGE_LOBBY, Nx::STAGE_REGION})
            Register(iCode, true);
        // Registration and initialization calls are dropped, so each test starts from an empty
        // list.
        m_kCalls.clear();
    }
    void TearDown() override
    {
        // The client goes first, so its stage's destructor still records into m_kCalls and the
        // makers it might call are still registered.
        m_pClient.reset();
        gClient = nullptr;
        for (int iCode : {Nx::STAGE_LOGIN, Nx::STAGE_LOBBY, Nx::STAGE_REGION})
            Nx::RegisterStageMaker(iCode, nullptr);
        Nx::SetSceneMaker(nullptr);
        Option::Instance().Reset();
    }
    void Register(int iCode, bool bInitializes)
    {
        // Registering again for the same code replaces the maker, which one test uses to swap in a
        // stage that fails to initialize; each make is recorded before the stage is built.
        Nx::RegisterStageMaker(iCode,
                               [this, iCode, bInitializes]() -> std::unique_ptr<Nx::CtStage>
                               {
                                   m_kCalls.push_back(std::string("make ") + NameOf(iCode));
                                   return std::make_unique<RecordingStage>(iCode, m_kCalls, m_pClient.get(),
                                                                           bInitializes);
                               });
    }
    // One frame of the frame timer.
    void Frame() { m_pClient->OnTimer(m_pClient->GetFrameTimer(), 2, 1.0f / 30); }
    // A frame, its calls, the list emptied.
    Calls FrameCalls()
    {
        m_kCalls.clear();
        Frame();
        // Keeps only the switch-related kinds of call listed here and drops other engine calls, so
        // expectations stay short.
        Calls kOut = ClientTest::Only(m_kCalls, {"make", "attach", "detach", "login", "lobby", "region", "~",
                                                 "frame", "ui discard", "ui no state"});
        m_kCalls.clear();
        return kOut;
    }
    void SwitchTo(int iCode)
    {
        // A single frame must be enough to carry out the switch; the assertion stops a test early
        // if it was refused.
        m_pClient->SetNextStage(iCode);
        Frame();
        ASSERT_EQ(iCode, m_pClient->GetCurrentStageType());
        m_kCalls.clear();
    }

    Calls m_kCalls;
    Nx::Camera m_kSceneCamera;
    RecordingEngine* m_pEngine = nullptr;
    std::unique_ptr<RecordingClient> m_pClient;
    FileReports m_kReports;
};

TEST_F(StageSwitch, TheFirstStageIsMadeAtTheFirstFrameAndDrawnInIt)
{
    // Before any frame the client already asks for the login stage, without having made it.
    EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetNextStageType());
    // The first frame makes, attaches, initializes, updates and draws the stage, in that order;
    // with no scene loaded the engine draws with its default camera.
    EXPECT_EQ((Calls{"make login", "attach login", "login initialize (current 1, previous 0)",
                     "login update 2", "frame default camera"}),
              FrameCalls());
    EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetCurrentStageType());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetPrevStageType());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    ASSERT_NE(nullptr, m_pClient->GetStage());
    EXPECT_TRUE(m_pClient->IsChildApp(m_pClient->GetStage()));
    EXPECT_EQ(1, m_pClient->GetChildAppCount());
    // The next frames only update and draw it.
    EXPECT_EQ((Calls{"login update 2", "frame default camera"}), FrameCalls());
}

TEST_F(StageSwitch, EachStageCodeReplacesTheStageInOrder)
{
    SwitchTo(Nx::STAGE_LOGIN);
    struct Case
    {
        int iFrom, iTo;
    };
    // All six ordered changes among the three codes, run in sequence so each case starts from the
    // previous case's target.
    const Case akCases[] = {{1, 3}, {3, 4}, {4, 3}, {3, 1}, {1, 4}, {4, 1}};
    for (const Case& kCase : akCases)
    {
        const std::string sFrom = NameOf(kCase.iFrom), sTo = NameOf(kCase.iTo);
        m_pClient->SetNextStage(kCase.iTo);
        // The order for each change: old detached, new made and attached, old left (its base Leave
        // discards boxes and UI state), new initialized seeing current = to and previous = from,
        // new entered with the old one, old deleted, new updated; e.g. {1, 3} expects "lobby
        // initialize (current 3, previous 1)".
        EXPECT_EQ((Calls{"detach " + sFrom, "make " + sTo, "attach " + sTo, sFrom + " leave",
                         "ui discard boxes", "ui no state",
                         sTo + " initialize (current " + std::to_string(kCase.iTo) + ", previous " +
                             std::to_string(kCase.iFrom) + ")",
                         sTo + " enter " + sFrom, "~" + sFrom, sTo + " update 2", "frame default camera"}),
                  FrameCalls())
            << sFrom << " -> " << sTo;
        EXPECT_EQ(kCase.iTo, m_pClient->GetCurrentStageType());
        EXPECT_EQ(kCase.iFrom, m_pClient->GetPrevStageType());
        EXPECT_EQ(0, m_pClient->GetNextStageType());
        EXPECT_EQ(1, m_pClient->GetChildAppCount());
    }
}

TEST_F(StageSwitch, AStageThatFailsToInitializeIsLoggedAndTheSwitchCompletes)
{
    SwitchTo(Nx::STAGE_LOGIN);
    // Replacing the lobby maker after the login switch makes the next lobby's Initialize answer
    // false.
    Register(Nx::STAGE_LOBBY, false);
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    // A failed Initialize changes nothing in the order: the stage is still entered, updated and
    // drawn.
    EXPECT_EQ((Calls{"detach login", "make lobby", "attach lobby", "login leave", "ui discard boxes",
                     "ui no state", "lobby initialize (current 3, previous 1)", "lobby enter login", "~login",
                     "lobby update 2", "frame default camera"}),
              FrameCalls());
    int iLogged = 0;
    // Exactly one report with this title is expected, an error written to the log only.
    for (const FileReport& kReport : m_kReports.All())
        if (kReport.sTitle == "CtClient::_StageTranslation() error")
        {
            ++iLogged;
            EXPECT_EQ("Current stage: lobby initial fail!!", kReport.sText);
            EXPECT_EQ(TUT_REPORT_KIND_ERROR, kReport.iKind);
            EXPECT_EQ(TUT_REPORT_MODE_LOG, kReport.iMode);
        }
    EXPECT_EQ(1, iLogged);
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType());
}

TEST_F(StageSwitch, GameEndingBecomesQuitAndQuitDetachesWithoutLeaving)
{
    SwitchTo(Nx::STAGE_LOBBY);
    Nx::CtStage* pLobby = m_pClient->GetStage();
    // The game-ending code is turned into QUIT rather than carried out, and this frame still
    // updates and draws the lobby.
    m_pClient->SetNextStage(Nx::STAGE_GAME_ENDING);
    EXPECT_EQ((Calls{"lobby update 2", "frame default camera"}), FrameCalls());
    EXPECT_EQ(Nx::STAGE_QUIT, m_pClient->GetNextStageType());
    EXPECT_FALSE(m_pClient->GetQuit());
    // The quit: detached, neither left nor deleted; nothing is updated.
    EXPECT_EQ((Calls{"detach lobby"}), FrameCalls());
    EXPECT_TRUE(m_pClient->GetQuit());
    EXPECT_EQ(nullptr, m_pClient->GetStage());
    EXPECT_EQ(Nx::STAGE_QUIT, m_pClient->GetCurrentStageType());
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetPrevStageType());
    EXPECT_EQ(0, m_pClient->GetChildAppCount());
    EXPECT_FALSE(m_pClient->IsChildApp(pLobby));
    // It goes with the client, still without leaving.
    m_kCalls.clear();
    m_pClient.reset();
    // Filtering on "lobby" as well as "~lobby" would catch a late leave; only the deletion is
    // expected.
    EXPECT_EQ((Calls{"~lobby"}), ClientTest::Only(m_kCalls, {"lobby", "~lobby"}));
}

TEST_F(StageSwitch, TheClientDeletesItsStageWithoutLeaving)
{
    SwitchTo(Nx::STAGE_REGION);
    m_pClient.reset();
    // Destroying the client deletes its current stage; the filter would also catch a leave, and
    // none is expected.
    EXPECT_EQ((Calls{"~region"}), ClientTest::Only(m_kCalls, {"region", "~region"}));
}

TEST_F(StageSwitch, CodeZeroDoesNothing)
{
    SwitchTo(Nx::STAGE_LOBBY);
    m_pClient->SetNextStage(Nx::STAGE_UNSPECIFIED);
    EXPECT_EQ((Calls{"lobby update 2", "frame default camera"}), FrameCalls());
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType());
}

TEST_F(StageSwitch, CodesWithoutAStageAreRefusedAndTheStageStays)
{
    SwitchTo(Nx::STAGE_LOBBY);
    Nx::CtStage* pLobby = m_pClient->GetStage();
    Nx::RegisterStageMaker(Nx::STAGE_REGION, nullptr);
    // Unregistered codes, negative and extreme values, and the region code whose maker was just
    // removed are all refused the same way.
    for (int iCode : {2, 5, 8, 9, 1000, -1, INT_MIN, INT_MAX, int(Nx::STAGE_REGION)})
    {
        // Cleared each round so the count of one report belongs to this code alone.
        m_kReports.Clear();
        m_pClient->SetNextStage(iCode);
        EXPECT_EQ((Calls{"lobby update 2", "frame default camera"}), FrameCalls()) << iCode;
        EXPECT_EQ(pLobby, m_pClient->GetStage()) << iCode;
        EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType()) << iCode;
        EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType()) << iCode;
        EXPECT_FALSE(m_pClient->GetQuit()) << iCode;
        ASSERT_EQ(1u, m_kReports.Count()) << iCode;
        EXPECT_EQ(TUT_REPORT_KIND_WARNING, m_kReports.All()[0].iKind);
        // Each refusal leaves one warning naming the code, clears the pending code and keeps the
        // current stage and the quit flag.
        EXPECT_EQ("Stage code " + std::to_string(iCode) + " has no stage: the switch is refused.",
                  m_kReports.All()[0].sText);
    }
}

TEST_F(StageSwitch, ALoginCodeWithoutItsStageLeavesTheClientIdle)
{
    // Without a login maker the first frame cannot make a stage: the pending code is cleared and
    // the client stays idle without quitting.
    Nx::RegisterStageMaker(Nx::STAGE_LOGIN, nullptr);
    EXPECT_EQ(Calls{}, FrameCalls());
    EXPECT_EQ(nullptr, m_pClient->GetStage());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    EXPECT_EQ(Calls{}, FrameCalls());
    EXPECT_FALSE(m_pClient->GetQuit());
}

TEST_F(StageSwitch, TheCurrentCodeIsIgnoredOnlyWhileItsStageExists)
{
    // Before any stage the current code (0) is taken as asked.
    m_pClient->SetNextStage(Nx::STAGE_UNSPECIFIED);
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    // Before any stage, any code is accepted, including 0 and the current one.
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetNextStageType());
    Frame();
    // Once the lobby exists, asking for its own code is ignored and leaves the pending code
    // unspecified, while a different code is kept.
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    m_pClient->SetNextStage(Nx::STAGE_REGION);
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetNextStageType());
}

TEST_F(StageSwitch, TheFrameDrawsThroughTheFirstActiveScenesCamera)
{
    SwitchTo(Nx::STAGE_LOBBY);
    Nx::Camera kOther;
    // The camera of the scene the maker makes: the engine knows it as the scene's.
    Nx::SetSceneMaker(FakeSceneMaker(m_kCalls, &m_kSceneCamera));
    FakeScene* pScene = static_cast<FakeScene*>(m_pClient->LoadScene("on.cs"));
    ASSERT_NE(nullptr, pScene);
    // Not active: a default camera.
    EXPECT_EQ((Calls{"lobby update 2", "frame default camera"}), FrameCalls());
    pScene->m_bActive = true;
    // Only an active scene's camera is used; the inactive one above drew with the default camera.
    EXPECT_EQ((Calls{"lobby update 2", "frame scene camera"}), FrameCalls());
    // An active scene without a camera: a default one.
    Nx::SetSceneMaker(FakeSceneMaker(m_kCalls, nullptr));
    SwitchTo(Nx::STAGE_REGION);
    FakeScene* pBare = static_cast<FakeScene*>(m_pClient->LoadScene("bare.cs"));
    ASSERT_NE(nullptr, pBare);
    pBare->m_bActive = true;
    EXPECT_EQ((Calls{"region update 2", "frame default camera"}), FrameCalls());
}

TEST_F(StageSwitch, AWindowThatIsGoneEndsTheLoopOneNeverMadeDoesNot)
{
    SwitchTo(Nx::STAGE_LOBBY);
    // With drawing switched off the client keeps running; only the engine's gone flag ends the
    // loop.
    m_pEngine->m_bDraws = false;
    Frame();
    EXPECT_FALSE(m_pClient->GetQuit());
    m_pEngine->m_bGone = true;
    Frame();
    EXPECT_TRUE(m_pClient->GetQuit());
}

TEST_F(StageSwitch, MainPlayerAndCloseRequestGoThroughTheStage)
{
    EXPECT_EQ(nullptr, m_pClient->GetMainPlayer());
    SwitchTo(Nx::STAGE_LOBBY);
    EXPECT_EQ(nullptr, m_pClient->GetMainPlayer());
    auto* pStage = static_cast<RecordingStage*>(m_pClient->GetStage());
    // The pointer is only a distinct value to compare with what the client answers.
    Nx::Player* pPlayer = reinterpret_cast<Nx::Player*>(&m_kSceneCamera);
    pStage->m_pMainPlayer = pPlayer;
    EXPECT_EQ(pPlayer, m_pClient->GetMainPlayer());
    // A close request ends the client at once, and the world time is still 0.
    m_pClient->OnCloseRequest(true);
    EXPECT_TRUE(m_pClient->GetQuit());
    EXPECT_EQ(0, m_pClient->GetWorldTime());
}

// ---------------------------------------------------------------- scripts

class ScriptStage : public Nx::CtStage
{
public:
    // The smallest stage possible, so the base CtStage script, scene and clock code runs
    // unchanged.
    ScriptStage() : Nx::CtStage(Nx::STAGE_LOGIN) {}
    TUtString GetAppName() override { return "ScriptStage"; }
};

class StageScript : public ClientTest::ScriptInstallTest
{
protected:
    void SetUp() override
    {
        ClientTest::ScriptInstallTest::SetUp();
        Option::Instance().single = false;
        m_pEngine = new RecordingEngine(m_kCalls);
        // Client, engine and editor are built as in StageSwitch, but the client has no stages
        // registered; the editor is owned by the client from here on.
        m_pClient.reset(new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(m_pEngine)));
        ASSERT_TRUE(m_pClient->Initialize());
        m_pEditor = new RecordingEditor(m_kCalls);
        m_pClient->SetDebugEditor(std::unique_ptr<Nx::ClientDebugEditor>(m_pEditor));
        gClient = m_pClient.get();
        // Scenes are made without a camera; the scene tests rely on this maker.
        Nx::SetSceneMaker(FakeSceneMaker(m_kCalls, nullptr));
        m_kCalls.clear();
    }
    void TearDown() override
    {
        Nx::SetSceneMaker(nullptr);
        m_pClient.reset();
        gClient = nullptr;
        Option::Instance().Reset();
        ClientTest::ScriptInstallTest::TearDown();
    }
    double Global(Nx::CtStage& rStage, const char* pcName)
    {
        // Reads a numeric global from the stage's own script state.
        Nx::CLuaValue kValue;
        rStage.GetScript()->GetGlobal(pcName, kValue);
        return kValue.GetNumber();
    }

    Calls m_kCalls;
    RecordingEngine* m_pEngine = nullptr;
    RecordingEditor* m_pEditor = nullptr;
    std::unique_ptr<Nx::CtClient> m_pClient;
};

// All four hooks; Update records the ticks, whether they arrived as a whole number, and whether
// the elapsed time equals 0.05 within 1e-6, as 0.05f does not convert to exactly 0.05.
const char* const kAllHooks = "inits = 0 finals = 0 updates = 0\n"
                              "function Initialize() inits = inits + 1 end\n"
                              "function Finalize() finals = finals + 1 end\n"
                              "function Update(t, e)\n"
                              "  updates = updates + 1 ticks = t\n"
                              "  whole = (math.floor(t) == t) and 1 or 0\n"
                              "  near = (math.abs(e - 0.05) < 1e-6) and 1 or 0\n"
                              "end\n"
                              "function OnMessage() end\n";

TEST_F(StageScript, AllFourHooksLoadAndInitializeRunsOnce)
{
    PutScript("stage.es", kAllHooks);
    ScriptStage kStage;
    // With all four hooks LoadScript answers true; Initialize has already run once, and the state
    // has been handed to the UI and then the editor.
    EXPECT_TRUE(kStage.LoadScript(P("stage.es").c_str()));
    EXPECT_EQ(1.0, Global(kStage, "inits"));
    EXPECT_EQ((Calls{"ui state", "editor state"}), ClientTest::Only(m_kCalls, {"ui", "editor"}));
    EXPECT_EQ(kStage.GetScript(), m_pEngine->m_pUI->m_pState);
    EXPECT_EQ(kStage.GetScript(), m_pEditor->m_pState);
    for (const char* pcHook : {"Initialize", "Finalize", "Update", "OnMessage"})
        EXPECT_TRUE(kStage.HasHook(pcHook)) << pcHook;

    // 3 ticks and 0.05 s arrive as ticks = 3, whole = 1 and near = 1; Finalize has not run.
    kStage.Update(3, 0.05f);
    EXPECT_EQ(1.0, Global(kStage, "updates"));
    EXPECT_EQ(3.0, Global(kStage, "ticks"));
    EXPECT_EQ(1.0, Global(kStage, "whole"));
    EXPECT_EQ(1.0, Global(kStage, "near"));
    EXPECT_EQ(0.0, Global(kStage, "finals"));
}

TEST_F(StageScript, AScriptWithoutOnMessageAnswersFalseAfterInitializeRan)
{
    PutScript("stage.es", "inits = 0 function Initialize() inits = inits + 1 end\n"
                          "function Finalize() end function Update() end\n");
    ScriptStage kStage;
    // Without OnMessage the load answers false, yet Initialize has still run.
    EXPECT_FALSE(kStage.LoadScript(P("stage.es").c_str()));
    EXPECT_EQ(1.0, Global(kStage, "inits"));
    EXPECT_FALSE(kStage.HasHook("OnMessage"));
    EXPECT_TRUE(kStage.HasHook("Update"));
    // Without "Update" the frame calls nothing; without "Finalize" leaving calls nothing.
    PutScript("bare.es", "x = 1");
    ScriptStage kBare;
    EXPECT_FALSE(kBare.LoadScript(P("bare.es").c_str()));
    // With no hooks at all, updating and leaving must run without error.
    kBare.Update(1, 0.1f);
    kBare.Leave();
}

TEST_F(StageScript, AMissingFileIsLoggedAndTheDoublesGetNothing)
{
    ScriptStage kStage;
    // A missing file is reported with its full path, no state reaches the UI or the editor, and no
    // hook is found.
    EXPECT_FALSE(kStage.LoadScript(P("missing.es").c_str()));
    bool bLogged = false;
    for (const FileReport& kReport : m_reports.All())
        bLogged |= kReport.sText == "fail to open script file " + P("missing.es");
    EXPECT_TRUE(bLogged);
    EXPECT_EQ(Calls{}, ClientTest::Only(m_kCalls, {"ui", "editor"}));
    EXPECT_FALSE(kStage.HasHook("Initialize"));
    // A file that does not compile neither.
    PutScript("broken.es", "function Initialize( end");
    EXPECT_FALSE(kStage.LoadScript(P("broken.es").c_str()));
    EXPECT_EQ(Calls{}, ClientTest::Only(m_kCalls, {"ui", "editor"}));
}

TEST_F(StageScript, LeaveDiscardsBoxesTakesTheStateAwayReleasesScenesAndFinalizes)
{
    PutScript("stage.es", kAllHooks);
    {
        ScriptStage kStage;
        ASSERT_TRUE(kStage.LoadScript(P("stage.es").c_str()));
        ASSERT_NE(nullptr, kStage.LoadScene("a.cs"));
        ASSERT_NE(nullptr, kStage.LoadScene("b.cs"));
        m_kCalls.clear();
        kStage.Leave();
        // Leave discards boxes, takes the state from the UI and then from the editor, and releases
        // the scenes in load order.
        EXPECT_EQ((Calls{"ui discard boxes", "ui no state", "editor no state", "scene release a.cs",
                         "scene release b.cs"}),
                  ClientTest::Only(m_kCalls, {"ui", "editor", "scene"}));
        EXPECT_EQ(nullptr, m_pEngine->m_pUI->m_pState);
        EXPECT_EQ(nullptr, m_pEditor->m_pState);
        // Finalize ran once during Leave.
        EXPECT_EQ(1.0, Global(kStage, "finals"));
        m_kCalls.clear();
    }
    // Destruction deletes the scenes (and the hooks and the state, which the
    // sanitizer checks); no Finalize runs again.
    EXPECT_EQ((Calls{"~scene a.cs", "~scene b.cs"}), m_kCalls);
}

TEST_F(StageScript, ScenesAreLoadedOnceAndFoundByTheirExactName)
{
    ScriptStage kStage;
    Nx::ClientScene* pA = kStage.LoadScene("a.cs");
    ASSERT_NE(nullptr, pA);
    // Asking for a loaded name again returns the same scene without loading it a second time; the
    // new scene is given a script state even though no script was loaded.
    EXPECT_EQ(pA, kStage.LoadScene("a.cs"));
    EXPECT_EQ((Calls{"scene load a.cs", "scene state"}), m_kCalls);
    EXPECT_EQ(1, kStage.GetSceneCount());
    // A failed load answers none and keeps nothing.
    m_kCalls.clear();
    EXPECT_EQ(nullptr, kStage.LoadScene("bad.cs"));
    // A failed load deletes the scene at once and keeps the count at one.
    EXPECT_EQ((Calls{"scene load bad.cs", "~scene bad.cs"}), m_kCalls);
    EXPECT_EQ(1, kStage.GetSceneCount());
    EXPECT_EQ(nullptr, kStage.LoadScene(nullptr));

    EXPECT_EQ(pA, kStage.GetScene("a.cs"));
    // Lookup is exact: case and trailing spaces both matter.
    EXPECT_EQ(nullptr, kStage.GetScene("A.cs"));
    EXPECT_EQ(nullptr, kStage.GetScene("a.cs "));
    // Without a name: the first active scene, or none.
    EXPECT_EQ(nullptr, kStage.GetScene(nullptr));
    auto* pB = static_cast<FakeScene*>(kStage.LoadScene("b.cs"));
    auto* pC = static_cast<FakeScene*>(kStage.LoadScene("c.cs"));
    pC->m_bActive = true;
    // Without a name the first active scene in load order is returned: c alone is active, so c;
    // once b, loaded earlier, is active as well, b.
    EXPECT_EQ(pC, kStage.GetScene(nullptr));
    pB->m_bActive = true;
    EXPECT_EQ(pB, kStage.GetScene(nullptr));

    // Without a maker no scene is made.
    Nx::SetSceneMaker(nullptr);
    EXPECT_EQ(nullptr, kStage.LoadScene("d.cs"));
    // Without a maker only new names fail; scenes already loaded are still found.
    EXPECT_EQ(pB, kStage.LoadScene("b.cs"));
}

// ---------------------------------------------------------------- world time

TEST(WorldTime, TicksOfSeconds)
{
    Nx::TimeManager kTime;
    struct Case
    {
        float fSeconds;
        int64_t iTicks;
    };
    // Ten thousand ticks a second, cut off rather than rounded: 1.23456 s is 12345.6 ticks, giving
    // 12345, and 0.00009 s is 0.9 ticks, giving 0.
    const Case akCases[] = {{0.5f, 5000}, {1.23456f, 12345}, {0.0f, 0}, {1.0f, 10000}, {0.00009f, 0}};
    for (const Case& kCase : akCases)
        EXPECT_EQ(kCase.iTicks, kTime.ToTicks(kCase.fSeconds)) << kCase.fSeconds;
    const VSvTimeManager& kBase = kTime;
    // The base class reference gives the same answer.
    EXPECT_EQ(5000, kBase.ToTicks(0.5f));
}

TEST(WorldTime, WithoutAServerMessageTheTimeOnlyCountsUpFromZero)
{
    Nx::TimeManager kTime;
    EXPECT_EQ(0u, kTime.GetWorldTime());
    uint64_t uLast = 0;
    for (int i = 0; i < 5; ++i)
    {
        kTime.Tick(0.01f);
        // Greater-or-equal allows a tick that does not advance the time; the time must only never
        // go back.
        EXPECT_GE(kTime.GetWorldTime(), uLast);
        uLast = kTime.GetWorldTime();
    }
}

class WorldTimeStage : public testing::Test
{
protected:
    FileReports m_kReports;
};

TEST_F(WorldTimeStage, EveryStageSharesOneClockAndConnectsNothing)
{
    ScriptStage kFirst;
    // There is no clock before Initialize; afterwards every stage's clock is the one shared
    // instance.
    EXPECT_EQ(nullptr, kFirst.GetTimeManager());
    kFirst.GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
    kFirst.GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", "4711");
    EXPECT_TRUE(kFirst.Initialize());
    ASSERT_NE(nullptr, kFirst.GetTimeManager());
    EXPECT_EQ(Nx::TimeManager::Shared(), kFirst.GetTimeManager());
    // Initialize builds the master login connection with its one configured address but makes no
    // stub, so nothing connects.
    EXPECT_EQ(nullptr, kFirst.GetMasterLoginStub());
    EXPECT_EQ(1u, kFirst.GetMasterLoginConnection()->GetConnectInfo()->GetAddrs().size());

    // Without the address the middleware's Initialize fails; the clock is shared all the same.
    ScriptStage kSecond;
    EXPECT_FALSE(kSecond.Initialize());
    EXPECT_EQ(kFirst.GetTimeManager(), kSecond.GetTimeManager());
}

// ---------------------------------------------------------------- the client scene

class StageScenes : public testing::Test
{
protected:
    void SetUp() override
    {
        // The install's scene documents, from its folder.
        m_pWorking.reset(new dvtest::WorkingFolder(DV_INSTALL_DIR));
        ASSERT_TRUE(m_pWorking->Entered());
    }
    void TearDown() override { m_pWorking.reset(); }
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    FileReports m_kReports;
};

TEST_F(StageScenes, TheClientSceneAsAStageHoldsIt)
{
    // A core with no engine parts is enough to load a scene document.
    Nx::Core kCore(nullptr, nullptr, nullptr, nullptr);
    Nx::StageScene kScene(&kCore, nullptr, nullptr);
    EXPECT_FALSE(kScene.IsActive());
    EXPECT_EQ(nullptr, kScene.GetCamera());
    // Before loading, the scene is inactive and has no camera; loading gives it its file name and
    // a camera, and activating the inner scene makes it active.
    ASSERT_TRUE(kScene.Load("scene/game"));
    EXPECT_EQ("scene/game", kScene.GetFileName());
    EXPECT_NE(nullptr, kScene.GetCamera());
    kScene.GetScene().Activate();
    EXPECT_TRUE(kScene.IsActive());
    kScene.Release();

    Nx::StageScene kMissing(&kCore, nullptr, nullptr);
    // An unknown name and a null name both fail to load.
    EXPECT_FALSE(kMissing.Load("scene/none"));
    EXPECT_FALSE(kMissing.Load(nullptr));
}

TEST_F(StageScenes, InstalledMakerUsesTheClientsEngineObjects)
{
    Option::Instance().single = false;
    Calls kCalls;
    {
        std::unique_ptr<Nx::CtClient> pClient(
            new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(new RecordingEngine(kCalls))));
        gClient = pClient.get();
        // The installed maker asks for the engine each time a scene is made, so clearing gClient
        // below leaves it no engine.
        Nx::InstallStageScenes([]() -> Nx::ClientEngine*
                               { return gClient ? gClient->GetEngine() : nullptr; });
        ScriptStage kStage;
        // The recording engine has no core: the scene cannot load.
        EXPECT_EQ(nullptr, kStage.LoadScene("scene/game"));
        EXPECT_EQ(0, kStage.GetSceneCount());
        gClient = nullptr;
        // Without a client no scene is made.
        EXPECT_EQ(nullptr, kStage.LoadScene("scene/game"));
    }
    // After the block, so the client and its stage are gone before the global maker and options
    // are reset.
    Nx::SetSceneMaker(nullptr);
    Option::Instance().Reset();
}
} // namespace
