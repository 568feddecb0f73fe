#include "Utility/TUtFile.h"

#include "FileReports.h"
#include "FileTestDir.h"
#include "platform/FileSystem.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace
{
const uint32_t kBinWrite = TUtFile::MODE_BINARY | TUtFile::MODE_WRITE;
const uint32_t kBinRead = TUtFile::MODE_BINARY | TUtFile::MODE_READ;
const uint32_t kZipWrite = kBinWrite | TUtFile::MODE_COMPRESS;
const uint32_t kZipRead = kBinRead | TUtFile::MODE_COMPRESS;

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

uint32_t U32At(const std::string& s, size_t at)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | static_cast<uint8_t>(s[at + i]);
    return u;
}

std::string U32(uint32_t u)
{
    return Bytes({int(u & 0xFF), int(u >> 8 & 0xFF), int(u >> 16 & 0xFF), int(u >> 24)});
}

// One compressed block as the format lays it out, made with zlib directly.
std::string Block(const std::string& plain)
{
    uLongf n = compressBound(plain.size());
    std::string packed(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &n, reinterpret_cast<const Bytef*>(plain.data()),
              plain.size(), -1);
    packed.resize(n);
    return U32(static_cast<uint32_t>(n)) + packed + U32(static_cast<uint32_t>(plain.size()));
}

std::string ReadAll(TUtFile& file)
{
    std::string s;
    char c;
    while (file.Read(&c, 1) == 1)
        s += c;
    return s;
}
} // namespace

class UtFile : public FileTestDir
{
protected:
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
        TUtFile file(P("new/sub/f.txt").c_str(), TUtFile::MODE_WRITE);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetMode(), uint32_t(TUtFile::MODE_WRITE | TUtFile::MODE_TEXT));
        file << "hello";
    }
    EXPECT_EQ(Get(P("new/sub/f.txt")), "hello");
}

TEST_F(UtFile, DataNamesOpenInAnyCase)
{
    ASSERT_TRUE(MkDir(P("Config")));
    Put(P("Config/Font.ini"), "face");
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
    EXPECT_EQ(file.GetFileSize(), 0xFFFFFFFFu);
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Seek(0));
    EXPECT_FALSE(file.SetCompress(true));
}

// ---------------------------------------------------------------- compressed body

TEST_F(UtFile, CompressedBlockFraming)
{
    {
        TUtFile file(P("abc.bin").c_str(), kZipWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("abc", 3), 3u);
    }
    const std::string s = Get(P("abc.bin"));
    ASSERT_GE(s.size(), 8u);
    const uint32_t packed = U32At(s, 0);
    ASSERT_EQ(s.size(), 4 + packed + 4);
    EXPECT_EQ(s.substr(4 + packed), Bytes({3, 0, 0, 0}));
    // The body is checked by inflating it, not by its deflate bytes.
    char acPlain[16];
    uLongf n = sizeof(acPlain);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(acPlain), &n, reinterpret_cast<const Bytef*>(s.data() + 4),
                         packed),
              Z_OK);
    EXPECT_EQ(std::string(acPlain, n), "abc");

    TUtFile in(P("abc.bin").c_str(), kZipRead);
    ASSERT_TRUE(in.IsOpen());
    char ac[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(in.Read(ac, 4), 0u); // no partial read
    EXPECT_EQ(std::string(ac, 4), "xxxx");
    EXPECT_FALSE(in.IsEOF());
    EXPECT_EQ(in.Read(ac, 3), 3u);
    EXPECT_EQ(std::string(ac, 3), "abc");
    EXPECT_TRUE(in.IsEOF());
}

TEST_F(UtFile, ACompressedFileWithoutWritesStaysEmptyAndReadsEmpty)
{
    {
        TUtFile file(P("empty.bin").c_str(), kZipWrite);
    }
    EXPECT_EQ(Get(P("empty.bin")), "");
    FileReports reports;
    TUtFile in(P("empty.bin").c_str(), kZipRead);
    EXPECT_TRUE(in.IsOpen());
    EXPECT_TRUE(in.IsEOF());
    char c;
    EXPECT_EQ(in.Read(&c, 1), 0u);
    EXPECT_EQ(reports.Count(), 0u);
}

TEST_F(UtFile, EachStoreWritesABlockAndReadingTakesTheFirst)
{
    {
        TUtFile file(P("two.bin").c_str(), kZipWrite);
        file.Write("first", 5);
        EXPECT_TRUE(file.Flush());
        EXPECT_TRUE(file.Flush()); // nothing buffered: no block
        file.Write("second", 6);
    }
    {
        TUtFile file(P("two.bin").c_str(), kZipWrite | TUtFile::MODE_APPEND);
        file.Write("third", 5);
    }
    const std::string s = Get(P("two.bin"));
    EXPECT_EQ(s, Block("first") + Block("second") + Block("third"));

    TUtFile in(P("two.bin").c_str(), kZipRead);
    EXPECT_EQ(ReadAll(in), "first");
    // Switching off and on again reads the next block at the stream position.
    EXPECT_TRUE(in.SetCompress(false));
    EXPECT_TRUE(in.SetCompress(true));
    EXPECT_EQ(ReadAll(in), "second");
}

TEST_F(UtFile, SetCompressStoresOnAndOffInBinaryModeOnly)
{
    {
        TUtFile file(P("mixed.bin").c_str(), kBinWrite);
        file << 7;
        EXPECT_TRUE(file.SetCompress(true));
        file << 8;
        EXPECT_TRUE(file.SetCompress(false));
        file << 9;
    }
    EXPECT_EQ(Get(P("mixed.bin")), U32(7) + Block(U32(8)) + U32(9));
    TUtFile in(P("mixed.bin").c_str(), kBinRead);
    int a = 0, b = 0, c = 0;
    in >> a;
    EXPECT_TRUE(in.SetCompress(true));
    in >> b;
    in.SetCompress(false);
    in >> c;
    EXPECT_EQ(a * 100 + b * 10 + c, 789);

    TUtFile text(P("t.txt").c_str(), TUtFile::MODE_WRITE);
    EXPECT_FALSE(text.SetCompress(true));
}

TEST_F(UtFile, LargeBodiesRoundTrip)
{
    std::string sPlain(3 << 20, '\0');
    for (size_t i = 0; i < sPlain.size(); ++i)
        sPlain[i] = static_cast<char>((i * 2654435761u) >> 13);
    {
        TUtFile file(P("big.bin").c_str(), kZipWrite, 1);
        for (size_t i = 0; i < sPlain.size(); i += 1000)
            ASSERT_EQ(file.Write(sPlain.data() + i,
                                 static_cast<uint32_t>(std::min<size_t>(1000, sPlain.size() - i))),
                      std::min<size_t>(1000, sPlain.size() - i));
    }
    TUtFile in(P("big.bin").c_str(), kZipRead);
    std::string sBack(sPlain.size(), '\0');
    ASSERT_EQ(in.Read(&sBack[0], static_cast<uint32_t>(sBack.size())), sBack.size());
    EXPECT_TRUE(sBack == sPlain);
}

TEST_F(UtFile, BodyErrorsAreReportedAndLeaveTheFileClosed)
{
    struct Case
    {
        const char* pcName;
        std::string sBytes;
        uint32_t uMode;
        const char* pcText;
    };
    const std::string sGood = Block("hello");
    std::string sFlipped = sGood;
    sFlipped[8] = static_cast<char>(sFlipped[8] ^ 0x40);
    const Case aCases[] = {
        {"huge", U32(100000000) + "xxxxxxxx", kZipRead, "data too huge!! perhaps the data is wrong !!"},
        {"just below", U32(99999999) + "xxxxxxxx", kZipRead, "read src. buffer fail !"},
        {"short size", Bytes({5, 0}), kZipRead, "read src. buffer fail !"},
        {"no plain size", sGood.substr(0, sGood.size() - 2), kZipRead, "read src. buffer fail !"},
        {"zero packed", U32(0) + U32(0), kZipRead, "read src. buffer fail !"},
        {"plain too big", sGood.substr(0, sGood.size() - 4) + U32(0xFFFFFFFF), kZipRead,
         "data too huge!! perhaps the data is wrong !!"},
        {"plain larger", sGood.substr(0, sGood.size() - 4) + U32(6), kZipRead,
         "Uncompress Data inconsistant !!"},
        {"plain smaller", sGood.substr(0, sGood.size() - 4) + U32(4), kZipRead, "Uncompress Data fail !"},
        {"damaged", sFlipped, kZipRead, "Uncompress Data fail !"},
        {"text", sGood, TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, "Compress mode must with binary mode !"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        Put(P("body"), c.sBytes);
        FileReports reports;
        TUtFile file(P("body").c_str(), c.uMode);
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(reports.Count(), 1u);
        EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::_InitCompressData() error !");
        EXPECT_EQ(reports.All()[0].sText, c.pcText);
        EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
        EXPECT_EQ(reports.All()[0].iKind, TUT_REPORT_KIND_ERROR);
        char ch;
        EXPECT_EQ(file.Read(&ch, 1), 0u);
    }
}

TEST_F(UtFile, EveryTruncationAndByteFlipFailsCleanly)
{
    const std::string sGood = Block("a body with some text in it") + Block("more");
    const size_t firstBlock = Block("a body with some text in it").size();
    FileReports reports;
    for (size_t n = 0; n < sGood.size(); ++n)
    {
        Put(P("t"), sGood.substr(0, n));
        reports.Clear();
        TUtFile file(P("t").c_str(), kZipRead);
        // An empty file is an empty body; a cut first block is refused with a report.
        EXPECT_EQ(file.IsOpen(), n == 0 || n >= firstBlock) << n;
        EXPECT_EQ(reports.Count(), file.IsOpen() ? 0u : 1u) << n;
    }
    for (size_t i = 0; i < firstBlock; ++i)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::string s = sGood;
            s[i] = static_cast<char>(s[i] ^ (1 << bit));
            TUtFile file(::fmemopen(&s[0], s.size(), "rb"), kZipRead, true);
            if (file.IsOpen())
            {
                // Only a flip that keeps the block whole (a zlib header flag bit) may open.
                std::string sBody = ReadAll(file);
                EXPECT_EQ(sBody, "a body with some text in it") << i << "/" << bit;
            }
        }
}

TEST_F(UtFile, ABodyInMemoryIsCheckedAsAFileIs)
{
    // A stream without a descriptor: its end is found by seeking.
    std::string sBytes = U32(50000000) + "short";
    FILE* pStream = ::fmemopen(&sBytes[0], sBytes.size(), "rb");
    ASSERT_NE(pStream, nullptr);
    FileReports reports;
    TUtFile file(pStream, kZipRead, true);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(reports.LastText(), "read src. buffer fail !");

    std::string sGood = Block("xyz");
    TUtFile good(::fmemopen(&sGood[0], sGood.size(), "rb"), kZipRead, true);
    EXPECT_EQ(ReadAll(good), "xyz");
}

// ---------------------------------------------------------------- typed values

TEST_F(UtFile, BinaryValuesAreFixedWidthLittleEndian)
{
    {
        TUtFile file(P("v.bin").c_str(), kBinWrite);
        file << 'A' << static_cast<unsigned char>(0xFE) << true << -2 << 0xDEADBEEFu << -5L
             << 0x1122334455667788UL << 1.0f << "hi" << TUtString() << std::string("std")
             << static_cast<const char*>(nullptr);
    }
    EXPECT_EQ(Get(P("v.bin")), Bytes({'A', 0xFE, 1}) + U32(0xFFFFFFFE) + U32(0xDEADBEEF) + U32(0xFFFFFFFB) +
                                   U32(0x55667788) + Bytes({0, 0, 0x80, 0x3F}) + U32(2) + "hi" + U32(0) +
                                   U32(3) + "std" + U32(0));

    TUtFile in(P("v.bin").c_str(), kBinRead);
    char c = 0;
    unsigned char uc = 0;
    bool b = false;
    int i = 0;
    unsigned int u = 0;
    long l = 0;
    unsigned long ul = 0;
    float f = 0;
    TUtString s1("x"), s2("y");
    std::string s3, s4("z");
    in >> c >> uc >> b >> i >> u >> l >> ul >> f >> s1 >> s2 >> s3 >> s4;
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(uc, 0xFE);
    EXPECT_TRUE(b);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(ul, 0x55667788UL);
    EXPECT_EQ(f, 1.0f);
    EXPECT_STREQ(s1.GetBuffer(), "hi");
    EXPECT_STREQ(s2.GetBuffer(), "");
    EXPECT_EQ(s3, "std");
    EXPECT_EQ(s4, "");
    int iAfter = 42;
    in >> iAfter; // at the end: unchanged
    EXPECT_EQ(iAfter, 42);
}

TEST_F(UtFile, BinaryStringsShortLongAndHostile)
{
    const std::string sLong(300, 'L');
    {
        TUtFile file(P("s.bin").c_str(), kBinWrite);
        file << TUtString(sLong) << std::string(255, 's') << std::string(256, 't');
    }
    {
        TUtFile in(P("s.bin").c_str(), kBinRead);
        TUtString s;
        std::string s255, s256;
        in >> s >> s255 >> s256;
        EXPECT_STREQ(s.GetBuffer(), sLong.c_str());
        EXPECT_EQ(s255, std::string(255, 's'));
        EXPECT_EQ(s256, std::string(256, 't'));
    }
    // A length beyond the bytes left, up to the top of the range: reported, read as
    // empty, nothing allocated for it.
    for (uint32_t uLength : {9u, 300u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        Put(P("bad.bin"), U32(uLength) + "12345678");
        FileReports reports;
        TUtFile in(P("bad.bin").c_str(), kBinRead);
        TUtString s("old");
        in >> s;
        EXPECT_STREQ(s.GetBuffer(), "") << uLength;
        ASSERT_EQ(reports.Count(), 1u);
        EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::operator>>() error !");
        EXPECT_EQ(reports.All()[0].sText, "string length " + std::to_string(uLength) +
                                              " exceeds the 8 bytes left in " + P("bad.bin"));
    }
    // The same inside a compressed body.
    Put(P("bad.zip"), Block(U32(0xFFFFFFFF) + "abc"));
    FileReports reports;
    TUtFile in(P("bad.zip").c_str(), kZipRead);
    std::string s("old");
    in >> s;
    EXPECT_EQ(s, "");
    EXPECT_EQ(reports.Count(), 1u);
}

TEST_F(UtFile, TextValuesArePrintedAndReadAsWords)
{
    {
        TUtFile file(P("t.txt").c_str(), TUtFile::MODE_WRITE);
        file << 12 << " " << -3.5f << '\n' << 0xFFFFFFFFu << ' ' << 7L << ' ' << TUtString("word") << true;
    }
    EXPECT_EQ(Get(P("t.txt")), "12 -3.500000\n-1 7 word\x01");
    TUtFile in(P("t.txt").c_str(), TUtFile::MODE_READ);
    int i = 0;
    float f = 0;
    unsigned int u = 0;
    long l = 0;
    TUtString s;
    in >> i >> f >> u >> l >> s;
    EXPECT_EQ(i, 12);
    EXPECT_EQ(f, -3.5f);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(l, 7);
    EXPECT_STREQ(s.GetBuffer(), "word\x01");
    EXPECT_TRUE(in.IsEOF());
    in >> i; // at the end: unchanged
    EXPECT_EQ(i, 12);
}

TEST_F(UtFile, WordsStartAfterBlanksButNotAfterATab)
{
    Put(P("w.txt"), "\t7 \r\n  8\r\nlast");
    TUtFile in(P("w.txt").c_str(), TUtFile::MODE_READ);
    int a = -1, b = -1;
    std::string s;
    in >> a; // the tab ends an empty word
    in >> a >> b >> s;
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(s, "last");

    Put(P("tab.txt"), "\t7");
    TUtFile tab(P("tab.txt").c_str(), TUtFile::MODE_READ);
    int i = -1;
    tab >> i;
    EXPECT_EQ(i, 0);

    Put(P("blank.txt"), "  \n x");
    TUtFile blank(P("blank.txt").c_str(), TUtFile::MODE_READ);
    blank.SkipBlanks();
    char c = 0;
    blank >> c;
    EXPECT_EQ(c, 'x');
}

TEST_F(UtFile, PrintfWritesTextOfAnyLength)
{
    {
        TUtFile file(P("p.txt").c_str(), TUtFile::MODE_WRITE);
        file.Printf("%d-%s", 5, "five");
        file.Printf("%s", std::string(600, 'y').c_str());
    }
    EXPECT_EQ(Get(P("p.txt")), "5-five" + std::string(600, 'y'));
}

TEST_F(UtFile, SeeksSizesAndStreamsThatStayOpen)
{
    TUtFile file(P("s.bin").c_str(), kBinWrite);
    file.Write("0123456789", 10);
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(file.GetFileSize(), 10u);
    EXPECT_TRUE(file.Seek(2));
    char ac[3];
    EXPECT_EQ(file.Read(ac, 3), 3u);
    EXPECT_EQ(std::string(ac, 3), "234");
    EXPECT_TRUE(file.SeekCurrent(2));
    EXPECT_EQ(file.Read(ac, 1), 1u);
    EXPECT_EQ(ac[0], '7');
    EXPECT_TRUE(file.SeekEnd(-1));
    EXPECT_EQ(file.Read(ac, 1), 1u);
    EXPECT_EQ(ac[0], '9');
    EXPECT_FALSE(file.Seek(-5));

    // A stream the file does not own is flushed, never closed.
    FILE* pStream = std::fopen(P("own.bin").c_str(), "wb");
    {
        TUtFile over(pStream, kZipWrite, false);
        over.Write("kept", 4);
    }
    EXPECT_EQ(std::fputs("!", pStream), 1);
    std::fclose(pStream);
    EXPECT_EQ(Get(P("own.bin")), Block("kept") + "!");
}

// ---------------------------------------------------------------- header

TEST_F(UtFile, HeaderBytesAndRoundTrip)
{
    {
        TUtFile file(P("h.bin").c_str(), kBinWrite);
        EXPECT_TRUE(file.WriteHeader("SCNE", "Lobby", 3));
    }
    const std::string s = Get(P("h.bin"));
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
        EXPECT_TRUE(in.ReadHeader("SCNE", "LOBBY", 3, nullptr)); // names ignore ASCII case
    }
    {
        uint32_t uVersion = 0;
        TUtFile in(P("h.bin").c_str(), kBinRead);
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
    const Case aCases[] = {
        {"MODL", "Lobby", 3, "TUtFile::ReadHeader() error!", "Lobby file format error !"},
        {"SCNE", "Lobby", 4, "CSceneObjLoader::_ReadHeader() error!", "Lobby file format error !"},
        {"SCNE", "Hall", 3, "CSceneObjLoader::_ReadHeader() error!", "Hall file name error !"},
    };
    for (const Case& c : aCases)
    {
        FileReports reports;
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
    EXPECT_TRUE(in.ReadHeader("TAG", pcName, 1, nullptr));
}

// ---------------------------------------------------------------- lock

TEST_F(UtFile, ThreadsSharingAFileWriteWholeValues)
{
    {
        TUtFile file(P("shared.txt").c_str(), TUtFile::MODE_WRITE);
        auto writer = [&file](char c)
        {
            const std::string sLine = std::string(200, c) + "\n";
            for (int i = 0; i < 300; ++i)
                file << sLine;
        };
        std::thread a(writer, 'a'), b(writer, 'b');
        a.join();
        b.join();
    }
    const std::string s = Get(P("shared.txt"));
    ASSERT_EQ(s.size(), 600u * 201);
    for (size_t at = 0; at < s.size(); at += 201)
        ASSERT_EQ(s.substr(at, 201), std::string(200, s[at]) + "\n") << at;
}
