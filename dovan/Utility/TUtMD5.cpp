/*
 * Computes MD5 digests. A context gathers input into 64-byte blocks, and each full block goes
 * through the four-round transform. Finalisation pads the tail, appends the bit count and emits
 * the chaining value as 16 bytes. TUtMd5Init must come first, then any number of TUtMd5Update
 * calls, then TUtMd5Final, which zeroes the context, so reusing it needs a fresh Init. TUtMd5 and
 * TUtMd5Hex run that sequence for one buffer, and every block goes through TransformBlock, which
 * applies the context's byte-reverse switch before the transform.
 */
#include "Utility/TUtMD5.h"

#include "Utility/TUtFormat.h"

#include <cstring>

namespace
{
// The round steps pass shift counts from 4 to 23 only, so neither shift here reaches 32, which
// would be undefined.
inline uint32_t Rotl(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// Block transform with the switch applied: the words of the block are swapped
// first when the context asks for it.
void TransformBlock(TUtMd5Context* pContext, const uint8_t* pcBlock)
{
    if (pContext->iByteReverse)
    {
        // The swap goes into a copy because the block may be the caller's const input, passed
        // straight from TUtMd5Update.
        uint8_t acCopy[64];
        std::memcpy(acCopy, pcBlock, 64);
        TUtMd5ByteReverse(acCopy, 16);
        TUtMd5Transform(pContext->aState, acCopy);
        return;
    }
    TUtMd5Transform(pContext->aState, pcBlock);
}
} // namespace

// Each 4-byte group b0 b1 b2 b3 becomes b3 b2 b1 b0; nWords counts groups, not bytes, so a 16-byte
// digest is 4.
void TUtMd5ByteReverse(uint8_t* pcBuffer, size_t nWords)
{
    for (size_t i = 0; i < nWords; ++i, pcBuffer += 4)
    {
        uint8_t t = pcBuffer[0];
        pcBuffer[0] = pcBuffer[3];
        pcBuffer[3] = t;
        t = pcBuffer[1];
        pcBuffer[1] = pcBuffer[2];
        pcBuffer[2] = t;
    }
}

void TUtMd5Init(TUtMd5Context* pContext)
{
    // MD5's standard starting chaining value; the bit count starts at zero and the byte-reverse
    // switch off.
    pContext->aState[0] = 0x67452301;
    pContext->aState[1] = 0xefcdab89;
    pContext->aState[2] = 0x98badcfe;
    pContext->aState[3] = 0x10325476;
    pContext->aCount[0] = 0;
    pContext->aCount[1] = 0;
    pContext->iByteReverse = 0;
}

void TUtMd5Update(TUtMd5Context* pContext, const void* pData, size_t nLength)
{
    const uint8_t* pcIn = static_cast<const uint8_t*>(pData);

    // Bytes already waiting in the partial block.
    uint32_t nHave = (pContext->aCount[0] >> 3) & 0x3f;

    // Summing in 64 bits carries from the low word into the high word, so totals past 2^32 bits
    // stay right.
    uint64_t nBits = (uint64_t(pContext->aCount[1]) << 32 | pContext->aCount[0]) + uint64_t(nLength) * 8;
    pContext->aCount[0] = uint32_t(nBits);
    pContext->aCount[1] = uint32_t(nBits >> 32);

    // Example: 36 bytes waiting and 30 arriving: 28 complete the block, it is hashed, and the last
    // 2 start a new partial block.
    if (nHave)
    {
        size_t nNeed = 64 - nHave;
        if (nLength < nNeed)
        {
            std::memcpy(pContext->acBlock + nHave, pcIn, nLength);
            return;
        }
        std::memcpy(pContext->acBlock + nHave, pcIn, nNeed);
        TransformBlock(pContext, pContext->acBlock);
        pcIn += nNeed;
        nLength -= nNeed;
    }
    // Full blocks are hashed straight from the input, without a copy into acBlock.
    for (; nLength >= 64; pcIn += 64, nLength -= 64)
        TransformBlock(pContext, pcIn);
    if (nLength)
        std::memcpy(pContext->acBlock, pcIn, nLength);
}

void TUtMd5Final(uint8_t acDigest[16], TUtMd5Context* pContext)
{
    // Padding is one 0x80 byte, zeros up to byte 56, then the 64-bit count. With 56 or more bytes
    // waiting nFree is below 8 and the count cannot fit, so the block is zero-filled and hashed,
    // and a fresh block of 56 zeros takes the count; with 55 waiting nFree is exactly 8 and no
    // zeros are needed.
    uint32_t nHave = (pContext->aCount[0] >> 3) & 0x3f;
    uint8_t* p = pContext->acBlock + nHave;
    *p++ = 0x80;
    uint32_t nFree = 64 - 1 - nHave;
    if (nFree < 8)
    {
        std::memset(p, 0, nFree);
        TransformBlock(pContext, pContext->acBlock);
        std::memset(pContext->acBlock, 0, 56);
    }
    else
    {
        std::memset(p, 0, nFree - 8);
    }
    // Low word of the bit count first, then the high word.
    TUtPutU32(pContext->acBlock + 56, pContext->aCount[0]);
    TUtPutU32(pContext->acBlock + 60, pContext->aCount[1]);
    TransformBlock(pContext, pContext->acBlock);

    for (int i = 0; i < 4; ++i)
        TUtPutU32(acDigest + 4 * i, pContext->aState[i]);
    if (pContext->iByteReverse)
        TUtMd5ByteReverse(acDigest, 4);
    // Zeroing leaves no trace of the input in the context; it must be initialised again before
    // reuse.
    std::memset(static_cast<void*>(pContext), 0, sizeof(*pContext));
}

void TUtMd5(const void* pData, size_t nLength, uint8_t acDigest[16])
{
    TUtMd5Context context;
    TUtMd5Init(&context);
    TUtMd5Update(&context, pData, nLength);
    TUtMd5Final(acDigest, &context);
}

std::string TUtMd5Hex(const void* pData, size_t nLength)
{
    uint8_t acDigest[16];
    TUtMd5(pData, nLength, acDigest);
    // Each byte gives two digits, high nibble first, so 0x3c becomes "3c".
    static const char s_acDigits[] = "0123456789abcdef";
    std::string sHex(32, '0');
    for (size_t i = 0; i < 16; ++i)
    {
        sHex[2 * i] = s_acDigits[acDigest[i] >> 4];
        sHex[2 * i + 1] = s_acDigits[acDigest[i] & 15];
    }
    return sHex;
}

// The round functions are written so that each step's work off the chaining
// path (message word, constant, the independent half of F and G) can run early.
#define TUT_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define TUT_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define TUT_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Each step computes a = b + rotl(a + f(b, c, d) + X[k] + t, s); the call sites rotate the roles
// of a, b, c and d from one step to the next.
#define TUT_MD5_STEP_F(a, b, c, d, k, t, s)                                                                  \
    a += TUT_MD5_F(b, c, d) + X[k] + t;                                                                      \
    a = Rotl(a, s) + b
// G is (b AND d) OR (c AND NOT d); the two terms never share a set bit, so adding them in two
// steps equals ORing them, and the term without b can be added first.
#define TUT_MD5_STEP_G(a, b, c, d, k, t, s)                                                                  \
    a += X[k] + t + (~(d) & (c));                                                                            \
    a += ((d) & (b));                                                                                        \
    a = Rotl(a, s) + b
#define TUT_MD5_STEP_H(a, b, c, d, k, t, s)                                                                  \
    a += TUT_MD5_H(b, c, d) + X[k] + t;                                                                      \
    a = Rotl(a, s) + b
#define TUT_MD5_STEP_I(a, b, c, d, k, t, s)                                                                  \
    a += TUT_MD5_I(b, c, d) + X[k] + t;                                                                      \
    a = Rotl(a, s) + b

void TUtMd5Transform(uint32_t aState[4], const uint8_t acBlock[64])
{
    // The 16 message words are loaded once with TUtGetU32 and then indexed by each round in its
    // own order.
    uint32_t X[16];
    for (int i = 0; i < 16; ++i)
        X[i] = TUtGetU32(acBlock + 4 * i);

    uint32_t a = aState[0], b = aState[1], c = aState[2], d = aState[3];

    TUT_MD5_STEP_F(a, b, c, d, 0, 0xd76aa478, 7);
    TUT_MD5_STEP_F(d, a, b, c, 1, 0xe8c7b756, 12);
    TUT_MD5_STEP_F(c, d, a, b, 2, 0x242070db, 17);
    TUT_MD5_STEP_F(b, c, d, a, 3, 0xc1bdceee, 22);
    TUT_MD5_STEP_F(a, b, c, d, 4, 0xf57c0faf, 7);
    TUT_MD5_STEP_F(d, a, b, c, 5, 0x4787c62a, 12);
    TUT_MD5_STEP_F(c, d, a, b, 6, 0xa8304613, 17);
    TUT_MD5_STEP_F(b, c, d, a, 7, 0xfd469501, 22);
    TUT_MD5_STEP_F(a, b, c, d, 8, 0x698098d8, 7);
    TUT_MD5_STEP_F(d, a, b, c, 9, 0x8b44f7af, 12);
    TUT_MD5_STEP_F(c, d, a, b, 10, 0xffff5bb1, 17);
    TUT_MD5_STEP_F(b, c, d, a, 11, 0x895cd7be, 22);
    TUT_MD5_STEP_F(a, b, c, d, 12, 0x6b901122, 7);
    TUT_MD5_STEP_F(d, a, b, c, 13, 0xfd987193, 12);
    TUT_MD5_STEP_F(c, d, a, b, 14, 0xa679438e, 17);
    TUT_MD5_STEP_F(b, c, d, a, 15, 0x49b40821, 22);

    TUT_MD5_STEP_G(a, b, c, d, 1, 0xf61e2562, 5);
    TUT_MD5_STEP_G(d, a, b, c, 6, 0xc040b340, 9);
    TUT_MD5_STEP_G(c, d, a, b, 11, 0x265e5a51, 14);
    TUT_MD5_STEP_G(b, c, d, a, 0, 0xe9b6c7aa, 20);
    TUT_MD5_STEP_G(a, b, c, d, 5, 0xd62f105d, 5);
    TUT_MD5_STEP_G(d, a, b, c, 10, 0x02441453, 9);
    TUT_MD5_STEP_G(c, d, a, b, 15, 0xd8a1e681, 14);
    TUT_MD5_STEP_G(b, c, d, a, 4, 0xe7d3fbc8, 20);
    TUT_MD5_STEP_G(a, b, c, d, 9, 0x21e1cde6, 5);
    TUT_MD5_STEP_G(d, a, b, c, 14, 0xc33707d6, 9);
    TUT_MD5_STEP_G(c, d, a, b, 3, 0xf4d50d87, 14);
    TUT_MD5_STEP_G(b, c, d, a, 8, 0x455a14ed, 20);
    TUT_MD5_STEP_G(a, b, c, d, 13, 0xa9e3e905, 5);
    TUT_MD5_STEP_G(d, a, b, c, 2, 0xfcefa3f8, 9);
    TUT_MD5_STEP_G(c, d, a, b, 7, 0x676f02d9, 14);
    TUT_MD5_STEP_G(b, c, d, a, 12, 0x8d2a4c8a, 20);

    TUT_MD5_STEP_H(a, b, c, d, 5, 0xfffa3942, 4);
    TUT_MD5_STEP_H(d, a, b, c, 8, 0x8771f681, 11);
    TUT_MD5_STEP_H(c, d, a, b, 11, 0x6d9d6122, 16);
    TUT_MD5_STEP_H(b, c, d, a, 14, 0xfde5380c, 23);
    TUT_MD5_STEP_H(a, b, c, d, 1, 0xa4beea44, 4);
    TUT_MD5_STEP_H(d, a, b, c, 4, 0x4bdecfa9, 11);
    TUT_MD5_STEP_H(c, d, a, b, 7, 0xf6bb4b60, 16);
    TUT_MD5_STEP_H(b, c, d, a, 10, 0xbebfbc70, 23);
    TUT_MD5_STEP_H(a, b, c, d, 13, 0x289b7ec6, 4);
    TUT_MD5_STEP_H(d, a, b, c, 0, 0xeaa127fa, 11);
    TUT_MD5_STEP_H(c, d, a, b, 3, 0xd4ef3085, 16);
    TUT_MD5_STEP_H(b, c, d, a, 6, 0x04881d05, 23);
    TUT_MD5_STEP_H(a, b, c, d, 9, 0xd9d4d039, 4);
    TUT_MD5_STEP_H(d, a, b, c, 12, 0xe6db99e5, 11);
    TUT_MD5_STEP_H(c, d, a, b, 15, 0x1fa27cf8, 16);
    TUT_MD5_STEP_H(b, c, d, a, 2, 0xc4ac5665, 23);

    TUT_MD5_STEP_I(a, b, c, d, 0, 0xf4292244, 6);
    TUT_MD5_STEP_I(d, a, b, c, 7, 0x432aff97, 10);
    TUT_MD5_STEP_I(c, d, a, b, 14, 0xab9423a7, 15);
    TUT_MD5_STEP_I(b, c, d, a, 5, 0xfc93a039, 21);
    TUT_MD5_STEP_I(a, b, c, d, 12, 0x655b59c3, 6);
    TUT_MD5_STEP_I(d, a, b, c, 3, 0x8f0ccc92, 10);
    TUT_MD5_STEP_I(c, d, a, b, 10, 0xffeff47d, 15);
    TUT_MD5_STEP_I(b, c, d, a, 1, 0x85845dd1, 21);
    TUT_MD5_STEP_I(a, b, c, d, 8, 0x6fa87e4f, 6);
    TUT_MD5_STEP_I(d, a, b, c, 15, 0xfe2ce6e0, 10);
    TUT_MD5_STEP_I(c, d, a, b, 6, 0xa3014314, 15);
    TUT_MD5_STEP_I(b, c, d, a, 13, 0x4e0811a1, 21);
    TUT_MD5_STEP_I(a, b, c, d, 4, 0xf7537e82, 6);
    TUT_MD5_STEP_I(d, a, b, c, 11, 0xbd3af235, 10);
    TUT_MD5_STEP_I(c, d, a, b, 2, 0x2ad7d2bb, 15);
    TUT_MD5_STEP_I(b, c, d, a, 9, 0xeb86d391, 21);

    // Adding the round result to the incoming state, rather than replacing it, is what chains one
    // block to the next.
    aState[0] += a;
    aState[1] += b;
    aState[2] += c;
    aState[3] += d;
}
