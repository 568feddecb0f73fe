/*
 * Exercises the socket layer over loopback: building addresses and resolving names, starting and
 * stopping the network layer, mapping errno to codes with their report texts, and stream and
 * datagram traffic. Stream tests share the SocketPair fixture. Its SetUp binds a listener to a
 * free port, and Connect builds a non-blocking client, retries until the connect completes, then
 * accepts the server side. Readiness is awaited with WaitFor on poll events rather than with
 * sleeps. ReportRecorder captures each report as "title|text" so tests can check the exact lines
 * written. Each test initializes the layer first, since lookups and sockets assert when it is
 * stopped.
 */
#include "Network/TNwNetwork.h"
#include "Network/TNwResult.h"
#include "Utility/TUtReport.h"
#include "Network/TNwSocket.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <vector>

TEST(SockAddr, NullTextIsAnyAndDottedQuadIsNetworkOrder)
{
    TNwNetwork::Initialize();
    // The byte checks below read the raw struct at fixed offsets, so it must have the 16-byte IPv4
    // layout: family, then the port at bytes 2 and 3, the address at 4 to 7, and zero padding from
    // 8 to 15.
    static_assert(sizeof(TNwSockAddr) == 16, "the WinSock address layout");
    // A null host text must give INADDR_ANY. The htonl keeps the comparison independent of byte
    // order.
    TNwSockAddr any(nullptr, 0);
    EXPECT_EQ(any.Raw().sin_family, AF_INET);
    EXPECT_EQ(any.Raw().sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(any.ToString(), "0.0.0.0:0");

    TNwSockAddr web("127.0.0.1", 80);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&web.Raw());
    // Port 80 in network order is 0x0050, so the high byte 0x00 comes first at offset 2 and 0x50
    // follows at offset 3.
    EXPECT_EQ(p[2], 0x00);
    EXPECT_EQ(p[3], 0x50);
    EXPECT_EQ((std::vector<uint8_t>(p + 4, p + 8)), (std::vector<uint8_t>{127, 0, 0, 1}));
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(p[i], 0);
    EXPECT_EQ(web.Port(), 80);
    EXPECT_EQ(web.IPText(), "127.0.0.1");

    TNwSockAddr named("localhost", 80);
    EXPECT_TRUE(named.Equals(web));
    // Equals compares the port as well, so the same address with port 81 must differ.
    EXPECT_FALSE(named.Equals(TNwSockAddr("127.0.0.1", 81)));
    FakeNames names;
    EXPECT_EQ(TNwSockAddr("unknown.example", 5).IPText(), "0.0.0.0");
    EXPECT_EQ(TNwSockAddr("game.example", 5).IPText(), "1.2.3.4");
}

TEST(Network, StartUpIsIdempotentAndNamesResolveOnlyWhenTheyBeginWithALetter)
{
    EXPECT_TRUE(TNwNetwork::Initialize());
    // A second Initialize must succeed too, not fail because the layer is already started.
    EXPECT_TRUE(TNwNetwork::Initialize());
    EXPECT_TRUE(TNwNetwork::IsInitialized());
    EXPECT_FALSE(TNwNetwork::GetLocalHostName().IsEmpty());

    // GetHostIP prints each resolved address to stdout behind a marker. Capturing stdout lets the
    // test check that the first address is logged as ip1.
    testing::internal::CaptureStdout();
    TUtString sIP = TNwNetwork::GetHostIP("localhost");
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sIP, "127.0.0.1");
    EXPECT_NE(sOut.find(">>>>>>>>>>>>>>>>ip1:127.0.0.1\n"), std::string::npos) << sOut;

    testing::internal::CaptureStdout();
    // Only text that begins with a letter is looked up. A dotted quad and the empty string both
    // return empty and print nothing.
    EXPECT_TRUE(TNwNetwork::GetHostIP("127.0.0.1").IsEmpty());
    EXPECT_TRUE(TNwNetwork::GetHostIP("").IsEmpty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // After checking that Shutdown clears the flag, the layer is started again so later tests in
    // this process find it up.
    TNwNetwork::Shutdown();
    EXPECT_FALSE(TNwNetwork::IsInitialized());
    TNwNetwork::Initialize();
}

TEST(NetworkDeathTest, QuestionsAndSocketsBeforeStartUpAssert)
{
    // The fast style forks without re-running the program, so each Shutdown below stops the layer
    // only in the child.
    testing::FLAGS_gtest_death_test_style = "fast";
    // A lookup on a stopped layer must fail an assertion whose text names IsInitialized(), and the
    // child must exit with code 1.
    EXPECT_EXIT(
        {
            TNwNetwork::Shutdown();
            TNwNetwork::GetHostIP("localhost");
        },
        testing::ExitedWithCode(1), "IsInitialized\\(\\)");
    // Constructing a socket on a stopped layer must also exit with code 1, after writing the
    // "still not initialized" report.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr); // the report on stderr, where the death test looks
            TNwNetwork::Shutdown();
            TNwSocket s(true, false, false);
        },
        testing::ExitedWithCode(1), "TNwNetwork is still not initialized !");
}

TEST(SocketErrors, ErrnoMapsToWinSockCodesWithTheirTexts)
{
    // Each errno is paired with the code MapErrno must return. EINPROGRESS, which a non-blocking
    // connect gives while pending, counts as would-block like EWOULDBLOCK.
    const struct
    {
        int iErrno, iCode;
    } map[] = {{EWOULDBLOCK, TNW_E_WOULD_BLOCK},
               {EINPROGRESS, TNW_E_WOULD_BLOCK},
               {ECONNREFUSED, TNW_E_CONNECTION_REFUSED},
               {ECONNRESET, TNW_E_CONNECTION_RESET},
               {EPIPE, TNW_E_CONNECTION_ABORTED},
               {ENOTCONN, TNW_E_NOT_CONNECTED},
               {ETIMEDOUT, TNW_E_TIMED_OUT},
               {EHOSTUNREACH, TNW_E_HOST_UNREACHABLE},
               {EBADF, TNW_E_NOT_SOCKET},
               {EMSGSIZE, TNW_E_MESSAGE_SIZE},
               {EINVAL, TNW_E_INVALID},
               {ENOBUFS, TNW_E_NO_BUFFERS}};
    // strerror names the errno in any failure message.
    for (const auto& m : map)
        EXPECT_EQ(TNwSocket::MapErrno(m.iErrno), m.iCode) << std::strerror(m.iErrno);

    EXPECT_STREQ(TNwSocket::ErrorText(TNW_E_CONNECTION_REFUSED),
                 "The attempt to connect was forcefully rejected.");
    EXPECT_STREQ(TNwSocket::ErrorText(TNW_E_NOT_INITIALISED),
                 "A successful WSAStartup must occur before using this function.");
    // Codes without their own text fall back to the generic one, including a defined code such as
    // TNW_E_ALREADY and zero.
    EXPECT_STREQ(TNwSocket::ErrorText(TNW_E_ALREADY), "Undefined error.");
    EXPECT_STREQ(TNwSocket::ErrorText(0), "Undefined error.");

    // GetErrorText reports the last error as two lines: a title carrying the numeric code, here
    // 10035 for would-block, then the description.
    ReportRecorder rec;
    TNwSocket::SetLastError(TNW_E_WOULD_BLOCK);
    TNwSocket::GetErrorText();
    ASSERT_EQ(rec.Get().size(), 2u);
    EXPECT_EQ(rec.Get()[0], "TNwSocket:|Error(10035):");
    EXPECT_EQ(rec.Get()[1], "|The socket is marked as nonblocking and the requested operation would block.");
}

namespace
{
// A listener on 127.0.0.1 at a free port, and helpers to connect to it.
class SocketPair : public testing::Test
{
protected:
    void SetUp() override
    {
        TNwNetwork::Initialize();
        m_pListener.reset(new TNwSocket(true, false, true));
        // Binding to port 0 lets the system choose a free port. Port() on the local address then
        // returns it, and zero would mean none was assigned.
        ASSERT_EQ(m_pListener->Bind(TNwSockAddr("127.0.0.1", 0)), 0);
        ASSERT_EQ(m_pListener->Listen(3), 0);
        m_iPort = m_pListener->GetLocalAddress().Port();
        ASSERT_NE(m_iPort, 0);
    }

    // Connects a client and accepts it; both are non-blocking.
    void Connect()
    {
        m_pClient.reset(new TNwSocket(true, false, false));
        TNwSockAddr addr("127.0.0.1", m_iPort);
        // A non-blocking connect is usually still pending on the first call. Each retry waits for
        // writability and calls again with true, for at most five retries.
        int r = m_pClient->Connect(addr, false);
        for (int i = 0; r != 0 && i < 5; ++i)
        {
            ASSERT_TRUE(WaitFor(m_pClient->GetHandle(), POLLOUT));
            r = m_pClient->Connect(addr, true);
        }
        ASSERT_EQ(r, 0);
        EXPECT_EQ(m_pClient->GetState(), uint32_t(TNwSocket::STATE_CONNECTED));
        // Accept needs a queued connection, so the listener is polled for POLLIN first to avoid
        // racing the handshake.
        ASSERT_TRUE(WaitFor(m_pListener->GetHandle(), POLLIN));
        m_pServer.reset(m_pListener->Accept());
        ASSERT_NE(m_pServer, nullptr);
        EXPECT_EQ(m_pServer->GetState(), uint32_t(TNwSocket::STATE_CONNECTED));
        // The accepted socket must come back without OPTION_REUSE_ADDRESS set.
        EXPECT_EQ(m_pServer->GetOptions() & TNwSocket::OPTION_REUSE_ADDRESS, 0u);
        // Each side's peer address must equal the other side's local address, ephemeral port
        // included.
        EXPECT_TRUE(m_pServer->GetPeerAddress().Equals(m_pClient->GetLocalAddress()));
        EXPECT_TRUE(m_pClient->GetPeerAddress().Equals(m_pServer->GetLocalAddress()));
    }

    // The listener lives for the whole test. Client and server are set only by Connect and are
    // closed when the fixture is destroyed.
    std::unique_ptr<TNwSocket> m_pListener, m_pClient, m_pServer;
    int m_iPort = 0;
};
} // namespace

TEST_F(SocketPair, ExchangeBytesAndNoDataIsZero)
{
    ReportRecorder rec;
    EXPECT_EQ(m_pListener->Accept(), nullptr); // nobody waiting
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Accept reports each accepted peer as address:port, where the port is the client's ephemeral
    // one.
    EXPECT_TRUE(rec.Has("TNwSocket::Accept()|accept socket 127.0.0.1:" +
                        std::to_string(m_pClient->GetLocalAddress().Port())));

    char ac[64];
    // With nothing queued, Receive on a non-blocking socket returns 0 rather than an error.
    EXPECT_EQ(m_pServer->Receive(ac, sizeof(ac)), 0);
    EXPECT_EQ(m_pClient->Send("hello", 5), 5);
    ASSERT_TRUE(WaitFor(m_pServer->GetHandle(), POLLIN));
    ASSERT_EQ(m_pServer->Receive(ac, sizeof(ac)), 5);
    EXPECT_EQ(std::string(ac, 5), "hello");
    EXPECT_EQ(m_pServer->Send("back", 4), 4);
    ASSERT_TRUE(WaitFor(m_pClient->GetHandle(), POLLIN));
    ASSERT_EQ(m_pClient->Receive(ac, sizeof(ac)), 4);
    EXPECT_EQ(std::string(ac, 4), "back");
    // Once the four bytes are read, the next Receive again finds nothing and returns 0.
    EXPECT_EQ(m_pClient->Receive(ac, sizeof(ac)), 0);
}

TEST_F(SocketPair, FullSendBufferAcceptsNothingWithoutFailing)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    std::vector<char> chunk(16384, 'x');
    size_t nTotal = 0;
    int r = 1;
    // Sends 16 KiB chunks until Send returns 0, its result for a full buffer. The 10000 cap stops
    // the loop if the buffers never fill.
    for (int i = 0; i < 10000 && r > 0; ++i)
    {
        r = m_pClient->Send(chunk.data(), int(chunk.size()));
        if (r > 0)
            nTotal += size_t(r);
    }
    // A full buffer must give 0, not failure, and must leave the socket connected. More than 64
    // KiB must have gone out before that.
    EXPECT_EQ(r, 0);
    EXPECT_GT(nTotal, 65536u);
    EXPECT_EQ(m_pClient->GetState(), uint32_t(TNwSocket::STATE_CONNECTED));

    // Once the peer drains, sending resumes.
    size_t nRead = 0;
    // Reads back every byte the client queued so its send buffer empties, waiting for data before
    // each read.
    while (nRead < nTotal)
    {
        ASSERT_TRUE(WaitFor(m_pServer->GetHandle(), POLLIN));
        int n = m_pServer->Receive(chunk.data(), int(chunk.size()));
        ASSERT_GT(n, 0);
        nRead += size_t(n);
    }
    EXPECT_EQ(nRead, nTotal);
    ASSERT_TRUE(WaitFor(m_pClient->GetHandle(), POLLOUT));
    EXPECT_GT(m_pClient->Send(chunk.data(), 100), 0);
}

TEST_F(SocketPair, PeerCloseIsMinusThreeAndFailedState)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    ReportRecorder rec;
    // Closing must set the closed state and a handle of -1, and the second Close must neither fail
    // nor report.
    m_pServer->Close();
    EXPECT_EQ(m_pServer->GetState(), uint32_t(TNwSocket::STATE_CLOSED));
    EXPECT_EQ(m_pServer->GetHandle(), -1);
    m_pServer->Close();
    EXPECT_TRUE(rec.Get().empty()) << "closing twice writes nothing";

    ASSERT_TRUE(WaitFor(m_pClient->GetHandle(), POLLIN));
    char ac[16];
    // The peer's orderly close shows as TNW_PEER_CLOSED and moves the client to the failed state.
    EXPECT_EQ(m_pClient->Receive(ac, sizeof(ac)), TNW_PEER_CLOSED);
    EXPECT_EQ(m_pClient->GetState(), uint32_t(TNwSocket::STATE_FAILED));
    // A disconnect, not an error.
    EXPECT_TRUE(rec.Has("TNwSocket::Receive|the peer closed the connection"));
    // Neither the error report nor the generic error text may appear for a plain disconnect.
    EXPECT_FALSE(rec.Has("TNwSocket::Receive error!|"));
    EXPECT_FALSE(rec.HasText("Undefined error."));
}

TEST_F(SocketPair, SendAfterAnAbortiveCloseReportsAReset)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    linger l{1, 0}; // close with a reset
    setsockopt(m_pServer->GetHandle(), SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    // Destroying the server closes it. With a zero linger the close sends a reset, which the
    // client waits for.
    m_pServer.reset();
    ASSERT_TRUE(WaitFor(m_pClient->GetHandle(), POLLIN));

    ReportRecorder rec;
    int r = 0;
    // A send right after the reset can still succeed locally, so up to three tries let the failure
    // surface.
    for (int i = 0; i < 3 && r >= 0; ++i)
        r = m_pClient->Send("x", 1);
    EXPECT_EQ(r, TNW_FAILED);
    EXPECT_EQ(m_pClient->GetState(), uint32_t(TNwSocket::STATE_FAILED));
    EXPECT_TRUE(rec.Has("TNwSocket::Send() error!|"));
    EXPECT_TRUE(rec.Has("TNwSocket:|Connection has been reset"));
}

TEST_F(SocketPair, RefusedConnectProbesSixTimesThenRecreatesTheHandle)
{
    // A port that nobody listens on: the listener's, once it is closed.
    TNwSockAddr addr("127.0.0.1", m_iPort);
    // Closing the listener frees its port, so connects to it are refused.
    m_pListener->Close();

    TNwSocket client(true, false, false);
    ReportRecorder rec;
    // The first call returns TNW_FAILED before the refusal is known. Once POLLOUT signals it, the
    // next call reads the refusal, sets it as the last error and reports the address, code and
    // text.
    EXPECT_EQ(client.Connect(addr, true), TNW_FAILED);
    ASSERT_TRUE(WaitFor(client.GetHandle(), POLLOUT)); // the refusal has come
    EXPECT_EQ(client.Connect(addr, true), TNW_FAILED);
    EXPECT_EQ(TNwSocket::GetLastError(), TNW_E_CONNECTION_REFUSED);
    EXPECT_TRUE(rec.Has("TNwSocket:|Connect to 127.0.0.1:" + std::to_string(m_iPort) + " fail!"));
    EXPECT_TRUE(rec.Has("TNwSocket:|Error(10061):"));
    EXPECT_TRUE(rec.Has("|The attempt to connect was forcefully rejected."));

    // Later probes still see no connection; the sixth gives up on the handle.
    for (int i = 3; i <= 5; ++i)
    {
        // Probes three to five keep the socket connecting, and the probe count equals i.
        EXPECT_EQ(client.Connect(addr, false), TNW_FAILED);
        EXPECT_EQ(client.GetState(), uint32_t(TNwSocket::STATE_CONNECTING));
        EXPECT_EQ(client.GetConnectProbes(), i);
    }
    // On the sixth probe the socket is back to open with a count of zero and a valid handle.
    EXPECT_EQ(client.Connect(addr, false), TNW_FAILED);
    EXPECT_EQ(client.GetState(), uint32_t(TNwSocket::STATE_OPEN));
    EXPECT_EQ(client.GetConnectProbes(), 0);
    EXPECT_GE(client.GetHandle(), 0);
    // The seventh call starts a fresh connect.
    EXPECT_EQ(client.Connect(addr, false), TNW_FAILED);
    EXPECT_EQ(client.GetState(), uint32_t(TNwSocket::STATE_CONNECTING));

    // A blocking connect learns the refusal at once and keeps reporting it.
    TNwSocket blocking(true, true, false);
    // A blocking socket gets the refusal within the call itself, and each call adds one probe, so
    // two calls give 2.
    EXPECT_EQ(blocking.Connect(addr, false), TNW_FAILED);
    EXPECT_EQ(TNwSocket::GetLastError(), TNW_E_CONNECTION_REFUSED);
    EXPECT_EQ(blocking.Connect(addr, false), TNW_FAILED);
    EXPECT_EQ(TNwSocket::GetLastError(), TNW_E_CONNECTION_REFUSED);
    EXPECT_EQ(blocking.GetConnectProbes(), 2);
}

TEST(SocketDatagram, SendToReceiveFromAndOversizedDatagram)
{
    TNwNetwork::Initialize();
    TNwSocket a(false, false, false), b(false, false, false);
    ASSERT_EQ(a.Bind(TNwSockAddr("127.0.0.1", 0)), 0);
    ASSERT_EQ(b.Bind(TNwSockAddr("127.0.0.1", 0)), 0);
    // Datagram sockets must reject Listen and Accept.
    EXPECT_EQ(a.GetType(), int(TNwSocket::TYPE_DATAGRAM));
    EXPECT_EQ(a.Listen(3), TNW_FAILED);
    EXPECT_EQ(a.Accept(), nullptr);

    char ac[8];
    TNwSockAddr from;
    // An empty queue gives 0, as on stream sockets.
    EXPECT_EQ(b.ReceiveFrom(ac, sizeof(ac), from), 0);
    EXPECT_EQ(a.SendTo("ping", 4, b.GetLocalAddress()), 4);
    ASSERT_TRUE(WaitFor(b.GetHandle(), POLLIN));
    ASSERT_EQ(b.ReceiveFrom(ac, sizeof(ac), from), 4);
    EXPECT_EQ(std::string(ac, 4), "ping");
    EXPECT_TRUE(from.Equals(a.GetLocalAddress()));

    ReportRecorder rec;
    // A 10-byte datagram cannot fit the 8-byte buffer. ReceiveFrom must fail with the message-size
    // code, and only the failed bit of the state is tested.
    EXPECT_EQ(a.SendTo("0123456789", 10, b.GetLocalAddress()), 10);
    ASSERT_TRUE(WaitFor(b.GetHandle(), POLLIN));
    EXPECT_EQ(b.ReceiveFrom(ac, sizeof(ac), from), TNW_FAILED);
    EXPECT_EQ(TNwSocket::GetLastError(), TNW_E_MESSAGE_SIZE);
    EXPECT_EQ(b.GetState() & TNwSocket::STATE_FAILED, uint32_t(TNwSocket::STATE_FAILED));
    EXPECT_TRUE(rec.Has("TNwSocket::ReceiveFrom() error!|"));
}

TEST(SocketDatagram, SendToAClosedHandleFails)
{
    TNwNetwork::Initialize();
    TNwSocket a(false, false, false);
    a.Close();
    ReportRecorder rec;
    // Sending on a closed handle fails. Reset must then give the socket a new handle and the open
    // state.
    EXPECT_EQ(a.SendTo("x", 1, TNwSockAddr("127.0.0.1", 9)), TNW_FAILED);
    a.Reset();
    EXPECT_GE(a.GetHandle(), 0);
    EXPECT_EQ(a.GetState(), uint32_t(TNwSocket::STATE_OPEN));
}
