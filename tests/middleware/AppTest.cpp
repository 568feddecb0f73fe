// The middleware application driven by hand: its systems and timers, the
// console's words and commands, the help file, the disconnect-reason line,
// shutdown requests by stub type, and the warning for synchronised objects
// that outlive it.
#include "App/VSvApp.h"

#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStubManager.h"
#include "Entities/VSvEnSyncSystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Stubs/VSvStub.h"
#include "Sync/TScSyncObj.h"

#include "MwAppSupport.h"
#include "MwTestSupport.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Keys and lines from the test; what the console writes is kept.
class FakeConsole : public VSvConsoleIO
{
public:
    // A key counts as waiting exactly when a queued line is left, so PollConsole reads only while
    // the test has queued one; with an empty queue it reads nothing and sets no colour.
    int KeyWaiting() override { return m_kLines.empty() ? 0 : 1; }
    // Lines come out in the order the test queued them. It calls front() on the queue, so it must
    // only be called while KeyWaiting reports a line.
    TUtString ReadLine() override
    {
        TUtString sLine = m_kLines.front().c_str();
        m_kLines.erase(m_kLines.begin());
        return sLine;
    }
    // Waits are counted; the help test expects one wait, for the file that was found, and none for
    // the missing one.
    void WaitKey() override { ++m_iKeyWaits; }
    // All output is appended to one string, so a test can compare everything the console received
    // at once.
    void Write(const char* pcText) override { m_sWritten += pcText; }
    // Attributes are kept in call order; reading one line is expected to set 96 and then 7.
    void SetColour(int iAttribute) override { m_kColours.push_back(iAttribute); }

    std::vector<std::string> m_kLines;
    std::string m_sWritten;
    std::vector<int> m_kColours;
    int m_iKeyWaits = 0;
};

// A standard stub whose stub type is the template argument. It lets a test pose as a stub of a
// given type (229 or 237) without a link behind it.
template <int Type> class TypedStdStub : public VSvStdStub
{
public:
    const char* GetStubName() const override { return "TypedStdStub"; }
    int GetStubType() const override { return Type; }
};

// A connector manager that reports Type as its stub type and makes TypedStdStub<Type> stubs. Tests
// register it with the application so DumpStubs and the status timer can see its stubs.
template <int Type> class TypedManager : public TDsConnectorStdStubManager
{
public:
    TypedManager() : TDsConnectorStdStubManager(nullptr, nullptr, 1) {}
    int GetStubType() const override { return Type; }
    // A stub to a port of this machine that never connects again by itself.
    TDsStdStub* ConnectOnce(int iPort)
    {
        TDsConnectOptions kOptions;
        // With reconnecting, retrying and the link option all off, a failed or unanswered attempt
        // is not repeated. The stub is expected to stay in the Connecting state.
        kOptions.bReconnect = kOptions.bRetryConnect = kOptions.bLinkOption = false;
        return Connect(TDsAddress("127.0.0.1", iPort, TDsAddress::UNASSIGNED_PORT), kOptions,
                       TDsStubChoice::REUSE);
    }
    // Each new stub is handed to AddStub before it is returned, so the manager lists it and counts
    // it.
    TDsStub* _NewStub() override
    {
        auto* pStub = new TypedStdStub<Type>();
        AddStub(pStub);
        return pStub;
    }
};

// An empty synchronised object. Constructing one raises TScSyncSystem's object count for as long
// as it lives.
class LiveObj : public TScSyncObj
{
};

class AppTest : public ::testing::Test
{
protected:
    // The console is attached before any test runs. Reports are cleared so that only texts from
    // the test's own calls are counted.
    void SetUp() override
    {
        CalibrateOnce();
        m_pApp = std::make_unique<MwTestApp>();
        m_pApp->SetConsoleIO(&m_console);
        m_reports.Clear();
    }

    // The texts reported since the last look.
    std::vector<std::string> Texts()
    {
        // Each call returns the texts gathered so far and clears them, so the next call sees only
        // newer reports.
        std::vector<std::string> kOut;
        for (const FileReport& r : m_reports.All())
            kOut.push_back(r.sText);
        m_reports.Clear();
        return kOut;
    }

    FileReports m_reports;
    FakeConsole m_console;
    std::unique_ptr<MwTestApp> m_pApp;
};
} // namespace

TEST_F(AppTest, SystemsTimersAndTheLibraryEdition)
{
    EXPECT_EQ(GetLibraryEdition(), 0);
    ASSERT_TRUE(m_pApp->GetSyncSystem());
    ASSERT_TRUE(m_pApp->GetRouterSystem());
    EXPECT_EQ(m_pApp->FindSystem(118), m_pApp->GetSyncSystem());
    EXPECT_EQ(m_pApp->FindSystem(119), m_pApp->GetRouterSystem());
    EXPECT_FLOAT_EQ(m_pApp->GetSyncSystem()->GetUpdatePeriod(), 0.2f);
    // Taken from the front; the system loop sits at the back.
    EXPECT_EQ(m_pApp->GetSyncTimer(), 0);
    EXPECT_EQ(m_pApp->GetStatusTimer(), 1);
    EXPECT_EQ(m_pApp->GetSlowTimer(), 2);
    EXPECT_EQ(m_pApp->GetSystemLoopTimer(), 7);
    EXPECT_FLOAT_EQ(m_pApp->GetTimer(0)->GetRate(), 30.0f);
    EXPECT_FLOAT_EQ(m_pApp->GetTimer(1)->GetRate(), 0.33f);
    EXPECT_FLOAT_EQ(m_pApp->GetTimer(2)->GetRate(), 0.03f);
    EXPECT_FLOAT_EQ(m_pApp->GetTimer(7)->GetRate(), 30.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_pApp->GetTimer(i)->GetStepLimit(), 3);
    EXPECT_FALSE(m_pApp->GetReportEnabled());
    EXPECT_EQ(m_pApp->GetAppKind(), 0);
    // The middleware's system messages are known to the application.
    EXPECT_TRUE(m_pApp->GetMsgFactory()->FindEntry(ID_OF_VSvMsgEcho));

    // Each timer reaches its handler, and only the system loop's runs the systems.
    m_pApp->OnTimer(m_pApp->GetSyncTimer(), 1, 0.03f);
    m_pApp->OnTimer(m_pApp->GetStatusTimer(), 1, 3.0f);
    m_pApp->OnTimer(m_pApp->GetSlowTimer(), 1, 33.0f);
    EXPECT_EQ(m_pApp->m_iSyncTimers, 1);
    EXPECT_EQ(m_pApp->m_iStatusTimers, 1);
    EXPECT_EQ(m_pApp->m_iSystemRuns, 0);
    // The loop timer is given two steps here, yet the run count goes from 0 to 1: one call runs
    // the systems once.
    m_pApp->OnTimer(m_pApp->GetSystemLoopTimer(), 2, 0.06f);
    EXPECT_EQ(m_pApp->m_iSystemRuns, 1);
    // The sync count stays at 1, so the loop timer never reaches the sync handler.
    EXPECT_EQ(m_pApp->m_iSyncTimers, 1);
}

TEST_F(AppTest, ConsoleLinesAndTheirEffects)
{
    TypedManager<229> kManager;
    m_pApp->RegisterStubManager(&kManager);
    // An empty kCommand means the command hook must not be reached. A "*" in kTexts matches any
    // text, but the number of texts must still match.
    struct Case
    {
        const char* pcLine;
        std::vector<std::string> kCommand; // what reached the hook; empty: nothing
        std::vector<std::string> kTexts;   // reported texts; "*" any one
    } const kCases[] = {
        {"", {}, {}},
        {"   ,  ", {}, {}},
        {"Hello, World", {"hello", "world"}, {}},
        {"Dump,Stubs 3", {"dump", "stubs", "3"}, {}},
        // A double-byte character keeps its second byte even when it looks like a capital.
        {"X\xB2\x41", {"x\xB2\x41"}, {}},
        {"int", {"int"}, {}},
        {"int 1 2", {"int", "1", "2"}, {}},
        {"int 99", {}, {"99 is not a frame interval (0..10 s)"}},
        {"dumpstubs 99", {}, {}},
        {"DUMPSTUBS 229", {}, {"\nStubManager Type [229] Number of Stubs [0]"}},
        {"dumpstubs", {}, {"\nStubManager Type [229] Number of Stubs [0]"}},
        {"route", {}, {"*"}},
        {"routei", {}, {"*"}},
        {"dumpnumsyncstub", {}, {"*"}},
    };
    // The command list and the reports are emptied before each line, so each case sees only its
    // own effects.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcLine);
        m_pApp->m_kCommands.clear();
        m_reports.Clear();
        m_pApp->ProcessConsoleCommand(c.pcLine);
        if (c.kCommand.empty())
            EXPECT_TRUE(m_pApp->m_kCommands.empty());
        else
            EXPECT_EQ(m_pApp->m_kCommands, std::vector<std::vector<std::string>>{c.kCommand});
        const std::vector<std::string> kTexts = Texts();
        // ASSERT rather than EXPECT: on a count mismatch the case stops here, so the indexing
        // below stays in range.
        ASSERT_EQ(kTexts.size(), c.kTexts.size());
        for (size_t i = 0; i < kTexts.size(); ++i)
        {
            if (c.kTexts[i] != "*")
            {
                EXPECT_EQ(kTexts[i], c.kTexts[i]);
            }
        }
    }
    // 0.5 lies within the 0..10 s range and is taken; -1 lies outside it, so the interval stays at
    // 0.5.
    m_pApp->ProcessConsoleCommand("int 0.5");
    EXPECT_FLOAT_EQ(m_pApp->GetFrameInterval(), 0.5f);
    m_pApp->ProcessConsoleCommand("int -1");
    EXPECT_FLOAT_EQ(m_pApp->GetFrameInterval(), 0.5f);
    EXPECT_FALSE(m_pApp->GetQuit());
    m_pApp->ProcessConsoleCommand("exit");
    EXPECT_TRUE(m_pApp->GetQuit());
    // Unregistered before kManager leaves scope, so the application keeps no pointer to a
    // destroyed manager.
    m_pApp->UnregisterStubManager(&kManager);
}

TEST_F(AppTest, DumpStubsListsEveryStubWithItsStateAndAddress)
{
    TypedManager<229> kManager;
    m_pApp->RegisterStubManager(&kManager);
    // Port 9 on the loopback, tried only once. The stub is still Connecting and has ID 0 when the
    // dump runs.
    TDsStdStub* pStub = kManager.ConnectOnce(9);
    ASSERT_TRUE(pStub);
    m_pApp->DumpStubs(0);
    // One header line for the manager with its stub count of 1, then one line per stub giving its
    // state, name and address.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"\nStubManager Type [229] Number of Stubs [1]",
                                                 "StubType:229 StubID:0, StubStatus Connecting TypedStdStub  "
                                                 "127.0.0.1::9"}));
    m_pApp->UnregisterStubManager(&kManager);
}

TEST_F(AppTest, DumpStubNamesWritesTheWholeStubTypeTable)
{
    m_pApp->ProcessConsoleCommand("dumpstubname");
    const std::vector<std::string> kTexts = Texts();
    // The table runs from 226 to 251 in 25 entries; 229 is fourth.
    ASSERT_EQ(kTexts.size(), 25u);
    EXPECT_EQ(kTexts.front(), "226 VSvStdStub");
    EXPECT_EQ(kTexts[3], "229 VSvServerManagerStub");
    EXPECT_EQ(kTexts.back(), "251 VSvVirCellServerStub");
}

TEST_F(AppTest, PollConsoleReadsAWaitingLineInTheInputColour)
{
    m_pApp->PollConsole();
    EXPECT_TRUE(m_console.m_kColours.empty());
    m_console.m_kLines = {"SAY Hi\n"};
    m_pApp->PollConsole();
    // 96 is set for the input and 7 restores the colour afterwards.
    EXPECT_EQ(m_console.m_kColours, (std::vector<int>{96, 7}));
    // The trailing newline is dropped, and the words come out split and lower-cased.
    EXPECT_EQ(m_pApp->m_kCommands, (std::vector<std::vector<std::string>>{{"say", "hi"}}));
}

TEST_F(AppTest, HelpPrintsTheApplicationsFileAndWaitsForAKey)
{
    // run and txt sit side by side because the help file is looked up as ../txt/<name>.txt from
    // the working folder.
    dvtest::ScratchFolder kScratch("mw_help");
    ASSERT_EQ(::mkdir((kScratch / "run").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((kScratch / "txt").c_str(), 0700), 0);
    // The 200-character line checks that a long line is written whole.
    const std::string sLong(200, 'x');
    ASSERT_TRUE(dvtest::PutFile(kScratch / "txt/MwTestApp.txt", "route  dumps the routes\n" + sLong + "\n"));
    {
        // The working folder is entered only for the two help calls inside this block.
        dvtest::WorkingFolder kRun(kScratch / "run");
        ASSERT_TRUE(kRun.Entered());
        m_pApp->ProcessConsoleCommand("help");
        // After the rename the second help call finds no file. It writes nothing and waits for no
        // key, but raises one warning.
        m_pApp->m_sName = "NoSuchApp";
        m_pApp->ProcessConsoleCommand("help");
    }
    EXPECT_EQ(m_console.m_sWritten, "route  dumps the routes\n" + sLong + "\n");
    EXPECT_EQ(m_console.m_iKeyWaits, 1);
    ASSERT_EQ(m_reports.Count(), 1u);
    EXPECT_EQ(m_reports.All()[0].sTitle, "help~");
    EXPECT_EQ(m_reports.All()[0].sText, "../txt/NoSuchApp.txt not found");
    EXPECT_EQ(m_reports.All()[0].iKind, TUT_REPORT_KIND_WARNING);
}

TEST_F(AppTest, ExitAndShutdownStopTheRootApplication)
{
    MwTestApp kChild("Child");
    m_pApp->AddChildApp(&kChild);
    // Exit asked of a child stops the root application; the child's own flag stays false.
    kChild.ProcessConsoleCommand("exit");
    EXPECT_TRUE(m_pApp->GetQuit());
    EXPECT_FALSE(kChild.GetQuit());
    // The root's flag is cleared so that the shutdown checks below start from false.
    m_pApp->SetQuit(false);

    TypedStdStub<229> kServerManager;
    TypedStdStub<237> kClient;
    kChild.AllowShutdownFrom(229);
    VSvMsgShutdownProcess kStop;
    kStop.m_bExit = false;
    // Allowed from type 229 without the exit flag: only the hook records it, and the root keeps
    // running.
    kChild.HandleMsg(&kStop, &kServerManager);
    EXPECT_EQ(kChild.m_kShutdowns, std::vector<bool>{false});
    EXPECT_FALSE(m_pApp->GetQuit());
    // Any other stub type is ignored, with a line.
    kStop.m_bExit = true;
    m_reports.Clear();
    // A request from type 237 is not allowed: it is not recorded and it only produces an "ignored"
    // line.
    kChild.HandleMsg(&kStop, &kClient);
    EXPECT_EQ(kChild.m_kShutdowns, std::vector<bool>{false});
    EXPECT_FALSE(m_pApp->GetQuit());
    EXPECT_TRUE(Reported(m_reports, "ignored"));
    // From 229 with the exit flag set: the request is recorded and the root quits, while the
    // child's flag stays false.
    kChild.HandleMsg(&kStop, &kServerManager);
    EXPECT_EQ(kChild.m_kShutdowns, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m_pApp->GetQuit());
    EXPECT_FALSE(kChild.GetQuit());
    m_pApp->RemoveChildApp(&kChild);
}

TEST_F(AppTest, ADisconnectRequestLogsItsReasonText)
{
    TypedStdStub<229> kStub;
    // Reasons 0, 8 and 13 each have their own text; 14 and 15 both get "Undefined".
    struct Case
    {
        int iReason;
        const char* pcText;
    } const kCases[] = {{0, "Disconnect.."},
                        {8, "Duplicate Connection"},
                        {13, "Invalid Connection"},
                        {14, "Undefined"},
                        {15, "Undefined"}};
    for (const Case& c : kCases)
    {
        VSvMsgDisconnectReq kReq;
        kReq.m_iReason = c.iReason;
        kReq.m_iID = 0;
        m_reports.Clear();
        // A stub of type 229 with ID 0 appears as "(229:0)". Each request raises exactly one
        // warning.
        m_pApp->HandleMsg(&kReq, &kStub);
        ASSERT_EQ(m_reports.Count(), 1u);
        EXPECT_EQ(m_reports.All()[0].sText, std::string("disconnect ID:0 from (229:0), for: ") + c.pcText);
        EXPECT_EQ(m_reports.All()[0].iKind, TUT_REPORT_KIND_WARNING);
    }
}

TEST_F(AppTest, RemoteAddressesAreStoredOnlyByVirtualStubs)
{
    VSvVirStub kVirtual;
    TypedStdStub<229> kStandard;
    VSvMsgRemoteAddress kAnswer;
    kAnswer.m_Address = TDsAddress("10.1.2.3", 4000, TDsAddress::UNASSIGNED_PORT);
    // A standard stub does not keep the answer, so the counter stays at 0. Only the virtual stub
    // stores the host and port.
    m_pApp->HandleMsg(&kAnswer, &kStandard);
    EXPECT_EQ(m_pApp->m_iRemoteAddresses, 0);
    m_pApp->HandleMsg(&kAnswer, &kVirtual);
    EXPECT_EQ(m_pApp->m_iRemoteAddresses, 1);
    EXPECT_EQ(kVirtual.GetRemoteAddress().GetHost(), "10.1.2.3");
    EXPECT_EQ(kVirtual.GetRemoteAddress().GetPort(), 4000);
}

TEST_F(AppTest, SendingWithoutAStubSendsNothing)
{
    VSvMsgEcho kEcho;
    // A null stub sends nothing: all three send paths return 0.
    EXPECT_EQ(m_pApp->SendToStub(&kEcho, nullptr), 0);
    EXPECT_EQ(m_pApp->SendEcho(nullptr, 2, "x"), 0);
    EXPECT_EQ(m_pApp->SendLog(nullptr, 1, 2, 3, 4, 5, "x"), 0);
}

TEST_F(AppTest, SynchronisedObjectsOutlivingTheApplicationAreCounted)
{
    // With no synchronised object alive, destroying the application raises no count warning.
    m_pApp.reset();
    EXPECT_FALSE(Reported(m_reports, "SyncObject count"));
    int iLive = 0;
    {
        LiveObj kFirst;
        LiveObj kSecond;
        m_pApp = std::make_unique<MwTestApp>();
        // The count is read while both objects and the new application exist; the warning must
        // name that number.
        iLive = TScSyncSystem::GetSyncObjectCount();
        m_pApp.reset();
    }
    EXPECT_TRUE(Reported(m_reports, "SyncObject count " + std::to_string(iLive)));
}

TEST_F(AppTest, TheStatusTimerFillsTheProcessRecord)
{
    m_pApp->InitProcessStatus(237, 5, 3, "10.0.0.1:7000");
    VSvEnProcessStatus& kStatus = m_pApp->GetProcessStatus();
    // The key is the process type shifted 16 bits plus the id: (237 << 16) + 5 = 15532037.
    const int iKey = (237 << 16) + 5;
    EXPECT_EQ(m_pApp->GetSyncSystem()->FindObjEntity(VSV_PROCESS_STATUS_ENTITY, iKey), &kStatus);
    EXPECT_EQ(kStatus.m_sName.GetValue(), "MwTestApp");
    EXPECT_EQ(kStatus.m_iProcessTypeID.GetValue(), iKey);
    EXPECT_EQ(kStatus.m_iServerManagerID.GetValue(), 3);
    EXPECT_EQ(kStatus.m_sInnerAddr.GetValue(), "10.0.0.1:7000");

    // A child's timers leave the object count alone: the root counts.
    MwTestApp kChild("Child");
    m_pApp->AddChildApp(&kChild);
    TypedManager<229> kManager;
    kChild.RegisterStubManager(&kManager);
    ASSERT_TRUE(kManager.ConnectOnce(9));
    // A child's status timer writes the global stub count but leaves its object count at 0.
    kChild.OnTimer(kChild.GetStatusTimer(), 1, 3.0f);
    EXPECT_EQ(kChild.GetProcessStatus().m_iConnections.GetValue(), TDsApp::GetAllStubCount());
    EXPECT_EQ(kChild.GetProcessStatus().m_iObjects.GetValue(), 0);
    // The root's timer records the one stub from ConnectOnce and one object, with the current run
    // rate as its rate.
    m_pApp->OnTimer(m_pApp->GetStatusTimer(), 1, 3.0f);
    EXPECT_EQ(kStatus.m_iConnections.GetValue(), 1);
    EXPECT_EQ(kStatus.m_iObjects.GetValue(), 1);
    EXPECT_FLOAT_EQ(kStatus.m_fRPS.GetValue(), m_pApp->GetRunRate());
    kChild.UnregisterStubManager(&kManager);
    // The child is removed before it is destroyed at the end of the test.
    m_pApp->RemoveChildApp(&kChild);
}
