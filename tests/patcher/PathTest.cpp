#include "Utility/TUtPath.h"

#include "PatcherTestSupport.h"
#include "platform/FileSystem.h"

#include <cerrno>

TEST(PatcherPath, SplitsIntoFolderNameAndExtensionAndComposesWithSlashes)
{
    struct Case
    {
        const char* pcPath;
        bool bIsFile;
        const char *pcDir, *pcName, *pcExt, *pcGetDir, *pcFull;
    };
    const Case aCases[] = {
        // A drive's cases become folder cases: the folder keeps its leading root.
        {"/dir/sub/file.txt", true, "/dir/sub", "file", "txt", "/dir/sub/", "/dir/sub/file.txt"},
        {"\\dir\\sub\\file.txt", true, "/dir/sub", "file", "txt", "/dir/sub/", "/dir/sub/file.txt"},
        {"/a.txt", true, "/", "a", "txt", "/", "/a.txt"},
        // Text before ':' names a folder, not a drive.
        {"C:\\dir\\sub\\file.txt", true, "C:/dir/sub", "file", "txt", "C:/dir/sub/", "C:/dir/sub/file.txt"},
        {"C:a.txt", true, "", "C:a", "txt", "", "C:a.txt"},
        // Either separator ends a folder: the last of both kinds wins.
        {"..\\a/b\\c.d", true, "../a/b", "c", "d", "../a/b/", "../a/b/c.d"},
        {"..\\a\\b/c.d", true, "../a/b", "c", "d", "../a/b/", "../a/b/c.d"},
        {"dir\\sub\\", false, "dir/sub", "", "", "dir/sub/", "dir/sub/"},
        {"dir/sub", false, "dir/sub", "", "", "dir/sub/", "dir/sub/"},
        {"dir\\sub\\", true, "dir/sub", "", "", "dir/sub/", "dir/sub/"},
        {"archive.tar.gz", true, "", "archive.tar", "gz", "", "archive.tar.gz"},
        {".cfg", true, "", "", "cfg", "", ".cfg"},
        {"name.", true, "", "name", "", "", "name"},
        {"patch/a.b/file", true, "patch/a.b", "file", "", "patch/a.b/", "patch/a.b/file"},
        {"", true, "", "", "", "", ""},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcPath);
        const TUtPath path(c.pcPath, c.bIsFile);
        EXPECT_STREQ(path.GetDrive().GetBuffer(), "");
        EXPECT_STREQ(path.GetDirectory().GetBuffer(), c.pcDir);
        EXPECT_STREQ(path.GetName().GetBuffer(), c.pcName);
        EXPECT_STREQ(path.GetExtension().GetBuffer(), c.pcExt);
        EXPECT_STREQ(path.GetDir().GetBuffer(), c.pcGetDir);
        EXPECT_STREQ(path.GetFullPath().GetBuffer(), c.pcFull);
    }
}

TEST(PatcherPath, ComposedTextsWithAGivenDrive)
{
    const TUtPath path("config/Updater.bcc", true);
    EXPECT_STREQ(path.GetFileName().GetBuffer(), "Updater.bcc");
    EXPECT_STREQ(path.GetPathNoExtension().GetBuffer(), "config/Updater");
    EXPECT_STREQ(path.GetDirectoryPath().GetBuffer(), "config/");
    TUtString sOut;
    path.GetFullPath(sOut);
    EXPECT_STREQ(sOut.GetBuffer(), "config/Updater.bcc");

    // Only Set gives a drive; the texts then write it with its ':'.
    EXPECT_STREQ(TUtPath("C", "", "a", "txt").GetDir().GetBuffer(), "C:/");
    EXPECT_STREQ(TUtPath("C", "", "a", "txt").GetFullPath().GetBuffer(), "C:a.txt");
    EXPECT_STREQ(TUtPath("C", "/dir/sub", "file", "txt").GetDir().GetBuffer(), "C:/dir/sub/");
    EXPECT_STREQ(TUtPath("C", "/dir/sub", "file", "txt").GetFullPath().GetBuffer(), "C:/dir/sub/file.txt");

    TUtPath copy;
    copy = TUtPath("C", "/d", "f", "");
    EXPECT_STREQ(copy.GetFullPath().GetBuffer(), "C:/d/f");
    copy.Split("x/y.z", true);
    EXPECT_STREQ(copy.GetDrive().GetBuffer(), "");
    EXPECT_STREQ(copy.GetFullPath().GetBuffer(), "x/y.z");
}

TEST(PatcherPath, EqualityComparesPartsAndOneRelativeFolder)
{
    struct Case
    {
        const char *pcA, *pcB;
        bool bEqual;
    };
    const Case aCases[] =
        {
            {"a/b.txt", "a\\b.txt", true},      {"a/b.txt", "a/B.txt", false},
            {"a/b.txt", "a/b.log", false},      {"x/b.txt", "y/b.txt", false},
            {"../x/b.txt", "y/b.txt", true},    // "../" once, and with it "./" once
            {"../x/b.txt", "./y/b.txt", false}, // "./" in both
            {"./x/b.txt", "y/b.txt", false},    // "./" once but "../" nowhere
        };
    for (const Case& c : aCases)
    {
        EXPECT_EQ(TUtPath(c.pcA, true) == TUtPath(c.pcB, true), c.bEqual) << c.pcA << " == " << c.pcB;
        EXPECT_EQ(TUtPath(c.pcA, true) != TUtPath(c.pcB, true), !c.bEqual) << c.pcA << " != " << c.pcB;
    }
    // Folders that Set gives keep their backslashes, and count as well.
    EXPECT_TRUE(TUtPath("", "..\\x", "f", "t") == TUtPath("", "y", "f", "t"));
    EXPECT_FALSE(TUtPath("D", "x", "f", "t") == TUtPath("", "x", "f", "t"));
}

TEST(PatcherPath, SeparatorConversions)
{
    EXPECT_STREQ(TUtToSlashes("a\\b/c\\").GetBuffer(), "a/b/c/");
    EXPECT_STREQ(TUtToBackslashes("a/b\\c/").GetBuffer(), "a\\b\\c\\");
}

using PatcherPathDir = PatcherDir;

TEST_F(PatcherPathDir, TheCurrentFolderAndItsPath)
{
    EXPECT_STREQ(TUtGetCurrentDirectory().GetBuffer(), m_sDir.c_str());
    const TUtPath cwd = TUtGetCurrentDirectoryPath();
    EXPECT_STREQ(cwd.GetDirectory().GetBuffer(), m_sDir.c_str());
    EXPECT_STREQ(cwd.GetFileName().GetBuffer(), "");
    EXPECT_FALSE(TUtSetCurrentDirectory("missing"));
    ASSERT_TRUE(MkDir(P("Sub")));
    EXPECT_TRUE(TUtSetCurrentDirectory("sub")); // a data name, in any case
    EXPECT_STREQ(TUtGetCurrentDirectory().GetBuffer(), P("Sub").c_str());
}

TEST_F(PatcherPathDir, CreateFileMakesEveryFolderOfThePathAfterTheLeadingDots)
{
    ASSERT_TRUE(MkDir(P("work")));
    ASSERT_TRUE(TUtSetCurrentDirectory("work"));
    // Both separators split, so ../a is made as well; ".." itself is never tried
    // (loud mode would report it as existing).
    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtCreateFile("../a/b\\c", false)); }), "");
    EXPECT_TRUE(plat::IsDirectory(P("a/b/c").c_str()));
    // Quiet: existing folders are no failure.
    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtCreateFile(TUtString("../a/b/c/d/"), true)); }), "");
    EXPECT_TRUE(plat::IsDirectory(P("a/b/c/d").c_str()));
    EXPECT_FALSE(TUtCreateFile(static_cast<const char*>(nullptr), true));
}

TEST_F(PatcherPathDir, CreateFileReportsLoudlyAndStopsQuietlyOnRealFailures)
{
    ASSERT_TRUE(MkDir(P("a")));
    Put(P("a/file"), "x");
    // Loud: "already exists" is reported too, and the walk goes on.
    const std::string sLoud = ConsoleOf([] { EXPECT_TRUE(TUtCreateFile("a/file/b", false)); });
    EXPECT_EQ(sLoud, "TUtCreateFile:: Error, error code: 17 error msg: File exists\n"
                     "TUtCreateFile:: Error, error code: 20 error msg: Not a directory\n"
                     "TUtCreateFile:: Error, error code: 20 error msg: Not a directory\n");
    // Quiet: a file where a folder should be ends the walk.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCreateFile("a/file/b", true)); }), "");
    plat::InjectFsFailure(plat::FsOp::MakeDir, EACCES, 1, "new");
    EXPECT_FALSE(TUtCreateFile("a/new/b", true));
    EXPECT_FALSE(Exists(P("a/new")));
    // Existing folders are found in any letter case.
    EXPECT_TRUE(TUtCreateFile("A/More", true));
    EXPECT_TRUE(plat::IsDirectory(P("a/More").c_str()));
}
