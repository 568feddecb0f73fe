// The application core: system initialisation in dependency order, message
// routing (filter, system, own table, dump), the system loop (network step
// for roots only, managers in ascending stub type, pending systems), the
// application tree, and the registries with their programming errors.
#include "AppTestSupport.h"
#include "Distributed/TDsCoreMsg.h"
#include "testkit/DebugOutCapture.h"

#include <memory>

namespace
{

// The framing line of the start banner: 77 dashes, the first one preceded by a newline and a
// space.
const std::string kRule(77, '-');

// An application that records its hooks and its system-loop passes.
class RecordingDsApp : public TDsApp
{
public:
    // The parent passed to TDsApp puts this application in that parent's tree.
    explicit RecordingDsApp(const char* pcName, TDsApp* pParent = nullptr) : TDsApp(pParent), m_sName(pcName)
    {
    }

    // Overridden, yet the line logged while a TDsApp is destroyed still carries the default name,
    // because by then only the base part is left.
    TUtString GetAppName() override { return m_sName.c_str(); }
    void OnAllSystemsGo() override { ++m_iAllSystemsGo; }
    // Records the pass before the base loop runs, so the trace shows the order in which
    // applications run their loops.
    void RunSystems(int iCount, float fElapsed) override
    {
        Trace().push_back("pass " + m_sName);
        TDsApp::RunSystems(iCount, fElapsed);
    }
    // Records first, then lets the base notify the systems, so the trace shows the application's
    // line before any system's.
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override
    {
        Trace().push_back("app connected");
        TDsApp::OnConnected(pMsg, pStub);
    }
    // Does not call the base, so no system hears of a network error through this class.
    void OnNetworkError(TDsMsg*, TDsStub*) override { Trace().push_back("app network error"); }

    std::string m_sName;
    int m_iAllSystemsGo = 0;
};

class RejectingFilter : public TDsMsgFilter
{
public:
    // Records every call with its stub and rejects only messages of m_iRejectedSystem; left at 0,
    // it rejects those of system 0, where the core messages sit.
    bool Accept(int iSystemID, int iMsgID, TDsStub* pStub) override
    {
        m_kSeen.emplace_back(iSystemID, iMsgID);
        m_pStub = pStub;
        return iSystemID != m_iRejectedSystem;
    }
    int m_iRejectedSystem = 0;
    std::vector<std::pair<int, int>> m_kSeen;
    TDsStub* m_pStub = nullptr;
};

class AppTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The transport layer is one shared instance and SetSystemLoopRate shortens its run
        // interval, so each test starts and ends at 1.0.
        TDsTransportLayer::Instance()->SetRunInterval(1.0f);
    }
    void TearDown() override
    {
        TDsTransportLayer::Instance()->SetRunInterval(1.0f);
        AppFixture::TearDown();
    }

    // The trace lines that start with sPrefix, in their recorded order.
    static std::vector<std::string> TraceOf(const std::string& sPrefix)
    {
        std::vector<std::string> kOut;
        for (const std::string& s : Trace())
            if (s.compare(0, sPrefix.size(), sPrefix) == 0)
                kOut.push_back(s);
        return kOut;
    }
};

} // namespace

// ---- initialisation

TEST_F(AppTest, AnApplicationWithoutSystemsLogsItsBannerAndAllSystemsGo)
{
    RecordingDsApp app("Lobby");
    // Cleared so the banner lines checked below are the first ones Initialize writes.
    Reports().clear();
    EXPECT_TRUE(app.Initialize());
    EXPECT_EQ(app.m_iAllSystemsGo, 1);
    EXPECT_TRUE(app.IsAllSystemsGo());
    EXPECT_TRUE(app.IsInitializeRequested());
    ASSERT_GE(Reports().size(), 4u) << ReportText();
    EXPECT_EQ(Reports()[0].sText, "\n " + kRule);
    // 60 and 30 are the rates a TDsApp gets by default; no rate is set here.
    EXPECT_EQ(Reports()[1].sText, " APP: Lobby, Run Loop in 60.00 RPS, System Loop in 30.00 RPS");
    EXPECT_EQ(Reports()[2].sText, kRule);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Reports()[i].sTitle, "");
        EXPECT_EQ(Reports()[i].iMode, TUT_REPORT_MODE_LOG);
    }
    // With no systems to wait for, Initialize reports all systems go at once, and OnAllSystemsGo
    // runs exactly once.
    EXPECT_TRUE(HasReport("\nTDsApp:", "All systems go...!\n", TUT_REPORT_MODE_LOG));
}

TEST_F(AppTest, SystemsInitialiseInDependencyOrderWhateverTheirIds)
{
    struct Case
    {
        const char* pcName;
        std::vector<std::pair<int, int>> kDependencies; // system, dependency
        std::vector<std::string> kOrder;
    };
    // Dependencies alone set the order, and systems without any go in ascending id. In "3 on 9, 5
    // on 3", 9 has no dependency and goes first, 3 can follow it, and 5 comes last, whatever order
    // they were registered in.
    const Case kCases[] = {
        {"none", {}, {"init 3", "init 5", "init 9"}},
        {"3 on 5", {{3, 5}}, {"init 5", "init 9", "init 3"}},
        {"chain 3 on 5 on 9", {{3, 5}, {5, 9}}, {"init 9", "init 5", "init 3"}},
        {"9 on 3 and 5", {{9, 3}, {9, 5}}, {"init 3", "init 5", "init 9"}},
        {"3 on 9, 5 on 3", {{3, 9}, {5, 3}}, {"init 9", "init 3", "init 5"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcName);
        Trace().clear();
        Reports().clear();
        RecordingDsApp app("Deps");
        FakeSystem s3(3, "S3"), s5(5, "S5"), s9(9, "S9");
        // Registration order plays no part.
        for (FakeSystem* p : {&s9, &s3, &s5})
            app.RegisterSystem(p);
        for (const auto& d : c.kDependencies)
            static_cast<FakeSystem*>(app.FindSystem(d.first))->AddDependency(d.second);
        EXPECT_TRUE(app.Initialize());
        EXPECT_EQ(Trace(), c.kOrder);
        EXPECT_EQ(app.m_iAllSystemsGo, 1);
        EXPECT_EQ(AllSystemsGoCount(), 1);
        EXPECT_EQ(app.GetInitializedSystemCount(), 3);
    }
}

TEST_F(AppTest, AMissingDependencyFailsInitializeWithTheIdsLogged)
{
    RecordingDsApp app("Deps");
    FakeSystem s3(3, "S3"), s5(5, "S5");
    s3.AddDependency(5);
    s3.AddDependency(9);
    app.RegisterSystem(&s3);
    app.RegisterSystem(&s5);

    EXPECT_FALSE(app.Initialize());
    // The report names the missing dependency by id and its dependent by name and id, in show
    // mode.
    EXPECT_TRUE(HasReport("TDsApp::_InitializeSystems() error !",
                          "Can't find the dependent system(ID:9) for system(Name:S3, ID:3)!!",
                          TUT_REPORT_MODE_SHOW))
        << ReportText();
    EXPECT_FALSE(s3.IsInitialized());
    EXPECT_EQ(app.m_iAllSystemsGo, 0);

    // Once the missing system is registered, the system loop finishes the job.
    FakeSystem s9(9, "S9");
    app.RegisterSystem(&s9);
    // A pass does what one walk reaches: 3 still waits for 9.
    app.RunSystems(1, 0.03f);
    EXPECT_TRUE(s9.IsInitialized());
    EXPECT_FALSE(s3.IsInitialized());
    app.RunSystems(1, 0.03f);
    EXPECT_TRUE(s3.IsInitialized());
    // Every system is initialised now, yet the all-systems-go notice waits for the next pass.
    EXPECT_EQ(app.m_iAllSystemsGo, 0);
    app.RunSystems(1, 0.03f);
    EXPECT_EQ(app.m_iAllSystemsGo, 1);
}

TEST_F(AppTest, ASystemRegisteredLaterReopensTheInitialisation)
{
    RecordingDsApp app("Late");
    FakeSystem s1(1);
    app.RegisterSystem(&s1);
    ASSERT_TRUE(app.Initialize());
    EXPECT_EQ(app.m_iAllSystemsGo, 1);

    FakeSystem s2(2);
    app.RegisterSystem(&s2);
    // Registering a system after Initialize clears the all-go state; the next pass initialises it,
    // and the pass after that repeats OnAllSystemsGo, raising the count to 2.
    EXPECT_FALSE(app.IsAllSystemsGo());
    app.RunSystems(1, 0.03f);
    EXPECT_TRUE(s2.IsInitialized());
    EXPECT_EQ(app.m_iAllSystemsGo, 1);
    app.RunSystems(1, 0.03f);
    EXPECT_EQ(app.m_iAllSystemsGo, 2);

    // An initialised system moving in does not reopen it.
    TDsApp other;
    ASSERT_TRUE(other.Initialize());
    // Registering s1 in other takes it out of app; since s1 is already initialised, other stays
    // all go.
    other.RegisterSystem(&s1);
    EXPECT_TRUE(other.IsAllSystemsGo());
    EXPECT_EQ(app.FindSystem(1), nullptr);
}

TEST_F(AppTest, TheSystemLoopDoesNothingForSystemsBeforeInitialize)
{
    TDsApp app;
    FakeSystem s1(1);
    app.RegisterSystem(&s1);
    // Before Initialize a pass leaves registered systems alone: s1 stays uninitialised and its
    // m_iFactoryCalls stays 0.
    app.RunSystems(1, 0.03f);
    EXPECT_FALSE(s1.IsInitialized());
    EXPECT_EQ(s1.m_iFactoryCalls, 0);
}

// ---- messages

TEST_F(AppTest, MessagesGoToTheFilterThenTheSystemThenTheOwnTable)
{
    RecordingDsApp app("Route");
    FakeSystem sync(118, "Sync"), other(5, "Other");
    app.RegisterSystem(&sync);
    app.RegisterSystem(&other);
    int iStub = 0;
    TDsStub* pStub = StubAt(iStub);

    // A message of system 118 reaches that system; handled there, nothing else runs.
    KeyMsg<118, 3> syncMsg;
    // With m_bHandles set, system 118 takes the message and routing stops there.
    sync.m_bHandles = true;
    EXPECT_TRUE(app.HandleMsg(&syncMsg, pStub));
    EXPECT_EQ(Trace(), std::vector<std::string>({"system 118 msg " + std::to_string(TDsMakeMsgKey(118, 3))}));

    // A core message 492 (system 0) reaches OnConnected, which tells every
    // system in ascending id order, with the stub.
    Trace().clear();
    TDsMsgStubConnected connected;
    EXPECT_TRUE(app.HandleMsg(&connected, pStub));
    // 118 was registered first, yet the notice reaches 5 before 118, because systems are told in
    // ascending id.
    EXPECT_EQ(Trace(), std::vector<std::string>({"app connected", "connected 5", "connected 118"}));
    EXPECT_EQ(other.m_pLastStub, pStub);

    Trace().clear();
    TDsMsgStubDisconnected disconnected;
    // RecordingDsApp does not override the disconnect hook, so only the systems' lines appear,
    // again in ascending id.
    EXPECT_TRUE(app.HandleMsg(&disconnected, pStub));
    EXPECT_EQ(Trace(), std::vector<std::string>({"disconnected 5", "disconnected 118"}));

    Trace().clear();
    TDsMsgNetErrorMsg netError;
    EXPECT_TRUE(app.HandleMsg(&netError, pStub));
    // The override above ends here, and the systems never see it.
    EXPECT_EQ(Trace(), std::vector<std::string>({"app network error"}));

    // A system that does not take a message of its id lets the own table try:
    // id 492 of system 5 is in the table, which is keyed by message id alone.
    Trace().clear();
    KeyMsg<5, ID_OF_TDsMsgStubConnected> ownId;
    // System 5 leaves m_bHandles false, so the message falls through to the own table, which
    // reaches the same OnConnected as the core message.
    EXPECT_TRUE(app.HandleMsg(&ownId, pStub));
    EXPECT_EQ(Trace().front(), "system 5 msg " + std::to_string(TDsMakeMsgKey(5, 492)));
    EXPECT_EQ(Trace()[1], "app connected");
}

TEST_F(AppTest, AMessageNobodyHandlesIsLoggedWithItsDump)
{
    TDsApp app;
    FakeSystem system(5);
    app.RegisterSystem(&system);
    KeyMsg<5, 9> msg;
    Reports().clear();
    // System 5 is asked first and declines; the false result comes with a log line and a dump that
    // names the message's class.
    EXPECT_FALSE(app.HandleMsg(&msg, nullptr));
    EXPECT_EQ(Trace(), std::vector<std::string>({"system 5 msg " + std::to_string(TDsMakeMsgKey(5, 9))}));
    EXPECT_TRUE(HasReport("TDsApp::HandleMsg()", "Message not handled !", TUT_REPORT_MODE_LOG))
        << ReportText();
    bool bDump = false;
    for (const ReportLine& r : Reports())
        bDump = bDump || (r.sTitle == "Dump Info:" && r.sText.find("KeyMsg") != std::string::npos);
    EXPECT_TRUE(bDump) << ReportText();

    // A message of a system id that nobody registered: the same.
    Reports().clear();
    KeyMsg<6, 9> stray;
    // No system 6 is registered; the result and the log line are the same.
    EXPECT_FALSE(app.HandleMsg(&stray, nullptr));
    EXPECT_TRUE(HasReport("TDsApp::HandleMsg()", "Message not handled !"));
}

TEST_F(AppTest, AFilterDropsMessagesBeforeAnyoneSeesThem)
{
    RecordingDsApp app("Filter");
    FakeSystem system(5);
    system.m_bHandles = true;
    app.RegisterSystem(&system);
    RejectingFilter filter;
    filter.m_iRejectedSystem = 5;
    app.RegisterMsgFilter(&filter);
    EXPECT_EQ(filter.GetApp(), &app);

    int iStub = 0;
    KeyMsg<5, 9> msg;
    Reports().clear();
    // The filter runs before any system and sees the stub; HandleMsg then returns true, and only a
    // log line naming the message and its key remains.
    EXPECT_TRUE(app.HandleMsg(&msg, StubAt(iStub))) << "a filtered message counts as handled";
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(filter.m_kSeen, (std::vector<std::pair<int, int>>{{5, 9}}));
    EXPECT_EQ(filter.m_pStub, StubAt(iStub));
    EXPECT_TRUE(HasReport("TDsApp::HandleMsg()",
                          "Filtered a message(Name:KeyMsg, ID:" + std::to_string(TDsMakeMsgKey(5, 9)) + ")",
                          TUT_REPORT_MODE_LOG))
        << ReportText();

    // Accepted messages go on as usual.
    TDsMsgStubConnected connected;
    EXPECT_TRUE(app.HandleMsg(&connected, nullptr));
    EXPECT_EQ(Trace().front(), "app connected");

    // A second filter is refused and the first stays.
    RejectingFilter second;
    // A second filter while one is registered is refused with a show-mode report;
    // UnregisterMsgFilter must come first.
    app.RegisterMsgFilter(&second);
    EXPECT_TRUE(HasReport("TDsApp::RegisterMsgFilter() fail !",
                          "You should call unregister before you reassign a new filter",
                          TUT_REPORT_MODE_SHOW));
    EXPECT_EQ(app.GetMsgFilter(), &filter);
    EXPECT_EQ(second.GetApp(), nullptr);

    // Unregistering clears the filter's link to the application, and message 9 of system 5 reaches
    // the system again.
    app.UnregisterMsgFilter();
    EXPECT_EQ(filter.GetApp(), nullptr);
    Trace().clear();
    EXPECT_TRUE(app.HandleMsg(&msg, nullptr));
    EXPECT_EQ(Trace().size(), 1u) << "without the filter the system gets it";
}

TEST_F(AppTest, ASystemUnregisteredDuringTheConnectNoticeIsNotCalled)
{
    TDsApp app;
    FakeSystem s1(1), s2(2), s3(3);
    // s1 unregisters s2 from inside its connect notice; the walk skips s2 and still reaches s3.
    s1.m_pUnregisterOnConnect = &s2;
    app.RegisterSystem(&s1);
    app.RegisterSystem(&s2);
    app.RegisterSystem(&s3);
    TDsMsgStubConnected connected;
    EXPECT_TRUE(app.HandleMsg(&connected, nullptr));
    EXPECT_EQ(Trace(), std::vector<std::string>({"connected 1", "connected 3"}));
    EXPECT_EQ(app.FindSystem(2), nullptr);
}

TEST_F(AppTest, AManagerHandsItsMessagesToTheApplication)
{
    RecordingDsApp app("Managed");
    FakeSystem system(5);
    app.RegisterSystem(&system);
    FakeStubManager manager(30);
    app.RegisterStubManager(&manager);
    // Registration makes the application the manager's receiver, so the manager's messages follow
    // the application's route.
    EXPECT_EQ(manager.GetMsgReceiver(), static_cast<TDsMsgHandler*>(&app));

    TDsMsgStubConnected connected;
    EXPECT_TRUE(manager.HandleMsg(&connected, nullptr));
    EXPECT_EQ(Trace(), std::vector<std::string>({"app connected", "connected 5"}));

    // Without a receiver the manager's own chain answers.
    manager.SetMsgReceiver(nullptr, false);
    Trace().clear();
    EXPECT_FALSE(manager.HandleMsg(&connected, nullptr));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(AppTest, SettingAReceiverWithChainingKeepsTheOldOneAsItsParent)
{
    RecordingDsApp app("Chain");
    FakeStubManager manager(30);
    app.RegisterStubManager(&manager);
    TDsMsgHandler front; // no table of its own
    // Chaining makes the old receiver, the application, the new one's parent, so whatever front
    // declines goes up to the application.
    manager.SetMsgReceiver(&front, true);
    EXPECT_EQ(manager.GetMsgReceiver(), &front);
    EXPECT_EQ(front.GetParent(), static_cast<TDsMsgHandler*>(&app));
    // What the new receiver does not take reaches the old one through the chain.
    TDsMsgStubConnected connected;
    EXPECT_TRUE(manager.HandleMsg(&connected, nullptr));
    EXPECT_EQ(Trace(), std::vector<std::string>({"app connected"}));

    // Setting the same receiver again, chained or not, changes nothing.
    manager.SetMsgReceiver(&front, true);
    EXPECT_EQ(front.GetParent(), static_cast<TDsMsgHandler*>(&app));
    EXPECT_EQ(manager.GetMsgReceiver(), &front);
}

// ---- system loop

TEST_F(AppTest, OnlyARootApplicationRunsTheNetworkStep)
{
    RecordingDsApp root("Root");
    RecordingDsApp child("Child", &root);
    TDsApp stage; // no parent: a root of its own
    TDsTransportLayer* pLayer = TDsTransportLayer::Instance();
    // The tests below expect the layer's accumulated time to be a plain sum of the elapsed values
    // of root passes under this long interval: 0.25, 0.75, then 1.0 once the child is a root.
    pLayer->SetRunInterval(100.0f);
    const float fStart = pLayer->GetAccumulatedTime();

    child.RunSystems(1, 0.25f);
    EXPECT_FLOAT_EQ(pLayer->GetAccumulatedTime(), fStart);
    // Only roots add their elapsed time; the child's pass above left it unchanged.
    root.RunSystems(1, 0.25f);
    EXPECT_FLOAT_EQ(pLayer->GetAccumulatedTime(), fStart + 0.25f);
    stage.RunSystems(1, 0.5f);
    EXPECT_FLOAT_EQ(pLayer->GetAccumulatedTime(), fStart + 0.75f);

    // A child that leaves its parent becomes a root.
    root.RemoveChildApp(&child);
    child.RunSystems(1, 0.25f);
    EXPECT_FLOAT_EQ(pLayer->GetAccumulatedTime(), fStart + 1.0f);
}

TEST_F(AppTest, TheSystemLoopRateBoundsTheTransportPollingInterval)
{
    struct Case
    {
        float fInterval, fRate, fExpected;
    };
    // For rates above 0 the run interval becomes the lesser of its own value and one system-loop
    // period, 1/rate: rate 100 turns 1.0 into 0.01, while rate 10 leaves 0.02, since 0.1 is
    // longer. Rates of 0 or below leave it untouched.
    const Case kCases[] = {
        {1.0f, 100.0f, 0.01f},       // shortened to one system-loop period
        {0.02f, 10.0f, 0.02f},       // a lower rate never lengthens it
        {0.5f, 30.0f, 1.0f / 30.0f}, // the default rate
        {0.05f, 20.0f, 0.05f},       // equal: unchanged
        {0.5f, 0.0f, 0.5f},          // a loop that never runs leaves it alone
        {0.5f, -4.0f, 0.5f},
    };
    TDsApp app;
    TDsTransportLayer* pLayer = TDsTransportLayer::Instance();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.fRate);
        pLayer->SetRunInterval(c.fInterval);
        app.SetSystemLoopRate(c.fRate);
        EXPECT_FLOAT_EQ(pLayer->GetRunInterval(), c.fExpected);
        // Changing the rate reuses slot 7 rather than taking another slot.
        EXPECT_EQ(app.GetSystemLoopTimer(), 7) << "the slot stays the same";
        EXPECT_FLOAT_EQ(app.GetSystemLoopRate(), c.fRate);
    }
    app.SetSystemLoopRate(100.0f);
    EXPECT_FLOAT_EQ(app.GetTimer(7)->GetRate(), 100.0f);
}

TEST_F(AppTest, TheSystemLoopTakesTheHighestFreeSlot)
{
    TDsApp app;
    // Slot 7 holds the system loop, at 30 per second with a step limit of 3, while slots 0 to 6
    // stay free.
    EXPECT_EQ(app.GetSystemLoopTimer(), 7);
    EXPECT_TRUE(app.GetTimer(7)->IsBound());
    EXPECT_FLOAT_EQ(app.GetTimer(7)->GetRate(), 30.0f);
    EXPECT_EQ(app.GetTimer(7)->GetStepLimit(), 3);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(app.GetTimer(i)->IsBound());
    // Derived timers search from slot 0 up, as the application's own do.
    EXPECT_EQ(app.AddTimer(10.0f, nullptr, 1, true), 0);
}

TEST_F(AppTest, OnlyTheSystemLoopSlotRunsTheSystems)
{
    RecordingDsApp app("Slots");
    // Slot 0 and RunOnce run no systems; only the timer call for slot 7 starts a pass.
    app.OnTimer(0, 1, 0.1f);
    app.RunOnce(3, 1, 0.1f);
    EXPECT_TRUE(Trace().empty());
    app.OnTimer(7, 2, 0.05f);
    EXPECT_EQ(Trace(), std::vector<std::string>({"pass Slots"}));
}

TEST_F(AppTest, ManagersRunInAscendingStubTypeWithThePassArguments)
{
    TDsApp app;
    // Registered as 9, 2, 255 and 5, they run as 2, 5, 9 and 255; the virtual manager 5 runs too.
    FakeStubManager m9(9), m2(2), m255(255), m5(5, TDsStubManager::TDS_SM_CLS_TYPE_VIR);
    for (FakeStubManager* p : {&m9, &m2, &m255, &m5})
        app.RegisterStubManager(p);
    app.RunSystems(3, 0.1f);
    EXPECT_EQ(Trace(), std::vector<std::string>({"run 2", "run 5", "run 9", "run 255"}));
    ASSERT_EQ(m9.m_kRuns.size(), 1u);
    // RunSystems passes its count and elapsed time to each manager unchanged.
    EXPECT_EQ(m9.m_kRuns[0], std::make_pair(3, 0.1f));

    // An unregistered manager no longer runs.
    app.UnregisterStubManager(&m5);
    Trace().clear();
    app.RunSystems(1, 0.03f);
    EXPECT_EQ(Trace(), std::vector<std::string>({"run 2", "run 9", "run 255"}));

    // A manager that goes while the managers run is skipped, not touched.
    struct Remover : FakeStubManager
    {
        Remover() : FakeStubManager(3) {}
        // Run is overridden without a trace line, so neither the remover (3) nor its victim (4)
        // appears. Deleting the victim unregisters it, and the walk, already past 3, skips 4.
        void Run(int, float) override { pVictim.reset(); }
        std::unique_ptr<FakeStubManager> pVictim;
    } remover;
    remover.pVictim.reset(new FakeStubManager(4));
    app.RegisterStubManager(&remover);
    app.RegisterStubManager(remover.pVictim.get());
    Trace().clear();
    app.RunSystems(1, 0.03f);
    EXPECT_EQ(Trace(), std::vector<std::string>({"run 2", "run 9", "run 255"}));
    EXPECT_EQ(app.FindStubManager(4), nullptr);
}

TEST_F(AppTest, ChildrenAreTickedFromTheParentAndNeverPumpEvents)
{
    // Static because the pump must be a captureless lambda, which can still reach a static local;
    // it is reset because it keeps its value across runs of the test.
    static int s_iPumps;
    s_iPumps = 0;
    TUtRun::SetMessagePump(
        [](void*)
        {
            ++s_iPumps;
            return false;
        },
        nullptr);

    RecordingDsApp root("Root");
    RecordingDsApp child("Child", &root);
    RecordingDsApp grandChild("Grand", &child);
    // The first frame starts the slots' clocks.
    root.Tick(true);
    EXPECT_TRUE(Trace().empty());
    // Moves the test clock just past one system-loop period at 30 per second, so the next Tick
    // runs one pass.
    Advance(1.0 / 30.0 + 0.001);
    root.Tick(true);
    // The root runs its own pass, then its child's and its grandchild's.
    EXPECT_EQ(Trace(), std::vector<std::string>({"pass Root", "pass Child", "pass Grand"}));
    EXPECT_EQ(s_iPumps, 2) << "one pump per frame for the whole tree";

    // A child removed from the tree is no longer ticked by it.
    root.RemoveChildApp(&child);
    Trace().clear();
    Advance(1.0 / 30.0 + 0.001);
    root.Tick(true);
    EXPECT_EQ(Trace(), std::vector<std::string>({"pass Root"}));
}

TEST_F(AppTest, AChildDeletedDuringTheParentsTickIsSkipped)
{
    TDsApp root;
    std::unique_ptr<RecordingDsApp> pFirst(new RecordingDsApp("First", &root));
    RecordingDsApp second("Second", &root);

    // The first child's system loop deletes the second... through a manager.
    struct Deleter : FakeStubManager
    {
        Deleter() : FakeStubManager(40) {}
        void Run(int, float) override { pVictim.reset(); }
        std::unique_ptr<RecordingDsApp> pVictim;
    } deleter;
    // Created after Second, Victim is the third child, so First's manager deletes it before the
    // root reaches it.
    deleter.pVictim.reset(new RecordingDsApp("Victim", &root));
    pFirst->RegisterStubManager(&deleter);
    EXPECT_EQ(root.GetChildAppCount(), 3);

    root.Tick(false);
    Advance(1.0 / 30.0 + 0.001);
    root.Tick(false);
    EXPECT_EQ(root.GetChildAppCount(), 2);
    // Victim's destructor took it out of the root's list, so the tick skips it and still runs
    // Second.
    EXPECT_EQ(Trace(), std::vector<std::string>({"pass First", "pass Second"}));
}

// ---- application tree

TEST_F(AppTest, TheApplicationTreeKeepsOneParentPerChild)
{
    TDsApp client, oldStage, newStage;
    client.AddChildApp(&oldStage);
    EXPECT_EQ(oldStage.GetParentApp(), &client);
    // Adding an existing child again leaves a single entry.
    client.AddChildApp(&oldStage);
    EXPECT_EQ(client.GetChildAppCount(), 1) << "adding twice changes nothing";

    // Moving a child to another parent takes it out of the first.
    TDsApp other;
    // Adding a child to another parent removes it from the first.
    other.AddChildApp(&oldStage);
    EXPECT_FALSE(client.IsChildApp(&oldStage));
    EXPECT_EQ(oldStage.GetParentApp(), &other);

    client.AddChildApp(&newStage);
    client.RemoveChildApp(&oldStage); // not a child of client: ignored
    EXPECT_EQ(oldStage.GetParentApp(), &other);
    EXPECT_EQ(client.GetChildApp(0), &newStage);
    EXPECT_EQ(client.GetChildApp(1), nullptr);
    // Out-of-range indexes, negative ones included, give null.
    EXPECT_EQ(client.GetChildApp(-1), nullptr);
}

TEST_F(AppTest, DestructionDetachesWithoutDeleting)
{
    FakeSystem system(5);
    FakeStubManager manager(30);
    RejectingFilter filter;
    RecordingDsApp child("Child");
    std::unique_ptr<RecordingDsApp> pParent(new RecordingDsApp("Parent"));
    {
        // Destroyed at the end of this block while everything linked to it is still alive.
        auto pApp = std::make_unique<RecordingDsApp>("Named", pParent.get());
        pApp->RegisterSystem(&system);
        pApp->RegisterStubManager(&manager);
        pApp->RegisterMsgFilter(&filter);
        pApp->AddChildApp(&child);
        EXPECT_EQ(manager.GetMsgFactory(), pApp->GetMsgFactory());
        Reports().clear();
    }
    // The log line names the core's default name, whatever the class said.
    EXPECT_TRUE(Reports().size() >= 3u);
    bool bEnded = false;
    for (const ReportLine& r : Reports())
        bEnded = bEnded || r.sText.rfind(" APP: DEFAULT_TDS_APP_NAME ended at ", 0) == 0;
    EXPECT_TRUE(bEnded) << ReportText();

    EXPECT_EQ(pParent->GetChildAppCount(), 0);
    EXPECT_EQ(child.GetParentApp(), nullptr);
    EXPECT_EQ(system.GetParentApp(), nullptr);
    EXPECT_EQ(system.GetRegisteredID(), 0);
    EXPECT_EQ(manager.GetParentApp(), nullptr);
    EXPECT_EQ(manager.GetRegisteredStubType(), 0);
    // The manager must not reach the gone application's handler or factory.
    EXPECT_EQ(manager.GetMsgReceiver(), nullptr);
    EXPECT_EQ(manager.GetMsgFactory(), nullptr);
    EXPECT_EQ(filter.GetApp(), nullptr);
    TDsMsgStubConnected connected;
    // With no receiver left, the manager handles nothing.
    EXPECT_FALSE(manager.HandleMsg(&connected, nullptr));

    // Destroying the parent first leaves its children parentless.
    RecordingDsApp orphan("Orphan", pParent.get());
    // Orphan outlives its parent, whose destructor cleared the link.
    pParent.reset();
    EXPECT_EQ(orphan.GetParentApp(), nullptr);
}

TEST_F(AppTest, ReportFpsReportsAtMostTwentyChildren)
{
    DebugOutCapture capture;
    for (int iChildren : {20, 21})
    {
        SCOPED_TRACE(iChildren);
        TDsApp root;
        std::vector<std::unique_ptr<TDsApp>> kChildren;
        for (int i = 0; i < iChildren; ++i)
            kChildren.emplace_back(new TDsApp(&root));
        Reports().clear();
        // Each application's system-loop timer gives one line containing " tID:7 fps:". With 20
        // children, the root and every child report, giving 21 lines; with 21 children only the
        // root's line appears, giving 1.
        root.ReportFps();
        int iTimerLines = 0;
        for (const ReportLine& r : Reports())
            iTimerLines += r.sText.find(" tID:7 fps:") != std::string::npos;
        EXPECT_EQ(iTimerLines, iChildren == 20 ? 21 : 1);
    }
    // The default name also reaches the debug output.
    EXPECT_TRUE(capture.Contains("DEFAULT_TDS_APP_NAME:"));
}

// ---- stub managers

TEST_F(AppTest, RegisteringAManagerLinksItToTheApplication)
{
    TDsApp app;
    FakeStubManager plain(30);
    app.RegisterStubManager(&plain);
    EXPECT_EQ(plain.GetParentApp(), &app);
    EXPECT_EQ(plain.GetRegisteredStubType(), 30);
    // Without its own factory and receiver, a manager gets the application's.
    EXPECT_EQ(plain.GetMsgFactory(), app.GetMsgFactory());
    EXPECT_EQ(plain.GetMsgReceiver(), static_cast<TDsMsgHandler*>(&app));
    EXPECT_EQ(app.FindStubManager(30), &plain);

    // A manager that brings its own factory and receiver keeps them.
    TDsSerializableFactory ownFactory;
    TDsApp ownReceiver;
    FakeStubManager own(31, TDsStubManager::TDS_SM_CLS_TYPE_STD, &ownFactory, &ownReceiver);
    app.RegisterStubManager(&own);
    EXPECT_EQ(own.GetMsgFactory(), &ownFactory);
    EXPECT_EQ(own.GetMsgReceiver(), static_cast<TDsMsgHandler*>(&ownReceiver));

    // Bounds 1 and 255 are both accepted.
    FakeStubManager lowest(1), highest(255);
    app.RegisterStubManager(&lowest);
    app.RegisterStubManager(&highest);
    // plain, own, lowest and highest: 4.
    EXPECT_EQ(app.GetStubManagerCount(), 4);

    app.UnregisterStubManager(&plain);
    EXPECT_EQ(plain.GetParentApp(), nullptr);
    EXPECT_EQ(plain.GetRegisteredStubType(), 0);
    EXPECT_EQ(app.FindStubManager(30), nullptr);
    // Unregistering a manager that is not registered changes nothing, so the count stays 3.
    app.UnregisterStubManager(&plain); // not registered: nothing happens
    EXPECT_EQ(app.GetStubManagerCount(), 3);

    // A manager destroyed first leaves the application.
    {
        FakeStubManager shortLived(40);
        app.RegisterStubManager(&shortLived);
    }
    // A manager's destructor unregisters it, so the application no longer lists it.
    EXPECT_EQ(app.FindStubManager(40), nullptr);
    EXPECT_EQ(app.GetStubManagerCount(), 3);
}

TEST_F(AppTest, FindStubManagerPrefersTheOwnThenDepthFirstChildren)
{
    TDsApp root;
    TDsApp first(&root), second(&root);
    TDsApp grandChild(&first);
    FakeStubManager inGrandChild(50), inSecond(50), inRoot(60), inSecondOther(60);
    grandChild.RegisterStubManager(&inGrandChild);
    second.RegisterStubManager(&inSecond);
    second.RegisterStubManager(&inSecondOther);
    root.RegisterStubManager(&inRoot);

    // The root has no type-50 manager and neither has its first child, but the grandchild below
    // that child does, and it is found before the second child's.
    EXPECT_EQ(root.FindStubManager(50), &inGrandChild) << "depth first, in list order";
    EXPECT_EQ(root.FindStubManager(60), &inRoot) << "the own manager first";
    EXPECT_EQ(second.FindStubManager(50), &inSecond);
    EXPECT_EQ(first.FindStubManager(60), nullptr) << "never upwards";
    EXPECT_EQ(root.FindStubManager(70), nullptr);

    int iStub = 0;
    inSecond.m_iStubID = 12;
    inSecond.m_pStub = StubAt(iStub);
    EXPECT_EQ(second.FindStub(50, 12), StubAt(iStub));
    // FindStub asks only the manager that FindStubManager finds; the grandchild's has no stub 12,
    // and the search does not go on to second.
    EXPECT_EQ(root.FindStub(50, 12), nullptr) << "the grandchild's manager answers for type 50";
    EXPECT_EQ(root.FindStub(70, 12), nullptr);
}

TEST_F(AppTest, StubCountsAddUpPerApplicationAndOverAll)
{
    // Read before a and b exist, so applications already alive do not change the differences
    // checked below.
    const int iBefore = TDsApp::GetAllStubCount();
    const int iApps = TDsApp::GetAppCount();
    TDsApp a, b;
    EXPECT_EQ(TDsApp::GetAppCount(), iApps + 2);
    FakeStubManager m1(1), m2(2), m3(3);
    m1.m_iStubCount = 4;
    m2.m_iStubCount = 5;
    m3.m_iStubCount = 7;
    a.RegisterStubManager(&m1);
    a.RegisterStubManager(&m2);
    b.RegisterStubManager(&m3);
    EXPECT_EQ(a.GetStubCount(), 9);
    EXPECT_EQ(b.GetStubCount(), 7);
    // 4 + 5 + 7 = 16, counted over all applications.
    EXPECT_EQ(TDsApp::GetAllStubCount(), iBefore + 16);
}

TEST_F(AppTest, RouteNoticesReachTheVirtualManagersOfStandardManagersOnly)
{
    TDsApp app;
    FakeStubManager standard(10), virtualOnly(11, TDsStubManager::TDS_SM_CLS_TYPE_VIR);
    FakeStubManager hosted(12, TDsStubManager::TDS_SM_CLS_TYPE_VIR),
        strayHosted(13, TDsStubManager::TDS_SM_CLS_TYPE_VIR);
    // hosted is listed by a standard manager, strayHosted only by a virtual one.
    standard.m_kHosted = {&hosted};
    virtualOnly.m_kHosted = {&strayHosted}; // a virtual manager hosts nothing: never asked
    app.RegisterStubManager(&standard);
    app.RegisterStubManager(&virtualOnly);
    app.RegisterStubManager(&hosted);

    // The identity is only passed along; a stand-in address serves.
    alignas(16) unsigned char acIdentity[64] = {};
    // Only the reference is passed on: the notice must carry this very object, which is checked by
    // address.
    const TDsRouteIdentifyInfo& kIdentity = *reinterpret_cast<const TDsRouteIdentifyInfo*>(acIdentity);
    app.NotifyRoutableStubChanged(kIdentity, 2);
    ASSERT_EQ(hosted.m_kNotices.size(), 1u);
    EXPECT_EQ(hosted.m_kNotices[0].first, &kIdentity);
    EXPECT_EQ(hosted.m_kNotices[0].second, 2);
    EXPECT_TRUE(strayHosted.m_kNotices.empty());
    EXPECT_TRUE(virtualOnly.m_kNotices.empty());
}

TEST_F(AppTest, TheFactoryHoldsTheCoreMessagesAndMergesOthers)
{
    TDsApp app;
    TDsSerializableFactory* pFactory = app.GetMsgFactory();
    // Ids 492 to 501 are present in the factory of a freshly built application.
    for (int iID = 492; iID <= 501; ++iID)
        EXPECT_NE(pFactory->FindEntry(iID), nullptr) << iID;
    EXPECT_EQ(pFactory->GetMinRegistryType(), 0);
    EXPECT_EQ(pFactory->GetMaxRegistryType(), 127);
    EXPECT_EQ(pFactory->GetMinRegistryID(), 1);
    EXPECT_EQ(pFactory->GetMaxRegistryID(), 511);

    TDsSerializableFactory other;
    other.RegisterFactoryEntry(new TUtSerialFactEntryT<KeyMsg<20, 1>>);
    other.RegisterFactoryEntry(new TUtSerialFactEntryT<KeyMsg<20, 2>>);
    app.MergeMsgFactory(&other);
    EXPECT_NE(pFactory->FindEntry(TDsMakeMsgKey(20, 2)), nullptr);
    app.UnmergeMsgFactory(&other);
    // Unmerging removes the merged entries and leaves the core ones.
    EXPECT_EQ(pFactory->FindEntry(TDsMakeMsgKey(20, 1)), nullptr);
    EXPECT_NE(pFactory->FindEntry(492), nullptr);

    // Takes only type-0 entries; key 300 is then found under 300 itself.
    app.InsertSystemMsgFactoryEntry(new TUtSerialFactEntryT<KeyMsg<0, 300>>);
    EXPECT_NE(pFactory->FindEntry(300), nullptr);
}

// ---- programming errors

TEST(AppDeathTest, SystemRegistrationErrors)
{
    // Each lambda must fail an assertion whose output matches the regex paired with it.
    ExpectAssertions({
        {[]
         {
             TDsApp app;
             // Id 0 is below the minimum of 1; in the next case, 128 is above the maximum.
             FakeSystem system(0);
             app.RegisterSystem(&system);
         },
         "Assertion Info. \"System ID must >= TDS_MIN_SYSTEM_ID\\(1\\)\"(.|\n)*"
         "exp: \"\\( iSystemID >= TDS_MIN_SYSTEM_ID \\)\""},
        {[]
         {
             TDsApp app;
             FakeSystem system(128);
             app.RegisterSystem(&system);
         },
         "Assertion Info. \"System ID must <= TDS_MAX_SYSTEM_ID\"(.|\n)*"
         "exp: \"\\( iSystemID <= TDS_MAX_SYSTEM_ID \\)\""},
        {[]
         {
             TDsApp app;
             FakeSystem first(5);
             FakeSystem second(5);
             app.RegisterSystem(&first);
             app.RegisterSystem(&second);
         },
         "TDsApp::RegisterSystem\\(\\) Error ! System ID duplicated !!(.|\n)*exp: \"0\""},
        {[] { TDsApp().RegisterSystem(nullptr); }, "exp: \"pSystem\""},
        {[] { TDsApp().UnregisterSystem(nullptr); }, "exp: \"pSystem != NULL\""},
    });
}

TEST(AppDeathTest, StubManagerRegistrationErrors)
{
    // Registers a manager of the type in a fresh application.
    static auto Register = [](int iType)
    {
        TDsApp app;
        FakeStubManager manager(iType);
        app.RegisterStubManager(&manager);
    };
    ExpectAssertions({
        {[] { Register(0); },
         "TDsApp::RegisterStubManager\\(\\) Error ! Type\\(0\\) of StubManager must greater than "
         "TDS_MIN_STUB_TYPE\\(1\\) !!(.|\n)*exp: \"0\""},
        {[] { Register(-3); }, "Type\\(-3\\) of StubManager must greater than"},
        {[] { Register(256); },
         "TDsApp::RegisterStubManager\\(\\) Error ! Type\\(256\\) of StubManager must smaller than "
         "TDS_MAX_STUB_TYPE\\(255\\) !!(.|\n)*exp: \"0\""},
        {[]
         {
             TDsApp app;
             FakeStubManager first(9);
             FakeStubManager second(9);
             app.RegisterStubManager(&first);
             app.RegisterStubManager(&second);
         },
         "Type\\(9\\) of StubManager is duplicated !!(.|\n)*exp: \"0\""},
        {[] { TDsApp().RegisterStubManager(nullptr); }, "exp: \"pManager\""},
        {[] { FakeStubManager manager(9, TDsStubManager::TDS_SM_CLS_TYPE_INVALID); },
         "exp: \"_m_eStubManagerClsType != TDS_SM_CLS_TYPE_INVALID\""},
    });
}

TEST(AppDeathTest, TreeFilterAndFactoryErrors)
{
    ExpectAssertions({
        {[] { TDsApp().AddChildApp(nullptr); }, "exp: \"pApp != NULL\""},
        {[] { TDsApp().RemoveChildApp(nullptr); }, "exp: \"pApp != NULL\""},
        // A loop in the tree would make Tick and FindStubManager endless.
        {[]
         {
             TDsApp root;
             TDsApp child(&root);
             // child is already root's child, so making root child's child would close a loop.
             child.AddChildApp(&root);
         },
         "can't be the child of itself or of its descendant(.|\n)*exp: \"pApp is not an ancestor\""},
        {[]
         {
             TDsApp app;
             app.AddChildApp(&app);
         },
         "exp: \"pApp is not an ancestor\""},
        {[] { TDsApp().RegisterMsgFilter(nullptr); }, "exp: \"pMsgFilter\""},
        {[] { TDsApp().HandleMsg(nullptr, nullptr); }, "exp: \"pMsg != NULL\""},
        {[] { TDsApp().MergeMsgFactory(nullptr); }, "exp: \"pFact\""},
        {[] { TDsApp().UnmergeMsgFactory(nullptr); }, "exp: \"pFact\""},
        {[] { TDsApp().InsertSystemMsgFactoryEntry(new TUtSerialFactEntryT<KeyMsg<3, 300>>); },
         "exp: \"pEntry->GetType\\(\\) == 0\""},
    });
}
