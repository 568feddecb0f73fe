// CRC-32 of IEEE 802.3 / zlib (reflected polynomial 0xEDB88320): the packet checksum.
#pragma once

#include <cstddef>
#include <cstdint>

// The standard 256-entry table (entry 1 is 0x77073096).
const uint32_t* TUtCrc32Table();

// *pnCrc = CRC-32 of the bytes (initial all ones, final complement).
void TUtCrc32(const void* pData, size_t nLength, uint32_t* pnCrc);
// Runs the register over more bytes: neither the initial value nor the final
// complement is applied, so a buffer may be fed in pieces.
void TUtCrc32Update(const void* pData, size_t nLength, uint32_t* pnCrc);
// CRC-32 of a file's bytes. When the file cannot be opened the word is left as it was.
void TUtCrc32File(const char* pcPath, uint32_t* pnCrc);
