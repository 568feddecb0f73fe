// The fixed messages of the synchronisation system (system 118): connecting,
// disconnecting, level changes and the role-switch exchange of objects, and
// connecting and disconnecting of maps. Each switches the stream's typed
// mode off and writes raw unsigned bit fields (widths in bits):
//
//   1, 6, 7, 8  sync type-id 32, download level 7, upload level 7, change counter 16   (62)
//   2           sync type-id 32, reason 4, change counter 16                            (52)
//   9           sync type-id 32, error code 4                                            (36)
//   101, 103    sync type-id 32, change counter 16                                       (48)
//   102         sync type-id 32                                                          (32)
//
// The stream messages 3, 4, 10, 104 and 105 are the update streams'.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Sync/TScBase.h"

#include <cstdint>

enum
{
    ID_OF_TScMsgConnect = 1,
    ID_OF_TScMsgDisconnect = 2,
    ID_OF_TScMsgFirstTimeUpdateAll = 3,
    ID_OF_TScMsgUpdateChanged = 4,
    ID_OF_TScMsgSyncLevelChanged = 6,
    ID_OF_TScMsgSwitchSyncRoleFromOwner = 7,
    ID_OF_TScMsgSwitchSyncRoleFromProxy = 8,
    ID_OF_TScMsgSwitchSyncRoleFailRslt = 9,
    ID_OF_TScMsgUpdateOneSyncObj = 10,
    ID_OF_TScMapMsgConnect = 101,
    ID_OF_TScMapMsgConnected = 102,
    ID_OF_TScMapMsgDisconnect = 103,
    ID_OF_TScMapMsgInsertContainers = 104,
    ID_OF_TScMapMsgEraseContainers = 105,
};

// Switch-role result codes: 1-3 arise in the switching object's own step,
// 4-6 travel in TScMsgSwitchSyncRoleFailRslt.
enum
{
    SW_SR_UNSPECIFIED = 0,
    SW_SR_OWNER_WAIT_TIMEOUT = 1,
    SW_SR_SWITCH_STUB_NOT_FOUND = 2,
    SW_SR_CONNECT_STUB_NOT_FOUND = 3,
    SW_SR_SYNCOBJ_NOT_FOUND = 4,
    SW_SR_NOT_PROXY = 5,
    SW_SR_NOT_OWNER = 6,
};

// The text of a result code ("Unnamed error !" for codes it does not know).
const char* TScSwitchSyncRoleErrorText(int iCode);

// A message of system 118.
class TScMsgBase : public TDsMsg
{
public:
    TScMsgBase() { SetBaseType(TSC_SYNC_SYSTEM_ID); }
};

// A proxy object asks its owner for its content: type-id, the proxy's
// levels and its change counter.
class TScMsgConnect : public TScMsgBase
{
    TDS_MSG_CLASS(TScMsgConnect, ID_OF_TScMsgConnect)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    uint32_t m_uSyncTypeID = 0;
    int32_t m_iSyncLevelDL = 0;
    int32_t m_iSyncLevelUL = 0;
    uint16_t m_uChangeCounter = 0;
};

// Either side of an object leaves; reason 0 from the object itself, 2 from
// an owner that does not know the object.
class TScMsgDisconnect : public TScMsgBase
{
    TDS_MSG_CLASS(TScMsgDisconnect, ID_OF_TScMsgDisconnect)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    uint32_t m_uSyncTypeID = 0;
    int32_t m_iReason = 0;
    uint16_t m_uChangeCounter = 0;
};

// A proxy's new levels.
class TScMsgSyncLevelChanged : public TScMsgConnect
{
    TDS_MSG_CLASS(TScMsgSyncLevelChanged, ID_OF_TScMsgSyncLevelChanged)
};

// An owner offers its role to a proxy.
class TScMsgSwitchSyncRoleFromOwner : public TScMsgConnect
{
    TDS_MSG_CLASS(TScMsgSwitchSyncRoleFromOwner, ID_OF_TScMsgSwitchSyncRoleFromOwner)
};

// A proxy asks its owner for the owner role.
class TScMsgSwitchSyncRoleFromProxy : public TScMsgConnect
{
    TDS_MSG_CLASS(TScMsgSwitchSyncRoleFromProxy, ID_OF_TScMsgSwitchSyncRoleFromProxy)
};

// The side that cannot serve a switch message answers with a result code.
class TScMsgSwitchSyncRoleFailRslt : public TScMsgBase
{
    TDS_MSG_CLASS(TScMsgSwitchSyncRoleFailRslt, ID_OF_TScMsgSwitchSyncRoleFailRslt)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    uint32_t m_uSyncTypeID = 0;
    int32_t m_iErrorCode = 0;
};

// A proxy map asks its owner for its containers.
class TScMapMsgConnect : public TScMsgBase
{
    TDS_MSG_CLASS(TScMapMsgConnect, ID_OF_TScMapMsgConnect)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    uint32_t m_uSyncTypeID = 0;
    uint16_t m_uChangeCounter = 0;
};

// The owner map has sent a proxy everything it holds.
class TScMapMsgConnected : public TScMsgBase
{
    TDS_MSG_CLASS(TScMapMsgConnected, ID_OF_TScMapMsgConnected)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    uint32_t m_uSyncTypeID = 0;
};

// Either side of a map leaves. The reason (5 for an owner's refusal) stays
// with the sender: a received one is always 0.
class TScMapMsgDisconnect : public TScMsgBase
{
    TDS_MSG_CLASS(TScMapMsgDisconnect, ID_OF_TScMapMsgDisconnect)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    uint32_t m_uSyncTypeID = 0;
    uint16_t m_uChangeCounter = 0;
    int32_t m_iReason = 0;
};
