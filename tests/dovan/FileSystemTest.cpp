/*
 * Exercises the file helpers against a scratch folder: deleting files and trees, copying over
 * read-only or running targets, the TUtFileEx file object, byte comparison, existence tests,
 * whole-file reads, and TUtFileFinder searches and walks. Failures the real file system would not
 * give are forced through plat::InjectFsFailure by operation, errno, count and path. The fixture's
 * TearDown clears them, so none carries into the next test or the folder cleanup. Console captures
 * standard output so each helper's printed messages can be checked word for word. Each capture
 * sits in its own block so it ends before the next begins.
 */
#include "Utility/TUtFileSystem.h"

#include "Utility/TUtPath.h"
#include "platform/FileSystem.h"
#include "testkit/FileTestDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

// The process environment, handed to posix_spawn so the child gets the test's own.
extern char** environ;

namespace
{
// Turns found names into std::string so whole lists compare with EXPECT_EQ.
std::vector<std::string> Names(const std::vector<TUtString>& list)
{
    std::vector<std::string> v;
    for (const TUtString& s : list)
        v.push_back(s.GetBuffer());
    return v;
}

// Captures what the helpers write to the console output.
class Console
{
public:
    Console() { testing::internal::CaptureStdout(); }
    // Ends the capture on the first call and keeps the text, so later calls return the same
    // string.
    std::string Text()
    {
        if (!m_bTaken)
            m_sText = testing::internal::GetCapturedStdout();
        m_bTaken = true;
        return m_sText;
    }
    // Ends the capture even when a test never reads it, so the next Console can start one.
    ~Console() { Text(); }

private:
    bool m_bTaken = false;
    std::string m_sText;
};
} // namespace

class UtFileSystem : public FileTestDir
{
protected:
    void TearDown() override
    {
        // Injected failures are cleared before the base removes the folder, so that cleanup is not
        // refused too.
        plat::ClearFsFailures();
        FileTestDir::TearDown();
    }
};

// ---------------------------------------------------------------- deleting

TEST_F(UtFileSystem, DeleteFileRemovesReadOnlyFiles)
{
    Put(P("ro.txt"), "x");
    ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
    // A read-only file is still removed.
    EXPECT_TRUE(TUtDeleteFile(P("ro.txt").c_str(), false, false));
    EXPECT_FALSE(Exists(P("ro.txt")));
}

TEST_F(UtFileSystem, DeleteFileMovesAFileThatCannotGoAside)
{
    Put(P("busy.txt"), "new");
    Put(P("busy.txt_del"), "older");
    ASSERT_EQ(::chmod(P("busy.txt_del").c_str(), 0444), 0);
    // Only the first removal of busy.txt fails, with EBUSY; the older read-only busy.txt_del is
    // removed and busy.txt is renamed to it.
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, 1, "busy.txt");
    Console console;
    EXPECT_TRUE(TUtDeleteFile(P("busy.txt").c_str(), false, true));
    // A move that succeeds prints nothing.
    EXPECT_EQ(console.Text(), "");
    EXPECT_FALSE(Exists(P("busy.txt")));
    EXPECT_EQ(Get(P("busy.txt_del")), "new"); // the older one was deleted first
}

TEST_F(UtFileSystem, DeleteFailureWritesOnlyTheLastErrorUnlessQuiet)
{
    Put(P("stuck.txt"), "x");
    plat::InjectFsFailure(plat::FsOp::Remove, EACCES, -1, "stuck.txt");
    // Removal fails with EACCES and renaming with EROFS on every try.
    plat::InjectFsFailure(plat::FsOp::Rename, EROFS, -1, "stuck.txt");
    {
        Console console;
        EXPECT_FALSE(TUtDeleteFile(P("stuck.txt").c_str(), false, true));
        // Only the last error is printed: the rename's EROFS (30), not the removal's EACCES.
        EXPECT_EQ(console.Text(), "TUtDeleteFile:: Error, error code: 30 error msg: Read-only file system\n");
    }
    {
        Console console;
        // With the third argument false no rename is tried, so the removal's EACCES (13) is
        // printed.
        EXPECT_FALSE(TUtDeleteFile(P("stuck.txt").c_str(), false, false));
        EXPECT_EQ(console.Text(), "TUtDeleteFile:: Error, error code: 13 error msg: Permission denied\n");
    }
    {
        Console console;
        // The second argument true keeps a failure silent.
        EXPECT_FALSE(TUtDeleteFile(P("stuck.txt").c_str(), true, true));
        EXPECT_EQ(console.Text(), "");
    }
    EXPECT_EQ(Get(P("stuck.txt")), "x");
    // a missing file is not moved aside (there is nothing to move)
    Put(P("gone.txt_del"), "keep");
    // A missing file fails without touching an existing gone.txt_del.
    EXPECT_FALSE(TUtDeleteFile(P("gone.txt").c_str(), true, true));
    EXPECT_EQ(Get(P("gone.txt_del")), "keep");
}

TEST_F(UtFileSystem, ReadOnlyFoldersShowOnlyTheFinalFailure)
{
    ASSERT_TRUE(MkDir(P("ro")));
    Put(P("ro/f.txt"), "x");
    Put(P("src.txt"), "new");
    ASSERT_EQ(::chmod(P("ro").c_str(), 0555), 0);
    // Root writes into read-only folders: there the folder's refusal comes
    // from the file-system seam, for every operation inside it.
    if (::geteuid() == 0)
        for (plat::FsOp op : {plat::FsOp::Open, plat::FsOp::Remove, plat::FsOp::Rename, plat::FsOp::RemoveDir,
                              plat::FsOp::MakeDir, plat::FsOp::Chmod, plat::FsOp::Copy})
            plat::InjectFsFailure(op, EACCES, -1, m_sDir + "/ro/");
    {
        Console console;
        EXPECT_FALSE(TUtDeleteFile(P("ro/f.txt").c_str(), false, true));
        EXPECT_EQ(console.Text(), "TUtDeleteFile:: Error, error code: 13 error msg: Permission denied\n");
    }
    {
        Console console;
        EXPECT_FALSE(TUtCopyFile(P("src.txt").c_str(), P("ro/g.txt").c_str(), true));
        // A failed copy prints one line naming both paths, without the errno.
        EXPECT_EQ(console.Text(),
                  "TUtCopyFile::Unable to copy file " + P("src.txt") + " to " + P("ro/g.txt") + "\n");
    }
    EXPECT_EQ(Get(P("ro/f.txt")), "x");
}

TEST_F(UtFileSystem, DeleteDirRemovesTheTreeDeepestFirst)
{
    ASSERT_TRUE(MkDir(P("a")) && MkDir(P("a/b")) && MkDir(P("a/b/c")) && MkDir(P("a/d")));
    Put(P("a/1.txt"), "1");
    Put(P("a/b/c/2.txt"), "2");
    ASSERT_EQ(::chmod(P("a/b/c/2.txt").c_str(), 0444), 0);
    // A link to a folder outside: the link goes, what it points at stays.
    ASSERT_TRUE(MkDir(P("outside")));
    Put(P("outside/keep.txt"), "k");
    ASSERT_EQ(::symlink(P("outside").c_str(), P("a/b/link").c_str()), 0);

    Console console;
    // The trailing backslash is taken as a separator; the tree goes with its read-only file and
    // link, and no a_del is left.
    EXPECT_TRUE(TUtDeleteDirectory(P("a\\").c_str(), true, true, false, false));
    EXPECT_EQ(console.Text(), "");
    EXPECT_FALSE(Exists(P("a")));
    EXPECT_FALSE(Exists(P("a_del")));
    EXPECT_EQ(Get(P("outside/keep.txt")), "k");
}

TEST_F(UtFileSystem, DeleteDirOfAFolderThatStaysIsItsOwnResult)
{
    ASSERT_TRUE(MkDir(P("a")));
    Put(P("a/f.txt"), "x");
    // Without the files the folder is not empty: it cannot go, and is moved aside
    // only when asked.
    Console console;
    EXPECT_FALSE(TUtFileEx::DeleteDir(P("a").c_str(), false, true, false, false));
    // Folder removal fails with ENOTEMPTY, 39, printed with the error text.
    EXPECT_EQ(console.Text(),
              "TUtFileEx::_DeleteDir:: Error, error code: 39 error msg: Directory not empty\n");
    // With the last two flags true the folder is moved aside to a_del with its contents.
    EXPECT_TRUE(TUtFileEx::DeleteDir(P("a").c_str(), false, false, true, true));
    EXPECT_EQ(Get(P("a_del/f.txt")), "x");
}

// ---------------------------------------------------------------- copying

TEST_F(UtFileSystem, CopyFileReplacesEvenAReadOnlyDestination)
{
    Put(P("src"), "new bytes");
    {
        // The file is written and closed at the end of the block.
        TUtFileEx created(P("dst").c_str(), O_CREAT | O_WRONLY | O_TRUNC);
        ASSERT_TRUE(created.IsOpen());
        EXPECT_EQ(created.Write("old", 3), 3);
    }
    EXPECT_EQ(Mode(P("dst")), 0444u); // what TUtFileEx creates is read-only for everyone
    EXPECT_TRUE(TUtCopyFile(P("src").c_str(), P("dst").c_str(), false));
    EXPECT_EQ(Get(P("dst")), "new bytes");
    // The copy takes the source's mode instead of keeping 0444.
    EXPECT_EQ(Mode(P("dst")), Mode(P("src")));
}

TEST_F(UtFileSystem, CopyOverARunningProgramMovesItAside)
{
    // The patcher's case: a program that runs cannot be overwritten (ETXTBSY), but
    // it can be renamed, and the copy then lands under the old name.
    const std::string sProg = P("prog");
    // A real program, so it can be run and held in use.
    ASSERT_EQ(plat::CopyFile("/bin/sleep", sProg.c_str()), 0);
    const std::string sOld = Get(sProg);
    Put(P("update"), "the new program");

    pid_t pid;
    char* argv[] = {const_cast<char*>(sProg.c_str()), const_cast<char*>("30"), nullptr};
    // Sleeps 30 seconds, keeping the file busy for the copies below.
    ASSERT_EQ(::posix_spawn(&pid, sProg.c_str(), nullptr, nullptr, argv, environ), 0);

    EXPECT_EQ(plat::CopyFile(P("update").c_str(), sProg.c_str()), ETXTBSY);
    {
        Console console;
        // With the third argument false no rename is tried, and the copy fails.
        EXPECT_FALSE(TUtCopyFile(P("update").c_str(), sProg.c_str(), false));
        EXPECT_EQ(console.Text(), "TUtCopyFile::Unable to copy file " + P("update") + " to " + sProg + "\n");
    }
    // An existing spare at prog_ren is replaced by the running program when it is moved aside.
    Put(sProg + "_ren", "an older spare");
    EXPECT_TRUE(TUtCopyFile(P("update").c_str(), sProg.c_str(), true));
    EXPECT_EQ(Get(sProg), "the new program");
    EXPECT_EQ(Get(sProg + "_ren"), sOld);

    ::kill(pid, SIGKILL);
    // The killed child is reaped so no zombie process remains.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST_F(UtFileSystem, CopyNeverCostsTheDestination)
{
    Put(P("dst"), "precious");
    // A source that cannot be read does not move the destination aside.
    {
        Console console;
        // A missing source fails before the destination is moved aside.
        EXPECT_FALSE(TUtCopyFile(P("missing").c_str(), P("dst").c_str(), true));
        EXPECT_EQ(console.Text(),
                  "TUtCopyFile::Unable to copy file " + P("missing") + " to " + P("dst") + "\n");
    }
    EXPECT_EQ(Get(P("dst")), "precious");
    EXPECT_FALSE(Exists(P("dst_ren")));

    // When the copy fails again after the move, the old file comes back.
    Put(P("src"), "new");
    // The copy to dst fails twice: first directly, then again after dst is renamed to dst_ren,
    // after which the original is renamed back.
    plat::InjectFsFailure(plat::FsOp::Copy, EIO, 2, "dst");
    {
        Console console;
        EXPECT_FALSE(TUtCopyFile(P("src").c_str(), P("dst").c_str(), true));
    }
    EXPECT_EQ(Get(P("dst")), "precious");
    EXPECT_FALSE(Exists(P("dst_ren")));

    // A rename that fails leaves everything as it was.
    plat::InjectFsFailure(plat::FsOp::Copy, EBUSY, 1, "dst");
    plat::InjectFsFailure(plat::FsOp::Rename, EACCES, 1, "dst");
    {
        Console console;
        EXPECT_FALSE(TUtCopyFile(P("src").c_str(), P("dst").c_str(), true));
    }
    EXPECT_EQ(Get(P("dst")), "precious");
}

// ---------------------------------------------------------------- file object, tests, reads

TEST_F(UtFileSystem, FileExReadsWritesAndKeepsTimes)
{
    TUtFileEx file(P("f.bin").c_str(), O_CREAT | O_RDWR);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(file.GetSize(), 3u);
    // SetTime sets both the modification and the access time.
    file.SetTime(1234567890);
    EXPECT_EQ(file.GetModificationTime(), 1234567890);
    EXPECT_EQ(file.GetAccessTime(), 1234567890);
    EXPECT_GT(file.GetCreationTime(), 0);
    EXPECT_EQ(TUtFileEx::FileSize(P("f.bin").c_str()), 3u);

    TUtFileEx reader(P("f.bin").c_str(), O_RDONLY);
    uint8_t b = 0;
    EXPECT_TRUE(reader.ReadByte(b));
    EXPECT_EQ(b, 'a');
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    // Reading after Close fails.
    EXPECT_FALSE(reader.ReadByte(b));

    Console console;
    // On a closed file the size is 0xFFFFFFFF and the time -1, each with a printed line; SetTime
    // only prints.
    EXPECT_EQ(reader.GetSize(), 0xFFFFFFFFu);
    EXPECT_EQ(reader.GetModificationTime(), -1);
    reader.SetTime(5);
    // A missing file's size is also 0xFFFFFFFF.
    EXPECT_EQ(TUtFileEx::FileSize(P("none").c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(console.Text(), "TUtFileEx: Retrieve file state error !\n"
                              "TUtFileEx: Retrieve file state error !\n"
                              "TUtFileEx: Modify file time error !\n"
                              "TUtFileEx::FileSize() error ! : Get filesize error\n");
}

TEST_F(UtFileSystem, CompareFileComparesEveryByte)
{
    const std::string sBig(3000, 'q');
    std::string sOther = sBig;
    // One byte differs, at 2500 of 3000.
    sOther[2500] = 'r';
    Put(P("a"), sBig);
    Put(P("b"), sBig);
    Put(P("longer"), sBig + "!");
    Put(P("other"), sOther);
    Put(P("e1"), "");
    Put(P("e2"), "");
    EXPECT_TRUE(TUtCompareFile(P("a").c_str(), P("b").c_str(), O_RDONLY));
    // A longer file differs in either order, even when their common part matches.
    EXPECT_FALSE(TUtCompareFile(P("a").c_str(), P("longer").c_str(), O_RDONLY));
    EXPECT_FALSE(TUtCompareFile(P("longer").c_str(), P("a").c_str(), O_RDONLY));
    EXPECT_FALSE(TUtCompareFile(P("a").c_str(), P("other").c_str(), O_RDONLY));
    EXPECT_TRUE(TUtCompareFile(P("e1").c_str(), P("e2").c_str(), O_RDONLY));
    EXPECT_FALSE(TUtCompareFile(P("a").c_str(), P("missing").c_str(), O_RDONLY));
    // A missing file never compares equal, not even to itself.
    EXPECT_FALSE(TUtCompareFile(P("missing").c_str(), P("missing").c_str(), O_RDONLY));
}

TEST_F(UtFileSystem, ExistenceTestsTellFilesFromFolders)
{
    ASSERT_TRUE(MkDir(P("Dir")));
    Put(P("Dir/File.txt"), "x");
    EXPECT_TRUE(TUtFileExists(P("Dir/File.txt").c_str()));
    // Backslashes and a different case still find the file.
    EXPECT_TRUE(TUtFileExists((m_sDir + "\\dir\\file.TXT").c_str()));
    // TUtFileExists is false for a folder; TUtPathExists below is true for both kinds.
    EXPECT_FALSE(TUtFileExists(P("Dir").c_str()));
    EXPECT_FALSE(TUtFileExists(P("none").c_str()));

    EXPECT_TRUE(TUtPathExists(P("Dir").c_str()));
    EXPECT_TRUE(TUtPathExists(P("Dir/").c_str()));
    EXPECT_TRUE(TUtPathExists((m_sDir + "\\dir\\").c_str()));
    EXPECT_TRUE(TUtPathExists(P("Dir/File.txt").c_str()));
    EXPECT_FALSE(TUtPathExists(P("none/").c_str()));
    EXPECT_TRUE(TUtPathExists("/"));
}

TEST_F(UtFileSystem, ReadWholeFileTakesEveryByte)
{
    std::string sBytes(100000, '\0');
    for (size_t i = 0; i < sBytes.size(); ++i)
        sBytes[i] = static_cast<char>(i * 7);
    Put(P("f"), sBytes);
    Put(P("empty"), "");
    std::vector<uint8_t> bytes{1, 2, 3};
    // The old contents {1, 2, 3} are replaced, not appended to.
    ASSERT_TRUE(TUtReadWholeFile(P("f").c_str(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), sBytes);
    EXPECT_TRUE(TUtReadWholeFile(P("empty").c_str(), bytes));
    EXPECT_TRUE(bytes.empty());
    bytes.push_back(1);
    EXPECT_FALSE(TUtReadWholeFile(P("none").c_str(), bytes));
    // A failed read still empties the vector.
    EXPECT_TRUE(bytes.empty());
    // A folder cannot be read as a file.
    EXPECT_FALSE(TUtReadWholeFile(m_sDir.c_str(), bytes));
}

// ---------------------------------------------------------------- finder

class UtFileFinder : public UtFileSystem
{
protected:
    void SetUp() override
    {
        UtFileSystem::SetUp();
        // The tree: x holds 1.txt, B.TXT, c.dat and y; y holds 2.txt and the empty z.
        ASSERT_TRUE(MkDir(P("x")) && MkDir(P("x/y")) && MkDir(P("x/y/z")));
        Put(P("x/1.txt"), "");
        Put(P("x/B.TXT"), "");
        Put(P("x/c.dat"), "");
        Put(P("x/y/2.txt"), "");
    }
};

TEST_F(UtFileFinder, FindMatchesTheLastComponent)
{
    TUtFileFinder finder;
    // With the third argument false the names are bare; *.txt matches B.TXT, so matching ignores
    // case.
    EXPECT_TRUE(finder.Find(P("x/*.txt").c_str(), true, false));
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{"1.txt", "B.TXT"}));
    EXPECT_TRUE(finder.GetDirs().empty());

    EXPECT_TRUE(finder.Find((m_sDir + "\\X\\*").c_str(), true, true));
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{P("x/1.txt"), P("x/B.TXT"), P("x/c.dat")}));
    EXPECT_EQ(Names(finder.GetDirs()), (std::vector<std::string>{P("x/y")}));

    EXPECT_FALSE(finder.Find(P("x/*.none").c_str(), true, false));
    // A missing folder fails and also empties the lists.
    EXPECT_FALSE(finder.Find(P("nowhere/*").c_str(), true, false));
    EXPECT_TRUE(finder.GetFiles().empty());
}

TEST_F(UtFileFinder, TreeSearchesListPerFolderInNameOrder)
{
    TUtFileFinder finder;
    // Descends into y, listing each folder's matches in name order before the next folder's.
    EXPECT_TRUE(finder.Find(P("x").c_str(), "*.txt", false, 0));
    EXPECT_EQ(Names(finder.GetFiles()), (std::vector<std::string>{"1.txt", "B.TXT", "2.txt"}));
    EXPECT_TRUE(finder.GetDirs().empty());

    finder.Clear();
    EXPECT_TRUE(finder.FindAll(P("x/").c_str()));
    EXPECT_EQ(Names(finder.GetFiles()),
              (std::vector<std::string>{P("x/1.txt"), P("x/B.TXT"), P("x/c.dat"), P("x/y/2.txt")}));
    EXPECT_EQ(Names(finder.GetDirs()), (std::vector<std::string>{P("x/y"), P("x/y/z")}));
    // A folder with nothing in it gives false.
    EXPECT_FALSE(finder.FindAll(P("x/y/z").c_str()));
    EXPECT_FALSE(finder.FindAll(P("nowhere").c_str()));

    Console console;
    // A missing folder also prints a warning.
    EXPECT_FALSE(finder.Find(P("nowhere").c_str(), "*", true, 0));
    EXPECT_EQ(console.Text(), "Warning: TUtFileFinder::Find(), handle == INVALID_HANDLE_VALUE\n");
}

TEST_F(UtFileFinder, LinksAreListedButNeverFollowed)
{
    ASSERT_EQ(::symlink(P("x").c_str(), P("x/y/loop").c_str()), 0);
    TUtFileFinder finder;
    EXPECT_TRUE(finder.FindAll(P("x").c_str()));
    // The link back to x is listed as a file and not followed, so the search ends with only y and
    // z as folders.
    EXPECT_TRUE(finder.HasFile(P("x/y/loop").c_str(), true));
    EXPECT_EQ(finder.GetDirs().size(), 2u);
}

TEST_F(UtFileFinder, WalksAndMembershipTests)
{
    TUtFileFinder finder;
    // With no walk begun, GetNextFile is null, even after a Find.
    EXPECT_EQ(finder.GetNextFile(), nullptr); // no walk begun
    finder.Find(P("x/*").c_str(), true, false);
    EXPECT_EQ(finder.GetNextFile(), nullptr);
    std::vector<std::string> walked;
    for (const TUtString* p = finder.GetFirstFile(); p; p = finder.GetNextFile())
        walked.push_back(p->GetBuffer());
    EXPECT_EQ(walked, (std::vector<std::string>{"1.txt", "B.TXT", "c.dat"}));
    EXPECT_EQ(finder.GetNextFile(), nullptr);
    ASSERT_NE(finder.GetFirstDir(), nullptr);
    EXPECT_STREQ(finder.GetFirstDir()->GetBuffer(), "y");
    EXPECT_EQ(finder.GetNextDir(), nullptr);

    // The second argument true makes the match keep case.
    EXPECT_TRUE(finder.HasFile("b.txt", false));
    EXPECT_FALSE(finder.HasFile("b.txt", true));
    EXPECT_TRUE(finder.HasFile("B.TXT", true));
    EXPECT_TRUE(finder.HasDir("Y", false));
    EXPECT_FALSE(finder.HasDir("Y", true));

    finder.Clear();
    // Clear empties the lists and ends any walk.
    EXPECT_EQ(finder.GetFirstFile(), nullptr);
    EXPECT_EQ(finder.GetNextFile(), nullptr);
}
