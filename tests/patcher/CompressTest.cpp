/*
 * Tests TUtCompress: gzip packing and unpacking of files, the zlib block functions for memory, and
 * an unpack that also yields a digest. It also tests TUtFileCompareEx, which compares files by
 * their unpacked contents. Each test writes files into the PatcherDir folder, runs a call inside
 * ConsoleOf to capture what it prints, and checks both the result and that text. Failures come
 * from missing files, an injected open failure, a full device and damaged or cut streams.
 */
#include "Utility/TUtCompress.h"
#include "Utility/TUtMD5.h"

#include "PatcherTestSupport.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
// Some kilobytes that gzip packs, with every byte value in them.
std::string Sample(size_t n)
{
    // Every seventh byte is i * 31 cut to a char, and the rest cycle through 'a' to 'm'. The text
    // repeats enough to pack well yet is not uniform.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i % 7 == 0 ? i * 31 : 'a' + i % 13);
    return s;
}
} // namespace

class PatcherCompress : public PatcherDir
{
protected:
    // Clears injected file-system failures before the base teardown, so none reaches its cleanup
    // or the next test.
    void TearDown() override
    {
        plat::ClearFsFailures();
        PatcherDir::TearDown();
    }
};

TEST_F(PatcherCompress, GzipRoundTripThroughTheFileFunctions)
{
    const std::string sPlain = Sample(200000); // several 65536-byte steps
    Put(P("client.bin"), sPlain);
    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtCompress::CompressFile("client.bin", "client.bin.gz")); }),
              "TUtCompress::CompressFile: compress finished\n");
    const std::string sPacked = Get(P("client.bin.gz"));
    // A gzip member has a 10-byte header and an 8-byte trailer, so 18 bytes is the least it can
    // be.
    ASSERT_GE(sPacked.size(), 18u);
    EXPECT_EQ(sPacked.substr(0, 3), "\x1f\x8b\x08"); // a gzip member, deflated
    EXPECT_LT(sPacked.size(), sPlain.size());

    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtCompress::UnCompressFile("client.bin.gz", "out.bin")); }),
              "TUtCompress::UnCompressFile: uncompress finished\n");
    // Using EXPECT_TRUE on the comparison keeps a failure from printing both 200000-byte strings.
    EXPECT_TRUE(Get(P("out.bin")) == sPlain);

    // Text modes are the same bytes here.
    EXPECT_TRUE(
        ConsoleOf([] { EXPECT_TRUE(TUtCompress::CompressFile("client.bin", "t.gz", false)); }).size() > 0);
    // The false argument picks text mode; for packing, the test checks only that some console text
    // appears.
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::UnCompressFile("t.gz", "t.bin", false)); });
    EXPECT_TRUE(Get(P("t.bin")) == sPlain);

    // An empty file packs and unpacks to an empty file.
    Put(P("empty"), "");
    ConsoleOf(
        []
        {
            EXPECT_TRUE(TUtCompress::CompressFile("empty", "empty.gz"));
            EXPECT_TRUE(TUtCompress::UnCompressFile("empty.gz", "empty.out"));
        });
    EXPECT_EQ(Get(P("empty.out")), "");
}

TEST_F(PatcherCompress, AFileThatIsNotGzipDecompressesToACopy)
{
    const std::string sPlain = "plain bytes, no gzip header\n" + Sample(70000);
    Put(P("plain.cfg"), sPlain);
    // A source without a gzip header is copied unchanged, here across more than one 65536-byte
    // step.
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::UnCompressFile("plain.cfg", "copy.cfg")); });
    EXPECT_TRUE(Get(P("copy.cfg")) == sPlain);
}

TEST_F(PatcherCompress, UnCompressKeepsTheTargetsRunBitsAndReplacesReadOnlyTargets)
{
    Put(P("v2"), "new program");
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::CompressFile("v2", "v2.gz")); });
    Put(P("prog"), "old program");
    ASSERT_EQ(::chmod(P("prog").c_str(), 0555), 0); // installed, read-only and runnable
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::UnCompressFile("v2.gz", "prog")); });
    EXPECT_EQ(Get(P("prog")), "new program");
    // 0555 becomes 0755: the owner gains write permission and the run bits stay.
    EXPECT_EQ(Mode(P("prog")), 0755u); // writable for its owner, still runnable

    // A umask of 022 fixes what mode a fresh file gets; the old mask is restored before checking,
    // so later tests keep theirs.
    const mode_t old = ::umask(022);
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::UnCompressFile("v2.gz", "fresh")); });
    ::umask(old);
    EXPECT_EQ(Mode(P("fresh")), 0644u); // a new target is created writable
}

TEST_F(PatcherCompress, FailedOpensAreReportedAndLeaveTheTargetAlone)
{
    Put(P("target"), "untouched");
    // With the source missing, both calls report the source by name and neither writes the target.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCompress::CompressFile("missing", "target")); }),
              "TUtFileCompareEx: gzopen fail for file: missing\n");
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCompress::UnCompressFile("missing", "target")); }),
              "TUtFileCompareEx: gzopen fail for file: missing\n");
    EXPECT_EQ(Get(P("target")), "untouched");

    Put(P("src"), "x");
    // With an EACCES open failure injected for nodir, both calls fail on their output path and
    // name it.
    plat::InjectFsFailure(plat::FsOp::Open, EACCES, 2, "nodir");
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCompress::CompressFile("src", "nodir/t.gz")); }),
              "TUtFileCompareEx: gzopen fail for file: nodir/t.gz\n");
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCompress::UnCompressFile("src", "nodir/t")); }),
              "TUtFileCompareEx: gzopen fail for file: nodir/t\n");
}

TEST_F(PatcherCompress, AFullDiskIsAWriteError)
{
    if (!plat::PathExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Put(P("data"), Sample(300000));
    // A plain source is copied, and the full device fails the copy's write; the printed text uses
    // the CompressFile name.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtCompress::UnCompressFile("data", "/dev/full")); }),
              "TUtCompress::CompressFile: write error!\n");
    // The gzip writer may hold the bytes until it closes: either way it fails.
    const std::string sOut = ConsoleOf([] { EXPECT_FALSE(TUtCompress::CompressFile("data", "/dev/full")); });
    EXPECT_TRUE(sOut == "TUtCompress::CompressFile: write error!\n" ||
                sOut == "TUtCompress::CompressFile: compress finished\nTUtCompress, calling gzclose error\n")
        << sOut;
}

TEST_F(PatcherCompress, ADamagedGzipStreamIsAReadError)
{
    Put(P("data"), Sample(100000));
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::CompressFile("data", "data.gz")); });
    std::string sPacked = Get(P("data.gz"));
    // The cut copy is taken before the flip, so it holds only the intact first half.
    Put(P("cut.gz"), sPacked.substr(0, sPacked.size() / 2));
    sPacked[sPacked.size() / 2] ^= 0x55;
    Put(P("flipped.gz"), sPacked);
    for (const char* pcName : {"cut.gz", "flipped.gz"})
    {
        SCOPED_TRACE(pcName);
        const std::string sOut = ConsoleOf([&] { EXPECT_FALSE(TUtCompress::UnCompressFile(pcName, "out")); });
        // Unpacking may print more after the read error, so the test only searches for that text;
        // packing prints exactly that text, including the space after the newline.
        EXPECT_NE(sOut.find("TUtCompress::UnCompressFile: gzread error\n "), std::string::npos);
        EXPECT_EQ(ConsoleOf([&] { EXPECT_FALSE(TUtCompress::CompressFile(pcName, "again.gz")); }),
                  "TUtCompress::CompressFile: gzread error\n ");
        // Bytes that differ may be found before the damage is.
        ConsoleOf([&] { EXPECT_FALSE(TUtFileCompareEx(pcName, "data")); });
    }
    // A stream cut short is no shorter file: it is an error.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtFileCompareEx("cut.gz", "cut.gz")); }),
              "TUtFileCompareEx: gzread error\n ");
}

TEST_F(PatcherCompress, ComparisonByDecompressedContents)
{
    const std::string sPlain = Sample(5000);
    Put(P("a"), sPlain);
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::CompressFile("a", "a.gz")); });
    // A gzip file and the file it was made from are equal; so is a file with itself.
    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtFileCompareEx("a.gz", "a", 0)); }),
              "TUtFileCompareEx: compare finished\n");
    // Comparison is by unpacked bytes, so a packed file matches its source in either argument
    // order, and success prints one line.
    ConsoleOf([] { EXPECT_TRUE(TUtFileCompareEx("a", "a.gz")); });

    // Only the last byte differs: unequal, and nothing said.
    std::string sOther = sPlain;
    sOther.back() ^= 1;
    Put(P("b"), sOther);
    // Differing contents give false without printing anything, unlike the size mismatch below.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtFileCompareEx("a.gz", "b")); }), "");

    // Two empty files are equal.
    Put(P("e1"), "");
    Put(P("e2"), "");
    EXPECT_EQ(ConsoleOf([] { EXPECT_TRUE(TUtFileCompareEx("e1", "e2")); }),
              "TUtFileCompareEx: compare finished\n");

    // A longer file: the counts differ at the last step.
    Put(P("longer"), sPlain + "!");
    // a matches longer up to its end, so only the final count comparison tells them apart.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtFileCompareEx("a", "longer")); }),
              "TUtFileCompareEx: file a and file longerSize mismatch\n");

    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtFileCompareEx("none", "a")); }),
              "TUtFileCompareEx: gzopen fail for file: none\n");
    // A missing file is reported by name in either position.
    EXPECT_EQ(ConsoleOf([] { EXPECT_FALSE(TUtFileCompareEx("a", "none")); }),
              "TUtFileCompareEx: gzopen fail for file: none\n");
}

TEST_F(PatcherCompress, MemoryBlocksRoundTrip)
{
    const std::string sPlain = Sample(3000);
    std::vector<uint8_t> packed(4000);
    uint32_t packedLength = static_cast<uint32_t>(packed.size());
    // packedLength goes in as the room in packed and comes back as the number of bytes written.
    ASSERT_TRUE(TUtCompress::Compress(packed.data(), &packedLength,
                                      reinterpret_cast<const uint8_t*>(sPlain.data()),
                                      static_cast<uint32_t>(sPlain.size())));
    // 0x78 starts a zlib header with the default window, unlike the gzip files above.
    EXPECT_EQ(packed[0], 0x78); // a zlib stream
    std::vector<uint8_t> plain(sPlain.size());
    uint32_t plainLength = static_cast<uint32_t>(plain.size());
    ASSERT_TRUE(TUtCompress::UnCompress(plain.data(), &plainLength, packed.data(), packedLength));
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + plainLength), sPlain);

    // Too little room is zlib's error, not a write past the end.
    uint32_t tiny = 10;
    // Ten bytes of room for 3000 bytes of output make zlib report an error, and UnCompress returns
    // false.
    EXPECT_FALSE(TUtCompress::UnCompress(plain.data(), &tiny, packed.data(), packedLength));
    packed[packedLength / 2] ^= 0xFF;
    // Reset because the call above may have changed it.
    plainLength = static_cast<uint32_t>(plain.size());
    EXPECT_FALSE(TUtCompress::UnCompress(plain.data(), &plainLength, packed.data(), packedLength));
}

TEST_F(PatcherCompress, UnCompressDigestIsTheDigestOfTheWrittenBytes)
{
    // Packed and plain sources (a plain one is copied), beyond one step; a damaged
    // stream gives no digest.
    const std::string sPlain = Sample(150000);
    Put(P("plain"), sPlain);
    ConsoleOf([] { EXPECT_TRUE(TUtCompress::CompressFile("plain", "packed.gz")); });
    std::string sDamaged = Get(P("packed.gz"));
    sDamaged[sDamaged.size() / 2] ^= 0x55;
    Put(P("damaged.gz"), sDamaged);
    uint8_t acWant[16];
    // The reference digest is computed straight from the plain bytes.
    TUtMd5(sPlain.data(), sPlain.size(), acWant);
    for (const char* pcSource : {"packed.gz", "plain"})
    {
        SCOPED_TRACE(pcSource);
        uint8_t acGot[16] = {};
        // The digest covers the bytes written to out, so the packed source and the plain one,
        // copied as is, give the same 16 bytes.
        ConsoleOf([&] { EXPECT_TRUE(TUtCompress::UnCompressFileDigest(pcSource, "out", acGot)); });
        EXPECT_EQ(Get(P("out")), sPlain);
        EXPECT_EQ(0, std::memcmp(acGot, acWant, 16));
    }
    uint8_t acGot[16];
    // The damaged stream makes the call fail; its digest is not checked.
    ConsoleOf([&] { EXPECT_FALSE(TUtCompress::UnCompressFileDigest("damaged.gz", "out", acGot)); });
}
