// Systems: the factory stage runs once, when the application initialises the
// system; a waiting InitializeStep is retried by the system loop; a failing
// factory stage is reported and nothing more is called; misuse before
// registration ends in an assertion.
#include "AppTestSupport.h"

#include <memory>

namespace
{

// Keys of messages 3 and 4 of system 42, the two entries GiveEntries hands the fake system.
const int kKey42_3 = TDsMakeMsgKey(42, 3);
const int kKey42_4 = TDsMakeMsgKey(42, 4);

class SystemTest : public AppFixture
{
protected:
    // A system 42 that receives two messages of its own.
    static void GiveEntries(FakeSystem& system)
    {
        // The entries reach the application's message factory only in the factory stage, so
        // holding them changes nothing at registration.
        system.m_kEntries = {&FakeSystem::Entry<KeyMsg<42, 3>>, &FakeSystem::Entry<KeyMsg<42, 4>>};
    }
};

} // namespace

TEST_F(SystemTest, FactoryEntriesArriveWhenTheApplicationInitialisesTheSystemAndOnlyOnce)
{
    TDsApp app;
    FakeSystem system(42, "Entries");
    GiveEntries(system);
    // Counted before registration so the checks below can tell the system's two entries from the
    // ones the application holds itself.
    const int iCoreEntries = app.GetMsgFactory()->GetEntryCount();

    app.RegisterSystem(&system);
    EXPECT_EQ(system.GetParentApp(), &app);
    EXPECT_EQ(system.GetRegisteredID(), 42);
    EXPECT_EQ(system.m_iFactoryCalls, 0);
    EXPECT_EQ(app.GetMsgFactory()->FindEntry(kKey42_3), nullptr) << "registration alone registers no entry";
    EXPECT_EQ(system.GetMsgFactory(), app.GetMsgFactory());

    // Initialize runs the factory stage once, which inserts both entries, so the count grows by
    // exactly 2.
    ASSERT_TRUE(app.Initialize());
    EXPECT_TRUE(system.IsInitialized());
    EXPECT_EQ(system.m_iFactoryCalls, 1);
    EXPECT_NE(app.GetMsgFactory()->FindEntry(kKey42_3), nullptr);
    EXPECT_NE(app.GetMsgFactory()->FindEntry(kKey42_4), nullptr);
    EXPECT_EQ(app.GetMsgFactory()->GetEntryCount(), iCoreEntries + 2);

    // Later passes and a second Initialize do not register again.
    app.RunSystems(1, 0.03f);
    // A repeated Initialize on an initialised system answers true without a second factory stage.
    EXPECT_TRUE(system.Initialize());
    EXPECT_EQ(system.m_iFactoryCalls, 1);

    // Leaving the application takes the system's entries with it, not the core ones.
    app.UnregisterSystem(&system);
    // Unregistering clears both the parent and the registered ID, and the application no longer
    // finds the system under 42.
    EXPECT_EQ(system.GetParentApp(), nullptr);
    EXPECT_EQ(system.GetRegisteredID(), 0);
    EXPECT_EQ(app.GetMsgFactory()->FindEntry(kKey42_3), nullptr);
    EXPECT_EQ(app.GetMsgFactory()->GetEntryCount(), iCoreEntries);
    EXPECT_EQ(app.FindSystem(42), nullptr);
}

TEST_F(SystemTest, ADestroyedSystemLeavesItsApplicationWithItsEntries)
{
    TDsApp app;
    const int iCoreEntries = app.GetMsgFactory()->GetEntryCount();
    {
        // The system lives only in this block; its destructor has to leave the application and
        // take its entries, or the counts below would still include it and its 2 entries.
        FakeSystem system(42);
        GiveEntries(system);
        app.RegisterSystem(&system);
        ASSERT_TRUE(app.Initialize());
        EXPECT_EQ(app.GetMsgFactory()->GetEntryCount(), iCoreEntries + 2);
    }
    EXPECT_EQ(app.GetSystemCount(), 0);
    EXPECT_EQ(app.FindSystem(42), nullptr);
    EXPECT_EQ(app.GetMsgFactory()->GetEntryCount(), iCoreEntries);
}

TEST_F(SystemTest, ASystemMovedToAnotherApplicationKeepsItsInitialisation)
{
    TDsApp first, second;
    FakeSystem system(42);
    first.RegisterSystem(&system);
    ASSERT_TRUE(first.Initialize());
    ASSERT_EQ(system.m_kSteps.size(), 1u);

    first.UnregisterSystem(&system);
    // The second application gets a system that is already initialised, so its Initialize neither
    // steps it nor runs its factory stage again.
    second.RegisterSystem(&system);
    EXPECT_EQ(first.GetSystemCount(), 0);
    EXPECT_EQ(system.GetParentApp(), &second);
    ASSERT_TRUE(second.Initialize());
    EXPECT_EQ(system.m_kSteps.size(), 1u) << "an initialised system is not initialised again";
    EXPECT_EQ(system.m_iFactoryCalls, 1);
}

TEST_F(SystemTest, RegisteringWithASecondApplicationLeavesTheFirst)
{
    TDsApp first, second;
    FakeSystem system(42);
    first.RegisterSystem(&system);
    // A system belongs to one application at a time: the second registration takes it from the
    // first.
    second.RegisterSystem(&system);
    EXPECT_EQ(first.FindSystem(42), nullptr);
    EXPECT_EQ(second.FindSystem(42), &system);
    EXPECT_EQ(system.GetParentApp(), &second);
}

TEST_F(SystemTest, AFailingFactoryStageIsReportedAndItsStepNeverRuns)
{
    TDsApp app;
    FakeSystem broken(7, "Broken");
    // With the factory stage failing, Initialize reports the failure at the system and at the
    // application, then stops before InitializeStep.
    broken.m_bFactoryOK = false;
    app.RegisterSystem(&broken);

    EXPECT_FALSE(app.Initialize());
    EXPECT_TRUE(HasReport("TDsSystem::Initialize error !", "Initialize fail ! (system Name:Broken, ID:7)",
                          TUT_REPORT_MODE_SHOW))
        << ReportText();
    EXPECT_TRUE(HasReport("TDsApp::_InitializeSystems() error !", "Init system(Name:Broken, ID:7) fail !",
                          TUT_REPORT_MODE_SHOW));
    EXPECT_FALSE(broken.IsFactoryStageDone());
    EXPECT_FALSE(broken.IsInitialized());
    EXPECT_TRUE(broken.m_kSteps.empty());
    EXPECT_EQ(AllSystemsGoCount(), 0);

    // The system loop tries again on every pass, with the same outcome.
    Reports().clear();
    app.RunSystems(1, 0.03f);
    // One factory call from Initialize and one from this pass give 2.
    EXPECT_EQ(broken.m_iFactoryCalls, 2);
    EXPECT_TRUE(broken.m_kSteps.empty());
    EXPECT_TRUE(HasReport("TDsApp::_InitializeSystems() error !", "Init system(Name:Broken, ID:7) fail !"));

    // Once the stage succeeds, the system initialises.
    broken.m_bFactoryOK = true;
    // The stage now succeeds, and this pass runs it and then the step.
    app.RunSystems(1, 0.03f);
    EXPECT_TRUE(broken.IsInitialized());
    ASSERT_EQ(broken.m_kSteps.size(), 1u);
}

TEST_F(SystemTest, AFailingSystemStopsTheWalkBeforeTheSystemsAfterIt)
{
    TDsApp app;
    FakeSystem broken(7, "Broken"), later(9, "Later");
    broken.m_bFactoryOK = false;
    app.RegisterSystem(&broken);
    app.RegisterSystem(&later);
    // The walk stops at the failing system 7, so system 9, registered after it, is never reached,
    // not even for its factory stage.
    EXPECT_FALSE(app.Initialize());
    EXPECT_FALSE(later.IsInitialized());
    EXPECT_EQ(later.m_iFactoryCalls, 0);
}

TEST_F(SystemTest, AWaitingStepIsCalledTwiceByInitializeThenOncePerPass)
{
    TDsApp app;
    FakeSystem slow(5, "Slow");
    // The step asks to wait three times; the two calls from Initialize and the one from the next
    // pass use up all three, so the fourth call initialises the system.
    slow.m_iWaits = 3;
    app.RegisterSystem(&slow);

    // Initialize: the factory stage's own call and the walk's call, both (0, 0).
    EXPECT_TRUE(app.Initialize());
    ASSERT_EQ(slow.m_kSteps.size(), 2u);
    EXPECT_EQ(slow.m_kSteps[0], std::make_pair(0, 0.0f));
    EXPECT_EQ(slow.m_kSteps[1], std::make_pair(0, 0.0f));
    EXPECT_FALSE(slow.IsInitialized());
    EXPECT_TRUE(slow.IsFactoryStageDone());
    EXPECT_EQ(AllSystemsGoCount(), 0);
    // Asking to wait is not an error.
    EXPECT_FALSE(HasReport("TDsApp::_InitializeSystems() error !", "Init system(Name:Slow, ID:5) fail !"));

    // The next pass calls it once more with the pass's count and time.
    app.RunSystems(2, 0.05f);
    ASSERT_EQ(slow.m_kSteps.size(), 3u);
    // A pass hands its own count and time straight to the step.
    EXPECT_EQ(slow.m_kSteps[2], std::make_pair(2, 0.05f));
    EXPECT_FALSE(slow.IsInitialized());

    // The pass after initialises it; the walk initialised a system, so no
    // "All systems go" yet.
    app.RunSystems(1, 0.03f);
    ASSERT_EQ(slow.m_kSteps.size(), 4u);
    EXPECT_EQ(slow.m_kSteps[3], std::make_pair(1, 0.03f));
    EXPECT_TRUE(slow.IsInitialized());
    EXPECT_EQ(AllSystemsGoCount(), 0);
    EXPECT_FALSE(app.IsAllSystemsGo());

    // The pass after that initialises nothing and announces it.
    app.RunSystems(1, 0.03f);
    // The announcement needs a pass that initialises nothing, so it comes one pass after the last
    // system initialises.
    EXPECT_EQ(AllSystemsGoCount(), 1);
    EXPECT_TRUE(app.IsAllSystemsGo());
    EXPECT_EQ(slow.m_kSteps.size(), 4u);
    EXPECT_EQ(slow.m_iFactoryCalls, 1);

    // From then on the passes leave the systems alone.
    app.RunSystems(1, 0.03f);
    // It is counted once; later passes neither announce again nor step the system.
    EXPECT_EQ(AllSystemsGoCount(), 1);
    EXPECT_EQ(slow.m_kSteps.size(), 4u);
}

TEST_F(SystemTest, ASystemInitialisedByHandIsCountedByTheWalk)
{
    TDsApp app;
    FakeSystem system(5);
    app.RegisterSystem(&system);
    // Initialised by hand, the system gets its one step; the walk in app.Initialize finds it done,
    // steps it no further and announces at once.
    EXPECT_TRUE(system.Initialize());
    EXPECT_TRUE(system.IsInitialized());
    EXPECT_TRUE(app.Initialize());
    EXPECT_EQ(AllSystemsGoCount(), 1);
    EXPECT_EQ(system.m_kSteps.size(), 1u);
}

TEST_F(SystemTest, FindStubAsksTheApplicationsManagerOfTheType)
{
    TDsApp app;
    FakeSystem system(5);
    // Without an application, FindStub has no manager to ask and answers null.
    EXPECT_EQ(system.FindStub(TUtIntTypeIntID(30, 4)), nullptr) << "no application";
    app.RegisterSystem(&system);
    EXPECT_EQ(system.FindStub(TUtIntTypeIntID(30, 4)), nullptr) << "no manager of the type";

    int iStub = 0;
    FakeStubManager manager(30);
    manager.m_iStubID = 4;
    manager.m_pStub = StubAt(iStub);
    // The manager answers only for type 30 and stub 4; another ID of the same type, or the same ID
    // under type 31, finds nothing.
    app.RegisterStubManager(&manager);
    EXPECT_EQ(system.FindStub(TUtIntTypeIntID(30, 4)), StubAt(iStub));
    EXPECT_EQ(system.FindStub(TUtIntTypeIntID(30, 5)), nullptr);
    EXPECT_EQ(system.FindStub(TUtIntTypeIntID(31, 4)), nullptr);
}

TEST_F(SystemTest, DependenciesAreKeptOnceEach)
{
    FakeSystem system(5);
    system.AddDependency(3);
    system.AddDependency(4);
    // Adding 3 a second time keeps the count at 2.
    system.AddDependency(3);
    EXPECT_EQ(system.GetDependencies().Count(), 2);
    system.RemoveDependency(3);
    EXPECT_EQ(system.GetDependencies().Count(), 1);
    // Dependencies alone leave the rank at 0.
    EXPECT_EQ(system.GetSystemRank(), 0);
}

TEST(SystemDeathTest, FactoryUseBeforeRegistrationIsAProgrammingError)
{
    // Each pair is a call that must assert and a pattern its output must match; (.|\n)* lets the
    // pattern run across the lines between the message and the failed expression.
    ExpectAssertions({
        {[] { FakeSystem(42).InsertMsgFactoryEntry(new TUtSerialFactEntryT<KeyMsg<42, 3>>); },
         "Assertion Info. \"Insert Msg factory should after system has registered to a TDsApp !\"(.|\n)*"
         "exp: \"GetParentApp\\(\\)\""},
        {[] { FakeSystem(42).Initialize(); }, "\"System should  be registered to a TDsApp before call "
                                              "Initialize !\"(.|\n)*exp: \"GetParentApp\\(\\)\""},
        {[] { FakeSystem(42).RemoveMsgFactoryEntry(kKey42_3); },
         "\"TDsSystem::RemoveMsgFactoryEntry\\(\\) error ! Parent App not found !\"(.|\n)*"
         "exp: \"GetParentApp\\(\\)\""},
    });
}

TEST(SystemDeathTest, EntriesOutsideTheKeyRangeAreProgrammingErrors)
{
    // Inserts the entry from a registered system 42.
    static auto Insert = [](TDsSerializableFactoryEntry* pEntry)
    {
        TDsApp app;
        FakeSystem system(42);
        app.RegisterSystem(&system);
        // The system is registered, so only the entry's own checks can fail.
        system.InsertMsgFactoryEntry(pEntry);
    };
    // Type 128 and ID 512 lie above the limits the failed expressions name, and a null entry fails
    // the check on pEntry itself.
    ExpectAssertions({
        {[] { Insert(new TUtSerialFactEntryT<KeyMsg<128, 3>>); },
         "exp: \"pEntry->GetType\\(\\) <= TDS_MAX_SYSTEM_ID\""},
        {[] { Insert(new TUtSerialFactEntryT<KeyMsg<42, 512>>); },
         "exp: \"pEntry->GetID\\(\\) <= TDS_MAX_MSG_ID\""},
        {[] { Insert(nullptr); }, "exp: \"pEntry\""},
    });
}
