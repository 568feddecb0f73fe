// The byte formats both file families and the network share: little-endian
// 32-bit words as every format of the system stores them.
#pragma once

#include <cstdint>
#include <vector>

// Four bytes, low byte first.
void TUtPutU32(uint8_t* p, uint32_t u);
uint32_t TUtGetU32(const uint8_t* p);
// Appends the four bytes.
void TUtAppendU32(std::vector<uint8_t>& out, uint32_t u);
