// The text form of binary values as read back from a store: any bytes decode
// in place to a result within the text, or are refused, and whatever decodes
// encodes and decodes again to the same bytes.
#include "features/CppSQLite3.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    std::vector<unsigned char> kText(pData, pData + uSize);
    kText.push_back(0);
    const size_t uTextLength = std::strlen(reinterpret_cast<const char*>(kText.data()));

    const int n = CppSQLite3DecodeBinary(kText.data(), kText.data());
    if (n < 0)
        return 0;
    if (static_cast<size_t>(n) > uTextLength)
        std::abort();

    std::vector<unsigned char> kDecoded(kText.begin(), kText.begin() + n);
    std::vector<unsigned char> kEncoded(3 + (257 * kDecoded.size()) / 254);
    const int iEncoded = CppSQLite3EncodeBinary(kDecoded.data(), n, kEncoded.data());
    if (iEncoded < 1 || static_cast<size_t>(iEncoded) >= kEncoded.size() || kEncoded[iEncoded] != 0)
        std::abort();
    for (int i = 0; i < iEncoded; ++i)
    {
        if (kEncoded[i] == 0 || kEncoded[i] == '\'')
            std::abort();
    }
    std::vector<unsigned char> kAgain(kEncoded.size());
    if (CppSQLite3DecodeBinary(kEncoded.data(), kAgain.data()) != n ||
        std::memcmp(kAgain.data(), kDecoded.data(), static_cast<size_t>(n)) != 0)
        std::abort();
    return 0;
}
