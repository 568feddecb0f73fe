#include "Utility/TUtFormat.h"

void TUtPutU32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

uint32_t TUtGetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void TUtAppendU32(std::vector<uint8_t>& out, uint32_t u)
{
    uint8_t ac[4];
    TUtPutU32(ac, u);
    out.insert(out.end(), ac, ac + 4);
}
