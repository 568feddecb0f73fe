// Received packet bytes through every check a receiver makes: the header,
// the checksum, the decipher with its sequence checks, and reassembly through
// the piece assembler the receive channels use (TNwPieceAssembler::Add, which
// checks each piece with CheckPiece). Every message the assembler completes
// must hold, piece by piece, the bytes of pieces it was given.
// Input: two bytes of last sequence number (+1, little-endian), one byte
// whose low bit is the commit flag, then packets one after another, each as
// long as its length field says (the rest is one packet when that cannot be).
#include "Network/TNwChannel.h"
#include "Network/TNwEncryptor.h"
#include "Network/TNwPacket.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "packet_pieces.h"
#include "testkit/QuietReports.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
bool Silence()
{
    TUtSetReportHook(&dvtest::QuietReport);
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

    // The same words as the seeds were made with, so seeds get past the crypt check.
    TNwEncryptor encryptor(0x11111111u, 0x22222223u, 0x33333333u, 0x44444445u);
    TNwPieceAssembler assembler(false);
    PieceBook pieces(false); // one assembler, as one channel has
    for (size_t nPos = 0; nPos < bytes.size();)
    {
        size_t nLength = bytes.size() - nPos;
        if (nLength >= 2)
        {
            const size_t nField = size_t(bytes[nPos]) | size_t(bytes[nPos + 1]) << 8;
            if (nField >= TNwPacket::HEADER_SIZE && nField <= nLength)
                nLength = nField;
        }
        std::vector<uint8_t> packet(bytes.begin() + long(nPos), bytes.begin() + long(nPos + nLength));
        nPos += nLength;
        TNwPacket view(-1);
        view.Attach(packet.data(), int32_t(packet.size()));
        if (view.HasValidLength())
        {
            volatile int iSink = view.PacketType() + view.TimeToLive() + view.MessageNo() +
                                 view.PieceCount() + view.PieceIndex() + view.PieceSize() +
                                 view.IsGuaranteed() + view.PayloadSize();
            (void)iSink;
            (void)TNwPacket::GetTypeName(view.PacketType());
        }
        view.CheckCheckSum();
        view.Decrypt(encryptor, iLast, bCommit);
        // As a channel does with each packet it is given.
        if (view.HasValidLength() && TNwPieceAssembler::CheckPiece(view))
            pieces.Add(view);
        if (TNwPacket* pMessage = assembler.Add(view))
        {
            pieces.CheckMessage(*pMessage);
            delete pMessage;
        }
        view.Detach();
    }
    return 0;
}
