/*
 * Tests of the tool that rebuilds the file index. Each test writes files into the scratch folder,
 * which is also the current folder, and runs TUsUpdateTool. It then reads update.log back through
 * Entries and compares each value with Md5Hex. It also checks nupdate.log through Gunzip and the
 * DataVersion in version.log. The fixture's UsLogRecorder catches the tool's log lines for the
 * whole test. The last tests fork children that are killed or limited while TUsSaveList runs, and
 * check that update.log still loads whole.
 */
#include "update/TUsListFile.h"
#include "update/TUsUpdateTool.h"

#include "Utility/TUtMD5.h"

#include "UpdateTestSupport.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <string>

namespace
{
// Hashes the bytes with TUtMd5 and renders the 16-byte digest with TUsDigestText; the first test
// shows the result is 32 uppercase hex digits.
std::string Md5Hex(const std::string& bytes)
{
    uint8_t ac[16];
    TUtMd5(bytes.data(), bytes.size(), ac);
    return TUsDigestText(ac).GetBuffer();
}

// Reads the whole file in 4096-byte chunks; a file that can't be opened gives an empty string, and
// a read error ends it early.
std::string Gunzip(const std::string& path)
{
    gzFile f = gzopen(path.c_str(), "rb");
    std::string out;
    char ac[4096];
    int n;
    while (f && (n = gzread(f, ac, sizeof(ac))) > 0)
        out.append(ac, size_t(n));
    if (f)
        gzclose(f);
    return out;
}

class UpdateTool : public UpdateDir
{
protected:
    bool Rebuild()
    {
        TUsUpdateTool tool;
        return tool.Update(false, false, false, TUtString(), TUtString(), false);
    }
    // Built with the fixture, so it clears the shared lines and hooks the log before each test
    // body, and unhooks after.
    UsLogRecorder m_log;
};

TEST_F(UpdateTool, WritesTheListItsGzipCopyAndTheVersion)
{
    Write("a.txt", "alpha");
    Write("sub/b.txt", "beta\n");
    ASSERT_TRUE(Rebuild());
    const auto index = Entries("./update.log");
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("a.txt"), Md5Hex("alpha") + ",0");
    EXPECT_EQ(index.at("sub/b.txt"), Md5Hex("beta\n") + ",0");
    for (const auto& kv : index)
    {
        // 32 hex digits plus ",0" give 34 characters.
        ASSERT_EQ(kv.second.size(), 34u);
        // The first non-hex character must be the comma at index 32, so the digest is all
        // uppercase hex.
        EXPECT_EQ(kv.second.find_first_not_of("0123456789ABCDEF"), 32u) << kv.second;
        EXPECT_EQ(kv.second.substr(32), ",0");
    }

    const std::string sList = Get(P("update.log"));
    EXPECT_EQ(Gunzip(P("nupdate.log")), sList);
    // zlib's gzread passes plain files through unchanged, so matching Gunzip alone would not prove
    // compression.
    EXPECT_NE(Get(P("nupdate.log")), sList); // really compressed
    // DataVersion is the MD5 of update.log's exact bytes.
    EXPECT_EQ(Entries("./version.log").at("DataVersion"), Md5Hex(sList));
    EXPECT_FALSE(Exists(P("nupdate_.log")));
    EXPECT_TRUE(m_log.Has("Processing sub/b.txt\n"));

    // A second rebuild of the same tree gives the same bytes.
    ASSERT_TRUE(Rebuild());
    EXPECT_EQ(Get(P("update.log")), sList);
}

TEST_F(UpdateTool, NamesThatGetNoEntry)
{
    Write("my file.txt", "x");
    Write("dir x/c.txt", "y");
    Write("ok.txt", "z");
    // Each generated log name is written both at the top and two folders deep; neither place may
    // get an entry.
    for (const char* pc :
         {"nupdate.log", "update.log", "version.log", "patcher.log", "debug_out.log", "updatetool.log"})
    {
        Write(pc, "old");
        Write(std::string("deep/er/") + pc, "old");
    }
    Write("a#b.txt", "hash"); // the list's text form can't hold it
    ASSERT_TRUE(Rebuild());
    const auto index = Entries("./update.log");
    // Of all the names written, only ok.txt is listed: names with spaces or '#', and the log
    // names, are left out.
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.count("ok.txt"), 1u);
    // A name with a space is still hashed and logged even though it gets no entry.
    EXPECT_TRUE(m_log.Has("Updating my file.txt, version set to " + Md5Hex("x") + "\n")); // hashed, logged
    EXPECT_FALSE(m_log.HasText("Processing deep/er/update.log"));

    TUsUpdateTool checking;
    // With the last argument true, the same tree makes Update return false.
    EXPECT_FALSE(checking.Update(false, false, false, TUtString(), TUtString(), true));
    EXPECT_TRUE(m_log.HasText("contain SPACE in filename"));
}

TEST_F(UpdateTool, EmptyTreeStillWritesTheThreeFiles)
{
    int iCalls = 0;
    // The callback lambda captures nothing, so it reaches the local counter through a static
    // pointer.
    static int* s_pCalls;
    s_pCalls = &iCalls;
    TUsUpdateTool tool;
    tool.SetProgressCallback([](int) { ++*s_pCalls; });
    ASSERT_TRUE(tool.Update(false, false, false, TUtString(), TUtString(), false));
    EXPECT_EQ(tool.GetTotalCount(), 0);
    EXPECT_EQ(iCalls, 0);
    for (const char* pc : {"update.log", "nupdate.log", "version.log"})
        EXPECT_TRUE(Exists(P(pc))) << pc;
    bool bLoaded = false;
    EXPECT_TRUE(Entries("./update.log", &bLoaded).empty());
    EXPECT_TRUE(bLoaded);
    // The empty list's bytes hash as the empty string.
    EXPECT_EQ(Entries("./version.log").at("DataVersion"), Md5Hex(""));
}

TEST_F(UpdateTool, RebuildWindowFollowsTheProgress)
{
    // Four files make each one a quarter: 1/4 gives 25, then 50, 75 and 100.
    for (int i = 0; i < 4; ++i)
        Write("f" + std::to_string(i), std::string(size_t(i), 'q'));
    static std::vector<int> s_seen;
    s_seen.clear();
    CMD5LogMFCDlg window;
    window.OnInitDialog(nullptr);
    EXPECT_STREQ(window.GetText().GetBuffer(), "正在修复，请稍候...");
    EXPECT_FALSE(window.IsShown());
    window.SetProgressObserver([](int iPercent) { s_seen.push_back(iPercent); });
    ASSERT_TRUE(window.RunRebuild());
    EXPECT_EQ(s_seen, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(window.GetPercent(), 100);
    EXPECT_TRUE(window.IsShown());
    // The static handler moves no window once the rebuild is over.
    CMD5LogMFCDlg::OnRebuildProgress(3); // no rebuild running: nobody moves
    EXPECT_EQ(window.GetPercent(), 100);

    TUtConfiguration labels(false);
    labels.SetValue("LABEL_IndexRebuilding", "Rebuilding");
    // Initializing again with labels replaces the text and resets the percent to 0.
    window.OnInitDialog(&labels);
    EXPECT_STREQ(window.GetText().GetBuffer(), "Rebuilding");
    EXPECT_EQ(window.GetPercent(), 0);
}

TEST_F(UpdateTool, MirrorsIntoADestinationAndKeepsASourceThatIsItsOwnTarget)
{
    Write("src/a.txt", "alpha");
    TUsUpdateTool tool;
    tool.SetWorkingDir(TUtString(P("src").c_str()));
    tool.SetDestDir(TUtString(P("out").c_str()));
    // The second flag with a destination set writes gzip copies into out, with its own update.log.
    ASSERT_TRUE(tool.Update(false, true, false, TUtString(), TUtString(), false));
    EXPECT_EQ(Gunzip(P("out/a.txt")), "alpha");
    EXPECT_EQ(Entries(P("out/update.log")).at("a.txt"), Md5Hex("alpha") + ",0");

    // Compressing onto itself would empty the file: it is left alone.
    TUsUpdateTool same;
    // With no folders set, source and destination are the same, so src/a.txt must keep its plain
    // bytes.
    ASSERT_TRUE(same.Update(false, true, false, TUtString(), TUtString(), false));
    EXPECT_EQ(Get(P("src/a.txt")), "alpha");
}

TEST_F(UpdateTool, ComputeDataVersionHashesAFileOfTheWorkingFolder)
{
    Write("list", "abc");
    TUsUpdateTool tool;
    TUtString s;
    // Hashes the named file, stores the digest as DataVersion in the version configuration, and
    // returns it; a missing file gives an empty result.
    EXPECT_STREQ(tool.ComputeDataVersion(s, "list").GetBuffer(), Md5Hex("abc").c_str());
    EXPECT_STREQ(tool.GetVersionConf().GetValue("DataVersion")->GetBuffer(), Md5Hex("abc").c_str());
    EXPECT_TRUE(m_log.Has("Setting DataVersion to: " + Md5Hex("abc") + "\n"));
    EXPECT_TRUE(tool.ComputeDataVersion(s, "missing").IsEmpty());
}

// A process killed while it saves the index leaves a whole file: the old one or
// the new one.
TEST_F(UpdateTool, IndexSaveKilledMidwayAlwaysLeavesALoadableFile)
{
    // 5000 entries make each save long enough for a kill to land inside one.
    const int kEntries = 5000;
    TUtConfiguration index(false);
    for (int i = 0; i < kEntries; ++i)
        index.SetValue(TUtString("data/file_") + TUtString(i) + ".bin", Md5Hex(std::to_string(i)).c_str());
    ASSERT_TRUE(TUsSaveList(index, "./update.log"));
    for (int round = 0; round < 6; ++round)
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            ::close(fds[0]);
            for (;;)
            {
                TUsSaveList(index, "./update.log");
                // One byte per finished save; the child ends only when the pipe can no longer be
                // written.
                if (::write(fds[1], "s", 1) != 1)
                    ::_exit(0);
            }
        }
        ::close(fds[1]);
        // Let it finish some saves, then kill it somewhere inside the next one.
        char c;
        // Reading round+1 bytes lets that many saves finish, so the kill falls in a later save.
        for (int n = 0; n <= round; ++n)
            ASSERT_EQ(::read(fds[0], &c, 1), 1);
        ::kill(pid, SIGKILL);
        int iStatus = 0;
        ::waitpid(pid, &iStatus, 0);
        ::close(fds[0]);
        // Whether the old or the new copy survives, both hold every entry.
        EXPECT_EQ(Entries("./update.log").size(), size_t(kEntries)) << "round " << round;
    }
}
TEST_F(UpdateTool, AFailedSaveLeavesTheOldFile)
{
    TUtConfiguration index(false);
    index.SetValue("a.txt", "old");
    ASSERT_TRUE(TUsSaveList(index, "./update.log"));
    const std::string sOld = Get(P("update.log"));
    index.SetValue("a.txt", "new");
    // Makes renaming update.log fail with EACCES, so the new copy can't replace the old one.
    plat::InjectFsFailure(plat::FsOp::Rename, EACCES, 1, "update.log");
    EXPECT_FALSE(TUsSaveList(index, "./update.log"));
    plat::ClearFsFailures();
    EXPECT_EQ(Get(P("update.log")), sOld);
    // The temporary copy must be removed after the failed rename.
    EXPECT_FALSE(Exists(P("update.log.tmp")));
    EXPECT_TRUE(m_log.HasText("TUsSaveList: can't rename"));
}

// A short write (the disk fills, here a file-size limit) leaves the old index;
// values with and without entries are counted as the save writes them.
TEST_F(UpdateTool, AShortSaveLeavesTheOldFile)
{
    TUtConfiguration index(false);
    index.SetValue("a.txt", "old");
    ASSERT_TRUE(TUsSaveList(index, "./update.log"));
    const std::string sOld = Get(P("update.log"));
    for (int i = 0; i < 200; ++i)
        index.SetValue(TUtString("data/file_") + TUtString(i) + ".bin", Md5Hex(std::to_string(i)).c_str());
    // A label with two values and one with none check that the save counts both.
    index.SetValue("two", "x");
    index.SelectLabel("two");
    index.AppendValue("y");
    index.AddLabel("none");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // A 4096-byte file-size limit with SIGXFSZ ignored makes writes come up short instead of
        // killing the child.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(TUsSaveList(index, "./update.log") ? 1 : 0);
    }
    int iStatus = -1;
    ASSERT_EQ(::waitpid(pid, &iStatus, 0), pid);
    // The child exits with 0 only when the save reported failure.
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);
    EXPECT_EQ(Get(P("update.log")), sOld);
    EXPECT_FALSE(Exists(P("update.log.tmp")));
    // Without the limit the same entries save and read back whole.
    ASSERT_TRUE(TUsSaveList(index, "./update.log"));
    bool bLoaded = false;
    // Every label, including the one without values, must read back.
    EXPECT_EQ(Entries(P("update.log"), &bLoaded).size(), size_t(index.LabelCount()));
    EXPECT_TRUE(bLoaded);
}
} // namespace
