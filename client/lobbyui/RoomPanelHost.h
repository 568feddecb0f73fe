// What the bag, bank and reward panels reach of the room: the region
// stage's item, bank and reward systems, the main player's money, the
// transfer rate of the bank table, the client's URL rows and the room
// panels they hand items to. The client's host answers from the room the
// region stage handed the UI system (nothing is sent and every answer is
// null or 0 without it, or once it has gone); tests give their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Nx
{
class IRewardPanel;

namespace item
{
class IItemBagWindow;
class ItemData;
class ItemInfoManager;
} // namespace item

namespace reward
{
struct RewardInfo;
}

// The mail write window as the bag hands items to it.
class BagMailTarget
{
public:
    virtual ~BagMailTarget() = default;
    // The attachment slot (1 to 3) under a screen point; another number for none.
    virtual int GetAttachmentSlotAt(int x, int y) = 0;
    // False when the item was not attached.
    virtual bool SetAttachment(int iSlot, const item::ItemData& kItem) = 0;
    // Opens the write window with no receiver.
    virtual void ShowWriteMailWindow() = 0;
};

class RoomPanelHost
{
public:
    virtual ~RoomPanelHost() = default;

    // The item system: the bag window attaches itself (null detaches), the
    // award request with the player's note, the item information.
    virtual void SetItemBagWindow(item::IItemBagWindow* pWindow) = 0;
    virtual bool AwardRequestByType(uint32_t uTID, const std::string& sText) = 0;
    virtual const item::ItemInfoManager& GetItemInfo() = 0;

    // The main player's money and game money; false (both 0) without one.
    virtual bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) = 0;

    // The bank system's requests; false when nothing was sent.
    virtual bool RequestBankInfo() = 0;
    virtual bool SaveMoney(uint32_t uMoney, uint32_t uGameMoney) = 0;
    virtual bool WithdrawMoney(uint32_t uMoney, uint32_t uGameMoney, const std::string& sPassword) = 0;
    virtual bool TransferMoney(const std::string& sReceiver, uint32_t uMoney, uint32_t uGameMoney,
                               const std::string& sPassword) = 0;
    virtual bool ChangeBankPassword(const std::string& sOld, const std::string& sNew) = 0;
    // The fee rate of a transfer (the bank table's row 1); 0 without it.
    virtual float GetTransferRate() = 0;

    // The reward system: the panel registers itself (null detaches), and a
    // reward's contents (null for an unknown id).
    virtual void SetRewardUI(IRewardPanel* pPanel) = 0;
    virtual const reward::RewardInfo* GetRewardInfo(int iRewardID) = 0;

    // The URL row's address handed to the user's browser (logged when it is
    // missing or refused).
    virtual void OpenUrl(int iUrlID) = 0;
    // The room's mail write window; null until the room has a mail panel.
    virtual BagMailTarget* GetMailTarget() = 0;
    // The market window on its first tab, or on its combining tab; false
    // while the room has no market panel.
    virtual bool OpenMarket(bool bCombining) = 0;
};

class CtUISystem;
// Over the room the UI system was handed with its room UI, and the UI's
// own room panels.
std::unique_ptr<RoomPanelHost> MakeClientRoomPanelHost(CtUISystem* pOwner);

// Gives the UI system the makers of the room's bag, reward and bank panels.
void InstallRoomItemPanels(CtUISystem& kUI);
} // namespace Nx
