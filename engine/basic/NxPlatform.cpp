/*
 * Keeps one process-wide frame clock in atomics, which UpdateClock and CountFrame advance and the
 * getters read, and wraps the platform layer for sleeping, assertion prompts, message boxes,
 * detached threads, the clipboard and a few file checks. In each frame UpdateClock must run before
 * CountFrame, because the frame counter reads the time UpdateClock stored. A failed check goes
 * through AssertFailed, which logs and then asks through AssertDialog; silencing a site there
 * clears that site's own flag. Each thread starts from a heap record that the new thread takes
 * over and deletes.
 */
#include "basic/NxPlatform.h"

#include "basic/NxFile.h"
#include "platform/AssertQuestion.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <atomic>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Nx
{
namespace
{
// The float nearest to 0.001, applied in double precision.
const double MS_TO_SECONDS = double(0.001f);

// Each field is atomic on its own, so a reader on another thread sees each value whole, though not
// always all of them from the same update. uWindowEnd starts at 250 ms, so the first frame-rate
// figure appears only once the clock passes 250.
struct Clock
{
    std::atomic<bool> bStarted{false};
    std::atomic<uint32_t> uFirst{0}, uCurrent{0}, uPrevious{0}, uFrameMs{0};
    std::atomic<float> fElapsed{0.0f}, fFrameSeconds{0.0f};
    std::atomic<uint32_t> uFramesCounted{0}, uWindowEnd{250}, uFps{0};
    std::atomic<bool> bFineResolution{false};
    std::atomic<uint32_t> uResolutionRequests{0};
};
Clock s_clock;

uint32_t SystemMs()
{
    return uint32_t(uint64_t(plat::MonotonicNanoseconds()) / 1000000u);
}
} // namespace

void UpdateClock()
{
    // The first call fixes the origin, so times count from it and the first frame reports 0 ms.
    // E.g. a first call at system time 90000 ms and a second at 90016 give uCurrent 16, fElapsed
    // about 0.016 and uFrameMs 16.
    bool bFirst = !s_clock.bStarted.load();
    if (bFirst)
    {
        s_clock.uFirst = SystemMs();
        s_clock.bStarted = true;
    }
    uint32_t uNow = SystemMs() - s_clock.uFirst.load();
    s_clock.uCurrent = uNow;
    s_clock.fElapsed = float(double(uNow) * MS_TO_SECONDS);
    if (bFirst)
        s_clock.uPrevious = uNow;
    // Unsigned subtraction keeps the frame length right even when the 32-bit millisecond count
    // wraps between two frames.
    uint32_t uFrame = uNow - s_clock.uPrevious.load();
    s_clock.uFrameMs = uFrame;
    s_clock.fFrameSeconds = float(double(uFrame) * MS_TO_SECONDS);
    s_clock.uPrevious = uNow;
}

void CountFrame()
{
    // Counts this frame. Once the current time passes the window end, the closed window's count
    // times four becomes the rate and a new 250 ms window starts from now. E.g. if the 15th call
    // is the first to see uCurrent 251, the rate becomes 60.
    uint32_t uFrames = s_clock.uFramesCounted.load() + 1;
    uint32_t uNow = s_clock.uCurrent.load();
    if (s_clock.uWindowEnd.load() < uNow)
    {
        s_clock.uWindowEnd = uNow + 250;
        s_clock.uFps = uFrames * 4;
        uFrames = 0;
    }
    s_clock.uFramesCounted = uFrames;
}

uint32_t GetCurTime()
{
    return s_clock.uCurrent.load();
}

float GetElapsedSeconds()
{
    return s_clock.fElapsed.load();
}

uint32_t GetFrameMs()
{
    return s_clock.uFrameMs.load();
}

float GetFrameSeconds()
{
    return s_clock.fFrameSeconds.load();
}

uint32_t GetFPS()
{
    return s_clock.uFps.load();
}

// Restores the values the field initializers give, so the next UpdateClock takes a new origin; the
// timer resolution fields are left as they are.
void ResetClock()
{
    s_clock.bStarted = false;
    s_clock.uFirst = s_clock.uCurrent = s_clock.uPrevious = s_clock.uFrameMs = 0;
    s_clock.fElapsed = s_clock.fFrameSeconds = 0.0f;
    s_clock.uFramesCounted = 0;
    s_clock.uWindowEnd = 250;
    s_clock.uFps = 0;
}

bool SetTimerResolution(bool bOn)
{
    // exchange stores the new state and returns the old one in one step, so two threads switching
    // at the same time still count each real change once. Only changes from off to on add to the
    // request count.
    if (s_clock.bFineResolution.exchange(bOn) == bOn)
        return false;
    if (bOn)
        ++s_clock.uResolutionRequests;
    return true;
}

bool GetTimerResolution()
{
    return s_clock.bFineResolution.load();
}

uint32_t GetTimerResolutionRequests()
{
    return s_clock.uResolutionRequests.load();
}

// A zero wait yields the rest of the time slice instead of sleeping.
void SleepMs(uint32_t uMs)
{
    if (uMs == 0)
        sched_yield();
    else
        plat::SleepMilliseconds(uMs);
}

// Builds the question from the place and the message, showing null texts as empty. The break
// answer returns true. The silence answer clears the site's flag, so NX_ASSERT skips that site
// from then on. Any other answer just returns false.
bool AssertDialog(const char* pcMessage, uint32_t uLine, const char* pcFile, std::atomic<bool>& bSiteFlag)
{
    String sText(0, "File: '%s'\nLine: %u\n\n%s\n\nBreak into code?", pcFile ? pcFile : "", uLine,
                 pcMessage ? pcMessage : "");
    switch (plat::AskAssertQuestion("Assert Failed!", sText.c_str()))
    {
    case plat::ASSERT_ANSWER_BREAK:
        return true;
    case plat::ASSERT_ANSWER_SILENCE:
        bSiteFlag = false;
        return false;
    default:
        return false;
    }
}

bool AssertFailed(const char* pcMessage, uint32_t uLine, const char* pcFile, std::atomic<bool>& bSiteFlag)
{
    // Logs before asking, so the failure is recorded whatever the answer.
    LogPrintf("[ASSERT]  %s", pcMessage ? pcMessage : "");
    LogPrintf("    %s (Line: %u)", pcFile ? pcFile : "", uLine);
    return AssertDialog(pcMessage, uLine, pcFile, bSiteFlag);
}

void BreakIntoDebugger()
{
    // Without a debugger the trap would end the program: go on instead.
    if (plat::IsDebuggerAttached())
        std::raise(SIGTRAP);
}

void InfoBox(const char* pcFormat, ...)
{
    if (!pcFormat)
        return;
    // The first pass only measures, and it works on a copy because a va_list cannot be walked
    // twice. The second pass writes into a buffer of exactly that length plus the terminator. A
    // format the library rejects gives an empty message.
    va_list args, copy;
    va_start(args, pcFormat);
    va_copy(copy, args);
    int iLen = std::vsnprintf(nullptr, 0, pcFormat, copy);
    va_end(copy);
    if (iLen < 0)
        iLen = 0;
    std::unique_ptr<char[]> text(new char[size_t(iLen) + 1]);
    text[0] = 0;
    std::vsnprintf(text.get(), size_t(iLen) + 1, pcFormat, args);
    va_end(args);
    plat::ShowMessageBox("Information", text.get());
}

namespace
{
// Carries the routine and its argument across pthread_create, which passes only one pointer.
struct ThreadStart
{
    ThreadRoutine pfnRoutine;
    void* pArgument;
};

void* RunThread(void* pStart)
{
    // The new thread owns the record and deletes it when the routine returns; the routine's result
    // is dropped.
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(pStart));
    start->pfnRoutine(start->pArgument);
    return nullptr;
}

std::atomic<uintptr_t> s_uThreadSerial{0};
} // namespace

ThreadHandle StartThread(ThreadRoutine pfnRoutine, void* pArgument)
{
    if (!pfnRoutine)
        return 0;
    // The thread is created detached, so nothing joins it and its resources go back to the system
    // when it ends.
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return 0;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    ThreadStart* pStart = new ThreadStart{pfnRoutine, pArgument};
    pthread_t thread;
    int iError = pthread_create(&thread, &attr, &RunThread, pStart);
    pthread_attr_destroy(&attr);
    // The thread never took the record on failure, so it is deleted here.
    if (iError != 0)
    {
        delete pStart;
        return 0;
    }
    // Handles are a running serial, not system ids. The first is 1, which keeps 0 free to mean
    // failure.
    return ++s_uThreadSerial;
}

uint32_t GetThreadId()
{
    // The kernel's id of the calling thread, cut to 32 bits.
    return uint32_t(::syscall(SYS_gettid));
}

String GetClipboardText()
{
    std::string sText;
    if (!plat::GetClipboardText(sText))
        return String();
    return String(sText.c_str());
}

bool SetClipboardText(const String& sText)
{
    return plat::SetClipboardText(sText.c_str());
}

bool FileExists(const char* pcPath)
{
    std::FILE* pFile = OpenFile(pcPath, "r");
    if (!pFile)
        return false;
    struct stat st;
    // fstat on the open stream tells a folder, which may open for reading, apart from a file.
    bool bFile = ::fstat(::fileno(pFile), &st) == 0 && !S_ISDIR(st.st_mode);
    std::fclose(pFile);
    return bFile;
}

uint32_t ReadFileSignature(const char* pcPath)
{
    std::FILE* pFile = OpenFile(pcPath, "rb");
    if (!pFile)
        return 0;
    unsigned char acBytes[4];
    size_t uRead = std::fread(acBytes, 1, 4, pFile);
    std::fclose(pFile);
    if (uRead != 4)
        return 0;
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    return uint32_t(acBytes[0]) | (uint32_t(acBytes[1]) << 8) | (uint32_t(acBytes[2]) << 16) |
           (uint32_t(acBytes[3]) << 24);
}

bool ChangeDirectory(const char* pcPath)
{
    // A null path fails without any call; any other path goes through ResolveFilePath before
    // chdir.
    return pcPath && ::chdir(ResolveFilePath(pcPath).c_str()) == 0;
}
} // namespace Nx
