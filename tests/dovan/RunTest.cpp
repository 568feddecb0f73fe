/*
 * Tests TUtRun's table of eight timer slots and its frame loop against a manual test clock, where
 * Advance moves time and sleeps are recorded instead of taken. Slot callbacks record into the
 * shared Firings list, which SetUp clears. RecordingRun records virtual OnTimer calls and each
 * frame's start and due time before calling TUtRun::Tick. The tests check how slots are taken and
 * freed, when a slot first fires, how late slots cap their steps and restart their clocks, and how
 * Run paces, drops late frames, quits and reports. TearDown removes any message pump and time
 * source a test installs.
 */
#include "TimerTestClock.h"

#include "Utility/TUtRun.h"
#include "Utility/TUtString.h"
#include "Utility/TUtTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace
{

// One period of a 60 Hz slot or frame, in seconds.
const float kPeriod = 1.0f / 60.0f;

struct Firing
{
    int iID, iSteps;
    float fDt;
};

// A function-local static, so free callback functions, which get no context, can reach the list.
std::vector<Firing>& Firings()
{
    static std::vector<Firing> s_kFirings;
    return s_kFirings;
}

void RecordFiring(int iID, int iSteps, float fDt)
{
    Firings().push_back({iID, iSteps, fDt});
}

// Records the virtual firings and every frame; OnFrame runs after each frame.
class RecordingRun : public TUtRun
{
public:
    // Called for slots bound with a null callback; tests that pass nullptr read their firings
    // here.
    void OnTimer(int iID, int iSteps, float fDt) override { m_kOnTimer.push_back({iID, iSteps, fDt}); }
    void Tick(bool bPumpMessages) override
    {
        // Records times only when a frame clock exists, and before the base Tick. m_kStart then
        // holds when the frame began and m_kDue the due time it ran for.
        if (GetFrameClock())
        {
            m_kStart.push_back(GetFrameClock()->Elapsed());
            m_kDue.push_back(GetFrameDueTime());
        }
        TUtRun::Tick(bPumpMessages);
        // Counted after the base Tick, so OnFrame sees the number of the frame just finished, e.g.
        // 30 for the thirtieth.
        ++m_iFrames;
        if (m_fnOnFrame)
            m_fnOnFrame(*this);
    }

    std::vector<Firing> m_kOnTimer;
    std::vector<float> m_kStart, m_kDue;
    int m_iFrames = 0;
    std::function<void(RecordingRun&)> m_fnOnFrame;
};

class RunTest : public ManualClockTest
{
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        Firings().clear();
    }
    void TearDown() override
    {
        TUtRun::SetMessagePump(nullptr, nullptr);
        TUtSetTimeSource(nullptr);
        ManualClockTest::TearDown();
    }
};

// Plain callbacks get no context, so the run to quit is reached through this pointer, which the
// test sets and clears.
RecordingRun* g_pQuitRun = nullptr;

// Counts this slot's own firings in the shared list and sets quit on the third, which happens in
// frame 4 when frames 2 to 4 each fire it.
void QuitOnThirdFiring(int iID, int iSteps, float fDt)
{
    RecordFiring(iID, iSteps, fDt);
    int iOwn = 0;
    for (const Firing& f : Firings())
    {
        if (f.iID == iID)
            ++iOwn;
    }
    if (iOwn == 3)
        g_pQuitRun->SetQuit(true);
}

} // namespace

TEST_F(RunTest, SlotsAreTakenFromEitherEnd)
{
    TUtRun kRun;
    // Without the flag, a slot is taken from the top of the table (7, then 6); with it, from the
    // bottom (0, then 1 to 5). Once all eight are taken, both ends give -1.
    EXPECT_EQ(kRun.AddTimer(30.0f, nullptr, 3, false), 7);
    EXPECT_EQ(kRun.AddTimer(60.0f, nullptr, 3, true), 0);
    EXPECT_EQ(kRun.AddTimer(10.0f, nullptr, 3, false), 6);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(kRun.AddTimer(1.0f, nullptr, 3, true), i);
    EXPECT_EQ(kRun.AddTimer(1.0f, nullptr, 3, true), -1);
    EXPECT_EQ(kRun.AddTimer(1.0f, nullptr, 3, false), -1);
    EXPECT_TRUE(Reports().empty()); // a full table is no error

    // Killing frees a slot; out-of-range indexes change nothing.
    kRun.KillTimer(8);
    kRun.KillTimer(-1);
    for (int i = 0; i < TUT_RUN_MAXTIMERS; ++i)
        EXPECT_TRUE(kRun.GetTimer(i)->IsBound() && kRun.GetTimer(i)->IsEnabled()) << i;
    kRun.KillTimer(6);
    EXPECT_FALSE(kRun.GetTimer(6)->IsBound());
    EXPECT_FALSE(kRun.GetTimer(6)->IsEnabled());
    EXPECT_EQ(kRun.AddTimer(5.0f, nullptr, 2, false), 6);
    EXPECT_EQ(kRun.GetTimer(6)->GetStepLimit(), 2);
    // The rebase limit is 30 times the step limit, so a step limit of 2 gives 60.
    EXPECT_EQ(kRun.GetTimer(6)->GetRebaseLimit(), 60);

    // SetTimer re-times a bound slot; an index outside the table is refused.
    EXPECT_TRUE(kRun.SetTimer(7, 60.0f, &RecordFiring, 4));
    EXPECT_EQ(kRun.GetTimer(7)->GetRate(), 60.0f);
    EXPECT_FLOAT_EQ(kRun.GetTimer(7)->GetPeriod(), kPeriod);
    EXPECT_FALSE(kRun.SetTimer(8, 60.0f, nullptr, 3));
    EXPECT_FALSE(kRun.SetTimer(-1, 60.0f, nullptr, 3));
}

TEST_F(RunTest, FirstTickAfterTheVeryFirstBindFiresNothing)
{
    RecordingRun kRun;
    ASSERT_EQ(kRun.AddTimer(60.0f, &RecordFiring, 3, true), 0);
    Advance(1.0);
    kRun.Tick(false); // starts the slot's clocks, whatever time has passed
    EXPECT_TRUE(Firings().empty());
    EXPECT_TRUE(kRun.GetTimer(0)->IsStarted());
    // One period after that first tick, less 0.1 ms, nothing is due. 0.2 ms later the slot fires
    // once, with dt the whole 1/60 s plus 0.1 ms.
    Advance(kPeriod - 1e-4);
    kRun.Tick(false);
    EXPECT_TRUE(Firings().empty());
    Advance(2e-4);
    kRun.Tick(false);
    ASSERT_EQ(Firings().size(), 1u);
    EXPECT_EQ(Firings()[0].iID, 0);
    EXPECT_EQ(Firings()[0].iSteps, 1);
    EXPECT_NEAR(Firings()[0].fDt, kPeriod + 1e-4, 1e-6);

    // Bound again after a kill, the slot is already started: it fires one
    // period after the bind.
    kRun.KillTimer(0);
    EXPECT_TRUE(kRun.GetTimer(0)->IsStarted());
    Advance(5.0);
    ASSERT_EQ(kRun.AddTimer(60.0f, &RecordFiring, 3, true), 0);
    Advance(kPeriod - 1e-4);
    kRun.Tick(false);
    EXPECT_EQ(Firings().size(), 1u);
    Advance(2e-4);
    kRun.Tick(false);
    ASSERT_EQ(Firings().size(), 2u);
    EXPECT_EQ(Firings()[1].iSteps, 1);
    EXPECT_NEAR(Firings()[1].fDt, kPeriod + 1e-4, 1e-6);
    // Slots bound with a callback never call OnTimer.
    EXPECT_TRUE(kRun.m_kOnTimer.empty());
}

TEST_F(RunTest, LateSlotReportsCappedStepsAndRebases)
{
    RecordingRun kRun;
    ASSERT_EQ(kRun.AddTimer(60.0f, nullptr, 3, true), 0);
    TUtRunTimer* pSlot = kRun.GetTimer(0);
    // Starts the slot's clocks at time 0.
    kRun.Tick(false);

    // Ten periods late: one firing, steps capped at 3, dt the whole time.
    Advance(10 * kPeriod + 1e-4);
    kRun.Tick(false);
    ASSERT_EQ(kRun.m_kOnTimer.size(), 1u);
    EXPECT_EQ(kRun.m_kOnTimer[0].iSteps, 3);
    EXPECT_NEAR(kRun.m_kOnTimer[0].fDt, 10 * kPeriod + 1e-4, 1e-5);
    // The next due time is the first whole period past now, so being 10 periods and 0.1 ms in
    // gives 11 periods.
    EXPECT_NEAR(pSlot->GetDueTime(), 11 * kPeriod, 1e-5);
    EXPECT_EQ(pSlot->GetFiringCount(), 1u);
    kRun.Tick(false); // not due again yet
    EXPECT_EQ(kRun.m_kOnTimer.size(), 1u);

    // 95 steps behind is more than 30 x 3: the slot's clocks restart with the
    // next firing as far ahead as it was.
    Advance(95 * kPeriod);
    kRun.Tick(false);
    ASSERT_EQ(kRun.m_kOnTimer.size(), 2u);
    EXPECT_EQ(kRun.m_kOnTimer[1].iSteps, 3);
    EXPECT_NEAR(kRun.m_kOnTimer[1].fDt, 95 * kPeriod, 1e-4);
    EXPECT_EQ(pSlot->GetFiringCount(), 0u);
    // Before the advance the slot was due P - 0.1 ms ahead (11P against 10P + 0.1 ms). After the
    // restart it is again due that far ahead, and its firing count starts over at 0.
    EXPECT_NEAR(pSlot->GetDueTime(), kPeriod - 1e-4, 1e-5);
    const float fRate = pSlot->GetMeasuredRate();
    EXPECT_GT(fRate, 0.0f); // kept over the restart
    Advance(kPeriod);
    kRun.Tick(false);
    ASSERT_EQ(kRun.m_kOnTimer.size(), 3u);
    EXPECT_EQ(kRun.m_kOnTimer[2].iSteps, 1);
    EXPECT_EQ(pSlot->GetMeasuredRate(), fRate); // under 0.1 s: not measured yet
}

TEST_F(RunTest, SlotClocksRestartAfterThreeSeconds)
{
    RecordingRun kRun;
    ASSERT_EQ(kRun.AddTimer(10.0f, nullptr, 3, true), 0);
    kRun.Tick(false);
    // A rate of 10 gives a 0.1 s period, so 3.05 s is 30 periods late. That is under the rebase
    // limit of 90, yet the clocks restart because three seconds passed, leaving 0.05 s to the next
    // firing.
    Advance(3.05);
    kRun.Tick(false);
    ASSERT_EQ(kRun.m_kOnTimer.size(), 1u);
    EXPECT_EQ(kRun.m_kOnTimer[0].iSteps, 3); // 30 uncapped: below the rebase limit
    EXPECT_NEAR(kRun.GetTimer(0)->GetDueTime(), 0.05f, 1e-5);
    EXPECT_EQ(kRun.GetTimer(0)->GetFiringCount(), 0u);
}

TEST_F(RunTest, RegularFiringMeasuresTheRate)
{
    RecordingRun kRun;
    ASSERT_EQ(kRun.AddTimer(60.0f, &RecordFiring, 3, true), 0);
    ASSERT_EQ(kRun.AddTimer(20.0f, &RecordFiring, 3, true), 1);
    kRun.Tick(false);
    // Each tick is a hair over 1/60 s. Over 120 ticks the 60 Hz slot fires every tick and the 20
    // Hz slot every third tick, all with one step.
    for (int i = 0; i < 120; ++i)
    {
        Advance(kPeriod + 1e-6);
        kRun.Tick(false);
    }
    int aiCount[2] = {0, 0};
    for (const Firing& f : Firings())
    {
        ++aiCount[f.iID];
        EXPECT_EQ(f.iSteps, 1);
    }
    EXPECT_EQ(aiCount[0], 120);
    EXPECT_EQ(aiCount[1], 40);
    // Two seconds of regular firing is enough to measure each rate within 0.5.
    EXPECT_NEAR(kRun.GetTimer(0)->GetMeasuredRate(), 60.0f, 0.5f);
    EXPECT_NEAR(kRun.GetTimer(1)->GetMeasuredRate(), 20.0f, 0.5f);
}

TEST_F(RunTest, RateOfZeroNeverFires)
{
    RecordingRun kRun;
    ASSERT_EQ(kRun.AddTimer(0.0f, nullptr, 3, true), 0);
    // A rate of 0 is stored as -1 with a period of 0, and such a slot never fires however many
    // ticks pass.
    EXPECT_EQ(kRun.GetTimer(0)->GetRate(), -1.0f);
    EXPECT_EQ(kRun.GetTimer(0)->GetPeriod(), 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        kRun.Tick(false);
        Advance(1.0);
    }
    EXPECT_TRUE(kRun.m_kOnTimer.empty());
}

TEST_F(RunTest, DisabledSlotsIdleAndAlwaysOnSlotsKeepRunning)
{
    RecordingRun kRun;
    kRun.AddTimer(60.0f, &RecordFiring, 3, true);
    kRun.AddTimer(60.0f, &RecordFiring, 3, true);
    // Slot 1 is always on, so disabling every slot with index -1 leaves it enabled.
    kRun.SetTimerAlwaysOn(true, 1);
    kRun.Tick(false);

    kRun.EnableTimer(false, -1);
    EXPECT_FALSE(kRun.GetTimer(0)->IsEnabled());
    EXPECT_TRUE(kRun.GetTimer(0)->IsBound());
    EXPECT_TRUE(kRun.GetTimer(1)->IsEnabled());
    Advance(kPeriod + 1e-4);
    kRun.Tick(false);
    ASSERT_EQ(Firings().size(), 1u);
    EXPECT_EQ(Firings()[0].iID, 1);

    // Woken after a while: the capped steps and a dt over the idle time.
    Firings().clear();
    // Slot 0 last started at time 0 and has been idle since. On waking, its dt covers 31 periods
    // and 0.1 ms, and its steps are capped at 3.
    Advance(30 * kPeriod);
    kRun.EnableTimer(true, 0);
    kRun.Tick(false);
    ASSERT_EQ(Firings().size(), 2u);
    EXPECT_EQ(Firings()[0].iID, 0);
    EXPECT_EQ(Firings()[0].iSteps, 3);
    EXPECT_NEAR(Firings()[0].fDt, 31 * kPeriod + 1e-4, 1e-4);

    // Clearing always-on for all slots lets slot 1 be disabled like any other.
    kRun.SetTimerAlwaysOn(false, -1);
    kRun.EnableTimer(false, 1);
    EXPECT_FALSE(kRun.GetTimer(1)->IsEnabled());
    EXPECT_FALSE(kRun.GetTimer(1)->IsAlwaysOn());
    // Always-on wakes a slot at once.
    kRun.SetTimerAlwaysOn(true, 1);
    EXPECT_TRUE(kRun.GetTimer(1)->IsEnabled());
}

TEST_F(RunTest, BadSlotIndexesAndDoubleBindAssert)
{
    TUtSetReportHook(nullptr); // the death tests read the reports from stderr
    TUtRun kRun;
    // Each bad index stops the process with exit code 1 and the assertion text on stderr.
    EXPECT_EXIT(kRun.EnableTimer(true, 8), ::testing::ExitedWithCode(1),
                "Assertion failed, exp: \"iIdx >=0 && iIdx < TUT_RUN_MAXTIMERS\"");
    EXPECT_EXIT(kRun.SetTimerAlwaysOn(true, -2), ::testing::ExitedWithCode(1),
                "Assertion failed, exp: \"iIdx >=0 && iIdx < TUT_RUN_MAXTIMERS\"");
    EXPECT_EXIT(kRun.GetTimer(TUT_RUN_MAXTIMERS), ::testing::ExitedWithCode(1),
                "Assertion failed, exp: \"iIdx >= 0 && iIdx < TUT_RUN_MAXTIMERS\"");

    // A slot made without a run also asserts.
    EXPECT_EXIT(TUtRunTimer(nullptr, 0), ::testing::ExitedWithCode(1), "Assertion failed, exp: \"pRun\"");

    kRun.AddTimer(60.0f, nullptr, 3, true);
    // Binding a slot that AddTimer already bound reports the slot id, then asserts.
    EXPECT_EXIT(kRun.GetTimer(0)->Bind(30.0f, nullptr, 3), ::testing::ExitedWithCode(1),
                "TUtRunTimer::Bind\\(\\) Error ! TimerID:0 have been used already !!\n"
                "Assertion Info. \"TimerID have been used already !!\"\n"
                "(.|\n)*Assertion failed, exp: \"0\"");
}

TEST_F(RunTest, ReportFpsListsTheEnabledSlots)
{
    TUtRun kRun;
    // With no slot enabled, the report is just a newline.
    kRun.ReportFps();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].iMode, 0);
    EXPECT_EQ(Reports()[0].sTitle, "");
    EXPECT_EQ(Reports()[0].sText, "\n");

    kRun.AddTimer(60.0f, nullptr, 3, true);
    // Taken from the top, this slot is 7. The next one, taken from the bottom, is 1, which is then
    // disabled.
    kRun.AddTimer(30.0f, nullptr, 3, false);
    kRun.AddTimer(30.0f, nullptr, 3, true);
    kRun.EnableTimer(false, 1);     // bound but idle: left out
    kRun.SetTimerAlwaysOn(true, 3); // enabled though unbound: listed
    kRun.Tick(false);
    for (int i = 0; i < 60; ++i)
    {
        Advance(kPeriod + 1e-6);
        kRun.Tick(false);
    }
    Reports().clear();
    // Slots are listed in index order with their measured rates; unbound slot 3 shows 0.00.
    kRun.ReportFps();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].sText, " tID:0 fps:60.00 tID:3 fps:0.00 tID:7 fps:30.00\n");

    TUtString sText("old");
    // The text replaces what sText held, with ", " after every entry including the last.
    kRun.GetFpsText(sText);
    EXPECT_STREQ(sText.GetBuffer(), "tID:0 fps:60.00, tID:3 fps:0.00, tID:7 fps:30.00, ");
}

TEST_F(RunTest, RunSleepsUntilEachFrameIsDue)
{
    RecordingRun kRun;
    // OnFrame sets quit after the thirtieth frame, so Run ends there.
    kRun.m_fnOnFrame = [](RecordingRun& r)
    {
        if (r.m_iFrames == 30)
            r.SetQuit(true);
    };
    kRun.Run(60.0f, false);
    EXPECT_EQ(kRun.m_iFrames, 30);
    EXPECT_EQ(kRun.GetFps(), 60.0f);
    EXPECT_FLOAT_EQ(kRun.GetFrameInterval(), kPeriod);
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(Reports()[0].sTitle, "TUtRun:");
    EXPECT_EQ(Reports()[0].sText, "Using Fast Timer...");

    // Every frame starts at most a millisecond early (whole milliseconds of
    // sleep) and never late; every pass slept.
    ASSERT_EQ(kRun.m_kStart.size(), 30u);
    for (size_t i = 0; i < kRun.m_kStart.size(); ++i)
    {
        // Due times fall on whole periods from the start, so frame i is due at (i + 1)/60 s.
        EXPECT_NEAR(kRun.m_kDue[i], (i + 1) * kPeriod, 1e-5) << i;
        EXPECT_LE(kRun.m_kStart[i], kRun.m_kDue[i] + 1e-6f) << i;
        EXPECT_GE(kRun.m_kStart[i], kRun.m_kDue[i] - 0.001f) << i;
    }
    ASSERT_GE(m_kClock.Sleeps().size(), 30u);
    // A 1/60 s wait in whole milliseconds is 16 or 17.
    for (uint32_t uMs : m_kClock.Sleeps())
        EXPECT_TRUE(uMs == 16 || uMs == 17) << uMs;
}

TEST_F(RunTest, LateFrameRunsOnceAndDropsTheMissedOnes)
{
    RecordingRun kRun;
    size_t uSleepsAtLateFrame = 0;
    kRun.m_fnOnFrame = [&](RecordingRun& r)
    {
        if (r.m_iFrames == 2)
        {
            // The next pass comes 2.5 periods after its due time (3 periods).
            Advance(5.5 * kPeriod - r.m_kStart.back());
            // The clock now reads 5.5 periods, while frame 3 is due at 3.
            uSleepsAtLateFrame = m_kClock.Sleeps().size();
        }
        if (r.m_iFrames == 3)
        {
            EXPECT_EQ(m_kClock.Sleeps().size(), uSleepsAtLateFrame); // no sleep before it
        }
        if (r.m_iFrames == 5)
            r.SetQuit(true);
    };
    kRun.Run(60.0f, false);
    ASSERT_EQ(kRun.m_kDue.size(), 5u);
    // Frame 3 was due at 3 periods but started at 5.5 without sleeping. Only it ran; the frames
    // due in between were skipped.
    EXPECT_NEAR(kRun.m_kDue[2], 3 * kPeriod, 1e-5);
    EXPECT_NEAR(kRun.m_kStart[2], 5.5 * kPeriod, 1e-4);
    // The late frame moved the due time 3 periods on: 6, then 7.
    EXPECT_NEAR(kRun.m_kDue[3], 6 * kPeriod, 1e-5);
    EXPECT_NEAR(kRun.m_kDue[4], 7 * kPeriod, 1e-5);
}

TEST_F(RunTest, RateOfZeroRunsFramesBackToBack)
{
    RecordingRun kRun;
    kRun.m_fnOnFrame = [this](RecordingRun& r)
    {
        // Time moves 3 ms in each frame, yet with an interval of 0 Run never sleeps between
        // frames.
        Advance(0.003);
        if (r.m_iFrames == 5)
            r.SetQuit(true);
    };
    kRun.Run(0.0f, false);
    EXPECT_EQ(kRun.m_iFrames, 5);
    EXPECT_EQ(kRun.GetFrameInterval(), 0.0f);
    EXPECT_TRUE(m_kClock.Sleeps().empty());
}

TEST_F(RunTest, QuitInATimerEndsRunAfterTheFrame)
{
    RecordingRun kRun;
    g_pQuitRun = &kRun;
    // Faster than the frames: both fire in every frame after the first.
    kRun.AddTimer(1000.0f, &QuitOnThirdFiring, 3, true);
    kRun.AddTimer(1000.0f, &RecordFiring, 3, true);
    kRun.Run(60.0f, false);
    // Frame 1 starts the slots; frames 2 to 4 fire both; slot 1 still fired
    // in the frame in which slot 0 set the quit flag.
    EXPECT_EQ(kRun.m_iFrames, 4);
    ASSERT_EQ(Firings().size(), 6u);
    EXPECT_EQ(Firings()[4].iID, 0);
    EXPECT_EQ(Firings()[5].iID, 1);
    // Cleared so no later test reaches this run through the callback.
    g_pQuitRun = nullptr;
}

namespace
{
int g_iPumps = 0;
// Counts each call in the int it is given and asks to quit on the third call.
bool QuitOnThirdPump(void* pContext)
{
    ++*static_cast<int*>(pContext);
    return *static_cast<int*>(pContext) == 3;
}
} // namespace

TEST_F(RunTest, QuitFromTheMessagePumpEndsRunAfterTheFrame)
{
    g_iPumps = 0;
    TUtRun::SetMessagePump(&QuitOnThirdPump, &g_iPumps);
    RecordingRun kRun;
    kRun.AddTimer(1000.0f, &RecordFiring, 3, true);
    kRun.Tick(false); // no pumping asked
    EXPECT_EQ(g_iPumps, 0);
    // Run pumps once per frame, so the third frame's pump sets quit, and that frame still finishes
    // with its slot firing.
    kRun.Run(60.0f, false);
    EXPECT_EQ(g_iPumps, 3);
    EXPECT_EQ(kRun.m_iFrames, 4);    // the Tick above and three frames
    EXPECT_EQ(Firings().size(), 3u); // the slots ran in the quitting frame too
    EXPECT_TRUE(kRun.GetQuit());
}

TEST_F(RunTest, FrameIntervalChangesAtTheNextPass)
{
    RecordingRun kRun;
    kRun.m_fnOnFrame = [](RecordingRun& r)
    {
        if (r.m_iFrames == 3)
            r.SetFrameInterval(0.05f);
        if (r.m_iFrames == 6)
            r.SetQuit(true);
    };
    kRun.Run(60.0f, false);
    ASSERT_EQ(kRun.m_kDue.size(), 6u);
    EXPECT_NEAR(kRun.m_kDue[3] - kRun.m_kDue[2], kPeriod, 1e-5); // advanced before the change
    EXPECT_NEAR(kRun.m_kDue[4] - kRun.m_kDue[3], 0.05f, 1e-5);
    EXPECT_NEAR(kRun.m_kDue[5] - kRun.m_kDue[4], 0.05f, 1e-5);
}

const int64_t kNow = 1767604020; // the report's wall-clock time

TEST_F(RunTest, RunReportsEveryFiveSeconds)
{
    TUtSetTimeSource([]() { return kNow; }); // TearDown restores the system's
    // Runs once with reporting on and once with it off; with it off, only the "Using Fast
    // Timer..." line is written.
    for (bool bReport : {true, false})
    {
        Reports().clear();
        RecordingRun kRun;
        kRun.SetReportEnabled(bReport);
        kRun.AddTimer(10.0f, nullptr, 3, true);
        kRun.m_fnOnFrame = [](RecordingRun& r)
        {
            if (r.m_iFrames == 120)
                r.SetQuit(true);
        };
        // 120 frames at 10 fps is twelve seconds. Frames 50 and 100 each close a five-second
        // window, and the last 20 frames close none.
        kRun.Run(10.0f, false);
        EXPECT_NEAR(kRun.GetLoopRate(), 10.0f, 0.01f);

        std::vector<ReportLine> kWindows;
        for (const ReportLine& r : Reports())
        {
            if (r.sTitle == "\nTUtRun")
                kWindows.push_back(r);
        }
        if (!bReport)
        {
            EXPECT_TRUE(kWindows.empty());
            EXPECT_EQ(Reports().size(), 1u); // "Using Fast Timer..."
            continue;
        }
        // Frames 50 and 100 close a window of 5 seconds.
        ASSERT_EQ(kWindows.size(), 2u);
        TUtString sTime;
        TUtGetTimeTextOf(sTime, kNow);
        // TUtGetTimeTextOf formats the fixed time the same way the report does, so the head can be
        // matched exactly.
        const std::string sHead = std::string("Time:") + sTime.GetBuffer() + "\tRPS:10.00 S(Avg):0.98";
        for (const ReportLine& r : kWindows)
        {
            EXPECT_EQ(r.iMode, 0);
            ASSERT_EQ(r.sText.compare(0, sHead.size(), sHead), 0) << r.sText;
            const size_t uPeak = r.sText.find(" S(Peak):");
            ASSERT_NE(uPeak, std::string::npos);
            float fPeak = 0;
            int iFrame = -1, iEnd = 0;
            // After the head, the peak frame time and its frame must be the rest of the text; at
            // 10 fps the peak is about 0.1 s.
            ASSERT_EQ(std::sscanf(r.sText.c_str() + uPeak, " S(Peak):%fs:%d%n", &fPeak, &iFrame, &iEnd), 2)
                << r.sText;
            EXPECT_EQ(uPeak + static_cast<size_t>(iEnd), r.sText.size()) << r.sText;
            EXPECT_NEAR(fPeak, 0.1f, 0.0011f);
            EXPECT_GE(iFrame, 0);
        }
        // Each is followed by the slots' rates.
        for (size_t i = 0; i + 1 < Reports().size(); ++i)
        {
            if (Reports()[i].sTitle != "\nTUtRun")
                continue;
            float fRate = 0;
            int iEnd = 0;
            const std::string& rsNext = Reports()[i + 1].sText;
            // The line after each window holds slot 0's rate, followed only by a newline.
            ASSERT_EQ(std::sscanf(rsNext.c_str(), " tID:0 fps:%f%n", &fRate, &iEnd), 1) << rsNext;
            EXPECT_EQ(rsNext.substr(static_cast<size_t>(iEnd)), "\n");
            EXPECT_NEAR(fRate, 10.0f, 0.1f);
        }
    }
}
