// The fourteen relation messages to the bit: every kind written and read
// back, the detail block's bit positions, defaults and their wire form,
// copies of lists, and malformed bodies from a peer.
#include "features/FriendMsg.h"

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

using namespace Nx::relation;

namespace
{
// Mixes distinct values with extremes (negative numbers, INT_MIN, a negative char) so that sign
// and full width must survive the round trip.
void FillDetail(FriendDetail& d, int iBase)
{
    d.m_iDetail1 = iBase + 1;
    d.m_iDetail2 = iBase + 2;
    d.m_iDetail3 = -3;
    d.m_iDetail4 = int(0x80000000);
    d.m_cDetail5 = -2;
    d.m_bOnline = true;
    d.m_iSex = 1;
    d.m_iDetail8 = iBase + 8;
    d.m_bMark = true;
}

bool SameDetail(const FriendDetail& a, const FriendDetail& b)
{
    return a.m_iDetail1 == b.m_iDetail1 && a.m_iDetail2 == b.m_iDetail2 && a.m_iDetail3 == b.m_iDetail3 &&
           a.m_iDetail4 == b.m_iDetail4 && a.m_cDetail5 == b.m_cDetail5 && a.m_bOnline == b.m_bOnline &&
           a.m_iSex == b.m_iSex && a.m_iDetail8 == b.m_iDetail8 && a.m_bMark == b.m_bMark;
}

// make builds a filled sample, fresh builds an empty message to read into, and same compares the
// fields that kind carries.
struct Case
{
    const char* pcName;
    std::function<TDsMsg*()> make;
    std::function<TDsMsg*()> fresh;
    std::function<bool(TDsMsg&, TDsMsg&)> same;
};

// Returns a factory for an empty message of one type, used both as the read target and as the
// sample for field-less kinds.
template <class Msg> std::function<TDsMsg*()> Fresh()
{
    return [] { return new Msg(); };
}

// Fills the five fields shared by the three result-shaped messages, with the second ID offset by
// RELATION_KEY_BASE.
template <class Msg> TDsMsg* MakeResult()
{
    auto* p = new Msg();
    p->m_cResult = 5;
    p->m_iID1 = 1001;
    p->m_iID2 = 1001 + RELATION_KEY_BASE;
    p->m_strName = "bob";
    p->m_cRelation = 1;
    return p;
}

// Compares those same five fields after casting both messages to Msg.
template <class Msg> bool SameResult(TDsMsg& a, TDsMsg& b)
{
    auto& x = static_cast<Msg&>(a);
    auto& y = static_cast<Msg&>(b);
    return x.m_cResult == y.m_cResult && x.m_iID1 == y.m_iID1 && x.m_iID2 == y.m_iID2 &&
           x.m_strName == y.m_strName && x.m_cRelation == y.m_cRelation;
}

// Builds a fresh set each call, since every test takes ownership of the messages it makes.
std::vector<Case> Cases()
{
    std::vector<Case> k;
    k.push_back({"SFriendMsgAdd",
                 []
                 {
                     auto* p = new SFriendMsgAdd();
                     p->m_iID = 7;
                     p->m_strName = "ann";
                     p->m_cRelation = 1;
                     return p;
                 },
                 Fresh<SFriendMsgAdd>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto& x = static_cast<SFriendMsgAdd&>(a);
                     auto& y = static_cast<SFriendMsgAdd&>(b);
                     return x.m_iID == y.m_iID && x.m_strName == y.m_strName &&
                            x.m_cRelation == y.m_cRelation;
                 }});
    k.push_back({"SFriendMsgAddResult", MakeResult<SFriendMsgAddResult>, Fresh<SFriendMsgAddResult>(),
                 SameResult<SFriendMsgAddResult>});
    k.push_back({"SFriendMsgDel",
                 []
                 {
                     auto* p = new SFriendMsgDel();
                     p->m_iID = -9;
                     p->m_strName = "del";
                     return p;
                 },
                 Fresh<SFriendMsgDel>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto& x = static_cast<SFriendMsgDel&>(a);
                     auto& y = static_cast<SFriendMsgDel&>(b);
                     return x.m_iID == y.m_iID && x.m_strName == y.m_strName;
                 }});
    k.push_back({"SFriendMsgDelResult", MakeResult<SFriendMsgDelResult>, Fresh<SFriendMsgDelResult>(),
                 SameResult<SFriendMsgDelResult>});
    k.push_back({"SFriendMsgAsk",
                 []
                 {
                     auto* p = new SFriendMsgAsk();
                     p->m_iTargetID = 1;
                     p->m_iAskerID = 2;
                     p->m_strName = "asker";
                     p->m_iRequest = 3;
                     return p;
                 },
                 Fresh<SFriendMsgAsk>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto& x = static_cast<SFriendMsgAsk&>(a);
                     auto& y = static_cast<SFriendMsgAsk&>(b);
                     return x.m_iTargetID == y.m_iTargetID && x.m_iAskerID == y.m_iAskerID &&
                            x.m_strName == y.m_strName && x.m_iRequest == y.m_iRequest;
                 }});
    k.push_back({"SFriendMsgAskConfirm",
                 []
                 {
                     auto* p = new SFriendMsgAskConfirm();
                     p->m_bAccept = true;
                     p->m_iAskerUID = 2 + RELATION_KEY_BASE;
                     p->m_iRequest = 77;
                     return p;
                 },
                 Fresh<SFriendMsgAskConfirm>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto& x = static_cast<SFriendMsgAskConfirm&>(a);
                     auto& y = static_cast<SFriendMsgAskConfirm&>(b);
                     return x.m_bAccept == y.m_bAccept && x.m_iAskerUID == y.m_iAskerUID &&
                            x.m_iRequest == y.m_iRequest;
                 }});
    k.push_back({"SFriendMsgAddConfirm", MakeResult<SFriendMsgAddConfirm>, Fresh<SFriendMsgAddConfirm>(),
                 SameResult<SFriendMsgAddConfirm>});
    // This request carries no fields, so any two instances compare equal and the empty message
    // serves as its own sample.
    k.push_back({"SFriendMsgGetFriendList", Fresh<SFriendMsgGetFriendList>(),
                 Fresh<SFriendMsgGetFriendList>(), [](TDsMsg&, TDsMsg&) { return true; }});
    k.push_back({"SFriendMsgFriendList",
                 []
                 {
                     auto* p = new SFriendMsgFriendList();
                     p->m_cResult = 0;
                     for (int i = 0; i < 3; ++i)
                     {
                         auto* pItem = new SFriendMsgFriendListItem();
                         pItem->m_iUID = i + RELATION_KEY_BASE;
                         pItem->m_iID = i;
                         // Names of length 0, 1 and 2, so an empty string is covered too.
                         pItem->m_strName = std::string(size_t(i), 'n');
                         p->m_kItems.PushBack(pItem);
                     }
                     return p;
                 },
                 Fresh<SFriendMsgFriendList>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto x = static_cast<SFriendMsgFriendList&>(a).Items();
                     auto y = static_cast<SFriendMsgFriendList&>(b).Items();
                     if (x.size() != y.size() || static_cast<SFriendMsgFriendList&>(a).m_cResult !=
                                                     static_cast<SFriendMsgFriendList&>(b).m_cResult)
                         return false;
                     for (size_t i = 0; i < x.size(); ++i)
                         if (x[i]->m_iUID != y[i]->m_iUID || x[i]->m_iID != y[i]->m_iID ||
                             x[i]->m_strName != y[i]->m_strName)
                             return false;
                     return true;
                 }});
    k.push_back({"SFriendMsgFriendListDetail",
                 []
                 {
                     auto* p = new SFriendMsgFriendListDetail();
                     p->m_cResult = 2;
                     for (int i = 0; i < 2; ++i)
                     {
                         auto* pItem = new SFriendMsgFriendListDetailItem();
                         pItem->m_iUID = 40 + i;
                         FillDetail(*pItem, i * 10);
                         p->m_kItems.PushBack(pItem);
                     }
                     return p;
                 },
                 Fresh<SFriendMsgFriendListDetail>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto x = static_cast<SFriendMsgFriendListDetail&>(a).Items();
                     auto y = static_cast<SFriendMsgFriendListDetail&>(b).Items();
                     if (x.size() != y.size())
                         return false;
                     for (size_t i = 0; i < x.size(); ++i)
                         if (x[i]->m_iUID != y[i]->m_iUID || !SameDetail(*x[i], *y[i]))
                             return false;
                     return true;
                 }});
    k.push_back({"SFriendMsgGetBlackList", Fresh<SFriendMsgGetBlackList>(), Fresh<SFriendMsgGetBlackList>(),
                 [](TDsMsg&, TDsMsg&) { return true; }});
    k.push_back({"SFriendMsgBlackListDetail",
                 []
                 {
                     auto* p = new SFriendMsgBlackListDetail();
                     p->m_cResult = 0;
                     auto* pItem = new SFriendMsgBlackListDetailItem();
                     pItem->m_iUID = 5;
                     pItem->m_iValue1 = 6;
                     pItem->m_iValue2 = -7;
                     pItem->m_iValue3 = 8;
                     pItem->m_bFlag = true;
                     p->m_kItems.PushBack(pItem);
                     return p;
                 },
                 Fresh<SFriendMsgBlackListDetail>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto x = static_cast<SFriendMsgBlackListDetail&>(a).Items();
                     auto y = static_cast<SFriendMsgBlackListDetail&>(b).Items();
                     // Expects exactly one item on each side before comparing it field by field.
                     return x.size() == 1 && y.size() == 1 && x[0]->m_iUID == y[0]->m_iUID &&
                            x[0]->m_iValue1 == y[0]->m_iValue1 && x[0]->m_iValue2 == y[0]->m_iValue2 &&
                            x[0]->m_iValue3 == y[0]->m_iValue3 && x[0]->m_bFlag == y[0]->m_bFlag;
                 }});
    k.push_back({"SFriendMsgFriendUpdate",
                 []
                 {
                     auto* p = new SFriendMsgFriendUpdate();
                     p->m_cKind = 3;
                     p->m_iUID = 99;
                     p->m_strName = "upd";
                     FillDetail(*p, 100);
                     return p;
                 },
                 Fresh<SFriendMsgFriendUpdate>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto& x = static_cast<SFriendMsgFriendUpdate&>(a);
                     auto& y = static_cast<SFriendMsgFriendUpdate&>(b);
                     return x.m_cKind == y.m_cKind && x.m_iUID == y.m_iUID && x.m_strName == y.m_strName &&
                            SameDetail(x, y);
                 }});
    k.push_back({"SFriendMsgBlackUpdate",
                 []
                 {
                     auto* p = new SFriendMsgBlackUpdate();
                     p->m_cKind = 1;
                     p->m_iUID = 98;
                     p->m_strName = "blk";
                     p->m_iValue1 = 1;
                     p->m_iValue2 = 2;
                     p->m_iValue3 = 3;
                     p->m_bFlag = true;
                     return p;
                 },
                 Fresh<SFriendMsgBlackUpdate>(),
                 [](TDsMsg& a, TDsMsg& b)
                 {
                     auto& x = static_cast<SFriendMsgBlackUpdate&>(a);
                     auto& y = static_cast<SFriendMsgBlackUpdate&>(b);
                     return x.m_cKind == y.m_cKind && x.m_iUID == y.m_iUID && x.m_strName == y.m_strName &&
                            x.m_iValue1 == y.m_iValue1 && x.m_iValue2 == y.m_iValue2 &&
                            x.m_iValue3 == y.m_iValue3 && x.m_bFlag == y.m_bFlag;
                 }});
    return k;
}

// Built once on first use and kept for the whole process. Only nine of the fourteen kinds are
// registered, so copy and prototype checks run just for those.
TDsSerializableFactory& Factory()
{
    static TDsSerializableFactory* s_pFactory = []
    {
        auto* f = new TDsSerializableFactory();
        f->SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgAddResult>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgDelResult>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgAsk>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgAddConfirm>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgFriendList>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgFriendListDetail>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgBlackListDetail>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgFriendUpdate>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SFriendMsgBlackUpdate>);
        return f;
    }();
    return *s_pFactory;
}
} // namespace

TEST(FriendMsg, EveryKindRoundTripsEveryField)
{
    std::set<int> kIDs;
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.pcName);
        std::unique_ptr<TDsMsg> pSent(c.make());
        EXPECT_STREQ(c.pcName, pSent->GetClassName());
        EXPECT_EQ(106, pSent->GetType());
        // The key packs type 106 and the ID as 106 * 512 + ID; with an ID of 15 that is 54287.
        EXPECT_EQ(106 * 512 + pSent->GetID(), pSent->GetKey());
        kIDs.insert(pSent->GetID());
        TUtMemoryStream s(4096);
        // Checked mode is switched on for writing.
        s.SetCheckedMode(true);
        ASSERT_TRUE(pSent->SerializeTo(s));
        std::unique_ptr<TDsMsg> pBack(c.fresh());
        // Reads back from the written buffer. The max keeps the size argument positive for a
        // message that writes no bytes.
        TUtMemoryStream in(s.GetBuffer(), std::max(1, int32_t(s.GetByteSize())), 0, uint32_t(s.GetPos()));
        ASSERT_TRUE(pBack->SerializeFrom(in));
        // Reading must stop exactly where writing stopped, so no field is read short or past its
        // end.
        EXPECT_EQ(s.GetPos(), in.GetPos());
        EXPECT_TRUE(c.same(*pSent, *pBack));
        // A copy holds the same fields (the lists their own items).
        if (Factory().FindEntry(pSent->GetKey()) != nullptr)
        {
            // The original is destroyed and rebuilt before the comparison. If the copy shared list
            // items with it, those items would already be freed, so this checks that the copy owns
            // its own items.
            std::unique_ptr<TDsMsg> pCopy(Factory().ConstructCopy(*pSent));
            ASSERT_NE(nullptr, pCopy);
            pSent.reset(c.make());
            EXPECT_TRUE(c.same(*pSent, *pCopy));
        }
    }
    // Fourteen distinct IDs, none shared between kinds. There is no 12 in the set.
    EXPECT_EQ((std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15}), kIDs);
}

TEST(FriendMsg, AnEmptyListIsTheResultAndA16BitZero)
{
    SFriendMsgFriendList kList;
    kList.m_cResult = 0;
    TUtMemoryStream s(16);
    ASSERT_TRUE(kList.SerializeTo(s));
    // 24 bits: 8 for the result and 16 for the item count, all zero.
    EXPECT_EQ(24, s.GetPos());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), Bytes(s));
    SFriendMsgBlackListDetail kBlack;
    TUtMemoryStream b(16);
    ASSERT_TRUE(kBlack.SerializeTo(b));
    // The black list's default result travels as 0xFF, followed by a zero count.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0, 0}), Bytes(b));
}

TEST(FriendMsg, TheDetailBlockSitsAtItsBitPositions)
{
    // Each value alone set to all ones: its bits, and no others, are set.
    struct Case
    {
        const char* pcName;
        std::function<void(SFriendMsgFriendListDetailItem&)> set;
        int iFrom, iBits;
    };
    // Widths add up to the 234-bit block: five 32-bit values reach bit 160, then 8 + 1 + 32 + 32 +
    // 1 bits end at 234.
    const Case kCases[] = {
        {"key", [](SFriendMsgFriendListDetailItem& d) { d.m_iUID = -1; }, 0, 32},
        {"value 1", [](SFriendMsgFriendListDetailItem& d) { d.m_iDetail1 = -1; }, 32, 32},
        {"value 2", [](SFriendMsgFriendListDetailItem& d) { d.m_iDetail2 = -1; }, 64, 32},
        {"value 3", [](SFriendMsgFriendListDetailItem& d) { d.m_iDetail3 = -1; }, 96, 32},
        {"value 4", [](SFriendMsgFriendListDetailItem& d) { d.m_iDetail4 = -1; }, 128, 32},
        {"value 5", [](SFriendMsgFriendListDetailItem& d) { d.m_cDetail5 = -1; }, 160, 8},
        {"value 6", [](SFriendMsgFriendListDetailItem& d) { d.m_bOnline = true; }, 168, 1},
        {"value 7", [](SFriendMsgFriendListDetailItem& d) { d.m_iSex = -1; }, 169, 32},
        {"value 8", [](SFriendMsgFriendListDetailItem& d) { d.m_iDetail8 = -1; }, 201, 32},
        {"value 9", [](SFriendMsgFriendListDetailItem& d) { d.m_bMark = true; }, 233, 1},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcName);
        SFriendMsgFriendListDetailItem kItem;
        kItem.m_iUID = 0;
        // Every field other than the one under test must write as zero bits. These are cleared
        // here, and the rest are expected to start at zero or false.
        kItem.m_iDetail2 = kItem.m_iDetail3 = kItem.m_iDetail4 = 0;
        kItem.m_cDetail5 = 0;
        c.set(kItem);
        TUtMemoryStream s(64);
        ASSERT_TRUE(kItem.Write(s));
        EXPECT_EQ(234, s.GetPos());
        for (int i = 0; i < 234; ++i)
        {
            // Bit i is read from byte i / 8 at shift i % 8, so bits fill each byte from its low
            // end.
            const bool bSet = (s.GetBuffer()[i / 8] >> (i % 8)) & 1;
            EXPECT_EQ(i >= c.iFrom && i < c.iFrom + c.iBits, bSet) << "bit " << i;
        }
    }
}

TEST(FriendMsg, FactoryMadeMessagesHoldTheirDefaults)
{
    auto Made = [](int iID) { return Factory().FindEntry(106 * 512 + iID)->GetPrototype(); };
    auto* pAddResult = static_cast<SFriendMsgAddResult*>(Made(ID_OF_SFriendMsgAddResult));
    EXPECT_EQ(-1, pAddResult->m_cResult);
    EXPECT_EQ(-1, pAddResult->m_iID1);
    EXPECT_EQ(-1, pAddResult->m_iID2);
    EXPECT_EQ(-1, pAddResult->m_cRelation);
    auto* pConfirm = static_cast<SFriendMsgAddConfirm*>(Made(ID_OF_SFriendMsgAddConfirm));
    EXPECT_EQ(0, pConfirm->m_cResult);
    EXPECT_EQ(-1, pConfirm->m_iID1);
    EXPECT_EQ(0, pConfirm->m_cRelation);
    auto* pAsk = static_cast<SFriendMsgAsk*>(Made(ID_OF_SFriendMsgAsk));
    EXPECT_EQ(-1, pAsk->m_iTargetID);
    EXPECT_EQ(-1, pAsk->m_iAskerID);
    EXPECT_EQ(-1, pAsk->m_iRequest);
    auto* pUpdate = static_cast<SFriendMsgFriendUpdate*>(Made(ID_OF_SFriendMsgFriendUpdate));
    EXPECT_EQ(-1, pUpdate->m_cKind);
    EXPECT_EQ(-1, pUpdate->m_iUID);
    EXPECT_EQ(-1, pUpdate->m_iDetail2);
    EXPECT_EQ(-1, pUpdate->m_iDetail4);
    EXPECT_EQ(-1, pUpdate->m_cDetail5);
    EXPECT_EQ(0, pUpdate->m_iSex);
    EXPECT_FALSE(pUpdate->m_bMark);
    auto* pBlack = static_cast<SFriendMsgBlackUpdate*>(Made(ID_OF_SFriendMsgBlackUpdate));
    EXPECT_EQ(-1, pBlack->m_iValue1);
    EXPECT_EQ(-1, pBlack->m_iValue3);
    EXPECT_EQ(-1, static_cast<SFriendMsgFriendList*>(Made(ID_OF_SFriendMsgFriendList))->m_cResult);
    SFriendMsgFriendListItem kItem;
    EXPECT_EQ(-1, kItem.m_iUID);
    EXPECT_EQ(-1, kItem.m_iID);
    SFriendMsgAdd kAdd;
    EXPECT_EQ(-1, kAdd.m_cRelation);
    // A default -1 byte travels as 0xFF.
    kAdd.m_iID = 0;
    TUtMemoryStream s(16);
    ASSERT_TRUE(kAdd.SerializeTo(s));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0x01, 0x00, 0x00, 0xFF}), Bytes(s));
}

TEST(FriendMsg, ListCountsTheBodyCannotHoldAreRefusedBeforeAnyItem)
{
    // Each stream holds a count of 65535 but only 16 bytes of items. Each list must fail without
    // building any item.
    FileReports reports;
    // Result 0, then a count of 65535 with a few bytes behind it.
    const uint8_t ac[] = {0x00, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SFriendMsgFriendList kFriends;
    TUtMemoryStream a(const_cast<uint8_t*>(ac), int32_t(sizeof(ac)));
    EXPECT_FALSE(kFriends.SerializeFrom(a));
    EXPECT_EQ(0, kFriends.m_kItems.Count());
    SFriendMsgFriendListDetail kDetails;
    TUtMemoryStream b(const_cast<uint8_t*>(ac), int32_t(sizeof(ac)));
    EXPECT_FALSE(kDetails.SerializeFrom(b));
    EXPECT_EQ(0, kDetails.m_kItems.Count());
    SFriendMsgBlackListDetail kBlack;
    TUtMemoryStream c(const_cast<uint8_t*>(ac), int32_t(sizeof(ac)));
    EXPECT_FALSE(kBlack.SerializeFrom(c));
    EXPECT_EQ(0, kBlack.m_kItems.Count());
    // One black entry fits 17 bytes (129 bits).
    const uint8_t acOne[] = {0x00, 0x01, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1};
    TUtMemoryStream d(const_cast<uint8_t*>(acOne), int32_t(sizeof(acOne)));
    ASSERT_TRUE(kBlack.SerializeFrom(d));
    ASSERT_EQ(1, kBlack.m_kItems.Count());
    EXPECT_EQ(4, kBlack.Items()[0]->m_iValue3);
    EXPECT_TRUE(kBlack.Items()[0]->m_bFlag);
}

TEST(FriendMsg, ANameClaimingMoreThan1023BytesDropsTheMessage)
{
    FileReports reports;
    TUtMemoryStream s(4096);
    // An Ask body written by hand: two 32-bit IDs, then an 11-bit length of 2001, which fits in 11
    // bits but is above the 1023 limit. The name and request follow it.
    ASSERT_TRUE(s.WriteInt(1, 32));
    ASSERT_TRUE(s.WriteInt(2, 32));
    ASSERT_TRUE(s.WriteInt(2001, 11));
    s.AlignToByte();
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(s.WriteInt('n', 8));
    ASSERT_TRUE(s.WriteInt(0, 8));
    ASSERT_TRUE(s.WriteInt(5, 32));
    // Through the factory, as the link hands it over: refused, nothing built.
    TUtMemoryStream wire(4200);
    // The link prepends the 16-bit key. UnSerialize must return null and set the error flag rather
    // than build the message.
    ASSERT_TRUE(wire.WriteInt(106 * 512 + ID_OF_SFriendMsgAsk, 16));
    ASSERT_TRUE(wire.WriteStream(s.GetBuffer(), int(s.GetPos()), false));
    TUtMemoryStream in(wire.GetBuffer(), int32_t(wire.GetByteSize()));
    bool bError = false;
    EXPECT_EQ(nullptr, TDsMsg::UnSerialize(in, Factory(), true, bError));
    EXPECT_TRUE(bError);
}

TEST(FriendMsg, ABodyEndingBeforeItsLastFieldIsRefusedWhole)
{
    FileReports reports;
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.pcName);
        std::unique_ptr<TDsMsg> pSent(c.make());
        TUtMemoryStream s(4096);
        ASSERT_TRUE(pSent->SerializeTo(s));
        // Bodies shorter than 2 bytes are skipped, since dropping their last byte would leave
        // nothing to read.
        if (s.GetByteSize() < 2)
            continue;
        // Same bytes less the last one, so some final field is always missing and reading must
        // fail.
        TUtMemoryStream cut(s.GetBuffer(), int32_t(s.GetByteSize()) - 1);
        std::unique_ptr<TDsMsg> pBack(c.fresh());
        EXPECT_FALSE(pBack->SerializeFrom(cut));
    }
}
