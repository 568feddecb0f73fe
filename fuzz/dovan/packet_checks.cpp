// Received packet bytes through every check a receiver makes: the header,
// the checksum, the decipher with its sequence checks, and reassembly.
// Input: two bytes of last sequence number (+1, little-endian), one byte
// whose low bit is the commit flag, then the packet bytes.
#include "Network/TNwEncryptor.h"
#include "Network/TNwPacket.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void Quiet(int, int, const char*, const char*) {}

bool Silence()
{
    TUtSetReportHook(&Quiet);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static bool s_bInit = Silence();
    (void)s_bInit;
    if (nSize <= 3)
        return 0;
    int32_t iLast = int32_t(pData[0] | (pData[1] << 8)) - 1;
    bool bCommit = (pData[2] & 1) != 0;
    std::vector<uint8_t> bytes(pData + 3, pData + nSize);

    TNwPacket view(-1);
    view.Attach(bytes.data(), int32_t(bytes.size()));
    if (view.HasValidLength())
    {
        volatile int iSink = view.PacketType() + view.TimeToLive() + view.MessageNo() + view.PieceCount() +
                             view.PieceIndex() + view.PieceSize() + view.IsGuaranteed() + view.PayloadSize();
        (void)iSink;
        (void)TNwPacket::GetTypeName(view.PacketType());
    }

    // The same words as the seeds were made with, so seeds get past the crypt check.
    TNwEncryptor encryptor(0x11111111u, 0x22222223u, 0x33333333u, 0x44444445u);
    bool bChecked = view.CheckCheckSum();
    bool bDeciphered = view.Decrypt(encryptor, iLast, bCommit);
    (void)bChecked;

    // Reassembly as a receive channel does it: a buffer of piece size x count
    // (in 16 bits), then the piece twice (the second is a duplicate).
    if (bDeciphered || view.HasValidLength())
    {
        TNwPacket whole(uint16_t(view.PieceSize() * view.PieceCount()));
        if (whole.InitFromPiece(view))
        {
            whole.AddPiece(view);
            whole.AddPiece(view);
            (void)whole.AllPiecesReceived();
        }
    }
    view.Detach();
    return 0;
}
