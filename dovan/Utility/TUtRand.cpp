/*
 * Every draw calls the source through an atomic function pointer that TUtSetRandSource replaces,
 * defaulting to std::rand.
 */
#include "Utility/TUtRand.h"

#include <atomic>
#include <cstdlib>

namespace
{
int RuntimeRand()
{
    return std::rand();
}

std::atomic<int (*)()> s_pfnSource{&RuntimeRand};
} // namespace

int TUtRand15()
{
    return (s_pfnSource.load()() >> 16) & 0x7FFF;
}

void TUtSetRandSource(int (*pfnSource)())
{
    s_pfnSource.store(pfnSource ? pfnSource : &RuntimeRand);
}
