// The middleware's system messages: their wire form after the key, the
// factory that rebuilds them, copies, the echo's bounces and bad bodies.
#include "Messages/VSvBufferedMessage.h"
#include "Messages/VSvSystemMsg.h"
#include "MwTestSupport.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::function<std::unique_ptr<TDsMsg>()> MakeFn;
typedef std::function<void(TUtMemoryStream&)> WriteFn;
typedef std::function<void(TDsMsg&, TDsMsg&)> SameFn;

// The bits that the writer puts after a 16-bit key, in plain mode.
std::string After16(const WriteFn& write)
{
    // A 16-bit zero is written first so that the fields after it start at the same bit offset as
    // in a real message. Text fields align to a byte, so their padding depends on that offset.
    // Bits(s, 16) then drops those first 16 bits.
    TUtMemoryStream s(1024);
    s.WriteInt(0, 16);
    write(s);
    return Bits(s, 16);
}

template <class Msg> Msg& As(TDsMsg& msg)
{
    // A failed cast is recorded together with the message's class name.
    Msg* p = dynamic_cast<Msg*>(&msg);
    EXPECT_NE(p, nullptr) << msg.GetClassName();
    return *p;
}

TDsAddress SampleAddress()
{
    return TDsAddress("10.0.0.5", 4000, 4001);
}

TDsVirAddress SampleVirAddress()
{
    TDsVirAddress a(232, 9, 2);
    // Channel 2 is set to 17 so that the address has a channel to carry.
    a.SetChannel(2, 17);
    return a;
}

void FillInfo(TUtConfiguration& info)
{
    info.SetValue("Name", "Hall");
    info.SetValue("SceneFile", "hall.scn");
    info.SetValue("Client", "42");
}

// The same block, looked up without case.
void SameInfo(TUtConfiguration& a, TUtConfiguration& b)
{
    EXPECT_EQ(a.LabelCount(), b.LabelCount());
    for (const char* pcLabel : {"name", "SCENEFILE", "Client"})
    {
        ASSERT_NE(b.GetValue(pcLabel), nullptr) << pcLabel;
        EXPECT_STREQ(a.GetValue(pcLabel)->GetBuffer(), b.GetValue(pcLabel)->GetBuffer());
    }
}

// The result is 32 bits, the fixed body size of both payload cases.
std::string Payload8(int iByte)
{
    // Length 8 in 20 bits, fill to the byte after key and length (36 bits), the byte.
    return Field(8, 20) + Field(0, 4) + Field(uint64_t(iByte), 8);
}

void FillPayload(TDsMsg& msg, int iByte)
{
    // The byte goes straight into the send stream; SerializeWithKey then writes it after its
    // length, as Payload8 shows.
    msg.GetSendStream()->WriteInt(iByte, 8);
}

void SameSystemPayload(TDsMsg&, TDsMsg& b)
{
    TUtMemoryStream& r = *b.GetRecvStream();
    // The received payload keeps its own size: exactly the 8 bits sent, holding 0x5A.
    ASSERT_EQ(r.GetBitSize(), 8u);
    EXPECT_EQ(r.GetBuffer()[0], 0x5A);
}

// Each row covers one registered message: its key, its body length when fixed, how to build it,
// the bits expected after the key and the checks on the rebuilt copy.
struct SystemCase
{
    int iID;
    int iBodyBits; // -1: not fixed
    MakeFn make;
    std::function<std::string(TDsMsg&)> body;
    SameFn same;
};

const SameFn kNoFields = [](TDsMsg&, TDsMsg&) {};

std::vector<SystemCase> Cases()
{
    // There are eighteen rows, one per factory entry, and they are not all in key order (476 comes
    // before 475).
    return {
        {467, -1,
         []
         {
             auto p = std::make_unique<VSvMsgIdentityInfo>();
             p->m_iID = 7;
             p->m_iSubID = 3;
             p->m_iLoginCode = 0xBEEF;
             FillInfo(p->m_Info);
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg& m)
         {
             // The three numbers take 32 + 32 + 16 = 80 bits. The block is written after zeros of
             // the same widths so that it lands at bit 96, as in the message; substr(80) then cuts
             // away those zeros and keeps only the block.
             return Field(7, 32) + Field(3, 32) + Field(0xBEEF, 16) +
                    After16(
                        [&](TUtMemoryStream& s)
                        {
                            s.WriteInt(0, 32);
                            s.WriteInt(0, 32);
                            s.WriteInt(0, 16);
                            As<VSvMsgIdentityInfo>(m).m_Info.Serialize(s);
                        })
                        .substr(80);
         },
         [](TDsMsg& a, TDsMsg& b)
         {
             auto &x = As<VSvMsgIdentityInfo>(a), &y = As<VSvMsgIdentityInfo>(b);
             EXPECT_EQ(y.m_iID, 7);
             EXPECT_EQ(y.m_iSubID, 3);
             EXPECT_EQ(y.m_iLoginCode, 0xBEEF);
             SameInfo(x.m_Info, y.m_Info);
         }},
        {468, 0, [] { return std::unique_ptr<TDsMsg>(new VSvMsgRequestIdentityInfo); },
         [](TDsMsg&) { return std::string(); }, kNoFields},
        {470, 1,
         []
         {
             auto p = std::make_unique<VSvMsgRunGameServer>();
             // The default is true, so false shows that the field was really written.
             p->m_bRun = false;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return std::string("0"); },
         [](TDsMsg&, TDsMsg& b) { EXPECT_FALSE(As<VSvMsgRunGameServer>(b).m_bRun); }},
        {471, -1,
         []
         {
             auto p = std::make_unique<VSvMsgServerAddr>();
             p->SetVirAddress(232, SampleVirAddress());
             p->SetAddress(232, SampleAddress());
             // SetClientInfo takes the client id and then the login code, as the body order shows.
             p->SetClientInfo(1234, 77);
             p->m_iExtra = -1;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&)
         {
             return After16(
                 [](TUtMemoryStream& s)
                 {
                     // The order is class id, server virtual address, 16-bit login code, address,
                     // client id, then the extra value.
                     s.WriteInt(232, 32);
                     SampleVirAddress().SerializeTo(s);
                     s.WriteInt(77, 16);
                     SampleAddress().SerializeTo(s);
                     s.WriteInt(1234, 32);
                     s.WriteInt(-1, 32);
                 });
         },
         [](TDsMsg&, TDsMsg& b)
         {
             auto& y = As<VSvMsgServerAddr>(b);
             EXPECT_EQ(y.GetConnectionClassID(), 232);
             EXPECT_EQ(y.GetServerVirAddress(), SampleVirAddress());
             EXPECT_EQ(y.GetLoginCode(), 77);
             EXPECT_STREQ(y.GetAddress().GetHost().GetBuffer(), "10.0.0.5");
             EXPECT_EQ(y.GetAddress().GetPort(), 4000);
             EXPECT_EQ(y.GetAddress().GetSecondPort(), 4001);
             EXPECT_EQ(y.GetClientID(), 1234);
             EXPECT_EQ(y.GetExtra(), -1);
         }},
        {472, 48,
         []
         {
             auto p = std::make_unique<VSvMsgEnterRequest>();
             // The body is 16 + 32 = 48 bits.
             p->m_iParam16 = 0xABCD;
             p->m_iParam32 = 0x12345678;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return Field(0xABCD, 16) + Field(0x12345678, 32); },
         [](TDsMsg&, TDsMsg& b)
         {
             EXPECT_EQ(As<VSvMsgEnterRequest>(b).m_iParam16, 0xABCD);
             EXPECT_EQ(As<VSvMsgEnterRequest>(b).m_iParam32, 0x12345678);
         }},
        {473, 70,
         []
         {
             auto p = std::make_unique<VSvMsgEnterRequestResult>();
             p->m_iParam16 = 1;
             p->m_iParam32 = 2;
             // 0x3FFFFF is the largest 22-bit value, so the result field is used to its full
             // width: 16 + 32 + 22 = 70 bits.
             p->m_iResult = 0x3FFFFF;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return Field(1, 16) + Field(2, 32) + Field(0x3FFFFF, 22); },
         [](TDsMsg&, TDsMsg& b)
         {
             auto& y = As<VSvMsgEnterRequestResult>(b);
             EXPECT_EQ(y.m_iParam16, 1);
             EXPECT_EQ(y.m_iParam32, 2);
             EXPECT_EQ(y.m_iResult, 0x3FFFFF);
         }},
        {474, 36,
         []
         {
             auto p = std::make_unique<VSvMsgDisconnectReq>();
             // 13 fits the 4-bit reason field, whose largest value is 15: 4 + 32 = 36 bits.
             p->m_iReason = 13;
             p->m_iID = 0x01020304;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return Field(13, 4) + Field(0x01020304, 32); },
         [](TDsMsg&, TDsMsg& b)
         {
             EXPECT_EQ(As<VSvMsgDisconnectReq>(b).m_iReason, 13);
             EXPECT_EQ(As<VSvMsgDisconnectReq>(b).m_iID, 0x01020304);
         }},
        {476, 0, [] { return std::unique_ptr<TDsMsg>(new VSvMsgClientReady); },
         [](TDsMsg&) { return std::string(); }, kNoFields},
        {475, 0, [] { return std::unique_ptr<TDsMsg>(new VSvMsgStageReady); },
         [](TDsMsg&) { return std::string(); }, kNoFields},
        {479, 32,
         []
         {
             auto p = std::make_unique<VSvMsgString>();
             FillPayload(*p, 0x5A);
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return Payload8(0x5A); }, SameSystemPayload},
        {480, -1,
         []
         {
             auto p = std::make_unique<VSvMsgConfigSetting>();
             FillInfo(p->m_Info);
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg& m)
         { return After16([&](TUtMemoryStream& s) { As<VSvMsgConfigSetting>(m).m_Info.Serialize(s); }); },
         [](TDsMsg& a, TDsMsg& b)
         { SameInfo(As<VSvMsgConfigSetting>(a).m_Info, As<VSvMsgConfigSetting>(b).m_Info); }},
        {481, 64,
         []
         {
             auto p = std::make_unique<VSvMsgGameWorldTime>();
             p->m_iWorldTime = 0x0123456789ABCDEFLL;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         // The stream's 64-bit form: the high word, then the low word.
         [](TDsMsg&) { return Field(0x01234567, 32) + Field(0x89ABCDEF, 32); },
         [](TDsMsg&, TDsMsg& b)
         { EXPECT_EQ(As<VSvMsgGameWorldTime>(b).m_iWorldTime, 0x0123456789ABCDEFLL); }},
        {482, 0, [] { return std::unique_ptr<TDsMsg>(new VSvMsgQueryRemoteAddress); },
         [](TDsMsg&) { return std::string(); }, kNoFields},
        {483, -1,
         []
         {
             auto p = std::make_unique<VSvMsgRemoteAddress>();
             p->m_Address = SampleAddress();
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return After16([](TUtMemoryStream& s) { SampleAddress().SerializeTo(s); }); },
         [](TDsMsg&, TDsMsg& b)
         {
             const TDsAddress& a = As<VSvMsgRemoteAddress>(b).m_Address;
             EXPECT_STREQ(a.GetHost().GetBuffer(), "10.0.0.5");
             EXPECT_EQ(a.GetPort(), 4000);
             EXPECT_EQ(a.GetSecondPort(), 4001);
         }},
        {485, 32,
         []
         {
             auto p = std::make_unique<VSvMsgGamebaseDeletePlayer>();
             p->m_iPlayerID = 99;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return Field(99, 32); },
         [](TDsMsg&, TDsMsg& b) { EXPECT_EQ(As<VSvMsgGamebaseDeletePlayer>(b).m_iPlayerID, 99); }},
        {486, -1,
         []
         {
             auto p = std::make_unique<VSvMsgEcho>();
             p->m_iSendTime = 1000;
             p->m_sText = "ping";
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&)
         {
             return After16(
                 [](TUtMemoryStream& s)
                 {
                     // Send time, text and bounce count come in that order. The default count of 2
                     // is written, and the reader takes one off.
                     s.WriteInt(1000, 32);
                     s.WriteString("ping");
                     s.WriteInt(2, 32);
                 });
         },
         [](TDsMsg&, TDsMsg& b)
         {
             auto& y = As<VSvMsgEcho>(b);
             EXPECT_EQ(y.m_iSendTime, 1000);
             EXPECT_STREQ(y.m_sText.GetBuffer(), "ping");
             EXPECT_EQ(y.m_iBounces, 1); // one bounce taken off on reading
         }},
        {487, 1,
         []
         {
             auto p = std::make_unique<VSvMsgShutdownProcess>();
             p->m_bExit = true;
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return std::string("1"); },
         [](TDsMsg&, TDsMsg& b) { EXPECT_TRUE(As<VSvMsgShutdownProcess>(b).m_bExit); }},
        {489, 32,
         []
         {
             auto p = std::make_unique<VSvMsgRegionState>();
             FillPayload(*p, 0x5A);
             return std::unique_ptr<TDsMsg>(std::move(p));
         },
         [](TDsMsg&) { return Payload8(0x5A); }, SameSystemPayload},
    };
}
} // namespace

TEST(SystemMsgTest, EveryRegisteredMessageWritesItsFieldsAndIsRebuiltEqual)
{
    FileReports reports;
    VSvSystemMsgFactory factory;
    const std::vector<SystemCase> cases = Cases();
    // The row count and the factory's entry count are both 18, so every registered message has a
    // row.
    ASSERT_EQ(cases.size(), 18u);
    EXPECT_EQ(factory.GetEntryCount(), 18);
    for (const SystemCase& c : cases)
    {
        SCOPED_TRACE(c.iID);
        std::unique_ptr<TDsMsg> pMsg = c.make();
        // System messages have type 0, and the ID also serves as the key.
        EXPECT_EQ(pMsg->GetType(), 0);
        EXPECT_EQ(pMsg->GetID(), c.iID);
        EXPECT_EQ(pMsg->GetKey(), c.iID);
        ASSERT_NE(factory.FindEntry(c.iID), nullptr);

        TUtMemoryStream s(2048);
        ASSERT_TRUE(pMsg->SerializeWithKey(s));
        // The first 16 bits must be the ID itself.
        EXPECT_EQ(Bits(s).substr(0, 16), Field(uint64_t(c.iID), 16));
        const std::string sBody = Bits(s, 16);
        EXPECT_EQ(sBody, c.body(*pMsg));
        if (c.iBodyBits >= 0)
        {
            EXPECT_EQ(int(sBody.size()), c.iBodyBits);
        }

        s.SetBitPos(0);
        bool bError = false;
        // The message is rebuilt with bNew true, from bit 0 of the same stream.
        std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(s, factory, true, bError));
        ASSERT_NE(pBack, nullptr);
        EXPECT_FALSE(bError);
        EXPECT_STREQ(pBack->GetClassName(), pMsg->GetClassName());
        // The read position ends at the written size, so the reader takes exactly the bits that
        // were written.
        EXPECT_EQ(uint32_t(s.GetPos()), s.GetBitSize());
        c.same(*pMsg, *pBack);
    }
}

TEST(SystemMsgTest, KeysNamesAndTheRegistryRange)
{
    VSvSystemMsgFactory factory;
    // 0x1d3 is 467, the lowest registry ID. The name, description and command line have fixed
    // default texts.
    EXPECT_EQ(VSvMsgIdentityInfo().GetKey(), 0x1d3);
    EXPECT_STREQ(VSvMsgIdentityInfo().GetClassName(), "VSvMsgIdentityInfo");
    EXPECT_STREQ(VSvMsgIdentityInfo().GetDescription(), "<no-desc>");
    EXPECT_STREQ(VSvMsgIdentityInfo().GetCmdLine(), "NULL");
    EXPECT_EQ(VSvMsgRegionState().GetKey(), 489);
    // The registry spans 467 to 491, but not every key in that span has an entry.
    EXPECT_EQ(factory.GetMinRegistryID(), 467);
    EXPECT_EQ(factory.GetMaxRegistryID(), 491);
    // The log message is built but never registered; 477 has no class at all.
    EXPECT_EQ(factory.FindEntry(ID_OF_VSvMsgLog), nullptr);
    EXPECT_EQ(factory.FindEntry(ID_OF_VSvMsgVirDest), nullptr);
}

TEST(SystemMsgTest, DefaultsOfTheCatalogue)
{
    VSvMsgLog log;
    TUtMemoryStream s(256);
    ASSERT_TRUE(log.SerializeWithKey(s));
    // 160 zero bits then 32 one bits: the log's defaults as written after the key.
    EXPECT_EQ(Bits(s, 16).substr(0, 192), std::string(160, '0') + Field(0xFFFFFFFF, 32));

    EXPECT_TRUE(VSvMsgRunGameServer().m_bRun);
    EXPECT_FALSE(VSvMsgShutdownProcess().m_bExit);
    EXPECT_EQ(VSvMsgEcho().m_iBounces, 2);
    EXPECT_FALSE(VSvMsgServerAddr().GetAddress().IsAssigned(false));
}

TEST(SystemMsgTest, AnEchoReadWithNoBounceLeftIsSpent)
{
    // Reading takes one bounce off and stops at 0. 2 becomes 1 and 1 becomes 0, both still live.
    // 0, -3 and INT32_MIN all read as 0 and are spent, so the lowest value does not wrap when
    // reduced.
    struct SystemCase
    {
        int32_t iOnWire, iAfterRead;
        bool bSpent;
    } cases[] = {{2, 1, false}, {1, 0, false}, {0, 0, true}, {-3, 0, true}, {INT32_MIN, 0, true}};
    for (const SystemCase& c : cases)
    {
        VSvMsgEcho kOut;
        kOut.m_iBounces = c.iOnWire;
        TUtMemoryStream s(64);
        ASSERT_TRUE(kOut.SerializeTo(s));
        s.SetBitPos(0);
        VSvMsgEcho kIn;
        ASSERT_TRUE(kIn.SerializeFrom(s)) << c.iOnWire;
        EXPECT_EQ(kIn.m_iBounces, c.iAfterRead) << c.iOnWire;
        EXPECT_EQ(kIn.IsSpent(), c.bSpent) << c.iOnWire;
    }
    EXPECT_FALSE(VSvMsgEcho().IsSpent()); // a local one was never read
}

TEST(SystemMsgTest, OnlyTheRemoteAddressQueryLeavesTheModeAlone)
{
    VSvMsgQueryRemoteAddress query;
    VSvMsgRequestIdentityInfo request;
    TUtMemoryStream s(16);
    // Checked mode is switched on before both calls so that any change shows.
    s.SetCheckedMode(true);
    EXPECT_TRUE(query.SerializeFrom(s));
    EXPECT_TRUE(s.GetCheckedMode());
    // Nothing is read, and the position stays at 0.
    EXPECT_EQ(s.GetPos(), 0);
    EXPECT_TRUE(request.SerializeTo(s));
    // Writing the identity request switches checked mode off.
    EXPECT_FALSE(s.GetCheckedMode());
}

TEST(SystemMsgTest, AReceivedKey477IsRefusedByTheFactory)
{
    FileReports reports;
    VSvSystemMsgFactory factory;
    TUtMemoryStream s(16);
    s.WriteInt(ID_OF_VSvMsgVirDest, 16);
    s.SetBitPos(0);
    bool bError = false;
    EXPECT_EQ(TDsMsg::UnSerialize(s, factory, true, bError), nullptr);
    EXPECT_TRUE(bError);
    // The unknown key is reported in hex; 0x1dd is 477.
    EXPECT_TRUE(Reported(reports, "factory entry: 0x1dd not found"));
}

TEST(SystemMsgTest, ACutConfigurationBlockIsRefused)
{
    FileReports reports;
    VSvSystemMsgFactory factory;
    VSvMsgIdentityInfo identity;
    FillInfo(identity.m_Info);
    TUtMemoryStream whole(1024);
    ASSERT_TRUE(identity.SerializeWithKey(whole));
    // Every cut inside the block (past the three numbers) is refused, by both
    // construction paths.
    for (uint32_t uBytes = 12; uBytes < whole.GetByteSize(); uBytes += 5)
    {
        // Both bNew values are tried, so both construction paths see every cut.
        for (bool bNew : {true, false})
        {
            SCOPED_TRACE(uBytes);
            // The cut stream holds uBytes bytes, that is, uBytes * 8 bits, read from bit 0.
            TUtMemoryStream cut(whole.GetBuffer(), int32_t(uBytes), 0, uBytes * 8);
            bool bError = false;
            EXPECT_EQ(TDsMsg::UnSerialize(cut, factory, bNew, bError), nullptr);
            EXPECT_TRUE(bError);
        }
    }
    EXPECT_TRUE(Reported(reports, "Constructs msg-VSvMsgIdentityInfo#467 fail!(stream issue)"));
}

namespace
{
// A configuration setting message by hand: entry "A" with "one", a
// 1023-byte text and a third value whose length field says iLastLength
// (well formed: iLastLength - 1 bytes and the NUL), then entry "B".
TUtMemoryStream& WriteSettingWithText(TUtMemoryStream& s, uint32_t uLastLength)
{
    // The block is written by hand after the configuration-setting key. The entry count of 2
    // matches "of 2" in the report below, and entry A has 3 values.
    s.WriteInt(VSvMsgConfigSetting().GetKey(), 16);
    for (int i = 0; i < 3; ++i)
        s.WriteString("", 32);
    s.WriteInt(0, 32);
    s.WriteInt(2, 32);
    s.WriteString("A", 32);
    s.WriteInt(3, 32);
    s.WriteString("one", 32);
    // 1023 bytes plus the NUL make 1024, the longest text a writer produces.
    s.WriteString(std::string(1023, 'y').c_str(), 32);
    // The third value's length is written raw, in the stream's string-length width, so any figure
    // can go on the wire. The text is then byte-aligned, as a string's would be.
    s._WriteInt(uLastLength, TUtMemoryStream::m_iStrLenBitCnt);
    s.AlignToByte();
    // uLastLength - 1 letters followed by the NUL keep the value well formed, so only its length
    // can be refused.
    for (uint32_t i = 0; i + 1 < uLastLength; ++i)
        s._WriteInt('q', 8);
    s._WriteInt(0, 8);
    s.WriteString("B", 32);
    s.WriteInt(1, 32);
    s.WriteString("two", 32);
    // The stream is rewound so that the caller reads from the key.
    s.SetBitPos(0);
    return s;
}

std::vector<std::string> ValuesOf(TUtConfiguration& info, const char* pcLabel)
{
    std::vector<std::string> values;
    // An absent label gives an empty list.
    if (info.SelectLabel(pcLabel))
        for (const TUtString* p = info.FirstValue(); p; p = info.NextValue())
            values.push_back(p->GetBuffer());
    return values;
}
} // namespace

TEST(SystemMsgTest, ATextLongerThanAnyWriterSendsDropsTheMessage)
{
    VSvSystemMsgFactory factory;
    {
        // 1023 bytes and the NUL: the longest text travels whole.
        FileReports reports;
        TUtMemoryStream s(8192);
        bool bError = false;
        std::unique_ptr<TDsMsg> pMsg(
            TDsMsg::UnSerialize(WriteSettingWithText(s, 1024), factory, true, bError));
        auto* pSetting = dynamic_cast<VSvMsgConfigSetting*>(pMsg.get());
        ASSERT_NE(pSetting, nullptr);
        EXPECT_FALSE(bError);
        EXPECT_EQ(ValuesOf(pSetting->m_Info, "A"),
                  (std::vector<std::string>{"one", std::string(1023, 'y'), std::string(1023, 'q')}));
        EXPECT_EQ(ValuesOf(pSetting->m_Info, "B"), std::vector<std::string>{"two"});
    }
    // Both 1025 and 2047 exceed 1024, so the message is dropped with "string too long".
    for (uint32_t uLength : {1025u, 2047u})
    {
        SCOPED_TRACE(uLength);
        FileReports reports;
        TUtMemoryStream s(8192);
        bool bError = false;
        EXPECT_EQ(TDsMsg::UnSerialize(WriteSettingWithText(s, uLength), factory, true, bError), nullptr);
        EXPECT_TRUE(bError);
        EXPECT_TRUE(Reported(reports, "string too long"));
        EXPECT_TRUE(Reported(reports, "Constructs msg-VSvMsgConfigSetting#480 fail!(stream issue)"));

        // The list stops at the value that failed: what came before it is
        // kept, nothing after it is read.
        TUtConfiguration info;
        // The same stream is written again, and the key is read by hand so that Deserialize starts
        // at the block.
        WriteSettingWithText(s, uLength);
        int iKey = 0;
        ASSERT_TRUE(s.ReadInt(iKey, 16));
        EXPECT_FALSE(info.Deserialize(s));
        // Entry 0, which is A, fails on its third value. Its first two values stay, and B is never
        // read.
        EXPECT_TRUE(Reported(reports, "entry 0 of 2 cannot be read (value count 3)"));
        EXPECT_EQ(ValuesOf(info, "A"), (std::vector<std::string>{"one", std::string(1023, 'y')}));
        EXPECT_EQ(info.GetValue("B"), nullptr);
    }
}

TEST(SystemMsgTest, APrototypeReadAgainHoldsOnlyTheNewBlock)
{
    FileReports reports;
    VSvSystemMsgFactory factory;
    VSvMsgConfigSetting first, second;
    first.m_Info.SetValue("Old", "1");
    second.m_Info.SetValue("New", "2");
    TUtMemoryStream s(1024);
    ASSERT_TRUE(first.SerializeWithKey(s));
    ASSERT_TRUE(second.SerializeWithKey(s));
    s.SetBitPos(0);
    bool bError = false;
    // Both reads pass bNew false. The first result is not kept. The second holds only the label of
    // the second block, one label in all, found as "new" regardless of case.
    TDsMsg::UnSerialize(s, factory, false, bError);
    auto* pProto = dynamic_cast<VSvMsgConfigSetting*>(TDsMsg::UnSerialize(s, factory, false, bError));
    ASSERT_NE(pProto, nullptr);
    EXPECT_EQ(pProto->m_Info.LabelCount(), 1);
    EXPECT_NE(pProto->m_Info.GetValue("new"), nullptr);
}

TEST(SystemMsgTest, ResetClearsTheIdentityButNotARegionState)
{
    VSvMsgIdentityInfo identity;
    identity.m_iID = 5;
    identity.m_iSubID = 6;
    FillInfo(identity.m_Info);
    // Reset zeroes the ID and empties the block, but keeps the sub-ID.
    identity.Reset();
    EXPECT_EQ(identity.m_iID, 0);
    EXPECT_EQ(identity.m_iSubID, 6);
    EXPECT_EQ(identity.m_Info.LabelCount(), 0);

    VSvMsgRegionState state;
    FillPayload(state, 1);
    // A region state keeps its 8 payload bits through Reset; a string message loses them.
    state.Reset();
    EXPECT_EQ(state.GetSendStream()->GetBitSize(), 8u);
    VSvMsgString text;
    FillPayload(text, 1);
    text.Reset();
    EXPECT_EQ(text.GetSendStream()->GetBitSize(), 0u);
}

TEST(SystemMsgTest, CopiesKeepTheHeaderButForTheEnterRequests)
{
    VSvSystemMsgFactory factory;
    const TDsVirAddress header(238, 4, 1);

    VSvMsgServerAddr addr;
    addr.SetVirAddress(234, SampleVirAddress());
    addr.SetClientInfo(5, 6);
    // The header is set after the fields, and the copy keeps both the header and the fields.
    addr.SetVirAddress(header);
    std::unique_ptr<TDsMsg> pAddr(factory.ConstructCopy(addr));
    auto* pAddrCopy = dynamic_cast<VSvMsgServerAddr*>(pAddr.get());
    ASSERT_NE(pAddrCopy, nullptr);
    EXPECT_EQ(pAddrCopy->GetVirAddress(), header);
    EXPECT_EQ(pAddrCopy->GetServerVirAddress(), SampleVirAddress());
    EXPECT_EQ(pAddrCopy->GetClientID(), 5);
    EXPECT_EQ(pAddrCopy->GetLoginCode(), 6);

    VSvMsgEnterRequest request;
    request.m_iParam16 = 3;
    request.m_iParam32 = 4;
    request.SetVirAddress(header);
    // Copies of the enter request and its result keep their fields but come back with a default
    // header.
    std::unique_ptr<TDsMsg> pRequest(factory.ConstructCopy(request));
    auto* pRequestCopy = dynamic_cast<VSvMsgEnterRequest*>(pRequest.get());
    ASSERT_NE(pRequestCopy, nullptr);
    EXPECT_EQ(pRequestCopy->m_iParam16, 3);
    EXPECT_EQ(pRequestCopy->m_iParam32, 4);
    EXPECT_EQ(pRequestCopy->GetVirAddress(), TDsVirAddress());

    VSvMsgEnterRequestResult result;
    result.m_iParam16 = 3;
    result.m_iResult = 9;
    result.SetVirAddress(header);
    std::unique_ptr<TDsMsg> pResult(factory.ConstructCopy(result));
    auto* pResultCopy = dynamic_cast<VSvMsgEnterRequestResult*>(pResult.get());
    ASSERT_NE(pResultCopy, nullptr);
    EXPECT_EQ(pResultCopy->m_iParam16, 3);
    EXPECT_EQ(pResultCopy->m_iResult, 9);
    EXPECT_EQ(pResultCopy->GetVirAddress(), TDsVirAddress());
}

TEST(SystemMsgDeathTest, TheBlockMessagesCannotBeCopied)
{
    VSvSystemMsgFactory factory;
    // Copying either block message stops on a check whose expression is "0".
    EXPECT_DEATH(factory.ConstructCopy(VSvMsgIdentityInfo()), "exp: \"0\"");
    EXPECT_DEATH(factory.ConstructCopy(VSvMsgConfigSetting()), "exp: \"0\"");
}

TEST(SystemMsgTest, AnEchoBouncesOnceAndGivesTheRoundTrip)
{
    plat::ManualClock clock;
    plat::ScopedClockSource scope(clock);
    // Near the 32-bit wrap of the millisecond clock.
    clock.AdvanceNanoseconds((int64_t(0xFFFFFFFFu) - 1000 - 150) * 1000000);
    VSvSystemMsgFactory factory;
    VSvMsgEcho sent;
    sent.m_sText = "gamebase";
    // After the advance, the send time reads 0xFFFFFFFF - 150, which is 150 ms before the 32-bit
    // millisecond clock wraps.
    EXPECT_EQ(uint32_t(sent.m_iSendTime), 0xFFFFFFFFu - 150);

    TUtMemoryStream out(256);
    ASSERT_TRUE(sent.SerializeWithKey(out));
    out.SetBitPos(0);
    bool bError = false;
    std::unique_ptr<TDsMsg> pAtPeer(TDsMsg::UnSerialize(out, factory, true, bError));
    auto* pPeer = dynamic_cast<VSvMsgEcho*>(pAtPeer.get());
    ASSERT_NE(pPeer, nullptr);
    // Sent with 2 bounces, the echo arrives with 1.
    EXPECT_EQ(pPeer->m_iBounces, 1);

    // 250 ms later, the millisecond clock has wrapped round to 99.
    clock.AdvanceSeconds(0.25);
    TUtMemoryStream back(256);
    ASSERT_TRUE(pPeer->SerializeWithKey(back));
    back.SetBitPos(0);
    std::unique_ptr<TDsMsg> pHome(TDsMsg::UnSerialize(back, factory, true, bError));
    auto* pBack = dynamic_cast<VSvMsgEcho*>(pHome.get());
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->m_iBounces, 0);
    EXPECT_STREQ(pBack->m_sText.GetBuffer(), "gamebase");
    // 250 is still expected, because 99 - 4294967145 in 32-bit unsigned arithmetic is 250.
    EXPECT_EQ(pBack->RoundTripMilliseconds(), 250u);

    // An echo that arrives spent stays spent instead of bouncing for ever.
    for (int iBounces : {0, -1})
    {
        pBack->m_iBounces = iBounces;
        TUtMemoryStream again(256);
        ASSERT_TRUE(pBack->SerializeWithKey(again));
        again.SetBitPos(0);
        std::unique_ptr<TDsMsg> pAgain(TDsMsg::UnSerialize(again, factory, true, bError));
        ASSERT_NE(pAgain, nullptr);
        EXPECT_EQ(static_cast<VSvMsgEcho*>(pAgain.get())->m_iBounces, 0);
    }
}

TEST(SystemMsgTest, ABufferedMessageKeepsAFactoryCopyUnderItsStub)
{
    CalibrateOnce();
    TDsApp app;
    VSvSystemMsgFactory factory;
    // The factory is merged so that the app can copy the message through it.
    app.MergeMsgFactory(&factory);
    VSvMsgDisconnectReq req;
    req.m_iReason = 4;

    // The buffered message holds a copy at a new address, with the same reason, under the key
    // given.
    VSvBufferedMessage kept(&app, TUtIntTypeIntID(232, 17), req);
    EXPECT_EQ(kept.GetStubKey(), TUtIntTypeIntID(232, 17));
    auto* pCopy = dynamic_cast<VSvMsgDisconnectReq*>(kept.GetMsg());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, &req);
    EXPECT_EQ(pCopy->m_iReason, 4);

    // Without an app, nothing is copied.
    VSvBufferedMessage none(nullptr, TUtIntTypeIntID(232, 17), req);
    EXPECT_EQ(none.GetMsg(), nullptr);
    // A message the factory does not know is not kept.
    FileReports reports;
    // VSvMsgLog has no factory entry, so nothing is kept; the report this produces is captured.
    VSvBufferedMessage unknown(&app, TUtIntTypeIntID(232, 17), VSvMsgLog());
    EXPECT_EQ(unknown.GetMsg(), nullptr);
}

TEST(SystemMsgTest, AFieldTooWideIsRefusedAndTheRestStillWritten)
{
    FileReports reports;
    VSvMsgDisconnectReq req;
    req.m_iReason = 16; // the reasons travel in 4 bits
    req.m_iID = 7;
    TUtMemoryStream s(64);
    // 16 needs 5 bits. The write fails with ERROR_VALUE_RANGE and the reason field is left out,
    // but the 32-bit ID 7 is still written, so the body is that ID alone.
    EXPECT_FALSE(req.SerializeWithKey(s));
    EXPECT_EQ(s.GetErrorState(true), TUtStream::ERROR_VALUE_RANGE);
    EXPECT_EQ(Bits(s, 16), Field(7, 32));

    VSvMsgServerAddr addr;
    addr.SetClientInfo(9, 0x10000); // the login code travels in 16 bits
    TUtMemoryStream t(256);
    EXPECT_FALSE(addr.SerializeWithKey(t));
    // The login code 0x10000 needs 17 bits. Even so, the last 64 bits written are client id 9 and
    // extra 0.
    EXPECT_EQ(Bits(t).substr(t.GetBitSize() - 64), Field(9, 32) + Field(0, 32));
}
