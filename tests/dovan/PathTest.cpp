/*
 * Tests the path helpers: TUtPath splits a string into drive, folder, name and extension and joins
 * them again with forward slashes; the free functions split strings, build relative paths, swap
 * separators, create folders, copy folder trees and resolve names case-insensitively. Most tests
 * are tables whose rows go through the same getters, so each row shows one split. The UtPathDir
 * fixture saves the working directory before a test and restores it afterwards, because several
 * tests change it. Output checks capture stdout, and refusals are counted through FileReports.
 */
#include "Utility/TUtPath.h"

#include "Utility/TUtOut.h"
#include "platform/FileSystem.h"
#include "testkit/FileReports.h"
#include "testkit/FileTestDir.h"

#include <unistd.h>

TEST(UtPath, SplitsAtTheLastSeparatorOfEitherKindAndJoinsWithSlashes)
{
    struct Case
    {
        const char* pcPath;
        bool bLastIsFile;
        // pcDirPath is the folder with one trailing slash, or empty when the path has no folder.
        const char *pcDir, *pcName, *pcExt, *pcFull, *pcDirPath;
    };
    // Only the last dot splits name from extension: "archive.tar.gz" gives "archive.tar" and "gz",
    // ".profile" has an empty name, and "file." loses its dot in the full path. "a//b.txt" shows
    // that doubled separators collapse.
    const Case aCases[] = {
        {"a\\b/c.txt", true, "a/b", "c", "txt", "a/b/c.txt", "a/b/"},
        {"a/b\\c.txt", true, "a/b", "c", "txt", "a/b/c.txt", "a/b/"},
        // text before ':' is a folder name, not a drive
        {"C:\\dir\\file.txt", true, "C:/dir", "file", "txt", "C:/dir/file.txt", "C:/dir/"},
        {"C:file.txt", true, "", "C:file", "txt", "C:file.txt", ""},
        {"/dir/file.txt", true, "/dir", "file", "txt", "/dir/file.txt", "/dir/"},
        {"/file.txt", true, "/", "file", "txt", "/file.txt", "/"},
        {"./config/", false, "./config", "", "", "./config/", "./config/"},
        {"./config/", true, "./config", "", "", "./config/", "./config/"},
        {"logs\\", false, "logs", "", "", "logs/", "logs/"},
        {"/", false, "/", "", "", "/", "/"},
        {"archive.tar.gz", true, "", "archive.tar", "gz", "archive.tar.gz", ""},
        {"file.", true, "", "file", "", "file", ""},
        {".profile", true, "", "", "profile", ".profile", ""},
        {"a//b.txt", true, "a", "b", "txt", "a/b.txt", "a/"},
        {"logs/client", true, "logs", "client", "", "logs/client", "logs/"},
        {"", true, "", "", "", "", ""},
        {"", false, "", "", "", "", ""},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcPath);
        // A trailing separator leaves an empty last part, so "./config/" splits the same whether
        // or not the last part is said to be a file.
        const TUtPath path(c.pcPath, c.bLastIsFile);
        // No row yields a drive from parsing: "C:" stays in the folder or in the name.
        EXPECT_STREQ(path.GetDrive().GetBuffer(), "");
        EXPECT_STREQ(path.GetDirectory().GetBuffer(), c.pcDir);
        EXPECT_STREQ(path.GetName().GetBuffer(), c.pcName);
        EXPECT_STREQ(path.GetExtension().GetBuffer(), c.pcExt);
        EXPECT_STREQ(path.GetFullPath().GetBuffer(), c.pcFull);
        EXPECT_STREQ(path.GetDirectoryPath().GetBuffer(), c.pcDirPath);
    }
}

TEST(UtPath, OutParametersAndAGivenDrive)
{
    TUtPath path("data/tables/item.btb", true);
    TUtString s;
    // Each out-parameter overload overwrites s rather than appending to it.
    path.GetFileName(s);
    EXPECT_STREQ(s.GetBuffer(), "item.btb");
    path.GetPathNoExtension(s);
    EXPECT_STREQ(s.GetBuffer(), "data/tables/item");
    path.GetFullPath(s);
    EXPECT_STREQ(s.GetBuffer(), "data/tables/item.btb");

    // Only Set gives a drive; the joins then write it with its colon.
    path.Set("C", "", "file", "txt");
    EXPECT_STREQ(path.GetFullPath().GetBuffer(), "C:file.txt");
    // With an empty folder the directory path is the drive, its colon and a slash.
    EXPECT_STREQ(path.GetDirectoryPath().GetBuffer(), "C:/");
    // A copy keeps the drive that Set gave.
    const TUtPath copy = path;
    EXPECT_STREQ(copy.GetFullPath().GetBuffer(), "C:file.txt");
    // The drive is joined before the folder, and an empty extension adds no dot.
    EXPECT_STREQ(TUtPath("C", "/dir", "f", "").GetFullPath().GetBuffer(), "C:/dir/f");

    testing::internal::CaptureStdout();
    // Streaming a TUtPath through g_Out writes its full path, with the backslash turned into a
    // slash.
    g_Out << TUtPath("a\\b.txt", true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a/b.txt");
}

TEST(UtPath, EquivalenceComparesPartsAndOneRelativeFolder)
{
    struct Case
    {
        const char *pcA, *pcB;
        bool bEquivalent;
    };
    // The rows show that differing folders still count as equivalent when one holds "../" and the
    // other holds no "./" at all; names and extensions compare case-sensitively.
    const Case aCases[] = {
        {"a/b.txt", "a/b.txt", true},       {"a/b.txt", "a/B.txt", false},
        {"a/b.txt", "a/b.log", false},      {"x/b.txt", "y/b.txt", false},
        {"../x/b.txt", "./y/b.txt", false}, // both hold "./" (as part of "../" too)
        {"../x/b.txt", "y/b.txt", true},    // "../" once, and with it "./" once
        {"..\\x\\b.txt", "y/b.txt", true},  {"../x/b.txt", "a./y/b.txt", false},
        {"./x/b.txt", "y/b.txt", false}, // "./" once but "../" nowhere
    };
    // Parsing turns backslashes into slashes, so "..\\x" behaves like "../x".
    for (const Case& c : aCases)
        EXPECT_EQ(TUtPath(c.pcA, true).IsEquivalent(TUtPath(c.pcB, true)), c.bEquivalent)
            << c.pcA << " ~ " << c.pcB;
    // Folders set directly keep their backslashes.
    EXPECT_TRUE(TUtPath("", "..\\x", "f", "t").IsEquivalent(TUtPath("", "y", "f", "t")));
    EXPECT_FALSE(TUtPath("", "..\\x", "f", "t").IsEquivalent(TUtPath("", ".\\y", "f", "t")));
    // A drive on one side only makes the paths differ.
    EXPECT_FALSE(TUtPath("D", "x", "f", "t").IsEquivalent(TUtPath("", "x", "f", "t")));
}

TEST(UtPath, SplitStringGivesThePiecesBetweenSeparators)
{
    struct Case
    {
        const char *pcText, *pcSep;
        std::vector<std::string> pieces;
    };
    const Case aCases[] = {
        {"12314,41432,142323,", ",", {"12314", "41432", "142323"}},
        {"12314,41432,142323", ",", {"12314", "41432", "142323"}},
        {",abc", ",", {"", "abc"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"x", ",", {"x"}},
        {"", ",", {""}},
        {"a::b::", "::", {"a", "b"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : aCases)
    {
        // The vector starts with "old", so a match in size shows that the call clears it before
        // filling it.
        std::vector<TUtString> pieces{"old"};
        // The return value is the piece count. A trailing separator adds no empty piece, but a
        // leading or doubled one does; empty text gives one empty piece, and an empty separator
        // gives the whole text.
        EXPECT_EQ(TUtSplitString(c.pcText, c.pcSep, pieces), static_cast<int>(c.pieces.size())) << c.pcText;
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.pcText;
        for (size_t i = 0; i < pieces.size(); ++i)
            EXPECT_STREQ(pieces[i].GetBuffer(), c.pieces[i].c_str()) << c.pcText;
    }
}

TEST(UtPath, RelativePathsFromOneFileToAnother)
{
    struct Case
    {
        const char *pcFrom, *pcTo, *pcRelative;
    };
    // A "from" path that ends in a separator is a folder; otherwise its last part is a file and
    // only its folder counts. From "a/b/c/f" the folder a/b/c is two levels below a, so "a/g"
    // becomes "../../g". With different drives the target comes back whole, with slashes.
    const Case aCases[] = {
        {"c:\\test\\", "c:\\test\\text.txt", "text.txt"},
        {"test\\test1\\", "test\\text.txt", "../text.txt"},
        {"test\\test1", "test\\text.txt", "text.txt"}, // test1 is a file
        {"d:\\test", "c:\\test\\text.txt", "c:/test/text.txt"},
        {"/a/b/f", "/a/c/d/g", "../c/d/g"},
        {"a/b/c/f", "a/g", "../../g"},
        {"f", "g", "g"},
    };
    for (const Case& c : aCases)
    {
        // sOut starts as "old" to show that it is overwritten; the returned text must match it.
        TUtString sOut("old");
        EXPECT_STREQ(TUtMakeRelativePath(c.pcFrom, c.pcTo, sOut), c.pcRelative)
            << c.pcFrom << " -> " << c.pcTo;
        EXPECT_STREQ(sOut.GetBuffer(), c.pcRelative);
    }
}

TEST(UtPath, SeparatorConversions)
{
    // Every separator is converted, trailing ones included.
    EXPECT_STREQ(TUtToBackslashes("a/b\\c/").GetBuffer(), "a\\b\\c\\");
    EXPECT_STREQ(TUtToSlashes("a/b\\c\\").GetBuffer(), "a/b/c/");
}

class UtPathDir : public FileTestDir
{
protected:
    void SetUp() override
    {
        FileTestDir::SetUp();
        // Saved after the base SetUp; TearDown restores it before the base TearDown runs, the
        // reverse order.
        m_sOldCwd = TUtGetCurrentDirectory();
    }
    void TearDown() override
    {
        TUtSetCurrentDirectory(m_sOldCwd);
        FileTestDir::TearDown();
    }
    TUtString m_sOldCwd;
};

TEST_F(UtPathDir, CurrentDirectoryAndItsPath)
{
    ASSERT_TRUE(TUtSetCurrentDirectory(m_sDir.c_str()));
    // The getter returns the folder exactly as set, with no trailing slash.
    EXPECT_STREQ(TUtGetCurrentDirectory().GetBuffer(), m_sDir.c_str());
    const TUtPath cwd = TUtGetCurrentDirectoryPath();
    // In the path form the whole working directory is the folder, and the name is empty.
    EXPECT_STREQ(cwd.GetDirectory().GetBuffer(), m_sDir.c_str());
    EXPECT_STREQ(cwd.GetName().GetBuffer(), "");
    // Changing to a folder that does not exist returns false.
    EXPECT_FALSE(TUtSetCurrentDirectory(P("missing").c_str()));
}

TEST_F(UtPathDir, CreateFileMakesEveryFolderButTheLeadingDots)
{
    ASSERT_TRUE(MkDir(P("work")));
    ASSERT_TRUE(TUtSetCurrentDirectory(P("work").c_str()));
    // Loud mode reports every failure, "already exists" included: none is reported,
    // so ".." itself was never tried.
    testing::internal::CaptureStdout();
    // Folders are created relative to the working directory, so "logs" lands beside "work" in the
    // scratch folder.
    EXPECT_TRUE(TUtCreateFile("..\\logs\\old", false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(plat::IsDirectory(P("logs/old").c_str()));

    // A trailing separator does not try the last folder twice.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(TUtCreateFile("./accounts/", false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    // In loud mode the existing "accounts" folder is reported with errno 17, yet the call still
    // returns true.
    EXPECT_TRUE(TUtCreateFile("./accounts/x", false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "TUtCreateFile:: Error, error code: 17 error msg: File exists\n");

    // Quiet: existing folders are no failure; a file in the way is.
    EXPECT_TRUE(TUtCreateFile("accounts/x/y", true));
    Put(P("work/file"), "x");
    // "file" is a regular file, so "file/sub" cannot be made, and even quiet mode returns false.
    EXPECT_FALSE(TUtCreateFile("file/sub", true));
    // A null path returns false.
    EXPECT_FALSE(TUtCreateFile(nullptr, true));
}

TEST_F(UtPathDir, CreateFileUsesExistingFoldersInAnyCase)
{
    ASSERT_TRUE(MkDir(P("Logs")));
    // "LOGS" matches the existing "Logs", so "New" is made inside it and no second folder appears.
    EXPECT_TRUE(TUtCreateFile((m_sDir + "\\LOGS\\New").c_str(), true));
    EXPECT_TRUE(plat::IsDirectory(P("Logs/New").c_str()));
    EXPECT_FALSE(Exists(P("LOGS")));
}

TEST_F(UtPathDir, CreateFileFailureIsQuietOrWritten)
{
    ASSERT_TRUE(TUtSetCurrentDirectory(m_sDir.c_str()));
    // Every MakeDir now fails with EACCES until the failures are cleared.
    plat::InjectFsFailure(plat::FsOp::MakeDir, EACCES, -1, "denied");
    EXPECT_FALSE(TUtCreateFile("denied/a", true));
    testing::internal::CaptureStdout();
    // Loud mode still returns true and writes one line for each of the two folders it tried.
    EXPECT_TRUE(TUtCreateFile("denied/a", false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "TUtCreateFile:: Error, error code: 13 error msg: Permission denied\n"
              "TUtCreateFile:: Error, error code: 13 error msg: Permission denied\n");
    // Later tests need the real file system again.
    plat::ClearFsFailures();
}

TEST_F(UtPathDir, CopyDirectoryTreeRecreatesFoldersWithoutFiles)
{
    ASSERT_TRUE(MkDir(P("src")) && MkDir(P("src/a")) && MkDir(P("src/a/b")) && MkDir(P("src/c")));
    Put(P("src/a/f.txt"), "x");
    // The source ends in a slash; folders are recreated under "dst", which does not exist
    // beforehand.
    EXPECT_TRUE(TUtCopyDirectoryTree(P("src/").c_str(), P("dst").c_str(), true));
    EXPECT_TRUE(plat::IsDirectory(P("dst/a/b").c_str()));
    EXPECT_TRUE(plat::IsDirectory(P("dst/c").c_str()));
    EXPECT_FALSE(Exists(P("dst/a/f.txt")));
}

TEST_F(UtPathDir, DataNamesResolveInAnyCase)
{
    ASSERT_TRUE(MkDir(P("config")));
    Put(P("config/font.ini"), "x");
    ASSERT_TRUE(TUtSetCurrentDirectory(m_sDir.c_str()));
    // Each part is matched against the existing names without regard to case, and the result comes
    // back with slashes and the names as stored.
    EXPECT_STREQ(TUtResolveDataPath("Config\\Font.ini").GetBuffer(), "config/font.ini");
}

TEST_F(UtPathDir, OutsidePathsResolveUnderTheirRootOrAreRefusedWithAReport)
{
    ASSERT_TRUE(MkDir(P("Lobby")));
    FileReports reports;
    TUtString sOut;
    // "lobby" matches the existing "Lobby"; the result is the path under the root, and nothing is
    // reported.
    EXPECT_TRUE(TUtResolveUnderRoot(m_sDir.c_str(), TUtString("lobby\\new.dll"), sOut));
    EXPECT_STREQ(sOut.GetBuffer(), P("Lobby/new.dll").c_str());
    EXPECT_EQ(reports.Count(), 0u);

    // A path with ".." parts is refused: sOut is emptied and one error report is filed.
    EXPECT_FALSE(TUtResolveUnderRoot(m_sDir.c_str(), TUtString("..\\..\\etc\\passwd"), sOut));
    EXPECT_STREQ(sOut.GetBuffer(), "");
    // The view holds an embedded zero and a newline; the report text at the end shows both as '?'.
    EXPECT_FALSE(TUtResolveUnderRoot(m_sDir.c_str(), std::string_view("a\0b\n", 4), sOut));
    ASSERT_EQ(reports.Count(), 2u);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtResolveUnderRoot() error !");
    EXPECT_EQ(reports.All()[0].iKind, TUT_REPORT_KIND_ERROR);
    EXPECT_EQ(reports.All()[0].sText, "refused path \"..\\..\\etc\\passwd\": '.' or '..' in path");
    EXPECT_EQ(reports.All()[1].sText, "refused path \"a?b?\": zero byte in path");
}
