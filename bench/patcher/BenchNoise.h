// Incompressible bytes for the patcher benchmarks' files (xorshift).
#pragma once

#include <cstdint>
#include <string>

inline void FillNoise(std::string& bytes, uint32_t x)
{
    for (char& c : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
}
