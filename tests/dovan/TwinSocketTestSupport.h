// Twin socket set-ups: a server and a client domain (two processes in one),
// a listening twin socket, connected pairs driven by PollAll, and a raw UDP
// peer for the handshake records.
#pragma once

#include "Network/TNwTwinSocket.h"

#include "TcpSocketTestSupport.h"

#include <utility>

class RawUdp
{
public:
    explicit RawUdp(const char* pcIP = "127.0.0.1")
    {
        // The socket is bound to port 0 so the kernel picks a free port. Port() reads that port
        // back. A failed bind is only recorded in m_bBound, so tests must check IsBound() before
        // relying on the socket.
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = RawTcp::Loopback(0);
        a.sin_addr.s_addr = inet_addr(pcIP);
        m_bBound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    ~RawUdp() { ::close(m_fd); }
    RawUdp(const RawUdp&) = delete;
    RawUdp& operator=(const RawUdp&) = delete;

    bool IsBound() const { return m_bBound; }
    // Returns the kernel-chosen port, because the constructor binds to port 0.
    int Port() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof(a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    void SendTo(const std::vector<uint8_t>& bytes, int iPort) const
    {
        // Always sends to the loopback address at iPort, whatever address the socket was bound to.
        sockaddr_in a = RawTcp::Loopback(iPort);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    // The next datagram (waiting up to the time-out), empty when none came.
    std::vector<uint8_t> Receive(int iWaitMs = 5000, int* piFromPort = nullptr) const
    {
        pollfd fd{m_fd, POLLIN, 0};
        if (::poll(&fd, 1, iWaitMs) <= 0)
            return {};
        // 65536 bytes holds any UDP datagram. The buffer is then cut to the received length, so a
        // failed recvfrom gives an empty result, the same as a time-out.
        std::vector<uint8_t> out(65536);
        sockaddr_in from{};
        socklen_t n = sizeof(from);
        ssize_t r = ::recvfrom(m_fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
        out.resize(r > 0 ? size_t(r) : 0);
        // Filled only when poll reported data; on a time-out the caller's port is left untouched.
        if (piFromPort)
            *piFromPort = ntohs(from.sin_port);
        return out;
    }
    // Drops whatever is waiting.
    void Drain() const
    {
        // Receive(0) polls without waiting, so the loop ends at the first empty result; a
        // zero-length datagram would also end it.
        while (!Receive(0).empty())
        {
        }
    }

private:
    int m_fd = -1;
    bool m_bBound = false;
};

// Writes each word low byte first, four bytes per word; for example {0x01020304} gives 04 03 02
// 01.
inline std::vector<uint8_t> Words32(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t n : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(n >> (8 * i)));
    return out;
}

// Reads back a word written by Words32; the caller must make sure nAt + 3 is inside the vector,
// because operator[] does no checking.
inline uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t nAt)
{
    return uint32_t(bytes[nAt]) | (uint32_t(bytes[nAt + 1]) << 8) | (uint32_t(bytes[nAt + 2]) << 16) |
           (uint32_t(bytes[nAt + 3]) << 24);
}

// A failed load is a non-fatal expectation, so the test goes on with all-zero words.
inline TNwCipherWords UdpWords()
{
    TNwCipherWords words{};
    EXPECT_TRUE(TNwEncryptor::LoadWords(TNwEncryptor::WORDS_UDP, words));
    return words;
}

class TwinTest : public NetTest
{
protected:
    void TearDown() override
    {
        // The server domain is destroyed first, then the client domain, and only then does the
        // base fixture's TearDown run.
        m_pServer.reset();
        m_pClient.reset();
        NetTest::TearDown();
    }

    // Must be called before ConnectTwin, which needs m_pListener and m_iPort. Binding port 0 lets
    // the OS choose the port.
    void Listen(bool bUdp = true)
    {
        m_pListener = TNwTwinSocket::Create(m_pServer.get());
        m_pListener->SetUdpEnabled(bUdp);
        ASSERT_TRUE(m_pListener->Bind("127.0.0.1", 0, 0));
        ASSERT_EQ(m_pListener->Listen(), 0);
        m_iPort = m_pListener->GetLocalPort();
    }
    void PollBoth()
    {
        // Both domains live in this one process, so each call advances the server side and the
        // client side once.
        TNwTwinSocket::PollAll(m_pServer.get());
        TNwTwinSocket::PollAll(m_pClient.get());
    }
    bool PollUntil(const std::function<bool()>& done)
    {
        return Until(done, [this] { PollBoth(); });
    }
    // A connected pair: a new client socket and the listener's socket for it.
    std::pair<TNwTwinSocket*, TNwTwinSocket*> ConnectTwin(bool bUdp = true)
    {
        TNwTwinSocket* pClient = TNwTwinSocket::Create(m_pClient.get());
        pClient->SetUdpEnabled(bUdp);
        // -1 means the connect is still under way. The loop below accepts only once, keeps that
        // pointer, and then waits until the client also reports connected.
        EXPECT_EQ(pClient->Connect("127.0.0.1", m_iPort, 0, 10.0f, false, false), -1); // under way
        TNwTwinSocket* pServer = nullptr;
        EXPECT_TRUE(PollUntil(
            [&]
            {
                if (!pServer)
                    pServer = m_pListener->Accept();
                return pServer && pClient->IsConnected();
            }));
        return {pClient, pServer};
    }
    // Collects what a socket hands out until n packets are in.
    bool Collect(TNwTwinSocket* pSocket, size_t n, std::vector<std::unique_ptr<TNwPacket>>& out)
    {
        return PollUntil(
            [&]
            {
                // Drains every packet ready in this round, so out can end up holding more than n.
                // The unique_ptrs in out take ownership.
                while (TNwPacket* p = pSocket->ReceivePacket(false))
                    out.emplace_back(p);
                return out.size() >= n;
            });
    }
    // These ports belong to the domain's shared UDP socket, not to any single twin socket.
    int ServerUdpPort() { return m_pServer->GetUdpSocket()->GetLocalAddress().Port(); }
    int ClientUdpPort() { return m_pClient->GetUdpSocket()->GetLocalAddress().Port(); }

    NetRecorder m_rec;
    std::unique_ptr<TNwTwinDomain> m_pServer{new TNwTwinDomain};
    std::unique_ptr<TNwTwinDomain> m_pClient{new TNwTwinDomain};
    TNwTwinSocket* m_pListener = nullptr;
    int m_iPort = 0;
};
