/*
 * Tests the key file: a text of 'label = value' lines with comments, whose labels ignore ASCII
 * case. Values can be read as text, as one 32-bit number or as a list of them. Reads return a
 * KeyResult that converts to bool and carries a message naming the file and the label. Besides a
 * KeyFile loaded directly, the installed file under the install folder is read through free
 * functions. These keep the file once it has loaded and read it again only after ReloadKeyFile.
 */
#include "platform/KeyFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string TempFolder()
{
    // If mkdtemp fails the tests still run, but write straight into /tmp.
    char acTemplate[] = "/tmp/keyfile_XXXXXX";
    const char* pcDir = mkdtemp(acTemplate);
    return pcDir ? pcDir : "/tmp";
}

void WriteFile(const std::string& sPath, const std::string& sText)
{
    std::ofstream out(sPath, std::ios::binary);
    out << sText;
}
} // namespace

TEST(KeyFile, ParsesLabelsCommentsBlanksAndValues)
{
    plat::KeyFile file;
    // The text starts with a UTF-8 byte order mark, which must be skipped for the first comment to
    // be seen. The line with no '=', the line with no label and the second 'dup' draw the three
    // warnings. Five labels remain because 'DUP' replaces 'dup'.
    file.LoadFromText("\xEF\xBB\xBF# comment\n"
                      "\n"
                      "   # indented comment\n"
                      "bcc.key = some text with = and # inside \r\n"
                      "\tnet.words=1, 0x2 ,3\n"
                      "Engine.Signature = 0xF227F425\n"
                      "empty =\n"
                      "no equals sign here\n"
                      " = value without label\n"
                      "dup = 1\n"
                      "DUP = 2\n",
                      "mem.cfg");
    std::string sText;
    ASSERT_TRUE(file.GetText("bcc.key", sText));
    // Only the first '=' splits the line. A '#' after it is part of the value, and blanks around
    // it, including the CR, are trimmed.
    EXPECT_EQ(sText, "some text with = and # inside");
    ASSERT_TRUE(file.GetText("empty", sText));
    EXPECT_EQ(sText, "");

    uint32_t uValue = 0;
    ASSERT_TRUE(file.GetU32("engine.signature", uValue)) << "labels ignore ASCII case";
    EXPECT_EQ(uValue, 0xF227F425u);
    ASSERT_TRUE(file.GetU32("dup", uValue));
    // The later duplicate wins.
    EXPECT_EQ(uValue, 2u);

    std::vector<uint32_t> list;
    ASSERT_TRUE(file.GetU32List("net.words", list));
    EXPECT_EQ(list, (std::vector<uint32_t>{1, 2, 3}));

    EXPECT_EQ(file.Count(), 5u);
    ASSERT_EQ(file.Warnings().size(), 3u);
    EXPECT_NE(file.Warnings()[0].find("mem.cfg:8"), std::string::npos);
    EXPECT_NE(file.Warnings()[2].find("\"DUP\""), std::string::npos);
}

TEST(KeyFile, NumberForms)
{
    struct Case
    {
        const char* pcText;
        bool bOk;
        uint32_t uValue;
    };
    // Decimal and hex with 0x or 0X are accepted up to 0xFFFFFFFF, and surrounding blanks are
    // trimmed. Signs, trailing text and inner blanks are refused, while leading zeros are allowed
    // as long as the value fits.
    const Case cases[] = {
        {"0", true, 0},           {"4294967295", true, 0xFFFFFFFFu},
        {"4294967296", false, 0}, {"0xffffffff", true, 0xFFFFFFFFu},
        {"0X1aB", true, 0x1AB},   {"0x100000000", false, 0},
        {" 12 ", true, 12},       {"0x", false, 0},
        {"", false, 0},           {"-1", false, 0},
        {"+1", false, 0},         {"12abc", false, 0},
        {"1 2", false, 0},        {"0x0000000000000001", true, 1},
        {"00017", true, 17},
    };
    for (const Case& c : cases)
    {
        uint32_t uValue = 77;
        EXPECT_EQ(plat::KeyFile::ParseU32(c.pcText, uValue), c.bOk) << c.pcText;
        // A refused text leaves the output at its prior value, 77.
        EXPECT_EQ(uValue, c.bOk ? c.uValue : 77u) << c.pcText;
    }
}

TEST(KeyFile, ListForms)
{
    struct Case
    {
        const char* pcText;
        std::vector<uint32_t> expected; // empty: refused
    };
    // Numbers are separated by blanks or single commas. An empty list, an empty item before,
    // between or after commas, or a bad item refuses the whole list.
    const Case cases[] = {
        {"1", {1}},
        {"1 2\t3", {1, 2, 3}},
        {"0x10,0x20, 0x30", {16, 32, 48}},
        {"", {}},
        {" , ", {}},
        {"1,,2", {}},
        {"1,", {}},
        {",1", {}},
        {"1 x", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> out{9};
        bool bOk = plat::KeyFile::ParseU32List(c.pcText, out);
        EXPECT_EQ(bOk, !c.expected.empty()) << c.pcText;
        // On refusal the list keeps its prior content {9}; on success it is replaced, not appended
        // to.
        EXPECT_EQ(out, bOk ? c.expected : std::vector<uint32_t>{9}) << c.pcText;
    }
}

TEST(KeyFile, FailuresNameTheFileAndTheLabel)
{
    std::string sDir = TempFolder();
    std::string sPath = sDir + "/keys.cfg";
    plat::KeyFile file;
    // The file does not exist yet, so the load fails with a message naming the path.
    plat::KeyResult result = file.Load(sPath);
    EXPECT_FALSE(result);
    EXPECT_NE(result.sMessage.find(sPath), std::string::npos) << result.sMessage;

    uint32_t uValue = 5;
    // After a failed load, reads fail too and name both the file and the label.
    result = file.GetU32("engine.document.signature", uValue);
    EXPECT_FALSE(result);
    EXPECT_NE(result.sMessage.find(sPath), std::string::npos) << result.sMessage;
    EXPECT_NE(result.sMessage.find("engine.document.signature"), std::string::npos) << result.sMessage;

    WriteFile(sPath, "word = 0xZZ\n");
    ASSERT_TRUE(file.Load(sPath));
    result = file.GetU32("word", uValue);
    EXPECT_FALSE(result);
    EXPECT_EQ(uValue, 5u);
    EXPECT_NE(result.sMessage.find("\"word\""), std::string::npos) << result.sMessage;
    result = file.GetU32("other", uValue);
    EXPECT_NE(result.sMessage.find("has no label \"other\""), std::string::npos) << result.sMessage;

    // A key file is small; a huge one is refused before it is read whole.
    WriteFile(sPath, std::string(plat::KeyFile::MAX_FILE_BYTES + 1, '#'));
    EXPECT_FALSE(file.Load(sPath));
    EXPECT_EQ(file.Count(), 0u);
    std::remove(sPath.c_str());
    rmdir(sDir.c_str());
}

TEST(KeyFile, InstalledFileFollowsTheInstallFolder)
{
    std::string sDir = TempFolder();
    mkdir((sDir + "/config").c_str(), 0700);
    std::string sOld = plat::GetInstallFolder();

    plat::SetInstallFolder(sDir);
    // The key file's path follows from the install folder as config/keys.cfg.
    EXPECT_EQ(plat::GetKeyFilePath(), sDir + "/config/keys.cfg");
    std::string sText;
    plat::KeyResult result = plat::ReadKeyText("a", sText);
    EXPECT_FALSE(result);
    EXPECT_NE(result.sMessage.find(sDir + "/config/keys.cfg"), std::string::npos);

    // A failed read is retried: the file appearing later is found.
    WriteFile(sDir + "/config/keys.cfg", "a = first\nn = 7\nl = 1 2\n");
    ASSERT_TRUE(plat::ReadKeyText("a", sText));
    EXPECT_EQ(sText, "first");
    uint32_t uValue = 0;
    ASSERT_TRUE(plat::ReadKeyU32("n", uValue));
    EXPECT_EQ(uValue, 7u);
    std::vector<uint32_t> list;
    ASSERT_TRUE(plat::ReadKeyU32List("l", list));
    EXPECT_EQ(list.size(), 2u);

    // Kept once read; re-read on request.
    WriteFile(sDir + "/config/keys.cfg", "a = second\n");
    ASSERT_TRUE(plat::ReadKeyText("a", sText));
    EXPECT_EQ(sText, "first");
    // The kept file is dropped, so the next read loads the new text.
    plat::ReloadKeyFile();
    ASSERT_TRUE(plat::ReadKeyText("a", sText));
    EXPECT_EQ(sText, "second");

    // The install folder is process-wide, so it is put back for other tests.
    plat::SetInstallFolder(sOld);
    std::remove((sDir + "/config/keys.cfg").c_str());
    rmdir((sDir + "/config").c_str());
    rmdir(sDir.c_str());
}

TEST(KeyFile, ShippedFileHoldsTheEngineWords)
{
    plat::KeyFile file;
    // DV_SOURCE_DIR must expand to a string literal, since it is joined to the path by literal
    // concatenation.
    ASSERT_TRUE(file.Load(DV_SOURCE_DIR "/data/config/keys.cfg"));
    EXPECT_TRUE(file.Warnings().empty());
    std::vector<uint32_t> words;
    ASSERT_TRUE(file.GetU32List("engine.random.words", words));
    EXPECT_EQ(words.size(), 3u);
    uint32_t uValue;
    EXPECT_TRUE(file.GetU32("engine.document.signature", uValue));
    EXPECT_TRUE(file.GetU32("engine.sound.signature", uValue));
}
