// Item records as the item messages carry them: the bytes are the record's
// bits. A read that fails leaves no detail block; a record read whole writes
// back to the very bits it consumed, but for the filler bits before each
// string (the writer leaves them as the buffer had them, zero here).
#include "tables/ItemInfo.h"

#include "Utility/TUtLog.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Quiet(int, int, const char*, const char*) {}

bool Init()
{
    TUtSetReportHook(&Quiet);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    return true;
}

void Check(bool b)
{
    if (!b)
        std::abort();
}

bool Bit(const uint8_t* p, uint32_t i)
{
    return (p[i / 8] >> (i % 8)) & 1;
}

// The string fields' filler: the bits from the end of each length field to
// the next byte boundary. The length fields follow the first 72 bits, and
// the second after the first string's bytes.
std::vector<bool> FillerMask(const std::vector<uint8_t>& bytes, uint32_t uBits)
{
    std::vector<bool> filler(uBits, false);
    uint32_t uPos = 72;
    for (int s = 0; s < 2 && uPos + 11 <= uBits; ++s)
    {
        uint32_t uLength = 0;
        for (uint32_t i = 0; i < 11; ++i)
            uLength |= uint32_t(Bit(bytes.data(), uPos + i)) << i;
        uPos += 11;
        for (; uPos % 8 && uPos < uBits; ++uPos)
            filler[uPos] = true;
        uPos += 8 * uLength;
    }
    return filler;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static const bool s_bInit = Init();
    (void)s_bInit;
    if (uSize == 0 || uSize > 4096)
        return 0;
    std::vector<uint8_t> in(pData, pData + uSize);
    TUtMemoryStream reader(in.data(), int32_t(in.size()));
    Nx::item::ItemData item;
    item.Serial1 = 7;
    if (!item.Read(reader))
    {
        Check(!item.Detail && item.Serial1 == 0);
        return 0;
    }
    Check(item.Serial1 == 0 && item.Serial2 == 0);
    Check(!item.Detail || item.Detail->Values.size() <= Nx::item::ItemData::MAX_DETAIL_VALUES);
    const uint32_t uConsumed = uint32_t(reader.GetPos());

    TUtMemoryStream writer(int32_t(uSize) + 8);
    Check(item.Write(writer));
    Check(writer.GetBitSize() == uConsumed);
    const std::vector<bool> filler = FillerMask(in, uConsumed);
    for (uint32_t i = 0; i < uConsumed; ++i)
        Check(filler[i] ? !Bit(writer.GetBuffer(), i) : Bit(writer.GetBuffer(), i) == Bit(in.data(), i));

    // A copy writes the same bits.
    Nx::item::ItemData copy;
    copy = item;
    TUtMemoryStream again(int32_t(uSize) + 8);
    Check(copy.Write(again) && again.GetBitSize() == uConsumed &&
          std::memcmp(again.GetBuffer(), writer.GetBuffer(), writer.GetByteSize()) == 0);
    return 0;
}
