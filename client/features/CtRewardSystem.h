// Rewards the server grants the player: the message goes to the reward
// panel, which asks for the reward's contents from the "reward" table.
#pragma once

#include "base/RoomSystems.h"
#include "features/RewardMsg.h"
#include "features/RoomPanels.h"

#include "Utility/TUtString.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Nx
{
class IRewardPanel;
class RewardTable;

namespace reward
{
struct RewardInfo
{
    uint32_t ValueA = 0;
    uint32_t ValueB = 0;
    // Item type id to count, ascending ids.
    std::map<int32_t, int32_t> Items;
    TUtString PresentedHint;
    TUtString SceneHint;
};

class CtRewardSystem : public RewardSystem, public RoomPanelsUser
{
public:
    // The rows come from pTable, else from the host's tables.
    explicit CtRewardSystem(const RewardTable* pTable = nullptr) : m_pTable(pTable) {}
    ~CtRewardSystem() override;

    bool RegisterFactoryEntries() override { return InsertFeatureEntry<REWARDMSG_REWARD>(); }

    // The reward panel; null lets the room panels' be used.
    void SetRewardUI(IRewardPanel* pPanel) { m_pPanel = pPanel; }
    // The reward's contents, in one record that every lookup overwrites;
    // null (logged) for an id without a row.
    const RewardInfo* GetRewardInfo(int iRewardID);
    // "id:count" records cut at the record separator, ordered by id; the
    // first record of an id wins, and what does not read is 0.
    static void ParseItems(const TUtString& sText, char cRecord, char cPair, std::map<int32_t, int32_t>& out);

protected:
    void RegisterMsgFunctions() override;
    void OnRecvRewarded(TDsMsg* pMsg, TDsStub* pStub);

private:
    IRewardPanel* Panel() const;
    const RewardTable* Table() const;

    const RewardTable* m_pTable;
    IRewardPanel* m_pPanel = nullptr;
    std::unique_ptr<RewardInfo> m_pInfo;
};
} // namespace reward
} // namespace Nx
