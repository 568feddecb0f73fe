/*
 * Tests the file-system layer that lets Windows-style data names work on a case-sensitive system.
 * It covers case folding that respects GBK double-byte characters, wildcard matching, and the
 * checks that outside paths and single names must pass. It also covers case-insensitive resolution
 * of data paths, and file operations with injected failures and move-aside fallbacks. Name and
 * path functions run on literal strings, while the FileSystemTest fixture gives the disk tests a
 * scratch folder and ScratchTest helpers to arrange and inspect files. An injected failure with a
 * count of -1 stays active until ClearFsFailures, so the tests that use it clear it afterwards.
 */
#include "platform/FileSystem.h"

#include "testkit/ScratchTest.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

using plat::PathFault;

TEST(FileSystemNames, FoldCaseLeavesTheSecondByteOfADoubleByteCharacter)
{
    // Only ASCII letters are raised; the slash and dot pass through unchanged.
    EXPECT_EQ(plat::FoldCase("config/Font.ini"), "CONFIG/FONT.INI");
    // 0xB0 starts a GBK character: the 'a' after it is its second byte
    EXPECT_EQ(plat::FoldCase("\xB0"
                             "ab"),
              "\xB0"
              "aB");
    // Every backslash becomes a forward slash, and a trailing separator is kept.
    EXPECT_EQ(plat::ToSlashes("a\\b/c\\"), "a/b/c/");
}

TEST(FileSystemNames, WildcardsMatchAsWindowsDid)
{
    struct Case
    {
        const char* pcPattern;
        const char* pcName;
        bool bMatch;
    };
    // Matching ignores ASCII case, and '*' may match nothing, so '*.txt' accepts '.txt' and '*'
    // accepts an empty name. '?' must match exactly one character, '*.*' also accepts a name
    // without a dot, and repeated stars act as one.
    const Case aCases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt2", false},
        {"*.txt", ".txt", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*.*", "noext", true},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"exact", "EXACT", true},
        {"**x", "yx", true},
        {"\xB0"
         "a*",
         "\xB0"
         "A",
         false}, // the second byte of a GBK pair keeps its case
    };
    // Each failure prints its pattern and name so the failing row can be found.
    for (const Case& c : aCases)
        EXPECT_EQ(plat::MatchWildcard(c.pcPattern, c.pcName), c.bMatch) << c.pcPattern << " / " << c.pcName;
}

TEST(FileSystemPaths, OutsidePathsAreCheckedBeforeUse)
{
    struct Case
    {
        std::string sPath;
        PathFault eFault;
    };
    // Backslashes count as separators just as slashes do, so '\\windows' is absolute and
    // 'a\\..\\..\\x' has a dot part. A part made only of '.' or '..' is refused, but a name that
    // merely starts with dots is not. A trailing separator is allowed, yet two in a row make an
    // empty part. A 255-byte name passes while 256 and 1025 bytes are refused.
    const Case aCases[] = {
        {"lobby\\config\\client.ini", PathFault::None},
        {"a/b/c.txt", PathFault::None},
        {"folder/", PathFault::None},
        {"..foo/x", PathFault::None}, // a name that starts with dots is a name
        {"", PathFault::Empty},
        {"/etc/passwd", PathFault::Absolute},
        {"\\windows", PathFault::Absolute},
        {"c:\\x", PathFault::Drive},
        {"a:stream", PathFault::Drive},
        {"../x", PathFault::DotPart},
        {"a\\..\\..\\x", PathFault::DotPart},
        {"a/./b", PathFault::DotPart},
        {"a/..", PathFault::DotPart},
        {"a//b", PathFault::EmptyPart},
        {std::string("a\0b", 3), PathFault::Nul},
        {std::string(1025, 'a'), PathFault::TooLong},
        {std::string(256, 'a'), PathFault::TooLong},
        {std::string(255, 'a'), PathFault::None},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(plat::CheckRelativePath(c.sPath), c.eFault) << c.sPath.substr(0, 40);
    // The second argument sets the length limit: six bytes against a limit of five are refused.
    EXPECT_EQ(plat::CheckRelativePath("abcdef", 5), PathFault::TooLong);
    EXPECT_STREQ(plat::PathFaultText(PathFault::DotPart), "'.' or '..' in path");
}

TEST(FileSystemPaths, OneNameFromOutsideIsReadAsGbk)
{
    struct Case
    {
        std::string sName;
        PathFault eFault;
    };
    // A single name is scanned as GBK: a lead byte such as 0xB1 carries the next byte with it, so
    // a '\\' in second place belongs to the character. A NUL is refused even as a second byte, and
    // the limit of 100 passed below allows 100 bytes but not 101.
    const Case aCases[] = {
        {"player1", PathFault::None},
        {"\xB1\x5C", PathFault::None},        // a double-byte character whose second byte is '\\'
        {"ab\xB1\x2F", PathFault::Separator}, // '/' is never a second byte
        {"..x", PathFault::None},
        {"a\xB1", PathFault::None}, // a lead byte at the end is just a byte
        {"", PathFault::Empty},
        {".", PathFault::DotPart},
        {"..", PathFault::DotPart},
        {"../x", PathFault::Separator},
        {"a/b", PathFault::Separator},
        {"a\\b", PathFault::Separator},
        {"\x5C\xB1", PathFault::Separator}, // a '\\' before the lead byte is a separator
        {std::string("a\0b", 3), PathFault::Nul},
        {std::string("\xB1\0", 2), PathFault::Nul},
        {std::string(100, 'n'), PathFault::None},
        {std::string(101, 'n'), PathFault::TooLong},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(plat::CheckFileName(c.sName, 100), c.eFault) << c.sName.substr(0, 40);
}

class FileSystemTest : public ScratchTest
{
};

TEST_F(FileSystemTest, DataNamesFindFilesInAnyCaseWithEitherSeparator)
{
    ASSERT_TRUE(MkDir(P("config")));
    Put(P("config/font.ini"), "x");
    // Folder and file are found whatever case is asked for, and the result uses slashes and the
    // names as stored on disk.
    EXPECT_EQ(plat::ResolveDataPath(m_sDir + "\\Config\\Font.ini"), P("config/font.ini"));
    EXPECT_EQ(plat::ResolveDataPath(P("config/font.ini")), P("config/font.ini"));
    // a missing file keeps its own name under the folder that was found
    EXPECT_EQ(plat::ResolveDataPath(m_sDir + "\\CONFIG\\New\\Sub.txt"), P("config/New/Sub.txt"));
    // a folder name with its trailing separator
    EXPECT_EQ(plat::ResolveDataPath(m_sDir + "\\Config\\"), P("config/"));
    // dot parts are not looked up
    EXPECT_EQ(plat::ResolveDataPath(m_sDir + "/config/../CONFIG/FONT.INI"), P("config/../config/font.ini"));
}

TEST_F(FileSystemTest, AnExactNameWinsThenTheFirstInByteOrder)
{
    Put(P("Data.txt"), "1");
    Put(P("data.txt"), "2");
    Put(P("DATA.TXT"), "3");
    EXPECT_EQ(plat::ResolveDataPath(P("data.txt")), P("data.txt"));
    // With three names differing only in case, an exact match is returned. Otherwise the first in
    // byte order wins, and 'DATA.TXT' sorts first because upper-case letters have lower byte
    // values.
    EXPECT_EQ(plat::ResolveDataPath(P("dAta.txt")), P("DATA.TXT"));
}

TEST_F(FileSystemTest, RelativeDataNamesResolveFromTheCurrentFolder)
{
    ASSERT_TRUE(MkDir(P("Tables")));
    Put(P("Tables/Item.tab"), "x");
    // A relative name resolves against the current folder, so the test changes it and must restore
    // it, or later tests would run in the scratch folder.
    const std::string sOld = plat::CurrentDirectory();
    ASSERT_EQ(plat::ChangeDirectory(m_sDir.c_str()), 0);
    EXPECT_EQ(plat::ResolveDataPath("tables\\item.TAB"), "Tables/Item.tab");
    // A leading './' is kept as given; only the parts after it are matched.
    EXPECT_EQ(plat::ResolveDataPath("./tables/item.tab"), "./Tables/Item.tab");
    ASSERT_EQ(plat::ChangeDirectory(sOld.c_str()), 0);
}

TEST_F(FileSystemTest, RelativeNamesResolveUnderTheirRootOrAreRefused)
{
    ASSERT_TRUE(MkDir(P("Lobby")));
    Put(P("Lobby/Client.ini"), "x");
    std::string sOut;
    EXPECT_EQ(plat::ResolveUnderRoot(m_sDir, "lobby\\client.ini", sOut), PathFault::None);
    EXPECT_EQ(sOut, P("Lobby/Client.ini"));
    // A trailing slash on the root adds no extra separator, and the missing 'new.txt' keeps its
    // own case under the found 'Lobby'.
    EXPECT_EQ(plat::ResolveUnderRoot(m_sDir + "/", "lobby/new.txt", sOut), PathFault::None);
    EXPECT_EQ(sOut, P("Lobby/new.txt"));
    // A refused path clears the output instead of leaving the previous result in it.
    EXPECT_EQ(plat::ResolveUnderRoot(m_sDir, "lobby/../../etc/passwd", sOut), PathFault::DotPart);
    EXPECT_EQ(sOut, "");
    // An empty root stands for the current folder, giving './a.txt'.
    EXPECT_EQ(plat::ResolveUnderRoot("", "a.txt", sOut), PathFault::None);
    EXPECT_EQ(sOut, "./a.txt");
}

TEST_F(FileSystemTest, InjectedFailuresHitTheChosenOperationAndPathOnly)
{
    Put(P("a.txt"), "a");
    Put(P("b.txt"), "b");
    // The failure is limited to Remove, to one use and to the name b.txt, so removing a.txt is not
    // affected.
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, 1, "b.txt");
    EXPECT_EQ(plat::RemoveFile(P("a.txt").c_str()), 0);
    // RemoveFile returns the error code and also leaves it in errno.
    EXPECT_EQ(plat::RemoveFile(P("b.txt").c_str()), EBUSY);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_TRUE(Exists(P("b.txt")));
    EXPECT_EQ(plat::RemoveFile(P("b.txt").c_str()), 0); // the one injected failure is used up

    // A count of -1 keeps the failure active for every Open on any path until cleared, and it
    // reaches both the stream and the descriptor opener.
    plat::InjectFsFailure(plat::FsOp::Open, EACCES, -1);
    EXPECT_EQ(plat::OpenStream(P("c.txt").c_str(), "w"), nullptr);
    EXPECT_EQ(plat::OpenFile(P("c.txt").c_str(), O_RDONLY, 0), -1);
    plat::ClearFsFailures();
    FILE* f = plat::OpenStream(P("c.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(FileSystemTest, StubbornPathsAreMovedAsideOnlyWhenAsked)
{
    // An older '_del' file already exists, so moving aside has to replace it.
    Put(P("busy.bin"), "new");
    Put(P("busy.bin_del"), "older");
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, 1, "busy.bin");
    // Without leave to move aside, the injected EBUSY is returned and the file stays in place.
    EXPECT_EQ(plat::RemoveFileOrAside(P("busy.bin").c_str(), "_del", false), EBUSY);
    EXPECT_TRUE(Exists(P("busy.bin")));
    plat::InjectFsFailure(plat::FsOp::Remove, EBUSY, 1, "busy.bin");
    // With leave, the busy file is renamed to 'busy.bin_del' and the call reports success.
    EXPECT_EQ(plat::RemoveFileOrAside(P("busy.bin").c_str(), "_del", true), 0);
    EXPECT_FALSE(Exists(P("busy.bin")));
    EXPECT_EQ(Get(P("busy.bin_del")), "new"); // over the older one
    // A missing file is nothing to move.
    EXPECT_EQ(plat::RemoveFileOrAside(P("gone.bin").c_str(), "_del", true), ENOENT);
    EXPECT_FALSE(Exists(P("gone.bin_del")));

    ASSERT_TRUE(MkDir(P("full")));
    Put(P("full/x"), "x");
    // A non-empty folder cannot be removed. Moving it aside keeps its contents under 'full_del'.
    EXPECT_EQ(plat::RemoveDirOrAside(P("full").c_str(), "_del", false), ENOTEMPTY);
    EXPECT_EQ(plat::RemoveDirOrAside(P("full").c_str(), "_del", true), 0);
    EXPECT_EQ(Get(P("full_del/x")), "x");

    // A copy that fails moves the target aside and tries again; when that fails
    // too, the old target is put back.
    Put(P("src.bin"), "source");
    Put(P("dst.bin"), "target");
    // With one injected failure, the first copy fails and the target moves to 'dst.bin_ren'. The
    // retry then succeeds.
    plat::InjectFsFailure(plat::FsOp::Copy, ETXTBSY, 1, "dst.bin");
    EXPECT_EQ(plat::CopyFileOrAside(P("src.bin").c_str(), P("dst.bin").c_str(), "_ren", true), 0);
    EXPECT_EQ(Get(P("dst.bin")), "source");
    EXPECT_EQ(Get(P("dst.bin_ren")), "target");
    Put(P("dst.bin"), "target");
    // Two failures make the retry fail as well, so the old target is renamed back to 'dst.bin'.
    plat::InjectFsFailure(plat::FsOp::Copy, ETXTBSY, 2, "dst.bin");
    EXPECT_EQ(plat::CopyFileOrAside(P("src.bin").c_str(), P("dst.bin").c_str(), "_ren", true), ETXTBSY);
    EXPECT_EQ(Get(P("dst.bin")), "target");
    // A source that cannot be read never costs the target its place.
    plat::InjectFsFailure(plat::FsOp::Copy, ETXTBSY, 1, "dst.bin");
    // The source is missing, so the target is never moved aside and no '_ren' file appears.
    EXPECT_NE(plat::CopyFileOrAside(P("none.bin").c_str(), P("dst.bin").c_str(), "_ren", true), 0);
    EXPECT_EQ(Get(P("dst.bin")), "target");
    EXPECT_FALSE(Exists(P("dst.bin_ren")));
    plat::ClearFsFailures();
}

TEST_F(FileSystemTest, CopyReplacesBytesAndTakesModeAndTime)
{
    Put(P("src"), "new content");
    ASSERT_EQ(::chmod(P("src").c_str(), 0750), 0);
    // The array holds access time, then modification time, as utimensat expects. Only the
    // modification time is checked after the copy.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, P("src").c_str(), times, 0), 0);
    // The target is longer than the source, so a copy that did not truncate would leave old bytes
    // behind.
    Put(P("dst"), "an older and longer content");
    struct stat before;
    ASSERT_EQ(::stat(P("dst").c_str(), &before), 0);

    EXPECT_EQ(plat::CopyFile(P("src").c_str(), P("dst").c_str()), 0);
    EXPECT_EQ(Get(P("dst")), "new content");
    EXPECT_EQ(Mode(P("dst")), 0750u);
    struct stat after;
    ASSERT_EQ(::stat(P("dst").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, 1234567890);
    // The same inode shows the destination file was rewritten, not replaced by a new file.
    EXPECT_EQ(after.st_ino, before.st_ino); // replaced in place

    EXPECT_EQ(plat::CopyFile(P("missing").c_str(), P("dst").c_str()), ENOENT);
    // Copying a file onto itself is refused before anything is written, since truncating the
    // target would empty the source.
    EXPECT_EQ(plat::CopyFile(P("src").c_str(), P("src").c_str()), EINVAL);
    EXPECT_EQ(Get(P("src")), "new content");
    EXPECT_EQ(plat::CopyFile(m_sDir.c_str(), P("d2").c_str()), EISDIR);
}

TEST_F(FileSystemTest, OwnerWriteIsAddedToFilesButNotThroughLinks)
{
    Put(P("ro"), "x");
    ASSERT_EQ(::chmod(P("ro").c_str(), 0444), 0);
    ASSERT_EQ(::symlink(P("ro").c_str(), P("link").c_str()), 0);
    // Through a symbolic link the call succeeds but changes nothing, so the target keeps 0444.
    EXPECT_EQ(plat::AddOwnerReadWrite(P("link").c_str()), 0);
    EXPECT_EQ(Mode(P("ro")), 0444u);
    EXPECT_EQ(plat::AddOwnerReadWrite(P("ro").c_str()), 0);
    // 0444 with owner read and write added becomes 0644.
    EXPECT_EQ(Mode(P("ro")), 0644u);
    EXPECT_EQ(plat::AddOwnerReadWrite(P("none").c_str()), ENOENT);
}

TEST_F(FileSystemTest, ListingsAreSortedAndLinksCountAsFiles)
{
    Put(P("b"), "");
    Put(P("A"), "");
    ASSERT_TRUE(MkDir(P("c")));
    ASSERT_EQ(::symlink(P("c").c_str(), P("d").c_str()), 0);
    Put(P(".hidden"), "");
    std::vector<plat::DirEntry> entries;
    // The listing holds five entries: it leaves out '.' and '..', includes hidden names, and sorts
    // by byte value, so '.hidden' comes first and 'A' comes before 'b'. The link 'd' points to a
    // folder but is not reported as a directory.
    ASSERT_TRUE(plat::ListDirectory(m_sDir, entries));
    ASSERT_EQ(entries.size(), 5u);
    const char* apcNames[] = {".hidden", "A", "b", "c", "d"};
    const bool abDir[] = {false, false, false, true, false};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(entries[i].sName, apcNames[i]);
        EXPECT_EQ(entries[i].bDirectory, abDir[i]) << apcNames[i];
    }
    // A failed listing also empties the vector, so no entries from an earlier call are left
    // behind.
    EXPECT_FALSE(plat::ListDirectory(P("none"), entries));
    EXPECT_TRUE(entries.empty());
    // IsDirectory follows the link, unlike the listing.
    EXPECT_TRUE(plat::IsDirectory(P("d").c_str()));
    EXPECT_TRUE(plat::IsRegularFile(P("b").c_str()));
    EXPECT_FALSE(plat::PathExists(P("none").c_str()));
}

TEST_F(FileSystemTest, StreamsTellWhatIsLeftAndReadExactCounts)
{
    Put(P("f"), "0123456789");
    FILE* pFile = std::fopen(P("f").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    // The vector starts with other bytes to show that a read replaces its contents rather than
    // appending to them.
    std::vector<uint8_t> bytes{1, 2};
    ASSERT_TRUE(plat::ReadStreamBytes(pFile, bytes, 4));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
    EXPECT_EQ(plat::StreamBytesLeft(pFile), 6);
    // More than is there: nothing, and no allocation for the count alone.
    EXPECT_FALSE(plat::ReadStreamBytes(pFile, bytes, size_t(1) << 40));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(plat::StreamBytesLeft(pFile), 0);
    std::fclose(pFile);

    char acMemory[] = "abcdef";
    // A six-byte memory stream with no file behind it, without the string's terminating NUL.
    FILE* pMemory = ::fmemopen(acMemory, 6, "rb");
    ASSERT_NE(pMemory, nullptr);
    ASSERT_EQ(std::fgetc(pMemory), 'a');
    EXPECT_EQ(plat::StreamBytesLeft(pMemory), 5); // found by seeking, position kept
    EXPECT_EQ(std::fgetc(pMemory), 'b');
    std::fclose(pMemory);

    EXPECT_TRUE(plat::CanReadFile(P("f").c_str()));
    // A folder exists but cannot be read as a file.
    EXPECT_FALSE(plat::CanReadFile(m_sDir.c_str()));
    EXPECT_FALSE(plat::CanReadFile(P("none").c_str()));
}
