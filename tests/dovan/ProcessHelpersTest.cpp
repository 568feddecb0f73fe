/*
 * Tests the small utility helpers: random draws, bit length, padding and alignment, keyed byte
 * shifting, process launch and wait, registry values read from a key file, file appending,
 * timestamped backups, the message box and clipboard, type-size printing and non-blocking console
 * input. NextDraw replaces the random source so that every 15-bit value comes out exactly once in
 * 32768 draws, which makes the counts exact. RunAndWait checks that a launch succeeded, waits for
 * the process and returns its exit code. The process tests run the test(1) and tar commands, and
 * TUtProcessTest supplies a scratch folder.
 */
#include "testkit/FileTestDir.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtProcess.h"
#include "Utility/TUtRand.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// Next value to hand out, wrapping after 32767.
int g_iDraw = 0;
// Stands in for rand(): every 15-bit draw in turn.
int NextDraw()
{
    const int k = g_iDraw;
    g_iDraw = (g_iDraw + 1) % 32768;
    // Shifting by 16 puts the draw where TUtRand15 reads it, so TUtRand15 returns k itself.
    return k << 16;
}

int RunAndWait(TUtProcessHandle h)
{
    // Stays -1 if the wait does not set an exit code.
    int iCode = -1;
    // A zero handle means the launch failed.
    EXPECT_NE(h, 0);
    EXPECT_TRUE(TUtWaitProcess(h, true, &iCode));
    return iCode;
}

class TUtProcessTest : public FileTestDir
{
};
} // namespace

TEST(TUtRandom, IntEndsComeHalfAsOftenAsTheValuesBetween)
{
    TUtSetRandSource(&NextDraw);
    g_iDraw = 0;
    std::map<int, int> counts;
    for (int i = 0; i < 32768; ++i)
        ++counts[TUtRandomInt(0, 10)];
    EXPECT_EQ(counts.begin()->first, 0);
    EXPECT_EQ(counts.rbegin()->first, 10);
    EXPECT_EQ(counts.size(), 11u);
    for (int v = 1; v < 10; ++v)
    {
        // Each end value gets about half the share of a middle value; the tolerance of 2 absorbs
        // rounding.
        EXPECT_NEAR(counts[0] * 2, counts[v], 2) << v;
        EXPECT_NEAR(counts[10] * 2, counts[v], 2) << v;
    }
    // Equal bounds always return that bound.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(TUtRandomInt(5, 5), 5);

    // Floats stay in [low, high); chances come true with their probability.
    float fMin = 10, fMax = -10;
    int iTrue = 0;
    for (int i = 0; i < 32768; ++i)
    {
        const float f = TUtRandomFloat(-1.0f, 3.0f);
        fMin = std::min(fMin, f);
        fMax = std::max(fMax, f);
        iTrue += TUtRandomChance(0.25f);
    }
    // Draw 0 maps exactly to the low bound, while the high bound is never reached.
    EXPECT_EQ(fMin, -1.0f);
    EXPECT_LT(fMax, 3.0f);
    // One in four of the 32768 draws is exactly 8192.
    EXPECT_EQ(iTrue, 8192);
    EXPECT_FALSE(TUtRandomChance(0.0f));
    // nullptr goes back to the runtime rand().
    TUtSetRandSource(nullptr);
}

TEST(TUtProcessHelpers, BitLength)
{
    // The result is the number of bits up to the highest set one: 1024 is 2^10 and needs 11, and 3
    // needs 2.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {1024, 11}, {0x7FFFFFFF, 31}};
    for (auto c : cases)
        EXPECT_EQ(TUtBitLength(c.first), c.second) << c.first;
    // Zero fails the assertion, and the process exits with code 1 and a message naming the
    // expression.
    EXPECT_EXIT(TUtBitLength(0), testing::ExitedWithCode(1), "exp: \"iVal > 0\"");
}

TEST(TUtProcessHelpers, PaddingAndAlignment)
{
    // With width 10 and text length 4 the gap is 6: mode 1 gives half of it (3), mode 2 all of it,
    // and mode 0 none; text wider than the width gives 0.
    EXPECT_EQ(TUtPadAmount(10, 4, 1), 3);
    EXPECT_EQ(TUtPadAmount(10, 4, 2), 6);
    EXPECT_EQ(TUtPadAmount(10, 4, 0), 0);
    EXPECT_EQ(TUtPadAmount(4, 10, 1), 0);
    EXPECT_EQ(TUtRepeatChar("-", 3), "---");
    EXPECT_EQ(TUtRepeatChar("-", 0), "");

    struct
    {
        int iWidth;
        const char* pcText;
        int iMode;
        bool bCut;
        const char* pcOut;
    } cases[] = {
        {5, "abcdefg", 1, true, "abcde"}, {5, "abcdefg", 1, false, "abcdefg"}, {6, "ab", 0, false, "ab    "},
        {6, "ab", 1, false, "  ab  "},    {7, "ab", 1, false, "  ab   "},      {6, "ab", 2, false, "    ab"},
    };
    for (const auto& c : cases)
    {
        // sOut starts as "old" to show it is overwritten; the return value equals it.
        TUtString sOut("old");
        EXPECT_EQ(TUtAlignText(sOut, c.iWidth, TUtString(c.pcText), c.iMode, c.bCut), c.pcOut);
        EXPECT_EQ(sOut, c.pcOut);
    }
}

TEST(TUtProcessHelpers, ShiftBytesUndoEachOther)
{
    const unsigned char src[3] = {10, 255, 0};
    unsigned char shifted[3], back[3];
    // The key digits are added in turn modulo 256: 10+2=12, 255+7=6, and 0 takes the 2 again.
    ASSERT_TRUE(TUtShiftBytes(shifted, src, 3, "27"));
    EXPECT_EQ(shifted[0], 12);
    EXPECT_EQ(shifted[1], 6); // 255 + 7 modulo 256
    EXPECT_EQ(shifted[2], 2);
    ASSERT_TRUE(TUtUnshiftBytes(back, shifted, 3, "27"));
    EXPECT_EQ(std::vector<unsigned char>(back, back + 3), std::vector<unsigned char>(src, src + 3));
    // A key character that is not a digit shifts by 0.
    ASSERT_TRUE(TUtShiftBytes(shifted, src, 1, "x")); // not a digit: 0
    EXPECT_EQ(shifted[0], 10);
    // An empty key, a zero length or a null pointer returns false.
    EXPECT_FALSE(TUtShiftBytes(shifted, src, 3, ""));
    EXPECT_FALSE(TUtShiftBytes(shifted, src, 0, "1"));
    EXPECT_FALSE(TUtUnshiftBytes(nullptr, src, 3, "1"));
    EXPECT_FALSE(TUtUnshiftBytes(back, src, 3, nullptr));
}

TEST_F(TUtProcessTest, CreateProcessHandsArgumentsOverVerbatimInTheWorkingFolder)
{
    // test(1) compares its arguments: blanks and quotes must arrive unchanged.
    char acA[] = "two words", acEq[] = "=", acQ[] = "\"quoted\" 'x'";
    char* same[] = {acA, acEq, acA, nullptr};
    EXPECT_EQ(RunAndWait(TUtCreateProcess("test", same, false, nullptr)), 0);
    char* quoted[] = {acQ, acEq, acQ, nullptr};
    EXPECT_EQ(RunAndWait(TUtCreateProcess("test", quoted, true, nullptr)), 0);
    char* differ[] = {acA, acEq, acQ, nullptr};
    // test(1) exits with 1 when the comparison is false.
    EXPECT_EQ(RunAndWait(TUtCreateProcess("test", differ, false, nullptr)), 1);

    Put(P("marker"), "");
    char acF[] = "-f", acMarker[] = "marker";
    char* here[] = {acF, acMarker, nullptr};
    // The relative name "marker" is found only if the child runs in the given folder.
    EXPECT_EQ(RunAndWait(TUtCreateProcess("test", here, false, m_sDir.c_str())), 0);
    // A program that cannot be started gives a zero handle.
    EXPECT_EQ(TUtCreateProcess(P("missing").c_str(), nullptr, false, nullptr), 0);
}

TEST_F(TUtProcessTest, LaunchSplitsTheCommandLineAtBlanks)
{
    // Runs of blanks collapse into one separator.
    EXPECT_EQ(RunAndWait(TUtLaunch("test  abc =   abc", false)), 0);
    // Quotes are not removed: five arguments, which test(1) refuses.
    EXPECT_EQ(RunAndWait(TUtLaunch("test \"a b\" = \"a b\"", false)), 2);
    // An empty or null command line gives a zero handle.
    EXPECT_EQ(TUtLaunch("", false), 0);
    EXPECT_EQ(TUtLaunch(nullptr, false), 0);

    // Outside command lines beyond the limits are refused, not asserted.
    std::string sMany = "test";
    for (int i = 0; i < 128; ++i)
        sMany += " x";
    testing::internal::CaptureStdout();
    // 129 words are refused, with an error written to stdout.
    EXPECT_EQ(TUtLaunch(sMany.c_str(), false), 0);
    // A 260-character line is refused, while the 259-character line below runs.
    EXPECT_EQ(TUtLaunch(("test " + std::string(255, 'a')).c_str(), false), 0);
    const std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(sOut.find("TUtLaunch() error !"), std::string::npos);
    EXPECT_EQ(RunAndWait(TUtLaunch(("test " + std::string(254, 'a')).c_str(), false)), 0);
}

TEST_F(TUtProcessTest, RegistryStringsComeFromTheKeyFile)
{
    Put(P("registry.cfg"), "[SOFTWARE\\Dv]\nPath = /opt/dv\nLong = " + std::string(256, 'x') +
                               "\nMax = " + std::string(255, 'y') + "\n");
    const std::string sOld = plat::GetRegistryFile();
    plat::SetRegistryFile(P("registry.cfg"));
    TUtString sOut("unchanged");
    EXPECT_TRUE(TUtRegReadString("SOFTWARE\\Dv", "Path", sOut));
    EXPECT_EQ(sOut, "/opt/dv");
    // A 255-character value is read in full, but the 256-character value is refused.
    EXPECT_TRUE(TUtRegReadString("SOFTWARE\\Dv", "Max", sOut));
    EXPECT_EQ(sOut.GetLength(), 255);
    sOut = "unchanged";
    EXPECT_FALSE(TUtRegReadString("SOFTWARE\\Dv", "Long", sOut));
    EXPECT_FALSE(TUtRegReadString("SOFTWARE\\Dv", "None", sOut));
    EXPECT_FALSE(TUtRegReadString("SOFTWARE\\Other", "Path", sOut));
    // A failed read leaves sOut as it was.
    EXPECT_EQ(sOut, "unchanged");
    plat::SetRegistryFile(sOld);
}

TEST_F(TUtProcessTest, AppendFileUsesNoShell)
{
    Put(P("dest"), "head\n");
    Put(P("src $(x) 'q'"), "tail\n");
    // The source name holds "$(x)" and quotes, and is appended as it stands.
    EXPECT_TRUE(TUtAppendFile(TUtString(P("dest").c_str()), TUtString(P("src $(x) 'q'").c_str())));
    EXPECT_EQ(Get(P("dest")), "head\ntail\n");
    EXPECT_FALSE(TUtAppendFile(TUtString(P("dest").c_str()), TUtString(P("none").c_str())));
    // A missing destination fails, and the file is not created.
    EXPECT_FALSE(TUtAppendFile(TUtString(P("none").c_str()), TUtString(P("dest").c_str())));
    EXPECT_FALSE(Exists(P("none")));
}

TEST_F(TUtProcessTest, BackupsCopyAndArchive)
{
    Put(P("data.txt"), "payload");
    ASSERT_TRUE(MkDir(P("work")));
    Put(P("work/a.txt"), "a");
    Put(P("work/b.txt"), "b");
    // Console output is off only around the backup calls.
    debug_out.SetConsoleOutput(false);
    TUtBackupCopy(TUtString(P("data.txt").c_str()), TUtString(P("copy").c_str()));

    // TUtBackupTar is given this folder to return to, and the check below shows it did.
    const std::string sCwd = plat::CurrentDirectory();
    TUtBackupTar(TUtString(P("work").c_str()), TUtString("a.txt b.txt"), TUtString(P("arch").c_str()),
                 TUtString(sCwd.c_str()));
    debug_out.SetConsoleOutput(true);
    EXPECT_EQ(plat::CurrentDirectory(), sCwd);

    std::vector<plat::DirEntry> entries;
    ASSERT_TRUE(plat::ListDirectory(m_sDir, entries));
    std::string sCopyDir, sArchive;
    for (const plat::DirEntry& e : entries)
    {
        if (e.sName.rfind("copy_", 0) == 0 && e.bDirectory)
            sCopyDir = e.sName;
        if (e.sName.rfind("arch_", 0) == 0 && e.sName.size() > 4 &&
            e.sName.compare(e.sName.size() - 4, 4, ".tgz") == 0)
            sArchive = e.sName;
    }
    // "_MM_DD__hh_mm_ss"
    int mo, d, h, mi, se, n = -1;
    // %n stores how far the scan reached: "copy_" plus five two-digit fields and their underscores
    // make 20 characters.
    EXPECT_EQ(std::sscanf(sCopyDir.c_str(), "copy_%2d_%2d__%2d_%2d_%2d%n", &mo, &d, &h, &mi, &se, &n), 5);
    EXPECT_EQ(n, 20) << sCopyDir; // two digits each
    EXPECT_EQ(Get(P(sCopyDir + "/data.txt")), "payload");
    ASSERT_FALSE(sArchive.empty());
    // The archive holds both files.
    char acList[] = "tzf";
    std::string sArchPath = P(sArchive);
    char* args[] = {acList, &sArchPath[0], nullptr};
    // "tar tzf" lists the archive and exits 0 only if it can be read.
    EXPECT_EQ(RunAndWait(TUtCreateProcess("tar", args, false, nullptr)), 0);
}

TEST(TUtProcessHelpers, MessageBoxClipboardAndTypeSizes)
{
    static std::string s_sBox;
    plat::SetMessageBoxHook([](const char* pcTitle, const char* pcText)
                            { s_sBox = std::string(pcTitle) + "|" + pcText; });
    // The text comes first and the caption second, while the hook receives the title first.
    EXPECT_TRUE(TUtMessageBox("text", "caption"));
    EXPECT_EQ(s_sBox, "caption|text");
    plat::SetMessageBoxHook(nullptr);

    std::string sOut;
    // The bytes must come back unchanged.
    EXPECT_TRUE(TUtSetClipboardText("\xd5\xc5 nick"));
    EXPECT_TRUE(TUtGetClipboardText(sOut));
    EXPECT_EQ(sOut, "\xd5\xc5 nick");

    static std::vector<std::string> s_lines;
    debug_out.SetDisplayHandler([](int, const char* pcTitle, const char* pcText)
                                { s_lines.push_back(std::string(pcTitle) + pcText); });
    debug_out.SetConsoleOutput(false);
    TUtPrintTypeSizes();
    debug_out.SetConsoleOutput(true);
    debug_out.SetDefaultDisplayHandler();
    // One header line and eleven type lines; each line is the title directly followed by the text.
    ASSERT_EQ(s_lines.size(), 12u);
    EXPECT_EQ(s_lines[0], "typein bytes");
    EXPECT_EQ(s_lines[1], "float\t4");
    EXPECT_EQ(s_lines[11], "BYTE\t1");
}

TEST(TUtProcessHelpers, ConsoleInputFromAPipe)
{
    int aiPipe[2];
    ASSERT_EQ(pipe(aiPipe), 0);
    // Saves stdin, then puts the pipe's read end in its place.
    const int iOldIn = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(aiPipe[0], STDIN_FILENO), STDIN_FILENO);
    std::clearerr(stdin);
    // With the pipe empty and its writer still open, both calls return at once.
    EXPECT_EQ(TUtGetKey(), 0); // never blocks
    EXPECT_EQ(TUtKbHit(), 0);
    const std::string sInput = "k" + std::string(200, 'l') + "\nshort\n";
    ASSERT_EQ(write(aiPipe[1], sInput.data(), sInput.size()), ssize_t(sInput.size()));
    close(aiPipe[1]);
    EXPECT_NE(TUtKbHit(), 0);
    EXPECT_EQ(TUtGetKey(), 'k');
    // A long line is read at most 127 characters at a time; the next call gives the rest.
    EXPECT_EQ(TUtReadLine().GetLength(), 127);
    TUtString sRest = TUtReadLine(); // the rest of the long line
    EXPECT_EQ(TUtReadLine(), "short\n");
    // After the writer closes and the data is used up, an empty string comes back.
    EXPECT_EQ(TUtReadLine(), "");
    // Restores the saved stdin and closes the spare descriptors.
    dup2(iOldIn, STDIN_FILENO);
    close(iOldIn);
    close(aiPipe[0]);
    std::clearerr(stdin);
}
