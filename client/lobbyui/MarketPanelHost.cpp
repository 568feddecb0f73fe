#include "lobbyui/MarketPanelHost.h"

#include "features/CtItemSystem.h"
#include "features/CtMarketSystem.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/RoomPanelHost.h"
#include "player/Player.h"
#include "stages/CtClient.h"
#include "stages/CtRegionStage.h"

namespace Nx
{
namespace
{
class ClientMarketPanelHost : public MarketPanelHost
{
public:
    bool AttachMarket(IMarketWindow* pWindow) override
    {
        market::CtMarketSystem* pMarket = Market();
        if (!pMarket)
            return false;
        pMarket->SetMarketUI(pWindow);
        return !pWindow || pMarket->InitMarket();
    }
    void OnGoodsListInitOK() override
    {
        if (market::CtMarketSystem* pMarket = Market())
            pMarket->OnGoodsListInitOK();
    }
    void OnSelectCategory(int iMainTab, int iSubTab, int iPage) override
    {
        if (market::CtMarketSystem* pMarket = Market())
            pMarket->OnSelectCategory(iMainTab, iSubTab, iPage);
    }
    void ShowGoods(int iCategoryID, int iPage) override
    {
        if (market::CtMarketSystem* pMarket = Market())
            pMarket->ShowGoods(iCategoryID, iPage);
    }
    bool BuyGoods(int iGoodsID, int iCount) override
    {
        market::CtMarketSystem* pMarket = Market();
        return pMarket && pMarket->BuyGoods(iGoodsID, iCount);
    }
    market::CtGoodsInfo* GetGoods(int iGoodsID) override
    {
        market::CtMarketSystem* pMarket = Market();
        return pMarket && iGoodsID >= 0 ? pMarket->GetGoods(iGoodsID) : nullptr;
    }
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        return m_pRoom->GetMainPlayerMoney(iMoney, iGameMoney);
    }
    bool IsMainPlayerVIP() override
    {
        Player* pPlayer = gClient ? gClient->GetMainPlayer() : nullptr;
        return pPlayer && pPlayer->IsVIP(1);
    }
    const item::ItemInfoManager& GetItemInfo() override { return m_pRoom->GetItemInfo(); }
    int GetItemCount(uint32_t uTID) override
    {
        CtRegionStage* pStage = Stage();
        item::CtItemSystem* pItems = pStage ? pStage->GetItemSystem() : nullptr;
        return pItems ? pItems->GetItemCount(uTID) : 0;
    }
    void OpenUrl(int iUrlID) override { m_pRoom->OpenUrl(iUrlID); }

private:
    static CtRegionStage* Stage()
    {
        if (!gClient || gClient->GetCurrentStageType() != STAGE_REGION)
            return nullptr;
        return dynamic_cast<CtRegionStage*>(gClient->GetStage());
    }
    static market::CtMarketSystem* Market()
    {
        CtRegionStage* pStage = Stage();
        return pStage ? dynamic_cast<market::CtMarketSystem*>(pStage->GetMarketSystem()) : nullptr;
    }

    // The answers the bag and the bank share.
    std::unique_ptr<RoomPanelHost> m_pRoom = MakeClientRoomPanelHost();
};
} // namespace

std::unique_ptr<MarketPanelHost> MakeClientMarketPanelHost()
{
    return std::unique_ptr<MarketPanelHost>(new ClientMarketPanelHost());
}

void InstallMarketPanels(CtUISystem& kUI)
{
    kUI.SetRoomPanelMaker(CtUIRoom::MARKET,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          { return new CtUIMarket(pOwner, MakeClientMarketPanelHost()); });
}
} // namespace Nx
