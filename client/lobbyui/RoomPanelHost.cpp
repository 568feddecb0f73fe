/*
 * Implements the host behind the bag, reward and bank panels. It forwards each request to the
 * room's item, bank or reward system and reads the transfer rate and URLs from the room's table
 * center. The room is held weakly and locked on every call. When it is missing or gone, requests
 * send nothing and answers are null, false or 0. Item information is the exception: it falls back
 * to the ItemInfoManager instance. The mail target and the market window come from the UI system's
 * room UI, not from the game room. InstallRoomItemPanels registers three makers, and each one
 * builds its own host.
 */
#include "lobbyui/RoomPanelHost.h"

#include "features/CtBankSystem.h"
#include "features/CtItemSystem.h"
#include "features/CtRewardSystem.h"
#include "features/RoomHost.h"
#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIReward.h"
#include "lobbyui/CtUISystem.h"
#include "player/Player.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"

namespace Nx
{
namespace
{
class ClientRoomPanelHost : public RoomPanelHost
{
public:
    // The owner may be null. GetMailTarget and OpenMarket then answer null and false.
    ClientRoomPanelHost(CtUISystem* pOwner, std::weak_ptr<RoomHost> pRoom)
        : m_pOwner(pOwner), m_pRoom(std::move(pRoom))
    {
    }

    void SetItemBagWindow(item::IItemBagWindow* pWindow) override
    {
        item::CtItemSystem* pItems = Items();
        if (!pItems)
            return;
        // The outgoing window is kept before the swap so that bags still pointing at it can be
        // found afterwards.
        item::IItemBagWindow* pOld = pItems->GetItemBagWindow();
        pItems->SetItemBagWindow(pWindow);
        // The bags keep the window they were attached to: a window that goes
        // leaves none behind.
        if (pWindow)
            return;
        // Example: with four bags, where bags 0 and 2 hold the old window and bag 3 holds another
        // one, detaching clears bags 0 and 2 only. Missing bags are skipped.
        item::CtPackage& kPackage = pItems->GetPackage();
        for (int i = 0; i < kPackage.GetBagCount(); ++i)
            if (item::CtBag* pBag = kPackage.GetBag(uint32_t(i)))
                if (pBag->GetItemBagWindow() == pOld)
                    pBag->SetItemBagWindow(nullptr);
    }
    bool AwardRequestByType(uint32_t uTID, const std::string& sText) override
    {
        item::CtItemSystem* pItems = Items();
        return pItems && pItems->AwardRequestByType(uTID, sText);
    }
    const item::ItemInfoManager& GetItemInfo() override
    {
        item::CtItemSystem* pItems = Items();
        // Without an item system the shared instance is returned, so callers always get a
        // reference.
        return pItems ? pItems->GetItemInfo() : item::ItemInfoManager::Instance();
    }
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        RoomHost* pRoom = Room();
        Player* pPlayer = pRoom ? pRoom->GetMainPlayer() : nullptr;
        // Both outputs are written even on failure, set to 0, so callers may read them whatever
        // the answer.
        iMoney = pPlayer ? pPlayer->GetMoney() : 0;
        iGameMoney = pPlayer ? pPlayer->GetGameMoney() : 0;
        return pPlayer != nullptr;
    }
    bool RequestBankInfo() override
    {
        bank::CtBankSystem* pBank = Bank();
        return pBank && pBank->RequestBankInfo();
    }
    bool SaveMoney(uint32_t uMoney, uint32_t uGameMoney) override
    {
        bank::CtBankSystem* pBank = Bank();
        return pBank && pBank->Save(uMoney, uGameMoney);
    }
    bool WithdrawMoney(uint32_t uMoney, uint32_t uGameMoney, const std::string& sPassword) override
    {
        bank::CtBankSystem* pBank = Bank();
        return pBank && pBank->Withdraw(uMoney, uGameMoney, sPassword);
    }
    bool TransferMoney(const std::string& sReceiver, uint32_t uMoney, uint32_t uGameMoney,
                       const std::string& sPassword) override
    {
        bank::CtBankSystem* pBank = Bank();
        return pBank && pBank->Transfer(sReceiver, uMoney, uGameMoney, sPassword);
    }
    bool ChangeBankPassword(const std::string& sOld, const std::string& sNew) override
    {
        bank::CtBankSystem* pBank = Bank();
        return pBank && pBank->ChangePassword(sOld, sNew);
    }
    float GetTransferRate() override
    {
        RoomHost* pRoom = Room();
        CtTableCenter* pTables = pRoom ? pRoom->GetTableCenter() : nullptr;
        BankTable* pTable = pTables ? pTables->GetBankTable() : nullptr;
        // The row is checked before it is read as a float. A missing table or row gives 0.
        return pTable && pTable->GetEntry(BankTable::BANK_TRANSFER)
                   ? pTable->GetRowFloat(BankTable::BANK_TRANSFER)
                   : 0.0f;
    }
    void SetRewardUI(IRewardPanel* pPanel) override
    {
        RoomHost* pRoom = Room();
        if (reward::CtRewardSystem* pReward = pRoom ? pRoom->GetRewardSystem() : nullptr)
            pReward->SetRewardUI(pPanel);
    }
    const reward::RewardInfo* GetRewardInfo(int iRewardID) override
    {
        RoomHost* pRoom = Room();
        reward::CtRewardSystem* pReward = pRoom ? pRoom->GetRewardSystem() : nullptr;
        return pReward ? pReward->GetRewardInfo(iRewardID) : nullptr;
    }
    void OpenUrl(int iUrlID) override
    {
        RoomHost* pRoom = Room();
        CtTableCenter* pTables = pRoom ? pRoom->GetTableCenter() : nullptr;
        CtUrlTable* pUrls = pTables ? pTables->GetUrlTable() : nullptr;
        // A missing table and a missing row take the same path: a warning that carries the
        // requested id, then a return before the room is used.
        if (!pUrls || !pUrls->FindEntry(iUrlID))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtUIItemBag::OpenUrl() Warning!",
                      "the URL table has no row %d", iUrlID);
            return;
        }
        // pRoom cannot be null here, because the URL table was reached only through it.
        pRoom->OpenUrl(pUrls->GetUrl(iUrlID).GetBuffer());
    }
    BagMailTarget* GetMailTarget() override
    {
        // This goes through the UI system's room UI, not the game room, so it answers null until
        // that room UI exists and has a mail panel.
        CtUIRoom* pRoom = m_pOwner ? m_pOwner->GetUIRoom() : nullptr;
        return pRoom ? pRoom->GetMail() : nullptr;
    }
    bool OpenMarket(bool bCombining) override
    {
        CtUIRoom* pRoom = m_pOwner ? m_pOwner->GetUIRoom() : nullptr;
        CtUIMarket* pMarket = pRoom ? pRoom->GetMarket() : nullptr;
        if (!pMarket)
            return false;
        // The flag only picks the tab. True reports that a market panel existed to open.
        if (bCombining)
            pMarket->OpenCombining();
        else
            pMarket->OpenMarket();
        return true;
    }

private:
    // Null once the room has gone.
    RoomHost* Room() const { return m_pRoom.lock().get(); }
    item::CtItemSystem* Items() const
    {
        RoomHost* pRoom = Room();
        return pRoom ? pRoom->GetItemSystem() : nullptr;
    }
    bank::CtBankSystem* Bank() const
    {
        RoomHost* pRoom = Room();
        return pRoom ? pRoom->GetBankSystem() : nullptr;
    }

    CtUISystem* m_pOwner;
    std::weak_ptr<RoomHost> m_pRoom;
};
} // namespace

// The room is read from the owner once, at creation. Later changes to the owner's room are not
// seen by this host.
std::unique_ptr<RoomPanelHost> MakeClientRoomPanelHost(CtUISystem* pOwner)
{
    return std::make_unique<ClientRoomPanelHost>(pOwner,
                                                 pOwner ? pOwner->GetRoomHost() : std::weak_ptr<RoomHost>());
}

void InstallRoomItemPanels(CtUISystem& kUI)
{
    // Each of the three makers builds a fresh host, so the bag, reward and bank panels share no
    // host state.
    kUI.SetRoomPanelMaker(CtUIRoom::ITEM_BAG, [](CtUISystem* pOwner)
                          { return std::make_unique<CtUIItemBag>(pOwner, MakeClientRoomPanelHost(pOwner)); });
    kUI.SetRoomPanelMaker(CtUIRoom::REWARD, [](CtUISystem* pOwner)
                          { return std::make_unique<CtUIReward>(pOwner, MakeClientRoomPanelHost(pOwner)); });
    kUI.SetRoomPanelMaker(CtUIRoom::BANK, [](CtUISystem* pOwner)
                          { return std::make_unique<CtUIBank>(pOwner, MakeClientRoomPanelHost(pOwner)); });
}
} // namespace Nx
