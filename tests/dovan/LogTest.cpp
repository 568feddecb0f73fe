/*
 * Drives TUtLog against real files in a per-test directory: its main file, its error, warning and
 * third-kind files with time-stamped lines, and its console output and colours. It also covers the
 * display handler and message box, size-limit continuations, renaming, cutting of long messages
 * and files that fail to open. Display calls and message boxes are recorded into globals that
 * SetUp clears, and KindLines checks a kind file's lines behind their time stamps. TearDown puts
 * back the process-wide colour mode and message box hook, and the tests that borrow the global
 * debug_out restore its name and handler themselves.
 */
#include "testkit/FileTestDir.h"

#include "Utility/TUtFile.h"
#include "Utility/TUtLog.h"
#include "platform/Console.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// One call of the display handler, with mode, title and text as passed.
struct Shown
{
    int iMode;
    std::string sTitle, sText;
};
std::vector<Shown> g_shown;
void RecordLogDisplay(int iMode, const char* pcTitle, const char* pcText)
{
    g_shown.push_back({iMode, pcTitle, pcText});
}

std::vector<std::string> g_boxes;
// Message box hook; title and text are joined by '|' so one string compares both.
void RecordBox(const char* pcTitle, const char* pcText)
{
    g_boxes.push_back(std::string(pcTitle) + "|" + pcText);
}

// A kind file holds exactly these lines, each behind a time text of the form
// "2013-11-4 9:5:3 : " (no leading zeros).
bool KindLines(const std::string& sFile, const std::vector<std::string>& lines)
{
    size_t iPos = 0;
    for (const std::string& sLine : lines)
    {
        // n starts at -1 and %n sets it only if the whole stamp, up to ' : ', matched; index 5 is
        // the month's first digit after a 4-digit year and '-', and must not be a leading '0'.
        int y, mo, d, h, mi, se, n = -1;
        if (std::sscanf(sFile.c_str() + iPos, "%4d-%2d-%2d %2d:%2d:%2d : %n", &y, &mo, &d, &h, &mi, &se,
                        &n) != 6 ||
            n < 0 || sFile[iPos + 5] == '0' || sFile.compare(iPos + n, sLine.size(), sLine) != 0)
            return false;
        // Lines are matched back to back, so a line without a newline runs straight into the next
        // stamp.
        iPos += n + sLine.size();
    }
    // Nothing may follow the last line.
    return iPos == sFile.size();
}

class LogTest : public FileTestDir
{
protected:
    void SetUp() override
    {
        FileTestDir::SetUp();
        g_shown.clear();
        g_boxes.clear();
    }
    void TearDown() override
    {
        // The colour mode and message box hook are process-wide, so one test's setting must not
        // leak into the next.
        plat::SetConsoleColourMode(plat::CONSOLE_COLOUR_AUTO);
        plat::SetMessageBoxHook(nullptr);
        FileTestDir::TearDown();
    }
};
} // namespace

TEST_F(LogTest, FileNamesKeepTheFolderAndDropTheExtension)
{
    {
        // The extension is replaced by .log; kind files add Er, Wr or Sd and a number before it.
        TUtLog log(TUtString(P("logs/client.txt").c_str()));
        log.SetConsoleOutput(false);
        EXPECT_FALSE(Exists(P("logs/client.log"))); // nothing opens before the first write
        log.DisplayMsg(0, TUT_LOG_ERROR, "Load", "bad %s", "row");
        log.DisplayMsg(0, TUT_LOG_WARNING, "Net", "lost");
        log.DisplayMsg(0, TUT_LOG_THIRD, "Third", "kind");
        // Kind 7 has no kind file of its own: it goes to the main file only.
        log.DisplayMsg(0, 7, "Other", "kind");
    }
    EXPECT_EQ(Get(P("logs/client.log")), "Load bad row\nNet lost\nThird kind\nOther kind\n");
    EXPECT_TRUE(KindLines(Get(P("logs/clientEr0.log")), {"Load bad row\n"})) << Get(P("logs/clientEr0.log"));
    EXPECT_TRUE(KindLines(Get(P("logs/clientWr0.log")), {"Net lost\n"})) << Get(P("logs/clientWr0.log"));
    EXPECT_TRUE(KindLines(Get(P("logs/clientSd0.log")), {"Third kind\n"})) << Get(P("logs/clientSd0.log"));

    // A backslash in the name is a folder separator too.
    {
        // Only the last extension is dropped: win.name.cfg becomes win.name.log.
        TUtLog log(TUtString((m_sDir + "\\win.name.cfg").c_str()));
        log.SetConsoleOutput(false);
        log << "x";
    }
    EXPECT_EQ(Get(P("win.name.log")), "x");
}

TEST_F(LogTest, LineFormsOfEachMessageForm)
{
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    log.SetDisplayHandler(&RecordLogDisplay);
    // Without a kind the line is title, space, text; the handler gets the text alone, here "50%".
    log.DisplayMsg(0, "Title", "%d%%", 50);
    log.DisplayMsg(0, TUT_LOG_NO_NEWLINE, "Fps", "%s:", "app");
    // The empty title still adds its space, so the line reads "Fps app: x".
    log.DisplayMsg(0, TUT_LOG_NEWLINE, "", "x");
    // In the kind file this no-newline warning runs into the next stamped line, while the main
    // file still ends the line.
    log.DisplayMsg(0, TUT_LOG_WARNING, TUT_LOG_NO_NEWLINE, "W", "one");
    log.DisplayMsg(0, TUT_LOG_WARNING, TUT_LOG_NEWLINE, "W", "two");
    // Numbers are written in printf style, a float with six decimals; stream writes never reach
    // the display handler, which sees only the five DisplayMsg calls.
    log << "n=" << 12 << ' ' << -3 << ' ' << 7u << ' ' << 2.5f << ' ' << 9L << ' ' << 10UL << "\n";
    // A null string is written as (NULL).
    log << static_cast<const char*>(nullptr);
    EXPECT_EQ(Get(P("a.log")), "Title 50%\nFps app: x\nW one\nW two\nn=12 -3 7 2.500000 9 10\n(NULL)");
    EXPECT_TRUE(KindLines(Get(P("aWr0.log")), {"W one", "W two\n"})) << Get(P("aWr0.log"));
    ASSERT_EQ(g_shown.size(), 5u);
    EXPECT_EQ(g_shown[0].sText, "50%");
    EXPECT_EQ(g_shown[1].sTitle, "Fps");
}

TEST_F(LogTest, ReportWithoutTitleOrKindIsAPlainLine)
{
    TUtLog log(TUtString(P("plain").c_str()));
    log.SetConsoleOutput(false);
    log.SetDisplayHandler(&RecordLogDisplay);
    // No title and no kind mean the text alone, with a newline added unless the text already ends
    // in one.
    log.DisplayText(0, 0, "", "cut the String to 1024");
    log.DisplayText(0, 0, nullptr, "ends itself\n");
    // With a kind, the empty title's leading space comes back, and the kind file shows it right
    // after the stamp's ' : '.
    log.DisplayText(0, TUT_LOG_WARNING, "", "kind keeps the message form");
    EXPECT_EQ(Get(P("plain.log")), "cut the String to 1024\nends itself\n kind keeps the message form\n");
    EXPECT_NE(Get(P("plainWr0.log")).find(" :  kind keeps the message form\n"), std::string::npos);
}

TEST_F(LogTest, NullTitleOrFormatIsReportedInstead)
{
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    log.SetDisplayHandler(&RecordLogDisplay);
    // A null title or format writes a fixed error line in place of the message, displays it with
    // mode 1, and writes no kind file even for an error.
    log.DisplayMsg(0, nullptr, "x");
    log.DisplayMsg(0, TUT_LOG_ERROR, "t", nullptr);
    const std::string sLine =
        "TUtLog::DisplayMsg() error ! argument 'title' or 'describe' can't be NULL !!\n";
    EXPECT_EQ(Get(P("a.log")), sLine + sLine);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].iMode, 1);
    EXPECT_FALSE(Exists(P("aEr0.log")));
}

TEST_F(LogTest, DefaultDisplayShowsAMessageBoxForModesOtherThanZero)
{
    plat::SetMessageBoxHook(&RecordBox);
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    // Mode 0 shows nothing; mode 1 shows a box with the title and text.
    log.DisplayMsg(0, TUT_LOG_WARNING, "Net", "lost");
    EXPECT_TRUE(g_boxes.empty());
    log.DisplayMsg(1, TUT_LOG_WARNING, "Net", "lost");
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Net|lost"});
    // A custom handler replaces the box, and SetDefaultDisplayHandler brings the box back.
    log.SetDisplayHandler(&RecordLogDisplay);
    log.DisplayMsg(2, "T", "x");
    EXPECT_EQ(g_boxes.size(), 1u);
    log.SetDefaultDisplayHandler();
    log.DisplayMsg(2, "T", "x");
    EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(LogTest, ConsoleGetsColoursOnATerminalOnly)
{
    TUtLog log(TUtString(P("a").c_str()));
    // File output is off here, so the console is the only output and no file appears.
    log.SetFileOutput(false, true);
    // Colours are forced because captured stdout is not a terminal: warnings and errors are
    // wrapped in an ANSI colour and a reset, while the explicit newline form and messages without
    // a kind stay plain.
    plat::SetConsoleColourMode(plat::CONSOLE_COLOUR_ALWAYS);
    testing::internal::CaptureStdout();
    log.DisplayMsg(0, TUT_LOG_WARNING, "Net", "lost");
    log.DisplayMsg(0, TUT_LOG_ERROR, "Bad", "row");
    log.DisplayMsg(0, TUT_LOG_ERROR, TUT_LOG_NEWLINE, "No", "colour");
    log.DisplayMsg(0, "Plain", "text");
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sOut, "\x1b[33mNet lost\n\x1b[0m\x1b[31mBad row\n\x1b[0mNo colour\nPlain text\n");

    // With colours off, the same warning comes out plain.
    plat::SetConsoleColourMode(plat::CONSOLE_COLOUR_NEVER);
    testing::internal::CaptureStdout();
    log.DisplayMsg(0, TUT_LOG_WARNING, "Net", "lost");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Net lost\n");
    EXPECT_FALSE(Exists(P("a.log")));
    EXPECT_FALSE(Exists(P("aWr0.log")));
}

TEST_F(LogTest, MessageLevelAndConsoleThreshold)
{
    TUtLog log(TUtString(P("a").c_str()));
    testing::internal::CaptureStdout();
    log << "1";
    // Level 4 is above the default console threshold, so "2" reaches only the file until the
    // threshold is raised to 4.
    log.SetMessageLevel(4); // a network diagnostic of console level 4
    log << "2";
    log.ResetMessageLevel();
    log << "3";
    log.SetConsoleThreshold(4);
    log.SetMessageLevel(4);
    log << "4";
    log.SetConsoleOutput(false);
    log << "5";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "134");
    EXPECT_EQ(Get(P("a.log")), "12345"); // the file gets every level
}

TEST_F(LogTest, SwitchesChooseTheFiles)
{
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    log.SetFileOutput(false, false); // log level 2: kind files only
    log.DisplayMsg(0, TUT_LOG_ERROR, "E", "1");
    log.DisplayMsg(0, TUT_LOG_WARNING, "W", "1");
    log.SetWarningFileOutput(false); // log level 1: errors only
    log.DisplayMsg(0, TUT_LOG_WARNING, "W", "2");
    log.SetErrorFileOutput(false);
    log.SetThirdFileOutput(false);
    // With the error and third switches off and the main file still off, these two messages go
    // nowhere.
    log.DisplayMsg(0, TUT_LOG_ERROR, "E", "2");
    log.DisplayMsg(0, TUT_LOG_THIRD, "S", "1");
    // Turning the main file back on sends W 3 to it and to the warning file; the error file keeps
    // only E 1, and no third file is ever made.
    log.SetFileOutput(true, true);
    log.DisplayMsg(0, TUT_LOG_WARNING, "W", "3");
    EXPECT_EQ(Get(P("a.log")), "W 3\n");
    EXPECT_TRUE(KindLines(Get(P("aEr0.log")), {"E 1\n"})) << Get(P("aEr0.log"));
    EXPECT_TRUE(KindLines(Get(P("aWr0.log")), {"W 1\n", "W 3\n"})) << Get(P("aWr0.log"));
    EXPECT_FALSE(Exists(P("aSd0.log")));
}

TEST_F(LogTest, MainFileContinuesPastTheSizeLimit)
{
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    const std::string sBlock(50000, 'x');
    log << sBlock.c_str() << sBlock.c_str() << "y"; // 100001 bytes: past the limit after the write
    // The limit is checked before each write, so the write that crosses it stays in a.log: 100000
    // bytes is not yet past, 100001 is, and z starts a_0.
    log << "z";
    log << "w";
    EXPECT_EQ(Get(P("a.log")).size(), 100001u);
    EXPECT_EQ(Get(P("a_0.log")), "zw");
}

TEST_F(LogTest, ContinuationNumbersWrapAfter99)
{
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    // With a limit of 2, every file is past it after one write; 102 writes make a.log plus 101
    // continuations, numbered 0 to 99 and then 0 again.
    log.SetSizeLimit(2);
    for (int i = 0; i <= 101; ++i)
        log << "abc"; // every write after the first goes to the next continuation
    EXPECT_EQ(Get(P("a.log")), "abc");
    EXPECT_EQ(Get(P("a_5.log")), "abc");
    EXPECT_EQ(Get(P("a_99.log")), "abc");
    EXPECT_EQ(Get(P("a_0.log")), "abc"); // the 101st continuation truncated number 0
    EXPECT_FALSE(Exists(P("a_100.log")));
}

TEST_F(LogTest, KindFilesContinueWithTheNextNumber)
{
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    // A file left from an earlier run under the same name.
    Put(P("aEr0.log"), "old run\n");
    log.SetSizeLimit(30);
    log.DisplayMsg(0, TUT_LOG_ERROR, "E", "first"); // truncates the old file 0
    EXPECT_EQ(Get(P("aEr0.log")).find("old run"), std::string::npos);
    log.DisplayMsg(0, TUT_LOG_ERROR, "E", "%s", std::string(40, 'e').c_str()); // still file 0, now past 30
    // A kind file past the limit moves on to the next number, Er1, which holds only the new line.
    log.DisplayMsg(0, TUT_LOG_ERROR, "E", "third");
    EXPECT_NE(Get(P("aEr0.log")).find("E first"), std::string::npos);
    EXPECT_TRUE(KindLines(Get(P("aEr1.log")), {"E third\n"})) << Get(P("aEr1.log"));
}

TEST_F(LogTest, SetNameMovesTheFiles)
{
    TUtLog log(TUtString(P("first").c_str()));
    log.SetConsoleOutput(false);
    log << "one";
    log.DisplayMsg(0, TUT_LOG_ERROR, "E", "1");
    // The old main file is deleted, the old name's kind files stay, and the new main file waits
    // for the first write.
    log.SetName(TUtString(P("second.txt").c_str()), true, false, false);
    EXPECT_FALSE(Exists(P("first.log"))); // deleteOld
    EXPECT_TRUE(Exists(P("firstEr0.log")));
    EXPECT_FALSE(Exists(P("second.log"))); // created at the first message
    log.DisplayMsg(0, TUT_LOG_ERROR, "E", "2");
    EXPECT_EQ(Get(P("second.log")), "E 2\n");
    EXPECT_TRUE(Exists(P("secondEr1.log"))); // the numbers run on

    Put(P("third.log"), "kept ");
    // This time the old main file is kept, and an existing third.log is appended to rather than
    // truncated.
    log.SetName(TUtString(P("third").c_str()), false, true, true);
    EXPECT_TRUE(Exists(P("second.log")));
    log << "more";
    EXPECT_EQ(Get(P("third.log")), "kept more"); // openNow appends
    // GetName gives back the name as passed, without the .log that the files get.
    EXPECT_EQ(log.GetName(), TUtString(P("third").c_str()));
}

TEST_F(LogTest, LongMessageIsCutWithoutSplittingACharacterAndWarned)
{
    TUtLog log(TUtString(P("a").c_str()));
    log.SetConsoleOutput(false);
    log.SetDisplayHandler(&RecordLogDisplay);
    // 32765 single bytes and then a double-byte character that would end at 32767.
    std::string sText(32765, 'a');
    // In bytes: 32765 + 2 + 4 = 32771. The two-byte character would end past the 32766-byte
    // maximum, so the cut falls before it, and a second display reports both sizes.
    sText += "\xd6\xd0";
    sText += "tail";
    log.DisplayMsg(0, "T", "%s", sText.c_str());
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0].sText, std::string(32765, 'a'));
    EXPECT_EQ(g_shown[1].sText, "message of 32771 bytes cut to 32765");

    g_shown.clear();
    log.DisplayMsg(0, "T", "%s", std::string(32766, 'b').c_str()); // the longest that fits
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].sText.size(), 32766u);
}

TEST_F(LogTest, MainFileThatCannotOpenDoesNotLoopAndOtherOutputsGoOn)
{
    // The main file's failure is reported through debug_out: use it itself.
    Put(P("file"), "");
    // debug_out is global, so its name is saved and put back afterwards; the regular file named
    // "file" means file/sub/log.log cannot be opened.
    const TUtString sOld = debug_out.GetName();
    debug_out.SetDisplayHandler(&RecordLogDisplay);
    debug_out.SetName(TUtString(P("file/sub/log").c_str()), false, false, false);
    testing::internal::CaptureStdout();
    // This error fails on both the main file and the error file; the next write makes no new
    // attempt, yet the console still gets both messages.
    debug_out.DisplayMsg(0, TUT_LOG_ERROR, "First", "message");
    debug_out << "second";
    std::string sOut = testing::internal::GetCapturedStdout();
    debug_out.SetName(sOld, false, false, false);
    debug_out.SetDefaultDisplayHandler();

    EXPECT_NE(sOut.find("open file " + P("file/sub/log.log") + " Fail!"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("First message\n"), std::string::npos);
    EXPECT_NE(sOut.find("second"), std::string::npos);
    // One report of the main file, one of the error file; no more tries afterwards.
    int iReports = 0;
    for (const Shown& s : g_shown)
        iReports += s.sText.find("Fail!") != std::string::npos;
    EXPECT_EQ(iReports, 2);
}

TEST_F(LogTest, CoreReportsLandInDebugOut)
{
    // The plain file "plain" stops plain/x.txt from being created; TUtFile reports that failure
    // into debug_out, whose file is read afterwards.
    const TUtString sOld = debug_out.GetName();
    debug_out.SetName(TUtString(P("debug").c_str()), false, false, false);
    debug_out.SetConsoleOutput(false);
    Put(P("plain"), "");
    {
        TUtFile file(TUtString(P("plain/x.txt").c_str()), TUtFile::MODE_WRITE);
        EXPECT_FALSE(file.IsOpen());
    }
    debug_out.SetName(sOld, false, false, false);
    debug_out.SetConsoleOutput(true);
    EXPECT_NE(Get(P("debug.log")).find("open file " + P("plain/x.txt") + " Fail!\n"), std::string::npos);
}
