/*
 * Gives each generator four words of xorshift state: x comes from a seed, and y, z and w come from
 * three words the key file supplies through GetRandomWords, or from built-in words when the file
 * lacks them. Default generators take their seeds from a process-wide counter, so each one gets a
 * different sequence. ScrambleBuffer uses a generator's output as a repeating XOR key.
 */
#include "basic/NxRandom.h"

#include "basic/NxKeys.h"
#include "basic/NxLog.h"

#include <atomic>
#include <string>
#include <vector>

namespace Nx
{
namespace
{
std::atomic<uint32_t> s_uSeedCounter{0};

// Used only when the key file lacks the generator's words, so that scripted
// randomness still works; nothing scrambled can be read with them.
const uint32_t STAND_IN_WORDS[3] = {0x8F1BBCDCu, 0x6ED9EBA1u, 0xCA62C1D6u};
// Set by the first fallback, so the warning is logged once per process across all threads.
std::atomic<bool> s_bStandInLogged{false};
} // namespace

bool Random::FixedWords(uint32_t auOut[3])
{
    std::string sError;
    if (GetRandomWords(auOut, &sError))
        return true;
    if (!s_bStandInLogged.exchange(true))
        LogPrintf("[WARNING] %s; the generator uses stand-in words", sError.c_str());
    for (int i = 0; i < 3; ++i)
        auOut[i] = STAND_IN_WORDS[i];
    return false;
}

Random::Random()
{
    uint32_t auWords[3];
    FixedWords(auWords);
    // fetch_add returns the counter before it advances, so from a fresh counter the generators
    // built in turn get seeds 0, 1, 2 and so on.
    Seed(s_uSeedCounter.fetch_add(1), auWords);
}

Random::Random(uint32_t uSeed)
{
    Seed(uSeed);
}

void Random::Seed(uint32_t uSeed)
{
    uint32_t auWords[3];
    FixedWords(auWords);
    Seed(uSeed, auWords);
}

void Random::Seed(uint32_t uSeed, const uint32_t auWords[3])
{
    x = uSeed;
    y = auWords[0];
    z = auWords[1];
    w = auWords[2];
}

// One xorshift step: the state shifts one word along and only w is computed anew.
uint32_t Random::Next()
{
    uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

float Random::GenerateFloat()
{
    return float(double(Next()) * (1.0 / 4294967296.0));
}

float Random::GenerateRangeFloat()
{
    return float(double(int32_t(Next())) * (1.0 / 2147483648.0));
}

double Random::GenerateDouble()
{
    return double(Next()) * 2.3283064370807974e-10;
}

double Random::GenerateRangeDouble()
{
    return double(int32_t(Next())) * 4.656612874161595e-10;
}

uint32_t Random::SeedCounter()
{
    return s_uSeedCounter.load();
}

void Random::SetSeedCounter(uint32_t uValue)
{
    s_uSeedCounter.store(uValue);
}

bool ScrambleBuffer(void* pBytes, uint32_t uLength, uint32_t uSeed, uint32_t uKeyLength)
{
    if (!pBytes || uKeyLength == 0)
        return true;
    uint32_t auWords[3];
    std::string sError;
    // Unlike FixedWords, a missing word set fails here and leaves the bytes unchanged.
    if (!GetRandomWords(auWords, &sError))
    {
        LogPrintf("[WARNING] %s", sError.c_str());
        return false;
    }
    Random random; // advances the seed counter, as every default generator does
    random.Seed(uSeed, auWords);

    uint8_t acSmall[64];
    std::vector<uint8_t> big;
    uint8_t* pKey = acSmall;
    if (uKeyLength > sizeof(acSmall))
    {
        big.resize(uKeyLength);
        pKey = big.data();
    }
    // Each key byte is Next() mod 93 plus 33, so it lies in 33..125. The start offset j is drawn
    // after the key, so the order of these calls fixes the stream.
    for (uint32_t i = 0; i < uKeyLength; ++i)
        pKey[i] = uint8_t(random.Next() % 93 + 33);
    // A key of one byte has only one start.
    uint32_t j = uKeyLength > 1 ? random.Next() % (uKeyLength - 1) : 0;

    uint8_t* p = static_cast<uint8_t*>(pBytes);
    // XOR undoes itself: a second call with the same seed and key length rebuilds the same key and
    // start, and so restores the bytes.
    for (uint32_t i = 0; i < uLength; ++i)
    {
        p[i] ^= pKey[j];
        if (++j == uKeyLength)
            j = 0;
    }
    return true;
}
} // namespace Nx
