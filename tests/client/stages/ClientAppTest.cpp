// The client application over recording engine objects, UI and tables: what
// it makes and releases in which order, its timers, the pending login stage,
// the cookie, the sp number, the close request and the single-instance lock;
// the headless UI the program runs with; the program's log levels and
// command-line rule.
#include "ClientRecorders.h"

#include "program/ClientProgram.h"
#include "stages/HeadlessUI.h"
#include "base/Settings.h"
#include "features/CtUserDB.h"
#include "script/CLuaScript.h"

#include "Utility/TUtRun.h"
#include "testkit/FileReports.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchTest.h"
#include "testkit/WorkingFolder.h"

// The Lua headers are C, so they are wrapped in extern "C" for C linkage.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using ClientTest::Calls;
using ClientTest::RecordingEngine;

// Resets the Pathes and Option singletons before and after each test and gives each test its own
// IPC namespace, so no setting or single-instance lock from one test reaches another.
class ClientApp : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        // No lock of another test's client: each test has its own names.
        m_pSpace.reset(new dvtest::ScopedIpcNamespace());
    }
    void TearDown() override
    {
        m_pSpace.reset();
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        ScratchTest::TearDown();
    }
    // The client owns the engine through the unique_ptr; m_pEngine is a raw copy of that pointer
    // and is valid only while that client lives. With bTablesLoad false the engine's table load
    // fails.
    std::unique_ptr<Nx::CtClient> MakeClient(bool bTablesLoad = true)
    {
        m_pEngine = new RecordingEngine(m_kCalls, bTablesLoad);
        return std::unique_ptr<Nx::CtClient>(new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(m_pEngine)));
    }

    Calls m_kCalls;
    RecordingEngine* m_pEngine = nullptr;
    FileReports m_kReports;
    std::unique_ptr<dvtest::ScopedIpcNamespace> m_pSpace;
};

TEST_F(ClientApp, MakesItsPartsInOrderAndReleasesThemInOrder)
{
    // The table folder reaches the engine's load unchanged, as "load tables ../table/ 0" shows.
    Pathes::Instance().table = "../table/";
    {
        std::unique_ptr<Nx::CtClient> pClient = MakeClient();
        EXPECT_TRUE(m_kCalls.empty());
        ASSERT_TRUE(pClient->Initialize());
        // Initialize makes the window, graphics, audio, UI, the core given the UI, then the
        // tables, and loads them last, in exactly this order.
        EXPECT_EQ(
            (Calls{"window", "graphics", "audio", "ui", "core with ui", "tables", "load tables ../table/ 0"}),
            m_kCalls);
        // Cleared so that only the calls made by the destructor at the end of the scope remain to
        // be checked.
        m_kCalls.clear();
    }
    // The UI lets the stage's script state go before the stage does.
    EXPECT_EQ((Calls{"ui no state", "ui clear", "release sounds", "release graphics resources", "~core",
                     "~ui", "~graphics", "~audio", "~window", "~tables"}),
              m_kCalls);
}

TEST_F(ClientApp, TimersAndThePendingLoginStage)
{
    std::unique_ptr<Nx::CtClient> pClient = MakeClient();
    // Before Initialize no stage is pending; Initialize only queues the login stage, so the
    // current stage stays unspecified and GetStage is null until a frame switches it.
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, pClient->GetNextStageType());
    ASSERT_TRUE(pClient->Initialize());
    EXPECT_EQ(Nx::STAGE_LOGIN, pClient->GetNextStageType());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, pClient->GetCurrentStageType());
    EXPECT_EQ(nullptr, pClient->GetStage());
    // The frame timer: 60 a second, three periods caught up at most, in the
    // first free slot from the bottom.
    ASSERT_EQ(0, pClient->GetFrameTimer());
    TUtRunTimer* pFrame = pClient->GetTimer(0);
    ASSERT_NE(nullptr, pFrame);
    EXPECT_FLOAT_EQ(60.0f, pFrame->GetRate());
    EXPECT_EQ(3, pFrame->GetStepLimit());
    EXPECT_FLOAT_EQ(60.0f, pClient->GetSystemLoopRate());
    // -1 means no update timer was added.
    EXPECT_EQ(-1, pClient->GetUpdateTimer());

    // With slot 0 taken the next free one is used.
    std::unique_ptr<Nx::CtClient> pOther = MakeClient();
    // This timer takes slot 0 before Initialize runs, so the frame timer added by Initialize lands
    // in slot 1.
    ASSERT_EQ(0, pOther->AddTimer(5.0f, nullptr, 1, true));
    ASSERT_TRUE(pOther->Initialize());
    EXPECT_EQ(1, pOther->GetFrameTimer());
}

TEST_F(ClientApp, TablesThatDoNotLoadFailTheInitialisation)
{
    std::unique_ptr<Nx::CtClient> pClient = MakeClient(false);
    // When the tables fail to load, Initialize returns false before adding the frame timer, which
    // therefore stays -1.
    EXPECT_FALSE(pClient->Initialize());
    bool bLogged = false;
    // The |= across all reports finds the error wherever it sits among the other reports.
    for (const FileReport& kReport : m_kReports.All())
        bLogged |= kReport.iKind == TUT_REPORT_KIND_ERROR &&
                   kReport.sText.find("TableCenter Initialize error!") != std::string::npos;
    EXPECT_TRUE(bLogged);
    EXPECT_EQ(-1, pClient->GetFrameTimer());
}

TEST_F(ClientApp, AFrameWithoutAStageUpdatesAndDrawsNothing)
{
    std::unique_ptr<Nx::CtClient> pClient = MakeClient();
    ASSERT_TRUE(pClient->Initialize());
    m_kCalls.clear();
    // One tick of the frame timer: a count of 1 and a sixtieth of a second.
    pClient->OnTimer(pClient->GetFrameTimer(), 1, 1.0f / 60);
    // The login stage has no maker in this test: the code is refused and
    // the client idles.
    EXPECT_EQ(ClientTest::Only(m_kCalls, {"frame"}), Calls{});
    EXPECT_EQ(nullptr, pClient->GetStage());
    // Another timer's tick does not make a frame.
    m_kCalls.clear();
    // A tick of any timer other than the frame timer records no call at all.
    pClient->OnTimer(pClient->GetFrameTimer() + 1, 1, 1.0f / 60);
    EXPECT_TRUE(m_kCalls.empty());
}

TEST_F(ClientApp, CookieOfTheLogin)
{
    std::unique_ptr<Nx::CtClient> pClient = MakeClient();
    // Before SetAccount the cookie is one fixed digest; once the account and cookie number are set
    // it becomes another.
    EXPECT_EQ("d488df6b4481215be06c4690075d7084", std::string(pClient->GetCookie().GetBuffer()));
    pClient->SetAccount("a", "b");
    pClient->SetCookieNumber(7);
    // Cleared so that only the reports logged while the new cookie is computed are searched.
    m_kReports.Clear();
    EXPECT_EQ("ef2d3a9e1346abc759ac6152d7bc867b", std::string(pClient->GetCookie().GetBuffer()));
    // Neither the digest text nor the cookie reaches the log.
    for (const FileReport& kReport : m_kReports.All())
    {
        // Neither a prefix of the cookie nor the digest of the password "b" may appear in any
        // report.
        EXPECT_EQ(std::string::npos, kReport.sText.find("ef2d3a9e")) << kReport.sText;
        EXPECT_EQ(std::string::npos, kReport.sText.find(Nx::CtClient::Md5Hex("b").GetBuffer()))
            << kReport.sText;
    }
    EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661", std::string(Nx::CtClient::Md5Hex("a").GetBuffer()));
}

TEST_F(ClientApp, SpNumberFromClientIniElseTheOption)
{
    // client.ini is read from the config folder, which is the scratch folder here.
    Pathes::Instance().config = m_sDir + "/";
    Option::Instance().spnumber = 5;
    std::unique_ptr<Nx::CtClient> pClient = MakeClient();
    struct Case
    {
        const char* pcIni; // null: no file
        int iExpected;
    };
    // A nonzero number in [Section] wins, and leading digits are enough ("12abc" gives 12; -3 is
    // kept). Zero, a non-number, another section, an empty file or no file falls back to the
    // option's 5. The section and key names match whatever their case.
    const Case akCases[] = {
        {nullptr, 5},
        {"[Section]\nSpnumber = 12\n", 12},
        {"[Section]\nSpnumber = 0\n", 5},
        {"[Section]\nSpnumber = -3\n", -3},
        {"[Section]\nSpnumber = 12abc\n", 12},
        {"[Section]\nSpnumber = none\n", 5},
        {"[Other]\nSpnumber = 12\n", 5},
        {"[section]\nspnumber = 9\n", 9},
        {"", 5},
    };
    // The same client serves every case and the file is rewritten each time, so GetSpnumber must
    // read the file again on each call.
    for (const Case& kCase : akCases)
    {
        ::unlink(P("client.ini").c_str());
        if (kCase.pcIni)
            Put(P("client.ini"), kCase.pcIni);
        EXPECT_EQ(kCase.iExpected, pClient->GetSpnumber()) << (kCase.pcIni ? kCase.pcIni : "(no file)");
    }
    // With the option at 0 and no file, the result is 0.
    Option::Instance().spnumber = 0;
    ::unlink(P("client.ini").c_str());
    EXPECT_EQ(0, pClient->GetSpnumber());
}

TEST_F(ClientApp, CloseRequestWithoutAStageSetsTheQuitFlag)
{
    std::unique_ptr<Nx::CtClient> pClient = MakeClient();
    // With no stage, the request's flag becomes the quit flag directly: true and then false.
    pClient->OnCloseRequest(true);
    EXPECT_TRUE(pClient->GetQuit());
    pClient->OnCloseRequest(false);
    EXPECT_FALSE(pClient->GetQuit());
}

TEST_F(ClientApp, OneClientPerUserWhenSingle)
{
    // After the option reset, single is on. The first client takes the per-user lock, and a second
    // one made while it lives sets quit when it is constructed.
    std::unique_ptr<Nx::CtClient> pFirst = MakeClient();
    EXPECT_FALSE(pFirst->GetQuit());
    std::unique_ptr<Nx::CtClient> pSecond = MakeClient();
    EXPECT_TRUE(pSecond->GetQuit());
    // Destroying a client that did not get the lock leaves the first client's lock in place.
    pSecond.reset();
    // The first keeps the lock while it lives; once it is gone another may run.
    std::unique_ptr<Nx::CtClient> pThird = MakeClient();
    EXPECT_TRUE(pThird->GetQuit());
    pThird.reset();
    pFirst.reset();
    // The first client's lock went with it, so the fourth client gets the lock and runs.
    std::unique_ptr<Nx::CtClient> pFourth = MakeClient();
    EXPECT_FALSE(pFourth->GetQuit());

    // With single off the lock is not checked, so this client runs even while pFourth holds it.
    Option::Instance().single = false;
    std::unique_ptr<Nx::CtClient> pFree = MakeClient();
    EXPECT_FALSE(pFree->GetQuit());
}

TEST_F(ClientApp, UserDatabaseIsMadeOnceAndSwitchedPerAccount)
{
    // The scratch folder is the working folder, so accounts/ is made beneath it.
    dvtest::WorkingFolder kHere(m_sDir);
    ASSERT_TRUE(kHere.Entered());
    {
        std::unique_ptr<Nx::CtClient> pClient = MakeClient();
        // There is no database until OpenUserDatabase is called. It is made once and then kept,
        // while each account gets its own accounts/<name>.db file.
        EXPECT_EQ(nullptr, pClient->GetUserDB());
        pClient->SetAccount("alice", "");
        EXPECT_TRUE(pClient->OpenUserDatabase());
        CtUserDB* pFirst = pClient->GetUserDB();
        ASSERT_NE(nullptr, pFirst);
        pClient->SetAccount("bob", "");
        EXPECT_TRUE(pClient->OpenUserDatabase());
        EXPECT_EQ(pFirst, pClient->GetUserDB());
        EXPECT_TRUE(Exists(P("accounts/alice.db")));
        EXPECT_TRUE(Exists(P("accounts/bob.db")));
        // An account name that cannot be a file name opens nothing.
        pClient->SetAccount("../x", "");
        // A name that holds a path, such as "../x", is refused and the call returns false.
        EXPECT_FALSE(pClient->OpenUserDatabase());
    }
}

TEST_F(ClientApp, KeysAndMouseFromTheUIOrTheEngine)
{
    std::unique_ptr<Nx::CtClient> pClient = MakeClient();
    ASSERT_TRUE(pClient->Initialize());
    // The second argument picks the source: one reports key 30 down and 31 up, the other reports
    // 31 down; the mouse x is 3 from the first source and 5 from the other.
    EXPECT_TRUE(pClient->IsKeyDown(30, true));
    EXPECT_FALSE(pClient->IsKeyDown(31, true));
    EXPECT_TRUE(pClient->IsKeyDown(31, false));
    EXPECT_EQ(3, pClient->GetMousePos(true).x);
    EXPECT_EQ(5, pClient->GetMousePos(false).x);
}

// The log's file switches as the program's log levels set them.
struct RecordingLog
{
    // All switches start on, so each case shows which ones ApplyLogLevel turned off.
    bool bMain = true, bWarning = true, bError = true;
    // When bAll is true, warning and error follow the main switch.
    void SetFileOutput(bool bOn, bool bAll)
    {
        bMain = bOn;
        if (bAll)
            bWarning = bError = bOn;
    }
    void SetWarningFileOutput(bool bOn) { bWarning = bOn; }
};

TEST(ClientProgramRules, LogLevels)
{
    struct Case
    {
        int iLevel;
        bool bMain, bWarning, bError;
    };
    // Level 0 and below turn everything off; 1 keeps only the error file; 2 adds warnings; 3 and
    // above add the main file.
    const Case akCases[] = {
        {-1, false, false, false}, {0, false, false, false}, {1, false, false, true},
        {2, false, true, true},    {3, true, true, true},    {4, true, true, true},
    };
    for (const Case& kCase : akCases)
    {
        RecordingLog kLog;
        Nx::ApplyLogLevel(kLog, kCase.iLevel);
        EXPECT_EQ(kCase.bMain, kLog.bMain) << kCase.iLevel;
        EXPECT_EQ(kCase.bWarning, kLog.bWarning) << kCase.iLevel;
        EXPECT_EQ(kCase.bError, kLog.bError) << kCase.iLevel;
    }
}

TEST(ClientProgramRules, CommandLineIsComparedByteForByte)
{
    struct Case
    {
        std::vector<std::string> vecArgs;
        bool bRuns;
    };
    // Only a single argument equal to "zr/game" runs. A trailing space, a different case, any
    // extra argument (even an empty one), a split path, an empty argument or no argument at all
    // fails.
    const Case akCases[] = {
        {{"zr/game"}, true},      {{}, false},
        {{"zr/game "}, false},    {{"ZR/GAME"}, false},
        {{"zr/game", ""}, false}, {{"zr/game", "x"}, false},
        {{"zr", "game"}, false},  {{""}, false},
    };
    for (const Case& kCase : akCases)
        EXPECT_EQ(kCase.bRuns, Nx::IsClientCommandLine(kCase.vecArgs)) << kCase.vecArgs.size();
}

class HeadlessUITest : public testing::Test
{
protected:
    // The pipe's read end is the UI's input; a test closes the write end to make that input end.
    void SetUp() override { ASSERT_EQ(0, ::pipe(m_aiPipe)); }
    void TearDown() override
    {
        // An end that a test already closed is set to -1 and skipped here, so no descriptor is
        // closed twice.
        for (int& fd : m_aiPipe)
            if (fd >= 0)
                ::close(fd);
    }
    int m_aiPipe[2] = {-1, -1};
};

TEST_F(HeadlessUITest, AsksToCloseOnceItsInputEnds)
{
    std::vector<bool> vecRequests;
    Nx::HeadlessUI kUI([&](bool b) { vecRequests.push_back(b); }, m_aiPipe[0]);
    EXPECT_EQ(nullptr, kUI.GetEngineUI());
    kUI.OnFrame();
    EXPECT_TRUE(vecRequests.empty());
    // Data arriving on the input is not a close request; only the end of the input is.
    ASSERT_EQ(3, ::write(m_aiPipe[1], "abc", 3));
    kUI.OnFrame();
    EXPECT_TRUE(vecRequests.empty());
    ::close(m_aiPipe[1]);
    m_aiPipe[1] = -1;
    kUI.OnFrame();
    EXPECT_EQ(std::vector<bool>{true}, vecRequests);
    EXPECT_TRUE(kUI.InputEnded());
    // Once the input has ended, later frames ask nothing more, so the request is made only once.
    kUI.OnFrame();
    EXPECT_EQ(1u, vecRequests.size());
}

TEST_F(HeadlessUITest, MessageBoxesCloseAtTheNextFrameWithOK)
{
    Nx::HeadlessUI kUI(nullptr, -1);
    std::vector<std::pair<int, int>> vecClosed;
    Nx::MsgBoxRequest kBox;
    kBox.sContent = "hello";
    kBox.iKey = 9;
    kBox.fnCallback = [&](int iBox, int iButton) { vecClosed.push_back({iBox, iButton}); };
    // Boxes open at once are numbered in order; the callback hears the number.
    EXPECT_EQ(0, kUI.ShowMsgBox(kBox));
    EXPECT_EQ(1, kUI.ShowMsgBox(kBox));
    EXPECT_TRUE(vecClosed.empty());
    kUI.OnFrame();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, Nx::MsgBoxRequest::BUTTON_OK},
                                                {1, Nx::MsgBoxRequest::BUTTON_OK}}),
              vecClosed);
    EXPECT_EQ(0u, kUI.GetOpenBoxCount());
    EXPECT_EQ(0, kUI.ShowMsgBox(kBox));
    kUI.OnFrame();
    EXPECT_EQ(3u, vecClosed.size());

    // Discarded boxes call nothing.
    kUI.ShowMsgBox(kBox);
    // Discarding drops the open boxes without calling their callbacks.
    kUI.DiscardMessageBoxes();
    kUI.OnFrame();
    EXPECT_EQ(3u, vecClosed.size());

    // A script callback is found by name, or by a path through tables, in
    // the state the UI holds.
    Nx::CLuaScript kScript;
    // The first scripted box is 0 and is answered with OK, which is 1 here, so closed = 40 + 0*10
    // + 1 = 41. The dotted-path box is 1, so inner = 1 + 1 = 2.
    ASSERT_EQ(0, luaL_dostring(kScript.GetLuaState(), "function Closed(k, b) closed = 40 + k * 10 + b end\n"
                                                      "T = {Inner = {}}\n"
                                                      "function T.Inner.Closed(k, b) inner = k + b end"));
    kUI.SetScriptState(&kScript);
    Nx::MsgBoxRequest kScripted;
    kScripted.sScriptCallback = "Closed";
    kUI.ShowMsgBox(kScripted);
    kScripted.sScriptCallback = "T.Inner.Closed";
    kUI.ShowMsgBox(kScripted);
    kUI.OnFrame();
    Nx::CLuaValue kValue;
    kScript.GetGlobal("closed", kValue);
    EXPECT_EQ(41.0, kValue.GetNumber());
    kScript.GetGlobal("inner", kValue);
    EXPECT_EQ(2.0, kValue.GetNumber());
    // A name that is no function is only skipped.
    kScripted.sScriptCallback = "Missing";
    // A callback name that names no function is skipped without an error.
    kUI.ShowMsgBox(kScripted);
    kUI.OnFrame();
}

TEST_F(HeadlessUITest, AScriptBoxIsAnsweredWithItsFirstShownButton)
{
    Nx::HeadlessUI kUI(nullptr, -1);
    Nx::CLuaScript kScript;
    ASSERT_EQ(0, luaL_dostring(kScript.GetLuaState(),
                               "heard = ''\n"
                               "function Heard(k, b) heard = heard .. k .. ':' .. b .. ' ' end"));
    kUI.SetScriptState(&kScript);
    Nx::MsgBoxRequest kBox;
    kBox.sScriptCallback = "Heard";
    // In the buttons' order: OK, Cancel, Yes, No, ...
    for (int iButtons : {1 | 8, 2 | 4, 4 | 8, 128, 0})
    {
        kBox.iButtons = iButtons;
        kUI.ShowMsgBox(kBox);
    }
    // Each box is answered with the lowest set button bit: 1|8 gives 1, 2|4 gives 2, 4|8 gives 4
    // and 128 gives 128. The box with mask 0 closes without calling Heard.
    kUI.OnFrame();
    EXPECT_EQ(0u, kUI.GetOpenBoxCount());
    Nx::CLuaValue kValue;
    kScript.GetGlobal("heard", kValue);
    // The box without buttons closes unanswered.
    EXPECT_EQ(std::string("0:1 1:2 2:4 3:128 "), kValue.GetString());
    // The script state is detached before kScript, declared after kUI, is destroyed at the end of
    // the scope.
    kUI.SetScriptState(nullptr);
}
} // namespace
