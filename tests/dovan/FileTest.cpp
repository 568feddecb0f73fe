// The client revision's own file behaviour: its opening rules and the masked
// header. What both revisions share is in filefamily/FileContractTest.cpp.
#include "Utility/TUtFile.h"

#include "platform/FileSystem.h"
#include "testkit/FileReports.h"
#include "testkit/FileTestDir.h"

#include <cerrno>
#include <cstring>

namespace
{
// Binary write and read modes. The compressed variant adds MODE_COMPRESS, which a failed open is
// expected to drop from the mode.
const uint32_t kBinWrite = TUtFile::MODE_BINARY | TUtFile::MODE_WRITE;
const uint32_t kBinRead = TUtFile::MODE_BINARY | TUtFile::MODE_READ;
const uint32_t kZipWrite = kBinWrite | TUtFile::MODE_COMPRESS;

// Builds a byte string from int values, each cut to a char, so expected bytes above 0x7F can be
// written as plain numbers.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Reads four bytes from `at` as a little-endian value. The loop starts at the highest byte and
// shifts each earlier byte in below it, so bytes 01 02 03 04 give 0x04030201. The caller must keep
// at + 4 within s.
uint32_t U32At(const std::string& s, size_t at)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | static_cast<uint8_t>(s[at + i]);
    return u;
}

} // namespace

class UtFile : public FileTestDir
{
protected:
    // Injected file-system failures are cleared before the base removes the scratch folder, so a
    // failure set by one test does not outlive it.
    void TearDown() override
    {
        plat::ClearFsFailures();
        FileTestDir::TearDown();
    }
};

// ---------------------------------------------------------------- opening

TEST_F(UtFile, WriteOpenCreatesMissingFolders)
{
    {
        // Only MODE_WRITE is asked for, yet the mode reads back with MODE_TEXT added. Neither new
        // nor new/sub exists before this open.
        TUtFile file(P("new/sub/f.txt").c_str(), TUtFile::MODE_WRITE);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetMode(), uint32_t(TUtFile::MODE_WRITE | TUtFile::MODE_TEXT));
        file << "hello";
    }
    // Read only after the inner scope has destroyed the object, because the check needs the
    // written bytes on disk.
    EXPECT_EQ(Get(P("new/sub/f.txt")), "hello");
}

TEST_F(UtFile, DataNamesOpenInAnyCase)
{
    ASSERT_TRUE(MkDir(P("Config")));
    Put(P("Config/Font.ini"), "face");
    // Backslash separators and a different letter case for both the folder and the file, and the
    // open must still find it.
    TUtFile file((m_sDir + "\\config\\FONT.INI").c_str(), TUtFile::MODE_READ);
    ASSERT_TRUE(file.IsOpen());
    std::string s;
    file >> s;
    EXPECT_EQ(s, "face");
}

TEST_F(UtFile, AFailedWriteOpenIsReportedAndAFailedReadOpenIsSilent)
{
    FileReports reports;
    {
        TUtFile file(P("missing.txt").c_str(), TUtFile::MODE_READ);
        EXPECT_FALSE(file.IsOpen());
        // A failed read open reports nothing and leaves the object at end of file.
        EXPECT_TRUE(file.IsEOF());
    }
    EXPECT_EQ(reports.Count(), 0u);

    plat::InjectFsFailure(plat::FsOp::Open, EACCES, -1, "denied");
    TUtFile file(P("denied/f.bin").c_str(), kZipWrite);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetMode() & TUtFile::MODE_COMPRESS, 0u);
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::TUtFile()");
    EXPECT_EQ(reports.All()[0].sText, "open file " + P("denied/f.bin") + " Fail!");
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_LOG);
    // Every operation gives its "not open" result.
    EXPECT_EQ(file.Write("x", 1), 0u);
    // With no file open, the size answers 0xFFFFFFFF rather than 0.
    EXPECT_EQ(file.GetFileSize(), 0xFFFFFFFFu);
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Seek(0));
    EXPECT_FALSE(file.SetCompress(true));
}

// ---------------------------------------------------------------- header

TEST_F(UtFile, HeaderBytesAndRoundTrip)
{
    {
        TUtFile file(P("h.bin").c_str(), kBinWrite);
        EXPECT_TRUE(file.WriteHeader("SCNE", "Lobby", 3));
    }
    const std::string s = Get(P("h.bin"));
    // Layout checked below: 4 masked tag bytes, a masked 32-bit version at offset 4, a 32-byte
    // name field from 8 to 39, then 24 fixed bytes from 40 to 63.
    ASSERT_EQ(s.size(), 64u);
    // The masks are constants of the format.
    EXPECT_EQ(s.substr(0, 4), Bytes({'S' ^ 0x5A, 'C' ^ 0xC3, 'N' ^ 0x17, 'E' ^ 0x8E}));
    EXPECT_EQ(U32At(s, 4), 3u ^ 0x3C5AA5C3u);
    EXPECT_EQ(s.substr(8, 6), Bytes({'L' ^ 0x5A, 'o' ^ 0xC3, 'b' ^ 0x17, 'b' ^ 0x8E, 'y' ^ 0x2B, 0xF4}));
    EXPECT_EQ(static_cast<uint8_t>(s[8 + 31]), 0x5E);
    EXPECT_EQ(s.substr(40), Bytes({0xC6, 0x39, 0x8D, 0x74, 0x1A, 0xEF, 0x53, 0xB2, 0x0B, 0x9E, 0x65, 0xD8,
                                   0x27, 0x4C, 0xF1, 0x80, 0x3F, 0xA9, 0x16, 0x7B, 0xE5, 0x42, 0x9C, 0x33}));

    FileReports reports;
    {
        TUtFile in(P("h.bin").c_str(), kBinRead);
        // The read succeeds without a report although the name differs in case. nullptr is
        // accepted when the version is not wanted back.
        EXPECT_TRUE(in.ReadHeader("SCNE", "LOBBY", 3, nullptr)); // names ignore ASCII case
    }
    {
        uint32_t uVersion = 0;
        TUtFile in(P("h.bin").c_str(), kBinRead);
        // Version 99 is asked for, but the stored 3 is accepted and handed back through uVersion.
        EXPECT_TRUE(in.ReadHeader("SCNE", "lobby", 99, &uVersion)); // any version is taken
        EXPECT_EQ(uVersion, 3u);
    }
    EXPECT_EQ(reports.Count(), 0u);
}

TEST_F(UtFile, HeaderRefusalsAreReported)
{
    {
        TUtFile file(P("h.bin").c_str(), kBinWrite);
        file.WriteHeader("SCNE", "Lobby", 3);
    }
    struct Case
    {
        const char *pcTag, *pcName;
        uint32_t uVersion;
        const char *pcTitle, *pcText;
    };
    // A wrong tag is reported under the TUtFile title. A wrong version and a wrong name both use
    // the loader title, and the name case has its own text.
    const Case aCases[] = {
        {"MODL", "Lobby", 3, "TUtFile::ReadHeader() error!", "Lobby file format error !"},
        {"SCNE", "Lobby", 4, "CSceneObjLoader::_ReadHeader() error!", "Lobby file format error !"},
        {"SCNE", "Hall", 3, "CSceneObjLoader::_ReadHeader() error!", "Hall file name error !"},
    };
    for (const Case& c : aCases)
    {
        FileReports reports;
        // Each case reopens the file, so every ReadHeader starts at offset 0.
        TUtFile in(P("h.bin").c_str(), kBinRead);
        EXPECT_FALSE(in.ReadHeader(c.pcTag, c.pcName, c.uVersion, nullptr)) << c.pcText;
        ASSERT_EQ(reports.Count(), 1u);
        EXPECT_EQ(reports.All()[0].sTitle, c.pcTitle);
        EXPECT_EQ(reports.All()[0].sText, c.pcText);
        EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
    }
    // A header cut short is a format error, not garbage.
    Put(P("cut.bin"), Get(P("h.bin")).substr(0, 40));
    FileReports reports;
    TUtFile in(P("cut.bin").c_str(), kBinRead);
    EXPECT_FALSE(in.ReadHeader("SCNE", "Lobby", 3, nullptr));
    EXPECT_EQ(reports.LastText(), "Lobby file format error !");
}

TEST_F(UtFile, LongHeaderNamesKeepTheirFirst31Characters)
{
    const char* pcName = "a_name_that_is_longer_than_thirty_one_characters";
    {
        TUtFile file(P("h.bin").c_str(), kBinWrite);
        file.WriteHeader("TAG", pcName, 1);
    }
    TUtFile in(P("h.bin").c_str(), kBinRead);
    // The long name given on reading matches the one written, which holds when both sides keep
    // only its first 31 characters.
    EXPECT_TRUE(in.ReadHeader("TAG", pcName, 1, nullptr));
}
