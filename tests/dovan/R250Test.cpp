/*
 * Tests the TUtR250 generator: frozen output for three seeds, equal output for equal seeds, and
 * the state and indices after construction. Each draw is Word(i) XOR Word(j); i starts at 0 and j
 * at 103, and both wrap after RING_SIZE words. Construction sets a diagonal: word 3+7k gets bit
 * 31-k for k from 0 to 31, which with seed 0 is all that is non-zero.
 */
#include "Utility/TUtR250.h"

#include "Utility/TUtCRC32.h"

#include <gtest/gtest.h>

#include <vector>

// The sequence for a seed must never change: scrambled scripts are read back
// with it. These values are frozen.
TEST(R250, FrozenGoldenSequences)
{
    const struct
    {
        uint32_t nSeed;
        uint32_t anFirst[8];
        uint32_t n250th, n251st, n300th;
        uint32_t nCrcOf100000; // CRC-32 of the first 100000 words, little-endian
    } cases[] = {
        {0x12345678u,
         {0x7d6b5932u, 0x87c8663cu, 0x568e973bu, 0x8ac66857u, 0x30ddabe2u, 0x29b669a2u, 0x34d4e91bu,
          0xbb5cdcc3u},
         0x71a26a02u,
         0xe594e367u,
         0x63b25eb4u,
         0xefaa9f59u},
        {0xDEADBEEFu,
         {0x359baa2du, 0x3cc27662u, 0x573a7058u, 0x1691061au, 0x452ad054u, 0x553fb719u, 0x94e898b6u,
          0xd438b68cu},
         0x9cb6af70u,
         0xb30c193fu,
         0x50cb8b95u,
         0x4ad35f65u},
        {1u,
         {0x7308820cu, 0xfc388bb5u, 0xcfbd4aa6u, 0x9f0f719fu, 0x574df8bbu, 0x7538acf7u, 0xe49e8466u,
          0x742c9f58u},
         0x0e3ec7c6u,
         0x20947c8au,
         0xbe87eb5bu,
         0x4dd6f704u},
    };
    for (const auto& c : cases)
    {
        TUtR250 r(c.nSeed);
        std::vector<uint32_t> words;
        for (int i = 0; i < 100000; ++i)
            words.push_back(r.Next());
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(words[i], c.anFirst[i]) << "seed " << c.nSeed << " draw " << i;
        EXPECT_EQ(words[249], c.n250th);
        EXPECT_EQ(words[250], c.n251st);
        EXPECT_EQ(words[299], c.n300th);
        // Standard CRC-32: the register starts at all ones, bytes are fed low first, and the
        // register is complemented at the end.
        uint32_t crc = 0xFFFFFFFFu;
        for (uint32_t w : words)
        {
            uint8_t ac[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
            TUtCrc32Update(ac, 4, &crc);
        }
        EXPECT_EQ(~crc, c.nCrcOf100000) << "seed " << c.nSeed;
    }
}

TEST(R250, SameSeedSameSequenceAndDiagonalAfterConstruction)
{
    TUtR250 a(987654321u), b(987654321u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.Next(), b.Next());

    TUtR250 r(0xCAFEBABEu);
    // Word 3 keeps only the top bit of its diagonal, and word 220, which is 3+7·31, is exactly 1.
    EXPECT_NE(r.Word(3) & 0x80000000u, 0u);
    EXPECT_EQ(r.Word(220), 1u);
}

TEST(R250, SeedZeroLeavesOnlyTheDiagonal)
{
    TUtR250 r; // seed 0
    EXPECT_EQ(r.SeedRegister(), 0u);
    for (int k = 0; k < TUtR250::RING_SIZE; ++k)
    {
        uint32_t nExpected = 0;
        // Word k is on the diagonal when k-3 is a multiple of 7 below 32·7.
        if (k >= 3 && (k - 3) % 7 == 0 && (k - 3) / 7 < 32)
            nExpected = 0x80000000u >> ((k - 3) / 7);
        ASSERT_EQ(r.Word(k), nExpected) << "word " << k;
    }
}

TEST(R250, IndicesWrapAfterTheWholeRing)
{
    TUtR250 r(42u);
    EXPECT_EQ(r.IndexI(), 0);
    EXPECT_EQ(r.IndexJ(), 103);
    for (int n = 0; n < 249; ++n)
        r.Next();
    // The 250th draw uses i = 249, j = 102.
    EXPECT_EQ(r.IndexI(), 249);
    EXPECT_EQ(r.IndexJ(), 102);
    // Read before the draw, because the draw moves the indices.
    uint32_t nExpected = r.Word(249) ^ r.Word(102);
    EXPECT_EQ(r.Next(), nExpected);
    // The 251st is back at i = 0, j = 103.
    EXPECT_EQ(r.IndexI(), 0);
    EXPECT_EQ(r.IndexJ(), 103);
    nExpected = r.Word(0) ^ r.Word(103);
    EXPECT_EQ(r.Next(), nExpected);
}
