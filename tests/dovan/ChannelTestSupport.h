// Shared by the packet-socket and channel tests: a hand-driven clock with the
// install's key file, a socket stand-in that takes scripted byte counts, and
// helpers that build packets and their wire bytes.
#pragma once

#include "Network/TNwDebug.h"
#include "Network/TNwEncryptor.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwPacket.h"
#include "Network/TNwSocketBase.h"
#include "Network/TNwTCPSocket.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

// Collects the reports ("title|text") and the sockets' debug lines ("|text",
// or "tnw|text" for the network log) while it lives.
class NetRecorder
{
public:
    NetRecorder()
    {
        Lines().clear();
        m_pfnOldReport = TUtSetReportHook(&Report);
        m_pfnOldLine = TNwSetDebugLineHook(&Line);
    }
    ~NetRecorder()
    {
        TUtSetReportHook(m_pfnOldReport);
        TNwSetDebugLineHook(m_pfnOldLine);
    }
    NetRecorder(const NetRecorder&) = delete;
    NetRecorder& operator=(const NetRecorder&) = delete;

    const std::vector<std::string>& Get() const { return Lines(); }
    void Clear() { Lines().clear(); }
    bool Has(const std::string& sLine) const { return Count(sLine) > 0; }
    int Count(const std::string& sLine) const
    {
        return int(std::count(Lines().begin(), Lines().end(), sLine));
    }
    bool HasText(const std::string& sPart) const
    {
        for (const auto& s : Lines())
            if (s.find(sPart) != std::string::npos)
                return true;
        return false;
    }
    // The console level the line was written at (-1 when it was not written).
    static int LevelOf(const std::string& sText)
    {
        for (const auto& entry : Levels())
            if (entry.first == sText)
                return entry.second;
        return -1;
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }
    static std::vector<std::pair<std::string, int>>& Levels()
    {
        static std::vector<std::pair<std::string, int>> s_levels;
        return s_levels;
    }
    static void Report(int, int, const char* pcTitle, const char* pcText)
    {
        Lines().push_back(std::string(pcTitle) + "|" + pcText);
    }
    static void Line(int iLog, int iLevel, const char* pcText)
    {
        Lines().push_back(std::string(iLog == TNW_LOG_TNW_DEBUG_OUT ? "tnw" : "") + "|" + pcText);
        Levels().emplace_back(pcText, iLevel);
    }
    TUtReportHook m_pfnOldReport;
    TNwDebugLineHook m_pfnOldLine;
};

// A packet of the given payload, filled with a pattern that starts at cSeed.
inline TNwPacket* MakePacket(int iPayload, uint8_t cSeed = 1)
{
    TNwPacket* p = new TNwPacket(iPayload);
    for (int i = 0; i < iPayload; ++i)
        p->Payload()[i] = uint8_t(cSeed + i * 7);
    return p;
}

inline std::vector<uint8_t> PayloadOf(const TNwPacket& p)
{
    return std::vector<uint8_t>(p.Payload(), p.Payload() + p.PayloadSize());
}

inline std::vector<uint8_t> Pattern(int iPayload, uint8_t cSeed)
{
    std::unique_ptr<TNwPacket> p(MakePacket(iPayload, cSeed));
    return PayloadOf(*p);
}

// The bytes a sender puts on the wire for a single-piece packet: numbered,
// enciphered with the encryptor (which moves one step) and checksummed.
inline std::vector<uint8_t> WireBytes(TNwEncryptor& encryptor, int iType, int iPayload, uint8_t cSeed,
                                      uint16_t nSequence, uint16_t nMessageNo = 0)
{
    std::unique_ptr<TNwPacket> p(MakePacket(iPayload, cSeed));
    p->SetPacketType(uint8_t(iType));
    p->SetPieceCount(1);
    p->SetPieceIndex(0);
    p->SetPieceSize(uint16_t(iPayload));
    p->SetMessageNo(nMessageNo);
    p->SetSequence(nSequence);
    p->Encrypt(encryptor);
    p->SetCheckSum();
    return std::vector<uint8_t>(p->Buffer(), p->Buffer() + p->Length());
}

inline TNwCipherWords TcpWords()
{
    TNwCipherWords words{};
    EXPECT_TRUE(TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, words));
    return words;
}

// A socket stand-in for the channels: each SendPacket takes the next scripted
// count (everything that is left when the script is empty), or fails with it
// when it is negative.
class FakeSocket : public _TNwSocketBase
{
public:
    struct Call
    {
        uint16_t nMessageNo;
        int iOffset;
        int iTaken;
        uint8_t btFlag;
    };

    int GetSocketKind() const override { return SOCKET_KIND; }
    float GetLatency() const override { return fLatency; }
    // The channels are driven by hand here: no poll, flush or read of its own.
    int _Send() override { return 0; }
    int _Receive() override { return 0; }
    int _ProgressConnect() override { return 0; }
    bool OnError(int iCode) override
    {
        errors.push_back(iCode);
        return false;
    }
    int SendPacket(TNwPacket* pPacket, uint8_t btFlag, int iOffset) override
    {
        int iLeft = pPacket->Length() - iOffset;
        int n = iLeft;
        if (!script.empty())
        {
            n = script.front();
            script.pop_front();
        }
        if (n < 0)
            return n;
        n = std::min(n, iLeft);
        calls.push_back(Call{pPacket->MessageNo(), iOffset, n, btFlag});
        if (iOffset + n == pPacket->Length())
            completed.push_back(pPacket->MessageNo());
        _CountSent(pPacket->Length());
        return n;
    }
    void CountReceived(int iLength) { _CountReceived(iLength); }
    void SetChannels(TNwSendChannel* pSend, TNwReceiveChannel* pReceive)
    {
        m_apSendChannels[0] = pSend;
        m_apReceiveChannels[0] = pReceive;
    }

    std::deque<int> script;
    std::vector<Call> calls;
    std::vector<uint16_t> completed;
    std::vector<int> errors;
    float fLatency = -1.0f;
};

// A hand-driven clock, the install's key file and a started network; every
// packet socket still registered is deleted at the end.
class NetTest : public ::testing::Test
{
protected:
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

    void Advance(double dSeconds) { m_clock.AdvanceSeconds(dSeconds); }

    // Calls step until done() holds, yielding a millisecond between tries so
    // that the kernel can move loopback bytes; false after 2000 tries.
    static bool Until(const std::function<bool()>& done, const std::function<void()>& step)
    {
        for (int i = 0; i < 2000; ++i)
        {
            step();
            if (done())
                return true;
            ::poll(nullptr, 0, 1);
        }
        return false;
    }
    static bool PollTcpUntil(const std::function<bool()>& done)
    {
        return Until(done, [] { TNwTCPSocket::PollAll(true, true); });
    }

    plat::ManualClock m_clock;
    plat::ScopedClockSource m_scope{m_clock};
};
