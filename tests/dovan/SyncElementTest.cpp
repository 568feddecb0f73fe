// The numeric synchronised values: bit lengths and value fields from ranges
// and errors, definitions on the wire and read back, the range rules of local
// and received values, the guard of local changes and the change counts.
#include "MsgTestSupport.h"
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Sync/TScLongLong.h"
#include "Sync/TScString.h"
#include "SyncTestSupport.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Builds an unconfigured element of the given kind for the receiving side of a test. Strings get a
// maximum length of 1024. Any type not listed falls through to TScLongLong.
std::unique_ptr<TScElement> MakeElement(int iType)
{
    switch (iType)
    {
    case TScElement::TYPE_INTEGER:
        return std::make_unique<TScInteger>();
    case TScElement::TYPE_FLOAT:
        return std::make_unique<TScFloat>();
    case TScElement::TYPE_STRING:
        return std::make_unique<TScString>("", 1024);
    default:
        return std::make_unique<TScLongLong>();
    }
}

// Exact for every int64 and float value.
long double ValueOf(const TScElement& e)
{
    // Widens each kind to long double, so one expected column in the tables can hold int, float
    // and int64 values alike.
    switch (e.GetType())
    {
    case TScElement::TYPE_INTEGER:
        return static_cast<const TScInteger&>(e).GetValue();
    case TScElement::TYPE_FLOAT:
        return static_cast<const TScFloat&>(e).GetValue();
    default:
        return static_cast<const TScLongLong&>(e).GetValue();
    }
}

// An element as a sender configures it: value first, then range and error.
std::unique_ptr<TScElement> Configure(int iType, long double min, long double max, float fErr,
                                      long double value)
{
    switch (iType)
    {
    case TScElement::TYPE_INTEGER:
    {
        // The value is set before the range. Narrowing a range around a value brings that value
        // inside it, as the local-values test shows, so each case's value must already lie within
        // its min and max.
        auto p = std::make_unique<TScInteger>(int32_t(value));
        p->SetRange(int32_t(min), int32_t(max), false);
        return p;
    }
    case TScElement::TYPE_FLOAT:
    {
        auto p = std::make_unique<TScFloat>(float(value));
        p->SetRange(float(min), float(max), false);
        // The float bit length depends on both the range and the error. For example, 0..10 with
        // error 0.0001 is 100000 steps, which needs 17 bits since 2^17 is 131072.
        p->SetError(fErr);
        return p;
    }
    default:
    {
        // This TScLongLong constructor takes a pointer to the value rather than the value itself.
        const int64_t ll = int64_t(value);
        auto p = std::make_unique<TScLongLong>(&ll);
        p->SetRange(int64_t(min), int64_t(max), false);
        return p;
    }
    }
}

// One row of the bit-length table. iBits is the expected bit length, sField is the expected value
// field as a bit string, and received is the value a receiver built from the sent definition must
// read back.
struct ValueCase
{
    const char* pcName;
    int iType;
    long double min, max;
    float fErr;
    long double value;
    int iBits;
    std::string sField;
    long double received;
};

// Short names for the element kinds, so each table row fits on one line.
constexpr int I = TScElement::TYPE_INTEGER;
constexpr int F = TScElement::TYPE_FLOAT;
constexpr int L = TScElement::TYPE_LONGLONG;
// 2 to the 40th, used to build a long long range whose offsets need more than 32 bits.
constexpr long double kTwo40 = 1099511627776.0L;

// Gives the float's raw 32-bit pattern as a bit string. This is the expected field whenever a
// float is sent raw instead of as steps.
std::string FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return Field(u, 32);
}
} // namespace

TEST(SyncElementTest, RangeAndErrorGiveTheBitLengthAndTheValueField)
{
    // Worked rows: -100..100 is 201 values, so 8 bits, and -58 is sent as its offset 42.
    // 5000000000..5000200000 needs 18 bits for offset 123456. ±2^40 needs 42 bits, and offset
    // 8589934597 is 2·2^32+5, written as 10 high bits then 32 low bits. Float 3.14159 at error
    // 0.0001 truncates to step 31415. At error 10 over 0..1000 there are 100 steps in 7 bits, and
    // 123.4 becomes step 12, read back as 120.
    const ValueCase cases[] = {
        {"int 0..5 as an offset", I, 0, 5, 0, 4, 3, Field(4, 3), 4},
        {"int offset from a negative min", I, -100, 100, 0, -58, 8, Field(42, 8), -58},
        {"int full range raw", I, INT_MIN, INT_MAX, 0, -7, 32, Field(uint32_t(-7), 32), -7},
        {"int min = max", I, 7, 7, 0, 7, 0, "", 7},
        {"long long full range raw", L, LLONG_MIN, LLONG_MAX, 0, -5, 64,
         Field(0xFFFFFFFFu, 32) + Field(0xFFFFFFFBu, 32), -5},
        {"long long small range as an offset", L, 5000000000.0L, 5000200000.0L, 0, 5000123456.0L, 18,
         Field(123456, 18), 5000123456.0L},
        {"long long offset wider than 32 bits", L, -kTwo40, kTwo40, 0, -kTwo40 + 8589934597.0L, 42,
         Field(2, 10) + Field(5, 32), -kTwo40 + 8589934597.0L},
        {"float 0..10 error 0.0001", F, 0, 10, 0.0001f, 3.14159f, 17, Field(31415, 17), 3.1414999961853027f},
        {"float error 0 raw", F, -3.4e38f, 3.4e38f, 0, 3.14159f, 32, FloatBits(3.14159f), 3.14159f},
        {"float error above 1", F, 0, 1000, 10, 123.4f, 7, Field(12, 7), 120},
        {"float error 1", F, 0, 100, 1, 42.9f, 7, Field(42, 7), 42},
        {"float error 1, more than 2^32 - 1 steps", F, 0, 5e9f, 1, 4e9f, 32, FloatBits(4e9f), 4e9f},
        {"float error below 1, more steps", F, 0, 3e9f, 0.5f, 2e9f, 32, FloatBits(2e9f), 2e9f},
        {"float error above 1, more steps", F, 0, 1e10f, 2, 1e9f, 32, FloatBits(1e9f), 1e9f},
        {"float min = max", F, 2.5f, 2.5f, 0.1f, 2.5f, 0, "", 2.5f},
    };
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        MsgReportRecorder reports;
        // The same configured element is checked three ways: its bit length, the bare value field
        // it writes, and the value a fresh receiver reads from its full record.
        std::unique_ptr<TScElement> pSent = Configure(c.iType, c.min, c.max, c.fErr, c.value);
        EXPECT_EQ(pSent->GetBitLength(), c.iBits);

        TUtMemoryStream value(64);
        ASSERT_TRUE(pSent->SerializeTo(value));
        EXPECT_EQ(StreamBits(value), c.sField);

        // A receiver built from the definition reads the same field back.
        TUtMemoryStream record(64);
        // The whole record, definition included, is written into its own stream and rewound. The
        // receiver then learns range, error and bit length from the definition before it reads the
        // value.
        ASSERT_TRUE(pSent->SerializeAllTo(record, true, true));
        record.SetBitPos(0);
        std::unique_ptr<TScElement> pReceived = MakeElement(c.iType);
        ASSERT_TRUE(pReceived->SerializeAllFrom(record));
        // The read position must land exactly at the end of the written bits. A reader that
        // consumed too few or too many bits fails here even when the value matches.
        EXPECT_EQ(uint32_t(record.GetPos()), record.GetBitSize());
        EXPECT_EQ(ValueOf(*pReceived), c.received);
        EXPECT_EQ(reports.All().size(), 0u) << reports.Dump();
    }
}

// When min equals max the field takes 0 bits, so nothing is written. The receiver is given its own
// range of -4..10 with its bit length forced to 0. It reads nothing, leaves the stream position at
// 0, and takes its own minimum of -4 instead of the sender's 7.
TEST(SyncElementTest, ZeroBitsWriteNothingAndTheReaderTakesTheMinimum)
{
    TScInteger sent(7);
    sent.SetRange(7, 7, false);
    TUtMemoryStream s(8);
    ASSERT_TRUE(sent.SerializeTo(s));
    EXPECT_EQ(s.GetBitSize(), 0u);
    TScInteger received(3);
    received.SetRange(-4, 10, false);
    received.SetBitLength(0);
    ASSERT_TRUE(received.SerializeFrom(s, false));
    EXPECT_EQ(received.GetValue(), -4);
    EXPECT_EQ(s.GetPos(), 0);
}

namespace
{
// Compares min, max and value only when a is an E; otherwise it does nothing. b is taken to be the
// same kind as a.
template <class E> void ExpectSameRange(TScElement& a, TScElement& b)
{
    if (auto* pa = dynamic_cast<E*>(&a))
    {
        auto& rb = static_cast<E&>(b);
        EXPECT_EQ(pa->GetMin(), rb.GetMin());
        EXPECT_EQ(pa->GetMax(), rb.GetMax());
        EXPECT_EQ(pa->GetValue(), rb.GetValue());
    }
}

// Every field a definition carries, compared between two elements.
void ExpectSameDefinition(TScElement& a, TScElement& b)
{
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetElementID(), b.GetElementID());
    EXPECT_EQ(a.GetSyncLevel(), b.GetSyncLevel());
    EXPECT_EQ(a.GetNotifyTag(), b.GetNotifyTag());
    EXPECT_EQ(a.GetSendPeriod(), b.GetSendPeriod());
    EXPECT_EQ(a.GetBitLength(), b.GetBitLength());
    EXPECT_EQ(a.IsLocked(), b.IsLocked());
    EXPECT_EQ(a.GetAutoClamp(), b.GetAutoClamp());
    ExpectSameRange<TScInteger>(a, b);
    ExpectSameRange<TScLongLong>(a, b);
    if (auto* pa = dynamic_cast<TScFloat*>(&a))
    {
        auto& rb = static_cast<TScFloat&>(b);
        EXPECT_EQ(pa->GetMin(), rb.GetMin());
        EXPECT_EQ(pa->GetMax(), rb.GetMax());
        EXPECT_EQ(pa->GetError(), rb.GetError());
        EXPECT_EQ(pa->GetValue(), rb.GetValue());
    }
    if (auto* pa = dynamic_cast<TScString*>(&a))
    {
        auto& rb = static_cast<TScString&>(b);
        EXPECT_EQ(pa->GetMaxLength(), rb.GetMaxLength());
        EXPECT_EQ(std::string(pa->GetValue().GetBuffer()), rb.GetValue().GetBuffer());
    }
}

// Sets every field of the common definition to a value other than its default: id, level, tag,
// send period 3, locked and auto-clamp. A field that fails to travel then shows up as a mismatch.
void SetCommon(TScElement& e, int32_t iID, int iLevel, uint16_t uTag)
{
    e.SetElementID(iID);
    e.SetSyncLevel(iLevel);
    e.SetNotifyTag(uTag);
    e.SetSendPeriod(3);
    e.SetLocked(true);
    e.SetAutoClamp(true);
}
} // namespace

// The 73 common bits are id 32, level sign 1, level magnitude 7, tag 16, send period 8, bit length
// 7, locked 1 and auto-clamp 1. Level -42 is sent as sign 0 and magnitude 42, and the range
// -10..20 has 31 values, so 5 bits. Min and max then add 32 bits each, for 137.
TEST(SyncElementTest, IntegerDefinitionIs73CommonBitsThenMinAndMax)
{
    TScInteger e(5);
    e.SetRange(-10, 20, false);
    SetCommon(e, 0x12345678, -42, 7);
    TUtMemoryStream s(64);
    ASSERT_TRUE(e.SerializeDefinitionTo(s));
    const std::string sCommon =
        Fields({{0x12345678, 32}, {0, 1}, {42, 7}, {7, 16}, {3, 8}, {5, 7}, {1, 1}, {1, 1}});
    EXPECT_EQ(sCommon.size(), 73u);
    EXPECT_EQ(StreamBits(s), sCommon + Field(uint32_t(-10), 32) + Field(20, 32));
    EXPECT_EQ(s.GetBitSize(), 137u);
}

// Each kind is checked by the size of its kind-specific part and by reading the record back into a
// fresh element. The expected sizes are integer min and max of 32 bits each, long long min and max
// of 64 bits each, float min, max and error of 32 bits each, and the string's maximum length in 32
// bits.
TEST(SyncElementTest, EveryKindReadsBackFromItsDefinitionAsTheSameElement)
{
    TScInteger i(-3);
    i.SetRange(-5, 1000, false);
    SetCommon(i, 11, 99, 0xFFFF);
    TScLongLong ll;
    // The range is set before the value is assigned, so the assignment is checked against the
    // range -2^39..77.
    ll.SetRange(-int64_t(kTwo40) / 2, 77, false);
    ll = -123456789012;
    SetCommon(ll, -1, -1, 12);
    TScFloat f(2.5f);
    f.SetRange(-8, 8, false);
    f.SetError(0.25f); // 2.5 lies on the grid
    SetCommon(f, 0x7FFFFFFF, 50, 0);
    TScString str("hello", 600);
    SetCommon(str, 4, -99, 1);
    TScElement* const sent[] = {&i, &ll, &f, &str};
    const uint32_t kindBits[] = {64, 128, 96, 32};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        TUtMemoryStream def(128);
        ASSERT_TRUE(sent[k]->SerializeDefinitionTo(def));
        EXPECT_EQ(def.GetBitSize(), 73 + kindBits[k]);
        TUtMemoryStream s(256);
        ASSERT_TRUE(sent[k]->SerializeAllTo(s, true, true));
        s.SetBitPos(0);
        std::unique_ptr<TScElement> pReceived = MakeElement(sent[k]->GetType());
        ASSERT_TRUE(pReceived->SerializeAllFrom(s));
        ExpectSameDefinition(*sent[k], *pReceived);
    }
}

// Both a full record and a bare definition must fail as a whole when the stream runs out. No
// partial field may be left after the 3 bits already written.
TEST(SyncElementTest, AFailedDefinitionOrRecordWriteLeavesTheStreamWhereItBegan)
{
    MsgReportRecorder reports;
    TScInteger e(1);
    // 3 bits of something else, then a record of 2 + 137 + 32 bits in a 128-bit stream.
    TUtMemoryStream s(16);
    ASSERT_TRUE(s.WriteInt(5, 3));
    EXPECT_FALSE(e.SerializeAllTo(s, true, true));
    EXPECT_EQ(s.GetPos(), 3);
    EXPECT_EQ(s.GetBitSize(), 3u);

    // The error state is read with true before the second attempt. The definition alone is 137
    // bits and still does not fit in the 125 bits that remain.
    s.GetErrorState(true);
    EXPECT_FALSE(e.SerializeDefinitionTo(s));
    EXPECT_EQ(s.GetPos(), 3);

    // An error left by an earlier field fails the write at once (and is cleared).
    TUtMemoryStream roomy(64);
    // An overflow error is planted in a stream with plenty of room, so the failure can only come
    // from the error left by an earlier field.
    roomy.SetLastError(TUtStream::ERROR_OVERFLOW, false);
    EXPECT_FALSE(e.SerializeDefinitionTo(roomy));
    EXPECT_EQ(roomy.GetBitSize(), 0u);
    EXPECT_EQ(roomy.GetErrorState(false), 0);
}

namespace
{
// A definition written field by field, so that a test can give any field any value.
struct RawDefinition
{
    // The defaults make a valid definition: level +5 and bit length 3. Each case overrides one
    // field to push it past a limit.
    int iSign = 1, iMagnitude = 5, iBitLength = 3;
    std::function<void(TUtMemoryStream&)> kind;
};

// Writes the same layout as the 73 common bits, with id 77, tag 0, send period 1, and locked and
// auto-clamp off, followed by the kind-specific fields. The 7-bit bit length field can carry 33,
// 64 and 65, so the reader's checks, not the field width, decide those cases.
void WriteRaw(TUtMemoryStream& s, const RawDefinition& d)
{
    s.WriteInt(77, 32);
    s.WriteInt(d.iSign, 1);
    s.WriteInt(d.iMagnitude, 7);
    s.WriteInt(0, 16);
    s.WriteInt(1, 8);
    s.WriteInt(d.iBitLength, 7);
    s.WriteInt(0, 1);
    s.WriteInt(0, 1);
    d.kind(s);
}

std::function<void(TUtMemoryStream&)> Ints(int a, int b)
{
    return [=](TUtMemoryStream& s)
    {
        s.WriteInt(a, 32);
        s.WriteInt(b, 32);
    };
}
std::function<void(TUtMemoryStream&)> LongLongs(long long a, long long b)
{
    return [=](TUtMemoryStream& s)
    {
        s.WriteLongLong(a, 64);
        s.WriteLongLong(b, 64);
    };
}
std::function<void(TUtMemoryStream&)> Floats(float a, float b, float e)
{
    return [=](TUtMemoryStream& s)
    {
        s.WriteFloat(a, 32);
        s.WriteFloat(b, 32);
        s.WriteFloat(e, 32);
    };
}
std::function<void(TUtMemoryStream&)> MaxLength(int n)
{
    return [=](TUtMemoryStream& s) { s.WriteInt(n, 32); };
}
} // namespace

TEST(SyncElementTest, AReceivedDefinitionIsCheckedBeforeAnyOfItIsTaken)
{
    struct Case
    {
        const char* pcName;
        int iType;
        RawDefinition def;
        bool bTaken;
    };
    const float kNaN = std::nanf("");
    // The rows mark the limits. Level magnitude 0 and 100 are refused but 99 is taken. Integer bit
    // length stops at 32 and long long at 64. A float needs finite bounds, a non-negative error
    // that is not NaN, and min ≤ max. With error 0 it must use 32 raw bits, not 31. A string
    // maximum of 1024 is taken, but 1025 or a negative one is refused.
    const Case cases[] = {
        {"good integer", I, {1, 5, 3, Ints(0, 5)}, true},
        {"level magnitude 0", I, {1, 0, 3, Ints(0, 5)}, false},
        {"level magnitude 100", I, {0, 100, 3, Ints(0, 5)}, false},
        {"level -99", I, {0, 99, 3, Ints(0, 5)}, true},
        {"integer bit length 33", I, {1, 5, 33, Ints(0, 5)}, false},
        {"integer min above max", I, {1, 5, 3, Ints(6, 5)}, false},
        {"long long bit length 64", L, {1, 5, 64, LongLongs(LLONG_MIN, LLONG_MAX)}, true},
        {"long long bit length 65", L, {1, 5, 65, LongLongs(0, 1)}, false},
        {"long long min above max", L, {1, 5, 1, LongLongs(1, 0)}, false},
        {"float good", F, {1, 5, 17, Floats(0, 10, 0.0001f)}, true},
        {"float raw with error 0", F, {1, 5, 32, Floats(0, 10, 0)}, true},
        {"float steps with error 0", F, {1, 5, 31, Floats(0, 10, 0)}, false},
        {"float NaN minimum", F, {1, 5, 32, Floats(kNaN, 10, 0)}, false},
        {"float infinite maximum", F, {1, 5, 32, Floats(0, INFINITY, 0)}, false},
        {"float NaN error", F, {1, 5, 32, Floats(0, 10, kNaN)}, false},
        {"float negative error", F, {1, 5, 32, Floats(0, 10, -1)}, false},
        {"float min above max", F, {1, 5, 32, Floats(10, 0, 0)}, false},
        {"float bit length 33", F, {1, 5, 33, Floats(0, 10, 1)}, false},
        {"string maximum 1024", 3, {1, 5, 32, MaxLength(1024)}, true},
        {"string maximum 1025", 3, {1, 5, 32, MaxLength(1025)}, false},
        {"string negative maximum", 3, {1, 5, 32, MaxLength(-1)}, false},
        {"string bit length 33", 3, {1, 5, 33, MaxLength(10)}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        MsgReportRecorder reports;
        TUtMemoryStream s(64);
        WriteRaw(s, c.def);
        s.SetBitPos(0);
        std::unique_ptr<TScElement> p = MakeElement(c.iType);
        EXPECT_EQ(p->SerializeDefinitionFrom(s), c.bTaken);
        if (c.bTaken)
        {
            EXPECT_EQ(p->GetElementID(), 77);
            // A sign bit of 1 means a positive level, so {0, 99} must come back as -99.
            EXPECT_EQ(p->GetSyncLevel(), c.def.iSign ? c.def.iMagnitude : -c.def.iMagnitude);
            EXPECT_EQ(p->GetBitLength(), c.def.iBitLength);
            EXPECT_TRUE(reports.All().empty()) << reports.Dump();
        }
        else
        {
            // Nothing of a refused definition is taken.
            std::unique_ptr<TScElement> fresh = MakeElement(c.iType);
            // A refused definition must match a fresh element field by field, and it must log
            // exactly one report with the SerializeDefinitionFrom title.
            ExpectSameDefinition(*fresh, *p);
            ASSERT_EQ(reports.All().size(), 1u) << reports.Dump();
            EXPECT_EQ(reports.All()[0].sTitle, "TScElement::SerializeDefinitionFrom() error !");
            EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_LOG);
        }
    }
}

TEST(SyncElementTest, AShortDefinitionFailsTheRead)
{
    TScInteger sent(1);
    TUtMemoryStream full(64);
    ASSERT_TRUE(sent.SerializeDefinitionTo(full));
    MsgReportRecorder reports;
    // The cut stream holds only the start of a definition written by an element with default
    // range.
    TUtMemoryStream cut(full.GetBuffer(), 16, 0, 128);
    TScInteger received;
    EXPECT_FALSE(received.SerializeDefinitionFrom(cut));
    EXPECT_EQ(cut.GetErrorState(false), 0); // the reader clears what it saw
    // INT_MAX is the default maximum, so the cut read left none of the sent range behind.
    EXPECT_EQ(received.GetMax(), INT_MAX);
}

// Received values are logged and clamped, unlike local ones, which are shown and refused, as the
// next tests show.
TEST(SyncElementTest, ReceivedValuesOutsideTheRangeAreLoggedAndClamped)
{
    MsgReportRecorder reports;
    TScInteger i;
    i.SetRange(0, 5, false);
    i.SetElementID(9);
    TUtMemoryStream s(16);
    s.WriteInt(7, 3); // the 3-bit field holds 6 and 7 too
    s.SetBitPos(0);
    ASSERT_TRUE(i.SerializeFrom(s, false));
    EXPECT_EQ(i.GetValue(), 5);
    // Clamping 7 to 5 changes the value from its default, so it counts. The change count moves
    // from TSC_NO_CHANGE to 0.
    EXPECT_EQ(i.GetChangeCount(), 0);
    EXPECT_TRUE(reports.Has("TScInteger::__SetValue() error !",
                            "iVal out of range! (iVal:7, iMin:0, iMax:5, elementID:9)", TUT_REPORT_KIND_ERROR,
                            TUT_REPORT_MODE_LOG));

    reports.Clear();
    TScLongLong ll;
    ll.SetRange(-3, 3, false);
    // Forcing 64 bits makes the long long read a raw value, so 2^40 can arrive for the range -3..3
    // and is clamped to 3. The expected report text has no iVal part.
    ll.SetBitLength(64);
    TUtMemoryStream s64(16);
    s64.WriteLongLong(1LL << 40, 64);
    s64.SetBitPos(0);
    ASSERT_TRUE(ll.SerializeFrom(s64, false));
    EXPECT_EQ(ll.GetValue(), 3);
    EXPECT_TRUE(reports.Has("TScInteger::__SetValue() error !",
                            "iVal out of range! (iMin:-3, iMax:3, elementID:0)", TUT_REPORT_KIND_ERROR,
                            TUT_REPORT_MODE_LOG));

    // A float field of steps past the maximum, and raw infinities.
    reports.Clear();
    TScFloat f;
    f.SetRange(0, 1, false);
    f.SetError(0.4f); // 2 steps in 2 bits: the field holds a 3rd
    TUtMemoryStream sf(16);
    sf.WriteInt(3, 2);
    sf.SetBitPos(0);
    ASSERT_TRUE(f.SerializeFrom(sf, false));
    // Field 3 at error 0.4 is 1.2, past the maximum, so it is clamped to 1.0 with a single logged
    // report.
    EXPECT_EQ(f.GetValue(), 1.0f);
    EXPECT_EQ(reports.All().size(), 1u);
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_LOG);

    // With no error set, the float is read raw, so an infinity can arrive. -INFINITY is clamped to
    // the minimum of -2.
    TScFloat raw;
    raw.SetRange(-2, 2, false);
    TUtMemoryStream sr(16);
    sr.WriteFloat(-INFINITY, 32);
    sr.SetBitPos(0);
    ASSERT_TRUE(raw.SerializeFrom(sr, false));
    EXPECT_EQ(raw.GetValue(), -2.0f);
}

TEST(SyncElementTest, AReceivedNaNIsRefusedAndTheValueStays)
{
    MsgReportRecorder reports;
    TScFloat f(1.5f);
    TUtMemoryStream s(16);
    s.WriteFloat(std::nanf(""), 32);
    s.SetBitPos(0);
    ASSERT_TRUE(f.SerializeFrom(s, false));
    EXPECT_EQ(f.GetValue(), 1.5f);
    // A NaN is not clamped. The value and its change count both stay as they were, and one report
    // is logged.
    EXPECT_EQ(f.GetChangeCount(), TSC_NO_CHANGE);
    ASSERT_EQ(reports.All().size(), 1u);
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_LOG);
    EXPECT_EQ(reports.All()[0].sTitle, "TScFloat::__SetValue() error !");
}

TEST(SyncElementTest, SkippedAndFailedReadsLeaveTheValue)
{
    TScInteger i(2);
    i.SetRange(0, 100, false);
    // A 1-byte stream holds 8 bits. The 0..100 field is 7 bits wide because it has 101 values.
    TUtMemoryStream s(1);
    s.WriteInt(50, 7);
    s.SetBitPos(0);
    // With skip set, the 7 bits are consumed and the value is left at 2.
    ASSERT_TRUE(i.SerializeFrom(s, true));
    EXPECT_EQ(i.GetValue(), 2);
    EXPECT_EQ(s.GetPos(), 7);
    MsgReportRecorder reports;
    EXPECT_FALSE(i.SerializeFrom(s, false)); // nothing left
    EXPECT_EQ(i.GetValue(), 2);
}

TEST(SyncElementTest, LocalValuesOutsideTheRangeAreReportedAndRefused)
{
    MsgReportRecorder reports;
    FakeElementOwner owner;
    TScInteger i(3);
    i.SetOwner(&owner);
    i.SetRange(0, 10, false);
    i.SetElementID(4);
    // Assigning 11 outside 0..10 is refused without clamping, because auto-clamp is off. The
    // value, the previous value and the change count stay, and the owner hears of no change. The
    // report uses show mode, not the log mode used for received values.
    i = 11;
    EXPECT_EQ(i.GetValue(), 3);
    EXPECT_EQ(i.GetPrevValue(), 3);
    EXPECT_EQ(i.GetChangeCount(), TSC_NO_CHANGE);
    EXPECT_TRUE(owner.m_changed.empty());
    EXPECT_TRUE(reports.Has("TScInteger::__SetValue() error !",
                            "iVal out of range! (iVal:11, iMin:0, iMax:10, elementID:4)",
                            TUT_REPORT_KIND_ERROR, TUT_REPORT_MODE_SHOW));

    reports.Clear();
    TScFloat f(0.5f);
    f.SetRange(0, 1, false);
    f = 2;
    // Both the out-of-range 2 and the NaN are refused, so 2 reports are made and 0.5 stays.
    f = std::nanf("");
    EXPECT_EQ(f.GetValue(), 0.5f);
    EXPECT_EQ(reports.All().size(), 2u);
    EXPECT_TRUE(reports.Has("TScFloat::__SetValue() error !",
                            "_m_fVal out of range! (fMin:0.000000, fMax:1.000000, elementID:0)",
                            TUT_REPORT_KIND_ERROR, TUT_REPORT_MODE_SHOW));

    // Narrowing the range around the value reports it and brings it inside.
    reports.Clear();
    TScInteger narrowed(50);
    // Narrowing 0..100 to 0..10 around the value 50 reports it and moves the value to 10.
    narrowed.SetRange(0, 10, false);
    EXPECT_EQ(narrowed.GetValue(), 10);
    EXPECT_TRUE(reports.Has("TScInteger::SetRange() error !", "_m_iVal out of range! (iMin:0, iMax:10)"));
    TScLongLong wide;
    wide = 1;
    reports.Clear();
    // With the last argument true, the same kind of narrowing moves 1 to 5 with no report.
    wide.SetRange(5, 6, true);
    EXPECT_EQ(wide.GetValue(), 5);
    EXPECT_TRUE(reports.All().empty()) << reports.Dump();
}

TEST(SyncElementTest, ArithmeticNeverOverflowsAndRefusesBadDivisions)
{
    MsgReportRecorder reports;
    TScInteger i(INT_MAX);
    // The sum is computed wider than int: the report shows iVal 2147483648. Because auto-clamp is
    // off, the value stays at INT_MAX.
    i += 1;
    EXPECT_EQ(i.GetValue(), INT_MAX);
    EXPECT_TRUE(
        reports.Has("TScInteger::__SetValue() error !",
                    "iVal out of range! (iVal:2147483648, iMin:-2147483648, iMax:2147483647, elementID:0)"));
    // With auto-clamp on, -5·INT_MAX and INT_MIN-1 both clamp to INT_MIN instead of being refused.
    i.SetAutoClamp(true);
    i = -5;
    i *= INT_MAX;
    EXPECT_EQ(i.GetValue(), INT_MIN);
    i -= 1;
    EXPECT_EQ(i.GetValue(), INT_MIN);

    reports.Clear();
    // Division by 0 and INT_MIN / -1 are refused and logged, 2 reports in all. A division by 2
    // afterwards still works: INT_MIN / 2.
    i /= 0;
    EXPECT_EQ(i.GetValue(), INT_MIN);
    i /= -1;
    EXPECT_EQ(i.GetValue(), INT_MIN);
    EXPECT_EQ(reports.All().size(), 2u);
    EXPECT_EQ(reports.All()[0].sTitle, "TScInteger::operator/() error !");
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_LOG);
    i /= 2;
    EXPECT_EQ(i.GetValue(), INT_MIN / 2);

    TScLongLong ll;
    ll = LLONG_MAX;
    reports.Clear();
    // The long long has auto-clamp off, so LLONG_MAX·3 is refused with one report. LLONG_MIN / -1
    // is also refused and leaves the value.
    ll *= 3;
    EXPECT_EQ(ll.GetValue(), LLONG_MAX);
    EXPECT_EQ(reports.All().size(), 1u);
    ll = LLONG_MIN;
    ll /= -1;
    EXPECT_EQ(ll.GetValue(), LLONG_MIN);

    // Binary operators: a new element with the default range; the operand stays.
    TScInteger a(10);
    a.SetRange(0, 20, false);
    // 25 lies outside a's 0..20, but the result carries the default range, so it is kept. Dividing
    // by 0 gives back a copy of a's 10.
    TScInteger sum = a + 15;
    EXPECT_EQ(sum.GetValue(), 25);
    EXPECT_EQ(sum.GetMax(), INT_MAX);
    EXPECT_EQ(a.GetValue(), 10);
    EXPECT_EQ((a - 30).GetValue(), -20);
    EXPECT_EQ((a * 3).GetValue(), 30);
    EXPECT_EQ((a / 3).GetValue(), 3);
    EXPECT_EQ((a / 0).GetValue(), 10);

    TScFloat f(1.0f);
    f.SetRange(0, 100, false);
    f += 0.1f;
    // The expected values are computed in double and then narrowed to float. Sum and product must
    // match that rounding exactly.
    EXPECT_EQ(f.GetValue(), float(1.0 + double(0.1f)));
    EXPECT_EQ((f * 200).GetValue(), float(double(f.GetValue()) * 200));
    reports.Clear();
    // Float division by 0 is refused with one report, and the value from the += stays.
    f /= 0;
    EXPECT_EQ(f.GetValue(), float(1.0 + double(0.1f)));
    EXPECT_EQ(reports.All().size(), 1u);
}

TEST(SyncElementTest, CanModifyFollowsLockOwnerRoleLevelConnectionAndUploadLevel)
{
    enum
    {
        NONE,
        OWNER,
        PROXY
    };
    struct Case
    {
        bool bLocked;
        int iOwner;
        int iLevel;
        bool bConnected;
        int iUpload;
        bool bCan;
    };
    // The rows encode the rule. A locked element can never be modified. With no owner, or with an
    // owner in the owner role, it can be modified unless locked. Under a proxy, a positive level
    // is refused. A negative level needs a connection and an upload level of at least its
    // magnitude: at level -3, upload 3 and 100 pass and 2 fails.
    const Case cases[] = {
        {false, NONE, 5, false, 0, true},     {true, NONE, 5, false, 0, false},
        {false, OWNER, 5, false, 0, true},    {false, OWNER, -5, false, 0, true},
        {true, OWNER, -5, true, 99, false},   {false, PROXY, 5, true, 99, false},
        {false, PROXY, -3, false, 99, false}, {false, PROXY, -3, true, 3, true},
        {false, PROXY, -3, true, 2, false},   {false, PROXY, -3, true, 100, true},
        {true, PROXY, -3, true, 3, false},    {false, PROXY, -99, true, 99, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.bLocked << c.iOwner << " " << c.iLevel << " " << c.bConnected << " " << c.iUpload);
        FakeElementOwner owner;
        owner.m_iRole = c.iOwner == PROXY ? SYNC_ROLE_PROXY : SYNC_ROLE_OWNER;
        owner.m_bConnected = c.bConnected;
        owner.m_iUploadLevel = c.iUpload;
        TScInteger e(1);
        e.SetSyncLevel(c.iLevel);
        e.SetLocked(c.bLocked);
        if (c.iOwner != NONE)
            e.SetOwner(&owner);
        EXPECT_EQ(e.CanModify(), c.bCan);
        // The guarded setter obeys it; the unguarded one does not ask.
        e = 2;
        EXPECT_EQ(e.GetValue(), c.bCan ? 2 : 1);
        // __SetValue writes 3 whatever CanModify says.
        e.__SetValue(3);
        EXPECT_EQ(e.GetValue(), 3);
    }
}

TEST(SyncElementTest, ChangeCountsRunFromZeroTo65530AndStartAgain)
{
    FakeElementOwner owner;
    TScInteger e;
    e.SetOwner(&owner);
    EXPECT_EQ(e.GetChangeCount(), TSC_NO_CHANGE);
    e = 1;
    EXPECT_EQ(e.GetChangeCount(), 0);
    EXPECT_EQ(owner.m_uChangeCount, 0);
    // Starting from 1, each step alternates between 2 and 1, so every one of the 65530 assignments
    // is a real change. The count climbs to 65530, and the next change wraps it to 0.
    for (int n = 1; n <= 65530; ++n)
        e = n % 2 == 0 ? 1 : 2;
    EXPECT_EQ(e.GetChangeCount(), 65530);
    EXPECT_EQ(owner.m_uChangeCount, 65530);
    e = 7;
    EXPECT_EQ(e.GetChangeCount(), 0);
    EXPECT_EQ(owner.m_uChangeCount, 0);
    // The owner is told of every change: the first one, the 65530 in the loop and the wrapping
    // one, 65532 in all.
    EXPECT_EQ(owner.m_changed.size(), 65532u);
    EXPECT_EQ(owner.m_changed.back(), &e);
    EXPECT_TRUE(owner.m_bCountBeforeHook);
}

TEST(SyncElementTest, TheCurrentValueChangesNothingAndAClampAtMaxStillCounts)
{
    FakeElementOwner owner;
    TScInteger e(4);
    e.SetOwner(&owner);
    e.SetRange(0, 10, false);
    e = 6;
    EXPECT_EQ(e.GetPrevValue(), 4);
    EXPECT_TRUE(e.IsChanged());
    // Assigning the current value neither counts nor notifies the owner. It still copies the value
    // into the previous value, so IsChanged turns false.
    e = 6;
    EXPECT_EQ(e.GetChangeCount(), 0);
    EXPECT_EQ(owner.m_changed.size(), 1u);
    EXPECT_EQ(e.GetPrevValue(), 6); // the previous value follows every assignment
    EXPECT_FALSE(e.IsChanged());

    e.SetAutoClamp(true);
    // 10 is a change and counts as 1. 15 is clamped to the same 10 yet still counts as 2, and the
    // owner is notified both times.
    e = 10;
    e = 15;
    EXPECT_EQ(e.GetValue(), 10);
    EXPECT_EQ(e.GetPrevValue(), 10);
    EXPECT_EQ(e.GetChangeCount(), 2);
    EXPECT_EQ(owner.m_changed.size(), 3u);

    e = 3;
    EXPECT_TRUE(e.IsChanged());
    // CommitSent clears IsChanged and makes the previous value equal the current one, 3.
    e.CommitSent();
    EXPECT_FALSE(e.IsChanged());
    EXPECT_EQ(e.GetPrevValue(), 3);
}

TEST(SyncElementTest, CopyValueTakesOnlyTheSameKind)
{
    TScInteger i(1);
    TScInteger other(9);
    TScFloat f(2.5f);
    TScString s("x", 10);
    // Copying from another kind returns true but leaves the value and the change count untouched.
    // Only a null source returns false.
    EXPECT_TRUE(i.CopyValue(&f));
    EXPECT_TRUE(i.CopyValue(&s));
    EXPECT_EQ(i.GetValue(), 1);
    EXPECT_EQ(i.GetChangeCount(), TSC_NO_CHANGE);
    EXPECT_FALSE(i.CopyValue(nullptr));
    EXPECT_TRUE(i.CopyValue(&other));
    EXPECT_EQ(i.GetValue(), 9);
    EXPECT_TRUE(f.CopyValue(&i));
    EXPECT_EQ(f.GetValue(), 2.5f);
    EXPECT_TRUE(s.CopyValue(&f));
    EXPECT_EQ(s.GetValue(), "x");

    // Through the guarded setter: a locked element keeps its value.
    i.SetLocked(true);
    // The copy goes through the guarded setter, so the locked element reports success yet keeps 9.
    TScInteger three(3);
    EXPECT_TRUE(i.CopyValue(&three));
    EXPECT_EQ(i.GetValue(), 9);
}

TEST(SyncElementTest, CopiesTakeTheValueAndTheRangeWhenAsked)
{
    TScInteger a(4);
    a.SetRange(0, 5, false);
    a = 5;
    // A plain copy takes the value and the previous value (5 and 4) but not the range. It gets the
    // default maximum INT_MAX and 32 bits.
    TScInteger plain(a);
    EXPECT_EQ(plain.GetValue(), 5);
    EXPECT_EQ(plain.GetPrevValue(), 4);
    EXPECT_EQ(plain.GetMax(), INT_MAX);
    EXPECT_EQ(plain.GetBitLength(), 32);
    // Passing true also takes the range, so 0..5 gives 3 bits. The change count still starts at
    // TSC_NO_CHANGE.
    TScInteger ranged(a, true);
    EXPECT_EQ(ranged.GetMax(), 5);
    EXPECT_EQ(ranged.GetBitLength(), 3);
    EXPECT_EQ(ranged.GetChangeCount(), TSC_NO_CHANGE);

    TScFloat f(1);
    f.SetRange(0, 10, false);
    f.SetError(0.0001f);
    // A float copy takes the error and the resulting 17 bits even without the range flag.
    TScFloat g(f);
    EXPECT_EQ(g.GetError(), 0.0001f);
    EXPECT_EQ(g.GetBitLength(), 17);
}

TEST(SyncElementTest, ElementsInAListDoNotDeleteTheOnesAfterThem)
{
    // second lives on the stack. Reading it after the delete shows that deleting pFirst did not
    // follow m_pNext into it.
    auto* pFirst = new TScInteger(1);
    TScInteger second(2);
    pFirst->m_pNext = &second;
    delete pFirst; // would take the stack element along with the chain flag on
    EXPECT_EQ(second.GetValue(), 2);
}

TEST(SyncElementTest, LevelZeroIsAProgrammingError)
{
    // The fast style forks straight into each statement. The expected text is each assertion's
    // message: level 0, level magnitude at the maximum, and min above max.
    GTEST_FLAG_SET(death_test_style, "fast");
    TScInteger e;
    EXPECT_DEATH(e.SetSyncLevel(0), "iSyncLevel != 0");
    EXPECT_DEATH(e.SetSyncLevel(100), "iSyncLevel > -TScBase::SYNC_ELEMENT_LEVEL_MAX");
    EXPECT_DEATH(e.SetRange(2, 1, false), "Assertion failed");
}
