// Binary table files as they come: any bytes, taken as the compressed file and,
// so that the fuzzer reaches the table fields, as a plain body packed here.
// Nothing may crash or allocate by a declared count or length alone. A body
// that reads must write and read back to the same tables.
#include "Utility/TUtFormat.h"
#include "Utility/TUtReport.h"
#include "table_same.h"
#include "testkit/QuietReports.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

bool ReadFrom(TUtTable& table, const uint8_t* pData, size_t size)
{
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), size, "rb");
    if (!pIn)
        return false;
    const bool bRead = table.ReadBinary(pIn);
    std::fclose(pIn);
    return bRead;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = dvtest::SilenceReports();
    (void)s_bQuiet;
    if (size == 0)
        return 0;
    {
        TUtTable raw;
        ReadFrom(raw, pData, size);
    }

    // The bytes as the plain body of a well-formed file.
    uLongf packedSize = compressBound(size);
    std::vector<uint8_t> file;
    TUtAppendU32(file, 0);
    file.resize(4 + packedSize);
    if (compress2(file.data() + 4, &packedSize, pData, size, 1) != Z_OK)
        return 0;
    file.resize(4 + packedSize);
    for (int k = 0; k < 4; ++k)
        file[size_t(k)] = uint8_t(packedSize >> (8 * k));
    TUtAppendU32(file, uint32_t(size));

    TUtTable table;
    if (!ReadFrom(table, file.data(), file.size()))
        return 0;
    char* pcBytes = nullptr;
    size_t written = 0;
    FILE* pOut = open_memstream(&pcBytes, &written);
    table.WriteBinary(pOut);
    std::fclose(pOut);
    TUtTable back;
    TableCheck(ReadFrom(back, reinterpret_cast<const uint8_t*>(pcBytes), written));
    TableCheckSame(table, back);
    std::free(pcBytes);
    return 0;
}
