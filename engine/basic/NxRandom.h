// The engine's xorshift generator (four 32-bit words) and the scrambler of
// binary documents and wrapped sound and image files.
#pragma once

#include <cstdint>

namespace Nx
{
class Random
{
public:
    // x from the process-wide seed counter (which then advances); y, z, w from
    // the three fixed words.
    Random();
    explicit Random(uint32_t uSeed);
    Random(uint32_t uSeed, const uint32_t auWords[3]) { Seed(uSeed, auWords); }

    void Seed(uint32_t uSeed);
    // Seeding with the fixed words given (the scrambler passes the configured ones).
    void Seed(uint32_t uSeed, const uint32_t auWords[3]);

    // One step; the new w.
    uint32_t Next();
    uint32_t GenerateUint() { return Next(); }
    // [0, 1]: w times 2^-32 rounded to a float (the 128 largest words give 1.0).
    float GenerateFloat();
    // [-1, 1]: w as signed times 2^-31 rounded to a float.
    float GenerateRangeFloat();
    // [0, 1]: w divided by 2^32 - 1.
    double GenerateDouble();
    // About [-1, 1): w as signed times 1 / (2^31 - 0.5).
    double GenerateRangeDouble();

    // The seed counter, for tests that need a known next default seed.
    static uint32_t SeedCounter();
    static void SetSeedCounter(uint32_t uValue);

    // The fixed words in use: the configured ones, or stand-ins (with one log
    // line) when the key file lacks them. False for stand-ins.
    static bool FixedWords(uint32_t auOut[3]);

    uint32_t x, y, z, w;
};

// XORs bytes [0, length) with a key stream of printable bytes (33..125) drawn
// from a generator seeded with the seed and the configured fixed words; the
// same call restores the bytes. A null pointer or a key length of 0 does
// nothing. False, changing nothing, when the fixed words are not configured.
bool ScrambleBuffer(void* pBytes, uint32_t uLength, uint32_t uSeed, uint32_t uKeyLength);
} // namespace Nx
