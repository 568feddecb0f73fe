/*
 * Writes and reads the room-state stream: a count, then region and state pairs as plain bit
 * fields. The reader does not trust the announced count. It stops at the bits that arrived and
 * reports in RoomStateRead how many pairs it got, so a caller can tell a cut stream.
 */
#include "player/RoomStates.h"

#include "base/SubSystem.h"

#include "Utility/TUtMemoryStream.h"

namespace Nx
{
bool WriteRoomStates(TUtMemoryStream& stream, const std::vector<std::pair<int32_t, uint16_t>>& kStates)
{
    // The count has 16 bits, so more than 65535 states cannot be announced.
    if (kStates.size() > 0xFFFF)
        return false;
    BeginFields(stream);
    bool bOk = WriteField(stream, int(kStates.size()), ROOM_STATE_COUNT_BITS);
    for (const auto& kPair : kStates)
        bOk = bOk && WriteField(stream, kPair.first, ROOM_STATE_REGION_BITS) &&
              WriteField(stream, kPair.second, ROOM_STATE_STATE_BITS);
    return bOk;
}

RoomStateRead ReadRoomStates(TUtMemoryStream& stream, RoomStateMap& kStates)
{
    RoomStateRead kRead;
    const uint32_t uBits = stream.GetBitSize();
    // Exactly 16 bits (a count alone) or fewer clears the map.
    if (uBits <= uint32_t(ROOM_STATE_COUNT_BITS))
    {
        kStates.clear();
        kRead.bCleared = true;
        return kRead;
    }
    // The stream's reads stop at its buffer, not at the bits that arrived:
    // every pair is checked against the received size first.
    BeginFields(stream);
    stream.SetBitPos(0);
    ReadField(stream, kRead.uCount, ROOM_STATE_COUNT_BITS);
    uint64_t ulEnd = ROOM_STATE_COUNT_BITS;
    for (; kRead.uPairs < kRead.uCount; ++kRead.uPairs)
    {
        // Example: with 100 bits received, the first pair ends at bit 64 and the second at 112,
        // which is more than 100, so one pair is stored and uPairs is 1.
        ulEnd += ROOM_STATE_PAIR_BITS;
        if (ulEnd > uBits)
            break;
        int32_t iRegion = 0;
        uint32_t uState = 0;
        if (!ReadField(stream, iRegion, ROOM_STATE_REGION_BITS) ||
            !ReadField(stream, uState, ROOM_STATE_STATE_BITS))
            break;
        kStates[iRegion] = uint16_t(uState);
    }
    return kRead;
}
} // namespace Nx
