// The message base: keys, the keyed wire form, and stream messages with their
// payload, including payload lengths that a peer gets wrong.
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStreamMsg.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "MsgTestSupport.h"
#include "Utility/TUtStringStream.h"

#include <algorithm>
#include <memory>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <set>
#include <thread>
#include <vector>

namespace
{
// A stream message with id 7 and base type 60. The key test shows its GetKey() equals kBlobKey,
// (60 << 9) | 7.
class BlobMsg : public TDsStreamMsgT<16>
{
    TDS_MSG_CLASS(BlobMsg, 7)
    BlobMsg() { SetBaseType(60); }
};

// A message with id 0 that writes and reads nothing. It serves the key defaults and is the base of
// PaddedMsg.
class EmptyMsg : public TDsMsg
{
    TDS_MSG_CLASS(EmptyMsg, 0)
    bool SerializeTo(TUtStream&) override { return true; }
    bool SerializeFrom(TUtStream&) override { return true; }
};

// A message whose size lands in a chosen block class of the message pool.
template <int N> class PaddedMsg : public EmptyMsg
{
public:
    // Every pad byte holds char(N). For N of 464 or 600 that value wraps, but fill and check use
    // the same conversion, so the comparison still holds.
    PaddedMsg() { std::fill(std::begin(m_acPad), std::end(m_acPad), char(N)); }
    bool Intact() const
    {
        return std::all_of(std::begin(m_acPad), std::end(m_acPad), [](char c) { return c == char(N); });
    }
    char m_acPad[N];
};

const int kBlobKey = (60 << 9) | 7;

// ASSERT_TRUE inside a void helper returns only from the helper. A failed write stops the filling
// but not the calling test.
void FillPayload(BlobMsg& msg, std::initializer_list<std::pair<int, int>> fields)
{
    for (const auto& f : fields)
        ASSERT_TRUE(msg.GetSendStream()->WriteInt(f.first, f.second));
}
} // namespace

TEST(MsgTest, KeyIsSystemShiftedByNineOrMessageId)
{
    EmptyMsg empty;
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetKey(), 0);
    BlobMsg blob;
    EXPECT_EQ(blob.GetKey(), kBlobKey);
    // 118 << 9 is 60416, and or-ing id 1 gives 60417. TDsKeyType and TDsKeyID take it apart again.
    EXPECT_EQ(TDsMakeMsgKey(118, 1), 60417);
    EXPECT_EQ(TDsKeyType(60417), 118);
    EXPECT_EQ(TDsKeyID(60417), 1);
    // 0x1EF is 495, below 512, so the ping message's system type is 0.
    EXPECT_EQ(TDsMsgPingMsg().GetKey(), 0x1EF);
    EXPECT_EQ(empty.GetSendStream(), nullptr);
    EXPECT_EQ(empty.GetRecvStream(), nullptr);
    EXPECT_STREQ(empty.GetDescription(), "<no-desc>");
}

TEST(MsgTest, KeyStartsOnAByteBoundaryAndTypedModeEndsOff)
{
    TUtMemoryStream s(16);
    // The three bits written first leave the stream off a byte boundary. That is why the expected
    // bits show five fill zeros before the 16-bit key 493.
    s.WriteInt(5, 3);
    TDsMsgStubDisconnected msg;
    msg.m_iReason = 2;
    ASSERT_TRUE(msg.SerializeWithKey(s));
    EXPECT_FALSE(s.GetCheckedMode());
    // After the key, the body carries m_iReason = 2 as one typed field of three bits.
    EXPECT_EQ(StreamBits(s), Field(5, 3) + "00000" + Field(493, 16) + TypedField(2, 3));
    // Reading starts at bit 3, right after the prefix, so UnSerialize itself has to step over the
    // same five fill bits to reach the key.
    s.SetBitPos(3);
    TDsSystemMsgFactory core;
    bool bError = true;
    std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(s, core, true, bError));
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(static_cast<TDsMsgStubDisconnected*>(pBack.get())->m_iReason, 2);
    EXPECT_FALSE(s.GetCheckedMode());
}

TEST(MsgTest, StreamMessageWritesLengthFillAndPayloadBytes)
{
    BlobMsg empty;
    TUtMemoryStream s(64);
    ASSERT_TRUE(empty.SerializeWithKey(s));
    // 16 key bits plus a 20-bit length of 0 make 36 bits, so FillTo8 adds 4 zeros to reach 40.
    std::string sHead = Field(kBlobKey, 16) + Field(0, 20);
    EXPECT_EQ(StreamBits(s), sHead + FillTo8(sHead));

    BlobMsg msg;
    FillPayload(msg, {{0x5, 3}, {0xABCD, 16}});
    TUtMemoryStream t(64);
    ASSERT_TRUE(msg.SerializeWithKey(t));
    // The payload is 3 + 16 = 19 bits, so the length field holds 19.
    sHead = Field(kBlobKey, 16) + Field(19, 20);
    // The last payload byte goes out whole.
    EXPECT_EQ(StreamBits(t), sHead + FillTo8(sHead) + Field(0x5, 3) + Field(0xABCD, 16));

    TDsSerializableFactory factory;
    factory.RegisterFactoryEntry(new TUtSerialFactEntryT<BlobMsg>());
    t.SetBitPos(0);
    bool bError = true;
    std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(t, factory, true, bError));
    ASSERT_NE(pBack, nullptr);
    TUtMemoryStream* pRecv = pBack->GetRecvStream();
    // The received stream holds exactly the 19 announced bits and reads from position 0, so the
    // fields come back in write order.
    EXPECT_EQ(pRecv->GetBitSize(), 19u);
    EXPECT_EQ(pRecv->GetPos(), 0);
    int a = 0, b = 0;
    ASSERT_TRUE(pRecv->ReadInt(a, 3));
    ASSERT_TRUE(pRecv->ReadInt(b, 16));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0xABCD);

    // Sent on after arriving: the received payload, not the empty send stream.
    pBack->SetReceived(true);
    TUtMemoryStream again(64);
    ASSERT_TRUE(pBack->SerializeWithKey(again));
    EXPECT_EQ(StreamBits(again), StreamBits(t));

    // Reset empties both streams.
    pBack->Reset();
    EXPECT_EQ(pBack->GetRecvStream()->GetBitSize(), 0u);
    EXPECT_EQ(pBack->GetSendStream()->GetBitSize(), 0u);
}

TEST(MsgTest, StreamMessageRefusesALengthPastTheStreamOrItsCapacity)
{
    MsgReportRecorder rec;
    TDsSerializableFactory factory;
    factory.RegisterFactoryEntry(new TUtSerialFactEntryT<BlobMsg>());
    TDsSystemMsgFactory core;
    struct Case
    {
        const char* pcName;
        int iKey;
        uint32_t uLength;
        uint32_t uBytesAfter;
    };
    // After the 40 header bits, a stream of 8 + uBytesAfter bytes has (8 + uBytesAfter) * 8 - 40
    // bits left: 56 for 4 extra bytes, so 100 and 57 are too long. 16 * 8 + 1 = 129 bits fits the
    // 344 bits of a 48-byte stream but exceeds 16 bytes, BlobMsg's template argument.
    const Case cases[] = {
        {"past the stream", kBlobKey, 100, 4},
        {"past the capacity", kBlobKey, 16 * 8 + 1, 40},
        {"largest length, short stream", kBlobKey, 0xFFFFF, 8},
        {"route message past the stream", 497, 0xFFFFF, 8},
        {"route message one bit short", 497, 57, 4},
    };
    for (const Case& c : cases)
    {
        // Each case runs with bNew true and false, traced as new and prototype, and both must
        // refuse.
        for (bool bNew : {true, false})
        {
            SCOPED_TRACE(std::string(c.pcName) + (bNew ? " new" : " prototype"));
            TUtMemoryStream s(8 + int32_t(c.uBytesAfter));
            s.WriteInt(c.iKey, 16);
            s.WriteInt(int(c.uLength), 20);
            s.SetBitPos(s.GetCapacity(), true);
            s.SetBitPos(0);
            rec.Clear();
            // bError starts false, so the check below proves UnSerialize set it.
            bool bError = false;
            TDsMsg* pMsg = TDsMsg::UnSerialize(s, c.iKey == 497 ? core : factory, bNew, bError);
            EXPECT_EQ(pMsg, nullptr);
            EXPECT_TRUE(bError);
            // The refusal shows through bError and the report, while the stream's own error state
            // stays 0.
            EXPECT_EQ(s.GetErrorState(false), 0);
            EXPECT_TRUE(rec.Has("TDsMsg::UnSerialize() error !",
                                c.iKey == 497 ? "Msg of system Type:0, MsgID:497 not found"
                                              : "Msg of system Type:60, MsgID:7 not found"))
                << rec.Dump();
        }
    }
    // A length that fits exactly is taken.
    TUtMemoryStream s(12);
    s.WriteInt(497, 16);
    s.WriteInt(56, 20);
    s.SetBitPos(96, true);
    s.SetBitPos(0);
    bool bError = true;
    std::unique_ptr<TDsMsg> pFits(TDsMsg::UnSerialize(s, core, true, bError));
    ASSERT_NE(pFits, nullptr);
    EXPECT_EQ(pFits->GetRecvStream()->GetBitSize(), 56u);
}

TEST(MsgTest, StreamMessageCopiesCarryThePayload)
{
    BlobMsg msg;
    FillPayload(msg, {{0x1234, 16}});
    // Only 12 of the 16 written bits are sent, and with-length off drops the 20-bit length field.
    msg.SetSendLength(12);
    msg.SetWithLength(false);
    BlobMsg copy(msg);
    EXPECT_EQ(StreamBits(*copy.GetSendStream()), Field(0x1234, 16));
    EXPECT_EQ(copy.GetSendLength(), 12);
    EXPECT_FALSE(copy.GetWithLength());
    BlobMsg assigned;
    assigned = msg;
    EXPECT_EQ(StreamBits(*assigned.GetSendStream()), Field(0x1234, 16));
    // Twelve bits and no length go out.
    TUtMemoryStream s(16);
    ASSERT_TRUE(msg.SerializeTo(s));
    // Field(0x1234, 16) lists the least significant bit first, so its first 12 bits are those of
    // 0x234.
    EXPECT_EQ(StreamBits(s), Field(0x234, 12));
}

TEST(MsgDeathTest, StreamMessagesTakeMemoryStreamsOnly)
{
    // The fast style forks the child right at EXPECT_EXIT, so each block runs on this process's
    // current state.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TUtStringStream s;
            BlobMsg msg;
            msg.SerializeTo(s);
        },
        testing::ExitedWithCode(1), "exp: \"0\"");
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TUtStringStream s;
            BlobMsg msg;
            msg.SerializeFrom(s);
        },
        testing::ExitedWithCode(1), "exp: \"0\"");
}

// Freed messages' blocks are taken again by later messages: every size, in
// bursts past what one block class keeps, freed on the thread that made them
// or on another (whose exit returns its blocks). The sanitizer build checks
// that no block is smaller than its message.
TEST(MsgTest, PooledMessagesComeBackWholeAcrossThreads)
{
    // Four messages are made per iteration, one of each size, so a burst of 5000 keeps 20000
    // messages alive at once.
    auto Burst = [](int iCount, bool bOtherThread)
    {
        std::vector<std::unique_ptr<TDsMsg>> kMsgs;
        for (int i = 0; i < iCount; ++i)
        {
            kMsgs.emplace_back(new PaddedMsg<1>());
            kMsgs.emplace_back(new PaddedMsg<40>());
            kMsgs.emplace_back(new PaddedMsg<464>()); // the largest pooled class
            kMsgs.emplace_back(new PaddedMsg<600>()); // past the pool
        }
        // Distinct addresses show that no two live messages share a block, and intact padding
        // shows that none overwrote another.
        std::set<const TDsMsg*> kDistinct;
        bool bIntact = true;
        for (const auto& p : kMsgs)
        {
            kDistinct.insert(p.get());
            // Each PaddedMsg<N> is its own class, so the dynamic_cast chain picks the matching
            // Intact(). Whatever is left can only be PaddedMsg<600>.
            if (auto* p1 = dynamic_cast<PaddedMsg<1>*>(p.get()))
                bIntact = bIntact && p1->Intact();
            else if (auto* p40 = dynamic_cast<PaddedMsg<40>*>(p.get()))
                bIntact = bIntact && p40->Intact();
            else if (auto* p464 = dynamic_cast<PaddedMsg<464>*>(p.get()))
                bIntact = bIntact && p464->Intact();
            else
                bIntact = bIntact && static_cast<PaddedMsg<600>*>(p.get())->Intact();
        }
        EXPECT_TRUE(bIntact);
        EXPECT_EQ(kMsgs.size(), kDistinct.size());
        if (bOtherThread)
            std::thread([&kMsgs] { kMsgs.clear(); }).join();
    };
    // Each round alternates a large same-thread burst with a small cross-thread one, so every
    // burst allocates after the other kind has freed.
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        Burst(5000, false);
        Burst(100, true);
    }
}

// Blocks waiting in the pool are still owned: a leak check in the middle of a
// run (as the fuzzer makes after an input that allocated) finds none of them.
TEST(MsgTest, PooledBlocksAreNoLeaks)
{
    {
        // The inner scope frees all 128 messages before the leak check. Whatever blocks remain can
        // only be held by the pool.
        std::vector<std::unique_ptr<TDsMsg>> kMsgs;
        for (int i = 0; i < 64; ++i)
        {
            kMsgs.emplace_back(new PaddedMsg<1>());
            kMsgs.emplace_back(new PaddedMsg<464>());
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    // __lsan_do_recoverable_leak_check returns nonzero when it finds leaks, and unlike the
    // exit-time check it lets the run go on.
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#else
    // Without the sanitizer there is no leak check, so the test reports itself as skipped instead
    // of passing.
    GTEST_SKIP() << "needs the sanitizer build";
#endif
}
