/*
 * These are the parts of the system messages kept out of line: configuration blocks on the wire,
 * the copy operators that refuse or copy only fields, the echo's clock and bounce count, and the
 * factory that registers the received classes within ids 467..491.
 */
#include "Messages/VSvSystemMsg.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtStream.h"
#include "platform/Clock.h"

bool VSvConfigBlock::SerializeTo(TUtStream& stream)
{
    m_Info.Serialize(stream);
    // Success means the stream reports no error after the block has been written.
    return stream.GetErrorState(false) == TUtStream::ERROR_NONE;
}

bool VSvConfigBlock::SerializeFrom(TUtStream& stream)
{
    // Cleared first, so reading into a reused prototype never mixes in labels from an earlier
    // read.
    m_Info.Clear();
    return m_Info.Deserialize(stream);
}

VSvMsgIdentityInfo::VSvMsgIdentityInfo() = default;

VSvMsgIdentityInfo& VSvMsgIdentityInfo::operator=(const VSvMsgIdentityInfo&)
{
    // The configuration block has no copy.
    TUtAssert("0");
}

void VSvMsgIdentityInfo::Reset()
{
    m_iID = 0;
    m_Info.Clear();
}

VSvMsgEnterRequest::VSvMsgEnterRequest(const VSvMsgEnterRequest& other)
    : VSvFieldMsg<VSvMsgEnterRequest>(), m_iParam16(other.m_iParam16), m_iParam32(other.m_iParam32)
{
}

VSvMsgEnterRequest& VSvMsgEnterRequest::operator=(const VSvMsgEnterRequest& other)
{
    m_iParam16 = other.m_iParam16;
    m_iParam32 = other.m_iParam32;
    return *this;
}

VSvMsgConfigSetting& VSvMsgConfigSetting::operator=(const VSvMsgConfigSetting&)
{
    // The configuration block has no copy.
    TUtAssert("0");
}

uint32_t VSvMsgEcho::ClockMilliseconds()
{
    // Nanoseconds are turned into milliseconds and cut to 32 bits, which wrap about every 49.7
    // days.
    return uint32_t(uint64_t(plat::MonotonicNanoseconds()) / 1000000u);
}

// Every construction stamps the clock, received copies too; a read then overwrites the stamp with
// the sender's value.
VSvMsgEcho::VSvMsgEcho() : m_iSendTime(int32_t(ClockMilliseconds())) {}

bool VSvMsgEcho::SerializeFrom(TUtStream& stream)
{
    if (!VSvFieldMsg<VSvMsgEcho>::SerializeFrom(stream))
        return false;
    // A message sent with 2: the peer records 2, keeps 1 and reflects it; the sender records 1 and
    // keeps 0. A message arriving with 0 records 0, so IsSpent is true, and it stays 0.
    m_iBouncesRead = m_iBounces;
    m_iBounces = m_iBounces > 0 ? m_iBounces - 1 : 0;
    return true;
}

// The order is the registry's own (476 before 475).
VSvSystemMsgFactory::VSvSystemMsgFactory()
{
    // Entries are accepted only within VSV_MIN_SYSTEM_MSG_ID..VSV_MAX_SYSTEM_MSG_ID.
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
