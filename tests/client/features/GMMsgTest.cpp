// The game-master messages to the bit: each one's bytes in the transport's
// typed stream (its fields bare), read back through the factory entries
// the petition system registers; and what a server may send badly in a
// command's answer, refused whole before any line is made.
#include "features/GMMsg.h"

#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtMemoryStream.h"

#include "testkit/KeyedBody.h"
#include "testkit/QuietReports.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Nx::gm;

namespace
{
// Built once on first use and never freed, so every test in the file reads through the same seven
// registered message kinds.
TDsSerializableFactory& GMFactory()
{
    static TDsSerializableFactory* s_pFactory = []
    {
        auto* f = new TDsSerializableFactory();
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SGMMSG_GMCMD_ACK>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SGMMSG_CLIENT_NEW_PETI>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SGMMSG_CLIENT_NEW_PETI_RESULT>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SGMMSG_GB2CT_PETI_RESOLVED>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SGMMSG_GMTOOL_CHAT_TO_USR_RELAY>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SGMMSG_CLIENT_CHAT_TO_GM>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SGMMSG_CLIENT_CHAT_TO_GM_RESULT>);
        return f;
    }();
    return *s_pFactory;
}

// The body is the message's fields alone. piBits receives the write position, which is the body's
// exact bit count; the byte vector rounds it up, for example 169 bits to 22 bytes.
std::vector<uint8_t> GMBody(TDsMsg& msg, int* piBits = nullptr)
{
    TUtMemoryStream s(8192);
    s.SetCheckedMode(true);
    EXPECT_TRUE(msg.SerializeTo(s));
    if (piBits)
        *piBits = s.GetPos();
    return Bytes(s);
}

// A null result must coincide with the error flag, so a read that fails without reporting it, or
// reports while still returning a message, fails the test here.
std::unique_ptr<TDsMsg> GMFromBody(int iKey, const std::vector<uint8_t>& kBody)
{
    dvtest::KeyedBody input(iKey, kBody.data(), kBody.size());
    bool bError = false;
    std::unique_ptr<TDsMsg> p(input.Read(GMFactory(), true, bError));
    EXPECT_EQ(p == nullptr, bError);
    return p;
}

// Two lines and a set flag, so that count, lines and flag all appear in the body the damage cases
// cut into.
SGMMSG_GMCMD_ACK SampleAck()
{
    SGMMSG_GMCMD_ACK k;
    k.m_cResult = 0;
    k.m_uValue = 5;
    k.m_strText = "t";
    k.m_kLines = {GMNoticeLine{"x"}, GMNoticeLine{"y"}};
    k.m_bFlag = true;
    return k;
}
} // namespace

TEST(GMMsg, EachMessageIsItsFieldsAsBareBitsAndReadsBack)
{
    SGMMSG_GMCMD_ACK kAck = SampleAck();
    SGMMSG_CLIENT_NEW_PETI kPetition;
    kPetition.m_cKind = 1;
    kPetition.m_strFirst = "a";
    kPetition.m_strThird = "b";
    SGMMSG_CLIENT_NEW_PETI_RESULT kPetitionResult;
    kPetitionResult.m_cResult = 3;
    SGMMSG_GB2CT_PETI_RESOLVED kResolved;
    kResolved.m_uPetitionID = 0x01020304;
    SGMMSG_GMTOOL_CHAT_TO_USR_RELAY kRelay;
    kRelay.m_strFirst = "a";
    kRelay.m_uFirst = 1;
    kRelay.m_uSecond = 2;
    kRelay.m_uThird = 3;
    SGMMSG_CLIENT_CHAT_TO_GM kChat;
    kChat.m_strText = "hi";
    kChat.m_uValue = 7;
    kChat.m_uPartnerID = 42;
    SGMMSG_CLIENT_CHAT_TO_GM_RESULT kChatResult;
    struct Case
    {
        TDsMsg* pMsg;
        int iID;
        int iBits;
        std::vector<uint8_t> kBytes;
    };
    // Integers go out least significant byte first, so 0x01020304 travels as 04 03 02 01. A text
    // is an 11-bit length that counts the NUL, then padding to the byte, then its bytes and the
    // NUL. "" therefore takes 24 bits: 01 00 and the NUL. A default result travels as 0xFF.
    const Case kCases[] = {
        // i8, u32, "t" (11-bit length 2, padding, 't', NUL), count 2, "x",
        // "y", the flag.
        {&kAck, 4, 8 + 32 + 32 + 32 + 32 + 32 + 1, {0x00, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x74,
                                                    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x78,
                                                    0x00, 0x02, 0x00, 0x79, 0x00, 0x01}},
        // 1, -1, "a", "" (length 1: the NUL), "b".
        {&kPetition,
         11,
         8 + 8 + 32 + 24 + 32,
         {0x01, 0xFF, 0x02, 0x00, 0x61, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x62, 0x00}},
        {&kPetitionResult, 12, 8, {0x03}},
        {&kResolved, 19, 32, {0x04, 0x03, 0x02, 0x01}},
        {&kRelay,
         30,
         32 + 32 + 24 + 32 + 32,
         {0x02, 0x00, 0x61, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03,
          0x00, 0x00, 0x00}},
        {&kChat, 31, 40 + 64, {0x03, 0x00, 0x68, 0x69, 0x00, 0x07, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00}},
        {&kChatResult, 32, 8, {0xFF}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pMsg->GetClassName());
        // All seven kinds share type 112 and differ only by ID.
        EXPECT_EQ(112, c.pMsg->GetType());
        EXPECT_EQ(c.iID, c.pMsg->GetID());
        int iBits = 0;
        const std::vector<uint8_t> kBody = GMBody(*c.pMsg, &iBits);
        EXPECT_EQ(c.iBits, iBits);
        EXPECT_EQ(c.kBytes, kBody);
        // Reading back through the message's key and writing the result again must reproduce the
        // bytes. This checks every field without a comparison per kind.
        std::unique_ptr<TDsMsg> pBack = GMFromBody(c.pMsg->GetKey(), kBody);
        ASSERT_NE(nullptr, pBack);
        EXPECT_EQ(kBody, GMBody(*pBack));
    }
}

TEST(GMMsg, AnAnswerTheServerSizedBadlyIsRefusedBeforeAnyLineIsMade)
{
    dvtest::QuietReports kQuiet;
    // The sample's body is 22 bytes: the count sits at offsets 9 to 12, after the result, the
    // value and the 4-byte "t", and the flag is the last byte.
    const std::vector<uint8_t> kGood = GMBody(*std::make_unique<SGMMSG_GMCMD_ACK>(SampleAck()));
    struct Case
    {
        const char* pcWhat;
        std::function<void(std::vector<uint8_t>&)> fnDamage;
    };
    const Case kCases[] = {
        // The count at bytes 9..12 says 4,294,967,295; two lines follow.
        {"a count beyond the bits",
         [](std::vector<uint8_t>& k) { std::fill(k.begin() + 9, k.begin() + 13, 0xFF); }},
        {"a count one too many", [](std::vector<uint8_t>& k) { k[9] = 3; }},
        {"no flag", [](std::vector<uint8_t>& k) { k.pop_back(); }},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        std::vector<uint8_t> kBody = kGood;
        c.fnDamage(kBody);
        // The factory path must give no message, with the error set, for each kind of damage.
        EXPECT_EQ(nullptr, GMFromBody(SampleAck().GetKey(), kBody));
        // Read by hand: refused, with no more lines made than arrived
        // and the one that failed.
        SGMMSG_GMCMD_ACK kRead;
        // A direct read into an object shows how far parsing got. With a count of 3 and two lines
        // present, at most the two lines and the one that failed may exist.
        TUtMemoryStream s(kBody.data(), int32_t(kBody.size()));
        EXPECT_FALSE(kRead.SerializeFrom(s));
        EXPECT_LE(kRead.m_kLines.size(), 3u);
    }
    // A line whose length reads 1,025 (1,024 bytes and the NUL present) is
    // more than any writer sends: the answer is dropped; 1,024 is read.
    for (int iLength : {1024, 1025})
    {
        SCOPED_TRACE(iLength);
        TUtMemoryStream w(4096);
        w.SetCheckedMode(false);
        w.WriteInt(0, 8);
        w.WriteInt(5, 32);
        w.WriteInt(1, 11); // "": the NUL alone
        w.AlignToByte();
        w.WriteInt(0, 8);
        w.WriteInt(1, 32);
        // The length counts the NUL, so 1024 means 1023 'a' bytes and the NUL. That is accepted,
        // while 1025 is one past the largest length any writer sends.
        w.WriteInt(iLength, 11);
        w.AlignToByte();
        for (int i = 0; i < iLength - 1; ++i)
            w.WriteInt('a', 8);
        w.WriteInt(0, 8);
        w.WriteBool(true);
        const std::vector<uint8_t> kLong = Bytes(w);
        std::unique_ptr<TDsMsg> p = GMFromBody(SampleAck().GetKey(), kLong);
        EXPECT_EQ(iLength == 1024, p != nullptr);
        if (p)
        {
            EXPECT_EQ(std::string(1023, 'a'), static_cast<SGMMSG_GMCMD_ACK&>(*p).m_kLines.at(0).sText);
        }
    }
    // A count of 4,294,967,295 against a 22-byte body must be refused before a single line is
    // made, not merely after a few.
    SGMMSG_GMCMD_ACK kHuge;
    std::vector<uint8_t> kBody = kGood;
    std::fill(kBody.begin() + 9, kBody.begin() + 13, 0xFF);
    TUtMemoryStream s(kBody.data(), int32_t(kBody.size()));
    EXPECT_FALSE(kHuge.SerializeFrom(s));
    EXPECT_TRUE(kHuge.m_kLines.empty());
}
