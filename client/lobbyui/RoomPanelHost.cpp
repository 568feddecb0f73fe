#include "lobbyui/RoomPanelHost.h"

#include "features/CtBankSystem.h"
#include "features/CtItemSystem.h"
#include "features/CtRewardSystem.h"
#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIReward.h"
#include "lobbyui/CtUISystem.h"
#include "player/Player.h"
#include "stages/CtClient.h"
#include "stages/CtRegionStage.h"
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
    void SetItemBagWindow(item::IItemBagWindow* pWindow) override
    {
        item::CtItemSystem* pItems = Items();
        if (!pItems)
            return;
        item::IItemBagWindow* pOld = pItems->GetItemBagWindow();
        pItems->SetItemBagWindow(pWindow);
        // The bags keep the window they were attached to: a window that goes
        // leaves none behind.
        if (pWindow)
            return;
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
        return pItems ? pItems->GetItemInfo() : item::ItemInfoManager::Instance();
    }
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        Player* pPlayer = gClient ? gClient->GetMainPlayer() : nullptr;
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
        CtTableCenter* pTables = gClient ? gClient->GetTableCenter() : nullptr;
        BankTable* pTable = pTables ? pTables->GetBankTable() : nullptr;
        return pTable && pTable->GetEntry(BankTable::BANK_TRANSFER)
                   ? pTable->GetRowFloat(BankTable::BANK_TRANSFER)
                   : 0.0f;
    }
    void SetRewardUI(IRewardPanel* pPanel) override
    {
        if (reward::CtRewardSystem* pReward = Reward())
            pReward->SetRewardUI(pPanel);
    }
    const reward::RewardInfo* GetRewardInfo(int iRewardID) override
    {
        reward::CtRewardSystem* pReward = Reward();
        return pReward ? pReward->GetRewardInfo(iRewardID) : nullptr;
    }
    void OpenUrl(int iUrlID) override
    {
        CtTableCenter* pTables = gClient ? gClient->GetTableCenter() : nullptr;
        CtUrlTable* pUrls = pTables ? pTables->GetUrlTable() : nullptr;
        if (!pUrls || !pUrls->FindEntry(iUrlID))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtUIItemBag::OpenUrl() Warning!",
                      "the URL table has no row %d", iUrlID);
            return;
        }
        gClient->OpenUrlInShell(pUrls->GetUrl(iUrlID).GetBuffer());
    }
    BagMailTarget* GetMailTarget() override
    {
        CtUISystem* pUI = gClient ? dynamic_cast<CtUISystem*>(gClient->GetUISystem()) : nullptr;
        CtUIRoom* pRoom = pUI ? pUI->GetUIRoom() : nullptr;
        return pRoom ? dynamic_cast<CtUIMail*>(pRoom->GetPanel(CtUIRoom::MAIL)) : nullptr;
    }
    bool OpenMarket(bool bCombining) override
    {
        CtUISystem* pUI = gClient ? dynamic_cast<CtUISystem*>(gClient->GetUISystem()) : nullptr;
        CtUIRoom* pRoom = pUI ? pUI->GetUIRoom() : nullptr;
        CtUIMarket* pMarket = pRoom ? dynamic_cast<CtUIMarket*>(pRoom->GetPanel(CtUIRoom::MARKET)) : nullptr;
        if (!pMarket)
            return false;
        if (bCombining)
            pMarket->OpenCombining();
        else
            pMarket->OpenMarket();
        return true;
    }

private:
    static CtRegionStage* Stage()
    {
        if (!gClient || gClient->GetCurrentStageType() != STAGE_REGION)
            return nullptr;
        return dynamic_cast<CtRegionStage*>(gClient->GetStage());
    }
    static item::CtItemSystem* Items()
    {
        CtRegionStage* pStage = Stage();
        return pStage ? pStage->GetItemSystem() : nullptr;
    }
    static bank::CtBankSystem* Bank()
    {
        CtRegionStage* pStage = Stage();
        return pStage ? pStage->GetBankSystem() : nullptr;
    }
    static reward::CtRewardSystem* Reward()
    {
        CtRegionStage* pStage = Stage();
        return pStage ? dynamic_cast<reward::CtRewardSystem*>(pStage->GetRewardSystem()) : nullptr;
    }
};
} // namespace

std::unique_ptr<RoomPanelHost> MakeClientRoomPanelHost()
{
    return std::unique_ptr<RoomPanelHost>(new ClientRoomPanelHost());
}

void InstallRoomItemPanels(CtUISystem& kUI)
{
    kUI.SetRoomPanelMaker(CtUIRoom::ITEM_BAG,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          { return new CtUIItemBag(pOwner, MakeClientRoomPanelHost()); });
    kUI.SetRoomPanelMaker(CtUIRoom::REWARD,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          { return new CtUIReward(pOwner, MakeClientRoomPanelHost()); });
    kUI.SetRoomPanelMaker(CtUIRoom::BANK,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          { return new CtUIBank(pOwner, MakeClientRoomPanelHost()); });
}
} // namespace Nx
