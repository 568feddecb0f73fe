// A tree loaded from arbitrary bytes, with elements whose header and body are
// one byte each, saves as many bytes as it consumed, and what it saves loads
// and saves again to the same bytes; a stream it refuses leaves an empty tree.
#include "Utility/TUtBTree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
class Byte : public TUtBTreeElement
{
public:
    explicit Byte(int c) : m_iHeader(c) {}
    void WriteHeader(FILE* p) override { std::fputc(m_iHeader, p); }
    void WriteBody(FILE* p) override { std::fputc(m_iBody, p); }
    void ReadBody(FILE* p) override { m_iBody = std::fgetc(p); }
    int m_iHeader;
    int m_iBody = 0;
};

TUtBTreeElement* Make(FILE* p)
{
    const int c = std::fgetc(p);
    return c == EOF ? nullptr : new Byte(c);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), uSize, "rb");
    if (!pIn)
        return 0;
    TUtBTree kTree;
    const bool bLoaded = kTree.Load(&Make, pIn);
    const long lUsed = std::ftell(pIn);
    std::fclose(pIn);
    if (!bLoaded)
    {
        if (kTree.GetRoot() || kTree.GetCount() != 0)
            std::abort();
        return 0;
    }
    // Bodies past the end read as EOF; compare only when every body was there.
    bool bWhole = true;
    kTree.SetOrder(TUtBTree::PRE_ORDER);
    for (TUtBTreeElement* p = kTree.First(); p; p = kTree.Next())
        bWhole = bWhole && static_cast<Byte*>(p)->m_iBody != EOF;
    if (!bWhole)
        return 0;
    char* pcOut = nullptr;
    size_t uOut = 0;
    FILE* pSave = open_memstream(&pcOut, &uOut);
    kTree.Save(pSave);
    std::fclose(pSave);
    // Same length as consumed (any non-zero flag byte reads as a leaf and is
    // written back as 1), and the saved form loads and saves to itself.
    if (uOut != static_cast<size_t>(lUsed))
        std::abort();
    FILE* pAgain = fmemopen(pcOut, uOut, "rb");
    TUtBTree kAgain;
    if (!kAgain.Load(&Make, pAgain) || kAgain.GetCount() != kTree.GetCount())
        std::abort();
    std::fclose(pAgain);
    char* pcSecond = nullptr;
    size_t uSecond = 0;
    FILE* pSecond = open_memstream(&pcSecond, &uSecond);
    kAgain.Save(pSecond);
    std::fclose(pSecond);
    if (uSecond != uOut || std::memcmp(pcSecond, pcOut, uOut) != 0)
        std::abort();
    std::free(pcSecond);
    std::free(pcOut);
    return 0;
}
