// The core messages of system 0, ids 492 to 501: connection notices, the stub
// hand-shake, keep-alive and disconnect requests, network errors, routed
// messages and the virtual-stub hand-shake; and the factory that holds them.
//
// Field encoding after the key: 494, 496, 498, 500 and 501 switch typed mode
// off and write plain bit fields; 493 and 499 keep typed mode; 492 and 495
// have no fields; 497 carries a whole message as raw bits.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStreamMsg.h"
#include "Distributed/TDsVirAddress.h"
#include "Utility/TUtIntTypeIntID.h"

#include <cstdint>

enum
{
    ID_OF_TDsMsgStubConnected = 492,
    ID_OF_TDsMsgStubDisconnected = 493,
    ID_OF_TDsMsgStubDisconnect = 494,
    ID_OF_TDsMsgPingMsg = 495,
    ID_OF_TDsMsgNetErrorMsg = 496,
    ID_OF_TDsMsgRouteMsg = 497,
    ID_OF_TDsMsgStubConnectChecking = 498,
    ID_OF_TDsMsgStubConnectSetting = 499,
    ID_OF_TDsMsgVirStubConnect = 500,
    ID_OF_TDsMsgVirStubAcceptConnect = 501,
};

// Built by a stub that completes the hand-shake; never sent.
class TDsMsgStubConnected : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgStubConnected, ID_OF_TDsMsgStubConnected)
    bool SerializeTo(TUtStream&) override { return true; }
    bool SerializeFrom(TUtStream&) override { return true; }
};

// Built by a stub that leaves the connected or running state; never sent.
class TDsMsgStubDisconnected : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgStubDisconnected, ID_OF_TDsMsgStubDisconnected)
    // The reason travels as its low 3 bits, typed.
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int32_t m_iReason = 0;
};

// A peer asks the receiving stub to disconnect.
class TDsMsgStubDisconnect : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgStubDisconnect, ID_OF_TDsMsgStubDisconnect)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;
};

// Keep-alive.
class TDsMsgPingMsg : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgPingMsg, ID_OF_TDsMsgPingMsg)
    bool SerializeTo(TUtStream&) override { return true; }
    bool SerializeFrom(TUtStream&) override { return true; }
};

// Built by a standard stub that reads a new network error; never sent.
class TDsMsgNetErrorMsg : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgNetErrorMsg, ID_OF_TDsMsgNetErrorMsg)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int32_t m_iErrorCode = 0;
};

// A complete message (key and fields) carried as raw bits. The receive
// stream is sized to what arrives.
class TDsMsgRouteMsg : public TDsStreamMsgT<0>
{
    TDS_MSG_CLASS(TDsMsgRouteMsg, ID_OF_TDsMsgRouteMsg)
    // Writes msg with its key into the send stream, which is sized to it;
    // false (nothing kept) when msg cannot be written.
    bool WrapMsg(TDsMsg& msg);
};

// Sent by a connecting stub once its transport is up: plain 8 + 8 + 16 bits.
class TDsMsgStubConnectChecking : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgStubConnectChecking, ID_OF_TDsMsgStubConnectChecking)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int32_t m_iStubType = 0;
    int32_t m_iConnectionType = 0;
    int32_t m_iLocalID = 0;
};

// The accepting stub's answer: stub type in 8 bits and the inner id it gave
// the connecting stub in 32 + 32 bits, typed.
class TDsMsgStubConnectSetting : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgStubConnectSetting, ID_OF_TDsMsgStubConnectSetting)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    int32_t m_iStubType = 0;
    TUtIntTypeIntID m_InnerID;
};

// Virtual-stub hand-shake: a virtual address in its wire form, plain.
class TDsMsgVirStubConnect : public TDsMsg
{
    TDS_MSG_CLASS(TDsMsgVirStubConnect, ID_OF_TDsMsgVirStubConnect)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    TDsVirAddress m_VirAddr;
};

class TDsMsgVirStubAcceptConnect : public TDsMsgVirStubConnect
{
    TDS_MSG_CLASS(TDsMsgVirStubAcceptConnect, ID_OF_TDsMsgVirStubAcceptConnect)
};

// The ten core entries; message ids 492..511, any system id.
class TDsSystemMsgFactory : public TDsSerializableFactory
{
public:
    TDsSystemMsgFactory();
};
