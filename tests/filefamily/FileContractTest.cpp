// The contract both file families keep: this one source is built into the
// client's test program against the client's TUtFile and into the patcher's
// against the patcher's (DV_FILE_FAMILY_PATCHER), so the two revisions cannot
// drift apart on the formats they share. Where a revision has limits or report
// kinds of its own, they come from Family below.
#include "Utility/TUtFile.h"

#include "platform/FileSystem.h"
#include "testkit/FileReports.h"
#include "testkit/FileTestDir.h"

#include <zlib.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#if defined(DV_FILE_FAMILY_PATCHER)
#define FileContract PatcherFileContract
#else
#define FileContract ClientFileContract
#endif

namespace
{
struct Family
{
    uint32_t uInflateSlack; // plain bytes a block may claim beyond 1032 per packed byte
    int iBodyReportKind;
    // Closing a file frees its compressed body at once. The patcher's Close is
    // public and its caller may keep the object long after, so the memory goes
    // with the stream. The client's closing is a protected step of the
    // destructor, which frees the body right after it; a derived class that
    // closes early keeps the body it read until the object goes.
    bool bCloseFreesBody;
    // A read open of a name in a missing folder makes the folder. The patcher's
    // family has one rule for every open (make the missing folders, try once
    // more); the client's makes folders for writes only, so that its many reads
    // of optional data files leave the install folder as it is.
    bool bReadMakesFolders;
};
#if defined(DV_FILE_FAMILY_PATCHER)
const Family kFamily = {64, TUT_REPORT_KIND_NONE, true, true};
#else
const Family kFamily = {1024, TUT_REPORT_KIND_ERROR, false, false};
#endif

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

std::string U32(uint32_t u)
{
    return Bytes({int(u & 0xFF), int(u >> 8 & 0xFF), int(u >> 16 & 0xFF), int(u >> 24)});
}

uint32_t U32At(const std::string& s, size_t at)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | static_cast<uint8_t>(s[at + i]);
    return u;
}

std::string Deflate(const std::string& plain)
{
    uLongf n = compressBound(plain.size());
    std::string packed(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &n, reinterpret_cast<const Bytef*>(plain.data()),
              plain.size(), -1);
    packed.resize(n);
    return packed;
}

// One compressed block as the format lays it out, made with zlib directly.
std::string Block(const std::string& plain)
{
    const std::string packed = Deflate(plain);
    return U32(static_cast<uint32_t>(packed.size())) + packed + U32(static_cast<uint32_t>(plain.size()));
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

class FileContract : public FileTestDir
{
protected:
    void TearDown() override
    {
        plat::ClearFsFailures();
        FileTestDir::TearDown();
    }
    // A name of the scratch folder, as the file takes it.
    TUtString N(const std::string& rel) const { return TUtString(P(rel).c_str()); }
};

// ---------------------------------------------------------------- compressed body

TEST_F(FileContract, ABlockIsPackedSizePackedBytesPlainSize)
{
    {
        TUtFile file(N("abc.bin"), kZipWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("abc", 3), 3u);
        EXPECT_EQ(Get(P("abc.bin")), ""); // held in memory until stored
    }
    const unsigned char aGolden[] = {0x0B, 0x00, 0x00, 0x00, 0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06,
                                     0x00, 0x02, 0x4D, 0x01, 0x27, 0x03, 0x00, 0x00, 0x00};
    const std::string s = Get(P("abc.bin"));
    EXPECT_EQ(s, std::string(reinterpret_cast<const char*>(aGolden), sizeof(aGolden)));
    // The body is checked by inflating it as well, not only by its deflate bytes.
    const uint32_t packed = U32At(s, 0);
    ASSERT_EQ(s.size(), 4 + packed + 4);
    char acPlain[16];
    uLongf n = sizeof(acPlain);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(acPlain), &n, reinterpret_cast<const Bytef*>(s.data() + 4),
                         packed),
              Z_OK);
    EXPECT_EQ(std::string(acPlain, n), "abc");

    TUtFile in(N("abc.bin"), kZipRead);
    ASSERT_TRUE(in.IsOpen());
    char ac[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(in.Read(ac, 4), 0u); // more than is left: nothing moves
    EXPECT_EQ(std::string(ac, 4), "xxxx");
    EXPECT_FALSE(in.IsEOF());
    EXPECT_EQ(in.Read(ac, 2), 2u);
    EXPECT_EQ(in.Read(ac + 2, 2), 0u);
    EXPECT_EQ(in.Read(ac + 2, 1), 1u);
    EXPECT_EQ(std::string(ac, 3), "abc");
    EXPECT_TRUE(in.IsEOF());
}

TEST_F(FileContract, ACompressedFileWithoutWritesStaysEmptyAndReadsEmpty)
{
    {
        TUtFile file(N("empty.bin"), kZipWrite);
    }
    EXPECT_EQ(Get(P("empty.bin")), "");
    FileReports reports;
    TUtFile in(N("empty.bin"), kZipRead);
    EXPECT_TRUE(in.IsOpen());
    EXPECT_TRUE(in.IsEOF());
    char c;
    EXPECT_EQ(in.Read(&c, 1), 0u);
    EXPECT_EQ(reports.Count(), 0u);
}

TEST_F(FileContract, EachStoreWritesABlockAndReadingTakesTheFirst)
{
    {
        TUtFile file(N("two.bin"), kZipWrite);
        file.Write("first", 5);
        EXPECT_TRUE(file.Flush());
        EXPECT_TRUE(file.Flush()); // nothing buffered: no block
        file.Write("second", 6);
    }
    {
        TUtFile file(N("two.bin"), kZipWrite | TUtFile::MODE_APPEND);
        file.Write("third", 5);
    }
    EXPECT_EQ(Get(P("two.bin")), Block("first") + Block("second") + Block("third"));

    TUtFile in(N("two.bin"), kZipRead);
    EXPECT_EQ(ReadAll(in), "first");
    EXPECT_TRUE(in.IsEOF());
    // Switching off and on again reads the next block at the stream position.
    EXPECT_TRUE(in.SetCompress(false));
    EXPECT_TRUE(in.SetCompress(true));
    EXPECT_EQ(ReadAll(in), "second");
}

TEST_F(FileContract, SetCompressStoresOnAndOffInBinaryModeOnly)
{
    {
        TUtFile file(N("mixed.bin"), kBinWrite);
        file << 7;
        EXPECT_TRUE(file.SetCompress(true));
        EXPECT_TRUE(file.SetCompress(true)); // already on
        file << 8;
        EXPECT_TRUE(file.SetCompress(false));
        file << 9;
    }
    EXPECT_EQ(Get(P("mixed.bin")), U32(7) + Block(U32(8)) + U32(9));
    Put(P("mixed.bin"), Get(P("mixed.bin")) + "xy");
    TUtFile in(N("mixed.bin"), kBinRead);
    int a = 0, b = 0, c = 0;
    in >> a;
    EXPECT_TRUE(in.SetCompress(true));
    in >> b;
    EXPECT_TRUE(in.SetCompress(false));
    in >> c;
    EXPECT_EQ(a * 100 + b * 10 + c, 789);
    // A block that cannot be read leaves the file plain and usable.
    FileReports reports;
    EXPECT_FALSE(in.SetCompress(true));
    EXPECT_TRUE(in.IsOpen());
    EXPECT_EQ(in.GetMode() & TUtFile::MODE_COMPRESS, 0u);

    TUtFile text(N("t.txt"), TUtFile::MODE_WRITE);
    EXPECT_FALSE(text.SetCompress(true));
    // Compressed text is refused as the file opens.
    reports.Clear();
    TUtFile zipText(N("t2.txt"), TUtFile::MODE_WRITE | TUtFile::MODE_COMPRESS);
    EXPECT_FALSE(zipText.IsOpen());
    EXPECT_EQ(reports.LastText(), "Compress mode must with binary mode !");
}

TEST_F(FileContract, BodyErrorsAreReportedAndLeaveTheFileClosed)
{
    struct Case
    {
        const char* pcName;
        std::string sBytes;
        uint32_t uMode;
        const char* pcText;
    };
    const std::string sPacked = Deflate("some text for the body");
    const uint32_t p = static_cast<uint32_t>(sPacked.size());
    const std::string sGood = Block("hello");
    std::string sFlipped = sGood;
    sFlipped[8] = static_cast<char>(sFlipped[8] ^ 0x40);
    const uint32_t uMaxPacked = TUtFile::MAX_PACKED_SIZE;
    const Case aCases[] = {
        {"packed size at the limit", U32(uMaxPacked) + sPacked + U32(22), kZipRead,
         "data too huge!! perhaps the data is wrong !!"},
        {"packed size past the end", U32(uMaxPacked - 1) + sPacked + U32(22), kZipRead,
         "read src. buffer fail !"},
        {"cut packed size", Bytes({5, 0}), kZipRead, "read src. buffer fail !"},
        {"no plain size", sGood.substr(0, sGood.size() - 2), kZipRead, "read src. buffer fail !"},
        {"zero packed", U32(0) + U32(0), kZipRead, "read src. buffer fail !"},
        {"plain size deflate cannot give", U32(p) + sPacked + U32(p * 1032 + kFamily.uInflateSlack + 1),
         kZipRead, "data too huge!! perhaps the data is wrong !!"},
        {"plain size 4 GiB", sGood.substr(0, sGood.size() - 4) + U32(0xFFFFFFFF), kZipRead,
         "data too huge!! perhaps the data is wrong !!"},
        {"plain larger", sGood.substr(0, sGood.size() - 4) + U32(6), kZipRead,
         "Uncompress Data inconsistant !!"},
        {"plain much larger", U32(p) + sPacked + U32(40), kZipRead, "Uncompress Data inconsistant !!"},
        {"plain smaller", sGood.substr(0, sGood.size() - 4) + U32(4), kZipRead, "Uncompress Data fail !"},
        {"plain much smaller", U32(p) + sPacked + U32(1), kZipRead, "Uncompress Data fail !"},
        {"damaged", sFlipped, kZipRead, "Uncompress Data fail !"},
        {"not zlib", U32(8) + "garbage!" + U32(8), kZipRead, "Uncompress Data fail !"},
        {"text", sGood, TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, "Compress mode must with binary mode !"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        Put(P("body"), c.sBytes);
        FileReports reports;
        TUtFile file(N("body"), c.uMode);
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(reports.Count(), 1u);
        EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::_InitCompressData() error !");
        EXPECT_EQ(reports.All()[0].sText, c.pcText);
        EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
        EXPECT_EQ(reports.All()[0].iKind, kFamily.iBodyReportKind);
        char ch;
        EXPECT_EQ(file.Read(&ch, 1), 0u);
    }
}

TEST_F(FileContract, EveryTruncationAndByteFlipFailsCleanlyOrReadsRight)
{
    const std::string sFirst = Block("a body with some text in it");
    const std::string sGood = sFirst + Block("more");
    FileReports reports;
    for (size_t n = 0; n < sGood.size(); ++n)
    {
        Put(P("t"), sGood.substr(0, n));
        reports.Clear();
        TUtFile file(N("t"), kZipRead);
        // An empty file is an empty body; a cut first block is refused with a report.
        EXPECT_EQ(file.IsOpen(), n == 0 || n >= sFirst.size()) << n;
        EXPECT_EQ(reports.Count(), file.IsOpen() ? 0u : 1u) << n;
    }
    for (size_t i = 0; i < sFirst.size(); ++i)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::string s = sGood;
            s[i] = static_cast<char>(s[i] ^ (1 << bit));
            TUtFile file(::fmemopen(&s[0], s.size(), "rb"), kZipRead, true);
            // Only a flip that keeps the block whole (a zlib header flag bit) may open.
            if (file.IsOpen())
            {
                EXPECT_EQ(ReadAll(file), "a body with some text in it") << i << "/" << bit;
            }
        }
}

TEST_F(FileContract, ABodyInMemoryIsCheckedAsAFileIs)
{
    // A stream without a descriptor: its end is found by seeking.
    std::string sBytes = U32(TUtFile::MAX_PACKED_SIZE / 2) + "short";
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

TEST_F(FileContract, LargeBodiesRoundTrip)
{
    std::string sPlain(3 << 20, '\0');
    for (size_t i = 0; i < sPlain.size(); ++i)
        sPlain[i] = static_cast<char>((i * 2654435761u) >> 13);
    {
        TUtFile file(N("big.bin"), kZipWrite, 1);
        for (size_t i = 0; i < sPlain.size(); i += 1000)
            ASSERT_EQ(file.Write(sPlain.data() + i,
                                 static_cast<uint32_t>(std::min<size_t>(1000, sPlain.size() - i))),
                      std::min<size_t>(1000, sPlain.size() - i));
    }
    TUtFile in(N("big.bin"), kZipRead);
    std::string sBack(sPlain.size(), '\0');
    ASSERT_EQ(in.Read(&sBack[0], static_cast<uint32_t>(sBack.size())), sBack.size());
    EXPECT_TRUE(sBack == sPlain);
}

// ---------------------------------------------------------------- typed values

TEST_F(FileContract, BinaryValuesAreFixedWidthLittleEndian)
{
    {
        TUtFile file(N("v.bin"), kBinWrite);
        file << 'A' << static_cast<unsigned char>(0xFE) << true << -2 << 0xDEADBEEFu << -5L
             << 0x1122334455667788UL << 1.0f << "hi" << TUtString() << std::string("std")
             << static_cast<const char*>(nullptr);
    }
    EXPECT_EQ(Get(P("v.bin")), Bytes({'A', 0xFE, 1}) + U32(0xFFFFFFFE) + U32(0xDEADBEEF) + U32(0xFFFFFFFB) +
                                   U32(0x55667788) + Bytes({0, 0, 0x80, 0x3F}) + U32(2) + "hi" + U32(0) +
                                   U32(3) + "std" + U32(0));

    TUtFile in(N("v.bin"), kBinRead);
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

TEST_F(FileContract, BinaryStringsShortLongAndHostile)
{
    const std::string sLong(300, 'L');
    {
        TUtFile file(N("s.bin"), kBinWrite);
        file << TUtString(sLong) << std::string(255, 's') << std::string(256, 't');
    }
    {
        TUtFile in(N("s.bin"), kBinRead);
        TUtString s;
        std::string s255, s256;
        in >> s >> s255 >> s256;
        EXPECT_STREQ(s.GetBuffer(), sLong.c_str());
        EXPECT_EQ(s255, std::string(255, 's'));
        EXPECT_EQ(s256, std::string(256, 't'));
    }
    // A length beyond the bytes left, up to the top of the range: reported, read as
    // empty.
    for (uint32_t uLength : {9u, 300u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        Put(P("bad.bin"), U32(uLength) + "12345678");
        FileReports reports;
        TUtFile in(N("bad.bin"), kBinRead);
        TUtString s("old");
        in >> s;
        EXPECT_STREQ(s.GetBuffer(), "") << uLength;
        ASSERT_EQ(reports.Count(), 1u);
        EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::operator>>() error !");
        EXPECT_EQ(reports.All()[0].sText, "string length " + std::to_string(uLength) +
                                              " exceeds the 8 bytes left in " + P("bad.bin"));
        EXPECT_EQ(reports.All()[0].iKind, TUT_REPORT_KIND_ERROR);
    }
    // The same inside a compressed body, against the bytes left in the body.
    Put(P("bad.zip"), Block(U32(0xFFFFFFFF) + "abc"));
    FileReports reports;
    TUtFile in(N("bad.zip"), kZipRead);
    std::string s("old");
    in >> s;
    EXPECT_EQ(s, "");
    EXPECT_EQ(reports.Count(), 1u);
}

TEST_F(FileContract, TextValuesArePrintedAndReadAsWords)
{
    {
        TUtFile file(N("n.txt"), TUtFile::MODE_WRITE);
        file << 1 << 2 << 3; // nothing between numbers
    }
    EXPECT_EQ(Get(P("n.txt")), "123");
    {
        TUtFile file(N("t.txt"), TUtFile::MODE_WRITE);
        file << 12 << " " << -3.5f << '\n'
             << 0xFFFFFFFFu << ' ' << 7L << ' ' << TUtString("word") << true << ' ' << 4000000000u;
    }
    EXPECT_EQ(Get(P("t.txt")), "12 -3.500000\n-1 7 word\x01 -294967296");
    TUtFile in(N("t.txt"), TUtFile::MODE_READ);
    int i = 0;
    float f = 0;
    unsigned int u = 0, u2 = 0;
    long l = 0;
    TUtString s;
    in >> i >> f >> u >> l >> s >> u2;
    EXPECT_EQ(i, 12);
    EXPECT_EQ(f, -3.5f);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(l, 7);
    EXPECT_STREQ(s.GetBuffer(), "word\x01");
    EXPECT_EQ(u2, 4000000000u);
    EXPECT_TRUE(in.IsEOF());
    in >> i; // at the end: unchanged
    EXPECT_EQ(i, 12);
}

TEST_F(FileContract, WordsStartAfterBlanksButNotAfterATab)
{
    Put(P("w.txt"), "a \tb\r\n  c");
    TUtFile file(N("w.txt"), TUtFile::MODE_READ);
    TUtString s1, s2, s3, s4;
    file >> s1 >> s2 >> s3 >> s4;
    EXPECT_STREQ(s1.GetBuffer(), "a");
    EXPECT_STREQ(s2.GetBuffer(), ""); // the tab ends the word at once
    EXPECT_STREQ(s3.GetBuffer(), "b");
    EXPECT_STREQ(s4.GetBuffer(), "c");
    s4 = "kept";
    file >> s4;
    EXPECT_STREQ(s4.GetBuffer(), "kept"); // nothing left

    Put(P("n.txt"), "\t7 \r\n  8\r\nlast");
    TUtFile numbers(N("n.txt"), TUtFile::MODE_READ);
    int a = -1, b = -1;
    std::string sLast;
    numbers >> a; // the tab ends an empty word
    numbers >> a >> b >> sLast;
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(sLast, "last");

    Put(P("tab.txt"), "\t7");
    TUtFile tab(N("tab.txt"), TUtFile::MODE_READ);
    int i = -1;
    tab >> i;
    EXPECT_EQ(i, 0);

    // Characters are read as they come, blanks included; SkipBlanks stops at a tab.
    Put(P("c.txt"), " x  \r\n\ty");
    TUtFile chars(N("c.txt"), TUtFile::MODE_READ);
    char c1 = 0, c2 = 0, c3 = 0;
    chars >> c1 >> c2;
    chars.SkipBlanks();
    chars >> c3;
    EXPECT_EQ(c1, ' ');
    EXPECT_EQ(c2, 'x');
    EXPECT_EQ(c3, '\t');
}

TEST_F(FileContract, PrintfWritesTextOfAnyLengthAndABinaryString)
{
    const std::string sLong(1000, 'w');
    {
        TUtFile file(N("p.txt"), TUtFile::MODE_WRITE);
        file.Printf("%d-%s", 5, "five");
        file.Printf("%s %d", sLong.c_str(), 5);
    }
    EXPECT_EQ(Get(P("p.txt")), "5-five" + sLong + " 5");
    TUtFile in(N("p.txt"), TUtFile::MODE_READ);
    std::string sWord;
    in >> sWord;
    EXPECT_EQ(sWord, "5-five" + sLong);
    {
        TUtFile bin(N("p.bin"), kBinWrite);
        bin.Printf("%05d", 42);
    }
    EXPECT_EQ(Get(P("p.bin")), U32(5) + "00042");
}

TEST_F(FileContract, SeeksSizesAndStreamsThatStayOpen)
{
    TUtFile file(N("s.bin"), kBinWrite);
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

    // A stream the file does not own: the last block is stored and flushed, and
    // the stream stays open for its owner.
    FILE* pStream = std::fopen(P("own.bin").c_str(), "w+b");
    ASSERT_NE(pStream, nullptr);
    {
        TUtFile over(pStream, kZipWrite, false);
        EXPECT_TRUE(over.GetName().IsEmpty());
        over.Write("kept", 4);
    }
    EXPECT_EQ(std::fputs("!", pStream), 1);
    EXPECT_EQ(std::fseek(pStream, 0, SEEK_SET), 0);
    {
        TUtFile again(pStream, TUtFile::MODE_BINARY | TUtFile::MODE_COMPRESS, false);
        EXPECT_EQ(again.GetMode(), kZipRead); // reading added, never MODE_TEXT
        EXPECT_EQ(ReadAll(again), "kept");
    }
    EXPECT_EQ(std::fclose(pStream), 0);
    EXPECT_EQ(Get(P("own.bin")), Block("kept") + "!");
}

// ---------------------------------------------------------------- where the families differ

namespace
{
// A file that closes before it goes, and tells whether it holds a body.
class ContractClosingFile : public TUtFile
{
public:
    using TUtFile::TUtFile;
    bool HoldsBody() const { return m_pBuffer != nullptr; }
#if defined(DV_FILE_FAMILY_PATCHER)
    void CloseNow()
    {
        Close();
    }
#else
    void CloseNow()
    {
        _Close();
    }
#endif
};

bool ContractIsFolder(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

TEST_F(FileContract, ClosingFreesTheBodyAtOnceOnlyInThePatchersFamily)
{
    {
        TUtFile out(N("body.bin"), kZipWrite);
        out.Write("body", 4);
    }
    ContractClosingFile in(N("body.bin"), kZipRead);
    ASSERT_TRUE(in.HoldsBody());
    in.CloseNow();
    EXPECT_FALSE(in.IsOpen());
    char c;
    EXPECT_EQ(in.Read(&c, 1), 0u); // closed in both: nothing more is read
    EXPECT_EQ(!in.HoldsBody(), kFamily.bCloseFreesBody);
}

TEST_F(FileContract, AReadOpenMakesAMissingFolderOnlyInThePatchersFamily)
{
    {
        TUtFile in(N("absent/file.bin"), kBinRead);
        EXPECT_FALSE(in.IsOpen());
    }
    EXPECT_EQ(ContractIsFolder(P("absent")), kFamily.bReadMakesFolders);
    // A write open makes the missing folders in both.
    {
        TUtFile out(N("made/on/write.bin"), kBinWrite);
        EXPECT_TRUE(out.IsOpen());
    }
    EXPECT_TRUE(ContractIsFolder(P("made/on")));
}

// ---------------------------------------------------------------- lock

TEST_F(FileContract, ThreadsSharingAFileWriteWholeValues)
{
    {
        TUtFile file(N("shared.txt"), TUtFile::MODE_WRITE);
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

    const int kPerThread = 2000;
    {
        TUtFile file(N("shared.bin"), kZipWrite);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&file, t]
                {
                    for (int i = 0; i < kPerThread; ++i)
                        file << (t << 16 | i);
                });
        for (std::thread& th : threads)
            th.join();
    }
    TUtFile file(N("shared.bin"), kZipRead);
    std::vector<int> next(4, 0);
    for (int n = 0; n < 4 * kPerThread; ++n)
    {
        int v = -1;
        file >> v;
        ASSERT_GE(v >> 16, 0);
        ASSERT_LT(v >> 16, 4);
        EXPECT_EQ(v & 0xFFFF, next[v >> 16]++); // each thread's values whole and in order
    }
    EXPECT_TRUE(file.IsEOF());
}
