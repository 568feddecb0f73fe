// The base of the feature systems: the handler table (filled once, first
// handler kept, dispatch by message id), messages that no handler takes,
// the untyped body of a feature message to the bit, the factory entry's
// read, and requests without a stub to send them through.
#include "base/SubSystem.h"

#include "Client/VSvCtClient.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStubManager.h"
#include "Utility/TUtMemoryStream.h"

#include "FeatureTestSupport.h"
#include "testkit/FileReports.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ClientTest::Reported;

namespace
{
enum
{
    TEST_SYSTEM_ID = 42,
    ID_OF_TESTMSG_FIELDS = 3,
    ID_OF_TESTMSG_EMPTY = 4,
    ID_OF_TESTMSG_UNHANDLED = 9,
};

// A message of every field kind the feature messages use.
class TESTMSG_FIELDS : public TDsMsg
{
    TDS_MSG_CLASS(TESTMSG_FIELDS, ID_OF_TESTMSG_FIELDS)
public:
    int GetType() const override { return TEST_SYSTEM_ID; }
    bool SerializeTo(TUtStream& s) override
    {
        Nx::BeginFields(s);
        return Nx::WriteField(s, m_cByte, 8) && Nx::WriteField(s, m_sShort, 16) &&
               Nx::WriteField(s, m_iInt, 32) && Nx::WriteFlag(s, m_bFlag) && Nx::WriteText(s, m_sText);
    }
    bool SerializeFrom(TUtStream& s) override
    {
        s_bTypedOnEntry = s.GetCheckedMode();
        Nx::BeginFields(s);
        return Nx::ReadField(s, m_cByte, 8) && Nx::ReadField(s, m_sShort, 16) &&
               Nx::ReadField(s, m_iInt, 32) && Nx::ReadFlag(s, m_bFlag) && Nx::ReadText(s, m_sText);
    }

    int8_t m_cByte = -1;
    int16_t m_sShort = -1;
    int32_t m_iInt = 0;
    bool m_bFlag = false;
    std::string m_sText;
    static bool s_bTypedOnEntry;
};
bool TESTMSG_FIELDS::s_bTypedOnEntry = false;

// Ids of the test system without fields.
template <int ID> class TestEmptyMsg : public TDsMsg
{
public:
    int GetID() const override { return ID; }
    int GetType() const override { return TEST_SYSTEM_ID; }
    const char* GetClassName() const override { return "TESTMSG_EMPTY"; }
    bool SerializeTo(TUtStream& s) override
    {
        Nx::BeginFields(s);
        return true;
    }
    bool SerializeFrom(TUtStream& s) override
    {
        Nx::BeginFields(s);
        return true;
    }
};
typedef TestEmptyMsg<ID_OF_TESTMSG_EMPTY> TESTMSG_EMPTY;
typedef TestEmptyMsg<ID_OF_TESTMSG_UNHANDLED> TESTMSG_UNHANDLED;

// A message of another system that shares the first message's id.
class OtherSystemMsg : public TestEmptyMsg<ID_OF_TESTMSG_FIELDS>
{
public:
    int GetType() const override { return TEST_SYSTEM_ID + 1; }
};

class TestSystem : public Nx::SubSystem
{
public:
    TUtString GetName() const override { return "TestSystem"; }
    int GetSystemID() const override { return TEST_SYSTEM_ID; }
    bool RegisterFactoryEntries() override
    {
        return InsertFeatureEntry<TESTMSG_FIELDS>() && InsertFeatureEntry<TESTMSG_EMPTY>();
    }
    // A request through the stage's region stub.
    bool Request(int iValue)
    {
        TESTMSG_FIELDS kMsg;
        kMsg.m_iInt = iValue;
        return SendToRegion(kMsg);
    }
    bool RequestCommunity()
    {
        TESTMSG_EMPTY kMsg;
        return SendToCommunity(kMsg);
    }

    int m_iRegistrations = 0;
    std::vector<std::string> m_kCalls;

protected:
    void RegisterMsgFunctions() override
    {
        ++m_iRegistrations;
        NX_MSG_FUN(ID_OF_TESTMSG_FIELDS, OnRecvFields);
        NX_MSG_FUN(ID_OF_TESTMSG_EMPTY, OnRecvEmpty);
        // A second handler for a taken id: reported, the first one stays.
        NX_MSG_FUN(ID_OF_TESTMSG_FIELDS, OnRecvFieldsAgain);
    }
    void OnRecvFields(TDsMsg* pMsg, TDsStub*)
    {
        m_kCalls.push_back(std::string("fields ") + pMsg->GetClassName());
    }
    void OnRecvFieldsAgain(TDsMsg*, TDsStub*) { m_kCalls.push_back("again"); }
    // Handlers may answer bool, as the core's tables allow.
    bool OnRecvEmpty(TDsMsg*, TDsStub*)
    {
        m_kCalls.push_back("empty");
        return false;
    }
};

class FeatureSystem : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ClientTest::CalibrateStageTimer(); }
    void SetUp() override
    {
        m_kStage.RegisterSystem(&m_kSystem);
        ASSERT_TRUE(m_kSystem.Initialize());
        m_reports.Clear();
    }
    void TearDown() override { m_kStage.UnregisterSystem(&m_kSystem); }

    FileReports m_reports;
    VSvCtClient m_kStage;
    TestSystem m_kSystem;
};

TESTMSG_FIELDS Sample()
{
    TESTMSG_FIELDS kMsg;
    kMsg.m_cByte = 0x5A;
    kMsg.m_sShort = 0x1234;
    kMsg.m_iInt = int32_t(0x89ABCDEF);
    kMsg.m_bFlag = true;
    kMsg.m_sText = "ab";
    return kMsg;
}
} // namespace

TEST_F(FeatureSystem, TheFirstMessageFillsTheTableAndLaterOnesDoNot)
{
    EXPECT_EQ(0, m_kSystem.GetMsgFunctions().Count());
    TESTMSG_FIELDS kFields;
    TESTMSG_EMPTY kEmpty;
    EXPECT_TRUE(m_kSystem.HandleMsg(&kFields, nullptr));
    EXPECT_EQ(1, m_kSystem.m_iRegistrations);
    EXPECT_EQ(2, m_kSystem.GetMsgFunctions().Count());
    m_reports.Clear();
    // A handler's own answer does not matter: the id was in the table.
    EXPECT_TRUE(m_kSystem.HandleMsg(&kEmpty, nullptr));
    EXPECT_TRUE(m_kSystem.HandleMsg(&kFields, nullptr));
    EXPECT_EQ(1, m_kSystem.m_iRegistrations);
    EXPECT_EQ(0u, m_reports.Count());
    EXPECT_EQ((std::vector<std::string>{"fields TESTMSG_FIELDS", "empty", "fields TESTMSG_FIELDS"}),
              m_kSystem.m_kCalls);
}

TEST_F(FeatureSystem, ASecondHandlerForAnIdIsReportedAndTheFirstKeepsIt)
{
    TESTMSG_FIELDS kFields;
    m_kSystem.HandleMsg(&kFields, nullptr);
    ASSERT_EQ(1u, m_reports.Count());
    const FileReport& r = m_reports.All()[0];
    EXPECT_EQ(1, r.iMode);
    EXPECT_EQ(1, r.iKind);
    EXPECT_EQ("TDS_MSG_FUN() error !!", r.sTitle);
    EXPECT_EQ("Insert msg. function FAIL(Msg:ID_OF_TESTMSG_FIELDS, Fun:OnRecvFieldsAgain)", r.sText);
    EXPECT_EQ((std::vector<std::string>{"fields TESTMSG_FIELDS"}), m_kSystem.m_kCalls);
}

TEST_F(FeatureSystem, DispatchGoesByMessageIdNotKey)
{
    // Only the application looks at the system id; the table sees the id.
    OtherSystemMsg kOther;
    ASSERT_NE(TESTMSG_FIELDS().GetKey(), kOther.GetKey());
    EXPECT_TRUE(m_kSystem.HandleMsg(&kOther, nullptr));
    EXPECT_EQ((std::vector<std::string>{"fields TESTMSG_EMPTY"}), m_kSystem.m_kCalls);
}

TEST_F(FeatureSystem, AnIdWithoutHandlerIsNotHandledAndReachesTheStagesLog)
{
    TESTMSG_UNHANDLED kMsg;
    EXPECT_FALSE(m_kSystem.HandleMsg(&kMsg, nullptr));
    m_reports.Clear();
    EXPECT_FALSE(m_kStage.HandleMsg(&kMsg, nullptr));
    EXPECT_TRUE(Reported(m_reports, "Message not handled !"));
    EXPECT_TRUE(m_kSystem.m_kCalls.empty());
    // The stage routes the handled ones to the system.
    TESTMSG_FIELDS kFields;
    EXPECT_TRUE(m_kStage.HandleMsg(&kFields, nullptr));
    EXPECT_EQ(1u, m_kSystem.m_kCalls.size());
}

TEST_F(FeatureSystem, TheIntegerQueryAnswers127)
{
    EXPECT_EQ(127, m_kSystem.GetSystemRank());
    EXPECT_EQ(0, VSvFrFriendSystem().GetSystemRank());
}

TEST(FeatureFields, TheBodyIsUntypedBitsOfTheFieldWidths)
{
    TESTMSG_FIELDS kMsg = Sample();
    TUtMemoryStream s(64);
    ASSERT_TRUE(kMsg.SerializeWithKey(s));
    // Key 42 * 512 + 3; the byte, the short, the int, the flag at bit 72, the
    // 11-bit length 3, the byte boundary, "ab" and the NUL.
    EXPECT_EQ(16 + 8 + 16 + 32 + 1 + 11 + 4 + 24, s.GetPos());
    EXPECT_EQ(
        (std::vector<uint8_t>{0x03, 0x54, 0x5A, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x07, 0x00, 'a', 'b', 0}),
        Bytes(s));
    EXPECT_FALSE(s.GetCheckedMode());
}

TEST(FeatureFields, NarrowFieldsCarryTheirLowBits)
{
    struct Case
    {
        int iValue, iBits;
        std::vector<uint8_t> bytes;
    };
    const Case kCases[] = {
        {-1, 8, {0xFF}},
        {-1, 16, {0xFF, 0xFF}},
        {-1, 32, {0xFF, 0xFF, 0xFF, 0xFF}},
        {-2, 8, {0xFE}},
        {0x1FF, 8, {0xFF}}, // only the field's bits travel
        {-32768, 16, {0x00, 0x80}},
        {int(0x80000000), 32, {0, 0, 0, 0x80}},
        {200, 8, {200}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.iValue) + " in " + std::to_string(c.iBits));
        TUtMemoryStream s(8);
        ASSERT_TRUE(Nx::WriteField(s, c.iValue, c.iBits));
        EXPECT_EQ(c.iBits, s.GetPos());
        EXPECT_EQ(c.bytes, Bytes(s));
    }
    // Read back as the field's own type: all ones are -1 in a signed field.
    TESTMSG_FIELDS kDefaults;
    TUtMemoryStream s(64);
    ASSERT_TRUE(kDefaults.SerializeTo(s));
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x02, 0x00, 0x00}), Bytes(s));
    s.SetBitPos(0);
    TESTMSG_FIELDS kBack;
    kBack.m_cByte = 1;
    kBack.m_sShort = 1;
    ASSERT_TRUE(kBack.SerializeFrom(s));
    EXPECT_EQ(-1, kBack.m_cByte);
    EXPECT_EQ(-1, kBack.m_sShort);
    uint8_t uUnsigned = 0;
    s.SetBitPos(0);
    ASSERT_TRUE(Nx::ReadField(s, uUnsigned, 8));
    EXPECT_EQ(255, uUnsigned);
}

TEST(FeatureFields, StringsOf1023AndOfNoCharacters)
{
    // 1023 characters travel whole, the length 1024 in 11 bits.
    TESTMSG_FIELDS kLong;
    kLong.m_sText.assign(1023, 'x');
    kLong.m_sText[0] = 'a';
    kLong.m_sText[1022] = 'z';
    TUtMemoryStream s(2048);
    ASSERT_TRUE(kLong.SerializeTo(s));
    EXPECT_EQ(0, s.GetErrorState(false));
    const uint8_t* p = s.GetBuffer();
    // The length starts at bit 57: bits 57..67 hold 1024 (only bit 67 set).
    EXPECT_EQ(0x00, p[7] & 0xFE);
    EXPECT_EQ(0x08, p[8]);
    EXPECT_EQ('a', p[9]);
    EXPECT_EQ('z', p[9 + 1022]);
    EXPECT_EQ(0, p[9 + 1023]);
    EXPECT_EQ(8 * (9 + 1024), s.GetPos());
    s.SetBitPos(0);
    TESTMSG_FIELDS kBack;
    ASSERT_TRUE(kBack.SerializeFrom(s));
    EXPECT_EQ(kLong.m_sText, kBack.m_sText);

    // An empty text is the length 1 and one NUL after the byte boundary.
    TESTMSG_FIELDS kEmpty = Sample();
    kEmpty.m_sText.clear();
    TUtMemoryStream e(64);
    ASSERT_TRUE(kEmpty.SerializeTo(e));
    EXPECT_EQ(8 * 10, e.GetPos());
    EXPECT_EQ((std::vector<uint8_t>{0x5A, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x03, 0x00, 0x00}), Bytes(e));
    e.SetBitPos(0);
    kBack.m_sText = "old";
    ASSERT_TRUE(kBack.SerializeFrom(e));
    EXPECT_EQ("", kBack.m_sText);
}

TEST_F(FeatureSystem, TheFactoryEntryReadsTypedAroundAnUntypedBody)
{
    TDsSerializableFactory* pFactory = m_kStage.GetMsgFactory();
    ASSERT_NE(nullptr, pFactory->FindEntry(TESTMSG_FIELDS().GetKey()));
    TESTMSG_FIELDS kSent = Sample();
    TUtMemoryStream s(64);
    ASSERT_TRUE(kSent.SerializeWithKey(s));
    TUtMemoryStream in(s.GetBuffer(), int32_t(s.GetByteSize()), 0, uint32_t(s.GetPos()));
    TESTMSG_FIELDS::s_bTypedOnEntry = false;
    bool bError = true;
    std::unique_ptr<TDsMsg> pMsg(TDsMsg::UnSerialize(in, *pFactory, true, bError));
    ASSERT_NE(nullptr, pMsg);
    EXPECT_FALSE(bError);
    EXPECT_TRUE(TESTMSG_FIELDS::s_bTypedOnEntry);
    EXPECT_FALSE(in.GetCheckedMode());
    EXPECT_EQ(s.GetPos(), in.GetPos());
    auto* pBack = dynamic_cast<TESTMSG_FIELDS*>(pMsg.get());
    ASSERT_NE(nullptr, pBack);
    EXPECT_EQ(0x5A, pBack->m_cByte);
    EXPECT_EQ(0x1234, pBack->m_sShort);
    EXPECT_EQ(int32_t(0x89ABCDEF), pBack->m_iInt);
    EXPECT_TRUE(pBack->m_bFlag);
    EXPECT_EQ("ab", pBack->m_sText);
    // Handed to the stage, the built message reaches its handler once.
    EXPECT_TRUE(m_kStage.HandleMsg(pMsg.get(), nullptr));
    EXPECT_EQ(1u, m_kSystem.m_kCalls.size());

    // A body that ends before its text is refused whole.
    TUtMemoryStream cut(s.GetBuffer(), 10, 0, 80);
    bError = false;
    EXPECT_EQ(nullptr, TDsMsg::UnSerialize(cut, *pFactory, true, bError));
    EXPECT_TRUE(bError);
}

TEST_F(FeatureSystem, ARequestWithoutARegionStubIsFalseAndQueuesNothing)
{
    ASSERT_EQ(nullptr, m_kStage.GetRegionStub());
    EXPECT_FALSE(m_kSystem.Request(7));
    EXPECT_FALSE(m_kSystem.RequestCommunity());
    EXPECT_EQ(0, m_kStage.GetBufferedMessageCount());
    for (int iType : {VSV_VIR_REGION_STUB, VSV_VIR_COMMUNITY_SERVER_STUB})
        EXPECT_EQ(0, m_kStage.FindStubManager(iType)->GetStubCount());
    // A system in no stage sends nothing either.
    TestSystem kLoose;
    EXPECT_FALSE(kLoose.Request(7));
    EXPECT_EQ(0u, m_reports.Count());
}
