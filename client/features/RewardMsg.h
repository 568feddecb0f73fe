// The reward the server grants the player (system 8): the reward's id and
// a second number, untyped bits. The client only receives it.
#pragma once

#include "base/FieldMsg.h"
#include "base/RoomSystems.h"

#include "Distributed/TDsMsg.h"

#include <cstdint>

namespace Nx
{
namespace reward
{
enum
{
    ID_OF_REWARDMSG_REWARD = 2,
};

class REWARDMSG_REWARD : public FieldMsg<REWARDMSG_REWARD>
{
    TDS_MSG_CLASS(REWARDMSG_REWARD, ID_OF_REWARDMSG_REWARD)
public:
    int GetType() const override { return RewardSystem::SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io(m_uRewardID, 32) && io(m_uValue, 32); }

    uint32_t m_uRewardID = 0;
    uint32_t m_uValue = 0;
};
} // namespace reward
} // namespace Nx
