// A received TCP byte stream, cut at arbitrary points, through the stream
// queue that frames packets and the receive channels that rebuild messages
// from their pieces. Input: one mode byte (bit 0: packets must pass the
// checksum and the decipher before they are filed, as on a socket; otherwise
// every framed packet is filed as it is, to reach the rebuilding with any
// header), four bytes that seed the cut sizes, then the stream.
#include "Network/TNwChannel.h"
#include "Network/TNwDebug.h"
#include "Network/TNwEncryptor.h"
#include "Network/TNwPacket.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
void Quiet(int, int, const char*, const char*) {}
void QuietLine(int, int, const char*) {}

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bInit = (TUtSetReportHook(&Quiet), TNwSetDebugLineHook(&QuietLine),
                           debug_out.SetConsoleOutput(false), debug_out.SetFileOutput(false, true), true);
    (void)s_bInit;
    if (nSize < 5)
        return 0;
    bool bVerify = (pData[0] & 1) != 0;
    uint32_t nSeed = uint32_t(pData[1]) | (uint32_t(pData[2]) << 8) | (uint32_t(pData[3]) << 16) |
                     (uint32_t(pData[4]) << 24);
    CutSource source(pData + 5, nSize - 5, nSeed);

    // The seeds' words, so that seeds get past the crypt check.
    TNwEncryptor encryptor(0x11111111u, 0x22222223u, 0x33333333u, 0x44444445u);
    int32_t iLastSequence = -1;
    std::unique_ptr<TNwReceiveChannel> channels[3] = {
        std::make_unique<TNwTCPReceiveChannel>(nullptr),
        std::make_unique<TNwTCPTimeCriticalReceiveChannel>(nullptr),
        std::make_unique<TNwTCPMostRecentReceiveChannel>(nullptr),
    };
    TNwStreamQueue queue;
    int iIdle = 0;
    while (iIdle < 2)
    {
        int iResult = 0;
        TNwPacket* p = queue.NextPacket(source, iResult);
        if (iResult == TNwStreamQueue::RESULT_BAD_LENGTH)
            break; // the socket closes here
        if (!p)
        {
            if (source.Done() && iResult == 0)
                ++iIdle;
            continue;
        }
        if (bVerify && (!p->CheckCheckSum() || !p->Decrypt(encryptor, iLastSequence, true)))
            continue;
        if (p->PacketType() >= PT_ACK)
            continue;
        int iType = p->PacketType();
        channels[iType == PT_TIME_CRITICAL ? 1 : iType == PT_MOST_RECENT ? 2 : 0]->PutPacket(p);
    }
    for (auto& channel : channels)
        while (TNwPacket* p = channel->GetPacket())
            delete p;
    return 0;
}
