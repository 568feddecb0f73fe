// A received TCP byte stream, cut at arbitrary points, through the TCP packet
// socket's own receive path (_ReceiveFrom with an injected read source: the
// stream queue, the acceptance step with the checksum and the decipher under
// the install's keys, the receive channels that rebuild messages from their
// pieces), pumped until the stream ends or the socket refuses a packet, as
// the socket's poll does. A shadow reading of the same stream with the same
// keys says how many packets the socket must accept and whether the pump must
// end on a refused packet or length; every message the socket hands out must
// be made of pieces of the stream. Input: one mode byte (bit 0: messages are
// taken after every pump, else at the end), four bytes that seed the cut
// sizes, then the stream.
#include "Network/TNwDebug.h"
#include "Network/TNwEncryptor.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwPacket.h"
#include "Network/TNwResult.h"
#include "Network/TNwSocket.h"
#include "Network/TNwStreamQueue.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtFormat.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "packet_pieces.h"
#include "platform/KeyFile.h"
#include "testkit/QuietReports.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
void QuietLine(int, int, const char*) {}

TNwCipherWords g_words{};

bool Init()
{
    TUtSetReportHook(&dvtest::QuietReport);
    TNwSetDebugLineHook(&QuietLine);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    // Closing a socket prints its counter reset on the standard output.
    PieceCheck(std::freopen("/dev/null", "w", stdout) != nullptr);
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    PieceCheck(TNwNetwork::Initialize() && TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, g_words));
    return true;
}

// Hands the stream out in pieces whose sizes come from a small generator.
class CutSource : public TNwStreamSource
{
public:
    CutSource(const uint8_t* pData, size_t nSize, uint32_t nSeed)
        : m_pData(pData), m_nSize(nSize), m_nState(nSeed)
    {
    }
    int Receive(void* pBuffer, int iSize) override
    {
        if (m_nPos >= m_nSize || iSize <= 0)
            return 0;
        m_nState = m_nState * 1103515245u + 12345u;
        size_t nCut = 1 + (m_nState >> 16) % 700;
        if ((m_nState >> 8) % 8 == 0)
            nCut = 40000; // now and then everything that is asked for
        size_t n = std::min({nCut, size_t(iSize), m_nSize - m_nPos});
        std::memcpy(pBuffer, m_pData + m_nPos, n);
        m_nPos += n;
        return int(n);
    }
    bool Done() const { return m_nPos >= m_nSize; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    uint32_t m_nState;
};

struct Shadow
{
    int iAccepted = 0;
    bool bEnds = false;     // a refused packet or an impossible length
    PieceBook pieces{true}; // a channel, and its assembler, per packet type
};

// The stream read packet by packet with the socket's rules and keys.
Shadow ReadShadow(const uint8_t* pData, size_t nSize)
{
    Shadow shadow;
    TNwEncryptor keys(g_words);
    int32_t iLast = -1;
    for (size_t nPos = 0; nPos + 2 <= nSize;)
    {
        const size_t nLength = size_t(pData[nPos]) | size_t(pData[nPos + 1]) << 8;
        if (nLength < TNwPacket::HEADER_SIZE || nLength > TNwStreamQueue::MAX_PACKET)
        {
            shadow.bEnds = true;
            break;
        }
        if (nLength > nSize - nPos)
            break; // waits for the rest
        std::vector<uint8_t> bytes(pData + nPos, pData + nPos + nLength);
        nPos += nLength;
        TNwPacket view(-1);
        view.Attach(bytes.data(), int32_t(bytes.size()));
        const bool bAccepted =
            view.CheckCheckSum() && view.Decrypt(keys, iLast, true) && view.PacketType() < PT_ACK;
        if (bAccepted)
            shadow.pieces.Add(view);
        view.Detach();
        if (!bAccepted)
        {
            shadow.bEnds = true;
            break;
        }
        ++shadow.iAccepted;
    }
    return shadow;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;
    if (nSize < 5 || nSize > 200000)
        return 0;
    const bool bTakeEachPump = (pData[0] & 1) != 0;
    const uint32_t nSeed = TUtGetU32(pData + 1);
    const uint8_t* pStream = pData + 5;
    const size_t nStream = nSize - 5;
    const Shadow shadow = ReadShadow(pStream, nStream);

    int aiPair[2];
    PieceCheck(socketpair(AF_UNIX, SOCK_STREAM, 0, aiPair) == 0);
    close(aiPair[1]); // the bytes come from the source below
    TNwTCPSocket socket(new TNwSocket(aiPair[0], TNwSocket::OPTION_STREAM));
    CutSource source(pStream, nStream, nSeed);
    auto takeMessages = [&]()
    {
        while (TNwPacket* p = socket.ReceivePacket(false))
        {
            shadow.pieces.CheckMessage(*p);
            delete p;
        }
    };
    bool bEnded = false;
    for (int iIdle = 0; iIdle < 2 && !bEnded;)
    {
        bEnded = socket._ReceiveFrom(source) == TNW_FAILED;
        if (source.Done())
            ++iIdle;
        if (bTakeEachPump)
            takeMessages();
    }
    PieceCheck(bEnded == shadow.bEnds);
    // Ending the pump closes the socket, which resets its counters.
    if (bEnded)
        PieceCheck(socket.GetState() == _TNwSocketBase::STATE_IDLE);
    else
        PieceCheck(socket.GetPacketsReceived() == shadow.iAccepted);
    takeMessages();
    return 0;
}
