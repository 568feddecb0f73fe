// The shared field-list base: what its rules change on the wire, how lists
// and records travel, and what a refused read leaves behind.
#include "Distributed/TDsFields.h"

#include "Utility/TUtContainer.h"
#include "Utility/TUtMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Plain rules with masking and write-all chosen per instance; PLAIN true makes a write switch the
// stream's typed mode off, as the last test shows.
template <bool bMask, bool bWriteAll> struct FieldListRules
{
    static constexpr bool PLAIN = true;
    static constexpr bool MASK_NARROW = bMask;
    static constexpr bool WRITE_ALL = bWriteAll;
};

// PLAIN false: a write under these rules leaves typed mode on.
struct FieldListTypedRules
{
    static constexpr bool PLAIN = false;
    static constexpr bool MASK_NARROW = true;
    static constexpr bool WRITE_ALL = false;
};

// Each element of a record list goes through this Fields, a 32-bit key then the name.
struct FieldListRecord
{
    int32_t m_iKey = 0;
    std::string m_sName;
    template <class Io> bool Fields(Io& io) { return io(m_iKey, 32) && io(m_sName); }
};

// The order of the io calls in Fields is the wire order for both writing and reading.
template <class Rules> class FieldListProbe : public TDsFieldMsgT<FieldListProbe<Rules>, Rules>
{
public:
    int GetID() const override { return 1; }
    template <class Io> bool Fields(Io& io)
    {
        // Each list has an 8-bit count, and the shorts take 16 bits each.
        return io(m_cSmall, 8) && io(m_iWide, 32) && io(m_bFlag) && io(m_llTime, 64) && io(m_sText) &&
               io.List(m_kShorts, 8, 16) && io.List(m_kRecords, 8, 32 + 11 + 8);
    }

    int8_t m_cSmall = 0;
    int32_t m_iWide = 0;
    bool m_bFlag = false;
    int64_t m_llTime = 0;
    TUtString m_sText;
    TUtSafeList<uint16_t> m_kShorts;
    TUtSTLPtrList<FieldListRecord> m_kRecords;
};

// Masks narrow fields and stops at the first refused field.
typedef FieldListProbe<FieldListRules<true, false>> FieldListStopping;
// Writes values unmasked and carries on past a refused field.
typedef FieldListProbe<FieldListRules<false, true>> FieldListWritingAll;

// Copies GetByteSize bytes so two streams can be compared as vectors.
std::vector<uint8_t> FieldListBytes(const TUtMemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetByteSize());
}
} // namespace

TEST(FieldList, ARefusedFieldStopsTheWriteOrNotAsTheRulesSay)
{
    // 32 bits: the byte fits, the 32-bit field does not, the flag would.
    for (bool bWriteAll : {false, true})
    {
        SCOPED_TRACE(bWriteAll ? "writes all" : "stops");
        TUtMemoryStream s(4);
        bool bOk = false;
        if (bWriteAll)
        {
            FieldListWritingAll msg;
            msg.m_bFlag = true;
            bOk = msg.SerializeTo(s);
        }
        else
        {
            FieldListStopping msg;
            msg.m_bFlag = true;
            bOk = msg.SerializeTo(s);
        }
        // Both writers report the failure; only what reaches the stream differs.
        EXPECT_FALSE(bOk);
        // The 32-bit field at bit 8 was refused whole; only the writer
        // that goes on puts the flag right after the byte.
        EXPECT_EQ(bWriteAll, bool(s.GetBuffer()[1] & 1));
        if (!bWriteAll)
        {
            // The stopping writer stays at bit 8, just after the byte.
            EXPECT_EQ(8, s.GetPos());
        }
    }
}

TEST(FieldList, NarrowFieldsTakeTheLowBitsOnlyUnderMaskingRules)
{
    TUtMemoryStream masked(64);
    FieldListStopping msg;
    msg.m_cSmall = -1;
    ASSERT_TRUE(msg.SerializeTo(masked));
    // Masked, -1 goes out as its low 8 bits, 0xFF.
    EXPECT_EQ(0xFF, FieldListBytes(masked)[0]);

    // Unmasked, the field goes to the stream as it is: the result and bits
    // are the stream's own for that value.
    TUtMemoryStream direct(64);
    const bool bDirect = direct.WriteInt(-1, 8);
    TUtMemoryStream unmasked(64);
    TDsFieldWriter<FieldListRules<false, false>> io(unmasked);
    int iValue = -1;
    // The writer's result, position and bytes must equal a direct WriteInt(-1, 8).
    EXPECT_EQ(bDirect, io(iValue, 8));
    EXPECT_EQ(direct.GetPos(), unmasked.GetPos());
    EXPECT_EQ(FieldListBytes(direct), FieldListBytes(unmasked));
}

TEST(FieldList, EveryKindOfFieldComesBackAsItWent)
{
    FieldListStopping out;
    out.m_cSmall = -5;
    out.m_iWide = -123456;
    out.m_bFlag = true;
    out.m_llTime = 0x123456789ALL;
    out.m_sText = "text";
    out.m_kShorts.PushBack(7);
    out.m_kShorts.PushBack(0xFFFF);
    auto* pRecord = new FieldListRecord();
    pRecord->m_iKey = 42;
    pRecord->m_sName = "name";
    out.m_kRecords.PushBack(pRecord);
    TUtMemoryStream s(256);
    ASSERT_TRUE(out.SerializeTo(s));
    // The total written, so the read can be checked to take exactly as many bits.
    const uint32_t uBits = s.GetBitSize();

    FieldListStopping in;
    in.m_kShorts.PushBack(99); // a read replaces what the list held
    s.SetBitPos(0);
    ASSERT_TRUE(in.SerializeFrom(s));
    EXPECT_EQ(uBits, uint32_t(s.GetPos()));
    EXPECT_EQ(-5, in.m_cSmall);
    EXPECT_EQ(-123456, in.m_iWide);
    EXPECT_TRUE(in.m_bFlag);
    EXPECT_EQ(0x123456789ALL, in.m_llTime);
    EXPECT_STREQ("text", in.m_sText.GetBuffer());
    std::vector<uint16_t> kShorts;
    // Each hands the elements over in order; returning true goes on to the next.
    TDsFieldList<TUtSafeList<uint16_t>>::Each(in.m_kShorts,
                                              [&](uint16_t w)
                                              {
                                                  kShorts.push_back(w);
                                                  return true;
                                              });
    EXPECT_EQ((std::vector<uint16_t>{7, 0xFFFF}), kShorts);
    ASSERT_EQ(1, in.m_kRecords.Count());
    FieldListRecord* pIn = in.m_kRecords.GetFirst();
    EXPECT_EQ(42, pIn->m_iKey);
    EXPECT_EQ("name", pIn->m_sName);
}

TEST(FieldList, ACountTheBodyCannotHoldIsRefusedBeforeAnyElement)
{
    // The fixed fields, then a count of 200 shorts with nothing after it.
    FieldListStopping out;
    TUtMemoryStream s(64);
    ASSERT_TRUE(out.SerializeTo(s));
    // Both lists are empty, so the last 16 bits are their two 8-bit counts, and the shorts' count
    // starts 16 bits before the end.
    const uint32_t uCountAt = s.GetBitSize() - 16;
    s.SetBitPos(uCountAt);
    // 200 shorts at 16 bits each need 3200 bits the stream does not have.
    ASSERT_TRUE(s.WriteInt(200, 8));
    s.SetBitPos(0);
    FieldListStopping in;
    in.m_kShorts.PushBack(1);
    EXPECT_FALSE(in.SerializeFrom(s));
    // The refused list is emptied, not left holding 1, and the record list is never reached.
    EXPECT_EQ(0, in.m_kShorts.Count());
    EXPECT_EQ(0, in.m_kRecords.Count());
}

TEST(FieldList, AFieldThatCannotBeReadKeepsItsValue)
{
    uint8_t abBytes[2] = {0xAB, 0xCD};
    // A stream over 2 bytes limited to 16 bits.
    TUtMemoryStream s(abBytes, 2, 0, 16);
    TDsFieldReader<FieldListRules<true, false>> io(s);
    int32_t iWide = 77;
    // 32 bits are asked for and 16 remain, so the read fails and the field keeps 77.
    EXPECT_FALSE(io(iWide, 32));
    EXPECT_EQ(77, iWide);
}

TEST(FieldList, OnlyPlainRulesSwitchTheTypedModeOff)
{
    TUtMemoryStream plain(256);
    plain.SetCheckedMode(true);
    FieldListStopping msg;
    ASSERT_TRUE(msg.SerializeTo(plain));
    // The plain rules leave typed mode off even though it was on before the write.
    EXPECT_FALSE(plain.GetCheckedMode());

    TUtMemoryStream typed(256);
    typed.SetCheckedMode(true);
    FieldListProbe<FieldListTypedRules> kTyped;
    EXPECT_TRUE(kTyped.SerializeTo(typed));
    // The typed rules leave it as it was, on.
    EXPECT_TRUE(typed.GetCheckedMode());
}
