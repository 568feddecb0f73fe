// A received file put in place whole or not at all: through a staging file beside
// the target, flushed and renamed over it. A failure at any step leaves the old
// file as it was; a running program can be replaced.
#include "update/TUsGzip.h"
#include "update/TUsInstall.h"

#include "Utility/TUtMD5.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include "UpdateTestSupport.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

namespace
{
std::string Md5Of(const std::string& s)
{
    // Returns the raw 16-byte digest, the same form TUsInstallFile writes into its digest buffer,
    // so the two compare as strings.
    TUtMd5Context md5;
    TUtMd5Init(&md5);
    TUtMd5Update(&md5, s.data(), unsigned(s.size()));
    uint8_t ac[16];
    TUtMd5Final(ac, &md5);
    return std::string(reinterpret_cast<const char*>(ac), 16);
}

mode_t ModeOf(const std::string& sPath)
{
    struct stat st
    {
    };
    // Keeps the permission and special bits; 0 stands for a path that cannot be stat'ed.
    return ::stat(sPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

class Install : public UpdateDir
{
protected:
    void TearDown() override
    {
        // Injected failures are cleared first, so one left by a test that stopped early reaches
        // neither the base teardown nor the next test.
        plat::ClearFsFailures();
        UpdateDir::TearDown();
    }
};

TEST(InstallStaging, TheStagingNameLiesBesideTheTarget)
{
    // The staging name keeps the target's folder, with either separator, and changes only the file
    // name.
    EXPECT_EQ(std::string(TUsStagingName("a.txt").GetBuffer()), "__a.txt.new");
    EXPECT_EQ(std::string(TUsStagingName("config/Updater.bcc").GetBuffer()), "config/__Updater.bcc.new");
    EXPECT_EQ(std::string(TUsStagingName("a\\b\\c.txt").GetBuffer()), "a\\b\\__c.txt.new");
}

TEST_F(Install, EachWayInOrOutLeavesTheOldFileOrTheNewOneWhole)
{
    const std::string sOld = "the old bytes";
    std::string sNew(200000, '\0');
    // A linear congruential step fills sNew with fixed pseudo-random bytes, taking the top byte of
    // each state, so every run installs the same 200000 bytes.
    uint32_t u = 1;
    for (char& c : sNew)
        c = char((u = u * 1664525u + 1013904223u) >> 24);
    struct Case
    {
        const char* pcWhat;
        const char* pcTarget;
        bool bCompressed;
        std::string sSource; // bytes of the received file
        bool bOldExists;
        bool bStaleStaging; // a read-only staging file of a killed run
        plat::FsOp failing;
        bool bFails;
    };
    const plat::FsOp kNone = plat::FsOp::MakeDir; // no install makes a folder here
    // The plain source read through the gzip reader is expected to succeed, and its digest is
    // checked too, so that path takes bytes that are not gzip as they stand.
    const Case cases[] = {
        {"gzip over a file", "a.txt", true, TUsGzipBytes(sNew), true, false, kNone, false},
        {"plain copy below a folder", "sub/b.bin", false, sNew, true, false, kNone, false},
        {"gzip onto a new name", "sub/new.bin", true, TUsGzipBytes(sNew), false, false, kNone, false},
        {"a plain source through the gzip reader", "c.txt", true, sNew, true, false, kNone, false},
        {"over a killed run's staging file", "d.txt", true, TUsGzipBytes(sNew), true, true, kNone, false},
        {"a gzip stream cut short", "e.txt", true, TUsGzipBytes(sNew).substr(0, 500), true, false, kNone,
         true},
        {"the rename refused", "f.txt", true, TUsGzipBytes(sNew), true, false, plat::FsOp::Rename, true},
        {"the copy refused", "g.txt", false, sNew, true, false, plat::FsOp::Copy, true},
        {"the staging file not opened", "h.txt", true, TUsGzipBytes(sNew), true, false, plat::FsOp::Open,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        const std::string sTarget = c.pcTarget;
        const std::string sStage = TUsStagingName(c.pcTarget).GetBuffer();
        Write("received", c.sSource);
        if (c.bOldExists)
            Write(sTarget, sOld);
        if (c.bStaleStaging)
        {
            Write(sStage, "half of an earlier try");
            // A read-only leftover from an earlier run must not stop the install.
            ASSERT_EQ(::chmod(P(sStage).c_str(), 0444), 0);
        }
        // The chosen file operation fails with EIO during the install.
        if (c.failing != kNone)
            plat::InjectFsFailure(c.failing, EIO, -1, "__");
        UsLogRecorder log;
        uint8_t acDigest[16] = {};
        const bool bInstalled = TUsInstallFile("received", c.pcTarget, c.bCompressed, acDigest);
        // Clearing right after the install lets the checks below run without the injected failure.
        plat::ClearFsFailures();
        EXPECT_EQ(bInstalled, !c.bFails);
        if (c.bFails)
        {
            // A failed install leaves the target as before: present with the old bytes if it
            // existed, absent if not. It also leaves something in the log.
            EXPECT_EQ(Exists(P(sTarget)), c.bOldExists);
            if (c.bOldExists)
            {
                EXPECT_EQ(Get(P(sTarget)), sOld);
            }
            EXPECT_FALSE(log.Get().empty());
        }
        else
        {
            EXPECT_TRUE(Get(P(sTarget)) == sNew);
            if (c.bCompressed)
            {
                // For gzip input the digest is that of the decompressed bytes, sNew, not of the
                // received file.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(acDigest), 16), Md5Of(sNew));
            }
        }
        // Whatever the outcome, no staging file is left behind and the received file is unchanged.
        EXPECT_FALSE(Exists(P(sStage)));
        EXPECT_TRUE(Get(P("received")) == c.sSource); // the received file is the caller's
    }
}

TEST_F(Install, AProgramGetsItsRunBitsBeforeItAppears)
{
    // The first four bytes are the ELF magic. A file starting with them is expected to get all
    // three execute bits, and plain text none, compressed or not.
    const std::string sProgram = std::string("\x7f"
                                             "ELF",
                                             4) +
                                 std::string(100, '\0');
    MkDir(P("bin"));
    for (bool bCompressed : {true, false})
    {
        Write("received", bCompressed ? TUsGzipBytes(sProgram) : sProgram);
        ASSERT_TRUE(TUsInstallFile("received", "bin/tool", bCompressed, nullptr));
        EXPECT_EQ(ModeOf(P("bin/tool")) & 0111, 0111u) << bCompressed;
        Write("received", bCompressed ? TUsGzipBytes("plain text") : "plain text");
        ASSERT_TRUE(TUsInstallFile("received", "bin/notes", bCompressed, nullptr));
        EXPECT_EQ(ModeOf(P("bin/notes")) & 0111, 0u) << bCompressed;
    }
}

// The patcher replaces its own program while it runs (as the running
// Updater.bin's source, or run directly): the new bytes appear under the
// name, and the running process keeps the old ones.
TEST_F(Install, ARunningProgramIsReplacedAndRunsOn)
{
    const std::string sSleep = Get("/bin/sleep");
    ASSERT_FALSE(sSleep.empty());
    // A copy of /bin/sleep is a real executable that can keep running while its file is replaced.
    Write("Repair.exe", sSleep);
    ASSERT_EQ(::chmod(P("Repair.exe").c_str(), 0755), 0);
    for (bool bCompressed : {true, false})
    {
        SCOPED_TRACE(bCompressed ? "gzip" : "copy");
        // The argument 30 keeps the process alive through the install.
        const plat::ProcessId pid = plat::StartProcess(P("Repair.exe"), {"30"}, m_sDir.c_str());
        ASSERT_NE(pid, 0);
        const std::string sNew = sSleep + "\nrelease " + (bCompressed ? "1" : "2") + "\n";
        Write("received", bCompressed ? TUsGzipBytes(sNew) : sNew);
        EXPECT_TRUE(TUsInstallFile("received", "Repair.exe", bCompressed, nullptr));
        EXPECT_TRUE(Get(P("Repair.exe")) == sNew);
        int iCode = 0;
        // WaitProcess without waiting returns false while the process still runs on its old bytes.
        EXPECT_FALSE(plat::WaitProcess(pid, false, &iCode)); // still running
        ::kill(pid_t(pid), SIGKILL);
        // Reaping after the kill ends this pass's process before the next pass starts its own.
        plat::WaitProcess(pid, true, &iCode);
    }
    // The new program runs.
    const plat::ProcessId pid = plat::StartProcess(P("Repair.exe"), {"0"}, m_sDir.c_str());
    // The installed bytes are sleep with text appended; run with 0, they must still exit with code
    // 0.
    ASSERT_NE(pid, 0);
    int iCode = -1;
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
    EXPECT_EQ(iCode, 0);
}
