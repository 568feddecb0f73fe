// Every read of the bit stream over arbitrary bytes: a read that fails leaves
// the position where it was, no read moves past the capacity, and no read
// changes the buffer.
#include "Utility/TUtBitStream.h"

#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

static const bool s_bQuiet = dvtest::SilenceReports();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 2)
        return 0;
    // The first byte picks the operations, the rest is the stream.
    const uint8_t uScript = pData[0];
    std::vector<uint8_t> kBytes(pData + 1, pData + uSize);
    const std::vector<uint8_t> kBefore = kBytes;
    TUtBitStream kStream;
    kStream.Attach(kBytes.data(), static_cast<int32_t>(kBytes.size()));
    for (int i = 0; i < 64; ++i)
    {
        const uint32_t uPosition = kStream.GetPosition();
        bool bOk = false;
        uint32_t u = 0;
        uint8_t acBlock[16];
        TUtString s;
        switch ((uScript + i * 7 + kBytes[static_cast<size_t>(i) % kBytes.size()]) % 5)
        {
        case 0:
            bOk = kStream.ReadBit(u);
            break;
        case 1:
            bOk = kStream.ReadInt(u, (uScript + static_cast<uint32_t>(i)) % 33);
            break;
        case 2:
            bOk = kStream.ReadString(s);
            break;
        case 3:
            bOk = kStream.ReadBytes(acBlock, (uScript + static_cast<uint32_t>(i)) % 17);
            break;
        default:
            kStream.SetPosition(uPosition + (uScript % 13));
            continue;
        }
        if (!bOk && kStream.GetPosition() != uPosition)
            std::abort();
        if (bOk && kStream.GetPosition() > kStream.GetCapacity())
            std::abort();
    }
    if (kBytes != kBefore)
        std::abort();
    kStream.Detach();
    return 0;
}
