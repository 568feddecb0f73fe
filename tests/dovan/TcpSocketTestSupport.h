// Loopback set-ups for the TCP packet socket tests: a listening packet socket,
// connected pairs driven by PollAll on the hand-driven clock, and a raw peer
// that reads and writes the stream byte by byte.
#pragma once

#include "Network/TNwChannel.h"
#include "Network/TNwSocket.h"
#include "Network/TNwTCPSocket.h"

#include "ChannelTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// A plain blocking TCP socket on 127.0.0.1.
class RawTcp
{
public:
    RawTcp() = default;
    explicit RawTcp(int fd) : m_fd(fd) {}
    ~RawTcp() { Close(); }
    RawTcp(const RawTcp&) = delete;
    RawTcp& operator=(const RawTcp&) = delete;

    static sockaddr_in Loopback(int iPort)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(iPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    bool Connect(int iPort)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(iPort);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    // Listens on an ephemeral port; returns the port.
    int Listen()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(m_fd, 4);
        socklen_t n = sizeof(a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    int Accept() const
    {
        if (!WaitFor(m_fd, POLLIN))
            return -1;
        return ::accept(m_fd, nullptr, nullptr);
    }
    void Write(const std::vector<uint8_t>& bytes, size_t nFrom = 0, size_t nCount = size_t(-1)) const
    {
        nCount = std::min(nCount, bytes.size() - nFrom);
        ASSERT_EQ(::send(m_fd, bytes.data() + nFrom, nCount, MSG_NOSIGNAL), ssize_t(nCount));
    }
    // Reads exactly n bytes (waiting up to five seconds for each part).
    std::vector<uint8_t> Read(size_t n) const
    {
        std::vector<uint8_t> out(n);
        size_t nGot = 0;
        while (nGot < n && WaitFor(m_fd, POLLIN))
        {
            ssize_t r = ::recv(m_fd, out.data() + nGot, n - nGot, 0);
            if (r <= 0)
                break;
            nGot += size_t(r);
        }
        out.resize(nGot);
        return out;
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// A port on 127.0.0.1 where nobody listens.
inline int DeadPort()
{
    RawTcp probe;
    int iPort = probe.Listen();
    probe.Close();
    return iPort;
}

// Whether the kernel sends each write of the handle at once (TCP_NODELAY).
inline bool SendsAtOnce(const TNwSocket* pSocket)
{
    int iOn = 0;
    socklen_t n = sizeof(iOn);
    return pSocket && ::getsockopt(pSocket->GetHandle(), IPPROTO_TCP, TCP_NODELAY, &iOn, &n) == 0 && iOn != 0;
}

inline void SetSendBuffer(TNwTCPSocket* pSocket, int iBytes)
{
    int fd = pSocket->GetSocket()->GetHandle();
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &iBytes, sizeof(iBytes));
}

class TcpSocketTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        m_pListener = new TNwTCPSocket();
        ASSERT_TRUE(m_pListener->Bind("127.0.0.1", 0));
        ASSERT_EQ(m_pListener->Listen(), 0);
        m_iPort = m_pListener->GetSocket()->GetLocalAddress().Port();
    }

    // Connects a new client to the listener, the clock moving 0.11 s a poll.
    TNwTCPSocket* ConnectClient(int iPort)
    {
        TNwTCPSocket* pClient = new TNwTCPSocket();
        EXPECT_EQ(pClient->Connect("127.0.0.1", iPort, 0.0f, false, false), 0);
        EXPECT_TRUE(Until([&] { return pClient->IsConnected(); },
                          [&]
                          {
                              Advance(0.11);
                              TNwTCPSocket::PollAll(true, true);
                          }));
        return pClient;
    }
    TNwTCPSocket* AcceptServer()
    {
        TNwTCPSocket* pServer = nullptr;
        EXPECT_TRUE(Until([&] { return pServer != nullptr; }, [&] { pServer = m_pListener->Accept(); }));
        return pServer;
    }
    // A connected pair: m_pClient -> m_pServer.
    void Pair()
    {
        m_pClient = ConnectClient(m_iPort);
        m_pServer = AcceptServer();
        ASSERT_NE(m_pServer, nullptr);
        ASSERT_TRUE(m_pServer->IsConnected());
    }
    // A raw peer connected to a new server socket.
    TNwTCPSocket* RawToServer(RawTcp& raw)
    {
        EXPECT_TRUE(raw.Connect(m_iPort));
        return AcceptServer();
    }
    // Queues large packets on the client (the server does not read) until its
    // flush meets a full buffer; the last flush result.
    int FillClientBuffer()
    {
        SetSendBuffer(m_pClient, 4096);
        int r = 0;
        for (int i = 0; i < 150 && r != -7; ++i)
        {
            m_pClient->Send(MakePacket(30000, uint8_t(i)), PT_GUARANTEED_ORDERED, false);
            r = m_pClient->_Send();
        }
        return r;
    }
    // A pair whose client stops part way through a packet of channel 1 (of
    // iPackets 30000-byte packets, seeds 0, 1, ...): a small receive window
    // makes the sender's kernel take them in small pieces, and a small send
    // buffer makes it stop inside one. The channel, or null when no flush
    // stopped inside a packet.
    TNwTCPSendChannel* StopInsideAPacket(int iPackets)
    {
        int iSmall = 4096;
        ::setsockopt(m_pListener->GetSocket()->GetHandle(), SOL_SOCKET, SO_RCVBUF, &iSmall, sizeof(iSmall));
        Pair();
        SetSendBuffer(m_pClient, 4096);
        for (int i = 0; i < iPackets; ++i)
            m_pClient->Send(MakePacket(30000, uint8_t(i)), PT_GUARANTEED_ORDERED, false);
        auto* pChannel = static_cast<TNwTCPSendChannel*>(m_pClient->GetSendChannel(PT_GUARANTEED_ORDERED));
        // The server does not read: the client's buffer fills part way through a packet.
        for (int i = 0; i < 200; ++i)
        {
            m_pClient->_Send();
            if (pChannel->GetPartialOffset() > 0)
                return pChannel;
        }
        return nullptr;
    }
    // Collects every packet the socket hands out until n are in.
    static bool Collect(TNwTCPSocket* pSocket, size_t n, std::vector<std::unique_ptr<TNwPacket>>& out)
    {
        return PollTcpUntil(
            [&]
            {
                while (TNwPacket* p = pSocket->ReceivePacket(false))
                    out.emplace_back(p);
                return out.size() >= n;
            });
    }

    TNwTCPSocket* m_pListener = nullptr;
    TNwTCPSocket* m_pClient = nullptr;
    TNwTCPSocket* m_pServer = nullptr;
    int m_iPort = 0;
};
