/*
 * Tests the stack walker and the crash-report text helpers. A FaultContext is captured from a few
 * real frames or filled by hand, then InitFrame binds a _TUtStackFrame to it. Each StepFrame moves
 * one frame outward until it returns false and leaves the frame zeroed apart from its context; the
 * next step starts again at the innermost frame. GetStackText and GetFrameText format frames as
 * lines with four leading blanks ending in CRLF, using a symbol name where one is found and module
 * plus offset otherwise. Other tests write raw frame bytes at fixed offsets and check symbol
 * loading and dump writing.
 */
#include "Utility/TUtCrashReport.h"

#include "platform/CrashHook.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
// A few real frames below the test.
__attribute__((noinline)) void CaptureDeep(plat::FaultContext& k, int iDepth)
{
    // Recurses iDepth times so the capture holds iDepth+1 frames of this function above the
    // caller's.
    if (iDepth > 0)
    {
        CaptureDeep(k, iDepth - 1);
        // The empty asm after the call stops the compiler from turning it into a jump, which would
        // drop this frame.
        asm volatile("" ::: "memory"); // not a tail call
        return;
    }
    plat::CaptureCurrent(k, 0);
}

bool IsZero(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

int CountLines(const std::string& s)
{
    int n = 0;
    // Counts CRLF pairs. The search resumes two bytes past each hit, so no pair is counted twice.
    for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2))
        ++n;
    return n;
}
} // namespace

TEST(StackWalk, StepsOutwardsAndStartsAgainAfterTheEnd)
{
    plat::FaultContext k;
    // Depth 3 gives four CaptureDeep frames plus the test body, hence at least five.
    CaptureDeep(k, 3);
    ASSERT_GE(k.frameCount, 5);

    _TUtStackFrame f;
    // Before any step, the frame and return words are zero. The first StepFrame fills the frame
    // from pcs[0] and cfas[0], with pcs[1] as the return address.
    _TUtBugReport::InitFrame(&f, &k);
    EXPECT_EQ(f.GetFrameWord(), 0u);
    EXPECT_EQ(f.GetReturnWord(), 0u);
    EXPECT_EQ(f.GetContext(), &k);

    ASSERT_TRUE(_TUtBugReport::StepFrame(&f));
    EXPECT_EQ(f.GetProgramCounter(), k.pcs[0]);
    EXPECT_EQ(f.GetReturnAddress(), k.pcs[1]);
    EXPECT_EQ(f.GetFrameAddress(), k.cfas[0]);
    EXPECT_EQ(f.GetReturnWord(), static_cast<uint32_t>(k.pcs[1]));
    EXPECT_NE(f.GetFrameWord(), 0u);
    char acModule[_TUtStackFrame::MODULE_NAME_SIZE];
    f.GetModuleName(acModule);
    EXPECT_STREQ(acModule, "test_dovan");
    // The copy is kept to check that stepping past the end rebuilds the same first frame.
    const _TUtStackFrame kFirst = f;

    int iSteps = 1;
    // Counting the first step, the walk yields frameCount minus one frames before StepFrame
    // returns false.
    while (_TUtBugReport::StepFrame(&f))
        ++iSteps;
    EXPECT_EQ(iSteps, k.frameCount - 1);
    // Ended: zero but for the context.
    EXPECT_TRUE(IsZero(f.acBytes, 40));
    EXPECT_TRUE(IsZero(f.acBytes + 48, 172 - 48));
    EXPECT_EQ(f.GetContext(), &k);
    ASSERT_TRUE(_TUtBugReport::StepFrame(&f));
    EXPECT_EQ(std::memcmp(f.acBytes, kFirst.acBytes, sizeof(f.acBytes)), 0);
}

TEST(StackWalk, StackTextLeavesTheFrameAsItWas)
{
    _TUtStackFrame f;
    _TUtBugReport::InitFrame(&f, nullptr); // the running thread
    ASSERT_TRUE(_TUtBugReport::StepFrame(&f));
    const _TUtStackFrame kKept = f;
    char acText[_TUtBugReport::STACK_TEXT_SIZE] = {};
    // Formatting must walk a copy, leaving f unchanged byte for byte.
    _TUtBugReport::GetStackText(acText, &f);
    EXPECT_EQ(std::memcmp(f.acBytes, kKept.acBytes, sizeof(f.acBytes)), 0);
    const std::string sText = acText;
    EXPECT_EQ(sText.compare(0, 4, "    "), 0);
    EXPECT_EQ(sText.substr(sText.size() - 2), "\r\n");
    EXPECT_GE(CountLines(sText), 3);
    // Frames of this program (not exported) show as module and offset;
    // frames of the C library by their names.
    EXPECT_NE(sText.find("    test_dovan+0x"), std::string::npos) << sText;
    EXPECT_NE(sText.find("__libc_start_main"), std::string::npos) << sText;
}

TEST(StackWalk, StackTextStopsWhereTheNextLineDoesNotFit)
{
    plat::FaultContext k;
    std::memset(&k, 0, sizeof(k));
    // Every slot points one byte into write, so each line resolves to that name. The frame
    // addresses are distinct made-up values.
    k.frameCount = plat::kMaxFaultFrames;
    for (int i = 0; i < k.frameCount; ++i)
    {
        k.pcs[i] = reinterpret_cast<uint64_t>(&::write) + 1;
        k.cfas[i] = 0x1000 + 16 * static_cast<uint64_t>(i);
    }
    _TUtStackFrame f;
    _TUtBugReport::InitFrame(&f, &k);
    char acText[_TUtBugReport::STACK_TEXT_SIZE];
    // The buffer already holds 4000 characters, so text is appended after them. The result must
    // stay below STACK_TEXT_SIZE, end on a whole line and start its first line at offset 4000.
    std::memset(acText, 'x', 4000);
    acText[4000] = 0;
    _TUtBugReport::GetStackText(acText, &f);
    const std::string sText = acText;
    ASSERT_LT(sText.size(), static_cast<size_t>(_TUtBugReport::STACK_TEXT_SIZE));
    ASSERT_GT(sText.size(), 4000u);
    EXPECT_EQ(sText.substr(sText.size() - 2), "\r\n");
    EXPECT_EQ(sText.substr(4000, 4 + std::strlen("write")), "    write");
}

TEST(StackWalk, SymbolsAndStoredFrames)
{
    char acSymbol[_TUtBugReport::SYMBOL_SIZE] = {}, acFile[_TUtBugReport::FILE_SIZE] = {"kept"},
         acLine[_TUtBugReport::LINE_SIZE] = {"kept"};
    // An address two bytes into write still resolves to write, and the call returns 1.
    EXPECT_EQ(_TUtBugReport::GetSymbol(reinterpret_cast<uint64_t>(&::write) + 2, acSymbol, acFile, acLine),
              1);
    EXPECT_STREQ(acSymbol, "write");
    EXPECT_STREQ(acFile, "kept"); // no source lines on this platform
    EXPECT_STREQ(acLine, "kept");
    // No module at all: no symbol.
    _TUtBugReport::GetSymbol(0x10, acSymbol, acFile, acLine);
    EXPECT_STREQ(acSymbol, "");

    plat::FaultContext k;
    CaptureDeep(k, 1);
    _TUtStackFrame f;
    _TUtBugReport::InitFrame(&f, &k);
    ASSERT_TRUE(_TUtBugReport::StepFrame(&f));
    char acText[256];
    _TUtBugReport::GetFrameText(&f, acText, sizeof(acText));
    EXPECT_EQ(std::string(acText).compare(0, 15, "    test_dovan+"), 0) << acText;

    // Stored by another process, where the module lay elsewhere: its offset.
    _TUtStackFrame kForeign = f;
    // With the context cleared, GetFrameText has only the stored bytes to go on.
    kForeign.ClearContext();
    const uint64_t uReturn = f.GetReturnAddress();
    // The base is written little-endian into bytes 32 to 39 as the return address minus 0x1000,
    // and the line must then show offset 0xFFF.
    for (int i = 0; i < 8; ++i)
        kForeign.acBytes[32 + i] = static_cast<uint8_t>((uReturn - 0x1000) >> (8 * i)); // the module base
    _TUtBugReport::GetFrameText(&kForeign, acText, sizeof(acText));
    EXPECT_STREQ(acText, "    test_dovan+0xFFF\r\n");
    // Without a module: the four blanks alone.
    std::memset(kForeign.acBytes + 52, 0, _TUtStackFrame::MODULE_NAME_SIZE);
    _TUtBugReport::GetFrameText(&kForeign, acText, sizeof(acText));
    EXPECT_STREQ(acText, "    \r\n");
    // An ended frame has no line.
    _TUtBugReport::InitFrame(&f, &k);
    _TUtBugReport::GetFrameText(&f, acText, sizeof(acText));
    EXPECT_STREQ(acText, "");
}

TEST(StackWalk, SymbolSupportLoadsOnceAndNoDumpIsWritten)
{
    // Release first, so the first load is known to succeed and a second load without Release
    // returns false.
    _TUtBugReport::Release();
    EXPECT_TRUE(_TUtBugReport::LoadDbgHelp());
    EXPECT_FALSE(_TUtBugReport::LoadDbgHelp());
    _TUtBugReport::Release();
    EXPECT_TRUE(_TUtBugReport::LoadDbgHelp());

    // mkstemp followed by unlink gives a name that does not exist. WriteMiniDump must return -1
    // and create no file there.
    char acName[] = "/tmp/dv_dump_XXXXXX";
    const int fd = ::mkstemp(acName);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(acName);
    EXPECT_EQ(_TUtBugReport::WriteMiniDump(acName, nullptr), -1);
    EXPECT_NE(::access(acName, F_OK), 0);
}
