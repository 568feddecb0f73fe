/*
 * Tests the patcher's file helpers on a POSIX system. They cover deleting files and folders, with
 * a fallback that renames what cannot go to a "_del" name, and copying over files, including a
 * running program whose old image is kept under "_ren". They also cover the descriptor-based file
 * class, the finder's listings and the mirroring of a folder tree. Each test builds its files in
 * the scratch folder and calls a helper with Windows-style names (backslashes, other letter case),
 * then checks the disk. Failures are forced with plat::InjectFsFailure, and ConsoleOf captures
 * what a call prints so reports can be compared word for word.
 */
#include "Utility/TUtFileSystem.h"

#include "PatcherTestSupport.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

namespace
{
// Copies each entry's buffer into a std::string, so that whole lists compare with EXPECT_EQ and
// print readably when they differ.
std::vector<std::string> Names(const std::vector<TUtString>& list)
{
    std::vector<std::string> v;
    for (const TUtString& s : list)
        v.push_back(s.GetBuffer());
    return v;
}

// A copy of a real program, running from the scratch folder until the guard ends.
class RunningProgram
{
public:
    // Copies /bin/sleep to the path and starts it with "60", so the file is an image the kernel
    // has in use. If the copy fails, m_pid stays 0 and Running() lets the test stop with ASSERT.
    explicit RunningProgram(const std::string& sPath) : m_pid(0)
    {
        if (plat::CopyFile("/bin/sleep", sPath.c_str()) == 0)
            m_pid = plat::StartProcess(sPath, {"60"}, nullptr);
    }
    // Kills and then waits, so the process is reaped when the guard leaves scope. Being a local of
    // the test body, it is destroyed before the fixture's TearDown runs.
    ~RunningProgram()
    {
        if (m_pid != 0)
        {
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
            plat::WaitProcess(m_pid, true, nullptr);
        }
    }
    bool Running() const { return m_pid != 0; }

private:
    // 0 means no process was started, and the destructor then does nothing.
    plat::ProcessId m_pid;
};
} // namespace

class PatcherFileSystem : public PatcherDir
{
protected:
    // Injected failures are cleared before the base tear down, so a failure whose count the test
    // did not use up cannot reach the base class's clean-up or a later test.
    void TearDown() override
    {
        plat::ClearFsFailures();
        PatcherDir::TearDown();
    }
};

// ---------------------------------------------------------------- deleting

TEST_F(PatcherFileSystem, DeleteFileRemovesReadOnlyFilesAndReportsUnlessQuiet)
{
    Put(P("ro.txt"), "x");
    // A 0444 mode and a name given as "RO.txt" show that deletion ignores the read-only bit and
    // matches the name in any letter case.
    ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
    EXPECT_TRUE(TUtDeleteFile("RO.txt"));
    EXPECT_FALSE(Exists(P("ro.txt")));

    // The second argument silences the report: the same failed call prints "error code: 2" (No
    // such file or directory) only when it is false.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtDeleteFile("missing", false, true)); }),
              "TUtDeleteFile:: Error, error code: 2 error msg: No such file or directory\n");
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtDeleteFile("missing", true, true)); }), "");
    // Even with the fallback allowed, a missing file leaves no "_del" entry behind.
    EXPECT_FALSE(Exists(P("missing_del")));
}

TEST_F(PatcherFileSystem, AFileThatCannotBeDeletedIsMovedToDel)
{
    Put(P("in_use.dll"), "busy");
    Put(P("in_use.dll_del"), "an older one");
    ASSERT_EQ(::chmod(P("in_use.dll_del").c_str(), 0444), 0);
    // A count of 1 makes only the first remove of in_use.dll fail with EBUSY. The file is then
    // moved to its "_del" name, replacing the older read-only one, whose content becomes "busy".
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, 1, "in_use.dll");
    EXPECT_TRUE(TUtDeleteFile("in_use.dll", false, true));
    EXPECT_FALSE(Exists(P("in_use.dll")));
    EXPECT_EQ(Get(P("in_use.dll_del")), "busy");

    // Without the fallback, or when the move fails too, it stays and is reported.
    Put(P("stuck"), "s");
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, 1, "stuck");
    // With the third argument false there is no move, and the remove's own EBUSY (16) is printed.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtDeleteFile("stuck", false, false)); }),
              "TUtDeleteFile:: Error, error code: 16 error msg: Device or resource busy\n");
    // The remove fails twice and the rename once, so no path through the fallback succeeds. The
    // printed code is the rename's EACCES (13), not the remove's.
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, 2, "stuck");
    plat::InjectFsFailure(plat::FsOp::Rename, EACCES, 1, "stuck");
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtDeleteFile("stuck", false, true)); }),
              "TUtDeleteFile:: Error, error code: 13 error msg: Permission denied\n");
    EXPECT_EQ(Get(P("stuck")), "s");
}

TEST_F(PatcherFileSystem, DeleteDirRemovesTheDeepestFolderFirst)
{
    // Lengths and names disagree: a/zz is listed after a/b/c/d but is shorter.
    for (const char* pcDir : {"a", "a/b", "a/b/c", "a/b/c/d", "a/zz"})
        ASSERT_TRUE(MkDir(P(pcDir)));
    Put(P("a/1.txt"), "1");
    Put(P("a/b/c/d/2.txt"), "2");
    // A read-only file at the deepest level must go too, or d and every folder above it would
    // stay.
    ASSERT_EQ(::chmod(P("a/b/c/d/2.txt").c_str(), 0444), 0);
    // A folder removed before its own subfolder would fail and be moved aside.
    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtFileEx::DeleteDir("a\\", true, true, false, false)); }), "");
    EXPECT_FALSE(Exists(P("a")));
    // No "_del" folder means no folder was ever tried while it still held a subfolder.
    EXPECT_FALSE(Exists(P("a_del")));

    // A subfolder that stays is moved aside whatever the caller asked; the folder
    // itself follows the caller's flags.
    for (const char* pcDir : {"t", "t/s", "t/s/keep"})
        ASSERT_TRUE(MkDir(P(pcDir)));
    // keep refuses once with EBUSY and is moved to keep_del. That leaves s not empty (error 39),
    // so s is moved to s_del. t itself is then reported and stays, and the call returns false.
    plat::InjectFsFailure(plat::FsOp::RemoveDir, EBUSY, 1, "t/s/keep");
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtFileEx::DeleteDir("t", false, true, false, false)); }),
              "TUtFileEx::_DeleteDir:: Error, error code: 39 error msg: Directory not empty\n");
    EXPECT_TRUE(plat::IsDirectory(P("t/s_del/keep_del").c_str()));
    // With neither flag only the folder itself is tried.
    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtFileEx::DeleteDir("t", false, false, true, true)); }), "");
    EXPECT_TRUE(plat::IsDirectory(P("t_del/s_del/keep_del").c_str()));
    // No failure is armed now, so deleting with the second flag true removes the whole moved tree.
    EXPECT_TRUE(TUtFileEx::DeleteDir("t_del", false, true, true, false));
    EXPECT_FALSE(Exists(P("t_del")));
}

// ---------------------------------------------------------------- copying

TEST_F(PatcherFileSystem, CopyOverARunningProgramLeavesTheOldOneUnderRen)
{
    const std::string sProg = P("launcher");
    RunningProgram running(sProg);
    ASSERT_TRUE(running.Running());
    const std::string sOld = Get(sProg);
    Put(P("update"), "the new program");
    Put(sProg + "_ren", "an older spare");
    // Copying straight over the running image fails with ETXTBSY. This is what forces TUtCopyFile
    // to move the old program aside first.
    ASSERT_EQ(plat::CopyFile(P("update").c_str(), sProg.c_str()), ETXTBSY);

    // With the third argument false there is no move aside, so the copy is refused and reported.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCopyFile("update", "launcher", false)); }),
              "TUtCopyFile::Unable to copy file update to launcher\n");
    EXPECT_TRUE(TUtCopyFile("update", "launcher", true));
    EXPECT_EQ(Get(sProg), "the new program");
    // The older spare is overwritten by the image that was running, not kept alongside it.
    EXPECT_EQ(Get(sProg + "_ren"), sOld);
    // The new program file may run as the old one did.
    EXPECT_EQ(Mode(sProg) & 0111, 0111u);
}

TEST_F(PatcherFileSystem, CopiesKeepTheRunBitsOfTheFileTheyReplace)
{
    Put(P("received"), "v2");
    ASSERT_EQ(::chmod(P("received").c_str(), 0444), 0); // as the descriptor file made it
    Put(P("prog"), "v1");
    ASSERT_EQ(::chmod(P("prog").c_str(), 0750), 0);
    EXPECT_TRUE(TUtCopyFile("received", "prog"));
    EXPECT_EQ(Get(P("prog")), "v2");
    // The result is the source's 0444 plus the target's execute bits: 0750 has x for owner and
    // group, giving 0444 | 0110 = 0554.
    EXPECT_EQ(Mode(P("prog")), 0444u | 0110u);
    // Read-only targets are replaced again, and a data file stays without run bits.
    Put(P("data.cfg"), "old");
    ASSERT_EQ(::chmod(P("data.cfg").c_str(), 0444), 0);
    EXPECT_TRUE(TUtCopyFile("received", "data.cfg"));
    EXPECT_EQ(Get(P("data.cfg")), "v2");
    // A read-only target without execute bits is still replaced and simply takes the source's
    // 0444. A target that does not exist yet (new.cfg) takes the same mode.
    EXPECT_EQ(Mode(P("data.cfg")), 0444u);
    EXPECT_TRUE(TUtCopyFile("received", "new.cfg"));
    EXPECT_EQ(Mode(P("new.cfg")), 0444u);
}

TEST_F(PatcherFileSystem, ACopyThatCannotBeMadeNeverCostsTheTarget)
{
    Put(P("dst"), "precious");
    // A missing source fails before anything happens to the target: dst keeps its content and no
    // "_ren" copy is made.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCopyFile("missing", "dst", true)); }),
              "TUtCopyFile::Unable to copy file missing to dst\n");
    EXPECT_EQ(Get(P("dst")), "precious");
    EXPECT_FALSE(Exists(P("dst_ren")));

    // The second copy fails too: the old file goes back in place.
    Put(P("src"), "new");
    // A count of 2 makes both the direct copy and the copy tried after moving dst aside fail with
    // EIO. The old file is then moved back and no "_ren" remains.
    plat::InjectFsFailure(plat::FsOp::Copy, EIO, 2, "dst");
    ConsoleOf([] { EXPECT_FALSE(TUtCopyFile("src", "dst", true)); });
    EXPECT_EQ(Get(P("dst")), "precious");
    EXPECT_FALSE(Exists(P("dst_ren")));
}

// ---------------------------------------------------------------- the descriptor file

TEST_F(PatcherFileSystem, TheDescriptorFileCreatesReadOnlyFilesThatDeleteAndCopyStillReplace)
{
    {
        // TUtFileEx takes POSIX open flags. Write returns the bytes written, and Size and FileSize
        // agree on 3 while the file is still open.
        TUtFileEx file("recv.bin", O_CREAT | O_RDWR | O_TRUNC);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("abc", 3), 3);
        EXPECT_EQ(file.Size(), 3);
        EXPECT_EQ(file.FileSize(), 3);
        // One call sets both the modification and the access time to the same value.
        file.SetTime(1000000000);
        EXPECT_EQ(file.ModifyTime(), 1000000000);
        EXPECT_EQ(file.AccessTime(), 1000000000);
        EXPECT_GT(file.CreateTime(), 0);
    }
    // The file made with O_CREAT ends up 0444 once closed.
    EXPECT_EQ(Mode(P("recv.bin")), 0444u);
    {
        TUtFileEx file("recv.bin", O_RDONLY);
        uint8_t byte = 0;
        EXPECT_TRUE(file.ReadByte(byte));
        EXPECT_EQ(byte, 'a');
        char ac[4];
        // After one byte of "abc" is read, a 4-byte Read returns the 2 left, then 0 at the end.
        // Once closed, Read returns -1, and Size and SetTime print their errors.
        EXPECT_EQ(file.Read(ac, 4), 2);
        EXPECT_EQ(file.Read(ac, 4), 0);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Read(ac, 1), -1);
        EXPECT_EQ(ConsoleOf([&] { EXPECT_EQ(file.Size(), -1); }), "TUtFileEx: Retrieve file state error !\n");
        EXPECT_EQ(ConsoleOf([&] { file.SetTime(0); }), "TUtFileEx: Modify file time error !\n");
    }
    Put(P("src"), "xyz");
    // TUtCopyFile replaces the read-only file made by the descriptor class.
    EXPECT_TRUE(TUtCopyFile("src", "recv.bin"));
    EXPECT_EQ(Get(P("recv.bin")), "xyz");
    {
        // Only creates the file: it is closed at the end of the block and then deleted despite
        // being read-only.
        TUtFileEx again("recv2.bin", O_CREAT | O_WRONLY);
    }
    EXPECT_TRUE(TUtDeleteFile("recv2.bin"));
    EXPECT_FALSE(Exists(P("recv2.bin")));

    TUtFileEx missing("none", O_RDONLY);
    EXPECT_FALSE(missing.IsOpen());
    // On a file that never opened, FileSize and CreateTime both return -1, each with its own
    // message.
    EXPECT_EQ(ConsoleOf([&] { EXPECT_EQ(missing.FileSize(), -1); }),
              "TUtFileEx::FileSize() error ! : Get filesize error\n");
    EXPECT_EQ(ConsoleOf([&] { EXPECT_EQ(missing.CreateTime(), -1); }),
              "TUtFileEx: Retrieve file state error !\n");
    TUtFileEx empty("", O_RDONLY);
    EXPECT_FALSE(empty.IsOpen());
}

// ---------------------------------------------------------------- finding and mirroring

TEST_F(PatcherFileSystem, FindListsOneFolderWithOrWithoutItsPrefix)
{
    ASSERT_TRUE(MkDir(P("x")) && MkDir(P("x/Sub")));
    Put(P("x/b.txt"), "");
    Put(P("x/A.TXT"), "");
    Put(P("x/c.log"), "");
    TUtFileFinder finder;
    // The folder written as "X" still finds x, and "*.txt" matches A.TXT in any case. With the
    // prefix flag set, names keep the folder. Sub does not match the pattern, so no folders are
    // listed.
    EXPECT_TRUE(finder.Find("X\\*.txt", true, true));
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{"x/A.TXT", "x/b.txt"}));
    EXPECT_TRUE(finder.GetDirs().empty());
    // "*.*" also lists folders, and with the third argument false the names come bare.
    EXPECT_TRUE(finder.Find("x/*.*", true, false));
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{"A.TXT", "b.txt", "c.log"}));
    EXPECT_EQ(Names(finder.GetDirs()), (std::vector<std::string>{"Sub"}));
    // Without clearing, a search appends.
    EXPECT_TRUE(finder.Find("x/c.*", false, false));
    // The first argument false keeps the three earlier files, so c.log is added as a fourth entry.
    EXPECT_EQ(finder.GetFiles().size(), 4u);
    // Find returns false when nothing matches, when the folder is missing, and when no pattern
    // follows the separator.
    EXPECT_FALSE(finder.Find("x/*.none", true, false));
    EXPECT_FALSE(finder.Find("nowhere/*.*", true, false));
    EXPECT_FALSE(finder.Find("x/", true, false));
    ASSERT_TRUE(TUtSetCurrentDirectory("x"));
    // After the change of folder, a bare pattern searches the current folder.
    EXPECT_TRUE(finder.Find("*.log", true, true));
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{"c.log"}));
}

TEST_F(PatcherFileSystem, FindAllListsTheTreeAFolderBeforeItsContents)
{
    ASSERT_TRUE(MkDir(P("r")) && MkDir(P("r/a")) && MkDir(P("r/a/b")) && MkDir(P("r/c")));
    Put(P("r/1.txt"), "");
    Put(P("r/a/2.txt"), "");
    Put(P("r/a/b/3.txt"), "");
    const std::vector<std::string> files{"r/1.txt", "r/a/2.txt", "r/a/b/3.txt"};
    const std::vector<std::string> dirs{"r/a", "r/a/b", "r/c"};
    // Each spelling of the root, with no separator, a backslash or a slash, gives the same "r/"
    // prefix, never a doubled separator.
    for (const char* pcRoot : {"r", "r\\", "r/"})
    {
        TUtFileFinder finder;
        EXPECT_TRUE(finder.FindAll(pcRoot)) << pcRoot;
        EXPECT_EQ(Names(finder.GetFiles()), files) << pcRoot;
        EXPECT_EQ(Names(finder.GetDirs()), dirs) << pcRoot;
    }
    ASSERT_TRUE(TUtSetCurrentDirectory("r/a"));
    TUtFileFinder here;
    // A ".\\" root keeps "./" as the prefix of every entry.
    EXPECT_TRUE(here.FindAll(".\\"));
    EXPECT_EQ(Names(here.GetFiles()), (std::vector<std::string>{"./2.txt", "./b/3.txt"}));
    EXPECT_EQ(Names(here.GetDirs()), (std::vector<std::string>{"./b"}));
    TUtFileFinder none;
    // From r/a, "b/../c" is the missing r/a/c, and "../c" is r/c, which exists but is empty.
    // FindAll returns false in both cases.
    EXPECT_FALSE(none.FindAll("b/../c")); // no such folder from here
    EXPECT_FALSE(none.FindAll("../c"));   // an empty folder
}

TEST_F(PatcherFileSystem, FindInTreeSearchesEveryLevelAndTheCursorsWalk)
{
    ASSERT_TRUE(MkDir(P("x")) && MkDir(P("x/y")) && MkDir(P("x/y/z")));
    Put(P("x/1.txt"), "");
    Put(P("x/y/z/2.txt"), "");
    Put(P("x/y/3.log"), "");
    TUtFileFinder finder;
    // The first Find leaves 3.log in the list. Its absence after the depth-0 call shows that call
    // emptied the lists first.
    finder.Find("x/*.log", false, false); // depth 0 empties the lists first
    EXPECT_TRUE(finder.FindInTree("x/", "*.txt", false, 0));
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{"1.txt", "2.txt"}));
    // No folder matches "*.txt", so even though every level is searched, no folders are recorded.
    EXPECT_TRUE(finder.GetDirs().empty());
    EXPECT_TRUE(finder.FindInTree("x", "*.*", true, 0));
    // A folder's own files come before those of its subfolders: x/1.txt, then x/y/3.log, then
    // x/y/z/2.txt.
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{"x/1.txt", "x/y/3.log", "x/y/z/2.txt"}));
    EXPECT_EQ(Names(finder.GetDirs()), (std::vector<std::string>{"x/y", "x/y/z"}));

    // GetNextFile returns null until GetFirstFile has begun the walk, and again each time after
    // the last entry. Files and folders have separate cursors.
    EXPECT_EQ(finder.GetNextFile(), nullptr); // no walk begun
    ASSERT_NE(finder.GetFirstFile(), nullptr);
    EXPECT_STREQ(finder.GetFirstFile()->GetBuffer(), "x/1.txt");
    EXPECT_STREQ(finder.GetNextFile()->GetBuffer(), "x/y/3.log");
    EXPECT_STREQ(finder.GetNextFile()->GetBuffer(), "x/y/z/2.txt");
    EXPECT_EQ(finder.GetNextFile(), nullptr);
    EXPECT_EQ(finder.GetNextFile(), nullptr);
    EXPECT_STREQ(finder.GetFirstDir()->GetBuffer(), "x/y");
    EXPECT_STREQ(finder.GetNextDir()->GetBuffer(), "x/y/z");
    EXPECT_EQ(finder.GetNextDir(), nullptr);

    // The second argument true makes the match case-exact. A folder name with a trailing separator
    // does not match the stored "x/y".
    EXPECT_TRUE(finder.HasFile("X/Y/3.LOG", false));
    EXPECT_FALSE(finder.HasFile("X/Y/3.LOG", true));
    EXPECT_TRUE(finder.HasDir("x/y/z", true));
    EXPECT_FALSE(finder.HasDir("x/y/", false));
    finder.Clear();
    EXPECT_EQ(finder.GetFirstFile(), nullptr);
    EXPECT_EQ(finder.GetFirstDir(), nullptr);

    // A missing root prints the finder's warning and returns false.
    EXPECT_EQ(ConsoleOf([&] { EXPECT_FALSE(finder.FindInTree("absent", "*.*", true, 0)); }),
              "Warning: TUtFileFinder::Find(), handle == INVALID_HANDLE_VALUE\n");
}

TEST_F(PatcherFileSystem, CreateDirTreeMirrorsTheFoldersWithoutFiles)
{
    ASSERT_TRUE(MkDir(P("src")) && MkDir(P("src/a")) && MkDir(P("src/a/b")) && MkDir(P("src/c")));
    Put(P("src/a/f.txt"), "");
    // Every folder under src is made under dst, but the file in src/a is not copied.
    EXPECT_TRUE(TUtCreateDirTree("src\\", "dst", true));
    for (const char* pcDir : {"dst/a", "dst/a/b", "dst/c"})
        EXPECT_TRUE(plat::IsDirectory(P(pcDir).c_str())) << pcDir;
    EXPECT_FALSE(Exists(P("dst/a/f.txt")));
    // Again into the same place: quiet, nothing fails.
    EXPECT_TRUE(TUtCreateDirTree("src", "dst/", true));
    Put(P("blocked"), "a file where the root should be");
    // A file standing at the destination root makes the mirroring fail.
    EXPECT_FALSE(TUtCreateDirTree("src", "blocked", true));
}
