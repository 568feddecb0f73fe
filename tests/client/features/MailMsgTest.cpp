// The mail messages to the bit: golden bytes of the short kinds, every
// field's tag, bit count and end mark walked for each kind, the record's
// fifteen wire members, list counts of 0, below 0 and beyond the bits sent,
// and the longest text a reader takes.
#include "features/MailMsg.h"

#include "Utility/TUtMemoryStream.h"

#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Nx::mail;

namespace
{
// Serializes the message into a fresh 8192-byte stream and returns what was written. A failed
// SerializeTo is recorded as a test failure, but the bytes written so far are still returned.
std::vector<uint8_t> MailBody(TDsMsg& msg)
{
    TUtMemoryStream s(8192);
    EXPECT_TRUE(msg.SerializeTo(s));
    // The body leaves the stream as the transport keeps it: untyped.
    EXPECT_FALSE(s.GetCheckedMode());
    return Bytes(s);
}

// Builds typed bodies bit by bit (least significant bit first), the way a
// server or a forger would: integers and booleans with tag 0, strings with
// tag 3 and their length field free to lie.
class TypedBits
{
public:
    // One integer field is 3 tag bits (0), 7 bits holding the width, the value in that width, and
    // the 3-bit end mark 6. For example, Int(1, 8) takes 3+7+8+3 = 21 bits. A negative value is
    // written as the low uBits bits of its two's complement, so -1 in 32 bits is 32 ones.
    TypedBits& Int(int64_t iValue, uint32_t uBits)
    {
        Put(0, 3);
        Put(uBits, 7);
        Put(uint64_t(iValue), uBits);
        Put(6, 3);
        return *this;
    }
    // A boolean is a one-bit integer field.
    TypedBits& Bool(bool b) { return Int(b ? 1 : 0, 1); }
    // uLength 0 takes the text's own length plus its NUL.
    TypedBits& Str(const std::string& s, uint32_t uLength = 0)
    {
        Put(3, 3);
        // The 11-bit length counts the NUL, so "ann" gets 4. A nonzero uLength replaces that count
        // but not the bytes written after it, which is how a forged length is made.
        Put(uLength ? uLength : uint32_t(s.size() + 1), 11);
        // Text starts on a byte boundary. For a string field that opens at bit 0, the 14 bits of
        // tag and length move the cursor to 14, and this step rounds it to 16. TypedWalk rounds
        // the same way when reading.
        m_uBits = (m_uBits + 7) / 8 * 8;
        for (char c : s)
            Put(uint8_t(c), 8);
        Put(0, 8);
        Put(6, 3);
        return *this;
    }
    // A record with the id and a text; the other fields empty.
    TypedBits& Record(int32_t iMailID, const std::string& sText = "")
    {
        // Seven integers, then eight text and boolean fields, in the order kFullMailFields lists
        // them. The mail type is 3, the id comes second, and the other five integers are zero.
        Int(3, 8).Int(iMailID, 32).Int(0, 32).Int(0, 32).Int(0, 32).Int(0, 32).Int(0, 32);
        Str("").Str("").Str("").Str(sText).Bool(false).Str("").Bool(false).Str("");
        return *this;
    }
    // Zero-filled output that grows one byte at a time; the last byte may be only partly used.
    std::vector<uint8_t> bytes;

private:
    // Writes the low uBits bits of uValue at the cursor, least significant first, and appends a
    // zero byte whenever the cursor enters a new one. Only 1 bits are OR-ed in, which is why new
    // bytes must start at zero.
    void Put(uint64_t uValue, uint32_t uBits)
    {
        for (uint32_t i = 0; i < uBits; ++i, ++m_uBits)
        {
            if (m_uBits / 8 >= bytes.size())
                bytes.push_back(0);
            if ((uValue >> i) & 1)
                bytes[m_uBits / 8] |= uint8_t(1u << (m_uBits % 8));
        }
    }
    // Bit cursor shared by Put and the byte alignment in Str.
    uint32_t m_uBits = 0;
};

// Reads every typed field of a body as "i<bits>:<value>" or "s:<text>",
// failing on a wrong tag, count or end mark.
class TypedWalk
{
public:
    explicit TypedWalk(const std::vector<uint8_t>& kBytes) : m_kBytes(kBytes) {}
    // Each pass reads one field and then checks its end mark. The loop stops once fewer than 8
    // bits remain, so the zero padding in a partly used last byte is not taken as a field.
    std::vector<std::string> Fields()
    {
        std::vector<std::string> k;
        while (m_uBits + 8 <= m_kBytes.size() * 8)
        {
            const uint32_t uTag = uint32_t(Get(3));
            if (uTag == 0)
            {
                const uint32_t uCount = uint32_t(Get(7));
                int64_t iValue = int64_t(Get(uCount));
                // Only 32-bit values are sign-extended, so a default id prints as "i32:-1". Other
                // widths print unsigned.
                if (uCount == 32)
                    iValue = int32_t(uint32_t(iValue));
                k.push_back("i" + std::to_string(uCount) + ":" + std::to_string(iValue));
            }
            else if (uTag == 3)
            {
                const uint32_t uLength = uint32_t(Get(11));
                // Aligns to the byte exactly as TypedBits::Str does before the text.
                m_uBits = (m_uBits + 7) / 8 * 8;
                std::string s;
                // Reads length minus one characters and then expects the NUL. A length of 0 or 1
                // reads no characters but still reads one byte for the NUL.
                for (uint32_t i = 0; i + 1 < uLength; ++i)
                    s += char(Get(8));
                EXPECT_EQ(Get(8), 0u) << "string without its NUL";
                k.push_back("s:" + s);
            }
            else
            {
                // An unknown tag ends the walk, because the field's size cannot be known.
                ADD_FAILURE() << "tag " << uTag;
                return k;
            }
            // k.back() always exists here, because both known tags pushed an entry.
            EXPECT_EQ(Get(3), 6u) << "end mark after " << k.back();
        }
        return k;
    }

private:
    // Bits past the end read as zero instead of failing, so a short body shows up as a wrong end
    // mark or a missing NUL.
    uint64_t Get(uint32_t uBits)
    {
        uint64_t u = 0;
        for (uint32_t i = 0; i < uBits; ++i, ++m_uBits)
            if (m_uBits / 8 < m_kBytes.size() && (m_kBytes[m_uBits / 8] >> (m_uBits % 8)) & 1)
                u |= uint64_t(1) << i;
        return u;
    }
    // Held by reference: the vector must outlive the walker.
    const std::vector<uint8_t>& m_kBytes;
    uint32_t m_uBits = 0;
};

// Every wire member gets a distinct nonzero value, so a swapped or dropped field shows in the
// walk. m_iDaysLeft is set too, but it has no entry in kFullMailFields.
CMailDetails FullMail()
{
    CMailDetails k;
    k.m_cMailType = 4;
    k.m_iMailID = 77;
    k.m_iSenderID = 5;
    k.m_iThirdID = 9;
    k.m_strSenderName = "ann";
    k.m_strReceiverName = "bob";
    k.m_strSubject = "hi";
    k.m_strSendTime = "2026-12-1 8:30:0";
    k.m_strReadTime = "2026-12-2 9:0:0";
    k.m_bRead = true;
    k.m_bSecondFlag = true;
    k.m_iDaysLeft = 12;
    k.m_iItemID = 1001;
    k.m_iItemCount = 2;
    k.m_iMoney = 100;
    k.m_strText = "text";
    return k;
}

// The full mail's fields in wire order.
const std::vector<std::string> kFullMailFields = {
    "i8:4",  "i32:77", "i32:5",  "i32:9", "i32:1001",           "i32:2", "i32:100",          "s:ann",
    "s:bob", "s:hi",   "s:text", "i1:1",  "s:2026-12-1 8:30:0", "i1:1",  "s:2026-12-2 9:0:0"};

// Appends kMore to a copy of k, so the shared expected lists are left unchanged.
std::vector<std::string> Then(std::vector<std::string> k, const std::vector<std::string>& kMore)
{
    k.insert(k.end(), kMore.begin(), kMore.end());
    return k;
}

// kBytes is taken by value, so the stream's buffer lives for the whole read. The message is
// returned even when SerializeFrom fails, so tests can check that a refused body left nothing
// behind. bOk holds SerializeFrom's result.
template <class Msg> std::unique_ptr<Msg> ReadBody(std::vector<uint8_t> kBytes, bool& bOk)
{
    std::unique_ptr<Msg> p(new Msg());
    TUtMemoryStream s(kBytes.data(), int32_t(kBytes.size()));
    bOk = p->SerializeFrom(s);
    EXPECT_FALSE(s.GetCheckedMode());
    return p;
}
} // namespace

// The bytes are compared as opaque golden values. A change to any field's width, order or default
// value breaks them.
TEST(MailMsgTest, ShortKindsMatchTheirGoldenBytes)
{
    CCmMailSysMsg_ReadMail kRead;
    kRead.m_iPlayerID = 7;
    kRead.m_iMailID = 42;
    CCmMailSysMsg_RequestUnreadMailNum kNoPlayer;
    CCmCtMailSysMsg_DeleteMailResult kDeleted;
    kDeleted.m_iMailID = 42;
    kDeleted.m_cResult = 1;
    // Only the result travels, whatever record the message holds.
    CCmCtMailSysMsg_SendMailResult kSent;
    kSent.m_cResult = 1;
    kSent.m_kMail = FullMail();
    struct
    {
        TDsMsg* pMsg;
        std::vector<uint8_t> kGolden;
    } kCases[] = {
        {&kRead, {0x00, 0x1D, 0x00, 0x00, 0x00, 0x18, 0x20, 0x15, 0x00, 0x00, 0x00, 0x03}},
        {&kNoPlayer, {0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0x1B}},
        {&kDeleted, {0x00, 0xA9, 0x00, 0x00, 0x00, 0x18, 0x88, 0x00, 0x03}},
        {&kSent, {0x40, 0x04, 0x18}},
    };
    for (auto& c : kCases)
    {
        // Every mail message shares this type and is told apart by GetID, which the next test
        // checks.
        EXPECT_EQ(c.pMsg->GetType(), 108) << c.pMsg->GetClassName();
        EXPECT_EQ(MailBody(*c.pMsg), c.kGolden) << c.pMsg->GetClassName();
    }
}

// Each case gives a factory, the expected message id, and the walked fields. Default-built
// requests carry -1 for their player and mail ids. Each list is preceded by its 32-bit count.
TEST(MailMsgTest, EveryKindWalksItsFieldsInWireOrder)
{
    struct Case
    {
        std::function<TDsMsg*()> make;
        int iID;
        std::vector<std::string> kFields;
    };
    const std::vector<Case> kCases = {
        {[] { return new CCmMailSysMsg_RequestUnreadMailNum(); }, 2, {"i32:-1"}},
        {[] { return new CCmMailSysMsg_OpenMailBox(); }, 3, {"i32:-1"}},
        {[]
         {
             auto* p = new CCmMailSysMsg_SendMail();
             p->m_iPlayerID = 5;
             p->m_kMail = FullMail();
             return p;
         },
         4, Then({"i32:5"}, kFullMailFields)},
        {[] { return new CCmMailSysMsg_ReadMail(); }, 5, {"i32:-1", "i32:-1"}},
        {[] { return new CCmMailSysMsg_DeleteMail(); }, 6, {"i32:-1", "i32:-1"}},
        {[] { return new CCmMailSysMsg_GainAttachedPackage(); }, 7, {"i32:-1", "i32:-1"}},
        {[]
         {
             auto* p = new CCmCtMailSysMsg_RequestUnreadMailNumResult();
             p->m_iUnreadNum = 3;
             return p;
         },
         17,
         {"i32:3"}},
        {[]
         {
             auto* p = new CCmCtMailSysMsg_OpenMailBoxResult();
             p->m_cResult = 1;
             p->m_kMails.push_back(FullMail());
             return p;
         },
         18, Then({"i8:1", "i32:1"}, kFullMailFields)},
        {[] { return new CCmCtMailSysMsg_SendMailResult(); }, 19, {"i8:0"}},
        {[]
         {
             auto* p = new CCmCtMailSysMsg_ReadMailResult();
             p->m_cResult = 1;
             p->m_kMail = FullMail();
             return p;
         },
         20, Then({"i8:1"}, kFullMailFields)},
        {[] { return new CCmCtMailSysMsg_DeleteMailResult(); }, 21, {"i32:-1", "i8:0"}},
        {[]
         {
             auto* p = new CCmCtMailSysMsg_GainAttachedPackageResult();
             p->m_iMailID = 8;
             p->m_cResult = 1;
             return p;
         },
         22,
         {"i32:8", "i8:1"}},
        {[]
         {
             auto* p = new CCmCtMailSysMsg_RecvedNewMail();
             p->m_kMails.push_back(FullMail());
             p->m_kMails.push_back(FullMail());
             return p;
         },
         23, Then(Then({"i32:2"}, kFullMailFields), kFullMailFields)},
    };
    for (const Case& c : kCases)
    {
        // The factory returns a raw new object, which is owned here.
        std::unique_ptr<TDsMsg> p(c.make());
        EXPECT_EQ(p->GetID(), c.iID) << p->GetClassName();
        const std::vector<uint8_t> kBytes = MailBody(*p);
        EXPECT_EQ(TypedWalk(kBytes).Fields(), c.kFields) << p->GetClassName();
    }
}

// Packs and unpacks one record in checked mode on both sides. The target's m_iDaysLeft of 3 is
// unchanged afterwards, which shows that days left is not carried on the wire.
TEST(MailMsgTest, RecordKeepsItsWireMembersAndTheTargetsDaysLeft)
{
    const CMailDetails kSource = FullMail();
    TUtMemoryStream s(4096);
    s.SetCheckedMode(true);
    ASSERT_TRUE(kSource.Pack(s));
    // The reader gets exactly the byte count written, so an unpack that reads too much fails.
    TUtMemoryStream in(s.GetBuffer(), int32_t(s.GetByteSize()));
    in.SetCheckedMode(true);
    CMailDetails kTarget;
    kTarget.m_iDaysLeft = 3;
    ASSERT_TRUE(kTarget.Unpack(in));
    EXPECT_EQ(kTarget.m_cMailType, 4);
    EXPECT_EQ(kTarget.m_iMailID, 77);
    EXPECT_EQ(kTarget.m_iSenderID, 5);
    EXPECT_EQ(kTarget.m_iThirdID, 9);
    EXPECT_EQ(kTarget.m_strSenderName, "ann");
    EXPECT_EQ(kTarget.m_strReceiverName, "bob");
    EXPECT_EQ(kTarget.m_strSubject, "hi");
    EXPECT_EQ(kTarget.m_strSendTime, "2026-12-1 8:30:0");
    EXPECT_EQ(kTarget.m_strReadTime, "2026-12-2 9:0:0");
    EXPECT_TRUE(kTarget.m_bRead);
    EXPECT_TRUE(kTarget.m_bSecondFlag);
    EXPECT_EQ(kTarget.m_iItemID, 1001);
    EXPECT_EQ(kTarget.m_iItemCount, 2);
    EXPECT_EQ(kTarget.m_iMoney, 100);
    EXPECT_EQ(kTarget.m_strText, "text");
    EXPECT_EQ(kTarget.m_iDaysLeft, 3);
    // A fresh record: plain, zero and empty.
    const CMailDetails kFresh;
    EXPECT_EQ(kFresh.m_cMailType, 3);
    EXPECT_EQ(kFresh.m_iMailID, 0);
    EXPECT_FALSE(kFresh.m_bRead);
}

// Counts as the server sends them: none, below none, and far beyond the two
// records that follow. Both lists; a refusal makes no record at all.
TEST(MailMsgTest, ListCountsReadNoneOrRefuseBeforeAnyRecord)
{
    // iPresent is how many records actually follow the count. uRecords is how many the reader must
    // keep when it accepts.
    struct Case
    {
        int64_t iCount;
        int iPresent;
        bool bAccepted;
        size_t uRecords;
    } kCases[] = {
        {0, 0, true, 0}, {-1, 0, true, 0},          {-2147483647 - 1, 1, true, 0},
        {2, 2, true, 2}, {2147483647, 2, false, 0}, {3, 2, false, 0},
    };
    for (const Case& c : kCases)
    {
        TypedBits kOpen;
        // The open result has an 8-bit result before its count; the new-mail message has only the
        // count.
        kOpen.Int(1, 8).Int(c.iCount, 32);
        TypedBits kNew;
        kNew.Int(c.iCount, 32);
        // A count below zero is accepted as an empty list even when a record follows, as the
        // minimum-int case with one record present shows. A count above the records present,
        // whether 3 or the maximum int, is refused.
        for (int i = 0; i < c.iPresent; ++i)
        {
            kOpen.Record(10 + i);
            kNew.Record(10 + i);
        }
        bool bOk = false;
        auto pOpen = ReadBody<CCmCtMailSysMsg_OpenMailBoxResult>(kOpen.bytes, bOk);
        EXPECT_EQ(bOk, c.bAccepted) << "open, count " << c.iCount;
        if (c.bAccepted)
        {
            EXPECT_EQ(pOpen->m_kMails.size(), c.uRecords) << "open, count " << c.iCount;
        }
        else
        {
            EXPECT_TRUE(pOpen->m_kMails.empty()) << "open, count " << c.iCount;
        }
        auto pNew = ReadBody<CCmCtMailSysMsg_RecvedNewMail>(kNew.bytes, bOk);
        EXPECT_EQ(bOk, c.bAccepted) << "new, count " << c.iCount;
        // On refusal only bOk is checked for the new-mail list in this loop. The block below
        // checks that it stays empty.
        if (c.bAccepted)
        {
            EXPECT_EQ(pNew->m_kMails.size(), c.uRecords) << "new, count " << c.iCount;
        }
    }
    // The hostile count is refused before the first record is made.
    TypedBits kHuge;
    // The huge count is followed by two well-formed records, so the refusal cannot be blamed on
    // missing bytes.
    kHuge.Int(2147483647, 32).Record(10).Record(11);
    bool bOk = true;
    auto p = ReadBody<CCmCtMailSysMsg_RecvedNewMail>(kHuge.bytes, bOk);
    EXPECT_FALSE(bOk);
    EXPECT_TRUE(p->m_kMails.empty());
}

TEST(MailMsgTest, ReadResultTakesTextsUpToTheLongestWritten)
{
    // 1023 characters plus the NUL make a length field of 1024, which is accepted.
    const std::string sLongest(1023, 'x');
    TypedBits kWhole;
    kWhole.Int(1, 8).Record(5, sLongest);
    bool bOk = false;
    auto p = ReadBody<CCmCtMailSysMsg_ReadMailResult>(kWhole.bytes, bOk);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(p->m_kMail.m_strText, sLongest);

    // A length field of 1,025 with all its bytes present is refused.
    TypedBits kForged;
    // The same record as TypedBits::Record, written out field by field so that the text field
    // alone can carry a forged length.
    kForged.Int(1, 8).Int(3, 8).Int(5, 32).Int(0, 32).Int(0, 32).Int(0, 32).Int(0, 32).Int(0, 32);
    // 1024 characters plus the NUL fill the claimed 1025 bytes exactly, so the refusal comes from
    // the length limit alone.
    kForged.Str("").Str("").Str("").Str(std::string(1024, 'x'), 1025).Bool(false).Str("").Bool(false).Str("");
    p = ReadBody<CCmCtMailSysMsg_ReadMailResult>(kForged.bytes, bOk);
    EXPECT_FALSE(bOk);
    EXPECT_TRUE(p->m_kMail.m_strText.empty());

    // A body cut anywhere is refused.
    TypedBits kFull;
    kFull.Int(1, 8).Record(5, "hello");
    // Cuts after the first byte, at the middle, and one byte short of the end.
    for (size_t uCut : {size_t(1), kFull.bytes.size() / 2, kFull.bytes.size() - 1})
    {
        // The cast to long is for iterator arithmetic on the size_t cut.
        std::vector<uint8_t> kShort(kFull.bytes.begin(), kFull.bytes.begin() + long(uCut));
        ReadBody<CCmCtMailSysMsg_ReadMailResult>(kShort, bOk);
        EXPECT_FALSE(bOk) << "cut at " << uCut;
    }
}
