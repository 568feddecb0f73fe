/*
 * Tests TUtFile, the file class with text, binary and compressed modes that can also wrap a
 * caller's FILE*, and the classes built on it. Covered are opening (missing folders made, names in
 * any case), the checks on a compressed body against damaged or oversized sizes, the plain size
 * limit, string lengths read from the file, seeking and borrowed streams. They are followed by the
 * encrypted file, the checksum and the table format. FileReports captures each report's mode,
 * title and text. LargestAllocation measures the biggest single allocation when built with
 * AddressSanitizer, so a damaged size can be shown to be refused before memory is reserved for it.
 */
#include "Utility/TUtFile.h"

#include "FileBytes.h"
#include "PatcherTestSupport.h"
#include "Network/TNwEncryptor.h"
#include "Utility/TUtCryptFile.h"
#include "Utility/TUtTable.h"
#include "platform/FileSystem.h"
#include "testkit/FileReports.h"

#include <cstring>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header does not come with GCC).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

namespace
{
const uint32_t kBinWrite = TUtFile::MODE_BINARY | TUtFile::MODE_WRITE;
const uint32_t kBinRead = TUtFile::MODE_BINARY | TUtFile::MODE_READ;
const uint32_t kZipWrite = kBinWrite | TUtFile::MODE_COMPRESS;
const uint32_t kZipRead = kBinRead | TUtFile::MODE_COMPRESS;

// Reads n bytes in one call, giving "<short>" on a short read so a failed comparison shows that
// instead of partial data. n of 0 skips Read altogether.
std::string ReadBody(TUtFile& file, size_t n)
{
    std::string s(n, '\0');
    return n == 0 || file.Read(&s[0], static_cast<uint32_t>(n)) == n ? s : std::string("<short>");
}

// A text of the given length that deflate packs well but not to nothing.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    return s;
}

#if defined(__SANITIZE_ADDRESS__)
// Atomics, because the hooks may be called from any thread while a block is watched.
std::atomic<bool> s_bWatching{false};
std::atomic<size_t> s_largest{0};
void OnMalloc(const volatile void*, size_t size)
{
    if (s_bWatching && size > s_largest)
        s_largest = size;
}
// The hooks are installed as a pair, so free gets a hook that does nothing.
void OnFree(const volatile void*) {}
#endif

// The largest single allocation the code makes (0 where it cannot be watched).
template <typename Code> size_t LargestAllocation(Code code)
{
#if defined(__SANITIZE_ADDRESS__)
    // The static initializer installs the hooks only once per process, however many times this is
    // called.
    static const int s_iHooked = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
    (void)s_iHooked;
    s_largest = 0;
    s_bWatching = true;
    code();
    s_bWatching = false;
    return s_largest;
#else
    // Without the sanitizer this returns 0, so the EXPECT_LT checks on the result pass without
    // measuring anything.
    code();
    return 0;
#endif
}
} // namespace

class PatcherFile : public PatcherDir
{
protected:
    void TearDown() override
    {
        plat::ClearFsFailures();
        // Tests change the limit, and it would otherwise carry into later tests.
        TUtFile::SetPlainSizeLimit(TUtFile::DEFAULT_PLAIN_SIZE_LIMIT);
        PatcherDir::TearDown();
    }
};

// ---------------------------------------------------------------- opening

TEST_F(PatcherFile, AFailedOpenMakesTheMissingFoldersInEveryMode)
{
    FileReports reports;
    {
        // Reading: the folders appear although the file does not.
        TUtFile file("cfg/sub/Missing.txt", TUtFile::MODE_READ);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(plat::IsDirectory(P("cfg/sub").c_str()));
        // A read open that is not given MODE_TEXT or MODE_BINARY gets MODE_TEXT added.
        EXPECT_EQ(file.GetMode(), TUtFile::MODE_READ | TUtFile::MODE_TEXT);
    }
    ASSERT_EQ(reports.Count(), 1u);
    // A failed open is reported once, in log mode, with the name as the caller gave it.
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_LOG);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::TUtFile()");
    EXPECT_EQ(reports.All()[0].sText, "open file cfg/sub/Missing.txt Fail!");

    reports.Clear();
    for (uint32_t uMode : {uint32_t(TUtFile::MODE_WRITE), uint32_t(TUtFile::MODE_APPEND)})
    {
        // The folder name is built from the mode's number, and the paths checked below show
        // MODE_WRITE is 12 and MODE_APPEND is 28. The backslashes become folders on disk.
        const std::string sName = "logs" + std::to_string(uMode) + "\\day\\debug_out.log";
        TUtFile file(sName.c_str(), uMode);
        EXPECT_TRUE(file.IsOpen()) << sName;
        file << "line";
    }
    EXPECT_EQ(Get(P("logs12/day/debug_out.log")), "line");
    EXPECT_EQ(Get(P("logs28/day/debug_out.log")), "line");
    EXPECT_EQ(reports.Count(), 0u);

    // A folder that cannot be made: the open fails, is reported, and compression is off.
    plat::InjectFsFailure(plat::FsOp::MakeDir, EACCES, -1, "denied");
    // With the folder refused, the open fails and MODE_COMPRESS is dropped. Write then returns 0
    // and Flush false, without touching a stream.
    TUtFile denied("denied/f.bin", kZipWrite);
    EXPECT_FALSE(denied.IsOpen());
    EXPECT_EQ(denied.GetMode() & TUtFile::MODE_COMPRESS, 0u);
    EXPECT_EQ(reports.LastText(), "open file denied/f.bin Fail!");
    EXPECT_EQ(denied.Write("x", 1), 0u);
    EXPECT_FALSE(denied.Flush());
}

TEST_F(PatcherFile, DataNamesOpenInAnyCaseAndAnEmptyNameStaysClosed)
{
    ASSERT_TRUE(MkDir(P("Config")));
    Put(P("Config/Updater.cfg"), "k = v");
    // An existing folder and file are found with both parts in another letter case, and >> reads
    // the first word, "k".
    TUtFile file("config\\UPDATER.cfg", TUtFile::MODE_READ);
    ASSERT_TRUE(file.IsOpen());
    TUtString sWord;
    file >> sWord;
    EXPECT_STREQ(sWord.GetBuffer(), "k");

    FileReports reports;
    // An empty name stays closed without a report, and the mode is kept as given, with no
    // MODE_TEXT since binary was asked. GetFileSize gives 0xFFFFFFFF and IsEOF is true.
    TUtFile none("", TUtFile::MODE_BINARY | TUtFile::MODE_WRITE);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.GetMode(), kBinWrite);
    EXPECT_EQ(reports.Count(), 0u);
    EXPECT_EQ(none.GetFileSize(), 0xFFFFFFFFu);
    EXPECT_TRUE(none.IsEOF());
}

// ---------------------------------------------------------------- compressed body

TEST_F(PatcherFile, DamagedBlocksOpenAsFailedWithoutALargeAllocation)
{
#if defined(__SANITIZE_ADDRESS__)
    // The watch sees what it should.
    void* (*volatile pfnAllocate)(size_t) = std::malloc;
    // The volatile pointer keeps this allocation from being removed as unused, so the check proves
    // the hook sees a 200000-byte request.
    EXPECT_GE(LargestAllocation([&] { std::free(pfnAllocate(200000)); }), 200000u);
#endif
    const std::string sPacked = Deflate("some text for the body");
    const uint32_t p = static_cast<uint32_t>(sPacked.size());
    struct Case
    {
        const char* pcWhat;
        std::string sBytes;
        const char* pcReport;
    };
    // A body is the packed size as U32, the packed bytes, then the plain size as U32. The packed
    // text is 22 bytes long, so a plain size of 1 is too small for the output and 40 is more than
    // it holds. A packed size of 10000000 is refused outright, while 9999999 passes that check and
    // then fails as running past the end.
    const Case aCases[] = {
        {"packed size at the limit", U32(10000000) + sPacked + U32(22),
         "data too huge!! perhaps the data is wrong !!"},
        {"packed size past the end", U32(9999999) + sPacked + U32(22), "read src. buffer fail !"},
        {"packed size 0", U32(0) + U32(0), "read src. buffer fail !"},
        {"cut packed size", std::string("\x05\x00", 2), "read src. buffer fail !"},
        {"no plain size", U32(p) + sPacked, "read src. buffer fail !"},
        {"plain size deflate cannot give", U32(p) + sPacked + U32(p * 1032 + 65),
         "data too huge!! perhaps the data is wrong !!"},
        {"plain size 4 GiB", U32(p) + sPacked + U32(0xFFFFFFFF),
         "data too huge!! perhaps the data is wrong !!"},
        {"plain size too small", U32(p) + sPacked + U32(1), "Uncompress Data fail !"},
        {"plain size too large", U32(p) + sPacked + U32(40), "Uncompress Data inconsistant !!"},
        {"not zlib", U32(8) + "garbage!" + U32(8), "Uncompress Data fail !"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcWhat);
        Put(P("bad.bin"), c.sBytes);
        FileReports reports;
        const size_t largest = LargestAllocation(
            [&]
            {
                TUtFile file("bad.bin", kZipRead);
                EXPECT_FALSE(file.IsOpen());
                // Read on a file that failed to open returns 0 without touching the null buffer.
                EXPECT_EQ(file.Read(nullptr, 1), 0u);
            });
        // Each refusal must come before any buffer sized from the damaged header is allocated.
        EXPECT_LT(largest, 64u * 1024);
        ASSERT_EQ(reports.Count(), 1u);
        EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
        EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::_InitCompressData() error !");
        EXPECT_EQ(reports.All()[0].sText, c.pcReport);
    }
}

TEST_F(PatcherFile, BigBodiesAreReportedAndReadUpToTheSetLimit)
{
    const std::string sPlain = Pattern(6000000);
    {
        TUtFile file("big.bin", kZipWrite);
        EXPECT_EQ(file.Write(sPlain.data(), 1000), 1000u); // grows as bytes come
        // The first 1000 bytes are followed by the rest, so the body has to grow as writes arrive.
        EXPECT_EQ(file.Write(sPlain.data() + 1000, static_cast<uint32_t>(sPlain.size() - 1000)),
                  sPlain.size() - 1000);
    }
    {
        FileReports reports;
        TUtFile file("big.bin", kZipRead);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(ReadBody(file, sPlain.size()) == sPlain);
        ASSERT_EQ(reports.Count(), 1u);
        EXPECT_EQ(reports.All()[0].sTitle, "TUtFile::_InitCompressData() error !");
        // The 6,000,000-byte body is read back in full, but a body this big is still reported
        // once.
        EXPECT_EQ(reports.All()[0].sText, "Uncompress Data to big !!");
    }
    // Below a set limit the body is refused before anything is allocated for it.
    TUtFile::SetPlainSizeLimit(5500000);
    EXPECT_EQ(TUtFile::GetPlainSizeLimit(), 5500000u);
    {
        FileReports reports;
        // With the limit at 5,500,000, the 6,000,000-byte body is refused, and under 1,000,000
        // bytes are allocated on the way.
        const size_t largest = LargestAllocation([] { EXPECT_FALSE(TUtFile("big.bin", kZipRead).IsOpen()); });
        EXPECT_LT(largest, 1000000u);
        EXPECT_EQ(reports.LastText(), "data too huge!! perhaps the data is wrong !!");
    }
    // Writing stops at the limit as well: nothing is stored that cannot be read.
    {
        TUtFile file("capped.bin", kZipWrite);
        EXPECT_EQ(file.Write(sPlain.data(), 5500000), 5500000u);
        // Writing is held to the same limit: exactly 5,500,000 bytes are accepted and one more
        // returns 0.
        EXPECT_EQ(file.Write(sPlain.data(), 1), 0u);
    }
    TUtFile capped("capped.bin", kZipRead);
    EXPECT_TRUE(capped.IsOpen());
    TUtFile::SetPlainSizeLimit(1);
    // The limit cannot be set below BIG_PLAIN_SIZE + 1, so a request of 1 is raised to that.
    EXPECT_EQ(TUtFile::GetPlainSizeLimit(), TUtFile::BIG_PLAIN_SIZE + 1u);
}

// ---------------------------------------------------------------- typed values

TEST_F(PatcherFile, StringLengthsFromTheFileAreChecked)
{
    const std::string sLong(300, 'x');
    // The first string is 300 bytes. The second claims 0x7FFFFFFF bytes with only the 4 bytes of
    // "tail" left.
    Put(P("s.bin"), U32(300) + sLong + U32(0x7FFFFFFF) + "tail");
    FileReports reports;
    TUtFile file("s.bin", kBinRead);
    TUtString s;
    file >> s;
    EXPECT_EQ(s.GetLength(), 300);
    // A length beyond the end is refused before anything is allocated for it.
    const size_t largest = LargestAllocation([&] { file >> s; });
    EXPECT_LT(largest, 65536u);
    // The refused string comes back empty and the refusal is reported once.
    EXPECT_STREQ(s.GetBuffer(), "");
    EXPECT_EQ(reports.Count(), 1u);

    // In a compressed body the same check uses the bytes left in the body.
    {
        TUtFile zip("s.zip", kZipWrite);
        zip.Write(U32(1000).data(), 4);
        zip.Write("abcd", 4);
    }
    TUtFile zip("s.zip", kZipRead);
    std::string sBody = "old";
    zip >> sBody;
    // The 1000-byte claim over 4 body bytes empties the std::string, which held "old", and adds a
    // second report.
    EXPECT_EQ(sBody, "");
    EXPECT_EQ(reports.Count(), 2u);
}

TEST_F(PatcherFile, SeeksSizesBlanksAndStreamsThatStayOpen)
{
    Put(P("s.txt"), "  \r\n\tx");
    {
        TUtFile file("s.txt", TUtFile::MODE_READ);
        EXPECT_EQ(file.GetFileSize(), 6u);
        file.SkipBlanks();
        char c = 0;
        file >> c;
        // SkipBlanks passes the two spaces, CR and LF but stops at the tab.
        EXPECT_EQ(c, '\t'); // tabs are no blanks here
        EXPECT_TRUE(file.SeekBegin(1));
        // SeekBegin(1) then SeekCurrent(1) lands at offset 2, the '\r'. SeekEnd(-1) lands on the
        // last byte, 'x'.
        EXPECT_TRUE(file.SeekCurrent(1));
        file >> c;
        EXPECT_EQ(c, '\r');
        EXPECT_TRUE(file.SeekEnd(-1));
        file >> c;
        EXPECT_EQ(c, 'x');
        // A seek before the start fails, and so does any seek once closed, when the size reads
        // 0xFFFFFFFF.
        EXPECT_FALSE(file.SeekBegin(-5));
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.SeekBegin(0));
        EXPECT_EQ(file.GetFileSize(), 0xFFFFFFFFu);
    }

    // A stream the file does not own: the last block is stored and flushed, and
    // the stream stays open for its owner.
    FILE* pStream = std::fopen(P("own.bin").c_str(), "w+b");
    ASSERT_NE(pStream, nullptr);
    {
        // The third argument false leaves the stream open when the file is destroyed, and a file
        // made from a stream has no name.
        TUtFile file(pStream, kZipWrite, false);
        EXPECT_TRUE(file.GetName().IsEmpty());
        file.Write("abc", 3);
    }
    EXPECT_EQ(std::fseek(pStream, 0, SEEK_SET), 0);
    {
        TUtFile file(pStream, TUtFile::MODE_BINARY | TUtFile::MODE_COMPRESS, false);
        // Binary with compression but no direction gets MODE_READ added.
        EXPECT_EQ(file.GetMode(), kZipRead); // reading added, never MODE_TEXT
        EXPECT_EQ(ReadBody(file, 3), "abc");
    }
    EXPECT_EQ(std::fclose(pStream), 0);
}

TEST(PatcherFileDeath, ANullStreamIsTheCallersMistake)
{
    // The threadsafe style runs the test anew in the child rather than forking the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A null stream ends the process with code 1 and a message naming "pfile".
    EXPECT_EXIT(TUtFile(static_cast<FILE*>(nullptr), kBinRead, false), testing::ExitedWithCode(1),
                "\"pfile\"");
}

// ---------------------------------------------------------------- shared sources on this file

TEST_F(PatcherFile, TheEncipheredFileOfTheCoreIsBuiltOnThisRevision)
{
    {
        TUtCryptFile file("key", "c.bcc", TUtFile::MODE_WRITE);
        ASSERT_TRUE(file.IsOpen());
        file << 7 << "text";
    }
    // The int is written as 4 bytes and the string as its U32 length followed by its bytes. Each
    // byte is then XORed with the key repeating every 3 bytes: bytes 0, 3, 6 use 'k', bytes 1, 4,
    // 7 use 'e'.
    std::string sPlain = U32(7) + U32(4) + "text";
    std::string sExpected = sPlain;
    for (size_t i = 0; i < sExpected.size(); ++i)
        sExpected[i] = static_cast<char>(sExpected[i] ^ "key"[i % 3]);
    EXPECT_EQ(Get(P("c.bcc")), sExpected);

    TUtCryptFile file("key", "c.bcc", TUtFile::MODE_READ);
    int i = 0;
    TUtString s;
    file >> i >> s;
    EXPECT_EQ(i, 7);
    EXPECT_STREQ(s.GetBuffer(), "text");
    // An enciphered file refuses compression.
    EXPECT_FALSE(file.SetCompress(true));
}

TEST_F(PatcherFile, TheDigestOfAFileReadsThroughThisRevision)
{
    Put(P("abc.txt"), "abc");
    uint8_t acDigest[16];
    // The checksum finds the file by a name in another letter case and must match the fixed 16
    // bytes.
    ASSERT_TRUE(TNwEncryptor::CalculateFileChecksum("ABC.txt", acDigest));
    const uint8_t acWanted[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                  0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(acDigest, acWanted, 16), 0);
}

TEST_F(PatcherFile, BinaryTablesAreCompressedFilesOfThisRevision)
{
    {
        TUtTable table;
        TUtTableListData* pData = new TUtTableListData;
        pData->SetTableID(3);
        const int32_t aiSizes[] = {2, 2};
        ASSERT_TRUE(pData->SetDimensions(aiSizes, 2));
        for (int i = 0; i < 4; ++i)
            pData->SetCell(i, TUtString(i * 11));
        table.AddTable(pData);
        ASSERT_TRUE(table.Save(P("items.btb").c_str(), true));
    }
    // One compressed block, as this revision reads it.
    {
        // The saved table opens as one compressed TUtFile body whose first value is the table
        // count, 1.
        TUtFile body(P("items.btb").c_str(), kZipRead);
        ASSERT_TRUE(body.IsOpen());
        uint32_t uCount = 0;
        body >> uCount;
        EXPECT_EQ(uCount, 1u);
    }
    TUtTable table;
    ASSERT_TRUE(table.Load(P("items.btb").c_str()));
    TUtTableListData* pData = table.FindTable(3);
    ASSERT_NE(pData, nullptr);
    ASSERT_EQ(pData->GetCellCount(), 4);
    EXPECT_STREQ(pData->GetCell(3)->GetBuffer(), "33");
}
