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
    bool bOk = WriteField(stream, iPlayerID, 32) && WriteText(stream, sName);
    for (int iValue : {iLevel, iGender, iReserved})
        bOk = bOk && WriteField(stream, iValue, kShortBits);
    for (int iValue : {iResourceID, iIcon, iShow, iMode, iSkin, iMoney, iGameMoney, iExp})
        bOk = bOk && WriteField(stream, iValue, 32);
    return bOk;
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
    bool bOk = ReadField(stream, kRead.iPlayerID, 32) && ReadText(stream, kRead.sName);
    for (int32_t* pValue : {&kRead.iLevel, &kRead.iGender, &kRead.iReserved})
        bOk = bOk && ReadField(stream, *pValue, kShortBits);
    for (int32_t* pValue : {&kRead.iResourceID, &kRead.iIcon, &kRead.iShow, &kRead.iMode, &kRead.iSkin,
                            &kRead.iMoney, &kRead.iGameMoney, &kRead.iExp})
        bOk = bOk && ReadField(stream, *pValue, 32);
    if (bOk)
        *this = kRead;
    return bOk;
}

bool SPRMSG_PLAYER_DATA::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return TDsStreamMsgT<8192>::SerializeTo(stream);
}

bool SPRMSG_PLAYER_DATA::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return TDsStreamMsgT<8192>::SerializeFrom(stream);
}

bool SPRMSG_ENTER_REGION::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iPlayerID, 32) && WriteField(stream, m_iRegionID, 32) &&
           WriteField(stream, m_iAccountID, 32);
}

bool SPRMSG_ENTER_REGION::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iPlayerID, 32) && ReadField(stream, m_iRegionID, 32) &&
           ReadField(stream, m_iAccountID, 32);
}

bool SPRMSG_ENTER_REGION_RESULT::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iResult, 32);
}

bool SPRMSG_ENTER_REGION_RESULT::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iResult, 32);
}

bool SPRMSG_LEAVE_REGION::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iPlayerID, 32) && WriteField(stream, m_iDestination, 32);
}

bool SPRMSG_LEAVE_REGION::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iPlayerID, 32) && ReadField(stream, m_iDestination, 32);
}
} // namespace Nx
