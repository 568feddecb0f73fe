// Datagrams through the twin sockets' UDP receive path: the one reader's
// dispatch by sender (greetings, keep-alives, packets), the length and
// checksum checks, the look-ahead decipher that picks one of two sockets
// sharing a sender, the decipher itself and the reliable-UDP channels.
// Input: records of one flag byte (bit 0: from a stranger's address), a
// little-endian 16-bit size and that many bytes (cut at the input's end).
#include "Network/TNwDebug.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwPacket.h"
#include "Network/TNwTwinSocket.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <cstddef>
#include <cstdint>

namespace
{
void Quiet(int, int, const char*, const char*) {}
void QuietLine(int, int, const char*) {}

// The seeds' key seeds: one per socket.
const uint32_t kSeeds[2] = {0x1111u, 0x2222u};

bool Init()
{
    TUtSetReportHook(&Quiet);
    TNwSetDebugLineHook(&QuietLine);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    return TNwNetwork::Initialize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bInit = Init();
    (void)s_bInit;

    TNwSockAddr peer("127.0.0.1", 7000), stranger("127.0.0.9", 7000);
    TNwTwinDomain domain;
    TNwTwinSocket* apSockets[2];
    for (int i = 0; i < 2; ++i)
    {
        apSockets[i] = new TNwTwinSocket(false, 500000, nullptr, &domain); // the domain deletes them
        apSockets[i]->Rekey(kSeeds[i]);
        apSockets[i]->SetUdpPeer(peer);
        apSockets[i]->SetState(_TNwSocketBase::STATE_CONNECTED);
    }

    size_t nPos = 0;
    while (nPos + 3 <= nSize)
    {
        bool bStranger = (pData[nPos] & 1) != 0;
        size_t nLength = size_t(pData[nPos + 1]) | (size_t(pData[nPos + 2]) << 8);
        nPos += 3;
        if (nLength > nSize - nPos)
            nLength = nSize - nPos;
        domain.OfferDatagram(pData + nPos, int(nLength), bStranger ? stranger : peer, "unknown\n");
        nPos += nLength;
        for (TNwTwinSocket* pSocket : apSockets)
            while (TNwPacket* p = pSocket->ReceivePacket(false))
                delete p;
    }
    return 0;
}
