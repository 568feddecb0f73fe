// MD5 message digest (RFC 1321), as 16 bytes or as the hexadecimal text the
// peers compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TUtMd5Context
{
    uint32_t aState[4];   // chaining value
    uint32_t aCount[2];   // bits hashed so far, low word first
    uint8_t acBlock[64];  // partial input block
    int32_t iByteReverse; // 0 after init; set on hosts that are not little-endian
};

void TUtMd5Init(TUtMd5Context* pContext);
void TUtMd5Update(TUtMd5Context* pContext, const void* pData, size_t nLength);
// Writes the 16-byte digest and clears the context.
void TUtMd5Final(uint8_t acDigest[16], TUtMd5Context* pContext);
// The four rounds over one 64-byte block (words little-endian).
void TUtMd5Transform(uint32_t aState[4], const uint8_t acBlock[64]);
// Swaps the bytes of each of nWords 32-bit words in place.
void TUtMd5ByteReverse(uint8_t* pcBuffer, size_t nWords);

// One-shot digest of a buffer.
void TUtMd5(const void* pData, size_t nLength, uint8_t acDigest[16]);
// The digest of a buffer as 32 lowercase hexadecimal digits.
std::string TUtMd5Hex(const void* pData, size_t nLength);
