#include "player/PlayerMsgs.h"

#include "base/SubSystem.h"

#include "Utility/TUtMemoryStream.h"

namespace Nx
{
namespace
{
// The sixteen-bit fields of the player data, in their order.
const int kShortBits = 16;
// A text's length field (with the NUL).
const uint32_t kTextLengthBits = 11;

bool HasBits(const TUtMemoryStream& stream, uint64_t ulBits)
{
    return uint64_t(stream.GetPos()) + ulBits <= stream.GetBitSize();
}
} // namespace

bool PlayerData::Write(TUtMemoryStream& stream) const
{
    BeginFields(stream);
    return FieldRecord<PlayerData>::Write(stream);
}

bool PlayerData::Read(TUtMemoryStream& stream)
{
    BeginFields(stream);
    // The stream's reads stop at its buffer, not at the bits that arrived:
    // every field is checked against the received size first.
    const int32_t iStart = stream.GetPos();
    if (iStart < 0 || !HasBits(stream, 32 + kTextLengthBits))
        return false;
    PlayerData kRead;
    uint32_t uLength = 0;
    stream.SetBitPos(uint32_t(iStart) + 32);
    if (!stream._ReadInt(uLength, kTextLengthBits))
        return false;
    const uint64_t ulTextEnd = (uint64_t(stream.GetPos()) + 7) / 8 * 8 + 8 * uint64_t(uLength);
    const uint64_t ulEnd = ulTextEnd + 3 * kShortBits + 8 * 32;
    stream.SetBitPos(uint32_t(iStart));
    if (ulEnd > stream.GetBitSize())
        return false;
    if (!kRead.FieldRecord<PlayerData>::Read(stream))
        return false;
    *this = kRead;
    return true;
}
} // namespace Nx
