/*
 * Tests TUtRand15, which returns bits 16 to 30 of the raw value from the current source.
 * TUtSetRandSource installs a replacement source, and nullptr returns to std::rand.
 */
#include "Utility/TUtRand.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
int s_iRaw;
int FixedRaw()
{
    return s_iRaw;
}
} // namespace

TEST(UtRand, ReducesTheRawValueToFifteenBits)
{
    struct Case
    {
        int iRaw, iDraw;
    };
    // 0x12345678 shifted right by 16 is 0x1234, and the low 16 bits never matter.
    const Case aCases[] = {
        {0, 0},
        {0xFFFF, 0}, // low bits are dropped
        {1 << 16, 1},
        {0x7FFF << 16, 32767},
        {0x7FFFFFFF, 32767}, // RAND_MAX of glibc
        {(0x7FFF << 16) | 0xFFFF, 32767},
        {0x12345678, 0x1234},
    };
    TUtSetRandSource(&FixedRaw);
    for (const Case& c : aCases)
    {
        s_iRaw = c.iRaw;
        EXPECT_EQ(TUtRand15(), c.iDraw) << std::hex << c.iRaw;
    }
    TUtSetRandSource(nullptr);
}

TEST(UtRand, NullRestoresTheSeededRuntimeGenerator)
{
    TUtSetRandSource(&FixedRaw);
    TUtSetRandSource(nullptr);
    std::srand(1234);
    int aiFirst[8];
    for (int& i : aiFirst)
    {
        i = TUtRand15();
        EXPECT_GE(i, 0);
        EXPECT_LE(i, 32767);
    }
    std::srand(1234);
    for (int i : aiFirst)
        EXPECT_EQ(i, (std::rand() >> 16) & 0x7FFF) << "the draws are the runtime's, reduced";
}
