// The wire format: golden bytes for every field kind in plain and typed mode,
// and each value read back.
#include "MemoryStreamReports.h"

#include "Utility/TUtString.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>

namespace
{
using Bytes_t = std::vector<uint8_t>;

// One golden case: the mode to write in, a writer and a reader for a single field, and the exact
// buffer bytes and bit count that the writer must produce.
struct GoldenCase
{
    const char* pcName;
    bool bTyped;
    // Writes one field and returns the stream's success flag; the test aborts the case if it
    // returns false.
    std::function<bool(TUtMemoryStream&)> write;
    // Returns true only if the read succeeds and yields the expected value, so a failed read and a
    // wrong value both fail the check.
    std::function<bool(TUtMemoryStream&)> readBack; // reads and checks the value
    // Expected buffer contents. An empty vector means nothing may be written, as for the
    // zero-width cases.
    Bytes_t bytes;
    // Expected bit count after the write. It must equal both the stream size and the write
    // position, and the position again after reading back.
    uint32_t uBits;
};

// Test names and failures show the case by its name, not as a dump of its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.pcName;
}

// Builds a writer for one int field. The lambda captures the value and width by value, so it stays
// valid inside the static case table.
std::function<bool(TUtMemoryStream&)> WriteI(int v, int n)
{
    return [=](TUtMemoryStream& s) { return s.WriteInt(v, n); };
}
std::function<bool(TUtMemoryStream&)> ReadI(int v, int n)
{
    return [=](TUtMemoryStream& s)
    {
        // Starts from the complement of the expected value, so a read that succeeds without
        // storing anything cannot pass by accident.
        int r = ~v;
        return s.ReadInt(r, n) && r == v;
    };
}
// Long long writer. For example, with value 1 in 33 bits the 1-bit high word (0) is written first
// and the low word follows. The value's bit therefore lands at bit 1, which gives the golden first
// byte 0x02.
std::function<bool(TUtMemoryStream&)> WriteLL(long long v, int n)
{
    return [=](TUtMemoryStream& s) { return s.WriteLongLong(v, n); };
}
std::function<bool(TUtMemoryStream&)> ReadLL(long long v, int n)
{
    return [=](TUtMemoryStream& s)
    {
        // Same complement trick as ReadI: the stale value never equals the expected one.
        long long r = ~v;
        return s.ReadLongLong(r, n) && r == v;
    };
}
// The captured pointer is to a string literal in the table, so it outlives the lambda.
std::function<bool(TUtMemoryStream&)> WriteS(const char* t)
{
    return [=](TUtMemoryStream& s) { return s.WriteString(TUtString(t), 32); };
}
std::function<bool(TUtMemoryStream&)> ReadS(const char* t)
{
    return [=](TUtMemoryStream& s)
    {
        // Seeded with non-empty text, so the empty-string cases prove that the read really
        // replaced the contents.
        TUtString r("junk");
        return s.ReadString(r, 32) && r == t;
    };
}
std::function<bool(TUtMemoryStream&)> WriteF(float f, int n)
{
    return [=](TUtMemoryStream& s) { return s.WriteFloat(f, n); };
}
// For reduced widths the expected value is the one after rounding through the field. For 0.1 in 16
// bits the mantissa 102 of 128 at exponent 125 − 128 gives 102/128 × 2^-3 = 0.099609375, not 0.1.
std::function<bool(TUtMemoryStream&)> ReadF(float f, int n)
{
    return [=](TUtMemoryStream& s)
    {
        float r = -12345.0f;
        // Compares bit patterns rather than using ==, so a sign lost on a float, or an
        // almost-equal value, is caught.
        return s.ReadFloat(r, n) && std::memcmp(&r, &f, sizeof(f)) == 0;
    };
}

// Expected bytes are written from the field layouts by hand (tag, count,
// payload, end mark, least significant bit first), not taken from the stream.
const GoldenCase kGolden[] = {
    // ints
    {"int 5 in 4", false, WriteI(5, 4), ReadI(5, 4), {0x05}, 4},
    {"int 0 in 0", false, WriteI(0, 0), ReadI(0, 0), {}, 0},
    {"int 0x1234 in 16", false, WriteI(0x1234, 16), ReadI(0x1234, 16), {0x34, 0x12}, 16},
    {"int 0x12345 in 17", false, WriteI(0x12345, 17), ReadI(0x12345, 17), {0x45, 0x23, 0x01}, 17},
    {"int -1 in 32", false, WriteI(-1, 32), ReadI(-1, 32), {0xFF, 0xFF, 0xFF, 0xFF}, 32},
    {"int min in 32", false, WriteI(INT32_MIN, 32), ReadI(INT32_MIN, 32), {0x00, 0x00, 0x00, 0x80}, 32},
    {"typed int 5 in 4", true, WriteI(5, 4), ReadI(5, 4), {0x20, 0x94, 0x01}, 17},
    {"typed int 0 in 0", true, WriteI(0, 0), ReadI(0, 0), {0x00, 0x18}, 13},
    {"typed int 255 in 8", true, WriteI(255, 8), ReadI(255, 8), {0x40, 0xFC, 0x1B}, 21},
    {"typed int 0x12345 in 17", true, WriteI(0x12345, 17), ReadI(0x12345, 17), {0x88, 0x14, 0x8D, 0x34}, 30},
    {"typed int -1 in 32", true, WriteI(-1, 32), ReadI(-1, 32), {0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0x1B}, 45},
    {"typed int max in 32",
     true,
     WriteI(INT32_MAX, 32),
     ReadI(INT32_MAX, 32),
     {0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0x19},
     45},
    // bools
    {"bool true",
     false,
     [](TUtMemoryStream& s) { return s.WriteBool(true); },
     [](TUtMemoryStream& s)
     {
         // Starts false, so only a read that actually stores true passes.
         bool b = false;
         return s.ReadBool(b) && b;
     },
     {0x01},
     1},
    {"typed bool true",
     true,
     [](TUtMemoryStream& s) { return s.WriteBool(true); },
     [](TUtMemoryStream& s)
     {
         bool b = false;
         return s.ReadBool(b) && b;
     },
     {0x08, 0x34},
     14},
    {"typed bool false",
     true,
     [](TUtMemoryStream& s) { return s.WriteBool(false); },
     [](TUtMemoryStream& s)
     {
         // Starts true, the opposite of the expected false, for the same reason.
         bool b = true;
         return s.ReadBool(b) && !b;
     },
     {0x08, 0x30},
     14},
    // long longs: high word first when wider than 32 bits
    {"long long 12314 in 18", false, WriteLL(12314, 18), ReadLL(12314, 18), {0x1A, 0x30, 0x00}, 18},
    {"long long 3305715970074 in 45",
     false,
     WriteLL(3305715970074LL, 45),
     ReadLL(3305715970074LL, 45),
     {0x01, 0x43, 0x03, 0xD6, 0x80, 0x15},
     45},
    {"long long -3305715970074 in 64",
     false,
     WriteLL(-3305715970074LL, 64),
     ReadLL(-3305715970074LL, 64),
     {0xFE, 0xFC, 0xFF, 0xFF, 0xE6, 0x4F, 0xF9, 0x53},
     64},
    {"long long 1 in 33", false, WriteLL(1, 33), ReadLL(1, 33), {0x02, 0x00, 0x00, 0x00, 0x00}, 33},
    {"long long 0 in 0", false, WriteLL(0, 0), ReadLL(0, 0), {}, 0},
    {"typed long long 12314 in 18",
     true,
     WriteLL(12314, 18),
     ReadLL(12314, 18),
     {0x90, 0x68, 0xC0, 0x60},
     31},
    {"typed long long 3305715970074 in 45",
     true,
     WriteLL(3305715970074LL, 45),
     ReadLL(3305715970074LL, 45),
     {0x68, 0x05, 0x0C, 0x0D, 0x58, 0x03, 0x56, 0x03},
     58},
    {"typed long long -3305715970074 in 64",
     true,
     WriteLL(-3305715970074LL, 64),
     ReadLL(-3305715970074LL, 64),
     {0x00, 0xFA, 0xF3, 0xFF, 0xFF, 0x9B, 0x3F, 0xE5, 0x4F, 0x19},
     77},
    {"typed long long -1 in 64",
     true,
     WriteLL(-1, 64),
     ReadLL(-1, 64),
     {0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1B},
     77},
    // strings: length with NUL in 11 bits, bytes from the next boundary
    {"string ab", false, WriteS("ab"), ReadS("ab"), {0x03, 0x00, 0x61, 0x62, 0x00}, 40},
    {"empty string", false, WriteS(""), ReadS(""), {0x01, 0x00, 0x00}, 24},
    {"typed string ab", true, WriteS("ab"), ReadS("ab"), {0x1B, 0x00, 0x61, 0x62, 0x00, 0x06}, 43},
    {"typed empty string", true, WriteS(""), ReadS(""), {0x0B, 0x00, 0x00, 0x06}, 27},
    // floats: 32 bits carry the IEEE pattern
    {"float 1.0 in 32", false, WriteF(1.0f, 32), ReadF(1.0f, 32), {0x00, 0x00, 0x80, 0x3F}, 32},
    {"typed float 1.0 in 32",
     true,
     WriteF(1.0f, 32),
     ReadF(1.0f, 32),
     {0x02, 0x01, 0x00, 0x00, 0xFE, 0x18},
     45},
    {"typed float -2.5 in 32",
     true,
     WriteF(-2.5f, 32),
     ReadF(-2.5f, 32),
     {0x02, 0x01, 0x00, 0x80, 0x00, 0x1B},
     45},
    // reduced floats: sign, exponent + 128, mantissa
    {"float 1.0 in 16 (0, 129, 64)", false, WriteF(1.0f, 16), ReadF(1.0f, 16), {0x02, 0x81}, 16},
    {"float -3.0 in 12 (1, 130, 6)", false, WriteF(-3.0f, 12), ReadF(-3.0f, 12), {0x05, 0x0D}, 12},
    {"float 0.0 in 10 (0, 128, 0)", false, WriteF(0.0f, 10), ReadF(0.0f, 10), {0x00, 0x01}, 10},
    {"float 0.1 in 16 (0, 125, 102)", false, WriteF(0.1f, 16), ReadF(0.099609375f, 16), {0xFA, 0xCC}, 16},
    {"typed float 1.0 in 16", true, WriteF(1.0f, 16), ReadF(1.0f, 16), {0x82, 0x08, 0x04, 0x1A}, 29},
    {"typed float -3.0 in 12", true, WriteF(-3.0f, 12), ReadF(-3.0f, 12), {0x62, 0x14, 0xB4, 0x01}, 25},
    {"typed float 0.0 in 10", true, WriteF(0.0f, 10), ReadF(0.0f, 10), {0x52, 0x00, 0x64}, 23},
    {"typed float 0.1 in 16", true, WriteF(0.1f, 16), ReadF(0.099609375f, 16), {0x82, 0xE8, 0x33, 0x1B}, 29},
};

// Parameterised fixture. The StreamReportTest base supplies Reports(), which collects the warnings
// and log lines the stream emits during a case.
class MemoryStreamGolden : public StreamReportTest, public testing::WithParamInterface<GoldenCase>
{
};

TEST_P(MemoryStreamGolden, WritesExactBytesAndReadsValueBack)
{
    const GoldenCase& c = GetParam();
    // A fresh stream per case, so each golden byte vector covers exactly one field from bit 0.
    TUtMemoryStream s(32, true);
    // Typed mode is switched on before the write, so that tags and end marks are part of the
    // expected bytes.
    s.SetCheckedMode(c.bTyped);
    ASSERT_TRUE(c.write(s));
    EXPECT_EQ(s.GetBitSize(), c.uBits);
    // After a write the position sits at the end of the data, equal to its size.
    EXPECT_EQ(s.GetPos(), int32_t(c.uBits));
    EXPECT_EQ(Bytes(s), c.bytes);

    // Rewinds to bit 0 without clearing the data, so the same buffer is decoded.
    s.SetBitPos(0, false);
    EXPECT_TRUE(c.readBack(s));
    // The read must consume exactly the bits written, including typed-mode tag and end mark,
    // leaving the position where the write ended.
    EXPECT_EQ(s.GetPos(), int32_t(c.uBits));
    EXPECT_EQ(s.GetBitSize(), c.uBits) << "reads never change the size";
    EXPECT_EQ(s.GetErrorState(false), 0);
    // A clean round trip must emit no warnings or log lines at all.
    EXPECT_EQ(Reports(), std::vector<StreamReport>());
}

std::string CaseName(const testing::TestParamInfo<GoldenCase>& info)
{
    // Test names may contain only letters, digits and underscores, so every other character of the
    // case name becomes '_'.
    std::string s;
    for (const char* p = info.param.pcName; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    // Appending the index keeps names unique even when two case names sanitise to the same text.
    return s + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Fields, MemoryStreamGolden, testing::ValuesIn(kGolden), CaseName);

} // namespace

class MemoryStreamFormat : public StreamReportTest
{
};

TEST_F(MemoryStreamFormat, BitOrderIsLeastSignificantFirstAcrossBytes)
{
    TUtMemoryStream s(4, true);
    // Little-endian bit order: 6 fills bits 0–2 and 0xAB fills bits 3–10. Together that is 0x55E,
    // stored as bytes 0x5E, 0x05.
    EXPECT_TRUE(s._WriteInt(6, 3));
    EXPECT_TRUE(s._WriteInt(0xAB, 8));
    EXPECT_EQ(s.GetPos(), 11);
    EXPECT_EQ(Bytes(s), (Bytes_t{0x5E, 0x05}));

    s.SetBitPos(0);
    uint32_t a = 0, b = 0;
    // Reading back with the same widths in the same order recovers both values, so field
    // boundaries need not fall on bytes.
    EXPECT_TRUE(s._ReadInt(a, 3));
    EXPECT_TRUE(s._ReadInt(b, 8));
    EXPECT_EQ(a, 6u);
    EXPECT_EQ(b, 0xABu);
}

TEST_F(MemoryStreamFormat, WriteReplacesOnlyItsOwnBits)
{
    // Overwriting in the middle of written data keeps the bits around it, on
    // the word path (large buffer) and the byte path (end of the buffer).
    for (int iBytes : {64, 3})
    {
        // The 64-byte and 3-byte buffers exercise the word path and the byte path described above.
        // Both must give the same bytes.
        TUtMemoryStream s(iBytes, true);
        for (int i = 0; i < 3; ++i)
            s._WriteInt(0xFF, 8);
        s.SetBitPos(5);
        // Clears bits 5–14 only. Byte 0 keeps bits 0–4 (0x1F), byte 1 keeps only bit 15 (0x80),
        // and byte 2 stays 0xFF.
        EXPECT_TRUE(s._WriteInt(0, 10));
        EXPECT_EQ(s.GetBitSize(), 24u) << "writing below the size does not move it";
        EXPECT_EQ(Bytes(s), (Bytes_t{0x1F, 0x80, 0xFF})) << iBytes;
    }
}

TEST_F(MemoryStreamFormat, MixedFieldsPackBackToBackAndReadBackInBothModes)
{
    // The same sequence of field kinds is run untyped, then typed, on a fresh stream each time.
    for (bool bTyped : {false, true})
    {
        TUtMemoryStream s(256, true);
        s.SetCheckedMode(bTyped);
        ASSERT_TRUE(s.WriteInt(3, 2));
        ASSERT_TRUE(s.WriteBool(true));
        ASSERT_TRUE(s.WriteString(TUtString("hello"), 32));
        ASSERT_TRUE(s.WriteLongLong(0x123456789ALL, 41));
        // 20 bits selects the reduced float layout, while the 32-bit float below carries the full
        // pattern. Both kinds must sit back to back with the other fields.
        ASSERT_TRUE(s.WriteFloat(-0.75f, 20));
        ASSERT_TRUE(s.WriteFloat(3.5f, 32));
        ASSERT_TRUE(s.WriteInt(0x7FF, 11));

        s.SetBitPos(0);
        int i = 0;
        bool b = false;
        TUtString t;
        long long ll = 0;
        float f1 = 0, f2 = 0;
        EXPECT_TRUE(s.ReadInt(i, 2));
        EXPECT_EQ(i, 3);
        EXPECT_TRUE(s.ReadBool(b));
        EXPECT_TRUE(b);
        EXPECT_TRUE(s.ReadString(t, 32));
        EXPECT_EQ(t, "hello");
        EXPECT_TRUE(s.ReadLongLong(ll, 41));
        EXPECT_EQ(ll, 0x123456789ALL);
        EXPECT_TRUE(s.ReadFloat(f1, 20));
        EXPECT_EQ(f1, -0.75f);
        EXPECT_TRUE(s.ReadFloat(f2, 32));
        EXPECT_EQ(f2, 3.5f);
        EXPECT_TRUE(s.ReadInt(i, 11));
        EXPECT_EQ(i, 0x7FF);
        // Ending exactly at the size shows that each read consumed precisely the bits its write
        // produced, with no drift between fields.
        EXPECT_EQ(s.GetPos(), int32_t(s.GetBitSize()));
        EXPECT_EQ(s.GetErrorState(false), 0);
    }
    EXPECT_EQ(Reports(), std::vector<StreamReport>());
}

TEST_F(MemoryStreamFormat, ValuesAreNotSignExtended)
{
    TUtMemoryStream s(16, true);
    // 0xF in 4 bits has its top bit set. It must read back as 15, not be widened to −1.
    s.WriteInt(0xF, 4);
    // The same applies at 32 bits for a long long: the value 0xFFFFFFFF stays positive.
    s.WriteLongLong(0xFFFFFFFFLL, 32);
    s.SetBitPos(0);
    int i = 0;
    long long ll = 0;
    EXPECT_TRUE(s.ReadInt(i, 4));
    EXPECT_EQ(i, 15);
    EXPECT_TRUE(s.ReadLongLong(ll, 32));
    EXPECT_EQ(ll, 0xFFFFFFFFLL);
}

TEST_F(MemoryStreamFormat, LongStringIsCutTo1023BytesWithError3)
{
    const std::string sLong(1100, 'x');
    TUtMemoryStream s(2048, true);
    // The write still reports success. The cut shows up only in the error state and in the warning
    // and log line checked next.
    EXPECT_TRUE(s.WriteString(TUtString(sLong.c_str()), 32));
    EXPECT_EQ(s.GetErrorState(true), TUtStream::ERROR_STRING_CUT);
    EXPECT_EQ(Reports(), (std::vector<StreamReport>{Warning("String write warning", "String too long"),
                                                    LogLine("cut the String to 1024")}));
    // Length field 1024, then 1023 bytes and the NUL from bit 16.
    EXPECT_EQ(s.GetBitSize(), 16u + 8u * 1024u);
    // The 11-bit length field holds 1024 (1023 characters plus NUL), which is bytes 0x00, 0x04.
    // The text starts at byte 2, after filler bits 11–15.
    EXPECT_EQ(s.GetBuffer()[0], 0x00);
    EXPECT_EQ(s.GetBuffer()[1], 0x04);
    // Byte 2 + 1023 is the NUL just after the 1023 kept characters.
    EXPECT_EQ(s.GetBuffer()[2 + 1023], 0x00);

    s.SetBitPos(0);
    TUtString sRead;
    EXPECT_TRUE(s.ReadString(sRead, 32));
    // Only the first 1023 characters survive the round trip.
    EXPECT_EQ(std::string(sRead.GetBuffer()), sLong.substr(0, 1023));
}

TEST_F(MemoryStreamFormat, StringOfExactly1023CharactersIsNotCut)
{
    const std::string sText(1023, 'y');
    TUtMemoryStream s(2048, true);
    s.SetCheckedMode(true);
    // 1023 characters plus the NUL give length 1024, the longest string written without a cut.
    // This holds in typed mode too.
    EXPECT_TRUE(s.WriteString(TUtString(sText.c_str()), 32));
    EXPECT_EQ(s.GetErrorState(false), 0);
    s.SetBitPos(0);
    TUtString sRead;
    EXPECT_TRUE(s.ReadString(sRead, 32));
    EXPECT_EQ(sRead.GetLength(), 1023);
}

TEST_F(MemoryStreamFormat, StringStartsAtTheNextByteBoundary)
{
    TUtMemoryStream s(16, true);
    // The 11-bit length field then spans bits 7–17. Bit 8 carries the value 2, which makes byte 1
    // 0x01, and bits 18–23 are skipped to reach the byte boundary.
    s._WriteInt(1, 7); // the length field then ends at bit 18
    EXPECT_TRUE(s.WriteString(TUtString("A"), 32));
    // 7 bits, length 2 in 11 bits, 6 skipped bits, 'A', NUL.
    EXPECT_EQ(Bytes(s), (Bytes_t{0x01, 0x01, 0x00, 0x41, 0x00}));
    EXPECT_EQ(s.GetBitSize(), 40u);
}

TEST_F(MemoryStreamFormat, NestedStreamWithAndWithoutSize)
{
    const uint8_t acBlock[2] = {0xAB, 0x05};
    struct Case
    {
        bool bTyped, bWithSize;
        Bytes_t bytes;
        uint32_t uBits;
    } cases[] = {
        {false, true, {0x17, 0x00, 0x00, 0xAB, 0x05}, 35}, // 1 bit, size 11 in 20 bits, 3 filler bits, block
        {false, false, {0x01, 0xAB, 0x05}, 19},            // 1 bit, 7 filler bits, block
        {true, true, {0xB9, 0x00, 0x00, 0xAB, 0x35}, 38},  // 1 bit, tag 4, size, filler, block, end mark
        {true, false, {0x09, 0xAB, 0x35}, 22},
    };
    for (const Case& c : cases)
    {
        TUtMemoryStream s(16, true);
        s._WriteInt(1, 1);
        s.SetCheckedMode(c.bTyped);
        EXPECT_TRUE(s.WriteStream(acBlock, 11, c.bWithSize));
        EXPECT_EQ(Bytes(s), c.bytes);
        EXPECT_EQ(s.GetBitSize(), c.uBits);

        s.SetBitPos(1);
        TUtMemoryStream target(2, true);
        // −1 reads the block length from the size field. Otherwise the caller supplies the 11
        // bits, because no size was written.
        EXPECT_TRUE(s.ReadStream(target, c.bWithSize ? -1 : 11, false));
        EXPECT_EQ(target.GetPos(), 11);
        EXPECT_EQ(target.GetBitSize(), 11u);
        uint32_t uBlock = 0;
        target.SetBitPos(0);
        EXPECT_TRUE(target._ReadInt(uBlock, 11));
        // The first 11 bits of {0xAB, 0x05} are 0x5AB. The bits of byte 1 beyond the block are not
        // copied.
        EXPECT_EQ(uBlock, 0x5ABu);
        EXPECT_EQ(s.GetPos(), int32_t(c.uBits));
    }
    EXPECT_EQ(Reports(), std::vector<StreamReport>());
}

TEST_F(MemoryStreamFormat, EmptyNestedStreamCostsTagSizeFillerAndEndMark)
{
    TUtMemoryStream s(8, true);
    s.SetCheckedMode(true);
    EXPECT_TRUE(s.WriteStream(nullptr, 0, true));
    // 3-bit tag, 20-bit size of 0, 1 filler bit up to bit 24, then a 3-bit end mark, for 27 bits
    // with no block bits.
    EXPECT_EQ(s.GetBitSize(), 3u + 20u + 1u + 3u);
    EXPECT_EQ(Bytes(s), (Bytes_t{0x04, 0x00, 0x00, 0x06}));

    s.SetBitPos(0);
    TUtMemoryStream target(0, true);
    EXPECT_TRUE(s.ReadStream(target, -1, false));
    EXPECT_EQ(target.GetBitSize(), 0u);
    EXPECT_EQ(s.GetPos(), 27);
}

TEST_F(MemoryStreamFormat, NestedStreamFromAnotherStreamTakesItsSizeOrTheRequestedBits)
{
    TUtMemoryStream source(4, true);
    source._WriteInt(0x2AB, 10);
    struct Case
    {
        int iBits;
        uint32_t uExpected;
    } cases[] = {{-1, 10}, {4, 4}, {10, 10}, {11, 10}, {0, 0}};
    for (const Case& c : cases)
    {
        TUtMemoryStream s(16, true);
        EXPECT_TRUE(s.WriteStream(source, c.iBits, true));
        s.SetBitPos(0);
        uint32_t uSize = 0;
        EXPECT_TRUE(s._ReadInt(uSize, 20));
        EXPECT_EQ(uSize, c.uExpected) << c.iBits;
        // 20 size bits plus 4 filler bits reach the 24-bit boundary, and the block bits follow.
        EXPECT_EQ(s.GetBitSize(), 24u + c.uExpected);
    }
}

TEST_F(MemoryStreamFormat, ReadStreamCountingFillerBits)
{
    // The block's bit count includes the filler bits up to the boundary.
    TUtMemoryStream s(8, true);
    s._WriteInt(0, 5);
    // The block is not sized and starts at the boundary after bits 5–7 of filler, so it occupies
    // bits 8–15.
    s.WriteStream("\xC3", 8, false);
    s.SetBitPos(5);
    TUtMemoryStream target(1, true);
    // With the third argument true, the 11-bit count covers the 3 filler bits plus the 8 block
    // bits.
    EXPECT_TRUE(s.ReadStream(target, 3 + 8, true));
    EXPECT_EQ(target.GetBitSize(), 8u);
    EXPECT_EQ(target.GetBuffer()[0], 0xC3);
    EXPECT_EQ(s.GetPos(), 16);

    // Fewer bits than the filler leave an empty block rather than a step back.
    s.SetBitPos(5);
    TUtMemoryStream empty(1, true);
    // The reader still moves to the boundary at bit 8 but takes no block bits.
    EXPECT_TRUE(s.ReadStream(empty, 2, true));
    EXPECT_EQ(empty.GetBitSize(), 0u);
    EXPECT_EQ(s.GetPos(), 8);
}

TEST_F(MemoryStreamFormat, MsbFirstBitOrder)
{
    TUtMemoryStream s(4, true);
    EXPECT_TRUE(s.WriteBitsMsbFirst(0x5, 3));   // 101 into the top of byte 0
    // 0x5 puts 101 in bits 7–5 of byte 0, giving 0xA0. The nine 1-bits then fill byte 0's low 5
    // bits (0xBF) and byte 1's top 4 bits (0xF0).
    EXPECT_TRUE(s.WriteBitsMsbFirst(0x1FF, 9)); // 5 bits to byte 0, 4 to byte 1
    EXPECT_EQ(Bytes(s), (Bytes_t{0xBF, 0xF0}));
    EXPECT_EQ(s.GetBitSize(), 12u);
    s.SetBitPos(0);
    uint32_t a = 0, b = 0;
    EXPECT_TRUE(s.ReadBitsMsbFirst(a, 3));
    EXPECT_TRUE(s.ReadBitsMsbFirst(b, 9));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 0x1FFu);
}

TEST_F(MemoryStreamFormat, SingleBits)
{
    TUtMemoryStream s(1, true);
    for (bool b : {true, false, true, true})
        EXPECT_TRUE(s._WriteBit(b));
    EXPECT_EQ(Bytes(s), (Bytes_t{0x0D}));
    s.SetBitPos(0);
    bool b0 = false, b1 = true;
    EXPECT_TRUE(s._ReadBit(b0));
    EXPECT_TRUE(s._ReadBit(b1));
    EXPECT_TRUE(b0);
    EXPECT_FALSE(b1);
}

TEST(MemoryStreamBitsNeeded, Table)
{
    struct
    {
        uint32_t v, k;
    } cases[] = {{0, 0},     {1, 1},       {2, 2},           {255, 8},          {256, 9},
                 {1024, 11}, {524288, 20}, {0x7FFFFFFF, 31}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}};
    for (auto c : cases)
        EXPECT_EQ(TUtBitsNeeded(c.v), c.k) << c.v;
    // The golden bytes for strings and nested streams depend on these two field widths.
    static_assert(TUtMemoryStream::m_iStrLenBitCnt == 11, "string length field");
    static_assert(TUtMemoryStream::m_iStmSizeBitCnt == 20, "nested stream size field");

    struct
    {
        long long v;
        uint32_t k;
    } cases64[] = {{0, 0},
                   {1, 1},
                   {12314, 14},
                   {3305715970074LL, 42},
                   {0x7FFFFFFFFFFFFFFFLL, 63},
                   {-1, 64},
                   {std::numeric_limits<long long>::min(), 64}};
    // Negative values need all 64 bits because the sign bit is set. 12314 needs 14 bits, since
    // 8192 ≤ 12314 < 16384.
    for (auto c : cases64)
        EXPECT_EQ(TUtBitsNeeded64(c.v), c.k) << c.v;
}
