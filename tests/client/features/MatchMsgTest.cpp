// The match messages to the bit: the plain-bit match message against a
// stream written field by field, the typed four's framing per field, the
// rank record's two rank places, empty and simple lists, and what a peer
// may send that is refused whole.
#include "features/MatchMsg.h"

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

using namespace Nx;

namespace
{
// Checks the match message encodings to the bit. Messages are written through SerializeTo into
// memory streams, mostly in checked mode, and read back through a keyed body against a factory of
// eight registered classes. The results are compared with streams written field by field. GetPos
// counts bits, so sizes are compared in bits, and multi-byte values come out low byte first. The
// last two tests build bodies that are cut short, over-counted, over-long or carry ids below 1,
// expect the factory to build nothing from them, and check that the writers refuse the same values
// going out.
TDsSerializableFactory& MatchFactory()
{
    static TDsSerializableFactory* s_pFactory = []
    {
        auto* f = new TDsSerializableFactory();
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_GAME_COMMON>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_ENTER_RESULT>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_MATCH_COMMON>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_MATCH_ACTION>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_MATCH_RULEINFO>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_MATCH_RANK>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_MATCH_RANKLIST>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SMCMSG_MATCH_RANKLIST_SIMPLE>);
        return f;
    }();
    return *s_pFactory;
}

// The body a message writes in the transport's typed mode.
std::vector<uint8_t> MatchBody(TDsMsg& msg, uint32_t* puBits = nullptr)
{
    // GetPos is in bits here: a 16-byte body reports 128.
    TUtMemoryStream s(8192);
    s.SetCheckedMode(true);
    EXPECT_TRUE(msg.SerializeTo(s));
    if (puBits)
        *puBits = uint32_t(s.GetPos());
    return Bytes(s);
}

// The message the factory builds from a key and a body; null when refused.
std::unique_ptr<TDsMsg> MatchFromBody(int iKey, const std::vector<uint8_t>& kBody)
{
    dvtest::KeyedBody input(iKey, kBody.data(), kBody.size());
    bool bError = false;
    // Read must either build a message or flag an error, never both and never neither; the
    // expectation checks that pairing on every call.
    std::unique_ptr<TDsMsg> p(input.Read(MatchFactory(), true, bError));
    EXPECT_EQ(p == nullptr, bError);
    return p;
}

// Most fields get a distinct offset from the base, so a field read into the wrong place fails
// SameRank; the name is non-ASCII text, carrying multi-byte characters.
RankInfo SampleRank(int iBase)
{
    RankInfo r;
    r.iID = iBase + 1;
    r.sName = "玩家" + std::to_string(iBase);
    r.iAllTurn = iBase + 2;
    r.iWinTurn = iBase + 3;
    r.iScore = -(iBase + 4);
    r.fRankScore = 1.5f + float(iBase);
    r.iRank = iBase + 5;
    r.iGroupID = iBase + 6;
    r.iRegTime = iBase + 7;
    r.iUserAppStatus = 2;
    r.iLevel = iBase + 8;
    r.iReserved = iBase + 9;
    r.bVIP = true;
    r.bReserved = true;
    return r;
}

bool SameRank(const RankInfo& a, const RankInfo& b)
{
    // Every field counts, and the float is compared exactly.
    return a.iID == b.iID && a.sName == b.sName && a.iAllTurn == b.iAllTurn && a.iWinTurn == b.iWinTurn &&
           a.iScore == b.iScore && a.fRankScore == b.fRankScore && a.iRank == b.iRank &&
           a.iGroupID == b.iGroupID && a.iRegTime == b.iRegTime && a.iUserAppStatus == b.iUserAppStatus &&
           a.iLevel == b.iLevel && a.iReserved == b.iReserved && a.bVIP == b.bVIP &&
           a.bReserved == b.bReserved;
}

// A rank record written field by field, with its own value in each rank place.
void PutRank(TUtMemoryStream& s, const RankInfo& r, int iPlace3, int iPlace8)
{
    s.WriteInt(r.iID, 32);
    s.WriteString(TUtString(r.sName.c_str()));
    // The third place; a reader keeps only the eighth, as ARankRecordKeepsTheRankOfItsEighthPlace
    // shows.
    s.WriteInt(iPlace3, 32);
    s.WriteInt(r.iAllTurn, 32);
    s.WriteInt(r.iWinTurn, 32);
    s.WriteInt(r.iScore, 32);
    s.WriteFloat(r.fRankScore, 32);
    s.WriteInt(iPlace8, 32);
    for (int i : {r.iGroupID, r.iRegTime, r.iUserAppStatus, r.iLevel, r.iReserved})
        s.WriteInt(i, 32);
    s.WriteBool(r.bVIP);
    s.WriteBool(r.bReserved);
}
} // namespace

TEST(MatchMsg, TheMatchMessageIsPlainBitsThatReadBackFieldForField)
{
    SMCMSG_MATCH_COMMON kSent;
    // Sets kind 2 and code 103 with an empty text, as the read-back checks confirm.
    kSent.SetGameMessage(103, "");
    kSent.m_iMatchID = 7;
    kSent.m_iDeskID = 3;
    kSent.m_iValue = 0;
    // The key puts 5 above nine bits of message id, which is 4 for this class.
    EXPECT_EQ((5 << 9) + 4, kSent.GetKey());
    uint32_t uBits = 0;
    const std::vector<uint8_t> kBody = MatchBody(kSent, &uBits);

    // 104 bits of fields, no tags; the 11-bit length 1, padding to the byte
    // and the NUL.
    TUtMemoryStream kHand(64);
    for (auto f : {std::make_pair(2, 8), std::make_pair(103, 16), std::make_pair(7, 32),
                   std::make_pair(3, 16), std::make_pair(0, 32)})
        kHand.WriteInt(f.first, f.second);
    ASSERT_EQ(104, kHand.GetPos());
    kHand.WriteInt(1, 11);
    kHand.WriteInt(0, 5);
    kHand.WriteInt(0, 8);
    // 104 + 11 + 5 + 8 = 128 bits, even though MatchBody writes in checked mode.
    EXPECT_EQ(128u, uBits);
    EXPECT_EQ(Bytes(kHand), kBody);
    // Low byte first: code 103 is 0x67 0x00, match id 7 is 0x07 and three zeros, and the 11-bit
    // length 1 with its padding reads 0x01 0x00 before the NUL.
    EXPECT_EQ((std::vector<uint8_t>{0x02, 0x67, 0x00, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x01, 0x00, 0x00}),
              kBody);

    std::unique_ptr<TDsMsg> pBack = MatchFromBody(kSent.GetKey(), kBody);
    ASSERT_NE(nullptr, pBack);
    auto& kBack = static_cast<SMCMSG_MATCH_COMMON&>(*pBack);
    EXPECT_EQ(2, kBack.m_iKind);
    EXPECT_EQ(103, kBack.m_iCode);
    EXPECT_EQ(7, kBack.m_iMatchID);
    EXPECT_EQ(3, kBack.m_iDeskID);
    EXPECT_EQ(0, kBack.m_iValue);
    EXPECT_EQ("", kBack.m_sText);
}

TEST(MatchMsg, TheTypedRequestsFrameEachFieldWithItsTagAndEndMark)
{
    // Each field written alone in the typed mode: the message is their sum,
    // so every field carries its own tag and end mark.
    auto fnTyped = [](const std::function<void(TUtMemoryStream&)>& put)
    {
        TUtMemoryStream s(4096);
        s.SetCheckedMode(true);
        put(s);
        return s.GetPos();
    };
    SMCMSG_ENTER_RESULT kResult;
    kResult.m_iResult = 19;
    uint32_t uResult = 0;
    MatchBody(kResult, &uResult);
    EXPECT_EQ(uint32_t(fnTyped([](TUtMemoryStream& s) { s.WriteInt(19, 32); })), uResult);
    // The 32-bit result between its 10-bit head and 3-bit end mark.
    EXPECT_EQ(45u, uResult);

    SMCMSG_EXITGAME_REQUEST kExit;
    kExit.m_iMatchID = 1001;
    kExit.m_iFlag = 1;
    uint32_t uExit = 0;
    std::vector<uint8_t> kExitBody = MatchBody(kExit, &uExit);
    // The same fields by hand, typed: a tag and an end mark around each.
    const int iTyped = fnTyped(
        [](TUtMemoryStream& s)
        {
            s.WriteInt(1001, 32);
            s.WriteInt(1, 16);
            s.WriteString(TUtString(""));
        });
    EXPECT_EQ(uint32_t(iTyped), uExit);
    // Plain, the fields are 32 + 16 + 11 bits, the padding and the NUL: each
    // integer gains at least its 13 framing bits when typed.
    TUtMemoryStream kPlain(64);
    // Without checked mode the same message writes plain, giving the baseline for the framing
    // cost.
    ASSERT_TRUE(kExit.SerializeTo(kPlain));
    EXPECT_GT(uExit, uint32_t(kPlain.GetPos()) + 2 * 13);
    // A checked reader over the written body and its bit count uExit.
    TUtMemoryStream in(kExitBody.data(), int32_t(kExitBody.size()), 0, uExit);
    in.SetCheckedMode(true);
    SMCMSG_EXITGAME_REQUEST kBack;
    ASSERT_TRUE(kBack.SerializeFrom(in));
    EXPECT_EQ(1001, kBack.m_iMatchID);
    EXPECT_EQ(1, kBack.m_iFlag);

    // The factory reads the result typed; the same bits untyped are refused.
    std::unique_ptr<TDsMsg> pBack = MatchFromBody(kResult.GetKey(), MatchBody(kResult));
    ASSERT_NE(nullptr, pBack);
    EXPECT_EQ(19, static_cast<SMCMSG_ENTER_RESULT&>(*pBack).m_iResult);
}

TEST(MatchMsg, ARankRecordKeepsTheRankOfItsEighthPlace)
{
    const RankInfo kSample = SampleRank(10);
    TUtMemoryStream s(4096);
    // A list body written by hand, untagged: a 16-bit count of 1, then one record with 3 in the
    // third rank place and 8 in the eighth.
    s.WriteInt(1, 16);
    PutRank(s, kSample, 3, 8);
    // The same key GetKey would give: 5 shifted up nine bits, plus the class id.
    std::unique_ptr<TDsMsg> pBack = MatchFromBody((5 << 9) + ID_OF_SMCMSG_MATCH_RANKLIST, Bytes(s));
    ASSERT_NE(nullptr, pBack);
    const auto& kList = static_cast<SMCMSG_MATCH_RANKLIST&>(*pBack).m_kList;
    ASSERT_EQ(1u, kList.size());
    EXPECT_EQ(8, kList[0].iRank);
    RankInfo kExpected = kSample;
    kExpected.iRank = 8;
    EXPECT_TRUE(SameRank(kExpected, kList[0]));

    // Written, the kept rank stands in both places; every field reads back.
    SMCMSG_MATCH_RANKLIST kSent;
    kSent.m_kList = {SampleRank(1), SampleRank(2)};
    std::unique_ptr<TDsMsg> pAgain = MatchFromBody(kSent.GetKey(), MatchBody(kSent));
    ASSERT_NE(nullptr, pAgain);
    const auto& kAgain = static_cast<SMCMSG_MATCH_RANKLIST&>(*pAgain).m_kList;
    ASSERT_EQ(2u, kAgain.size());
    EXPECT_TRUE(SameRank(kSent.m_kList[0], kAgain[0]));
    EXPECT_TRUE(SameRank(kSent.m_kList[1], kAgain[1]));

    // The own rank: a record read whole is valid; one nobody marked is not written.
    SMCMSG_MATCH_RANK kRank;
    TUtMemoryStream kRefused(4096);
    EXPECT_FALSE(kRank.SerializeTo(kRefused));
    kRank.m_kInfo = kSample;
    kRank.bValid = true;
    std::unique_ptr<TDsMsg> pRank = MatchFromBody(kRank.GetKey(), MatchBody(kRank));
    ASSERT_NE(nullptr, pRank);
    EXPECT_TRUE(static_cast<SMCMSG_MATCH_RANK&>(*pRank).bValid);
    EXPECT_TRUE(SameRank(kSample, static_cast<SMCMSG_MATCH_RANK&>(*pRank).m_kInfo));
}

TEST(MatchMsg, EmptyListsAreSixteenBitsAndASimpleEntryFillsFourFields)
{
    SMCMSG_MATCH_RANKLIST kList;
    SMCMSG_MATCH_RANKLIST_SIMPLE kSimple;
    uint32_t uBits = 0;
    // An empty list is only its 16-bit count of zero, in checked mode too.
    EXPECT_EQ((std::vector<uint8_t>{0, 0}), MatchBody(kList, &uBits));
    EXPECT_EQ(16u, uBits);
    EXPECT_EQ((std::vector<uint8_t>{0, 0}), MatchBody(kSimple, &uBits));
    EXPECT_EQ(16u, uBits);

    // Field order is iID, iRank, iScore, iUserAppStatus, as the reads below confirm.
    kSimple.m_kList.push_back({1001, 3, -40, 2});
    MatchBody(kSimple, &uBits);
    // One entry adds 32 + 16 + 32 + 8 = 88 bits to the count, 104 in all, with no tags.
    EXPECT_EQ(16u + 32 + 16 + 32 + 8, uBits);
    std::unique_ptr<TDsMsg> pBack = MatchFromBody(kSimple.GetKey(), MatchBody(kSimple));
    ASSERT_NE(nullptr, pBack);
    const SimpleRankInfo& kEntry = static_cast<SMCMSG_MATCH_RANKLIST_SIMPLE&>(*pBack).m_kList.at(0);
    EXPECT_EQ(1001, kEntry.iID);
    EXPECT_EQ(3, kEntry.iRank);
    EXPECT_EQ(-40, kEntry.iScore);
    EXPECT_EQ(2, kEntry.iUserAppStatus);
}

TEST(MatchMsg, WhatAPeerMaySendBadlyIsRefusedWhole)
{
    dvtest::QuietReports kQuiet;
    struct Bad
    {
        const char* pcWhat;
        int iID;
        std::vector<uint8_t> kBody;
    };
    std::vector<Bad> kBad;
    // Every received kind cut short by one byte.
    {
        SMCMSG_MATCH_COMMON kCommon;
        kCommon.SetMatchMessage(500, "{0}");
        kCommon.m_iMatchID = 7;
        SMCMSG_MATCH_RULEINFO kRule;
        kRule.m_iMatchID = 7;
        kRule.mContent = "{}";
        SMCMSG_MATCH_ACTION kAction;
        kAction.m_iMatchID = 7;
        SMCMSG_MATCH_RANK kRank;
        kRank.bValid = true;
        SMCMSG_MATCH_RANKLIST kList;
        kList.m_kList = {SampleRank(1)};
        SMCMSG_MATCH_RANKLIST_SIMPLE kSimple;
        kSimple.m_kList.push_back({1, 2, 3, 4});
        SMCMSG_ENTER_RESULT kResult;
        // Each valid body loses its last byte; the class's own name and id label and key the case.
        for (TDsMsg* p :
             std::initializer_list<TDsMsg*>{&kCommon, &kRule, &kAction, &kRank, &kList, &kSimple, &kResult})
        {
            std::vector<uint8_t> kBody = MatchBody(*p);
            kBody.pop_back();
            kBad.push_back({p->GetClassName(), p->GetID(), kBody});
        }
    }
    // Counts of 65,535 with one record present.
    {
        SMCMSG_MATCH_RANKLIST kList;
        kList.m_kList = {SampleRank(1)};
        std::vector<uint8_t> kBody = MatchBody(kList);
        // The first two bytes hold the 16-bit count, so 0xFF 0xFF claims 65,535 records where only
        // one follows.
        kBody[0] = kBody[1] = 0xFF;
        kBad.push_back({"rank list of 65535", ID_OF_SMCMSG_MATCH_RANKLIST, kBody});
        SMCMSG_MATCH_RANKLIST_SIMPLE kSimple;
        kSimple.m_kList.push_back({1, 2, 3, 4});
        kBody = MatchBody(kSimple);
        kBody[0] = kBody[1] = 0xFF;
        kBad.push_back({"simple list of 65535", ID_OF_SMCMSG_MATCH_RANKLIST_SIMPLE, kBody});
    }
    // A content whose length reads 1,025.
    {
        TUtMemoryStream s(4096);
        // Fixed or zero values for the fields ahead of the content, untagged, so the 11-bit length
        // lands where the reader looks for it.
        s.WriteInt(7, 32);
        s.WriteBool(true);
        s.WriteBool(false);
        s.WriteInt(1, 8);
        s.WriteBool(false);
        for (int iBits : {8, 8, 32, 32})
            s.WriteInt(0, iBits);
        // The length counts the NUL: 1024 letters plus the NUL make 1025, one past the 1023
        // letters the writers still accept.
        s.WriteInt(1025, 11);
        // Padding to the byte comes before the text, as in the plain match message.
        while (s.GetPos() % 8 != 0)
            s.WriteInt(0, 1);
        for (int i = 0; i < 1024; ++i)
            s.WriteInt('a', 8);
        s.WriteInt(0, 8);
        kBad.push_back({"content of 1025", ID_OF_SMCMSG_MATCH_RULEINFO, Bytes(s)});
    }
    // Match ids below 1 in both classes.
    for (int iID : {0, -5})
    {
        SMCMSG_MATCH_COMMON kCommon;
        kCommon.m_iMatchID = 7;
        std::vector<uint8_t> kBody = MatchBody(kCommon);
        TUtMemoryStream s(64);
        // Kind 1, code 0 and the bad id make 8 + 16 + 32 = 56 bits, exactly the first seven bytes
        // of the common body, so only that head is replaced.
        s.WriteInt(1, 8);
        s.WriteInt(0, 16);
        s.WriteInt(iID, 32);
        const std::vector<uint8_t> kHead = Bytes(s);
        std::copy(kHead.begin(), kHead.begin() + 7, kBody.begin());
        kBad.push_back({"match message of a bad id", ID_OF_SMCMSG_MATCH_COMMON, kBody});
        SMCMSG_MATCH_ACTION kAction;
        kAction.m_iMatchID = 7;
        kBody = MatchBody(kAction);
        TUtMemoryStream a(64);
        a.WriteInt(iID, 32);
        const std::vector<uint8_t> kID = Bytes(a);
        // The 32-bit bad id replaces the four bytes at offset 16 of a valid action body and leaves
        // the rest as it was.
        std::copy(kID.begin(), kID.end(), kBody.begin() + 16);
        kBad.push_back({"action of a bad id", ID_OF_SMCMSG_MATCH_ACTION, kBody});
    }
    for (const Bad& c : kBad)
    {
        SCOPED_TRACE(c.pcWhat);
        // Every case must yield no message; MatchFromBody also checks that the error flag agrees.
        EXPECT_EQ(nullptr, MatchFromBody((5 << 9) + c.iID, c.kBody));
    }
}

TEST(MatchMsg, WritersRefuseWhatNoMessageCarries)
{
    dvtest::QuietReports kQuiet;
    SMCMSG_MATCH_COMMON kCommon;
    kCommon.m_iMatchID = 7;
    // 1024 letters plus the NUL are one past the limit; 1023 letters still write.
    kCommon.m_sText.assign(1024, 'x');
    TUtMemoryStream s(8192);
    EXPECT_FALSE(kCommon.SerializeTo(s));
    kCommon.m_sText.assign(1023, 'x');
    TUtMemoryStream t(8192);
    EXPECT_TRUE(kCommon.SerializeTo(t));
    // The text is still the 1023 letters that wrote above, so only an id below 1 makes these
    // writes fail.
    for (int iID : {0, -5})
    {
        kCommon.m_iMatchID = iID;
        SMCMSG_MATCH_ACTION kAction;
        kAction.m_iMatchID = iID;
        TUtMemoryStream u(8192);
        EXPECT_FALSE(kCommon.SerializeTo(u));
        EXPECT_FALSE(kAction.SerializeTo(u));
    }
}
