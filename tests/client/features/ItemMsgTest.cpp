// The sixteen item messages to the bit: every kind written and read back
// with its bit total, golden streams whose ignored fields are not zero,
// texts and defaults, the lists' ownership and copies, and the peer's
// malformed bodies (counts the body cannot hold, long texts, truncation).
#include "features/ItemMsg.h"

#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtMemoryStream.h"

#include "testkit/FileReports.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Nx::item;

// A namespace of its own: its helpers share their names with other message
// tests' in the unity build.
namespace item_msg_test
{
namespace
{
// Copies the list's values in iteration order, so two lists compare equal only when they hold the
// same values in the same order.
std::vector<uint16_t> Values(TUtSafeList<uint16_t>& kList)
{
    std::vector<uint16_t> out;
    TUtSafePtrListIterator<uint16_t, TUtSafeList<uint16_t>> walk(&kList);
    for (uint16_t* p = walk.First(); p; p = walk.Next())
        out.push_back(*p);
    return out;
}

// Fills each field that travels, with Value5's high bit set and Text3 empty. Detail is left at its
// default, and SameRecord compares only whether it is null.
ItemData Record(uint32_t uTID, uint16_t wSlot)
{
    ItemData item;
    item.TID = uTID;
    item.Count = 3;
    item.Value1 = 0x21;
    item.Text2 = "two";
    item.Text3 = "";
    item.Value5 = 0xCAFEF00D;
    item.Slot = wSlot;
    return item;
}

// Fields of two records that travel.
bool SameRecord(const ItemData& a, const ItemData& b)
{
    return a.TID == b.TID && a.Count == b.Count && a.Value1 == b.Value1 && a.Text2 == b.Text2 &&
           a.Text3 == b.Text3 && a.Value5 == b.Value5 && a.Slot == b.Slot &&
           (a.Detail == nullptr) == (b.Detail == nullptr);
}

// An iBits of -1 marks a case whose total depends on text alignment; the round-trip test computes
// it with RecordBits.
struct Case
{
    const char* pcName;
    int iID;
    int iBits;
    std::function<TDsMsg*()> make;  // a message with non-default fields
    std::function<TDsMsg*()> fresh; // a default one to read into
    std::function<bool(TDsMsg&, TDsMsg&)> same;
};

template <class Msg> std::function<TDsMsg*()> Fresh()
{
    return [] { return new Msg(); };
}

template <class Msg> bool SameResult(TDsMsg& a, TDsMsg& b)
{
    auto& x = static_cast<Msg&>(a);
    auto& y = static_cast<Msg&>(b);
    return x.m_cResult == y.m_cResult && x.m_btBagIndex == y.m_btBagIndex &&
           x.m_wSlotIndex == y.m_wSlotIndex && x.m_dwItemTID == y.m_dwItemTID;
}

// The extreme values catch a field written at the wrong width or sign. A result takes 8 + 8 + 16 +
// 32 = 64 bits.
template <class Msg> TDsMsg* MakeResult()
{
    auto* p = new Msg();
    p->m_cResult = -5;
    p->m_btBagIndex = 0xAB;
    p->m_wSlotIndex = 0xFFFF;
    p->m_dwItemTID = 0xFEDCBA98;
    return p;
}

// 8 + 16 = 24 bits. The slot's high bit is set, so a 15-bit or signed read would change it.
template <class Msg> TDsMsg* MakeSlot()
{
    auto* p = new Msg();
    p->m_btBagIndex = 0xC3;
    p->m_wSlotIndex = 0x8001;
    return p;
}

template <class Msg> bool SameSlot(TDsMsg& a, TDsMsg& b)
{
    auto& x = static_cast<Msg&>(a);
    auto& y = static_cast<Msg&>(b);
    return x.m_btBagIndex == y.m_btBagIndex && x.m_wSlotIndex == y.m_wSlotIndex;
}

std::vector<Case> Cases()
{
    std::vector<Case> kCases;
    // The count is 8 bits and each size 16, which gives 8 for the empty list and 8 + 2 × 16 = 40
    // for two.
    kCases.push_back({"SITEMMSG_PACKAGESIZELIST empty", 1, 8, Fresh<SITEMMSG_PACKAGESIZELIST>(),
                      Fresh<SITEMMSG_PACKAGESIZELIST>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          return Values(static_cast<SITEMMSG_PACKAGESIZELIST&>(a).m_kSizes) ==
                                 Values(static_cast<SITEMMSG_PACKAGESIZELIST&>(b).m_kSizes);
                      }});
    kCases.push_back({"SITEMMSG_PACKAGESIZELIST of two", 1, 8 + 32,
                      []
                      {
                          auto* p = new SITEMMSG_PACKAGESIZELIST();
                          p->m_kSizes.PushBack(64);
                          p->m_kSizes.PushBack(0xFFFF);
                          return p;
                      },
                      Fresh<SITEMMSG_PACKAGESIZELIST>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          return Values(static_cast<SITEMMSG_PACKAGESIZELIST&>(a).m_kSizes) ==
                                 Values(static_cast<SITEMMSG_PACKAGESIZELIST&>(b).m_kSizes);
                      }});
    auto sameList = [](TDsMsg& a, TDsMsg& b)
    {
        auto& x = static_cast<SITEMMSG_ITEMLIST&>(a);
        auto& y = static_cast<SITEMMSG_ITEMLIST&>(b);
        if (x.m_btBagIndex != y.m_btBagIndex || x.m_wChunkIndex != y.m_wChunkIndex ||
            x.m_wSecond != y.m_wSecond || x.m_kItems.Count() != y.m_kItems.Count())
            return false;
        ItemData* p = x.m_kItems.GetFirst();
        for (ItemData* q = y.m_kItems.GetFirst(); p && q; p = x.m_kItems.GetNext(), q = y.m_kItems.GetNext())
            if (!SameRecord(*p, *q))
                return false;
        return true;
    };
    // Bag 8, chunk index 16, the second value 16 and the 8-bit count come to 48 bits before any
    // record.
    kCases.push_back({"SITEMMSG_ITEMLIST empty", 2, 48,
                      []
                      {
                          auto* p = new SITEMMSG_ITEMLIST();
                          p->m_btBagIndex = 1;
                          p->m_wChunkIndex = 0x0102;
                          p->m_wSecond = 0x0304;
                          return p;
                      },
                      Fresh<SITEMMSG_ITEMLIST>(), sameList});
    // A record: 72 bits, two texts of 11 bits each aligned ("two" is 4
    // bytes, "" one), 32 + 16 + 1.
    kCases.push_back({"SITEMMSG_ITEMLIST of two", 2, -1,
                      []
                      {
                          auto* p = new SITEMMSG_ITEMLIST();
                          p->m_btBagIndex = 0;
                          p->m_wChunkIndex = 0;
                          p->m_kItems.PushBack(new ItemData(Record(7, 3)));
                          p->m_kItems.PushBack(new ItemData(Record(8, 0xFFFF)));
                          return p;
                      },
                      Fresh<SITEMMSG_ITEMLIST>(), sameList});
    // Bag, an 8-bit count and three 16-bit slots.
    kCases.push_back({"SITEMMSG_SORTREDLIST", 3, 8 + 8 + 48,
                      []
                      {
                          auto* p = new SITEMMSG_SORTREDLIST();
                          p->m_btBagIndex = 2;
                          for (uint16_t w : {5, 0, 0xFFFF})
                              p->m_kSlots.PushBack(w);
                          return p;
                      },
                      Fresh<SITEMMSG_SORTREDLIST>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          auto& x = static_cast<SITEMMSG_SORTREDLIST&>(a);
                          auto& y = static_cast<SITEMMSG_SORTREDLIST&>(b);
                          return x.m_btBagIndex == y.m_btBagIndex && Values(x.m_kSlots) == Values(y.m_kSlots);
                      }});
    kCases.push_back({"SITEMMSG_USEITEM", 4, 24, MakeSlot<SITEMMSG_USEITEM>, Fresh<SITEMMSG_USEITEM>(),
                      SameSlot<SITEMMSG_USEITEM>});
    kCases.push_back({"SITEMMSG_USEITEMRESULT", 5, 64, MakeResult<SITEMMSG_USEITEMRESULT>,
                      Fresh<SITEMMSG_USEITEMRESULT>(), SameResult<SITEMMSG_USEITEMRESULT>});
    // "why" with its NUL is 4 bytes: 24 bits of bag and slot, an 11-bit length padded by 5 to the
    // byte, then 32 bits.
    kCases.push_back({"SITEMMSG_AWARDREQUEST", 6, 24 + 11 + 5 + 8 * 4,
                      []
                      {
                          auto* p = new SITEMMSG_AWARDREQUEST();
                          p->m_btBagIndex = 9;
                          p->m_wSlotIndex = 0x0A0B;
                          p->m_strText = "why";
                          return p;
                      },
                      Fresh<SITEMMSG_AWARDREQUEST>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          auto& x = static_cast<SITEMMSG_AWARDREQUEST&>(a);
                          auto& y = static_cast<SITEMMSG_AWARDREQUEST&>(b);
                          return SameSlot<SITEMMSG_AWARDREQUEST>(a, b) && x.m_strText == y.m_strText;
                      }});
    kCases.push_back({"SITEMMSG_AWARDRESULT", 7, 64, MakeResult<SITEMMSG_AWARDRESULT>,
                      Fresh<SITEMMSG_AWARDRESULT>(), SameResult<SITEMMSG_AWARDRESULT>});
    kCases.push_back({"SITEMMSG_DROPITEM", 8, 24, MakeSlot<SITEMMSG_DROPITEM>, Fresh<SITEMMSG_DROPITEM>(),
                      SameSlot<SITEMMSG_DROPITEM>});
    // The ordinary 64-bit result plus one trailing byte, which gives 72.
    kCases.push_back({"SITEMMSG_DROPITEMRESULT", 9, 72,
                      []
                      {
                          TDsMsg* p = MakeResult<SITEMMSG_DROPITEMRESULT>();
                          static_cast<SITEMMSG_DROPITEMRESULT*>(p)->m_btLast = 0x99;
                          return p;
                      },
                      Fresh<SITEMMSG_DROPITEMRESULT>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          return SameResult<SITEMMSG_DROPITEMRESULT>(a, b) &&
                                 static_cast<SITEMMSG_DROPITEMRESULT&>(a).m_btLast ==
                                     static_cast<SITEMMSG_DROPITEMRESULT&>(b).m_btLast;
                      }});
    kCases.push_back({"SITEMMSG_PACKSLOTUPDATE", 10, -1,
                      []
                      {
                          auto* p = new SITEMMSG_PACKSLOTUPDATE();
                          p->m_ItemData = Record(0x11223344, 63);
                          return p;
                      },
                      Fresh<SITEMMSG_PACKSLOTUPDATE>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          return SameRecord(static_cast<SITEMMSG_PACKSLOTUPDATE&>(a).m_ItemData,
                                            static_cast<SITEMMSG_PACKSLOTUPDATE&>(b).m_ItemData);
                      }});
    kCases.push_back({"SITEMMSG_PACKSLOTREMOVE", 11, 24, MakeSlot<SITEMMSG_PACKSLOTREMOVE>,
                      Fresh<SITEMMSG_PACKSLOTREMOVE>(), SameSlot<SITEMMSG_PACKSLOTREMOVE>});
    kCases.push_back({"SITEMMSG_ITEM_NOTICE", 12, 72,
                      []
                      {
                          auto* p = new SITEMMSG_ITEM_NOTICE();
                          p->m_btNotice = 2;
                          p->m_dwItemTID = 0x80000001;
                          p->m_dwCount = 0xFFFFFFFF;
                          return p;
                      },
                      Fresh<SITEMMSG_ITEM_NOTICE>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          auto& x = static_cast<SITEMMSG_ITEM_NOTICE&>(a);
                          auto& y = static_cast<SITEMMSG_ITEM_NOTICE&>(b);
                          return x.m_btNotice == y.m_btNotice && x.m_dwItemTID == y.m_dwItemTID &&
                                 x.m_dwCount == y.m_dwCount;
                      }});
    // Generic, so the move and its result share one comparison of the four move fields.
    auto sameMove = [](auto& x, auto& y)
    {
        return x.m_btSrcBag == y.m_btSrcBag && x.m_wSrcSlot == y.m_wSrcSlot && x.m_btDstBag == y.m_btDstBag &&
               x.m_wDstSlot == y.m_wDstSlot;
    };
    kCases.push_back(
        {"SITEMMSG_MOVEITEM", 13, 48,
         []
         {
             auto* p = new SITEMMSG_MOVEITEM();
             p->m_btSrcBag = 1;
             p->m_wSrcSlot = 0x0203;
             p->m_btDstBag = 4;
             p->m_wDstSlot = 0xFFFF;
             return p;
         },
         Fresh<SITEMMSG_MOVEITEM>(),
         [sameMove](TDsMsg& a, TDsMsg& b)
         { return sameMove(static_cast<SITEMMSG_MOVEITEM&>(a), static_cast<SITEMMSG_MOVEITEM&>(b)); }});
    kCases.push_back({"SITEMMSG_MOVEITEMRESULT", 14, 56,
                      []
                      {
                          auto* p = new SITEMMSG_MOVEITEMRESULT();
                          p->m_cResult = 3;
                          p->m_btSrcBag = 5;
                          p->m_wSrcSlot = 6;
                          p->m_btDstBag = 7;
                          p->m_wDstSlot = 8;
                          return p;
                      },
                      Fresh<SITEMMSG_MOVEITEMRESULT>(),
                      [sameMove](TDsMsg& a, TDsMsg& b)
                      {
                          auto& x = static_cast<SITEMMSG_MOVEITEMRESULT&>(a);
                          auto& y = static_cast<SITEMMSG_MOVEITEMRESULT&>(b);
                          return x.m_cResult == y.m_cResult && sameMove(x, y);
                      }});
    kCases.push_back({"SITEMMSG_SHOWITEMEFFECT", 15, 96,
                      []
                      {
                          auto* p = new SITEMMSG_SHOWITEMEFFECT();
                          p->m_dwValue1 = 1;
                          p->m_dwValue2 = 0x80000000;
                          p->m_dwValue3 = 0xFFFFFFFF;
                          return p;
                      },
                      Fresh<SITEMMSG_SHOWITEMEFFECT>(),
                      [](TDsMsg& a, TDsMsg& b)
                      {
                          auto& x = static_cast<SITEMMSG_SHOWITEMEFFECT&>(a);
                          auto& y = static_cast<SITEMMSG_SHOWITEMEFFECT&>(b);
                          return x.m_dwValue1 == y.m_dwValue1 && x.m_dwValue2 == y.m_dwValue2 &&
                                 x.m_dwValue3 == y.m_dwValue3;
                      }});
    // No fields at all: 0 bits, and any two are equal.
    kCases.push_back({"SITEMMSG_REQUEST_ITEMCONTENT", 16, 0, Fresh<SITEMMSG_REQUEST_ITEMCONTENT>(),
                      Fresh<SITEMMSG_REQUEST_ITEMCONTENT>(), [](TDsMsg&, TDsMsg&) { return true; }});
    return kCases;
}

// Bits of one record as the cases above fill it: 72, "two" (11 bits to the
// byte, 4 bytes), "" (11 bits to the byte, 1 byte), 49.
int RecordBits(int iStart)
{
    int iPos = iStart + 72 + 11;
    iPos = (iPos + 7) / 8 * 8 + 32 + 11;
    iPos = (iPos + 7) / 8 * 8 + 8 + 49;
    return iPos - iStart;
}
} // namespace

// Every case is written, its bit total checked, read into a default message and compared field by
// field. The IDs must also cover exactly 1 to 16.
TEST(ItemMsg, EveryKindReadsBackEveryFieldWithItsBitTotal)
{
    std::set<int> kIDs;
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.pcName);
        std::unique_ptr<TDsMsg> pSent(c.make());
        EXPECT_EQ(c.iID, pSent->GetID());
        EXPECT_EQ(1, pSent->GetType());
        // Position 0 means the class name is a prefix of the case's name, for example
        // "SITEMMSG_ITEMLIST" in "SITEMMSG_ITEMLIST of two".
        EXPECT_EQ(0, std::string(c.pcName).find(pSent->GetClassName()));
        kIDs.insert(pSent->GetID());
        TUtMemoryStream s(512);
        s.SetCheckedMode(true);
        ASSERT_TRUE(pSent->SerializeTo(s));
        // Writing leaves checked mode off, even though it was switched on just above.
        EXPECT_FALSE(s.GetCheckedMode());
        int iBits = c.iBits;
        // The second record begins where the first ends, which is why its size is computed from 48
        // + RecordBits(48).
        if (c.iID == ID_OF_SITEMMSG_ITEMLIST && iBits < 0)
            iBits = 48 + RecordBits(48) + RecordBits(48 + RecordBits(48));
        if (c.iID == ID_OF_SITEMMSG_PACKSLOTUPDATE)
            iBits = RecordBits(0);
        EXPECT_EQ(iBits, s.GetPos());
        std::unique_ptr<TDsMsg> pBack(c.fresh());
        // A stream holds at least one byte.
        TUtMemoryStream in(s.GetBuffer(), std::max(1, int32_t(s.GetByteSize())), 0, uint32_t(s.GetPos()));
        ASSERT_TRUE(pBack->SerializeFrom(in));
        // Reading must consume exactly the bits that were written, no more and no fewer.
        EXPECT_EQ(s.GetPos(), in.GetPos());
        EXPECT_TRUE(c.same(*pSent, *pBack));
    }
    // Sixteen distinct IDs running from 1 to 16 means they are consecutive with none repeated.
    EXPECT_EQ(16u, kIDs.size());
    EXPECT_EQ(1, *kIDs.begin());
    EXPECT_EQ(16, *kIDs.rbegin());
}

// Freshly made slot messages and results start at -1: result -1, slot 0xFFFF, item type 0.
TEST(ItemMsg, DefaultsAreMinusOneForResultsAndTheirSlots)
{
    SITEMMSG_USEITEM kUse;
    EXPECT_EQ(0xFFFF, kUse.m_wSlotIndex);
    SITEMMSG_USEITEMRESULT kUseResult;
    SITEMMSG_AWARDRESULT kAward;
    SITEMMSG_DROPITEMRESULT kDrop;
    for (ItemResultMsg* p : std::vector<ItemResultMsg*>{&kUseResult, &kAward, &kDrop})
    {
        EXPECT_EQ(-1, p->m_cResult);
        EXPECT_EQ(0xFFFF, p->m_wSlotIndex);
        EXPECT_EQ(0u, p->m_dwItemTID);
    }
    SITEMMSG_MOVEITEMRESULT kMove;
    EXPECT_EQ(-1, kMove.m_cResult);
    // A default result travels as 0xFF and reads back as -1.
    TUtMemoryStream s(16);
    ASSERT_TRUE(kUseResult.SerializeTo(s));
    // Result 0xFF, bag 0, slot FF FF, item type 0 0 0 0, which is 64 bits.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0, 0xFF, 0xFF, 0, 0, 0, 0}), Bytes(s));
    s.SetBitPos(0);
    SITEMMSG_USEITEMRESULT kBack;
    // Both fields are zeroed first, so the -1 and 0xFFFF checked below must come from the stream.
    kBack.m_cResult = 0;
    kBack.m_wSlotIndex = 0;
    ASSERT_TRUE(kBack.SerializeFrom(s));
    EXPECT_EQ(-1, kBack.m_cResult);
    EXPECT_EQ(0xFFFF, kBack.m_wSlotIndex);
}

TEST(ItemMsg, GoldenStreamsWithIgnoredFieldsReadEveryFieldRight)
{
    // The drop result's last byte, 0x77, follows the result -2, bag 3, slot
    // 0x0102 and item type 0x0A0B0C0D.
    const uint8_t acDrop[] = {0xFE, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0x77};
    // Nine bytes, limited to exactly 72 bits, so the last byte must be consumed as m_btLast and
    // nothing more.
    TUtMemoryStream d(const_cast<uint8_t*>(acDrop), int32_t(sizeof(acDrop)), 0, 72);
    SITEMMSG_DROPITEMRESULT kDrop;
    ASSERT_TRUE(kDrop.SerializeFrom(d));
    EXPECT_EQ(-2, kDrop.m_cResult);
    EXPECT_EQ(3, kDrop.m_btBagIndex);
    EXPECT_EQ(0x0102, kDrop.m_wSlotIndex);
    EXPECT_EQ(0x0A0B0C0Du, kDrop.m_dwItemTID);
    EXPECT_EQ(0x77, kDrop.m_btLast);
    EXPECT_EQ(72, d.GetPos());

    // The item list's second value, 0xBEEF, sits between the chunk index and
    // the count; the one record follows the count.
    TUtMemoryStream s(256);
    // Bag 2, chunk index 5, the second value 0xBEEF and a count of 1, then one record.
    const uint8_t acHead[] = {0x02, 0x05, 0x00, 0xEF, 0xBE, 0x01};
    for (uint8_t c : acHead)
        ASSERT_TRUE(s.WriteInt(c, 8));
    const ItemData kRecord = Record(0x01020304, 17);
    ASSERT_TRUE(kRecord.Write(s));
    const int iEnd = s.GetPos();
    // The record starts with its item type, least significant byte first: 04 03 02 01.
    EXPECT_EQ((std::vector<uint8_t>{0x02, 0x05, 0x00, 0xEF, 0xBE, 0x01, 0x04, 0x03, 0x02, 0x01}),
              std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + 10));
    s.SetBitPos(0);
    SITEMMSG_ITEMLIST kList;
    ASSERT_TRUE(kList.SerializeFrom(s));
    EXPECT_EQ(iEnd, s.GetPos());
    EXPECT_EQ(2, kList.m_btBagIndex);
    EXPECT_EQ(5, kList.m_wChunkIndex);
    EXPECT_EQ(0xBEEF, kList.m_wSecond);
    ASSERT_EQ(1, kList.m_kItems.Count());
    EXPECT_TRUE(SameRecord(kRecord, *kList.m_kItems.GetFirst()));
}

TEST(ItemMsg, AnAwardTextOf1023GbkBytesTravelsWhole)
{
    std::string sText;
    // 511 two-byte characters give 1022 bytes, and "!" makes 1023: the longest text that still
    // travels whole.
    while (sText.size() < 1022)
        sText += "\xC4\xE3"; // one GBK character
    sText += "!";
    ASSERT_EQ(1023u, sText.size());
    SITEMMSG_AWARDREQUEST kSent;
    kSent.m_strText = sText.c_str();
    TUtMemoryStream s(2048);
    ASSERT_TRUE(kSent.SerializeTo(s));
    EXPECT_EQ(0, s.GetErrorState(false));
    // 24 bits of bag and slot, the 11-bit length padded by 5 to the byte, then 1023 bytes and the
    // NUL.
    EXPECT_EQ(24 + 11 + 5 + 8 * 1024, s.GetPos());
    s.SetBitPos(0);
    SITEMMSG_AWARDREQUEST kBack;
    ASSERT_TRUE(kBack.SerializeFrom(s));
    EXPECT_EQ(sText, std::string(kBack.m_strText.GetBuffer()));
}

TEST(ItemMsg, TheItemListOwnsItsRecordsAndCopiesThem)
{
    TDsSerializableFactory kFactory;
    // The registry range is set before the entries are registered, so the item kinds' keys fall
    // inside it.
    kFactory.SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
    kFactory.RegisterFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_ITEMLIST>);
    kFactory.RegisterFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_SORTREDLIST>);
    auto pList = std::make_unique<SITEMMSG_ITEMLIST>();
    pList->m_kItems.PushBack(new ItemData(Record(1, 1)));
    pList->m_kItems.PushBack(new ItemData(Record(2, 2)));
    std::unique_ptr<TDsMsg> pCopy(kFactory.ConstructCopy(*pList));
    ASSERT_NE(nullptr, pCopy);
    // Taken before the original is destroyed and used afterwards only to compare addresses.
    ItemData* pFirst = pList->m_kItems.GetFirst();
    // The copy's records are its own: they outlive the original.
    pList.reset();
    auto* pCopied = static_cast<SITEMMSG_ITEMLIST*>(pCopy.get());
    ASSERT_EQ(2, pCopied->m_kItems.Count());
    ItemData* pCopiedFirst = pCopied->m_kItems.GetFirst();
    EXPECT_NE(pFirst, pCopiedFirst);
    EXPECT_TRUE(SameRecord(Record(1, 1), *pCopiedFirst));
    EXPECT_TRUE(SameRecord(Record(2, 2), *pCopied->m_kItems.GetNext()));

    // The slot list's values must copy as well, in order.
    SITEMMSG_SORTREDLIST kSorted;
    kSorted.m_kSlots.PushBack(4);
    kSorted.m_kSlots.PushBack(9);
    std::unique_ptr<TDsMsg> pSortedCopy(kFactory.ConstructCopy(kSorted));
    ASSERT_NE(nullptr, pSortedCopy);
    EXPECT_EQ((std::vector<uint16_t>{4, 9}),
              Values(static_cast<SITEMMSG_SORTREDLIST*>(pSortedCopy.get())->m_kSlots));
}

// Each count claims far more elements than the few bytes after it can hold, and must be refused
// with no element made.
TEST(ItemMsg, ListCountsTheBodyCannotHoldAreRefusedBeforeAnyElement)
{
    FileReports reports;
    // 255 records, sizes or slots announced by a body of a few bytes.
    {
        // Bag 0, chunk index 0, second value 0, then a count of 255 followed by 8 bytes, not
        // enough for even one record.
        const uint8_t ac[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
        TUtMemoryStream s(const_cast<uint8_t*>(ac), int32_t(sizeof(ac)));
        SITEMMSG_ITEMLIST kList;
        EXPECT_FALSE(kList.SerializeFrom(s));
        EXPECT_EQ(0, kList.m_kItems.Count());
    }
    {
        const uint8_t ac[] = {0xFF, 1, 2, 3, 4};
        TUtMemoryStream s(const_cast<uint8_t*>(ac), int32_t(sizeof(ac)));
        SITEMMSG_PACKAGESIZELIST kSizes;
        EXPECT_FALSE(kSizes.SerializeFrom(s));
        EXPECT_EQ(0, kSizes.m_kSizes.Count());
    }
    {
        const uint8_t ac[] = {0x00, 0xFF, 1, 2, 3, 4};
        TUtMemoryStream s(const_cast<uint8_t*>(ac), int32_t(sizeof(ac)));
        SITEMMSG_SORTREDLIST kSorted;
        EXPECT_FALSE(kSorted.SerializeFrom(s));
        EXPECT_EQ(0, kSorted.m_kSlots.Count());
    }
    // A count the body holds exactly is read.
    {
        // Count 2 followed by exactly two 16-bit sizes, 0x0010 and 0xFFFF.
        const uint8_t ac[] = {0x02, 0x10, 0x00, 0xFF, 0xFF};
        TUtMemoryStream s(const_cast<uint8_t*>(ac), int32_t(sizeof(ac)));
        SITEMMSG_PACKAGESIZELIST kSizes;
        ASSERT_TRUE(kSizes.SerializeFrom(s));
        EXPECT_EQ((std::vector<uint16_t>{16, 0xFFFF}), Values(kSizes.m_kSizes));
    }
}

TEST(ItemMsg, AnAwardTextClaimingMoreThan1023BytesIsRefused)
{
    FileReports reports;
    // Bag, slot, then an 11-bit length of 2047 and as many bytes.
    TUtMemoryStream s(4096);
    ASSERT_TRUE(s.WriteInt(1, 8));
    ASSERT_TRUE(s.WriteInt(2, 16));
    // 2047 is the largest 11-bit length, well past the 1024 that the 1023-byte text uses.
    ASSERT_TRUE(s.WriteInt(2047, 11));
    s.AlignToByte();
    for (int i = 0; i < 2046; ++i)
        ASSERT_TRUE(s.WriteInt('a', 8));
    ASSERT_TRUE(s.WriteInt(0, 8));
    s.SetBitPos(0);
    SITEMMSG_AWARDREQUEST kMsg;
    EXPECT_FALSE(kMsg.SerializeFrom(s));
    // The failure is recorded in the stream as a string-length error, not as running out of bits.
    EXPECT_EQ(TUtStream::ERROR_STRING_LENGTH, s.GetErrorState(false));
}

TEST(ItemMsg, ABodyEndingBeforeItsLastFieldIsRefusedWhole)
{
    FileReports reports;
    for (const Case& c : Cases())
    {
        // A stream holds at least one byte: bodies of more than one.
        if (c.iBits <= 8)
            continue;
        SCOPED_TRACE(c.pcName);
        std::unique_ptr<TDsMsg> pSent(c.make());
        TUtMemoryStream s(512);
        ASSERT_TRUE(pSent->SerializeTo(s));
        // One byte short.
        TUtMemoryStream cut(s.GetBuffer(), int32_t(s.GetByteSize()) - 1);
        std::unique_ptr<TDsMsg> pBack(c.fresh());
        EXPECT_FALSE(pBack->SerializeFrom(cut));
    }
    // Through the factory: refused, nothing delivered.
    TDsSerializableFactory kFactory;
    kFactory.SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
    kFactory.RegisterFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_MOVEITEMRESULT>);
    SITEMMSG_MOVEITEMRESULT kMove;
    TUtMemoryStream s(64);
    // The key is written ahead of the body. UnSerialize reads the key, picks the registered kind,
    // then reads the cut body.
    ASSERT_TRUE(kMove.SerializeWithKey(s));
    TUtMemoryStream cut(s.GetBuffer(), int32_t(s.GetByteSize()) - 1);
    bool bError = false;
    // A null result with the error flag set means the factory delivered nothing from the short
    // body.
    EXPECT_EQ(nullptr, TDsMsg::UnSerialize(cut, kFactory, true, bError));
    EXPECT_TRUE(bError);
}

} // namespace item_msg_test
