/*
 * Exercises TSvCommandAgent, which turns command words and texts into packet payloads and hands
 * them to the socket type it is built on. It also exercises TSvCommandReader, which takes such
 * payloads apart. A recording socket checks every payload byte for byte, along with the send
 * arguments and refusals. A real TCP pair on the loopback address then carries commands both ways.
 * Words travel as four little-endian bytes, and a text is followed by its NUL and three zero
 * bytes.
 */
#include "update/TSvCommandAgent.h"

#include "Network/TNwNetwork.h"
#include "Network/TNwSocket.h"
#include "Network/TNwTCPSocket.h"
#include "platform/KeyFile.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

Bytes B(std::initializer_list<int> list)
{
    Bytes out;
    for (int i : list)
        out.push_back(uint8_t(i));
    return out;
}

// The characters of a C string without its terminator; the zero tail is added separately.
Bytes Text(const char* pc)
{
    return Bytes(pc, pc + std::strlen(pc));
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Records what the agent hands over; refuses while "not connected".
struct RecordingSocket
{
    bool bConnected = true;
    std::vector<Bytes> payloads;
    std::vector<int> types;
    // Owns each packet it is given and frees it whether or not the send goes through. The agent
    // must ask for no flush and a time to live of 255, and -1 reports a refused send.
    int Send(TNwPacket* p, int iType, bool bFlush, uint32_t, int iTimeToLive)
    {
        std::unique_ptr<TNwPacket> owned(p);
        EXPECT_FALSE(bFlush);
        EXPECT_EQ(iTimeToLive, 255);
        if (!bConnected)
            return -1;
        payloads.emplace_back(p->Payload(), p->Payload() + p->PayloadSize());
        types.push_back(iType);
        return 0;
    }
    TNwPacket* ReceivePacket(bool) { return nullptr; }
};

TEST(CommandAgent, PayloadsAreTheWordsThenTheTextWithNulAndThreeZeros)
{
    RecordingSocket socket;
    TSvCommandAgent<RecordingSocket> agent(&socket);
    const Bytes tail = B({0, 0, 0, 0});
    struct Case
    {
        const char* pcWhat;
        bool bSent;
        Bytes expected;
    };
    // A braced list evaluates its elements in order, so the sends happen in array order and
    // payloads[i] belongs to cases[i].
    const Case cases[] = {
        {"SendIntStr 1003 nupdate.log", agent.SendIntStr(1003, "nupdate.log", 1),
         Cat(Cat(B({0xEB, 0x03, 0, 0}), Text("nupdate.log")), tail)},
        {"SendInt 1010", agent.SendInt(1010, 1), B({0xF2, 0x03, 0, 0})},
        {"SendIntStr empty", agent.SendIntStr(1011, "", 1), Cat(B({0xF3, 0x03, 0, 0}), tail)},
        {"Send2IntStr", agent.Send2IntStr(7, 0x01020304, "ab", 1),
         Cat(Cat(B({7, 0, 0, 0, 4, 3, 2, 1}), Text("ab")), tail)},
        {"Send3IntStr", agent.Send3IntStr(1, 2, 3, "x", 1),
         Cat(B({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'x'}), tail)},
        {"Send4Int", agent.Send4Int(1, 2, 3, 4, 1), B({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0})},
        {"Send3Int", agent.Send3Int(0xFFFFFFFF, 0, 9, 1), B({255, 255, 255, 255, 0, 0, 0, 0, 9, 0, 0, 0})},
        {"Send2Int", agent.Send2Int(5, 6, 1), B({5, 0, 0, 0, 6, 0, 0, 0})},
        {"Send2IntB", agent.Send2IntB(5, 6, 1), B({5, 0, 0, 0, 6, 0, 0, 0})},
    };
    ASSERT_EQ(socket.payloads.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_TRUE(cases[i].bSent) << cases[i].pcWhat;
        EXPECT_EQ(socket.payloads[i], cases[i].expected) << cases[i].pcWhat;
        // Each call's last argument, 1, reaches the socket as the packet type.
        EXPECT_EQ(socket.types[i], 1) << cases[i].pcWhat;
    }
    // 1003 is 0x3EB, stored as EB 03 00 00: 4 bytes, then 11 bytes of text and 4 zero bytes, 19 in
    // all.
    EXPECT_EQ(socket.payloads[0].size(), 19u);
}

TEST(CommandAgent, NullTextOrOversizeSendsNothingAndRefusalIsFalse)
{
    RecordingSocket socket;
    TSvCommandAgent<RecordingSocket> agent(&socket);
    EXPECT_FALSE(agent.SendIntStr(1003, nullptr, 1));
    EXPECT_FALSE(agent.Send2IntStr(1, 2, nullptr, 1));
    EXPECT_FALSE(agent.Send3IntStr(1, 2, 3, nullptr, 1));
    // A text of the whole payload size cannot fit beside the word and the tail. 8 fewer characters
    // make 4 + (max - 8) + 4, exactly the maximum.
    const std::string sHuge(TSV_MAX_PAYLOAD, 'a');
    EXPECT_FALSE(agent.SendIntStr(1003, sHuge.c_str(), 1));
    const std::string sFits(TSV_MAX_PAYLOAD - 8, 'a');
    EXPECT_TRUE(agent.SendIntStr(1003, sFits.c_str(), 1));
    // Only the fitting text was sent; the refused calls never reached the socket.
    EXPECT_EQ(socket.payloads.size(), 1u);
    socket.bConnected = false;
    EXPECT_FALSE(agent.SendInt(1010, 1));
    EXPECT_FALSE(agent.SendIntStr(1001, "VERSION", 1));
}

TEST(CommandReader, ReadsWithinThePayloadOnly)
{
    // 0x3ED is 1005, followed by the words 10 and 1, seven characters of text and four zero bytes:
    // 23 bytes.
    const Bytes whole =
        Cat(Cat(B({0xED, 0x03, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0}), Text("a/b.txt")), B({0, 0, 0, 0}));
    TSvCommandReader r(whole.data(), int(whole.size()));
    uint32_t n1 = 0, n2 = 0, n3 = 0;
    TUtString s;
    EXPECT_TRUE(r.Word(n1) && r.Word(n2) && r.Word(n3) && r.Text(s));
    EXPECT_EQ(n1, 1005u);
    EXPECT_EQ(n2, 10u);
    EXPECT_EQ(n3, 1u);
    EXPECT_STREQ(s.GetBuffer(), "a/b.txt");
    // Text consumed the NUL and the three zeros after it.
    EXPECT_EQ(r.Left(), 0);

    // Cut short: a text without NUL, a word of three bytes, a length beyond the bytes.
    TSvCommandReader noNul(whole.data(), 16);
    // Sixteen bytes end four characters into the text, before its NUL.
    EXPECT_TRUE(noNul.Word(n1) && noNul.Word(n1) && noNul.Word(n1));
    EXPECT_FALSE(noNul.Text(s));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(noNul.Failed());
    TSvCommandReader shortWord(whole.data(), 3);
    // Three bytes cannot hold a word, and the output, which held 1 after the reads above, is reset
    // to 0.
    EXPECT_FALSE(shortWord.Word(n1));
    EXPECT_EQ(n1, 0u);
    TSvCommandReader data(whole.data(), 12);
    const uint8_t* pc = nullptr;
    EXPECT_FALSE(data.Bytes(13, pc));
    EXPECT_EQ(pc, nullptr);
    EXPECT_FALSE(data.Bytes(1, pc)); // stays failed
}

// A real pair of TCP packet sockets on 127.0.0.1.
class CommandAgentLoopback : public ::testing::Test
{
protected:
    // Sets the install folder before the network starts; TearDown undoes both, ending the TCP
    // layer until its start count is zero.
    void SetUp() override
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
    }
    void TearDown() override
    {
        while (TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
        plat::SetInstallFolder(".");
    }
    // Gives up after 3000 rounds, each of which polls every TCP socket and then sleeps about a
    // millisecond.
    template <typename Done> static bool PollUntil(Done done)
    {
        for (int i = 0; i < 3000; ++i)
        {
            TNwTCPSocket::PollAll(true, true);
            if (done())
                return true;
            ::poll(nullptr, 0, 1);
        }
        return false;
    }
};

TEST_F(CommandAgentLoopback, CommandsArriveAtTheSecondSocketAsType1)
{
    TNwTCPSocket* pListener = new TNwTCPSocket();
    // Port 0 lets the system pick a port; the client reads the chosen port back from the
    // listener's socket.
    ASSERT_TRUE(pListener->Bind("127.0.0.1", 0));
    ASSERT_EQ(pListener->Listen(), 0);
    TNwTCPSocket* pClient = new TNwTCPSocket();
    pClient->Connect("127.0.0.1", pListener->GetSocket()->GetLocalAddress().Port(), 5.0f, false, false);
    TNwTCPSocket* pServer = nullptr;
    ASSERT_TRUE(PollUntil(
        [&]
        {
            // Accepts only until a server socket exists, so later rounds keep the same one.
            if (!pServer)
                pServer = pListener->Accept();
            return pServer && pClient->IsConnected();
        }));

    TSvCommandAgent<TNwTCPSocket> agent(pClient);
    EXPECT_TRUE(agent.SendIntStr(1003, "nupdate.log", PT_GUARANTEED_ORDERED));
    EXPECT_TRUE(agent.SendInt(1010, PT_GUARANTEED_ORDERED));
    std::vector<std::unique_ptr<TNwPacket>> got;
    ASSERT_TRUE(PollUntil(
        [&]
        {
            while (TNwPacket* p = pServer->ReceivePacket(false))
                got.emplace_back(p);
            // Packets are gathered across rounds because both need not arrive in the same one.
            return got.size() >= 2;
        }));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->PacketType(), PT_GUARANTEED_ORDERED);
    EXPECT_EQ(got[1]->PacketType(), PT_GUARANTEED_ORDERED);
    // A received packet parses just like the raw bytes above.
    TSvCommandReader r(*got[0]);
    uint32_t n = 0;
    TUtString s;
    EXPECT_TRUE(r.Word(n) && r.Text(s));
    EXPECT_EQ(n, 1003u);
    EXPECT_STREQ(s.GetBuffer(), "nupdate.log");
    EXPECT_EQ(got[0]->PayloadSize(), 19);
    EXPECT_EQ(Bytes(got[1]->Payload(), got[1]->Payload() + got[1]->PayloadSize()), B({0xF2, 0x03, 0, 0}));

    // The other way: the agent over the accepted socket, drained by Receive.
    TSvCommandAgent<TNwTCPSocket> back(pServer);
    EXPECT_TRUE(back.SendIntStr(1002, "0123", PT_GUARANTEED_ORDERED));
    TSvCommandAgent<TNwTCPSocket> client(pClient);
    std::unique_ptr<TNwPacket> pReply;
    ASSERT_TRUE(PollUntil(
        [&]
        {
            // Each round takes ownership of whatever Receive returns; null means nothing has come
            // yet.
            pReply.reset(client.Receive(false));
            return pReply != nullptr;
        }));
    // The word 1002, the four characters of "0123" and the four-byte tail.
    EXPECT_EQ(pReply->PayloadSize(), 4 + 4 + 4);
}

TEST_F(CommandAgentLoopback, SendWhileNotConnectedIsFalseAndTheSocketDeletesThePacket)
{
    TNwTCPSocket* pSocket = new TNwTCPSocket();
    TSvCommandAgent<TNwTCPSocket> agent(pSocket);
    // The socket never connected, so both sends are refused and Receive finds nothing.
    EXPECT_FALSE(agent.SendIntStr(1001, "VERSION", PT_GUARANTEED_ORDERED));
    EXPECT_FALSE(agent.SendInt(1010, PT_GUARANTEED_ORDERED));
    EXPECT_EQ(agent.Receive(false), nullptr);
    // LeakSanitizer reports the packets at exit if the socket kept them.
}
} // namespace
