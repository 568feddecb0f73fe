// The middleware's messages of system 0, ids 467 to 491: identity exchange,
// addresses of the next servers, disconnect requests, stage readiness, world
// time, echoes, remote-address queries, shutdown requests and free texts; and
// the factory that makes the received ones constructible.
//
// Every class switches the stream's typed mode off and writes plain bit
// fields (u32: 32 bits, u16: 16 bits, bool: one bit), but for the remote
// address query, whose body is empty (not even the mode switch). A field
// that does not fit is refused by the stream; the rest is still written.
#pragma once

#include "Messages/VSvFieldMsg.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStreamMsg.h"
#include "Network/TDsAddress.h"
#include "Utility/TUtConfig.h"

#include <cstdint>

enum
{
    ID_OF_VSvMsgIdentityInfo = 467,
    ID_OF_VSvMsgRequestIdentityInfo = 468,
    ID_OF_VSvMsgRunGameServer = 470,
    ID_OF_VSvMsgServerAddr = 471,
    ID_OF_VSvMsgEnterRequest = 472,
    ID_OF_VSvMsgEnterRequestResult = 473,
    ID_OF_VSvMsgDisconnectReq = 474,
    ID_OF_VSvMsgStageReady = 475,
    ID_OF_VSvMsgClientReady = 476,
    // A handler name only: no class and no factory entry, so the factory
    // refuses a received 477 before any handler runs.
    ID_OF_VSvMsgVirDest = 477,
    ID_OF_VSvMsgString = 479,
    ID_OF_VSvMsgConfigSetting = 480,
    ID_OF_VSvMsgGameWorldTime = 481,
    ID_OF_VSvMsgQueryRemoteAddress = 482,
    ID_OF_VSvMsgRemoteAddress = 483,
    ID_OF_VSvMsgLog = 484,
    ID_OF_VSvMsgGamebaseDeletePlayer = 485,
    ID_OF_VSvMsgEcho = 486,
    ID_OF_VSvMsgShutdownProcess = 487,
    ID_OF_VSvMsgRegionState = 489,
};

// A configuration block as a field (labels without case): a read replaces
// what the block held (the factory's prototype is read again and again).
struct VSvConfigBlock
{
    TUtConfiguration& m_Info;
    bool SerializeTo(TUtStream& stream);
    bool SerializeFrom(TUtStream& stream);
};

enum
{
    VSV_MIN_SYSTEM_MSG_ID = 467,
    VSV_MAX_SYSTEM_MSG_ID = 491,
    // Server-manager numbers in an identity are below this.
    VSV_MAXIMUM_SERVER_MANAGERS = 20,
};

// u32 m_iID, u32 m_iSubID, u16 m_iLoginCode, then the configuration block
// (labels without case). Cannot be copied: the block is not copyable.
class VSvMsgIdentityInfo : public VSvFieldMsg<VSvMsgIdentityInfo>
{
    TDS_MSG_CLASS(VSvMsgIdentityInfo, ID_OF_VSvMsgIdentityInfo)
    VSvMsgIdentityInfo();
    VSvMsgIdentityInfo(const VSvMsgIdentityInfo&) = delete;
    // Fails the assertion "0".
    VSvMsgIdentityInfo& operator=(const VSvMsgIdentityInfo&);
    // A block cut short or with counts the stream cannot hold fails the read.
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iID, 32) && io(m_iSubID, 32) && io(m_iLoginCode, 16) && io.Part(VSvConfigBlock{m_Info});
    }
    // m_iID 0 and an empty block.
    void Reset() override;

    int32_t m_iID = 0;
    int32_t m_iSubID = 0;
    int32_t m_iLoginCode = 0;
    TUtConfiguration m_Info{true};
};

// A message without fields: the body only switches typed mode off.
class VSvMsgNoFields : public VSvFieldMsg<VSvMsgNoFields>
{
public:
    template <class Io> bool Fields(Io&) { return true; }
};

class VSvMsgRequestIdentityInfo : public VSvMsgNoFields
{
    TDS_MSG_CLASS(VSvMsgRequestIdentityInfo, ID_OF_VSvMsgRequestIdentityInfo)
};

class VSvMsgRunGameServer : public VSvFieldMsg<VSvMsgRunGameServer>
{
    TDS_MSG_CLASS(VSvMsgRunGameServer, ID_OF_VSvMsgRunGameServer)
    template <class Io> bool Fields(Io& io) { return io(m_bRun); }

    bool m_bRun = true;
};

// Where to connect next. u32 connection class id, virtual address, u16 login
// code, address, u32 client id, u32 extra (not read by the client).
class VSvMsgServerAddr : public VSvFieldMsg<VSvMsgServerAddr>
{
    TDS_MSG_CLASS(VSvMsgServerAddr, ID_OF_VSvMsgServerAddr)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iConnectionClassID, 32) && io.Part(m_VirAddress) && io(m_iLoginCode, 16) &&
               io.Part(m_Address) && io(m_iClientID, 32) && io(m_iExtra, 32);
    }

    // The header's setter stays reachable beside the one of the server's address.
    using TDsMsg::SetVirAddress;
    void SetClientInfo(int32_t iClientID, int32_t iLoginCode)
    {
        m_iClientID = iClientID;
        m_iLoginCode = iLoginCode;
    }
    void SetAddress(int32_t iConnectionClassID, const TDsAddress& address)
    {
        m_iConnectionClassID = iConnectionClassID;
        m_Address = address;
    }
    void SetVirAddress(int32_t iConnectionClassID, const TDsVirAddress& address)
    {
        m_iConnectionClassID = iConnectionClassID;
        m_VirAddress = address;
    }
    int32_t GetConnectionClassID() const { return m_iConnectionClassID; }
    const TDsVirAddress& GetServerVirAddress() const { return m_VirAddress; }
    int32_t GetLoginCode() const { return m_iLoginCode; }
    const TDsAddress& GetAddress() const { return m_Address; }
    int32_t GetClientID() const { return m_iClientID; }
    int32_t GetExtra() const { return m_iExtra; }

    int32_t m_iConnectionClassID = 0;
    TDsVirAddress m_VirAddress;
    int32_t m_iLoginCode = 0;
    TDsAddress m_Address;
    int32_t m_iClientID = 0;
    int32_t m_iExtra = 0;
};

// u16 m_iParam16, u32 m_iParam32. A copy takes the two fields, not the header.
class VSvMsgEnterRequest : public VSvFieldMsg<VSvMsgEnterRequest>
{
    TDS_MSG_CLASS(VSvMsgEnterRequest, ID_OF_VSvMsgEnterRequest)
    VSvMsgEnterRequest() = default;
    VSvMsgEnterRequest(const VSvMsgEnterRequest& other);
    VSvMsgEnterRequest& operator=(const VSvMsgEnterRequest& other);
    template <class Io> bool Fields(Io& io) { return io(m_iParam16, 16) && io(m_iParam32, 32); }

    int32_t m_iParam16 = 0;
    int32_t m_iParam32 = 0;
};

// The request's fields, then u22 m_iResult; copies like the request.
class VSvMsgEnterRequestResult : public VSvFieldMsg<VSvMsgEnterRequestResult, VSvMsgEnterRequest>
{
    TDS_MSG_CLASS(VSvMsgEnterRequestResult, ID_OF_VSvMsgEnterRequestResult)
    template <class Io> bool Fields(Io& io) { return VSvMsgEnterRequest::Fields(io) && io(m_iResult, 22); }

    int32_t m_iResult = 0;
};

// u4 m_iReason (the disconnect reasons 0..13), u32 m_iID.
class VSvMsgDisconnectReq : public VSvFieldMsg<VSvMsgDisconnectReq>
{
    TDS_MSG_CLASS(VSvMsgDisconnectReq, ID_OF_VSvMsgDisconnectReq)
    template <class Io> bool Fields(Io& io) { return io(m_iReason, 4) && io(m_iID, 32); }

    int32_t m_iReason = 0;
    int32_t m_iID = 0;
};

class VSvMsgStageReady : public VSvMsgNoFields
{
    TDS_MSG_CLASS(VSvMsgStageReady, ID_OF_VSvMsgStageReady)
};

class VSvMsgClientReady : public VSvMsgNoFields
{
    TDS_MSG_CLASS(VSvMsgClientReady, ID_OF_VSvMsgClientReady)
};

// A free-form payload of at most 8192 bytes, as every stream message.
class VSvMsgString : public TDsStreamMsgT<8192>
{
    TDS_MSG_CLASS(VSvMsgString, ID_OF_VSvMsgString)
};

// A configuration block alone (labels without case). Cannot be copied.
class VSvMsgConfigSetting : public VSvFieldMsg<VSvMsgConfigSetting>
{
    TDS_MSG_CLASS(VSvMsgConfigSetting, ID_OF_VSvMsgConfigSetting)
    VSvMsgConfigSetting() = default;
    VSvMsgConfigSetting(const VSvMsgConfigSetting&) = delete;
    // Fails the assertion "0".
    VSvMsgConfigSetting& operator=(const VSvMsgConfigSetting&);
    template <class Io> bool Fields(Io& io) { return io.Part(VSvConfigBlock{m_Info}); }

    TUtConfiguration m_Info{true};
};

// The servers' world time, 64 bits in ticks of 100 microseconds.
class VSvMsgGameWorldTime : public VSvFieldMsg<VSvMsgGameWorldTime>
{
    TDS_MSG_CLASS(VSvMsgGameWorldTime, ID_OF_VSvMsgGameWorldTime)
    template <class Io> bool Fields(Io& io) { return io(m_iWorldTime, 64); }

    int64_t m_iWorldTime = 0;
};

// No body at all: not even the mode switch.
class VSvMsgQueryRemoteAddress : public TDsFieldMsgT<VSvMsgQueryRemoteAddress, VSvNoBodyRules>
{
    TDS_MSG_CLASS(VSvMsgQueryRemoteAddress, ID_OF_VSvMsgQueryRemoteAddress)
    template <class Io> bool Fields(Io&) { return true; }
};

// The peer's address as the answering side sees it.
class VSvMsgRemoteAddress : public VSvFieldMsg<VSvMsgRemoteAddress>
{
    TDS_MSG_CLASS(VSvMsgRemoteAddress, ID_OF_VSvMsgRemoteAddress)
    template <class Io> bool Fields(Io& io) { return io.Part(m_Address); }

    TDsAddress m_Address;
};

// Six u32 values (the last -1 by default) and a text. Not in the factory.
class VSvMsgLog : public VSvFieldMsg<VSvMsgLog>
{
    TDS_MSG_CLASS(VSvMsgLog, ID_OF_VSvMsgLog)
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iValue1, 32) && io(m_iValue2, 32) && io(m_iValue3, 32) && io(m_iValue4, 32) &&
               io(m_iValue5, 32) && io(m_iValue6, 32) && io(m_sText);
    }

    int32_t m_iValue1 = 0;
    int32_t m_iValue2 = 0;
    int32_t m_iValue3 = 0;
    int32_t m_iValue4 = 0;
    int32_t m_iValue5 = 0;
    int32_t m_iValue6 = -1;
    TUtString m_sText;
};

class VSvMsgGamebaseDeletePlayer : public VSvFieldMsg<VSvMsgGamebaseDeletePlayer>
{
    TDS_MSG_CLASS(VSvMsgGamebaseDeletePlayer, ID_OF_VSvMsgGamebaseDeletePlayer)
    template <class Io> bool Fields(Io& io) { return io(m_iPlayerID, 32); }

    int32_t m_iPlayerID = 0;
};

// Round-trip measurement: u32 send time (the sender's clock in ms at
// construction), the label text, u32 bounces (2). Reading takes one bounce
// off, so the peer reads 1 and reflects the echo, and the sender reads 0.
class VSvMsgEcho : public VSvFieldMsg<VSvMsgEcho>
{
    TDS_MSG_CLASS(VSvMsgEcho, ID_OF_VSvMsgEcho)
    VSvMsgEcho();
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iSendTime, 32) && io(m_sText) && io(m_iBounces, 32);
    }
    // A count that is already 0 or below reads as 0: a peer cannot start an
    // exchange that is reflected for ever. Such an echo did not start at the
    // reader (its own come home with 1): IsSpent tells.
    bool SerializeFrom(TUtStream& stream) override;
    // Read with a count of 0 or below: nobody is to bounce it or time it.
    bool IsSpent() const { return m_iBouncesRead <= 0; }

    // The monotonic clock in milliseconds, cut to 32 bits; round trips are
    // differences modulo 2^32.
    static uint32_t ClockMilliseconds();
    // Milliseconds from the send time to now, modulo 2^32.
    uint32_t RoundTripMilliseconds() const { return ClockMilliseconds() - uint32_t(m_iSendTime); }

    int32_t m_iSendTime;
    TUtString m_sText;
    int32_t m_iBounces = 2;
    // The count as it arrived (before the bounce taken off); 1 on a message
    // that was never read.
    int32_t m_iBouncesRead = 1;
};

class VSvMsgShutdownProcess : public VSvFieldMsg<VSvMsgShutdownProcess>
{
    TDS_MSG_CLASS(VSvMsgShutdownProcess, ID_OF_VSvMsgShutdownProcess)
    template <class Io> bool Fields(Io& io) { return io(m_bExit); }

    bool m_bExit = false;
};

// A region's state as a payload. Its streams stay when the message is reset.
class VSvMsgRegionState : public VSvFieldMsg<VSvMsgRegionState, TDsStreamMsgT<8192>>
{
    TDS_MSG_CLASS(VSvMsgRegionState, ID_OF_VSvMsgRegionState)
    template <class Io> bool Fields(Io& io) { return io.Payload(*this); }
    void Reset() override {}
};

// The 18 received messages, ids 467..491 of any system.
class VSvSystemMsgFactory : public TDsSerializableFactory
{
public:
    VSvSystemMsgFactory();
};
