/*
 * Encodes the field bodies of the core system messages and registers every one of them with the
 * system factory. TDsMsg::SerializeWithKey writes the 16-bit key, turns typed mode on and then
 * calls these SerializeTo methods. A body that calls SetCheckedMode(false) therefore writes plain
 * bits, while the others stay typed. Each SerializeFrom must repeat its writer's mode switch and
 * field widths in the same order.
 */
#include "Distributed/TDsCoreMsg.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtMemoryStream.h"

bool TDsMsgStubDisconnected::SerializeTo(TUtStream& stream)
{
    // Only the low 3 bits survive, so reasons range over 0..7; a reason of 9 arrives as 1.
    return stream.WriteInt(m_iReason & 7, 3);
}

bool TDsMsgStubDisconnected::SerializeFrom(TUtStream& stream)
{
    return stream.ReadInt(m_iReason, 3);
}

bool TDsMsgStubDisconnect::SerializeTo(TUtStream& stream)
{
    // No fields: the call only keeps the mode matching SerializeFrom.
    stream.SetCheckedMode(false);
    return true;
}

bool TDsMsgStubDisconnect::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return true;
}

bool TDsMsgNetErrorMsg::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return stream.WriteInt(m_iErrorCode, 32);
}

bool TDsMsgNetErrorMsg::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return stream.ReadInt(m_iErrorCode, 32);
}

bool TDsMsgRouteMsg::WrapMsg(TDsMsg& msg)
{
    // Writing key and fields to scratch first lets the send stream be sized once, to the exact
    // byte count produced.
    TUtMemoryStream scratch(TDS_MAXIMUM_MSG_DATA_SIZE);
    // On failure the send stream is left untouched.
    if (!msg.SerializeWithKey(scratch))
        return false;
    TUtMemoryStream& send = *GetSendStream();
    send.AllocBuffer(int32_t(scratch.GetByteSize()));
    send.Reset();
    return send.CopyFrom(&scratch);
}

bool TDsMsgStubConnectChecking::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    // Each value is masked to its width before writing; a local id of 0x12345 goes out as 0x2345.
    return stream.WriteInt(m_iStubType & 0xFF, 8) && stream.WriteInt(m_iConnectionType & 0xFF, 8) &&
           stream.WriteInt(m_iLocalID & 0xFFFF, 16);
}

bool TDsMsgStubConnectChecking::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return stream.ReadInt(m_iStubType, 8) && stream.ReadInt(m_iConnectionType, 8) &&
           stream.ReadInt(m_iLocalID, 16);
}

bool TDsMsgStubConnectSetting::SerializeTo(TUtStream& stream)
{
    // No mode switch here: the fields go out typed, as SerializeWithKey left the stream.
    return stream.WriteInt(m_iStubType & 0xFF, 8) && stream.WriteInt(m_InnerID.m_iType, 32) &&
           stream.WriteInt(m_InnerID.m_iID, 32);
}

bool TDsMsgStubConnectSetting::SerializeFrom(TUtStream& stream)
{
    return stream.ReadInt(m_iStubType, 8) && stream.ReadInt(m_InnerID.m_iType, 32) &&
           stream.ReadInt(m_InnerID.m_iID, 32);
}

bool TDsMsgVirStubConnect::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return m_VirAddr.SerializeTo(stream);
}

bool TDsMsgVirStubConnect::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return m_VirAddr.SerializeFrom(stream);
}

TDsSystemMsgFactory::TDsSystemMsgFactory()
{
    SetRegistryRange(0, 0, ID_OF_TDsMsgStubConnected, TDS_MAX_MSG_ID);
    // One entry per message class; TDsMsgVirStubAcceptConnect gets its own entry although it
    // reuses its base's encoding.
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgStubConnected>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgStubDisconnected>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgPingMsg>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgNetErrorMsg>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgRouteMsg>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgStubConnectChecking>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgStubConnectSetting>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgVirStubConnect>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgVirStubAcceptConnect>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<TDsMsgStubDisconnect>());
}
