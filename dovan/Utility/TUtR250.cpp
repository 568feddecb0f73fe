#include "Utility/TUtR250.h"

TUtR250::TUtR250(uint32_t nSeed) : m_nSeed(nSeed), m_i(0), m_j(PARTNER_OFFSET)
{
    _Init();
}

// 32 steps of the seeding register: the feedback bit (taps 0, 1, 2, 3, 5, 7)
// replaces bit 0 after a right rotation.
uint32_t TUtR250::_NextSeed()
{
    uint32_t v = m_nSeed;
    for (int k = 0; k < 32; ++k)
    {
        uint32_t nBit = (v ^ (v >> 1) ^ (v >> 2) ^ (v >> 3) ^ (v >> 5) ^ (v >> 7)) & 1u;
        v = (v >> 1) | (v << 31);
        v = (v & ~1u) | nBit;
    }
    m_nSeed = v;
    return v;
}

void TUtR250::_Init()
{
    m_i = 0;
    m_j = PARTNER_OFFSET;
    for (int k = RING_SIZE - 1; k >= 0; --k)
        m_aWords[k] = _NextSeed();
    // A diagonal of leading ones in 32 words makes the ring span every bit position.
    for (int b = 0; b < 32; ++b)
    {
        uint32_t nMask = 0xFFFFFFFFu >> b;
        uint32_t nBit = 0x80000000u >> b;
        uint32_t& w = m_aWords[3 + 7 * b];
        w = (w & nMask) | nBit;
    }
}

uint32_t TUtR250::Next()
{
    uint32_t nResult = m_aWords[m_i] ^= m_aWords[m_j];
    if (++m_i >= RING_SIZE)
        m_i = 0;
    if (++m_j >= RING_SIZE)
        m_j = 0;
    return nResult;
}
