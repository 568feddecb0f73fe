// Failures: last-error codes, the exact reports, overflow at the capacity,
// typed-mode mismatches, bounded reads of peer data, and reduced-float
// saturation.
#include "MemoryStreamReports.h"

#include "Utility/TUtString.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace
{
using Bytes_t = std::vector<uint8_t>;
using Reports_t = std::vector<StreamReport>;

// Overflow in either direction is reported with one fixed title and text, which the case tables
// below share.
const StreamReport kWriteOverflow = Warning("_WriteInt() warning", "WriteInt overflow!");
const StreamReport kReadOverflow = Warning("_ReadInt() warning", "ReadInt overflow!");
} // namespace

class MemoryStreamFailure : public StreamReportTest
{
};

// ---------------------------------------------------------------- value checks

TEST_F(MemoryStreamFailure, IntThatDoesNotFitItsBitsIsRefusedWithError5)
{
    // Each case is a value, the bits it gets, whether it must fit, and the error text shown when
    // it does not. For example, 8 needs four bits, so three fail, and -1 fits only in 32.
    struct Case
    {
        int iValue, iBits;
        bool bOk;
        const char* pcText;
    } cases[] = {
        {-1, 31, false, "31 bits is insufficient for writing -1 \n"},
        {8, 3, false, "3 bits is insufficient for writing 8 \n"},
        {1, 0, false, "0 bits is insufficient for writing 1 \n"},
        {7, 3, true, nullptr},
        {0, 0, true, nullptr},
        {-1, 32, true, nullptr},
        {INT32_MIN, 32, true, nullptr},
    };
    // Both modes must reject a value before writing anything, so a typed stream must not even have
    // its tag written.
    for (bool bTyped : {false, true})
        for (const Case& c : cases)
        {
            TUtMemoryStream s(8, true);
            s.SetCheckedMode(bTyped);
            EXPECT_EQ(s.WriteInt(c.iValue, c.iBits), c.bOk) << c.iValue << " in " << c.iBits;
            if (c.bOk)
            {
                EXPECT_EQ(s.GetErrorState(false), 0);
                EXPECT_EQ(Reports(), Reports_t());
                // A value that fitted must read back unchanged at the same width.
                s.SetBitPos(0);
                int iRead = 0;
                EXPECT_TRUE(s.ReadInt(iRead, c.iBits));
                EXPECT_EQ(iRead, c.iValue);
            }
            else
            {
                // ERROR_VALUE_RANGE is the error 5 of the test name. Reading it with true clears
                // it before the next case.
                EXPECT_EQ(s.GetErrorState(true), TUtStream::ERROR_VALUE_RANGE);
                EXPECT_EQ(s.GetBitSize(), 0u) << "nothing written, not even the tag";
                EXPECT_EQ(Reports(), Reports_t{ShownError("Integer writing error", c.pcText)});
            }
        }
}

TEST_F(MemoryStreamFailure, LongLongChecks)
{
    TUtMemoryStream s(16, true);
    // A negative long long is refused at any width below 64.
    EXPECT_FALSE(s.WriteLongLong(-1, 63));
    EXPECT_EQ(s.GetErrorState(true), 5);
    EXPECT_EQ(Reports(), Reports_t{ShownError("LONGLONG writing error",
                                              "must be 64 bit when the value less then zero..\n")});

    // The text shows the value's low word with "%d".
    EXPECT_FALSE(s.WriteLongLong(0x100000005LL, 32));
    // 0x100000005 needs 33 bits, so 32 are too few.
    EXPECT_EQ(s.GetErrorState(true), 5);
    EXPECT_EQ(Reports(), Reports_t{ShownError("LONGLONG writing error",
                                              "32 bits is insufficient for writing a longlong 5 \n")});
    // 12314 lies between 8192 and 16384, so it needs 14 bits. 13 fail and leave the size at 0; 14
    // fit with no error.
    EXPECT_FALSE(s.WriteLongLong(12314, 13));
    EXPECT_EQ(s.GetErrorState(true), 5);
    Reports();
    EXPECT_EQ(s.GetBitSize(), 0u);

    EXPECT_TRUE(s.WriteLongLong(12314, 14));
    EXPECT_EQ(s.GetErrorState(true), 0);
}

TEST_F(MemoryStreamFailure, FloatWidthOutsideTenTo32)
{
    // Written with 10 bits below the range and 32 above it, with error 5.
    TUtMemoryStream s(16, true);
    // An out-of-range width is not refused. 9 is raised to 10 and 40 is cut to 32, so the size
    // goes to 10 and then 10 + 32 = 42. Each write still returns true, with error 5.
    EXPECT_TRUE(s.WriteFloat(1.0f, 9));
    EXPECT_EQ(s.GetErrorState(true), 5);
    EXPECT_EQ(s.GetBitSize(), 10u);
    EXPECT_TRUE(s.WriteFloat(2.5f, 40));
    EXPECT_EQ(s.GetErrorState(true), 5);
    EXPECT_EQ(s.GetBitSize(), 42u);
    EXPECT_EQ(
        Reports(),
        (Reports_t{ShownError("Float writing error!",
                              "Incorrect number of bits for storing Float! Value: 1.000000 Bits: 9."),
                   ShownError("Float writing error!",
                              "Incorrect number of bits for storing Float! Value: 2.500000 Bits: 40.")}));

    // The reader reports with the target's current value and sets no error.
    s.SetBitPos(0);
    float f = 7.0f;
    // The reader widens 3 to 10 and cuts 33 to 32 in the same way, so the values read back. Its
    // report shows the target's value before the read: 7 first, then the 1.0 stored by the first
    // read.
    EXPECT_TRUE(s.ReadFloat(f, 3));
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(s.ReadFloat(f, 33));
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(s.GetErrorState(false), 0);
    EXPECT_EQ(
        Reports(),
        (Reports_t{ShownError("Float reading error!",
                              "Incorrect number of bits for reading Float! Value: 7.000000 Bits: 3."),
                   ShownError("Float reading error!",
                              "Incorrect number of bits for reading Float! Value: 1.000000 Bits: 33.")}));
}

// ---------------------------------------------------------------- reduced floats

namespace
{
// The raw fields of a reduced float as WriteReduced reads them: a 1-bit sign, an 8-bit exponent,
// and the remaining iBits - 9 bits of mantissa.
struct FloatFields
{
    uint32_t uSign, uExp, uMant;
};

// Writes f at the given width, then rereads the same bits as plain fields, so the cases check the
// stored layout rather than the decoded value.
FloatFields WriteReduced(float f, int iBits)
{
    TUtMemoryStream s(8, true);
    EXPECT_TRUE(s.WriteFloat(f, iBits));
    EXPECT_EQ(s.GetErrorState(false), 0);
    s.SetBitPos(0);
    FloatFields r{};
    s._ReadInt(r.uSign, 1);
    s._ReadInt(r.uExp, 8);
    s._ReadInt(r.uMant, uint32_t(iBits - 9));
    return r;
}

// Writes and reads back at the same width. Only the read's result is checked, not the write's.
float RoundTrip(float f, int iBits)
{
    TUtMemoryStream s(8, true);
    s.WriteFloat(f, iBits);
    s.SetBitPos(0);
    float r = 0;
    EXPECT_TRUE(s.ReadFloat(r, iBits));
    return r;
}
} // namespace

TEST_F(MemoryStreamFailure, ReducedFloatsSaturateOutsideTheExponentRange)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // As the cases show, a reduced float decodes as mantissa × 2^(exponent - 128 - mantissa bits),
    // with no hidden bit. In 16 bits the mantissa has 7, so 2^126 is 64 × 2^(255 - 135). In 31
    // bits it has 22, so the smallest denormal 2^-149 is 2 × 2^(0 - 150).
    struct Case
    {
        const char* pcName;
        float fValue;
        int iBits;
        FloatFields fields;
    } cases[] = {
        // Infinities and magnitudes from 2^127: the largest magnitude, with the sign.
        {"+inf", kInf, 16, {0, 255, 127}},
        {"-inf", -kInf, 16, {1, 255, 127}},
        {"2^127", std::ldexp(1.0f, 127), 20, {0, 255, 2047}},
        {"-max float", -std::numeric_limits<float>::max(), 12, {1, 255, 7}},
        // Just below 2^127 is still in range: exponent 127.
        {"2^126", std::ldexp(1.0f, 126), 16, {0, 255, 64}},
        // NaN: written as zero.
        {"NaN", kNaN, 16, {0, 128, 0}},
        {"-NaN", -kNaN, 16, {0, 128, 0}},
        // The smallest exponent: 2^-129 is 0.5 x 2^-128.
        {"2^-129", std::ldexp(1.0f, -129), 16, {0, 0, 64}},
        // Below it the mantissa takes the rest of the scale...
        {"2^-131", std::ldexp(1.0f, -131), 16, {0, 0, 16}},
        {"-2^-131", -std::ldexp(1.0f, -131), 16, {1, 0, 16}},
        // ...down to a signed zero.
        {"smallest denormal", std::numeric_limits<float>::denorm_min(), 31, {0, 0, 2}},
        {"-2^-140 in 16", -std::ldexp(1.0f, -140), 16, {1, 0, 0}},
    };
    // No case may report anything: saturation, NaN and underflow are all silent.
    for (const Case& c : cases)
    {
        const FloatFields f = WriteReduced(c.fValue, c.iBits);
        EXPECT_EQ(f.uSign, c.fields.uSign) << c.pcName;
        EXPECT_EQ(f.uExp, c.fields.uExp) << c.pcName;
        EXPECT_EQ(f.uMant, c.fields.uMant) << c.pcName;
    }
    EXPECT_EQ(Reports(), Reports_t());

    // What they read back as.
    EXPECT_EQ(RoundTrip(kInf, 16), std::ldexp(127.0f / 128.0f, 127));
    // Infinity in 16 bits comes back as the largest mantissa, 127/128 × 2^127, with its sign. NaN
    // comes back as positive zero, 2^-131 survives exactly, and -2^-140 underflows to a zero that
    // keeps its sign bit.
    EXPECT_EQ(RoundTrip(-kInf, 16), -std::ldexp(127.0f / 128.0f, 127));
    EXPECT_EQ(RoundTrip(kNaN, 16), 0.0f);
    EXPECT_FALSE(std::signbit(RoundTrip(kNaN, 16)));
    EXPECT_EQ(RoundTrip(std::ldexp(1.0f, -131), 16), std::ldexp(1.0f, -131));
    const float fNegZero = RoundTrip(-std::ldexp(1.0f, -140), 16);
    EXPECT_EQ(fNegZero, 0.0f);
    EXPECT_TRUE(std::signbit(fNegZero));
}

TEST_F(MemoryStreamFailure, ReducedFloatsReadAnyFieldsAsFiniteValues)
{
    // Every exponent field, with the largest mantissa: never an infinity or NaN.
    for (uint32_t uExp = 0; uExp < 256; ++uExp)
    {
        // Each stream holds sign 1, the exponent under test, and 22 mantissa bits all set
        // (0x7FFFFF >> 1), 31 bits in all. Even exponent 255 decodes to (2^22 - 1)/2^22 × 2^127,
        // below the largest float.
        TUtMemoryStream s(4, true);
        s._WriteInt(1, 1);
        s._WriteInt(uExp, 8);
        s._WriteInt(0x7FFFFF >> 1, 22);
        s.SetBitPos(0);
        float f = 0;
        ASSERT_TRUE(s.ReadFloat(f, 31));
        EXPECT_TRUE(std::isfinite(f)) << uExp;
        EXPECT_LT(f, 0.0f);
    }
}

TEST_F(MemoryStreamFailure, ReducedFloatsKeepTheirPrecision)
{
    // Truncation toward zero: the error stays below one mantissa step.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
    // The fixed seed makes the 2000 draws repeatable. Widths cycle through 10 to 31.
    for (int i = 0; i < 2000; ++i)
    {
        const float f = dist(rng);
        const int iBits = 10 + i % 22;
        const float r = RoundTrip(f, iBits);
        int iExp = 0;
        // frexp puts |f| in [0.5, 1) × 2^iExp. With iBits - 9 mantissa bits one step is 2^(iExp -
        // (iBits - 9)), the largest error truncation may leave.
        std::frexp(f, &iExp);
        EXPECT_LE(std::fabs(f - r), std::ldexp(1.0f, iExp - (iBits - 9))) << f << " in " << iBits;
        // Truncation never rounds away from zero, so the result is never larger in magnitude.
        EXPECT_LE(std::fabs(r), std::fabs(f)) << f << " in " << iBits;
    }
}

// ---------------------------------------------------------------- typed mismatches

namespace
{
// A typed stream holding the given fields, rewound.
struct TypedFixture
{
    // Each fixture owns a 64-byte stream in checked mode. Rewind returns it at bit 0, so a read
    // starts at the first field's 3-bit type tag.
    TUtMemoryStream s{64, true};
    TypedFixture() { s.SetCheckedMode(true); }
    TUtMemoryStream& Rewind()
    {
        s.SetBitPos(0);
        return s;
    }
};
} // namespace

TEST_F(MemoryStreamFailure, TypedIntReadMismatches)
{
    // A tag of the wrong type produces two reports: a log line, then this logged error.
    const StreamReport kUnmatched =
        LoggedError("Read Error!", "Unmatched data type! Received data format is not of integer.");
    {
        TypedFixture t;
        // A string's tag read as an int fails after using only the tag, so the position is 3, and
        // i keeps its old value.
        t.s.WriteString(TUtString("x"), 32);
        int i = 7;
        EXPECT_FALSE(t.Rewind().ReadInt(i, 8));
        EXPECT_EQ(i, 7);
        EXPECT_EQ(t.s.GetPos(), 3) << "after the tag";
        EXPECT_EQ(
            Reports(),
            (Reports_t{LogLine("Unmatched data type! Received data format is not of integer."), kUnmatched}));
        long long ll = 0;
        // A long long read checks for the same integer tag.
        EXPECT_FALSE(t.Rewind().ReadLongLong(ll, 8));
        EXPECT_EQ(
            Reports(),
            (Reports_t{LogLine("Unmatched data type! Received data format is not of integer."), kUnmatched}));
    }
    {
        TypedFixture t;
        // An 8-bit int. Reads that ask for another count fail on the count stored with it.
        t.s.WriteInt(5, 8);
        int i = 0;
        EXPECT_FALSE(t.Rewind().ReadInt(i, 9));
        EXPECT_EQ(Reports(),
                  Reports_t{LoggedError("Read Error!", "The iBitCnt is not equal to nTotalBitCnt")});
        // Counts above 32 are refused with the same text for int and long long reads.
        EXPECT_FALSE(t.Rewind().ReadInt(i, 33));
        EXPECT_EQ(Reports(), Reports_t{LoggedError("Read Error!", "The Total bitcnt is large then 32")});
        long long ll = 0;
        EXPECT_FALSE(t.Rewind().ReadLongLong(ll, 65));
        EXPECT_EQ(Reports(), Reports_t{LoggedError("Read Error!", "The Total bitcnt is large then 32")});
        // After the failures, a matching read still returns 5.
        EXPECT_TRUE(t.Rewind().ReadInt(i, 8));
        EXPECT_EQ(i, 5);
    }
    {
        TypedFixture t;
        t.s.WriteInt(5, 8);
        // In checked mode the int takes a 3-bit tag, a 7-bit count and 8 value bits, so its 3-bit
        // end mark starts at bit 18. Overwriting the mark makes both integer reads fail on it.
        t.s.SetBitPos(18);
        t.s._WriteInt(5, 3); // spoil the end mark
        int i = 0;
        EXPECT_FALSE(t.Rewind().ReadInt(i, 8));
        EXPECT_EQ(Reports(),
                  Reports_t{LoggedError("Read Error!", "The iEndMark is not equal to m_iEndMark")});
        long long ll = 0;
        EXPECT_FALSE(t.Rewind().ReadLongLong(ll, 8));
        EXPECT_EQ(Reports(),
                  Reports_t{LoggedError("Read Error!", "The iEndMark is not equal to m_iEndMark")});
    }
    // None of them sets an error.
    EXPECT_EQ(TypedFixture().s.GetErrorState(false), 0);
}

TEST_F(MemoryStreamFailure, TypedFloatReadMismatches)
{
    {
        TypedFixture t;
        // An int's tag read as a float: a 32-bit read shows an error, a 16-bit read only logs a
        // line, and neither sets an error code.
        t.s.WriteInt(1, 8);
        float f = 0;
        EXPECT_FALSE(t.Rewind().ReadFloat(f, 32));
        EXPECT_EQ(Reports(),
                  Reports_t{ShownError("Float reading error!",
                                       "Unmatched data type! Received data format is not of float.")});
        EXPECT_FALSE(t.Rewind().ReadFloat(f, 16));
        EXPECT_EQ(Reports(),
                  Reports_t{LogLine("Unmatched data type! Received data format is not of Float.")});
        EXPECT_EQ(t.s.GetErrorState(false), 0);
    }
    {
        TypedFixture t;
        // A 16-bit float. Read as 32 bits it reports the count mismatch; read as 15 it fails with
        // no report.
        t.s.WriteFloat(1.0f, 16);
        float f = 0;
        EXPECT_FALSE(t.Rewind().ReadFloat(f, 32));
        EXPECT_EQ(Reports(), Reports_t{ShownError("Float reading error!", "iBitCnt != nTotalBitCnt")});
        EXPECT_FALSE(t.Rewind().ReadFloat(f, 15)) << "a count other than the width fails silently";
        EXPECT_EQ(Reports(), Reports_t());
    }
    {
        // The first float takes tag 3, count 7 and 32 value bits, so its end mark sits at bits 42
        // to 45. The second starts at 45, and 3 + 7 + 16 puts its mark at 45 + 26. Both marks are
        // zeroed.
        TypedFixture t;
        t.s.WriteFloat(1.0f, 32);
        t.s.WriteFloat(1.0f, 16);
        t.s.SetBitPos(42);
        t.s._WriteInt(0, 3);
        t.s.SetBitPos(45 + 26);
        t.s._WriteInt(0, 3);
        float f = 0;
        // Only the 32-bit read reports the spoiled mark. The reduced one at 45 fails silently.
        EXPECT_FALSE(t.Rewind().ReadFloat(f, 32));
        EXPECT_EQ(Reports(), Reports_t{ShownError("Float reading error!", "iEndMark != m_iEndMark")});
        t.s.SetBitPos(45);
        EXPECT_FALSE(t.s.ReadFloat(f, 16));
        EXPECT_EQ(Reports(), Reports_t());
    }
}

TEST_F(MemoryStreamFailure, TypedStringAndStreamReadMismatches)
{
    TypedFixture t;
    t.s.WriteInt(1, 8);
    TUtString sText("keep");
    // An int's tag read as a string fails and leaves the text as it was.
    EXPECT_FALSE(t.Rewind().ReadString(sText, 32));
    EXPECT_EQ(sText, "keep");
    EXPECT_EQ(Reports(), Reports_t{LogLine("Unmatched data type! Received data format is not of string.")});
    TUtMemoryStream target(8, true);
    // Read as a stream it fails too, and the target stays empty.
    EXPECT_FALSE(t.Rewind().ReadStream(target, -1, false));
    EXPECT_EQ(Reports(),
              Reports_t{LogLine("Unmatched data type! Received data format is not of memory stream.")});
    EXPECT_EQ(target.GetBitSize(), 0u);

    // A wrong end mark fails without a report.
    TypedFixture u;
    // A 3-bit tag, an 11-bit length filled up to byte 2, then 'a', 'b' and the NUL end at bit 40.
    // The 3 bits written there replace the end mark.
    u.s.WriteString(TUtString("ab"), 32);
    u.s.SetBitPos(40);
    u.s._WriteInt(7, 3);
    // A string with a spoiled end mark fails with neither a report nor an error.
    EXPECT_FALSE(u.Rewind().ReadString(sText, 32));
    EXPECT_EQ(Reports(), Reports_t());
    EXPECT_EQ(u.s.GetErrorState(false), 0);
}

// ---------------------------------------------------------------- capacity

TEST_F(MemoryStreamFailure, ReadsPastTheCapacityFailWithError1AndKeepThePosition)
{
    // 3 bytes, all of them arrived: nothing beyond them is read.
    const uint8_t acData[3] = {0x12, 0x34, 0x56};
    uint8_t acBuf[3];
    std::memcpy(acBuf, acData, 3);
    // The stream takes 3 bytes with a size of 24, so capacity and received size both end at bit
    // 24.
    TUtMemoryStream s(acBuf, 3, 0, 24);

    // Each case gives a start position, a mode, one read that must cross bit 24, and the reports
    // that read must give.
    struct Case
    {
        const char* pcName;
        uint32_t uStart;
        bool bTyped;
        std::function<bool(TUtMemoryStream&)> read;
        Reports_t reports;
    } cases[] = {
        {"int across the end",
         20,
         false,
         [](TUtMemoryStream& m)
         {
             int i;
             // 20 + 5 = 25 bits, one past the end.
             return m.ReadInt(i, 5);
         },
         {kReadOverflow}},
        {"int at the end",
         24,
         false,
         [](TUtMemoryStream& m)
         {
             int i;
             return m.ReadInt(i, 1);
         },
         {kReadOverflow}},
        {"_ReadInt",
         17,
         false,
         [](TUtMemoryStream& m)
         {
             uint32_t u;
             // 17 + 8 = 25.
             return m._ReadInt(u, 8);
         },
         {kReadOverflow}},
        {"bit",
         24,
         false,
         [](TUtMemoryStream& m)
         {
             bool b;
             return m._ReadBit(b);
         },
         {Warning("_ReadBit() error", "ReadBit overflow!")}},
        {"bool",
         24,
         false,
         [](TUtMemoryStream& m)
         {
             bool b;
             return m.ReadBool(b);
         },
         {kReadOverflow}},
        {"long long",
         0,
         false,
         [](TUtMemoryStream& m)
         {
             long long l;
             // 40 bits from bit 0 cannot fit in 24.
             return m.ReadLongLong(l, 40);
         },
         {kReadOverflow}},
        {"float",
         0,
         false,
         [](TUtMemoryStream& m)
         {
             float f;
             return m.ReadFloat(f, 32);
         },
         {kReadOverflow}},
        {"reduced float mantissa",
         4,
         false,
         [](TUtMemoryStream& m)
         {
             float f;
             // From bit 4, sign and exponent fill bits 4 to 12. The 22 mantissa bits would end at
             // 35, so that step overflows and the float reader adds its own report.
             return m.ReadFloat(f, 31);
         },
         {kReadOverflow, ShownError("Floating reading error!", "Error occurs when reading data bits")}},
        {"string length",
         16,
         false,
         [](TUtMemoryStream& m)
         {
             TUtString t;
             // The 11-bit length field from bit 16 would end at 27.
             return m.ReadString(t, 32);
         },
         {kReadOverflow}},
        {"stream size",
         8,
         false,
         [](TUtMemoryStream& m)
         {
             TUtMemoryStream t(8, true);
             // The 20-bit size field from bit 8 would end at 28.
             return m.ReadStream(t, -1, false);
         },
         {kReadOverflow}},
        {"MSB first",
         20,
         false,
         [](TUtMemoryStream& m)
         {
             uint32_t u;
             return m.ReadBitsMsbFirst(u, 5);
         },
         {Warning("ReadBitsMsbFirst() warning", "ReadBitsMsbFirst overflow!")}},
        // Typed: the tag fits, the rest does not; the whole read is undone.
        {"typed int payload",
         8,
         true,
         [](TUtMemoryStream& m)
         {
             int i;
             // The header the loop writes at bit 8 ends at 18, so the 8-bit value would end at 26.
             return m.ReadInt(i, 8);
         },
         {kReadOverflow}},
        {"typed int end mark",
         0,
         true,
         [](TUtMemoryStream& m)
         {
             int i;
             // Tag, count 12 and value end at 22, so the 3-bit end mark would end at 25.
             return m.ReadInt(i, 12);
         },
         {kReadOverflow}},
        {"beyond the capacity",
         100,
         false,
         [](TUtMemoryStream& m)
         {
             int i;
             // Position 100 is past the capacity, so even a zero-bit read fails.
             return m.ReadInt(i, 0);
         },
         {kReadOverflow}},
    };
    for (const Case& c : cases)
    {
        // The typed headers below are written into acBuf inside the 24-bit size, so the size
        // measured after them is the reference.
        s.SetCheckedMode(c.bTyped);
        s.SetBitPos(c.uStart);
        // A 3-bit tag of 0 and a 7-bit count, the layout of a typed int header.
        if (c.bTyped && c.uStart == 0)
        {
            // A typed header with count 12: the value fits, the end mark does not.
            s._WriteInt(0, 3);
            s._WriteInt(12, 7);
            s.SetBitPos(0);
        }
        if (c.bTyped && c.uStart == 8)
        {
            s._WriteInt(0, 3);
            s._WriteInt(8, 7);
            s.SetBitPos(8);
        }
        const uint32_t uSize = s.GetBitSize();
        EXPECT_FALSE(c.read(s)) << c.pcName;
        EXPECT_EQ(s.GetBitSize(), uSize) << c.pcName << ": reads never change the size";
        // Each failing read must leave error 1, the starting position and an unchanged size.
        EXPECT_EQ(s.GetErrorState(true), TUtStream::ERROR_OVERFLOW) << c.pcName;
        // A start past 24 reads back as -1.
        EXPECT_EQ(s.GetPos(), c.uStart > 24 ? -1 : int32_t(c.uStart)) << c.pcName;
        EXPECT_EQ(Reports(), c.reports) << c.pcName;
    }
}

TEST_F(MemoryStreamFailure, ReadsBetweenSizeAndCapacitySucceed)
{
    // A buffer the stream owns reads up to its capacity, not its size. A 32-bit read over a 2-bit
    // size succeeds and returns 3 from the zero bytes behind it.
    TUtMemoryStream s(4, true); // zero-filled, nothing written
    s._WriteInt(0x3, 2);
    s.SetBitPos(0);
    uint32_t u = 99;
    EXPECT_TRUE(s._ReadInt(u, 32));
    EXPECT_EQ(u, 3u);
    EXPECT_EQ(s.GetBitSize(), 2u);
    EXPECT_EQ(s.GetErrorState(false), 0);
    EXPECT_EQ(Reports(), Reports_t());
}

TEST_F(MemoryStreamFailure, ReceivedBitsBoundTheReadsNotTheStaleBytesBehind)
{
    // 4 bytes of which 12 bits arrived; the rest is a previous message's 0xFF.
    // Each read starts inside what arrived and crosses its end: it fails as a
    // read past the capacity does. A string's length field is read first,
    // then its text (behind the limit) is refused as a mismatch.
    struct Case
    {
        const char* pcName;
        uint32_t uStart;
        std::function<bool(TUtMemoryStream&)> read;
        int iError;
        uint32_t uPosAfter;
    } cases[] = {
        {"_ReadInt", 8,
         [](TUtMemoryStream& m)
         {
             uint32_t u;
             return m._ReadInt(u, 5);
         },
         1, 8},
        {"int", 4,
         [](TUtMemoryStream& m)
         {
             int i;
             return m.ReadInt(i, 9);
         },
         1, 4},
        {"bit", 12,
         [](TUtMemoryStream& m)
         {
             bool b;
             return m._ReadBit(b);
         },
         1, 12},
        {"long long", 0,
         [](TUtMemoryStream& m)
         {
             long long l;
             return m.ReadLongLong(l, 33);
         },
         1, 0},
        {"float", 0,
         [](TUtMemoryStream& m)
         {
             float f;
             return m.ReadFloat(f, 32);
         },
         1, 0},
        {"MSB first", 10,
         [](TUtMemoryStream& m)
         {
             uint32_t u;
             return m.ReadBitsMsbFirst(u, 3);
         },
         1, 10},
        {"stream", 8,
         [](TUtMemoryStream& m)
         {
             TUtMemoryStream t(4, true);
             return m.ReadStream(t, 8, false);
         },
         1, 8},
        {"string", 0,
         [](TUtMemoryStream& m)
         {
             TUtString t;
             // The length field in bits 0 to 10 is 0x02 plus the low 3 bits of 0xF8, which are 0,
             // giving length 2. It lies inside the limit and is consumed, leaving position 11; the
             // text behind the limit then fails with ERROR_STRING_LENGTH.
             return m.ReadString(t, 32);
         },
         TUtStream::ERROR_STRING_LENGTH, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Behind the 12 bits a whole string "A" would stand: length 2, then
        // 'A' and its NUL from byte 2.
        uint8_t acBuf[4] = {0x02, 0xF8, 'A', 0};
        // The 12-bit size sets the read limit, though the buffer holds 32 bits.
        TUtMemoryStream s(acBuf, 4, 0, 12);
        s.SetBitPos(c.uStart);
        EXPECT_EQ(s.GetReadLimit(), 12u);
        // The bits left are the limit minus the position: 12 from bit 0, none from bit 12.
        EXPECT_EQ(s.GetBitsLeftToRead(), 12 - c.uStart);
        EXPECT_FALSE(c.read(s));
        EXPECT_EQ(s.GetPos(), int32_t(c.uPosAfter));
        EXPECT_EQ(s.GetBitSize(), 12u);
        EXPECT_EQ(s.GetErrorState(true), c.iError);
        // Each case's reports are discarded; only position, size and error are checked.
        Reports();
    }

    // What arrived reads; bits written behind it raise the limit with the size.
    uint8_t acBuf[4] = {0x34, 0xF2, 0xFF, 0xFF};
    TUtMemoryStream s(acBuf, 4, 0, 12);
    uint32_t u = 0;
    // 0x34 and the low nibble 2 of 0xF2 give 0x234. The 13th bit is refused even though the byte
    // behind it is there.
    EXPECT_TRUE(s._ReadInt(u, 12));
    EXPECT_EQ(u, 0x234u);
    EXPECT_FALSE(s._ReadInt(u, 1));
    EXPECT_EQ(s.GetBitsLeftToRead(), 0u);
    // Writing 4 bits at bit 12 raises the size to 16, and the read limit with it.
    EXPECT_TRUE(s._WriteInt(0x5, 4));
    EXPECT_EQ(s.GetReadLimit(), 16u);
    s.SetBitPos(12);
    EXPECT_TRUE(s._ReadInt(u, 4));
    EXPECT_EQ(u, 0x5u);
    // Past the limit nothing is left, whatever the capacity.
    s.SetBitPos(20);
    EXPECT_EQ(s.GetBitsLeftToRead(), 0u);
    // Attached without a size, the buffer reads to its capacity again.
    s.AttachBuffer(acBuf, 4);
    // Attaching without a size lifts the limit to 4 × 8 = 32 bits.
    EXPECT_EQ(s.GetReadLimit(), 32u);
    // Also discards the warning for attaching over the current buffer.
    Reports();
}

TEST_F(MemoryStreamFailure, AReusedTargetReadsOnlyTheBlockItReceived)
{
    // A long block, then a short one into the same target (a message read
    // again): the short one's reader finds its end where the block ends.
    TUtMemoryStream source(16, true);
    // Each block is written with its size field, so the reads with -1 take the block size from
    // that field.
    source.WriteStream("\x11\x22\x33\x44", 32, true);
    source.WriteStream("\x55", 8, true);
    source.SetBitPos(0);
    TUtMemoryStream target(8, true);
    // The target gets the 32-bit block and the source moves past it.
    ASSERT_TRUE(source.ReadStream(target, -1, false));
    target.SetBitPos(0);
    uint32_t u = 0;
    EXPECT_TRUE(target._ReadInt(u, 32));
    EXPECT_EQ(u, 0x44332211u);

    // Reset keeps the old block's bytes in the target.
    target.Reset();
    ASSERT_TRUE(source.ReadStream(target, -1, false));
    target.SetBitPos(0);
    // The 8-bit block sets the read limit to 8 while byte 1 still holds 0x22.
    EXPECT_EQ(target.GetReadLimit(), 8u);
    EXPECT_FALSE(target._ReadInt(u, 16)) << "the old block's 0x22 lies behind";
    EXPECT_TRUE(target._ReadInt(u, 8));
    EXPECT_EQ(u, 0x55u);
    EXPECT_EQ(Reports(), Reports_t{kReadOverflow});

    // A block that claims more than arrived in its carrier is refused.
    uint8_t acCarrier[8] = {};
    TUtMemoryStream full(acCarrier, 8, 0, 64);
    // full writes a 20-bit size field of 16 into the shared bytes. carrier sees the same bytes but
    // only 32 received bits.
    full._WriteInt(16, 20);
    TUtMemoryStream carrier(acCarrier, 8, 0, 32);
    TUtMemoryStream block(4, true);
    // The size field and its fill take 24 bits and the block 16 more. 40 exceeds the 32 received,
    // so the read fails and the position stays 0.
    EXPECT_FALSE(carrier.ReadStream(block, -1, false)) << "24 + 16 bits, 32 arrived";
    EXPECT_EQ(carrier.GetPos(), 0);
    Reports();
}

TEST_F(MemoryStreamFailure, WritesPastTheCapacityWriteNothingAndFailWithError1)
{
    // Each case writes once into a 3-byte, 24-bit stream that already holds 19 bits, leaving 5
    // bits free.
    struct Case
    {
        const char* pcName;
        bool bTyped;
        std::function<bool(TUtMemoryStream&)> write;
        uint32_t uSizeAfter; // 19 bits written before
        Reports_t reports;
    } cases[] = {
        {"int", false, [](TUtMemoryStream& m) { return m.WriteInt(0, 6); }, 19, {kWriteOverflow}},
        {"_WriteInt", false, [](TUtMemoryStream& m) { return m._WriteInt(0, 32); }, 19, {kWriteOverflow}},
        {"bit fits", false, [](TUtMemoryStream& m) { return m._WriteBit(true); }, 20, {}},
        {"long long", false, [](TUtMemoryStream& m) { return m.WriteLongLong(1, 40); }, 19, {kWriteOverflow}},
        {"float: the sign fits",
         false,
         [](TUtMemoryStream& m) { return m.WriteFloat(1.0f, 12); },
         20,
         {kWriteOverflow}},
        {"MSB first",
         false,
         [](TUtMemoryStream& m) { return m.WriteBitsMsbFirst(0, 6); },
         19,
         {Warning("WriteBitsMsbFirst() warning", "WriteBitsMsbFirst overflow!")}},
        // Typed values keep what fits, field by field.
        {"typed int", true, [](TUtMemoryStream& m) { return m.WriteInt(1, 1); }, 22, {kWriteOverflow}},
        {"typed bool end mark",
         true,
         [](TUtMemoryStream& m)
         {
             // From bit 11, tag, count and the bool's bit end at 22. The 3-bit end mark would end
             // at 25, so the write fails but keeps those 22 bits.
             m.SetBitPos(11);
             return m.WriteBool(true);
         },
         22,
         {kWriteOverflow}},
        {"typed reduced float",
         true,
         [](TUtMemoryStream& m)
         {
             m.SetBitPos(10);
             // From bit 10, tag and count end at 20 and the sign at 21. The 8-bit exponent does
             // not fit.
             return m.WriteFloat(1, 10);
         },
         21,
         {kWriteOverflow}},
        // Strings need strictly more room than the length field and the bytes.
        {"string",
         false,
         [](TUtMemoryStream& m) { return m.WriteString(TUtString(""), 32); },
         19,
         {Warning("String write warning", "WriteString overflow")}},
        {"typed string keeps its tag",
         true,
         [](TUtMemoryStream& m) { return m.WriteString(TUtString("x"), 32); },
         22,
         {Warning("String write warning", "WriteString overflow")}},
    };
    for (const Case& c : cases)
    {
        TUtMemoryStream s(3, true);
        // The 19 bits are written before the mode is set, so they carry no tag.
        s._WriteInt(0x7FFFF, 19);
        s.SetCheckedMode(c.bTyped);
        // A case listing no reports is the one expected to fit.
        const bool bFits = c.reports.empty();
        EXPECT_EQ(c.write(s), bFits) << c.pcName;
        EXPECT_EQ(s.GetErrorState(true), bFits ? 0 : TUtStream::ERROR_OVERFLOW) << c.pcName;
        // Failed untyped writes leave the size at 19. Typed writes and the float keep the fields
        // written before the one that did not fit.
        EXPECT_EQ(s.GetBitSize(), c.uSizeAfter) << c.pcName;
        EXPECT_EQ(Reports(), c.reports) << c.pcName;
    }
}

TEST_F(MemoryStreamFailure, StringRoomIsStrictlyMoreThanLengthFieldAndBytes)
{
    // "ab" needs 11 + 24 bits: it fits 5 bytes only from position 4 down.
    for (uint32_t uPos = 0; uPos < 8; ++uPos)
    {
        TUtMemoryStream s(5, true);
        s.SetBitPos(uPos);
        // "ab" with its NUL is 24 bits and the length field 11. From bit 4 the sum 39 is below 40;
        // from bit 5 it reaches 40 and is refused.
        const bool bFits = uPos + 24 + 11 < 40;
        EXPECT_EQ(s.WriteString(TUtString("ab"), 32), bFits) << uPos;
        // Discards the overflow warnings of refused positions.
        Reports();
        if (bFits)
        {
            s.SetBitPos(uPos);
            TUtString t;
            EXPECT_TRUE(s.ReadString(t, 32));
            EXPECT_EQ(t, "ab");
        }
    }
}

namespace
{
// A length field of L (11 bits, then 5 fill bits) and L - 1 text bytes closed
// by a NUL: well formed whatever L is.
Bytes_t WellFormedString(uint32_t uLength)
{
    // The length goes low byte first, so an 11-bit value spans both bytes. L - 1 'z' bytes and the
    // NUL follow, L + 2 bytes in all.
    Bytes_t bytes{uint8_t(uLength & 0xFF), uint8_t(uLength >> 8)};
    bytes.insert(bytes.end(), uLength - 1, 'z');
    bytes.push_back(0x00);
    return bytes;
}
} // namespace

TEST_F(MemoryStreamFailure, StringWhoseNulIsNotWhereItsLengthSaysFailsWithError4)
{
    const char* const kMismatch = "string length mismatch";
    const char* const kTooLong = "string too long";
    // Each case is a length field and the bytes behind it, with the warning the read must give.
    // For example, 0x03 announces three bytes 'a', 0, 0 whose NUL comes second, and 0xFF 0x07
    // announces 2047.
    struct Case
    {
        const char* pcName;
        Bytes_t bytes;
        const char* pcWarning;
    } cases[] = {
        {"NUL early", {0x03, 0x00, 'a', 0x00, 0x00}, kMismatch},
        {"no NUL in L bytes", {0x02, 0x00, 'a', 'b', 0x00}, kMismatch},
        {"buffer ends before the NUL", {0x05, 0x00, 'a', 'b', 'c'}, kMismatch},
        {"length 0", {0x00, 0x00, 0x00, 0x00}, kMismatch},
        {"length beyond the buffer", {0xFF, 0x07, 'a', 'b'}, kTooLong},
        {"no room for the text", {0x01, 0x00}, kMismatch},
        // No writer sends more than 1023 bytes and a NUL: longer texts are
        // refused even when their NUL is in place.
        {"well formed, length 1025", WellFormedString(1025), kTooLong},
        {"well formed, length 2047", WellFormedString(2047), kTooLong},
    };
    for (const Case& c : cases)
    {
        // A heap copy of exactly these bytes: AddressSanitizer sees any look beyond.
        std::unique_ptr<uint8_t[]> pBuf(new uint8_t[c.bytes.size()]);
        std::memcpy(pBuf.get(), c.bytes.data(), c.bytes.size());
        // The size covers every byte, so only the string's own rules can make the read fail.
        TUtMemoryStream s(pBuf.get(), int32_t(c.bytes.size()), 0, uint32_t(8 * c.bytes.size()));
        TUtString t("keep");
        EXPECT_FALSE(s.ReadString(t, 32)) << c.pcName;
        // A failed read leaves the target's text alone and stops at position 11, just past the
        // length field.
        EXPECT_EQ(t, "keep") << c.pcName;
        EXPECT_EQ(s.GetErrorState(true), TUtStream::ERROR_STRING_LENGTH) << c.pcName;
        EXPECT_EQ(s.GetPos(), 11) << c.pcName << ": after the length field";
        EXPECT_EQ(Reports(), Reports_t{Warning("string read warning", c.pcWarning)}) << c.pcName;
    }
}

TEST_F(MemoryStreamFailure, TheLongestStringAWriterSendsIsRead)
{
    const Bytes_t bytes = WellFormedString(1024);
    // Length 1024: 1023 'z' bytes and a NUL, 1026 bytes with the field.
    TUtMemoryStream s(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), 0,
                      uint32_t(8 * bytes.size()));
    TUtString t;
    EXPECT_TRUE(s.ReadString(t, 32));
    EXPECT_EQ(std::string(t.GetBuffer()), std::string(1023, 'z'));
    // The read uses every byte, 8 × 1026 bits.
    EXPECT_EQ(s.GetPos(), int32_t(8 * bytes.size()));
    EXPECT_EQ(s.GetErrorState(true), 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MemoryStreamFailure, NestedStreamWriteLimits)
{
    // 65536 bytes of source, enough for the largest case's 524260 bits.
    const std::vector<uint8_t> block(65536, 0x5A);
    const StreamReport kOverflow =
        Warning("TUtMemoryStream write warning", "TUtMemoryStream WriteStream overflow");
    // The room check charges the position plus the block bits plus 28. From bit 1, 1 + 35 + 28 =
    // 64 fits. With 100000 bytes the capacity is 800000 bits, yet the bound is 524260 + 28 =
    // 524288. A negative count fails.
    struct Case
    {
        int iBytes, iBits;
        uint32_t uPos;
        bool bOk;
    } cases[] = {
        {8, 36, 0, true}, // 36 + 28 = 64
        {8, 37, 0, false},          {8, 35, 1, true},
        {100000, 524260, 0, true}, // the 524288-bit limit, not the capacity
        {100000, 524261, 0, false}, {8, -5, 0, false},
    };
    for (const Case& c : cases)
    {
        TUtMemoryStream s(c.iBytes, true);
        s.SetBitPos(c.uPos);
        EXPECT_EQ(s.WriteStream(block.data(), c.iBits, true), c.bOk) << c.iBits;
        EXPECT_EQ(s.GetErrorState(true), c.bOk ? 0 : 1) << c.iBits;
        EXPECT_EQ(Reports(), c.bOk ? Reports_t() : Reports_t{kOverflow}) << c.iBits;
        // A successful write adds a 20-bit size field, fill up to the next byte (4 bits from 0, 3
        // from 1) and the block: 20 + 4 + 36 = 60 from bit 0, and 1 + 20 + 3 + 35 = 59 from bit 1.
        // A refused write adds nothing.
        EXPECT_EQ(s.GetBitSize(), c.bOk ? uint32_t(c.uPos) + 20 + c.iBits + (c.uPos ? 3 : 4) : 0u) << c.iBits;
    }

    // A typed write keeps its tag when the block does not fit.
    TUtMemoryStream s(8, true);
    s.SetCheckedMode(true);
    // 40 + 28 exceeds 64, but in checked mode the 3-bit tag is already written.
    EXPECT_FALSE(s.WriteStream(block.data(), 40, true));
    EXPECT_EQ(s.GetBitSize(), 3u);
    Reports();

    // A source whose size passes its own buffer is refused, not read beyond.
    TUtMemoryStream source(2, true);
    // A size of 200 bits over a 16-bit buffer. Copying it whole would mean reading past that
    // buffer, so the write fails with error 1.
    source.SetBitPos(200, true);
    TUtMemoryStream t(64, true);
    EXPECT_FALSE(t.WriteStream(source, -1, true));
    EXPECT_EQ(t.GetErrorState(true), 1);
    EXPECT_EQ(Reports(), Reports_t{kOverflow});
}

TEST_F(MemoryStreamFailure, NestedStreamReadIsBoundedByBothStreams)
{
    const StreamReport kOverflow =
        Warning("MemoryStream Read warning", "TUtMemoryStream ReadStream overflow");
    // 16 fits a 2-byte target, and 40 ends exactly at bit 64. 41 runs past even with a 6-byte
    // target, and 17 exceeds a 2-byte target.
    struct Case
    {
        const char* pcName;
        uint32_t uSizeField; // as a peer sent it
        int iTargetBytes;
        bool bOk;
    } cases[] = {
        {"fits", 16, 2, true},
        {"ends at the buffer's end", 40, 5, true},
        {"runs past this buffer", 41, 6, false},
        {"largest size field", 0xFFFFF, 200000, false},
        {"target too small", 17, 2, false},
    };
    for (const Case& c : cases)
    {
        // 20-bit size, 4 filler bits, then 5 bytes of block: 8 bytes in all.
        std::unique_ptr<uint8_t[]> pBuf(new uint8_t[8]());
        // All 8 bytes are received. The size field ends at 20, and four fill bits bring the block
        // to bit 24, leaving 40 bits for it.
        TUtMemoryStream s(pBuf.get(), 8, 0, 64);
        s._WriteInt(c.uSizeField, 20);
        s.SetBitPos(0);
        TUtMemoryStream target(c.iTargetBytes, true);
        EXPECT_EQ(s.ReadStream(target, -1, false), c.bOk) << c.pcName;
        EXPECT_EQ(s.GetErrorState(true), c.bOk ? 0 : 1) << c.pcName;
        EXPECT_EQ(Reports(), c.bOk ? Reports_t() : Reports_t{kOverflow}) << c.pcName;
        // On success the position is 24 plus the block size. On failure the size field is undone
        // too, and the target stays empty.
        EXPECT_EQ(s.GetPos(), c.bOk ? int32_t(24 + c.uSizeField) : 0) << c.pcName;
        EXPECT_EQ(target.GetBitSize(), c.bOk ? c.uSizeField : 0u) << c.pcName;
    }

    // A caller's bit count is checked the same way.
    TUtMemoryStream s(4, true);
    TUtMemoryStream target(8, true);
    // 33 bits exceed the 32-bit buffer of s.
    EXPECT_FALSE(s.ReadStream(target, 33, false));
    EXPECT_EQ(s.GetErrorState(true), 1);
    EXPECT_EQ(Reports(), Reports_t{kOverflow});
}

TEST_F(MemoryStreamFailure, ErrorStaysUntilClearedAndDoesNotBlockLaterOperations)
{
    TUtMemoryStream s(1, true);
    // 9 bits do not fit in one byte, giving error 1. The next 8-bit write succeeds but does not
    // clear the error; only GetErrorState(true) does, returning it once.
    EXPECT_FALSE(s._WriteInt(0, 9));
    EXPECT_TRUE(s._WriteInt(1, 8));
    EXPECT_EQ(s.GetErrorState(false), 1);
    EXPECT_EQ(s.GetErrorState(true), 1);
    EXPECT_EQ(s.GetErrorState(false), 0);
    Reports();

    // SetLastError sets the code. With false nothing is reported; with true a warning carries the
    // code.
    s.SetLastError(4, false);
    EXPECT_EQ(Reports(), Reports_t());
    s.SetLastError(3, true);
    EXPECT_EQ(Reports(), Reports_t{Warning("TUtSream::SetLastError", " 3")});
    EXPECT_EQ(s.GetErrorState(true), 3);
}

// ---------------------------------------------------------------- random input

TEST_F(MemoryStreamFailure, EveryReadOfRandomShortBuffersStaysInside)
{
    // Heap buffers of exactly 0 to 24 bytes of random content, read through
    // every read in both modes until the reads stop moving; AddressSanitizer
    // catches any byte read beyond them.
    std::mt19937 rng(12345);
    for (int iRound = 0; iRound < 3000; ++iRound)
    {
        // Sizes cycle from 0 to 24. A size of 0 still allocates one byte, but that buffer is never
        // attached, so the stream keeps no buffer.
        const int iBytes = iRound % 25;
        std::unique_ptr<uint8_t[]> pBuf(new uint8_t[size_t(iBytes) + (iBytes == 0)]);
        for (int i = 0; i < iBytes; ++i)
            pBuf[i] = uint8_t(rng());
        TUtMemoryStream s(0, false);
        if (iBytes > 0)
            s.AttachBuffer(pBuf.get(), iBytes, 0, uint32_t(iBytes) * 8);
        // Odd rounds read in checked mode.
        s.SetCheckedMode(iRound % 2 == 1);
        for (int iStep = 0; iStep < 40; ++iStep)
        {
            // -1 marks an invalid position and counts as 0 for the progress check.
            const uint32_t uBefore = s.GetPos() < 0 ? 0 : uint32_t(s.GetPos());
            int i;
            long long ll;
            float f;
            bool b;
            uint32_t u;
            TUtString t;
            TUtMemoryStream target(8, true);
            // Seven read kinds plus aligning. The bit counts include edge widths such as 0, 32 and
            // 64.
            switch (rng() % 8)
            {
            case 0:
                s.ReadInt(i, int(rng() % 33));
                break;
            case 1:
                s.ReadLongLong(ll, int(rng() % 65));
                break;
            case 2:
                s.ReadFloat(f, int(10 + rng() % 23));
                break;
            case 3:
                s.ReadString(t, 32);
                break;
            case 4:
                s.ReadBool(b);
                break;
            case 5:
                // -1 takes the block size from the stream's own size field; otherwise the count is
                // 0 to 79. The last flag is random as well.
                s.ReadStream(target, rng() % 2 ? -1 : int(rng() % 80), rng() % 2 == 0);
                break;
            case 6:
                s.ReadBitsMsbFirst(u, rng() % 33);
                break;
            default:
                s.AlignToByte();
                break;
            }
            // A -1 position converts to 0xFFFFFFFF and fails this check, so no read may leave the
            // position invalid. The next check rejects any move backwards.
            ASSERT_LE(uint32_t(s.GetPos()), s.GetCapacity());
            ASSERT_GE(uint32_t(s.GetPos()), uBefore);
        }
        // Discards the round's reports.
        Reports();
    }
}
