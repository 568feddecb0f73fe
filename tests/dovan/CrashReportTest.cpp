/*
 * Exercises the crash reporter: its settings and their length limits, the layout of a report's
 * text, saving a report file with stack frames, system information and a log tail, and loading it
 * back with checks for damage and for build or version mismatch. Real faults run in gtest death
 * tests, whose children run the test again, so the fixture passes its scratch folder through an
 * environment variable and only the parent creates and removes it. A fixed time source and the UTC
 * zone give every report file the same stamp. Body builds report files by hand in the layout Load
 * reads.
 */
#include "Utility/TUtCrashReport.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtTime.h"

#include "testkit/FileTestDir.h"

#include "platform/Clipboard.h"
#include "platform/CrashHook.h"

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// 17 October 2013, 14:25:30 UTC.
int64_t FixedTime()
{
    // Seconds since the epoch; with TZ set to UTC this yields the stamp every expected file name
    // carries.
    return 1382019930;
}

// Every display shown while RecordDisplay is installed, as mode|title|text, so tests can compare
// the messages Load produced.
std::vector<std::string> Displays;

void RecordDisplay(int iMode, const char* pcTitle, const char* pcText)
{
    Displays.push_back(std::to_string(iMode) + "|" + pcTitle + "|" + pcText);
}

// A scratch folder that a death test's child shares with its parent (the
// child runs the whole test again, so the folder's name goes through the
// environment), and the current folder while the test runs.
class CrashReport : public FileTestDir
{
protected:
    void SetUp() override
    {
        // A death-test child finds the variable its parent set and reuses that folder instead of
        // making a new one.
        if (const char* pc = std::getenv("DV_CRASH_TEST_DIR"))
            m_sDir = pc;
        else
        {
            FileTestDir::SetUp();
            ::setenv("DV_CRASH_TEST_DIR", m_sDir.c_str(), 1);
            // Only the process that made the folder clears the variable and removes the folder in
            // TearDown.
            m_bOwner = true;
        }
        char acHere[4096];
        ASSERT_NE(::getcwd(acHere, sizeof(acHere)), nullptr);
        m_sHere = acHere;
        // Reports are written in the current folder, so the test moves into the scratch folder.
        ASSERT_EQ(::chdir(m_sDir.c_str()), 0);
        // AddressSanitizer keeps its own hands off the faults of the children.
        std::string sAsan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        // The options are appended only when missing, and any options already set are kept in
        // front of them.
        if (sAsan.find("handle_segv=0") == std::string::npos)
            ::setenv("ASAN_OPTIONS",
                     (sAsan.empty() ? "" : sAsan + ":")
                         .append("handle_segv=0:handle_sigbus=0:handle_sigfpe=0")
                         .c_str(),
                     1);
        // The old zone is kept so TearDown can restore it, or unset TZ when none was set.
        if (const char* pcZone = std::getenv("TZ"))
            m_sZone = pcZone, m_bZone = true;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        TUtSetTimeSource(&FixedTime);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    void TearDown() override
    {
        // Time source, zone and display handler are put back so later tests see the defaults.
        TUtSetTimeSource(nullptr);
        if (m_bZone)
            ::setenv("TZ", m_sZone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        debug_out.SetDefaultDisplayHandler();
        ASSERT_EQ(::chdir(m_sHere.c_str()), 0);
        if (m_bOwner)
        {
            ::unsetenv("DV_CRASH_TEST_DIR");
            FileTestDir::TearDown();
        }
    }

    // Names in the folder that end in the extension.
    std::vector<std::string> Files(const std::string& sExtension) const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(m_sDir.c_str()))
        {
            while (struct dirent* e = ::readdir(d))
            {
                std::string s = e->d_name;
                // The name must be longer than the extension, so an entry named only the extension
                // is not listed.
                if (s.size() > sExtension.size() &&
                    s.compare(s.size() - sExtension.size(), sExtension.size(), sExtension) == 0)
                    names.push_back(s);
            }
            ::closedir(d);
        }
        return names;
    }

    std::string m_sHere;
    bool m_bOwner = false;
    std::string m_sZone;
    bool m_bZone = false;
};

// These helpers are kept out of line so each fault happens inside a function of its own.
__attribute__((noinline)) void WriteTo(uintptr_t uAddress)
{
    *reinterpret_cast<volatile int*>(uAddress) = 1;
}

__attribute__((noinline)) int ReadFrom(uintptr_t uAddress)
{
    return *reinterpret_cast<volatile int*>(uAddress);
}

// Called with 0, n only grows, so the recursion ends when the stack runs out; the pad read after
// the call keeps each 512-byte frame from being folded away.
__attribute__((noinline)) int Recurse(int n)
{
    if (n < 0)
        return 0;
    volatile char acPad[512];
    acPad[0] = static_cast<char>(n);
    return Recurse(n + 1) + acPad[0];
}

// Used as the before-report callback, so a second fault happens while the first is being reported.
void FaultAgain()
{
    WriteTo(0x30);
}

// Its text is expected at the end of the system information, after a blank line.
void AppendExtra(TUtString& s)
{
    s += "Extra: 42";
}

// The version set here is the one the expected report texts carry in their Build Date line.
void Install()
{
    debug_out.SetConsoleOutput(false);
    _TUtBugReport::SetVersion("1.0.2.7");
    _TUtBugReport::Install(false);
}

// A plain body as Load reads it, for files written by hand.
struct Body
{
    std::string s;
    // A 4-byte length in host byte order, then the bytes with no terminator.
    Body& Item(const std::string& t)
    {
        uint32_t n = static_cast<uint32_t>(t.size());
        s.append(reinterpret_cast<const char*>(&n), 4);
        s += t;
        return *this;
    }
    Body& Raw(size_t n, char c = 0)
    {
        s.append(n, c);
        return *this;
    }
    // Each frame is a mark byte and 176 bytes holding i + 1 at offsets 0, 4 and 16, so the
    // hundredth frame reads back 100; mark 1 is accepted, and mark 2 gives the bad_mark case.
    Body& Frames(int n, char cMark = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            s += cMark;
            std::string f(176, '\0');
            f[0] = f[4] = static_cast<char>(i + 1);
            f[16] = static_cast<char>(i + 1);
            s += f;
        }
        return *this;
    }
    // Build date, version and OS text, then the two fixed blocks of 80 and 716 bytes that Load
    // reads before the frames.
    Body& Head()
    {
        return Item(_TUtBugReport::GetBuildDate())
            .Item(_TUtBugReport::GetVersion())
            .Item("OS: test\r\n")
            .Raw(80)
            .Raw(716);
    }
    void WriteTo(const std::string& sPath) const
    {
        TUtFile f(TUtString(sPath.c_str()),
                  TUtFile::MODE_BINARY | TUtFile::MODE_WRITE | TUtFile::MODE_COMPRESS);
        f.Write(s.data(), static_cast<uint32_t>(s.size()));
    }
};
} // namespace

// Setters return the stored text cut to its buffer: 255, 31 and 199 characters for message,
// version and prefix; a null prefix restores the default and a null log name empties it.
TEST(CrashReportSettings, DefaultsAndCuts)
{
    EXPECT_STREQ(
        _TUtBugReport::GetMessage(),
        "The below data has been saved to file - '%s', \r\nplease send this file to the support team, "
        "Thank you!");
    EXPECT_STREQ(_TUtBugReport::GetFilePrefix(), "bug_report");
    EXPECT_STREQ(_TUtBugReport::GetLogName(), "");
    EXPECT_EQ(std::strlen(_TUtBugReport::GetBuildDate()), 11u);

    const std::string sLong(300, 'm');
    EXPECT_EQ(std::strlen(_TUtBugReport::SetMessage(sLong.c_str())), 255u);
    EXPECT_EQ(std::strlen(_TUtBugReport::SetVersion(sLong.c_str())), 31u);
    EXPECT_EQ(std::strlen(_TUtBugReport::SetFilePrefix(sLong.c_str())), 199u);
    EXPECT_STREQ(_TUtBugReport::SetFilePrefix(nullptr), "bug_report");
    EXPECT_STREQ(_TUtBugReport::SetLogName("log\\debug_outEr0"), "log\\debug_outEr0");
    EXPECT_STREQ(_TUtBugReport::SetLogName(nullptr), "");
    EXPECT_EQ(_TUtBugReport::SetExtraInfoCallback(&AppendExtra), &AppendExtra);
    EXPECT_EQ(_TUtBugReport::SetExtraInfoCallback(nullptr), nullptr);
    // These settings are static and shared, so the defaults are put back for the tests that
    // follow.
    _TUtBugReport::SetMessage(
        "The below data has been saved to file - '%s', \r\nplease send this file to the "
        "support team, Thank you!");
    _TUtBugReport::SetVersion("??.??.??");
}

TEST(CrashReportText, BuildReportInItsOrder)
{
    _TUtBugReport::SetMessage("Saved to '%s'.");
    _TUtBugReport::SetVersion("1.0.2.7");
    const std::string sDashes(59, '-');
    TUtString sOut("before|");
    // With the first two flags set the closing message and the Build Date line appear; with all
    // three clear, as below, neither does.
    _TUtBugReport::BuildReport("Illegal memory write at address 0x0", "Crash()", "a.cpp", "12",
                               "    main\r\n", "last line", sOut, true, true, false);
    const std::string sExpected = std::string("before|\r\nSaved to '%s'.\r\n\r\n\r\n") + sDashes + "\r\n" +
                                  "Illegal memory write at address 0x0\r\n\r\n" + "Symbol: Crash()\r\n" +
                                  "File: a.cpp\r\n" + "Line: 12\r\n" + "\r\n" +
                                  "Call Stacks:\r\n    main\r\n\r\n" +
                                  "Build Date: " + _TUtBugReport::GetBuildDate() + ", Ver: 1.0.2.7\r\n" +
                                  sDashes + "\r\n" + "Lastest Log Info:\r\nlast line\r\n" + sDashes;
    EXPECT_EQ(std::string(sOut.GetBuffer()), sExpected);

    // Null and empty parts are left out.
    TUtString sBare;
    _TUtBugReport::BuildReport(nullptr, "", nullptr, nullptr, "", "", sBare, false, false, false);
    // With every part null or empty only three dash lines and one blank line remain.
    EXPECT_EQ(std::string(sBare.GetBuffer()), sDashes + "\r\n\r\n" + sDashes + "\r\n" + sDashes);
    _TUtBugReport::SetMessage(
        "The below data has been saved to file - '%s', \r\nplease send this file to the "
        "support team, Thank you!");
}

TEST_F(CrashReport, SaveAndLoadGiveBackStackSystemAndLogTail)
{
    MkDir("logs");
    // The log is 600 bytes and the tail keeps its last 512, dropping the first 88.
    const std::string sLog = std::string(88, 'a') + std::string(500, 'b') + "0123456789AB"; // 600 bytes
    Put("logs/gameEr0.log", sLog);
    _TUtBugReport::SetExtraInfoCallback(&AppendExtra);
    _TUtBugReport::SetVersion("1.0.2.7");

    plat::FaultContext k;
    plat::CaptureCurrent(k, 0);
    _TUtBugReport kSaved;
    // The log name has a backslash and no extension, yet the reporter still reads
    // logs/gameEr0.log.
    ASSERT_TRUE(kSaved.Save(TUtString("some\\folder/crash.txt"), TUtString("logs\\gameEr0"), &k,
                            TUtString("Assertion failed, exp: \"x\" in .\\Utility\\TUtAssert at line 18\n")));
    _TUtBugReport::SetExtraInfoCallback(nullptr);
    // The name part of the prefix and the stamp, in the current folder.
    EXPECT_EQ(std::string(kSaved.GetFilePath().GetBuffer()), m_sDir + "/crash_20131017-142530.er");
    EXPECT_EQ(std::string(kSaved.GetLogTail().GetBuffer()), sLog.substr(88));

    _TUtBugReport kLoaded;
    ASSERT_TRUE(kLoaded.Load(kSaved.GetFilePath().GetBuffer()));
    EXPECT_STREQ(kLoaded.GetBuildDateText().GetBuffer(), _TUtBugReport::GetBuildDate());
    EXPECT_STREQ(kLoaded.GetVersionText().GetBuffer(), "1.0.2.7");
    EXPECT_STREQ(kLoaded.GetLogTail().GetBuffer(), sLog.substr(88).c_str());
    EXPECT_STREQ(kLoaded.GetAssertion().GetBuffer(),
                 "Assertion failed, exp: \"x\" in .\\Utility\\TUtAssert at line 18\n");
    const std::string sSystem = kLoaded.GetSystemInfo().GetBuffer();
    EXPECT_EQ(sSystem.compare(0, 10, "OS: Linux "), 0) << sSystem;
    for (const char* pc : {"\r\nCPU Vendor: ", "\r\nCPU type: ", "MHz\r\nRAM: ", " MB\r\nDisk Path: ",
                           "\r\n\r\nExtra: 42\r\n"})
        EXPECT_NE(sSystem.find(pc), std::string::npos) << pc << " in " << sSystem;
    EXPECT_NE(sSystem.find(std::string("Disk Path: ") + m_sDir + "\n\rDisk Size: "), std::string::npos);

    // The same frames as a walk of the context, without the context.
    _TUtStackFrame f;
    // InitFrame and StepFrame walk the captured context again; each loaded frame must equal the
    // walked one with its context cleared.
    _TUtBugReport::InitFrame(&f, &k);
    int i = 0;
    for (; _TUtBugReport::StepFrame(&f); ++i)
    {
        _TUtStackFrame kStored = f;
        kStored.ClearContext();
        const _TUtStackFrame* p = kLoaded.GetFrame(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(std::memcmp(p->acBytes, kStored.acBytes, sizeof(kStored.acBytes)), 0) << i;
    }
    EXPECT_GE(i, 2);
    EXPECT_EQ(kLoaded.GetFrameCount(), i);
    EXPECT_EQ(kLoaded.GetFrame(i), nullptr);
    // The fault record marks an assertion.
    const uint8_t* pRecord = kLoaded.GetRecord();
    ASSERT_NE(pRecord, nullptr);
    uint32_t uCode, uFlags, uCount, uParameter;
    // memcpy reads each field at its byte offset without assuming alignment.
    std::memcpy(&uCode, pRecord, 4);
    std::memcpy(&uFlags, pRecord + 4, 4);
    std::memcpy(&uCount, pRecord + 16, 4);
    std::memcpy(&uParameter, pRecord + 20, 4);
    EXPECT_EQ(uCode, 0xC0000005u);
    EXPECT_EQ(uFlags, 1u);
    EXPECT_EQ(uCount, 1u);
    EXPECT_EQ(uParameter, 615u);

    // The viewer's report.
    TUtString sTitle, sReport;
    // MakeFileReport loads the file and builds the viewer's text; an assertion gives this title
    // and puts its text right after the first dash line.
    ASSERT_TRUE(_TUtBugReport::MakeFileReport(kSaved.GetFilePath().GetBuffer(), sTitle, sReport));
    EXPECT_STREQ(sTitle.GetBuffer(), "Assertion Fail !");
    const std::string sText = sReport.GetBuffer();
    EXPECT_EQ(sText.find(std::string(59, '-') + "\r\nAssertion failed, exp: \"x\""), 0u) << sText;
    EXPECT_NE(sText.find("Call Stacks:\r\n    "), std::string::npos);
    EXPECT_NE(sText.find("Lastest Log Info:\r\n" + sLog.substr(88) + "\r\n"), std::string::npos);
    EXPECT_NE(sText.find(std::string("\r\n\r\nBuild Date: ") + _TUtBugReport::GetBuildDate() +
                         ", Ver: 1.0.2.7\r\n\r\nSystem Infomation: \r\nOS: Linux "),
              std::string::npos);
}

TEST_F(CrashReport, LogTailOfEveryLength)
{
    plat::FaultContext k;
    plat::CaptureCurrent(k, 0);
    struct Case
    {
        const char* pcLog; // null: no log file
        size_t uLength;
        // Logs of up to 512 bytes are kept whole; an empty or missing log gives an empty tail, and
        // an empty tail leaves the Log Info section out.
        size_t uTail;
    } cases[] = {{"Er0", 512, 512}, {"Er1", 100, 100}, {"Er2", 0, 0}, {nullptr, 0, 0}};
    for (const Case& c : cases)
    {
        if (c.pcLog)
            Put(std::string("game") + c.pcLog + ".log", std::string(c.uLength, 'z'));
        _TUtBugReport kSaved;
        // Every case saves with the prefix tail and the same fixed stamp, so each save writes the
        // same file name and each load reads the newest.
        ASSERT_TRUE(kSaved.Save(TUtString("tail"),
                                TUtString(c.pcLog ? (std::string("game") + c.pcLog).c_str() : "none"), &k,
                                TUtString()));
        _TUtBugReport kLoaded;
        ASSERT_TRUE(kLoaded.Load(kSaved.GetFilePath().GetBuffer()));
        EXPECT_EQ(static_cast<size_t>(kLoaded.GetLogTail().GetLength()), c.uTail);
        TUtString sReport;
        _TUtBugReport::BuildReport("t", nullptr, nullptr, nullptr, nullptr, kLoaded.GetLogTail().GetBuffer(),
                                   sReport, false, false, false);
        EXPECT_EQ(sReport.Find("Lastest Log Info:") >= 0, c.uTail > 0);
    }
}

TEST_F(CrashReport, LoadRefusesDamagedFiles)
{
    // Load's refusals go to the display handler, so RecordDisplay captures their text.
    debug_out.SetDisplayHandler(&RecordDisplay);
    Displays.clear();
    // Each case breaks the file at one place: a string length far beyond the file, a 65-character
    // date, a record block too short, a frame with mark 2, a last frame cut by 50 bytes, frames
    // with nothing after them, a 513-byte tail, a tail length cut to one byte, and an empty file.
    struct Case
    {
        const char* pcName;
        std::string sBody;
        const char* pcDamage;
    } cases[] = {
        {"huge_string.er",
         Body().Item(_TUtBugReport::GetBuildDate()).Item("v").s + std::string("\xff\xff\xff\x7f", 4),
         "system information"},
        {"long_date.er", Body().Item(std::string(65, 'd')).s, "build date"},
        {"short_record.er", Body().Item(_TUtBugReport::GetBuildDate()).Item("v").Item("OS").Raw(100).s,
         "fault record"},
        {"bad_mark.er", Body().Head().Frames(2).Frames(1, 2).s, "frames"},
        {"cut_frame.er", Body().Head().Frames(2).s.substr(0, Body().Head().Frames(2).s.size() - 50),
         "frames"},
        {"no_end.er", Body().Head().Frames(3).s, "frames"},
        {"long_tail.er", Body().Head().Raw(1).Item("").Item(std::string(513, 't')).s, "log tail"},
        {"cut_tail.er", Body().Head().Raw(1).Item("").s + "\x05", "log tail"},
        {"empty.er", std::string(), "build date"},
    };
    for (const Case& c : cases)
    {
        Body{c.sBody}.WriteTo(P(c.pcName));
        _TUtBugReport k;
        Displays.clear();
        EXPECT_FALSE(k.Load(P(c.pcName).c_str())) << c.pcName;
        // A refused file leaves no frames and no record behind.
        EXPECT_EQ(k.GetFrame(0), nullptr) << c.pcName;
        EXPECT_EQ(k.GetRecord(), nullptr) << c.pcName;
        ASSERT_FALSE(Displays.empty()) << c.pcName;
        EXPECT_EQ(Displays.back(), "2|_TUtBugReport::Load error !|the callstack file - " + P(c.pcName) +
                                       " is damaged at its " + c.pcDamage)
            << c.pcName;
    }
    Displays.clear();
    _TUtBugReport k;
    // A missing file gets its own message, distinct from the damaged ones.
    EXPECT_FALSE(k.Load(P("missing.er").c_str()));
    EXPECT_EQ(Displays.back(),
              "2|_TUtBugReport::Load error !|can't open the callstack file - " + P("missing.er"));
}

TEST_F(CrashReport, LoadKeepsAHundredFramesAndReadsOn)
{
    // Load keeps the first 100 of 130 frames, skips the rest, and still reads the assertion and
    // the tail after them.
    Body{Body().Head().Frames(130).Raw(1).Item("Assertion failed").Item("tail").s}.WriteTo(P("many.er"));
    _TUtBugReport k;
    ASSERT_TRUE(k.Load(P("many.er").c_str()));
    EXPECT_EQ(k.GetFrameCount(), 100);
    EXPECT_EQ(k.GetFrame(99)->GetReturnWord(), 100u);
    EXPECT_EQ(k.GetFrame(100), nullptr);
    EXPECT_EQ(k.GetFrame(-1), nullptr);
    EXPECT_STREQ(k.GetAssertion().GetBuffer(), "Assertion failed");
    EXPECT_STREQ(k.GetLogTail().GetBuffer(), "tail");
    // A stored context address is never used.
    EXPECT_EQ(k.GetFrame(0)->GetContext(), nullptr);
    TUtString sTitle, sReport;
    ASSERT_TRUE(_TUtBugReport::MakeFileReport(P("many.er").c_str(), sTitle, sReport));
    // Loaded frames give empty stack lines here, so the heading is followed at once by the
    // indented lines.
    EXPECT_EQ(sReport.Find("Call Stacks:\r\n    \r\n    \r\n"), sReport.Find("Call Stacks:"));
}

TEST_F(CrashReport, OtherBuildsAndVersionsLoadWithAMessage)
{
    debug_out.SetDisplayHandler(&RecordDisplay);
    _TUtBugReport::SetVersion("1.0.2.7");
    const std::string sDate = _TUtBugReport::GetBuildDate();
    struct Case
    {
        std::string sDate, sVersion;
        std::vector<std::string> kMessages;
    } cases[] = {
        {sDate, "1.0.2.7", {}},
        // Compared as text: the month's name decides.
        {"Aaa 99 9999", "1.0.2.7", {"build date", "older", "Aaa 99 9999/" + sDate}},
        {"zzz 00 0000",
         "1.0.2.6",
         {"build date", "newer", "zzz 00 0000/" + sDate, "version", "older", "1.0.2.6/1.0.2.7"}},
        {sDate, "1.0.10.0", {"version", "older", "1.0.10.0/1.0.2.7"}},
        {sDate, "2", {"version", "newer", "2/1.0.2.7"}},
    };
    for (const Case& c : cases)
    {
        Body{Body().Item(c.sDate).Item(c.sVersion).Item("OS: x\r\n").Raw(80).Raw(716).Raw(1).Item("").s}
            .WriteTo(P("v.er"));
        Displays.clear();
        _TUtBugReport k;
        EXPECT_TRUE(k.Load(P("v.er").c_str()));
        // Each display matches three expected parts, so kMessages holds three times as many
        // entries as Displays.
        ASSERT_EQ(Displays.size() * 3, c.kMessages.size()) << c.sDate << " " << c.sVersion;
        for (size_t i = 0; i < Displays.size(); ++i)
            EXPECT_EQ(Displays[i], "2|_TUtBugReport::Load error !|the " + c.kMessages[3 * i] +
                                       " of this callstack file - " + P("v.er") + " is " +
                                       c.kMessages[3 * i + 1] + " then EXE file(" + c.kMessages[3 * i + 2] +
                                       ")");
        // The file's tail item is empty, so the tail stays empty.
        EXPECT_EQ(k.GetLogTail().GetLength(), 0);
    }
}

TEST_F(CrashReport, SegmentationFaultWritesTheFileAndEndsWithOne)
{
    Put("gameEr0.log", "12:00 : TUtFile error open file x Fail!\n");
    // The child writes to 0x10, prints the report and must exit with 1; the parent then looks in
    // the shared folder for the file the child wrote.
    EXPECT_EXIT(
        {
            _TUtBugReport::SetLogName("gameEr0");
            Install();
            WriteTo(0x10);
        },
        testing::ExitedWithCode(1),
        "Access Violation: \r\nThe below data has been saved to file - '.*/bug_report_20131017-142530\\.er', "
        "\r\nplease send this file to the support team, Thank you!\r\n\r\n\r\n-+\r\n"
        "Illegal memory write at address 0x10\r\n\r\nSymbol: test_dovan\\+0x[0-9A-F]+\r\n\r\n"
        "Call Stacks:\r\n    test_dovan\\+0x.*"
        "Build Date: .*, Ver: 1\\.0\\.2\\.7\r\n\r\nSystem Infomation: \r\nOS: Linux .*CPU Vendor: .*RAM: .*"
        "Lastest Log Info:\r\n12:00 : TUtFile error open file x Fail!\n\r\n-+");
    ASSERT_EQ(Files(".er"), std::vector<std::string>{"bug_report_20131017-142530.er"});
    EXPECT_TRUE(Files(".dmp").empty());

    _TUtBugReport k;
    ASSERT_TRUE(k.Load(P("bug_report_20131017-142530.er").c_str()));
    EXPECT_TRUE(k.GetAssertion().IsEmpty());
    EXPECT_GE(k.GetFrameCount(), 3);
    EXPECT_STREQ(k.GetLogTail().GetBuffer(), "12:00 : TUtFile error open file x Fail!\n");
    uint64_t uAddress;
    // The fault address is read from offset 28 of the record.
    std::memcpy(&uAddress, k.GetRecord() + 28, 8);
    EXPECT_EQ(uAddress, 0x10u);
    uint32_t uMarker, uSignal;
    // The context starts with a marker word, followed by the signal number.
    std::memcpy(&uMarker, k.GetContext(), 4);
    std::memcpy(&uSignal, k.GetContext() + 4, 4);
    EXPECT_EQ(uMarker, 0x3436584Cu);
    EXPECT_EQ(uSignal, static_cast<uint32_t>(SIGSEGV));
    TUtString sTitle, sReport;
    ASSERT_TRUE(_TUtBugReport::MakeFileReport(P("bug_report_20131017-142530.er").c_str(), sTitle, sReport));
    EXPECT_STREQ(sTitle.GetBuffer(), "Access Violation !");
    EXPECT_NE(sReport.Find("Illegal memory write at address 0x10\r\n\r\nSymbol: test_dovan+0x"), -1)
        << sReport.GetBuffer();
}

TEST_F(CrashReport, ReadFaultStackOverflowAndDumpSwitch)
{
    EXPECT_EXIT(
        {
            Install();
            ReadFrom(0x20);
        },
        testing::ExitedWithCode(1), "Illegal memory read at address 0x20\r\n");
    // A stack overflow reaches the handler on its own stack; the dump switch writes no dump.
    EXPECT_EXIT(
        {
            debug_out.SetConsoleOutput(false);
            _TUtBugReport::SetFilePrefix("logs/overflow.txt");
            _TUtBugReport::Install(true);
            Recurse(0);
        },
        testing::ExitedWithCode(1), "Illegal memory (write|read) at address 0x7");
    // Both children used the same stamp, but the prefix logs/overflow.txt kept only overflow, in
    // the current folder.
    std::vector<std::string> kFiles = Files(".er");
    std::sort(kFiles.begin(), kFiles.end());
    EXPECT_EQ(kFiles,
              (std::vector<std::string>{"bug_report_20131017-142530.er", "overflow_20131017-142530.er"}));
    EXPECT_TRUE(Files(".dmp").empty());
}

TEST_F(CrashReport, FailedAssertionReportsItsLine)
{
    // The location in the message is the same fixed text as in the saved case above, not this
    // test's file and line.
    EXPECT_EXIT(
        {
            Install();
            TUT_ASSERT(m_sDir.empty());
        },
        testing::ExitedWithCode(1),
        "Assertion Failed!: \r\nThe below data .*\r\n-+\r\nAssertion failed, exp: \"m_sDir\\.empty\\(\\)\" "
        "in "
        "\\.\\\\Utility\\\\TUtAssert at line 18\n\r\n\r\n\r\nCall Stacks:\r\n    .*System Infomation: ");
    ASSERT_EQ(Files(".er").size(), 1u);
    _TUtBugReport k;
    ASSERT_TRUE(k.Load(P(Files(".er")[0]).c_str()));
    EXPECT_STREQ(k.GetAssertion().GetBuffer(),
                 "Assertion failed, exp: \"m_sDir.empty()\" in .\\Utility\\TUtAssert at line 18\n");
}

TEST_F(CrashReport, AssertionReportGoesToTheClipboard)
{
    // The hook prints at most 40 characters of what it gets, enough for the parent to see the
    // report text reached the clipboard.
    EXPECT_EXIT(
        {
            Install();
            plat::SetClipboardHooks(
                [](const char* pcText)
                {
                    std::fprintf(stderr, "clipboard<%.40s>", pcText);
                    return true;
                },
                nullptr);
            TUtAssert("on the clipboard");
        },
        testing::ExitedWithCode(1), "clipboard<\r\nThe below data has been saved to file");
}

TEST_F(CrashReport, SecondFaultEndsTheProcess)
{
    // The callback faults during the first report, and the process must still end with 1 instead
    // of looping in the handler.
    EXPECT_EXIT(
        {
            Install();
            _TUtBugReport::SetBeforeReportCallback(&FaultAgain);
            WriteTo(0x20);
        },
        testing::ExitedWithCode(1), "");
    // The file was written before the callback ran.
    EXPECT_EQ(Files(".er").size(), 1u);
    // The debug log, if one exists, must not hold the report text.
    EXPECT_FALSE(Exists("debug_outEr0.log") &&
                 Get("debug_outEr0.log").find("Access Violation") != std::string::npos);
}

TEST_F(CrashReport, ClosingMessageTakesPathAndBreaksAndIsCut)
{
    // The two-character sequences \n and \r in the message become real line breaks, and %s becomes
    // the file's full path.
    EXPECT_EXIT(
        {
            Install();
            _TUtBugReport::SetMessage("Saved:\\n[%s]\\rend");
            WriteTo(0x10);
        },
        testing::ExitedWithCode(1),
        "Access Violation: \r\nSaved:\n\\[/.*/bug_report_20131017-142530\\.er\\]\rend\r\n");

    // A deep current folder: the message is cut to its buffer.
    std::string sDeep = m_sDir;
    // Six 40-character folders push the expanded message past 255 characters.
    for (int i = 0; i < 6; ++i)
    {
        sDeep += "/" + std::string(40, 'd');
        ::mkdir(sDeep.c_str(), 0755); // the death test's child makes them again
    }
    const std::string sMessage = "[%s]";
    const std::string sExpanded = "[" + sDeep + "/bug_report_20131017-142530.er]";
    ASSERT_GT(sExpanded.size(), 255u);
    // The message is cut to 255 characters: the escaped bracket plus the next 254.
    EXPECT_EXIT(
        {
            if (::chdir(sDeep.c_str()) != 0)
                std::_Exit(3);
            Install();
            _TUtBugReport::SetMessage(sMessage.c_str());
            WriteTo(0x10);
        },
        testing::ExitedWithCode(1), "Access Violation: \r\n\\[" + sExpanded.substr(1, 254) + "\r\n\r\n\r\n");
}

TEST_F(CrashReport, OtherFatalSignalsKeepTheirDefault)
{
    // SIGFPE raised by hand is not handled by the reporter: the process dies by that signal and
    // leaves no report file.
    EXPECT_EXIT(
        {
            Install();
            ::raise(SIGFPE);
        },
        testing::KilledBySignal(SIGFPE), "");
    EXPECT_TRUE(Files(".er").empty());
}
