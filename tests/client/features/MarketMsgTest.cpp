// The market and reward messages to the bit: each kind's layout and round
// trip, truncated bodies, and goods lists whose count the body cannot hold.
#include "features/MarketMsg.h"
#include "features/RewardMsg.h"

#include "Utility/TUtMemoryStream.h"

#include "testkit/FileReports.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Nx::market;
using Nx::reward::REWARDMSG_REWARD;

namespace
{
// One message kind's expectations: the class name and key it must report, a factory for a filled
// instance and one for an empty instance to read into, its exact body bytes, and the bit length
// its write must leave.
struct MarketWireCase
{
    const char* pcName;
    int iKey;
    std::function<TDsMsg*()> make;
    std::function<TDsMsg*()> fresh;
    std::vector<uint8_t> bytes;
    uint32_t uBits;
};

// Each id has four distinct bytes, so the expected bytes show little-endian order: 0x01020304 is
// written 04 03 02 01.
MARKETMSG_GOODS_LIST* TwoGoods()
{
    auto* p = new MARKETMSG_GOODS_LIST();
    p->m_kEntries = {{0x01020304u, 3}, {0xA0B0C0D0u, 1}};
    return p;
}

// Bit lengths follow the field sizes. The goods list is a 32-bit count plus, per entry, a 32-bit
// id and an 8-bit count, so two entries give 32 + 2 × 40 = 112. BUY is 32 + 8 = 40. BUYRESULT is 8
// + 32 + 32 = 72. The reward is 32 + 32 = 64. The request has no body at all.
std::vector<MarketWireCase> MarketWireCases()
{
    return {
        {"MARKETMSG_REQUEST_GOODS_LIST",
         7 * 512 + 2,
         [] { return new MARKETMSG_REQUEST_GOODS_LIST(); },
         [] { return new MARKETMSG_REQUEST_GOODS_LIST(); },
         {},
         0},
        {"MARKETMSG_GOODS_LIST",
         7 * 512 + 3,
         [] { return TwoGoods(); },
         [] { return new MARKETMSG_GOODS_LIST(); },
         {2, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 3, 0xD0, 0xC0, 0xB0, 0xA0, 1},
         112},
        {"MARKETMSG_BUY",
         7 * 512 + 4,
         []
         {
             auto* p = new MARKETMSG_BUY();
             p->m_uGoodsID = 0x01020304u;
             p->m_ucCount = 99;
             return p;
         },
         [] { return new MARKETMSG_BUY(); },
         {0x04, 0x03, 0x02, 0x01, 99},
         40},
        {"MARKETMSG_BUYRESULT",
         7 * 512 + 5,
         []
         {
             auto* p = new MARKETMSG_BUYRESULT();
             p->m_ucResult = 12;
             p->m_uGoodsID = 77;
             p->m_uCount = 0x80000001u;
             return p;
         },
         [] { return new MARKETMSG_BUYRESULT(); },
         {12, 77, 0, 0, 0, 0x01, 0, 0, 0x80},
         72},
        {"REWARDMSG_REWARD",
         8 * 512 + 2,
         []
         {
             auto* p = new REWARDMSG_REWARD();
             p->m_uRewardID = 0xFFFFFFFEu;
             p->m_uValue = 5;
             return p;
         },
         [] { return new REWARDMSG_REWARD(); },
         {0xFE, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0},
         64},
    };
}

std::vector<uint8_t> Written(TDsMsg& msg)
{
    TUtMemoryStream s(64);
    s.SetCheckedMode(true);
    // A failed write is flagged here, but the bytes written so far are still returned.
    EXPECT_TRUE(msg.SerializeTo(s));
    return Bytes(s);
}

// Reads a body of the given bytes (bit length defaults to all of them).
bool ReadBody(TDsMsg& msg, std::vector<uint8_t> bytes, int iBits = -1)
{
    // With the default, 14 bytes give a length of 112 bits.
    const uint32_t uBits = uint32_t(iBits < 0 ? int(bytes.size()) * 8 : iBits);
    // The empty body gets one pad byte so the stream still has a buffer. uBits was taken before
    // the push, so it stays 0 and the pad is never readable.
    if (bytes.empty())
        bytes.push_back(0);
    TUtMemoryStream in(bytes.data(), int32_t(bytes.size()), 0, uBits);
    return msg.SerializeFrom(in);
}

// Produces little-endian bytes, e.g. 3 gives {3, 0, 0, 0}.
std::vector<uint8_t> Le32(uint32_t u)
{
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
} // namespace

TEST(MarketMsg, EveryKindHasItsLayoutAndRoundTrips)
{
    for (const MarketWireCase& c : MarketWireCases())
    {
        SCOPED_TRACE(c.pcName);
        std::unique_ptr<TDsMsg> pSent(c.make());
        EXPECT_STREQ(c.pcName, pSent->GetClassName());
        EXPECT_EQ(c.iKey, pSent->GetKey());
        TUtMemoryStream s(64);
        s.SetCheckedMode(true);
        ASSERT_TRUE(pSent->SerializeTo(s));
        // GetPos counts bits, so it must match the expected length exactly, not a whole number of
        // bytes.
        EXPECT_EQ(int(c.uBits), s.GetPos());
        EXPECT_FALSE(s.GetCheckedMode()) << "bodies are untyped";
        EXPECT_EQ(c.bytes, Bytes(s));
        std::unique_ptr<TDsMsg> pBack(c.fresh());
        // The read is limited to exactly uBits. Writing the result again must reproduce the bytes,
        // which proves every field was read back.
        ASSERT_TRUE(ReadBody(*pBack, c.bytes, int(c.uBits)));
        EXPECT_EQ(c.bytes, Written(*pBack));
    }
}

TEST(MarketMsg, ATruncatedBodyIsRefusedWhole)
{
    for (const MarketWireCase& c : MarketWireCases())
    {
        // The body-less request is skipped; otherwise c.uBits - 1 would wrap to 0xFFFFFFFF.
        if (c.uBits == 0)
            continue;
        SCOPED_TRACE(c.pcName);
        // Lengths of 1, 8 and one bit short each cut a field, so each must fail the whole read.
        for (uint32_t uBits : {1u, 8u, c.uBits - 1})
        {
            std::unique_ptr<TDsMsg> pBack(c.fresh());
            EXPECT_FALSE(ReadBody(*pBack, c.bytes, int(uBits))) << uBits << " bits";
        }
    }
}

TEST(MarketMsg, AGoodsListCountTheBodyCannotHoldIsRefusedAtOnce)
{
    struct Case
    {
        uint32_t uCount;
        const char* pcLine;
    } const cases[] = {
        {0xFFFFFFFFu, "negative goods count -1; the list is dropped"},
        {0x80000000u, "negative goods count -2147483648; the list is dropped"},
        {0x7FFFFFFFu, "goods count 2147483647 is more than the message holds; the list is dropped"},
        {3u, "goods count 3 is more than the message holds; the list is dropped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uCount);
        FileReports reports;
        // The body holds 4 + 2 × 5 = 14 bytes. A count read as signed is either negative
        // (0xFFFFFFFF is -1) or needs more entries than the two present, as 3 and 0x7FFFFFFF do.
        std::vector<uint8_t> body = Le32(c.uCount);
        // Two entries follow whatever the count says.
        for (uint32_t id : {5u, 6u})
        {
            const std::vector<uint8_t> kID = Le32(id);
            body.insert(body.end(), kID.begin(), kID.end());
            body.push_back(1);
        }
        MARKETMSG_GOODS_LIST msg;
        // A stale entry shows that a refused list is emptied and not merely left as it was.
        msg.m_kEntries = {{9, 9}};
        EXPECT_FALSE(ReadBody(msg, body));
        EXPECT_TRUE(msg.m_kEntries.empty()) << "no entry is made";
        EXPECT_TRUE(reports.Has("MARKETMSG_GOODS_LIST::SerializeFrom Error", c.pcLine)) << reports.Dump();
    }
}

TEST(MarketMsg, AnEmptyGoodsListIsAZeroCount)
{
    MARKETMSG_GOODS_LIST msg;
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), Written(msg));
    msg.m_kEntries = {{1, 1}};
    // A zero count clears entries left from before.
    ASSERT_TRUE(ReadBody(msg, {0, 0, 0, 0}));
    EXPECT_TRUE(msg.m_kEntries.empty());
}
