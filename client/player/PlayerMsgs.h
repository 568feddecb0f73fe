// The player system's messages (system 4): the server's player data and
// region-entry answer, and the stages' region entry and leave requests.
// Every one writes untyped bits after its key; the player data is a stream
// message whose stream holds the lobby player's fields (PlayerData).
#pragma once

#include "base/FieldMsg.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStreamMsg.h"

#include <cstdint>
#include <string>

class TUtMemoryStream;

namespace Nx
{
enum
{
    PLAYER_SYSTEM_ID = 4,
    ID_OF_SPRMSG_PLAYER_DATA = 2,
    ID_OF_SPRMSG_ENTER_REGION = 3,
    ID_OF_SPRMSG_ENTER_REGION_RESULT = 4,
    ID_OF_SPRMSG_LEAVE_REGION = 5,
};

// What the server tells of the own player before any region: the fields of
// the player-data stream in their order. Level, gender and the reserved
// field travel in 16 bits, the name as a text, the rest in 32 bits.
struct PlayerData : public FieldRecord<PlayerData>
{
    int32_t iPlayerID = 0;
    std::string sName;
    int32_t iLevel = 0;
    int32_t iGender = 0;
    int32_t iReserved = 0;
    int32_t iResourceID = 0;
    int32_t iIcon = 0;
    int32_t iShow = 0;
    int32_t iMode = 0;
    int32_t iSkin = 0;
    int32_t iMoney = 0;
    int32_t iGameMoney = 0;
    int32_t iExp = 0;

    template <class Io> bool Fields(Io& io)
    {
        return io(iPlayerID, 32) && io(sName) && io(iLevel, 16) && io(iGender, 16) && io(iReserved, 16) &&
               io(iResourceID, 32) && io(iIcon, 32) && io(iShow, 32) && io(iMode, 32) && io(iSkin, 32) &&
               io(iMoney, 32) && io(iGameMoney, 32) && io(iExp, 32);
    }
    // Untyped bits from the stream's position; false when one did not fit.
    bool Write(TUtMemoryStream& stream) const;
    // All thirteen fields or nothing: on a short or damaged stream the
    // record keeps its values and false comes back.
    bool Read(TUtMemoryStream& stream);
};

class SPRMSG_PLAYER_DATA : public FieldMsg<SPRMSG_PLAYER_DATA, TDsStreamMsgT<8192>>
{
    TDS_MSG_CLASS(SPRMSG_PLAYER_DATA, ID_OF_SPRMSG_PLAYER_DATA)
    int GetType() const override { return PLAYER_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io.Payload(*this); }
};

// Player id, region id, account id.
class SPRMSG_ENTER_REGION : public FieldMsg<SPRMSG_ENTER_REGION>
{
    TDS_MSG_CLASS(SPRMSG_ENTER_REGION, ID_OF_SPRMSG_ENTER_REGION)
    int GetType() const override { return PLAYER_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io)
    {
        return io(m_iPlayerID, 32) && io(m_iRegionID, 32) && io(m_iAccountID, 32);
    }

    int32_t m_iPlayerID = 0;
    int32_t m_iRegionID = 0;
    int32_t m_iAccountID = 0;
};

class SPRMSG_ENTER_REGION_RESULT : public FieldMsg<SPRMSG_ENTER_REGION_RESULT>
{
    TDS_MSG_CLASS(SPRMSG_ENTER_REGION_RESULT, ID_OF_SPRMSG_ENTER_REGION_RESULT)
    int GetType() const override { return PLAYER_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io(m_iResult, 32); }

    int32_t m_iResult = 0;
};

// The sender's own player id, and where the user goes.
class SPRMSG_LEAVE_REGION : public FieldMsg<SPRMSG_LEAVE_REGION>
{
    TDS_MSG_CLASS(SPRMSG_LEAVE_REGION, ID_OF_SPRMSG_LEAVE_REGION)
    enum
    {
        TO_LOBBY = 1,
        TO_LOGIN = 2,
    };
    int GetType() const override { return PLAYER_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io(m_iPlayerID, 32) && io(m_iDestination, 32); }

    int32_t m_iPlayerID = 0;
    int32_t m_iDestination = 0;
};
} // namespace Nx
