// The login messages to the bit: golden bodies of every kind with their bit
// totals, reading them back (signed result, 16-bit list ids), bodies cut
// short, the names and system id, and the gamebase list's factory entry,
// whose copy is a programming error.
#include "features/LoginMsg.h"

#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtMemoryStream.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Nx::Login;

namespace
{
// One golden case: make returns a heap message, which the loop takes over with unique_ptr, and
// kBytes is the exact body expected.
struct Golden
{
    const char* pcName;
    std::function<TDsMsg*()> make;
    int iBits;
    std::vector<uint8_t> kBytes;
};

// int8_t cuts iResult to one signed byte, so -2 is written as 0xFE.
SLMSG_LOGIN_RESULT* Result(int iResult, int iKey, int iAccount)
{
    auto* p = new SLMSG_LOGIN_RESULT();
    p->m_cResult = int8_t(iResult);
    p->m_iIdentityKey = iKey;
    p->m_iAccountID = iAccount;
    return p;
}

SLMSG_CLIENT_SELECT_GAMEBASE* Select(int iID, int iValue)
{
    auto* p = new SLMSG_CLIENT_SELECT_GAMEBASE();
    p->m_btGamebaseID = uint8_t(iID);
    p->m_iGamebaseValue = iValue;
    return p;
}

TEST(LoginMsg, GoldenBodiesToTheBit)
{
    const Golden akCases[] = {
        {"result",
         [] { return Result(1, 0x01020304, 1001); },
         72,
         {0x01, 0x04, 0x03, 0x02, 0x01, 0xE9, 0x03, 0x00, 0x00}},
        {"refusal -2",
         [] { return Result(-2, -1, 0); },
         72,
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"select", [] { return Select(7, 0); }, 40, {0x07, 0x00, 0x00, 0x00, 0x00}},
        {"select 255", [] { return Select(255, -1); }, 40, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"login",
         []
         {
             auto* p = new SLMSG_LOGIN();
             p->m_sAccount = "al";
             p->m_sPassword = "pw";
             // 65548 is 0x1000C, written little-endian as 0C 00 01 00.
             p->m_uVersion = 65548;
             p->m_sMachineID = "0A";
             return p;
         },
         152,
         {0x03, 0x00, 'a', 'l', 0x00, 0x03, 0x00, 'p', 'w', 0x00, 0x0C, 0x00, 0x01, 0x00, 0x03, 0x00, '0',
          'A', 0x00}},
        {"test text",
         []
         {
             auto* p = new SIMSG_TEST();
             p->m_sText = "hi";
             return p;
         },
         40,
         {0x03, 0x00, 'h', 'i', 0x00}},
    };
    for (const Golden& kCase : akCases)
    {
        std::unique_ptr<TDsMsg> pMsg(kCase.make());
        TUtMemoryStream s(64);
        // Checked mode is set on the writing stream before each golden case is serialized.
        s.SetCheckedMode(true);
        ASSERT_TRUE(pMsg->SerializeTo(s)) << kCase.pcName;
        EXPECT_EQ(uint32_t(kCase.iBits), s.GetBitSize()) << kCase.pcName;
        EXPECT_EQ(kCase.kBytes, Bytes(s)) << kCase.pcName;
    }
}

TEST(LoginMsg, BodiesReadBackAndShortOnesAreRefused)
{
    // 0xFB read as a signed byte gives -5.
    const uint8_t acResult[] = {0xFB, 0x04, 0x03, 0x02, 0x01, 0xE9, 0x03, 0x00, 0x00};
    TUtMemoryStream s(const_cast<uint8_t*>(acResult), int32_t(sizeof(acResult)), 0, 72);
    SLMSG_LOGIN_RESULT kResult;
    ASSERT_TRUE(kResult.SerializeFrom(s));
    EXPECT_EQ(-5, kResult.m_cResult);
    EXPECT_EQ(0x01020304, kResult.m_iIdentityKey);
    EXPECT_EQ(1001, kResult.m_iAccountID);
    // Reading consumes exactly the 72 bits written, no more.
    EXPECT_EQ(72, s.GetPos());
    // Lengths of 1, 5 and 8 bytes each stop before the ninth byte, within the key or the account.
    for (int iBytes : {1, 5, 8})
    {
        TUtMemoryStream t(const_cast<uint8_t*>(acResult), iBytes, 0, uint32_t(iBytes) * 8);
        SLMSG_LOGIN_RESULT kShort;
        EXPECT_FALSE(kShort.SerializeFrom(t)) << iBytes;
    }

    SLMSG_LOGIN kLogin;
    kLogin.m_sAccount = "alice";
    // A non-ASCII byte and a space must survive the round trip.
    kLogin.m_sPassword = "p\xe5ss word";
    kLogin.m_uVersion = 0xFFFFFFFFu;
    kLogin.m_sMachineID = "00112233AABBCCDD";
    TUtMemoryStream w(256);
    ASSERT_TRUE(kLogin.SerializeTo(w));
    const uint32_t uBytes = w.GetByteSize();
    // Rewinding to bit 0 lets the same stream be read back.
    w.SetBitPos(0);
    SLMSG_LOGIN kBack;
    ASSERT_TRUE(kBack.SerializeFrom(w));
    EXPECT_EQ(kLogin.m_sAccount, kBack.m_sAccount);
    EXPECT_EQ(kLogin.m_sPassword, kBack.m_sPassword);
    EXPECT_EQ(kLogin.m_uVersion, kBack.m_uVersion);
    EXPECT_EQ(kLogin.m_sMachineID, kBack.m_sMachineID);
    // Cut anywhere before its end, the login is refused.
    for (uint32_t uCut : {1u, 2u, 12u, uBytes - 1})
    {
        TUtMemoryStream t(w.GetBuffer(), int32_t(uCut), 0, uCut * 8);
        SLMSG_LOGIN kShort;
        EXPECT_FALSE(kShort.SerializeFrom(t)) << uCut;
    }
    // Reset wipes the password the message held.
    kBack.Reset();
    EXPECT_TRUE(kBack.m_sPassword.empty());
}

TEST(LoginMsg, TheGamebaseListTravelsAsAStreamOfCountAndEntries)
{
    SLMSG_GAMEBASE_LIST kList;
    // One count byte plus three entries of 16-bit id and 32-bit value: 8 + 3 × 48 = 152 bits.
    ASSERT_TRUE(kList.WriteList({{3, 0x11223344u}, {0x0102, 0}, {0xFFFF, 0xFFFFFFFFu}}));
    EXPECT_EQ(152u, kList.GetSendStream()->GetBitSize());
    EXPECT_EQ((std::vector<uint8_t>{0x03, 0x03, 0x00, 0x44, 0x33, 0x22, 0x11, 0x02, 0x01, 0x00, 0x00, 0x00,
                                    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
              Bytes(*kList.GetSendStream()));
    // On the wire: the payload's length in 20 bits, then from a byte its bytes.
    TUtMemoryStream w(64);
    ASSERT_TRUE(kList.SerializeTo(w));
    // The 20-bit length is padded to a byte boundary, giving 24 bits before the payload.
    EXPECT_EQ(24u + 152u, w.GetBitSize());
    // 0x98 is 152, so the length field counts the payload's bits.
    EXPECT_EQ(0x98, w.GetBuffer()[0]);
    EXPECT_EQ(0x00, w.GetBuffer()[1]);
    w.SetBitPos(0);
    SLMSG_GAMEBASE_LIST kBack;
    ASSERT_TRUE(kBack.SerializeFrom(w));
    TUtMemoryStream* pRecv = kBack.GetRecvStream();
    int iCount = 0, iID = 0;
    // The received stream starts with the count byte, then the first entry's 16-bit id.
    ASSERT_TRUE(pRecv->ReadInt(iCount, 8));
    ASSERT_TRUE(pRecv->ReadInt(iID, 16));
    EXPECT_EQ(3, iCount);
    EXPECT_EQ(3, iID);

    // An empty list is its count alone; more than 255 entries do not fit it.
    SLMSG_GAMEBASE_LIST kEmpty;
    ASSERT_TRUE(kEmpty.WriteList({}));
    EXPECT_EQ(8u, kEmpty.GetSendStream()->GetBitSize());
    // 256 entries do not fit the 8-bit count, so WriteList refuses them.
    EXPECT_FALSE(kEmpty.WriteList(std::vector<GamebaseEntry>(256)));
}

TEST(LoginMsg, NamesIdsAndSystem)
{
    struct Case
    {
        std::function<TDsMsg*()> make;
        const char* pcName;
        int iID;
    };
    const Case akCases[] = {
        {[] { return new SIMSG_TEST(); }, "SIMSG_TEST", 1},
        {[] { return new SLMSG_LOGIN(); }, "SLMSG_LOGIN", 2},
        {[] { return new SLMSG_LOGIN_RESULT(); }, "SLMSG_LOGIN_RESULT", 3},
        {[] { return new SLMSG_GAMEBASE_LIST(); }, "SLMSG_GAMEBASE_LIST", 4},
        {[] { return new SLMSG_CLIENT_SELECT_GAMEBASE(); }, "SLMSG_CLIENT_SELECT_GAMEBASE", 5},
    };
    for (const Case& kCase : akCases)
    {
        std::unique_ptr<TDsMsg> pMsg(kCase.make());
        EXPECT_STREQ(kCase.pcName, pMsg->GetClassName());
        EXPECT_EQ(kCase.iID, pMsg->GetID()) << kCase.pcName;
        EXPECT_EQ(3, pMsg->GetType()) << kCase.pcName;
        // For SLMSG_LOGIN the key is (3 << 9) | 2 = 1538.
        EXPECT_EQ((3 << 9) | kCase.iID, pMsg->GetKey()) << kCase.pcName;
        // No body reaches a log through a message's description.
        EXPECT_STREQ("<no-desc>", pMsg->GetDescription()) << kCase.pcName;
    }
}

TEST(LoginMsgDeathTest, TheGamebaseListIsNeverCopied)
{
    GamebaseListEntry kEntry;
    SLMSG_GAMEBASE_LIST kList;
    // CreateCopy must end the process with this message instead of returning a copy.
    EXPECT_DEATH(kEntry.CreateCopy(kList), "SLMSG_GAMEBASE_LIST is never copied");
    // A clone (a stage taking another's factory over) keeps the rule.
    std::unique_ptr<TDsSerializableFactoryEntry> pClone(kEntry.CloneEntry());
    EXPECT_DEATH(pClone->CreateCopy(kList), "SLMSG_GAMEBASE_LIST is never copied");
    TDsSerializableFactory kFactory;
    kFactory.RegisterFactoryEntry(new GamebaseListEntry());
    // ConstructCopy goes through the registered GamebaseListEntry, so the factory path dies the
    // same way.
    EXPECT_DEATH(kFactory.ConstructCopy(kList), "SLMSG_GAMEBASE_LIST is never copied");
}
} // namespace
