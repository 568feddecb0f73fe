#include "Utility/TUtCRC32.h"

#include "Utility/TUtFormat.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
// Carry-less multiply and SSE2 only: <immintrin.h> would bring every
// extension's header (some 40,000 lines) into the unit.
#include <wmmintrin.h>
#endif

namespace
{
// Slicing by 16: table k gives the effect of a byte followed by k zero bytes,
// so sixteen bytes are folded in per step with independent look-ups. Table 0
// is the standard byte table.
struct Crc32Tables
{
    uint32_t a[16][256];

    constexpr Crc32Tables() : a()
    {
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            a[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; ++n)
            for (int k = 1; k < 16; ++k)
                a[k][n] = a[0][a[k - 1][n] & 0xff] ^ (a[k - 1][n] >> 8);
    }
};

constexpr Crc32Tables s_tables;

void UpdateByTables(const uint8_t* p, size_t nLength, uint32_t* pnCrc)
{
    const auto& t = s_tables.a;
    uint32_t crc = *pnCrc;

    for (; nLength >= 16; nLength -= 16, p += 16)
    {
        uint32_t w0 = TUtGetU32(p) ^ crc;
        uint32_t w1 = TUtGetU32(p + 4);
        uint32_t w2 = TUtGetU32(p + 8);
        uint32_t w3 = TUtGetU32(p + 12);
        crc = t[15][w0 & 0xff] ^ t[14][(w0 >> 8) & 0xff] ^ t[13][(w0 >> 16) & 0xff] ^ t[12][w0 >> 24] ^
              t[11][w1 & 0xff] ^ t[10][(w1 >> 8) & 0xff] ^ t[9][(w1 >> 16) & 0xff] ^ t[8][w1 >> 24] ^
              t[7][w2 & 0xff] ^ t[6][(w2 >> 8) & 0xff] ^ t[5][(w2 >> 16) & 0xff] ^ t[4][w2 >> 24] ^
              t[3][w3 & 0xff] ^ t[2][(w3 >> 8) & 0xff] ^ t[1][(w3 >> 16) & 0xff] ^ t[0][w3 >> 24];
    }
    while (nLength--)
        crc = t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
    *pnCrc = crc;
}

#if defined(__x86_64__)
// Large buffers are folded with carry-less multiplication: a 16-byte block B
// followed D bytes later by more data may be replaced by B * x^(8D) mod P,
// XORed into the block D bytes on, without changing the CRC. Its two 64-bit
// halves are multiplied by x^(8D+64) and x^(8D) mod P; the constants below are
// those powers times x^-1 (the bit-reflected product comes out one place up),
// bit-reflected into 64 bits. What is left (one block and the tail) goes
// through the tables with the register at 0, the block standing for the data.
constexpr uint64_t kFold64Lo = 0x653d982200000000ull; // x^575 mod P, for D = 64
constexpr uint64_t kFold64Hi = 0xcad38e8f00000000ull; // x^511 mod P
constexpr uint64_t kFold16Lo = 0x65673b4600000000ull; // x^191 mod P, for D = 16
constexpr uint64_t kFold16Hi = 0x9ba54c6f00000000ull; // x^127 mod P

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

__attribute__((target("pclmul,sse4.1"))) void UpdateByFolding(const uint8_t* p, size_t nLength,
                                                              uint32_t* pnCrc)
{
    auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int32_t(*pnCrc)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    nLength -= 64;

    const __m128i k64 = _mm_set_epi64x(int64_t(kFold64Hi), int64_t(kFold64Lo));
    for (; nLength >= 64; nLength -= 64, p += 64)
    {
        x0 = Fold(x0, k64, load(p));
        x1 = Fold(x1, k64, load(p + 16));
        x2 = Fold(x2, k64, load(p + 32));
        x3 = Fold(x3, k64, load(p + 48));
    }
    const __m128i k16 = _mm_set_epi64x(int64_t(kFold16Hi), int64_t(kFold16Lo));
    __m128i x = Fold(Fold(Fold(x0, k16, x1), k16, x2), k16, x3);
    for (; nLength >= 16; nLength -= 16, p += 16)
        x = Fold(x, k16, load(p));

    alignas(16) uint8_t acRest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(acRest), x);
    uint32_t crc = 0;
    UpdateByTables(acRest, 16, &crc);
    UpdateByTables(p, nLength, &crc);
    *pnCrc = crc;
}

bool HasCarrylessMultiply()
{
    static const bool s_bHas = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return s_bHas;
}
#endif
} // namespace

const uint32_t* TUtCrc32Table()
{
    return s_tables.a[0];
}

void TUtCrc32Update(const void* pData, size_t nLength, uint32_t* pnCrc)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
#if defined(__x86_64__)
    if (nLength >= 256 && HasCarrylessMultiply())
    {
        UpdateByFolding(p, nLength, pnCrc);
        return;
    }
#endif
    UpdateByTables(p, nLength, pnCrc);
}

void TUtCrc32(const void* pData, size_t nLength, uint32_t* pnCrc)
{
    *pnCrc = 0xFFFFFFFFu;
    TUtCrc32Update(pData, nLength, pnCrc);
    *pnCrc = ~*pnCrc;
}

void TUtCrc32File(const char* pcPath, uint32_t* pnCrc)
{
    std::FILE* pFile = pcPath ? std::fopen(pcPath, "rb") : nullptr;
    if (!pFile)
        return;
    uint8_t acChunk[4096];
    uint32_t crc = 0xFFFFFFFFu;
    size_t n;
    while ((n = std::fread(acChunk, 1, sizeof(acChunk), pFile)) > 0)
        TUtCrc32Update(acChunk, n, &crc);
    std::fclose(pFile);
    *pnCrc = ~crc;
}
