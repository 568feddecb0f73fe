#include "basic/NxPointerHash.h"

namespace Nx
{
namespace
{
// The name hash's start word. Any fixed word works: hashes are never stored.
const uint32_t HASH_START_WORD = 0x2545F491u;
} // namespace

uint32_t HashString(const char* pcText)
{
    if (!pcText)
        return 0;
    uint32_t uHash = 0, uMix = HASH_START_WORD, i = 0;
    for (const signed char* p = reinterpret_cast<const signed char*>(pcText); *p; ++p, ++i)
    {
        uint32_t b = uint32_t(int32_t(*p));
        uHash += (b & 31) ^ uMix;
        uHash += (uMix >> 15) & i;
        uMix = ((uMix << 25) | ((~uMix) >> 7)) ^ uHash;
    }
    return uHash;
}
} // namespace Nx
