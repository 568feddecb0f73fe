// The small services through which the engine touches the system: the frame
// clock with its frame-rate counter, the assertion box, the information box,
// threads, the clipboard and file tests. The log and the spin lock have their
// own headers, included here.
#pragma once

#include "basic/NxLock.h"
#include "basic/NxLog.h"
#include "basic/NxString.h"

#include <atomic>
#include <cstdint>

namespace Nx
{
// ---- Clock: milliseconds of the monotonic clock (plat::SetClockSource drives
// it in tests). The engine core calls UpdateClock and then CountFrame once per
// frame on the main thread; any thread may read.
void UpdateClock();
void CountFrame();
uint32_t GetCurTime();
float GetElapsedSeconds();
// 0 means no time passed since the previous update.
uint32_t GetFrameMs();
float GetFrameSeconds();
// Frames in the last window of about 250 ms, times four; 0 until the first window closes.
uint32_t GetFPS();
// Back to the state before the first update (tests).
void ResetClock();

// The system timer resolution switch: recorded only (the monotonic clock
// needs no switch). Returns whether the recorded state changed.
bool SetTimerResolution(bool bOn);
bool GetTimerResolution();
// Number of times the fine resolution was switched on (tests).
uint32_t GetTimerResolutionRequests();

// Sleeps; 0 yields the processor.
void SleepMs(uint32_t uMs);

// ---- Assertions. A failed NX_ASSERT logs "[ASSERT]  message" and the place,
// then asks "Break into code?" while its site is not silenced. A site's flag
// is shared by every thread that reaches the site, hence atomic.
bool AssertDialog(const char* pcMessage, uint32_t uLine, const char* pcFile, std::atomic<bool>& bSiteFlag);
// The log lines and the question of a failed check; true when the user asked
// to break (and a debugger is attached to take it).
bool AssertFailed(const char* pcMessage, uint32_t uLine, const char* pcFile, std::atomic<bool>& bSiteFlag);
void BreakIntoDebugger();

// An information box with one OK button (headless: logged and answered at once).
void InfoBox(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));

// ---- Threads.
typedef uint32_t (*ThreadRoutine)(void* pArgument);
typedef uintptr_t ThreadHandle;
// Starts a detached thread; 0 when the system refuses it.
ThreadHandle StartThread(ThreadRoutine pfnRoutine, void* pArgument);
uint32_t GetThreadId();

// ---- Clipboard (the system's 8-bit text) and files.
String GetClipboardText();
bool SetClipboardText(const String& sText);
// True when the path names a file that opens for reading (a folder is not a file).
bool FileExists(const char* pcPath);
// The first four bytes as a little-endian word; 0 when the file cannot be
// opened or is shorter than four bytes.
uint32_t ReadFileSignature(const char* pcPath);
bool ChangeDirectory(const char* pcPath);
} // namespace Nx

// An engine check: each site has its own flag, so "Cancel" silences only it.
#define NX_ASSERT(bCondition, pcMessage)                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        static std::atomic<bool> s_bNxAssertSite{true};                                                      \
        if (!(bCondition) && s_bNxAssertSite &&                                                              \
            ::Nx::AssertFailed((pcMessage), __LINE__, __FILE__, s_bNxAssertSite))                            \
            ::Nx::BreakIntoDebugger();                                                                       \
    } while (0)
