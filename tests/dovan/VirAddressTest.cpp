// The virtual address: its wire form bit by bit, round trips, text form,
// equality, ordering and the assigned test.
#include "Distributed/TDsVirAddress.h"
#include "MsgTestSupport.h"

#include <algorithm>
#include <vector>

namespace
{
// These helpers take the address by value and return the changed copy, so they can nest inside
// initialisers.
TDsVirAddress WithChannel(TDsVirAddress a, int iType, int iID)
{
    a.SetChannel(iType, iID);
    return a;
}

TDsVirAddress NotGuaranteed(TDsVirAddress a)
{
    a.SetGuaranteed(false);
    return a;
}
} // namespace

TEST(VirAddressTest, WireFormTakesThePartsBitCountsAndReadsBackEqual)
{
    struct Case
    {
        const char* pcName;
        TDsVirAddress address;
        uint32_t uBits;
        std::string sBits;
    };
    // Wire order as these cases show: stub-present bit, then (only with a stub) guaranteed bit,
    // 8-bit stub type, inner-id bit, and either a 32-bit id or two 32-bit inner-id words. Next
    // comes the channel-present bit, then 16-bit channel type and 16-bit id. For example
    // 1+1+8+1+32+1 = 44, 1+1+8+1+64+1+32 = 108, and 1+1+16+16 = 34.
    const std::vector<Case> cases = {
        {"empty", TDsVirAddress(), TDsVirAddress::EMPTY_BITS, "00"},
        {"stub id", TDsVirAddress(7, 0x12345678), TDsVirAddress::STUB_ID_BITS,
         Fields({{1, 1}, {1, 1}, {7, 8}, {0, 1}, {0x12345678, 32}, {0, 1}})},
        {"inner id and channel",
         WithChannel(NotGuaranteed(TDsVirAddress(231, TUtIntTypeIntID(18, 31))), 5, 2),
         TDsVirAddress::INNER_ID_CHANNEL_BITS,
         Fields({{1, 1}, {0, 1}, {231, 8}, {1, 1}, {18, 32}, {31, 32}, {1, 1}, {5, 16}, {2, 16}})},
        {"channel only", WithChannel(TDsVirAddress(), 65535, 65535), 34,
         Fields({{0, 1}, {1, 1}, {65535, 16}, {65535, 16}})},
        {"negative stub id", TDsVirAddress(255, -1), 44,
         Fields({{1, 1}, {1, 1}, {255, 8}, {0, 1}, {0xFFFFFFFF, 32}, {0, 1}})},
    };
    EXPECT_EQ(TDsVirAddress::EMPTY_BITS, 2);
    EXPECT_EQ(TDsVirAddress::STUB_ID_BITS, 44);
    EXPECT_EQ(TDsVirAddress::INNER_ID_CHANNEL_BITS, 108);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        TUtMemoryStream s(64);
        ASSERT_TRUE(c.address.SerializeTo(s));
        EXPECT_EQ(s.GetBitSize(), c.uBits);
        EXPECT_EQ(StreamBits(s), c.sBits);
        s.SetBitPos(0);
        TDsVirAddress back;
        ASSERT_TRUE(back.SerializeFrom(s));
        // The read must stop exactly where the write ended.
        EXPECT_EQ(uint32_t(s.GetPos()), c.uBits);
        EXPECT_TRUE(back == c.address);
        EXPECT_EQ(back.IsGuaranteed(), c.address.IsGuaranteed());
        EXPECT_EQ(back.IsUseInnerID(), c.address.IsUseInnerID());
        EXPECT_EQ(back.ToString(), c.address.ToString());
        EXPECT_EQ(s.GetErrorState(false), 0);
    }
}

TEST(VirAddressTest, DefaultAddressIsTwoZeroBitsAndAGuaranteedFlagTravelsOnlyWithTheStubPart)
{
    TUtMemoryStream s(8);
    TDsVirAddress lost;
    lost.SetGuaranteed(false);
    ASSERT_TRUE(lost.SerializeTo(s));
    EXPECT_EQ(s.GetBitSize(), 2u);
    EXPECT_EQ(s.GetBuffer()[0], 0x00);
    s.SetBitPos(0);
    TDsVirAddress back;
    ASSERT_TRUE(back.SerializeFrom(s));
    // With no stub part the guaranteed flag is not written, so the reader falls back to
    // guaranteed.
    EXPECT_TRUE(back.IsGuaranteed());
    EXPECT_EQ(back.ToString(), "0.0.0.0");
}

TEST(VirAddressTest, ReadingOverwritesOnlyThePartsPresent)
{
    TUtMemoryStream s(16);
    ASSERT_TRUE(WithChannel(TDsVirAddress(), 9, 3).SerializeTo(s));
    s.SetBitPos(0);
    TDsVirAddress target(44, 1000);
    target.SetGuaranteed(false);
    // The stream holds only a channel part, so the stub type, stub id and guaranteed flag of the
    // target survive the read.
    ASSERT_TRUE(target.SerializeFrom(s));
    EXPECT_EQ(target.GetStubType(), 44);
    EXPECT_EQ(target.GetStubID(), 1000);
    EXPECT_FALSE(target.IsGuaranteed());
    EXPECT_EQ(target.GetChannel(), TUtIntTypeIntID(9, 3));
}

TEST(VirAddressTest, ShortStreamAndOutOfRangeChannelIdAreRefusedByTheStream)
{
    MsgReportRecorder rec;
    TUtMemoryStream full(64);
    ASSERT_TRUE(TDsVirAddress(231, TUtIntTypeIntID(1, 2)).SerializeTo(full));
    // Every cut of the 76 bits fails without reading past the cut.
    for (uint32_t uBytes = 1; uBytes * 8 < full.GetBitSize(); ++uBytes)
    {
        // Each cut keeps uBytes whole bytes, 1 to 9, all short of the 76 written bits.
        TUtMemoryStream cut(full.GetBuffer(), int32_t(uBytes), 0, uBytes * 8);
        TDsVirAddress back;
        EXPECT_FALSE(back.SerializeFrom(cut)) << uBytes;
        EXPECT_EQ(cut.GetErrorState(true), TUtStream::ERROR_OVERFLOW) << uBytes;
    }
    TUtMemoryStream s(64);
    // 65536 does not fit the 16-bit channel id field, so the write fails with ERROR_VALUE_RANGE.
    EXPECT_FALSE(WithChannel(TDsVirAddress(), 1, 65536).SerializeTo(s));
    EXPECT_EQ(s.GetErrorState(true), TUtStream::ERROR_VALUE_RANGE);
}

TEST(VirAddressTest, ToStringTable)
{
    // Four dot-separated parts: stub type, stub id (an inner id as unsigned hex words in
    // parentheses), channel type and channel id. Plain ids print as signed decimal, and the third
    // constructor argument is the channel type.
    const std::vector<std::pair<TDsVirAddress, std::string>> cases = {
        {TDsVirAddress(), "0.0.0.0"},
        {WithChannel(TDsVirAddress(231, TUtIntTypeIntID(18, 31)), 5, 2), "231.(12:1f).5.2"},
        {TDsVirAddress(44, 7, 3), "44.7.3.0"},
        {WithChannel(TDsVirAddress(1, -5), 2, -1), "1.-5.2.-1"},
        {TDsVirAddress(2, TUtIntTypeIntID(0x7F000001, -1)), "2.(7f000001:ffffffff).0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.first.ToString().GetBuffer()), c.second);
}

TEST(VirAddressTest, EqualityTable)
{
    const TDsVirAddress base = WithChannel(TDsVirAddress(231, 4), 5, 2);
    struct Case
    {
        const char* pcName;
        TDsVirAddress other;
        bool bEqualNoChannelId, bEqual;
    };
    // This matches base except that it uses an inner id.
    TDsVirAddress inner(231, TUtIntTypeIntID(0, 0), 5);
    inner.SetChannel(5, 2);
    TDsVirAddress sameIdNoInnerFlag = base;
    sameIdNoInnerFlag.SetStub(231, TUtIntTypeIntID(7, 7));
    // The inner id stays stored with the inner-id flag off, and equality ignores it.
    sameIdNoInnerFlag.SetStub(231, 4); // the inner id stays behind, unused
    const std::vector<Case> cases = {
        {"same", base, true, true},
        {"guaranteed differs", NotGuaranteed(base), true, true},
        {"channel id differs", WithChannel(base, 5, 3), true, false},
        {"channel type differs", WithChannel(base, 6, 2), false, false},
        {"stub id differs", WithChannel(TDsVirAddress(231, 5), 5, 2), false, false},
        {"stub type differs", WithChannel(TDsVirAddress(230, 4), 5, 2), false, false},
        {"inner-id flag differs", inner, false, false},
        {"unused inner id ignored", sameIdNoInnerFlag, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // Equal(x, false) skips the channel id but not the channel type. The guaranteed flag
        // counts in neither, and == always agrees with Equal(x, true).
        EXPECT_EQ(base.Equal(c.other, false), c.bEqualNoChannelId);
        EXPECT_EQ(base.Equal(c.other, true), c.bEqual);
        EXPECT_EQ(base == c.other, c.bEqual);
        EXPECT_EQ(base != c.other, !c.bEqual);
    }
    // With the inner-id flag the stub id plays no part and the inner id does.
    TDsVirAddress a(231, TUtIntTypeIntID(1, 2)), b(231, TUtIntTypeIntID(1, 2));
    b.SetStub(231, 99);
    // Here the plain id 99 stays stored while the inner id is used, and equality still holds.
    b.SetStub(231, TUtIntTypeIntID(1, 2));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == TDsVirAddress(231, TUtIntTypeIntID(1, 3)));
}

TEST(VirAddressTest, OrderingPutsInnerIdAddressesLastThenStubTypeIdAndChannel)
{
    // Listed in ascending order. The default address comes first and channel-only after it. Plain
    // stubs follow by type, then signed id (-1 before 3), then channel. Inner-id addresses come
    // after every plain one, even 255/1000, ordered by stub type and inner id.
    const std::vector<TDsVirAddress> sorted = {
        TDsVirAddress(),
        WithChannel(TDsVirAddress(), 0, 1),
        TDsVirAddress(1, 9),
        TDsVirAddress(2, -1),
        TDsVirAddress(2, 3),
        TDsVirAddress(2, 3, 1),
        WithChannel(TDsVirAddress(2, 3, 1), 1, 8),
        TDsVirAddress(255, 1000),
        TDsVirAddress(1, TUtIntTypeIntID(0, 5)),
        TDsVirAddress(1, TUtIntTypeIntID(1, 0)),
        TDsVirAddress(200, TUtIntTypeIntID(0, 0)),
        TDsVirAddress(200, TUtIntTypeIntID(0, 0), 2),
    };
    // Checking every pair proves that < and > are strict and consistent, with no two entries
    // comparing equal.
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = 0; j < sorted.size(); ++j)
        {
            EXPECT_EQ(sorted[i] < sorted[j], i < j) << i << " " << j;
            EXPECT_EQ(sorted[i] > sorted[j], i > j) << i << " " << j;
        }
    std::vector<TDsVirAddress> shuffled(sorted.rbegin(), sorted.rend());
    // Reversing and swapping two entries gives std::sort real work; the result must match the list
    // above.
    std::swap(shuffled[1], shuffled[7]);
    std::sort(shuffled.begin(), shuffled.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_TRUE(shuffled[i] == sorted[i]) << i;
    // The guaranteed flag plays no part.
    EXPECT_FALSE(NotGuaranteed(TDsVirAddress(2, 3)) < TDsVirAddress(2, 3));
    EXPECT_FALSE(TDsVirAddress(2, 3) < NotGuaranteed(TDsVirAddress(2, 3)));
}

TEST(VirAddressTest, IsAssignedTable)
{
    struct Case
    {
        const char* pcName;
        TDsVirAddress address;
        bool bNoChannelId, bWithChannelId;
    };
    // Per this table, false needs a nonzero stub type, a nonzero stub id or an inner id, and a
    // nonzero channel type. true also accepts channel type 0 when the channel id is nonzero.
    const std::vector<Case> cases = {
        {"default", TDsVirAddress(), false, false},
        {"no stub id, no inner id", WithChannel(TDsVirAddress(231, 0), 5, 2), false, false},
        {"channel type 0 with an id", WithChannel(TDsVirAddress(231, 4), 0, 9), false, true},
        {"no channel", TDsVirAddress(231, 4), false, false},
        {"full", WithChannel(TDsVirAddress(231, 4), 5, 0), true, true},
        {"inner id", TDsVirAddress(231, TUtIntTypeIntID(0, 1), 3), true, true},
        {"no stub type", WithChannel(TDsVirAddress(0, 4), 5, 2), false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(c.address.IsAssigned(false), c.bNoChannelId);
        EXPECT_EQ(c.address.IsAssigned(true), c.bWithChannelId);
    }
}

TEST(VirAddressTest, ClearStubKeepsTheStubIdAndResetDropsTheChannelType)
{
    TDsVirAddress a(231, TUtIntTypeIntID(3, 4), 9);
    a.SetStub(231, 77);
    // 77 stays stored as the plain id while the inner id is in use.
    a.SetStub(231, TUtIntTypeIntID(3, 4));
    a.SetChannel(9, 6);
    // ClearStub zeroes the stub type, inner id and inner-id flag, but keeps the plain id 77 and
    // the whole channel.
    a.ClearStub();
    EXPECT_EQ(a.GetStubType(), 0);
    EXPECT_EQ(a.GetStubID(), 77);
    EXPECT_TRUE(a.GetInnerID().IsNull());
    EXPECT_FALSE(a.IsUseInnerID());
    EXPECT_EQ(a.GetChannel(), TUtIntTypeIntID(9, 6));
    // Reset zeroes the channel type but leaves channel id 6.
    a.Reset();
    EXPECT_EQ(a.GetChannel(), TUtIntTypeIntID(0, 6));
}

TEST(VirAddressDeathTest, StubTypeAndChannelTypeBoundsAreProgrammingErrors)
{
    // The bounds checked are stub type up to 255 and channel type up to 65535. Going past either
    // is an assertion that exits with code 1.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(TDsVirAddress(256, 1), testing::ExitedWithCode(1), "exp: \"iStubType <= TDS_MAX_STUB_TYPE\"");
    EXPECT_EXIT(TDsVirAddress(1, TUtIntTypeIntID(), 65536), testing::ExitedWithCode(1),
                "exp: \"iVirChannelType <= TDS_MAX_VIR_CHANNEL_TYPE\"");
    EXPECT_EXIT(TDsVirChannelType(70000), testing::ExitedWithCode(1),
                "exp: \"iVirChannelType <= TDS_MAX_VIR_CHANNEL_TYPE\"");
    EXPECT_EXIT(TDsVirAddress().SetChannel(65536, 0), testing::ExitedWithCode(1),
                "exp: \"iVirChannelType <= TDS_MAX_VIR_CHANNEL_TYPE\"");
    EXPECT_EXIT(TDsVirAddress().SetStub(300, TUtIntTypeIntID()), testing::ExitedWithCode(1),
                "exp: \"iStubType <= TDS_MAX_STUB_TYPE\"");
}

// The wire marks a part present only for a type other than 0; a part marked
// present with type 0 would read back as absent, so it is refused.
TEST(VirAddressTest, APartMarkedPresentWithTypeZeroIsRefused)
{
    MsgReportRecorder rec;
    struct Case
    {
        std::vector<std::pair<uint32_t, uint32_t>> fields; // value, bits
        const char* pcPart;
    } cases[] = {
        {{{1, 1}, {1, 1}, {0, 8}, {0, 1}, {7, 32}, {0, 1}}, "stub"},
        {{{0, 1}, {1, 1}, {0, 16}, {5, 16}}, "channel"},
    };
    for (const Case& c : cases)
    {
        TUtMemoryStream s(32);
        for (const auto& field : c.fields)
            ASSERT_TRUE(s._WriteInt(field.first, field.second));
        s.SetBitPos(0);
        TDsVirAddress back;
        EXPECT_FALSE(back.SerializeFrom(s)) << c.pcPart;
        EXPECT_TRUE(rec.Has("TDsVirAddress::SerializeFrom() error !",
                            std::string("the ") + c.pcPart + " part is marked present with type 0"))
            << rec.Dump();
        // A refused read leaves the target equal to a default address.
        EXPECT_EQ(back.ToString(), TDsVirAddress().ToString());
    }
}
