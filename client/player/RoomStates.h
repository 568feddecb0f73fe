// The room-state stream the gamebase sends (the middleware's message 489):
// plain bit fields, a 16-bit count, then count pairs of a 32-bit region id
// and a 16-bit state. A stream holding no more than the count clears what
// the lobby knows.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class TUtMemoryStream;

namespace Nx
{
enum
{
    ROOM_STATE_COUNT_BITS = 16,
    ROOM_STATE_REGION_BITS = 32,
    ROOM_STATE_STATE_BITS = 16,
    ROOM_STATE_PAIR_BITS = ROOM_STATE_REGION_BITS + ROOM_STATE_STATE_BITS,
};

typedef std::map<int32_t, uint16_t> RoomStateMap;

// The count and the pairs from the stream's position; false when the
// stream's buffer cannot hold them.
bool WriteRoomStates(TUtMemoryStream& stream, const std::vector<std::pair<int32_t, uint16_t>>& kStates);

struct RoomStateRead
{
    uint32_t uCount = 0; // the count the stream announced
    uint32_t uPairs = 0; // the pairs that arrived whole
    bool bCleared = false;
    bool IsCut() const { return !bCleared && uPairs < uCount; }
};

// Applies a received stream (read from its start, never past the bits that
// arrived) to the map: cleared for 16 bits or fewer, else each whole pair
// stored over what the map held; a pair the stream cuts and all after it are
// not read.
RoomStateRead ReadRoomStates(TUtMemoryStream& stream, RoomStateMap& kStates);
} // namespace Nx
