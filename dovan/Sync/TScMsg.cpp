/*
 * Writes and reads the fixed-layout messages of the sync system and names the switch-role result
 * codes. Each SerializeTo turns the stream's checked mode off and writes raw unsigned fields, and
 * its SerializeFrom reads the same fields in the same order and widths, so the two must change
 * together. Put cuts a value to its field width; Get converts the raw field back through uint32_t.
 * The two map messages that carry a type-id and a change counter share one pair of helpers.
 */
#include "Sync/TScMsg.h"

#include "Utility/TUtStream.h"

namespace
{
// Raw unsigned fields: values are cut to their width, never refused.
bool Put(TUtStream& stream, uint32_t uValue, int iBits)
{
    // Values wider than the field are cut: a reason of 20 in 4 bits goes out as 20 & 15 = 4.
    const uint32_t uMask = iBits >= 32 ? 0xFFFFFFFFu : (1u << iBits) - 1;
    return stream.WriteInt(int(uValue & uMask), iBits);
}

template <class T> bool Get(TUtStream& stream, T& value, int iBits)
{
    int iField = 0;
    if (!stream.ReadInt(iField, iBits))
        return false;
    // The field passes through uint32_t before the target type, so a 16-bit counter keeps the low
    // 16 bits.
    value = T(uint32_t(iField));
    return true;
}

bool PutIDCounter(TUtStream& stream, uint32_t uSyncTypeID, uint16_t uCounter)
{
    stream.SetCheckedMode(false);
    return Put(stream, uSyncTypeID, 32) && Put(stream, uCounter, 16);
}

bool GetIDCounter(TUtStream& stream, uint32_t& uSyncTypeID, uint16_t& uCounter)
{
    stream.SetCheckedMode(false);
    return Get(stream, uSyncTypeID, 32) && Get(stream, uCounter, 16);
}
} // namespace

const char* TScSwitchSyncRoleErrorText(int iCode)
{
    // Codes outside 0..6 fall to the default text.
    switch (iCode)
    {
    case SW_SR_UNSPECIFIED:
        return "Unspecified error !";
    case SW_SR_OWNER_WAIT_TIMEOUT:
        return "Start from owner waiting timeout !";
    case SW_SR_SWITCH_STUB_NOT_FOUND:
        return "SyncRole Stub not found when switch SyncRole !";
    case SW_SR_CONNECT_STUB_NOT_FOUND:
        return "Connect Stub not found when switch SyncRole !";
    case SW_SR_SYNCOBJ_NOT_FOUND:
        return "Can't find SyncObj when switch SyncRole !";
    case SW_SR_NOT_PROXY:
        return "Sent to a Proxy but it's not !";
    case SW_SR_NOT_OWNER:
        return "Sent to a Owner but it's not !";
    default:
        return "Unnamed error !";
    }
}

bool TScMsgConnect::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    // The levels travel in 7 bits each, so only 0..127 arrive unchanged; any other value is cut by
    // the mask.
    return Put(stream, m_uSyncTypeID, 32) && Put(stream, uint32_t(m_iSyncLevelDL), 7) &&
           Put(stream, uint32_t(m_iSyncLevelUL), 7) && Put(stream, m_uChangeCounter, 16);
}

bool TScMsgConnect::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return Get(stream, m_uSyncTypeID, 32) && Get(stream, m_iSyncLevelDL, 7) &&
           Get(stream, m_iSyncLevelUL, 7) && Get(stream, m_uChangeCounter, 16);
}

bool TScMsgDisconnect::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    // The reason travels in 4 bits, 0..15.
    return Put(stream, m_uSyncTypeID, 32) && Put(stream, uint32_t(m_iReason), 4) &&
           Put(stream, m_uChangeCounter, 16);
}

bool TScMsgDisconnect::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return Get(stream, m_uSyncTypeID, 32) && Get(stream, m_iReason, 4) && Get(stream, m_uChangeCounter, 16);
}

bool TScMsgSwitchSyncRoleFailRslt::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    // Four bits hold every result code from 0 to 6.
    return Put(stream, m_uSyncTypeID, 32) && Put(stream, uint32_t(m_iErrorCode), 4);
}

bool TScMsgSwitchSyncRoleFailRslt::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return Get(stream, m_uSyncTypeID, 32) && Get(stream, m_iErrorCode, 4);
}

bool TScMapMsgConnect::SerializeTo(TUtStream& stream)
{
    // Same layout as TScMapMsgDisconnect: type-id 32, counter 16.
    return PutIDCounter(stream, m_uSyncTypeID, m_uChangeCounter);
}

bool TScMapMsgConnect::SerializeFrom(TUtStream& stream)
{
    return GetIDCounter(stream, m_uSyncTypeID, m_uChangeCounter);
}

bool TScMapMsgConnected::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return Put(stream, m_uSyncTypeID, 32);
}

bool TScMapMsgConnected::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return Get(stream, m_uSyncTypeID, 32);
}

bool TScMapMsgDisconnect::SerializeTo(TUtStream& stream)
{
    return PutIDCounter(stream, m_uSyncTypeID, m_uChangeCounter);
}

bool TScMapMsgDisconnect::SerializeFrom(TUtStream& stream)
{
    // The body has no reason: whatever the sender set, the receiver sees 0.
    m_iReason = 0;
    // The reason field is not read, matching a sender that writes only type-id and counter.
    return GetIDCounter(stream, m_uSyncTypeID, m_uChangeCounter);
}
