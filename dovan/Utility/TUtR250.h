// R250 shift-register generator of 32-bit words (Kirkpatrick and Stoll): each
// output is the XOR of two earlier words 103 places apart in a ring of 250.
// The sequence for a seed is fixed: scrambled scripts are read back with it.
#pragma once

#include <cstdint>

class TUtR250
{
public:
    explicit TUtR250(uint32_t nSeed = 0);
    ~TUtR250() {}

    uint32_t Next();

    // For tests: the ring and the positions of the next draw.
    uint32_t Word(int iIndex) const { return m_aWords[iIndex]; }
    int32_t IndexI() const { return m_i; }
    int32_t IndexJ() const { return m_j; }
    uint32_t SeedRegister() const { return m_nSeed; }

    enum
    {
        RING_SIZE = 250,
        PARTNER_OFFSET = 103,
    };

private:
    uint32_t _NextSeed();
    void _Init();

    uint32_t m_nSeed;
    int32_t m_i;
    int32_t m_j;
    uint32_t m_aWords[RING_SIZE];
};
