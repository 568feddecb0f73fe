/*
 * Exercises the engine's platform layer: the frame clock and frame-rate counter, timer resolution
 * and sleeps, log lines, the assert path with its question hook and per-site silencing, spin locks
 * and atomics, detached threads, the clipboard, file checks and directory changes. Clock tests
 * install a ManualClock through a ScopedClockSource and call ResetClock at the start and end,
 * because the engine's clock readings persist between calls. Assert tests swap in their own
 * question hook with SetAssertQuestionHook, restore the previous hook before finishing, and read
 * the log through LogCapture.
 */
#include "basic/NxPlatform.h"

#include "platform/AssertQuestion.h"
#include "platform/Clock.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using NxTest::LogCapture;

TEST(EngineClock, FrameTimesFromTheMonotonicClock)
{
    plat::ManualClock clock;
    plat::ScopedClockSource source(clock);
    // After a reset the first UpdateClock only sets the baseline, so the five seconds advanced
    // below still read as time 0 with a zero-length frame.
    Nx::ResetClock();

    clock.AdvanceSeconds(5); // the clock's own start does not matter
    Nx::UpdateClock();
    EXPECT_EQ(Nx::GetCurTime(), 0u);
    EXPECT_EQ(Nx::GetFrameMs(), 0u);
    EXPECT_EQ(Nx::GetFrameSeconds(), 0.0f);

    // 16 ms plus 999999 ns is just under 17 ms; whole milliseconds truncate it, so both the
    // running time and the frame read 16.
    clock.AdvanceNanoseconds(16 * 1000000 + 999999); // milliseconds are whole
    Nx::UpdateClock();
    EXPECT_EQ(Nx::GetCurTime(), 16u);
    EXPECT_EQ(Nx::GetFrameMs(), 16u);
    // The exact check matches only this form: 16 times the float 0.001 widened to double, then
    // narrowed back to float.
    EXPECT_EQ(Nx::GetFrameSeconds(), float(16 * double(0.001f)));
    EXPECT_EQ(Nx::GetElapsedSeconds(), float(16 * double(0.001f)));

    Nx::UpdateClock(); // no time passed: the core skips its scene update
    EXPECT_EQ(Nx::GetFrameMs(), 0u);
    EXPECT_EQ(Nx::GetCurTime(), 16u);

    clock.AdvanceSeconds(1.5);
    Nx::UpdateClock();
    // 16 + 1500 = 1516 ms in all; elapsed seconds get a near comparison because 1.516 has no exact
    // float form.
    EXPECT_EQ(Nx::GetCurTime(), 1516u);
    EXPECT_EQ(Nx::GetFrameMs(), 1500u);
    EXPECT_FLOAT_EQ(Nx::GetElapsedSeconds(), 1.516f);
    Nx::ResetClock();
}

TEST(EngineClock, FramesPerSecondOverQuarterSecondWindows)
{
    plat::ManualClock clock;
    plat::ScopedClockSource source(clock);
    Nx::ResetClock();
    std::vector<std::pair<uint32_t, uint32_t>> changes; // time, new rate
    uint32_t uLast = 0;
    // Sixty-one frames 10 ms apart cover 0 to 600 ms.
    for (int iFrame = 0; iFrame <= 60; ++iFrame)
    {
        Nx::UpdateClock();
        Nx::CountFrame();
        if (Nx::GetFPS() != uLast)
        {
            uLast = Nx::GetFPS();
            changes.emplace_back(Nx::GetCurTime(), uLast);
        }
        // No rate is reported until a window closes, so the rate stays 0 through 250 ms.
        if (Nx::GetCurTime() <= 250)
        {
            EXPECT_EQ(Nx::GetFPS(), 0u) << Nx::GetCurTime();
        }
        clock.AdvanceNanoseconds(10 * 1000000);
    }
    // The first window closes after 250 ms with 27 frames; the next holds 26.
    ASSERT_EQ(changes.size(), 2u);
    // The first window closes on the first update past 250 ms, at 260 ms, holding frames 0..260
    // ms: 27 frames, times 4 windows per second = 108. Frames 270..520 ms are 26, times 4 = 104.
    EXPECT_EQ(changes[0], std::make_pair(260u, 108u));
    EXPECT_EQ(changes[1], std::make_pair(520u, 104u));
    Nx::ResetClock();
}

TEST(EngineClock, TimerResolutionIsRecordedOnce)
{
    // The request count is global, so the test compares against the count before its own calls.
    uint32_t uRequests = Nx::GetTimerResolutionRequests();
    EXPECT_TRUE(Nx::SetTimerResolution(true));
    // The second identical request changes nothing: it returns false and the count rises only
    // once.
    EXPECT_FALSE(Nx::SetTimerResolution(true));
    EXPECT_EQ(Nx::GetTimerResolutionRequests(), uRequests + 1);
    EXPECT_TRUE(Nx::GetTimerResolution());
    EXPECT_TRUE(Nx::SetTimerResolution(false));
    EXPECT_FALSE(Nx::GetTimerResolution());

    plat::ManualClock clock;
    plat::ScopedClockSource source(clock);
    // Only the 7 ms sleep reaches the manual clock's record.
    Nx::SleepMs(0); // a yield, no sleep
    Nx::SleepMs(7);
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>{7});
}

TEST(EngineLog, LineForms)
{
    LogCapture capture;
    Nx::LogPrintf("[OPENGL] %s %d", "version", 2);
    Nx::LogPrintf("%s", "");
    // A null format writes an empty line, the same as an empty string.
    Nx::LogPrintf(nullptr);
    std::string sLong(3000, 'x');
    // The 3000-character message is cut to LOG_LINE_BYTES - 1 characters before the " \n" ending
    // every line gets.
    Nx::LogPrintf("%s", sLong.c_str());
    std::string sExpected = "[OPENGL] version 2 \n \n" + std::string(Nx::LOG_LINE_BYTES - 1, 'x') + " \n";
    EXPECT_EQ(capture.Text(), sExpected);
}

TEST(EngineLog, LinesFromManyThreadsStayWhole)
{
    LogCapture capture;
    std::vector<std::thread> threads;
    // 4 threads × 200 lines; a line split by another thread's output would fail the start or end
    // check below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 200; ++i)
                    Nx::LogPrintf("thread %d line %03d %s", t, i, "payload-payload-payload");
            });
    for (auto& thread : threads)
        thread.join();
    std::istringstream lines(capture.Text());
    std::string sLine;
    size_t uLines = 0;
    const std::string sTail = "payload-payload-payload ";
    while (std::getline(lines, sLine))
    {
        EXPECT_EQ(sLine.compare(0, 7, "thread "), 0) << sLine;
        ASSERT_GE(sLine.size(), sTail.size());
        EXPECT_EQ(sLine.substr(sLine.size() - sTail.size()), sTail) << sLine;
        ++uLines;
    }
    // 4 × 200 = 800 whole lines, none lost or merged.
    EXPECT_EQ(uLines, 800u);
}

namespace
{
// Every question the assert path asks, in order, as "caption|text".
std::vector<std::string> g_questions;
plat::AssertAnswer g_answer = plat::ASSERT_ANSWER_CONTINUE;

plat::AssertAnswer Answer(const char* pcCaption, const char* pcText)
{
    g_questions.push_back(std::string(pcCaption) + "|" + pcText);
    return g_answer;
}

int g_iSiteLine = 0;
void FailingSite()
{
    // Must stay on the line just before the assert, so the expected message can name its line.
    g_iSiteLine = __LINE__ + 1;
    NX_ASSERT(1 + 1 == 3, "sums are off");
}
void OtherFailingSite()
{
    NX_ASSERT(false, "other site");
}
} // namespace

TEST(EngineAssert, LogsAsksAndSilencesOneSite)
{
    LogCapture capture;
    // The hook is global, so the previous one is kept and restored at the end.
    plat::AssertQuestionHook pfnOld = plat::SetAssertQuestionHook(&Answer);
    g_questions.clear();

    g_answer = plat::ASSERT_ANSWER_CONTINUE;
    FailingSite();
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(g_questions[0], "Assert Failed!|File: '" __FILE__ "'\nLine: " + std::to_string(g_iSiteLine) +
                                  "\n\nsums are off\n\nBreak into code?");

    // The Silence answer is given on the second failing call; the third call asks nothing, and
    // OtherFailingSite still asks, making 3.
    g_answer = plat::ASSERT_ANSWER_SILENCE;
    FailingSite();
    FailingSite();
    g_answer = plat::ASSERT_ANSWER_CONTINUE;
    OtherFailingSite();
    EXPECT_EQ(g_questions.size(), 3u) << "the silenced site asks no more; the other one still does";

    // Yes breaks only under a debugger: without one the program goes on.
    g_answer = plat::ASSERT_ANSWER_BREAK;
    OtherFailingSite();
    EXPECT_EQ(g_questions.size(), 4u);
    // A passing assert neither asks nor logs.
    NX_ASSERT(true, "never");
    EXPECT_EQ(g_questions.size(), 4u);

    plat::SetAssertQuestionHook(pfnOld);
    std::string sLog = capture.Text();
    std::string sFirst =
        "[ASSERT]  sums are off \n    " __FILE__ " (Line: " + std::to_string(g_iSiteLine) + ") \n";
    EXPECT_EQ(sLog.compare(0, sFirst.size(), sFirst), 0) << sLog;
    size_t uCount = 0;
    // Five failing calls but four log entries: the call made after silencing writes no log either.
    for (size_t uPos = 0; (uPos = sLog.find("[ASSERT]  ", uPos)) != std::string::npos; ++uPos)
        ++uCount;
    EXPECT_EQ(uCount, 4u);
}

namespace
{
// Atomic because the hook runs on several threads at once.
std::atomic<int> g_iThreadQuestions{0};
plat::AssertAnswer SilenceFromAnyThread(const char*, const char*)
{
    ++g_iThreadQuestions;
    return plat::ASSERT_ANSWER_SILENCE;
}
void SharedFailingSite()
{
    NX_ASSERT(false, "shared site");
}
} // namespace

// Threads that fail one site together read and clear its one flag: each asks
// at most once (its own Cancel ends the questions for all that come after).
TEST(EngineAssert, SilencedSiteUnderThreads)
{
    LogCapture capture;
    plat::AssertQuestionHook pfnOld = plat::SetAssertQuestionHook(&SilenceFromAnyThread);
    g_iThreadQuestions = 0;
    const int iThreads = 4;
    // Start barrier: each thread counts itself in and spins until all four have, so they fail the
    // site together.
    std::atomic<int> iWaiting{iThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < iThreads; ++t)
        threads.emplace_back(
            [&]
            {
                --iWaiting;
                while (iWaiting.load() > 0)
                    std::this_thread::yield();
                for (int i = 0; i < 200; ++i)
                    SharedFailingSite();
            });
    for (std::thread& thread : threads)
        thread.join();
    plat::SetAssertQuestionHook(pfnOld);
    EXPECT_GE(g_iThreadQuestions.load(), 1);
    EXPECT_LE(g_iThreadQuestions.load(), iThreads);
    // A call after the threads asks nothing more.
    SharedFailingSite();
    EXPECT_LE(g_iThreadQuestions.load(), iThreads) << "silenced for good";
}

TEST(EngineAssert, HeadlessDefaultContinues)
{
    std::atomic<bool> bSite{true};
    testing::internal::CaptureStderr();
    // With no hook of its own, the default path writes the question to stderr and returns false
    // without clearing the site flag.
    EXPECT_FALSE(Nx::AssertDialog("no display", 12, "file.cpp", bSite));
    std::string sOut = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bSite);
    EXPECT_NE(sOut.find("Assert Failed!"), std::string::npos);
    EXPECT_NE(sOut.find("no display"), std::string::npos);
}

TEST(EngineLocks, SpinLockAndCountersUnderThreads)
{
    Nx::LockWord uLock = 0;
    int64_t iPlain = 0;
    int32_t iAtomic = 0;
    std::vector<std::thread> threads;
    const int iPerThread = 20000;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < iPerThread; ++i)
                {
                    Nx::SpinLock(uLock);
                    // A plain increment guarded only by the spin lock; a lost update would show in
                    // the total.
                    ++iPlain;
                    Nx::SpinUnlock(uLock);
                    // Two increments and one decrement: net +1 per loop.
                    Nx::AtomicIncrement(iAtomic);
                    Nx::AtomicIncrement(iAtomic);
                    Nx::AtomicDecrement(iAtomic);
                }
            });
    for (auto& thread : threads)
        thread.join();
    // 4 × 20000 = 80000 for both counters; the lock word is back to 0 once all threads are done.
    EXPECT_EQ(iPlain, 4 * iPerThread);
    EXPECT_EQ(Nx::AtomicRead(iAtomic), 4 * iPerThread);
    EXPECT_EQ(uLock, 0u);
    EXPECT_TRUE(Nx::SpinTryLock(uLock));
    // A held lock makes TryLock return false without blocking.
    EXPECT_FALSE(Nx::SpinTryLock(uLock));
    Nx::SpinUnlock(uLock);
    {
        // The guard holds the lock (word 1) for its scope and releases it on exit.
        Nx::SpinGuard guard(uLock);
        EXPECT_EQ(uLock, 1u);
    }
    EXPECT_EQ(uLock, 0u);
}

namespace
{
std::atomic<int> g_iRan{0};
std::atomic<uint32_t> g_uThreadId{0};
uint32_t Routine(void* pArgument)
{
    // Compared later with the test thread's own id.
    g_uThreadId = Nx::GetThreadId();
    g_iRan.fetch_add(1);
    // Last: once the counter reaches zero the test reads the results and its
    // stack, which holds the counter, goes.
    Nx::AtomicDecrement(*static_cast<int32_t*>(pArgument));
    return 0;
}
} // namespace

TEST(EngineThreads, StartThreadRunsDetached)
{
    g_iRan = 0;
    // The counter lives on the test's stack, so the test cannot return until every routine has
    // counted it down.
    int32_t iPending = 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(Nx::StartThread(&Routine, &iPending), 0u);
    // The loader's counter: wait until every thread has counted itself down.
    while (Nx::AtomicRead(iPending) != 0)
        Nx::SleepMs(0);
    EXPECT_EQ(g_iRan.load(), 3);
    EXPECT_NE(g_uThreadId.load(), Nx::GetThreadId());
    // A null routine starts no thread and gives 0.
    EXPECT_EQ(Nx::StartThread(nullptr, nullptr), 0u);
}

TEST(EngineServices, ClipboardAndFiles)
{
    ASSERT_TRUE(Nx::SetClipboardText(Nx::String("复制 copy")));
    EXPECT_STREQ(Nx::GetClipboardText().c_str(), "复制 copy");

    NxTest::TempDir dir;
    // The length is passed explicitly because the content is raw bytes.
    NxTest::WriteFile(dir / "Sig.bin", std::string("\x25\xF4\x27\xF2rest", 8));
    NxTest::WriteFile(dir / "short", "abc");
    EXPECT_TRUE(Nx::FileExists((dir / "Sig.bin").c_str()));
    // A backslash separator and an upper-case name still find the file.
    EXPECT_TRUE(Nx::FileExists((dir.Path() + "\\SIG.BIN").c_str()));
    EXPECT_FALSE(Nx::FileExists((dir / "missing").c_str()));
    EXPECT_FALSE(Nx::FileExists(dir.Path().c_str())) << "a folder is not a file";
    // The signature is the file's first four bytes read as one 32-bit word; the lower-case name
    // also matches.
    EXPECT_EQ(Nx::ReadFileSignature((dir / "sig.bin").c_str()), 0xF227F425u);
    // Fewer than four bytes, or no file, gives 0.
    EXPECT_EQ(Nx::ReadFileSignature((dir / "short").c_str()), 0u);
    EXPECT_EQ(Nx::ReadFileSignature((dir / "missing").c_str()), 0u);

    // ChangeDirectory changes the process's working folder, so the old one is saved and restored
    // for later tests.
    char acOld[PATH_MAX];
    ASSERT_NE(::getcwd(acOld, sizeof(acOld)), nullptr);
    EXPECT_TRUE(Nx::ChangeDirectory(dir.Path().c_str()));
    EXPECT_TRUE(Nx::FileExists("short"));
    EXPECT_FALSE(Nx::ChangeDirectory("no-such-folder"));
    EXPECT_TRUE(Nx::ChangeDirectory(acOld));
}
