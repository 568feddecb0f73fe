#include "Messages/VSvSystemMsg.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtStream.h"
#include "platform/Clock.h"

#include <initializer_list>

namespace
{
// Plain bit fields from here on.
TUtStream& Plain(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return stream;
}

bool NoError(TUtStream& stream)
{
    return stream.GetErrorState(false) == TUtStream::ERROR_NONE;
}

// A received block replaces what the message held (the factory's prototype
// is read again and again).
bool ReadBlock(TUtConfiguration& info, TUtStream& stream)
{
    info.Clear();
    return info.Deserialize(stream);
}

bool WriteBlock(TUtConfiguration& info, TUtStream& stream)
{
    info.Serialize(stream);
    return NoError(stream);
}
} // namespace

VSvMsgIdentityInfo::VSvMsgIdentityInfo() = default;

VSvMsgIdentityInfo& VSvMsgIdentityInfo::operator=(const VSvMsgIdentityInfo&)
{
    // The configuration block has no copy.
    TUtAssert("0");
}

bool VSvMsgIdentityInfo::SerializeTo(TUtStream& stream)
{
    Plain(stream);
    bool bOk = stream.WriteInt(m_iID, 32);
    bOk &= stream.WriteInt(m_iSubID, 32);
    bOk &= stream.WriteInt(m_iLoginCode, 16);
    return WriteBlock(m_Info, stream) && bOk;
}

bool VSvMsgIdentityInfo::SerializeFrom(TUtStream& stream)
{
    Plain(stream);
    return stream.ReadInt(m_iID, 32) && stream.ReadInt(m_iSubID, 32) && stream.ReadInt(m_iLoginCode, 16) &&
           ReadBlock(m_Info, stream);
}

void VSvMsgIdentityInfo::Reset()
{
    m_iID = 0;
    m_Info.Clear();
}

bool VSvMsgNoFields::SerializeTo(TUtStream& stream)
{
    Plain(stream);
    return true;
}

bool VSvMsgNoFields::SerializeFrom(TUtStream& stream)
{
    Plain(stream);
    return true;
}

bool VSvMsgRunGameServer::SerializeTo(TUtStream& stream)
{
    return Plain(stream).WriteBool(m_bRun);
}

bool VSvMsgRunGameServer::SerializeFrom(TUtStream& stream)
{
    return Plain(stream).ReadBool(m_bRun);
}

// A field that does not fit is refused by the stream; the rest is still written.
bool VSvMsgServerAddr::SerializeTo(TUtStream& stream)
{
    Plain(stream);
    bool bOk = stream.WriteInt(m_iConnectionClassID, 32);
    bOk &= m_VirAddress.SerializeTo(stream);
    bOk &= stream.WriteInt(m_iLoginCode, 16);
    bOk &= m_Address.SerializeTo(stream);
    bOk &= stream.WriteInt(m_iClientID, 32);
    bOk &= stream.WriteInt(m_iExtra, 32);
    return bOk;
}

bool VSvMsgServerAddr::SerializeFrom(TUtStream& stream)
{
    Plain(stream);
    return stream.ReadInt(m_iConnectionClassID, 32) && m_VirAddress.SerializeFrom(stream) &&
           stream.ReadInt(m_iLoginCode, 16) && m_Address.SerializeFrom(stream) &&
           stream.ReadInt(m_iClientID, 32) && stream.ReadInt(m_iExtra, 32);
}

VSvMsgEnterRequest::VSvMsgEnterRequest(const VSvMsgEnterRequest& other)
    : TDsMsg(), m_iParam16(other.m_iParam16), m_iParam32(other.m_iParam32)
{
}

VSvMsgEnterRequest& VSvMsgEnterRequest::operator=(const VSvMsgEnterRequest& other)
{
    m_iParam16 = other.m_iParam16;
    m_iParam32 = other.m_iParam32;
    return *this;
}

bool VSvMsgEnterRequest::SerializeTo(TUtStream& stream)
{
    Plain(stream);
    const bool bOk = stream.WriteInt(m_iParam16, 16);
    return stream.WriteInt(m_iParam32, 32) && bOk;
}

bool VSvMsgEnterRequest::SerializeFrom(TUtStream& stream)
{
    return Plain(stream).ReadInt(m_iParam16, 16) && stream.ReadInt(m_iParam32, 32);
}

bool VSvMsgEnterRequestResult::SerializeTo(TUtStream& stream)
{
    const bool bOk = VSvMsgEnterRequest::SerializeTo(stream);
    return stream.WriteInt(m_iResult, 22) && bOk;
}

bool VSvMsgEnterRequestResult::SerializeFrom(TUtStream& stream)
{
    return VSvMsgEnterRequest::SerializeFrom(stream) && stream.ReadInt(m_iResult, 22);
}

bool VSvMsgDisconnectReq::SerializeTo(TUtStream& stream)
{
    Plain(stream);
    const bool bOk = stream.WriteInt(m_iReason, 4);
    return stream.WriteInt(m_iID, 32) && bOk;
}

bool VSvMsgDisconnectReq::SerializeFrom(TUtStream& stream)
{
    return Plain(stream).ReadInt(m_iReason, 4) && stream.ReadInt(m_iID, 32);
}

VSvMsgConfigSetting& VSvMsgConfigSetting::operator=(const VSvMsgConfigSetting&)
{
    // The configuration block has no copy.
    TUtAssert("0");
}

bool VSvMsgConfigSetting::SerializeTo(TUtStream& stream)
{
    return WriteBlock(m_Info, Plain(stream));
}

bool VSvMsgConfigSetting::SerializeFrom(TUtStream& stream)
{
    return ReadBlock(m_Info, Plain(stream));
}

bool VSvMsgGameWorldTime::SerializeTo(TUtStream& stream)
{
    const long long llTime = m_iWorldTime;
    return Plain(stream).WriteLongLong(llTime, 64);
}

bool VSvMsgGameWorldTime::SerializeFrom(TUtStream& stream)
{
    long long llTime = 0;
    if (!Plain(stream).ReadLongLong(llTime, 64))
        return false;
    m_iWorldTime = llTime;
    return true;
}

bool VSvMsgRemoteAddress::SerializeTo(TUtStream& stream)
{
    return m_Address.SerializeTo(Plain(stream));
}

bool VSvMsgRemoteAddress::SerializeFrom(TUtStream& stream)
{
    return m_Address.SerializeFrom(Plain(stream));
}

bool VSvMsgLog::SerializeTo(TUtStream& stream)
{
    Plain(stream);
    bool bOk = true;
    for (int32_t iValue : {m_iValue1, m_iValue2, m_iValue3, m_iValue4, m_iValue5, m_iValue6})
        bOk &= stream.WriteInt(iValue, 32);
    return stream.WriteString(m_sText) && bOk;
}

bool VSvMsgLog::SerializeFrom(TUtStream& stream)
{
    Plain(stream);
    for (int32_t* pValue : {&m_iValue1, &m_iValue2, &m_iValue3, &m_iValue4, &m_iValue5, &m_iValue6})
        if (!stream.ReadInt(*pValue, 32))
            return false;
    return stream.ReadString(m_sText);
}

bool VSvMsgGamebaseDeletePlayer::SerializeTo(TUtStream& stream)
{
    return Plain(stream).WriteInt(m_iPlayerID, 32);
}

bool VSvMsgGamebaseDeletePlayer::SerializeFrom(TUtStream& stream)
{
    return Plain(stream).ReadInt(m_iPlayerID, 32);
}

uint32_t VSvMsgEcho::ClockMilliseconds()
{
    return uint32_t(uint64_t(plat::MonotonicNanoseconds()) / 1000000u);
}

VSvMsgEcho::VSvMsgEcho() : m_iSendTime(int32_t(ClockMilliseconds())) {}

bool VSvMsgEcho::SerializeTo(TUtStream& stream)
{
    Plain(stream);
    bool bOk = stream.WriteInt(m_iSendTime, 32);
    bOk &= stream.WriteString(m_sText);
    return stream.WriteInt(m_iBounces, 32) && bOk;
}

bool VSvMsgEcho::SerializeFrom(TUtStream& stream)
{
    Plain(stream);
    if (!stream.ReadInt(m_iSendTime, 32) || !stream.ReadString(m_sText) || !stream.ReadInt(m_iBounces, 32))
        return false;
    m_iBouncesRead = m_iBounces;
    m_iBounces = m_iBounces > 0 ? m_iBounces - 1 : 0;
    return true;
}

bool VSvMsgShutdownProcess::SerializeTo(TUtStream& stream)
{
    return Plain(stream).WriteBool(m_bExit);
}

bool VSvMsgShutdownProcess::SerializeFrom(TUtStream& stream)
{
    return Plain(stream).ReadBool(m_bExit);
}

bool VSvMsgRegionState::SerializeTo(TUtStream& stream)
{
    return TDsStreamMsgT<8192>::SerializeTo(Plain(stream));
}

bool VSvMsgRegionState::SerializeFrom(TUtStream& stream)
{
    return TDsStreamMsgT<8192>::SerializeFrom(Plain(stream));
}

// The order is the registry's own (476 before 475).
VSvSystemMsgFactory::VSvSystemMsgFactory()
{
    SetRegistryRange(0, 0, VSV_MIN_SYSTEM_MSG_ID, VSV_MAX_SYSTEM_MSG_ID);
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgIdentityInfo>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgRequestIdentityInfo>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgRunGameServer>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgServerAddr>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgEnterRequest>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgEnterRequestResult>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgDisconnectReq>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgClientReady>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgStageReady>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgString>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgConfigSetting>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgGameWorldTime>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgQueryRemoteAddress>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgRemoteAddress>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgGamebaseDeletePlayer>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgEcho>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgShutdownProcess>());
    RegisterFactoryEntry(new TUtSerialFactEntryT<VSvMsgRegionState>());
}
