// The factory entry over a message class and the message factory: bounds,
// registration, merging, removal, construction from a key, copies, command
// words and the dump texts.
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "MsgTestSupport.h"

#include <memory>

namespace
{
// A message of another system with a command word and typed fields.
class TestSysMsg : public TDsMsg
{
    // The message ID is 11 and the constructor sets base type 118, so the key is (118 << 9) | 11 =
    // 60416 + 11 = 60427, or 0xec0b, the value the tests below look up and expect in logs and
    // dumps.
    TDS_MSG_CLASS(TestSysMsg, 11)
    TestSysMsg() { SetBaseType(118); }
    // A command word of its own lets ConstructFromCmdLine find this class; the lowercase word used
    // below finds nothing, so the match keeps case.
    const char* GetCmdLine() const override { return "SYNC11"; }
    // A 12-bit integer then a string; SerializeFrom must read the same widths in the same order,
    // or every later field is read from the wrong bits.
    bool SerializeTo(TUtStream& s) override { return s.WriteInt(m_iValue, 12) && s.WriteString(m_sText); }
    bool SerializeFrom(TUtStream& s) override { return s.ReadInt(m_iValue, 12) && s.ReadString(m_sText); }
    int m_iValue = 0;
    TUtString m_sText;
};

// A message with a chosen system type and ID and an empty body, so registration and bounds can be
// checked on keys alone.
template <int iType, int iID> class IdMsg : public TDsMsg
{
public:
    IdMsg() { SetBaseType(iType); }
    int GetID() const override { return iID; }
    const char* GetClassName() const override { return "IdMsg"; }
    bool SerializeTo(TUtStream&) override { return true; }
    bool SerializeFrom(TUtStream&) override { return true; }
};

// The application's factory: system ids 0..127, message ids 1..511.
class AppFactory : public TDsSerializableFactory
{
public:
    // Types 0..TDS_MAX_SYSTEM_ID and IDs 1..TDS_MAX_MSG_ID; the death tests show 127 as the
    // highest type and 1 as the lowest ID.
    AppFactory() { SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID); }
};
} // namespace

// The entry is built for TDsMsgStubConnectSetting, whose type is 0, so its key equals its ID, 499.
TEST(FactoryEntryTest, TheTenOperationsForwardToThePrototype)
{
    MsgReportRecorder rec;
    std::unique_ptr<TDsSerializableFactoryEntry> pEntry(new TUtSerialFactEntryT<TDsMsgStubConnectSetting>());
    EXPECT_EQ(pEntry->GetType(), 0);
    EXPECT_EQ(pEntry->GetID(), 499);
    EXPECT_EQ(pEntry->GetKey(), 499);
    EXPECT_STREQ(pEntry->GetCmdLine(), "NULL");
    TDsMsg* pProto = pEntry->GetPrototype();
    ASSERT_NE(dynamic_cast<TDsMsgStubConnectSetting*>(pProto), nullptr);
    // The prototype is made once, and the same pointer comes back on each call.
    EXPECT_EQ(pEntry->GetPrototype(), pProto);

    std::unique_ptr<TDsSerializableFactoryEntry> pClone(pEntry->CloneEntry());
    EXPECT_NE(pClone.get(), pEntry.get());
    EXPECT_EQ(pClone->GetKey(), 499);
    // A cloned entry has its own prototype, so reading into one never changes the other.
    EXPECT_NE(pClone->GetPrototype(), pProto);

    TDsMsgStubConnectSetting source;
    source.m_iStubType = 77;
    source.m_InnerID = TUtIntTypeIntID(-1, 5);
    // CreateCopy builds a new message and copies the source's fields, the nested ID included.
    std::unique_ptr<TDsMsg> pCopy(pEntry->CreateCopy(source));
    auto* pSetting = dynamic_cast<TDsMsgStubConnectSetting*>(pCopy.get());
    ASSERT_NE(pSetting, nullptr);
    EXPECT_NE(pCopy.get(), &source);
    EXPECT_EQ(pSetting->m_iStubType, 77);
    EXPECT_EQ(pSetting->m_InnerID, TUtIntTypeIntID(-1, 5));
    // A message of another class under the same entry is not copied.
    TDsMsgPingMsg ping;
    EXPECT_EQ(pEntry->CreateCopy(ping), nullptr);

    // Without a stream, Create gives a fresh default message that the caller owns.
    std::unique_ptr<TDsMsg> pDefault(pEntry->Create(nullptr));
    EXPECT_EQ(dynamic_cast<TDsMsgStubConnectSetting*>(pDefault.get())->m_iStubType, 0);

    // The fields of 499 are typed: the entry switches typed mode on to read
    // them and off afterwards.
    TUtMemoryStream s(64);
    s.SetCheckedMode(true);
    source.SerializeTo(s);
    s.SetCheckedMode(false);
    s.SetBitPos(0);
    std::unique_ptr<TDsMsg> pRead(pEntry->Create(&s));
    // Create turns typed mode on only for its read and leaves it off afterwards.
    EXPECT_FALSE(s.GetCheckedMode());
    EXPECT_EQ(s.GetErrorState(false), 0);
    EXPECT_EQ(dynamic_cast<TDsMsgStubConnectSetting*>(pRead.get())->m_InnerID, TUtIntTypeIntID(-1, 5));

    s.SetBitPos(0);
    // ReadPrototype reads into the entry's own prototype and returns that object, so it stays
    // owned by the entry.
    EXPECT_EQ(pEntry->ReadPrototype(&s), pProto);
    EXPECT_FALSE(s.GetCheckedMode());
    EXPECT_EQ(static_cast<TDsMsgStubConnectSetting*>(pProto)->m_iStubType, 77);
    // With no stream nothing is read, and the prototype still holds 77 from the read just before.
    EXPECT_EQ(pEntry->ReadPrototype(nullptr), pProto);
    EXPECT_EQ(static_cast<TDsMsgStubConnectSetting*>(pProto)->m_iStubType, 77);

    // Plain bits read in typed mode: the reader fails and the stream says so.
    TUtMemoryStream plain(64);
    TDsMsgStubConnectChecking checking;
    checking.SerializeTo(plain);
    plain.SetBitPos(0);
    // The result is deleted at once; only the stream's error state is checked.
    delete pEntry->Create(&plain);
    EXPECT_NE(plain.GetErrorState(true), 0);
}

// Keys at the limits are accepted, and a factory with an equal pair of bounds accepts any value on
// that side.
TEST(FactoryTest, BoundsAreEnforcedOnlyWhenAPairDiffers)
{
    AppFactory app;
    // The two corners of AppFactory's range, type 0 ID 1 and type 127 ID 511, both register.
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<0, 1>>());
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<127, 511>>());
    EXPECT_EQ(app.GetEntryCount(), 2);
    // Type bounds (0, 0): every system id.
    TDsSystemMsgFactory core;
    core.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<126, 511>>());
    // (126 << 9) | 511 = 64512 + 511 = 65023; type 126 passes because the core factory's type
    // bounds are equal.
    EXPECT_NE(core.FindEntry((126 << 9) | 511), nullptr);
    TDsSerializableFactory open;
    open.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<0, 0>>());
    // A factory whose bounds are never set accepts even type 0 ID 0, which AppFactory refuses
    // below.
    EXPECT_EQ(open.GetEntryCount(), 1);
}

// Each failing registration ends the process with exit code 1; (.|\n)* lets the expected text span
// several report lines.
TEST(FactoryDeathTest, OutOfBoundsAndTakenKeysAreProgrammingErrors)
{
    // The fast style forks the child without re-running the test binary.
    GTEST_FLAG_SET(death_test_style, "fast");
    // ID 0 is below AppFactory's lowest ID, 1.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            AppFactory app;
            app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<5, 0>>());
        },
        testing::ExitedWithCode(1),
        "The ID you registering\\(0\\) is smaller than MinRegistryID\\(1\\)(.|\n)*exp: \"0\"");
    // Type 128 is one past AppFactory's highest type, 127.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            AppFactory app;
            app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<128, 3>>());
        },
        testing::ExitedWithCode(1),
        "The Type you registering\\(128\\) is greater than MaxRegistryType\\(127\\)(.|\n)*exp: \"0\"");
    // The core factory's IDs start at 492, so 491 is refused even though any type is let through.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TDsSystemMsgFactory core;
            core.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<0, 491>>());
        },
        testing::ExitedWithCode(1), "The ID you registering\\(491\\) is smaller than MinRegistryID\\(492\\)");
    // The core factory already holds key 495; plain registration does not merge, so the taken key
    // trips the bMerge assertion.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TDsSystemMsgFactory core;
            core.RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgPingMsg>());
        },
        testing::ExitedWithCode(1), "Assertion Info. \"Insert FactoryEntry Fail\"(.|\n)*exp: \"bMerge\"");
    // A null entry fails the assertion on the pointer.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TDsSerializableFactory f;
            f.RegisterFactoryEntry(nullptr);
        },
        testing::ExitedWithCode(1), "exp: \"pFactoryEntry\"");
}

// Merging copies the other factory's entries except those whose keys are already taken.
TEST(FactoryTest, MergingKeepsTheEntriesThereAndCopiesTheOthers)
{
    TDsSystemMsgFactory core;
    AppFactory app;
    auto* pOwnPing = new TUtSerialFactEntryT<TDsMsgPingMsg>();
    app.RegisterFactoryEntry(pOwnPing);
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<TestSysMsg>());
    app.MergeFactory(core, true);
    // 2 own entries plus the 9 core keys other than the taken 495 give 11; the core still has its
    // 10.
    EXPECT_EQ(app.GetEntryCount(), 11);
    EXPECT_EQ(core.GetEntryCount(), 10);
    // The own ping entry at 495 is kept, not replaced by the core's.
    EXPECT_EQ(app.FindEntry(495), pOwnPing);
    for (int iKey = 492; iKey <= 501; ++iKey)
    {
        ASSERT_NE(app.FindEntry(iKey), nullptr);
        // Each entry in the merged factory is a distinct object from the core's, 495 included.
        EXPECT_NE(app.FindEntry(iKey), core.FindEntry(iKey));
    }
    // A taken key offered with merge stays the caller's.
    TUtSerialFactEntryT<TDsMsgPingMsg> offered;
    EXPECT_FALSE(app._RegisterFactoryEntry(&offered, true));
    EXPECT_EQ(app.FindEntry(495), pOwnPing);

    // Unmerging removes each key the core holds, the own 495 as well, leaving only TestSysMsg's
    // 60427.
    app.UnmergeFactory(core);
    EXPECT_EQ(app.GetEntryCount(), 1);
    EXPECT_NE(app.FindEntry((118 << 9) | 11), nullptr);
    // The core factory outlives nothing of its own in the merged one.
    {
        TDsSystemMsgFactory temporary;
        app.MergeFactory(temporary, false);
    }
    // The copied ping entry still builds a message after the factory it came from is destroyed.
    std::unique_ptr<TDsMsg> pPing(app.Construct(495, nullptr, true));
    EXPECT_NE(pPing, nullptr);
}

TEST(FactoryTest, RemovalByKeyByTypeAndReplacement)
{
    AppFactory app;
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<118, 1>>());
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<118, 511>>());
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<117, 511>>());
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<IdMsg<119, 1>>());
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<TestSysMsg>());
    app.RemoveFactoryEntriesOfType(118);
    EXPECT_EQ(app.GetEntryCount(), 2);
    EXPECT_NE(app.FindEntry((117 << 9) | 511), nullptr);
    EXPECT_NE(app.FindEntry((119 << 9) | 1), nullptr);

    EXPECT_TRUE(app.RemoveFactoryEntry((119 << 9) | 1));
    EXPECT_FALSE(app.RemoveFactoryEntry((119 << 9) | 1));

    auto* pReplacement = new TUtSerialFactEntryT<IdMsg<117, 511>>();
    EXPECT_TRUE(app.ReplaceFactoryEntry(pReplacement));
    EXPECT_EQ(app.FindEntry((117 << 9) | 511), pReplacement);
    app.RemoveAllFactoryEntries();
    EXPECT_EQ(app.GetEntryCount(), 0);
}

TEST(FactoryTest, ConstructOfAnUnknownKeyIsNullAndLoggedInHex)
{
    MsgReportRecorder rec;
    AppFactory app;
    // 497 is 0x1f1, the form in which the missing key is logged.
    EXPECT_EQ(app.Construct(497, nullptr, true), nullptr);
    EXPECT_TRUE(rec.Has("TDsSerializableFactory::Construct() error !", "factory entry: 0x1f1 not found",
                        TUT_REPORT_KIND_ERROR, TUT_REPORT_MODE_LOG))
        << rec.Dump();

    // From a peer: the key is logged twice over and the read goes on.
    rec.Clear();
    TUtMemoryStream s(16);
    // The 16-bit key 60427 with no body, then a complete ping message behind it.
    s.WriteInt((118 << 9) | 11, 16);
    TDsMsgPingMsg ping;
    ping.SerializeWithKey(s);
    s.SetBitPos(0);
    TDsSystemMsgFactory core;
    bool bError = false;
    // The core factory has no 60427, so UnSerialize returns null, sets bError, and logs
    // Construct's error with 0xec0b plus its own with the key split into type 118 and ID 11.
    EXPECT_EQ(TDsMsg::UnSerialize(s, core, true, bError), nullptr);
    EXPECT_TRUE(bError);
    EXPECT_TRUE(rec.Has("TDsSerializableFactory::Construct() error !", "factory entry: 0xec0b not found"));
    EXPECT_TRUE(rec.Has("TDsMsg::UnSerialize() error !", "Msg of system Type:118, MsgID:11 not found",
                        TUT_REPORT_KIND_ERROR, TUT_REPORT_MODE_LOG))
        << rec.Dump();
    // The failed read took only the 16 key bits, so this call starts at the ping and reads key
    // 495.
    std::unique_ptr<TDsMsg> pNext(TDsMsg::UnSerialize(s, core, true, bError));
    EXPECT_FALSE(bError);
    ASSERT_NE(pNext, nullptr);
    EXPECT_EQ(pNext->GetKey(), 495);
}

// The last argument of Construct picks between a new message and the entry's prototype as the
// object read into.
TEST(FactoryTest, ConstructBuildsNewMessagesOrReadsThePrototype)
{
    AppFactory app;
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<TestSysMsg>());
    const int iKey = (118 << 9) | 11;
    TestSysMsg out;
    out.m_iValue = 4000;
    out.m_sText = "abc";
    TUtMemoryStream s(64);
    ASSERT_TRUE(out.SerializeWithKey(s));

    for (bool bNew : {true, false})
    {
        SCOPED_TRACE(bNew);
        // Bit 16 is just past the key that SerializeWithKey wrote first, so Construct reads only
        // the fields.
        s.SetBitPos(16);
        TDsMsg* pMsg = app.Construct(iKey, &s, bNew);
        ASSERT_NE(pMsg, nullptr);
        // With bNew false the result is the entry's prototype, owned by the entry.
        EXPECT_EQ(pMsg == app.FindEntry(iKey)->GetPrototype(), !bNew);
        EXPECT_EQ(static_cast<TestSysMsg*>(pMsg)->m_iValue, 4000);
        EXPECT_EQ(static_cast<TestSysMsg*>(pMsg)->m_sText, "abc");
        // Only a new message belongs to the caller and is deleted.
        if (bNew)
            delete pMsg;
    }
    // Without a stream: a default message, or the prototype as it is.
    std::unique_ptr<TDsMsg> pDefault(app.Construct(iKey, nullptr, true));
    EXPECT_EQ(static_cast<TestSysMsg*>(pDefault.get())->m_iValue, 0);
    // The prototype keeps 4000 from the second pass of the loop, since with no stream nothing is
    // read into it.
    EXPECT_EQ(static_cast<TestSysMsg*>(app.Construct(iKey, nullptr, false))->m_iValue, 4000);
}

// A body cut short makes the read fail with a warning, whether into a new message or the
// prototype.
TEST(FactoryTest, FieldsRunningPastTheStreamAreRefused)
{
    MsgReportRecorder rec;
    TDsSystemMsgFactory core;
    TDsMsgNetErrorMsg err;
    err.m_iErrorCode = 77;
    TUtMemoryStream full(16);
    ASSERT_TRUE(err.SerializeWithKey(full));
    for (bool bNew : {true, false})
    {
        // Key and three bytes of the four.
        TUtMemoryStream cut(full.GetBuffer(), 5, 0, 40);
        bool bError = false;
        EXPECT_EQ(TDsMsg::UnSerialize(cut, core, bNew, bError), nullptr);
        EXPECT_TRUE(bError);
        // The stream itself reports no error, and the position stays within the 40 bits.
        EXPECT_EQ(cut.GetErrorState(false), 0);
        EXPECT_LE(cut.GetPos(), 40);
        EXPECT_TRUE(rec.Has("TDsSerializableFactory::Construct()",
                            "Constructs msg-TDsMsgNetErrorMsg#496 fail!(stream issue)",
                            TUT_REPORT_KIND_WARNING, TUT_REPORT_MODE_LOG))
            << rec.Dump();
    }
    // A key cut short.
    TUtMemoryStream one(full.GetBuffer(), 1, 0, 8);
    bool bError = false;
    EXPECT_EQ(TDsMsg::UnSerialize(one, core, true, bError), nullptr);
    EXPECT_TRUE(bError);
}

TEST(FactoryTest, ConstructCopyAndCommandWords)
{
    MsgReportRecorder rec;
    AppFactory app;
    app.RegisterFactoryEntry(new TUtSerialFactEntryT<TestSysMsg>());
    // The merged entries are copies, so the temporary factory may go at the end of the statement.
    app.MergeFactory(TDsSystemMsgFactory(), false);
    TestSysMsg msg;
    msg.m_iValue = 12;
    // ConstructCopy finds the entry by the message's key and copies its fields, here 12.
    std::unique_ptr<TDsMsg> pCopy(app.ConstructCopy(msg));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(static_cast<TestSysMsg*>(pCopy.get())->m_iValue, 12);
    TDsSerializableFactory empty;
    rec.Clear();
    // An empty factory returns null and, unlike Construct, reports nothing.
    EXPECT_EQ(empty.ConstructCopy(msg), nullptr);
    EXPECT_TRUE(rec.All().empty());

    TUtMemoryStream s(64);
    // The command word goes first as a plain string, then the fields in typed mode, as
    // TestSysMsg's reader expects.
    s.WriteString(TUtString("SYNC11"));
    s.SetCheckedMode(true);
    msg.m_sText = "hi";
    msg.SerializeTo(s);
    s.SetCheckedMode(false);
    s.SetBitPos(0);
    // ConstructFromCmdLine reads the word, picks the entry whose GetCmdLine matches and reads the
    // fields after it.
    std::unique_ptr<TDsMsg> pByWord(app.ConstructFromCmdLine(s, false));
    ASSERT_NE(pByWord, nullptr);
    EXPECT_EQ(static_cast<TestSysMsg*>(pByWord.get())->m_sText, "hi");

    TUtMemoryStream other(32);
    other.WriteString(TUtString("sync11"));
    other.SetBitPos(0);
    // The word is matched with case, so "sync11" finds no entry.
    EXPECT_EQ(app.ConstructFromCmdLine(other, false), nullptr);
}

TEST(FactoryTest, DumpTexts)
{
    TDsMsgPingMsg ping;
    EXPECT_EQ(ping.DumpText(), "{ Obj:TDsMsgPingMsg(#495),[ <no-desc> ], cmdline: NULL}\n");
    TestSysMsg sys;
    // 60427 is TestSysMsg's key, (118 << 9) | 11.
    EXPECT_EQ(sys.DumpText(), "{ Obj:TestSysMsg(#60427),[ <no-desc> ], cmdline: SYNC11}\n");
    {
        MsgReportRecorder rec;
        // Dump logs under "Dump Info:" with the key in hex, 495 as 0x1ef, and ends with a space
        // where DumpText ends with a newline.
        ping.Dump();
        EXPECT_TRUE(rec.Has("Dump Info:", "{ Obj:TDsMsgPingMsg(#0x1ef),[ <no-desc> ], cmdline: NULL} "))
            << rec.Dump();
    }
    TDsSystemMsgFactory core;
    std::deque<TUtString> lines;
    lines.push_back("before");
    // One line per entry is appended after the existing one: 1 + 10 = 11, keys 492..501 in order
    // at indexes 1..10.
    core.DumpEntries(lines);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1], "{ Obj:TDsMsgStubConnected(#492),[ <no-desc> ], cmdline: NULL}\n");
    EXPECT_EQ(lines[4], "{ Obj:TDsMsgPingMsg(#495),[ <no-desc> ], cmdline: NULL}\n");
    EXPECT_EQ(lines[10], "{ Obj:TDsMsgVirStubAcceptConnect(#501),[ <no-desc> ], cmdline: NULL}\n");
}

TEST(FactoryDeathTest, CommandWordConstructionTakesNoNewFlag)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    TDsSerializableFactory f;
    TUtMemoryStream s(8);
    // ConstructFromCmdLine asserts its last argument is false before it reads anything, even from
    // an empty factory.
    EXPECT_EXIT(f.ConstructFromCmdLine(s, true), testing::ExitedWithCode(1),
                "exp: \"bAllocObjWithNew == false\"");
}
