/*
 * Adapts the room's market and item systems to the interface the market window calls. Each call
 * locks the weak room reference afresh, so when there is no room or it has gone, requests send
 * nothing and answers are null, false or 0. Money, item information and URL opening go to a room
 * panel host made over the same UI system, so the market gives the same answers as the bag and
 * bank panels. InstallMarketPanels registers a maker that builds a CtUIMarket with a fresh host
 * each time the room's market panel is made.
 */
#include "lobbyui/MarketPanelHost.h"

#include "features/CtItemSystem.h"
#include "features/CtMarketSystem.h"
#include "features/RoomHost.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/RoomPanelHost.h"
#include "player/Player.h"

namespace Nx
{
namespace
{
class ClientMarketPanelHost : public MarketPanelHost
{
public:
    // The room is read from the owner once, here. A null owner leaves an empty weak pointer, so
    // every later lock fails and every call takes its no-room path.
    explicit ClientMarketPanelHost(CtUISystem* pOwner)
        : m_pRoom(pOwner ? pOwner->GetRoomHost() : std::weak_ptr<RoomHost>()),
          m_pShared(MakeClientRoomPanelHost(pOwner))
    {
    }

    bool AttachMarket(IMarketWindow* pWindow) override
    {
        market::CtMarketSystem* pMarket = Market();
        if (!pMarket)
            return false;
        pMarket->SetMarketUI(pWindow);
        // Detaching with a null window counts as success and reads no tables. Attaching a window
        // succeeds only when InitMarket does.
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
        // A negative id returns null without asking the market system.
        return pMarket && iGoodsID >= 0 ? pMarket->GetGoods(iGoodsID) : nullptr;
    }
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        return m_pShared->GetMainPlayerMoney(iMoney, iGameMoney);
    }
    bool IsMainPlayerVIP() override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        Player* pPlayer = pRoom ? pRoom->GetMainPlayer() : nullptr;
        return pPlayer && pPlayer->IsVIP(1);
    }
    const item::ItemInfoManager& GetItemInfo() override { return m_pShared->GetItemInfo(); }
    int GetItemCount(uint32_t uTID) override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        item::CtItemSystem* pItems = pRoom ? pRoom->GetItemSystem() : nullptr;
        // No room or no item system reads as the player holding none of the type.
        return pItems ? pItems->GetItemCount(uTID) : 0;
    }
    void OpenUrl(int iUrlID) override { m_pShared->OpenUrl(iUrlID); }

private:
    // Looked up on every call rather than stored, so each answer follows the room's current state.
    market::CtMarketSystem* Market() const
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        return pRoom ? pRoom->GetMarketSystem() : nullptr;
    }

    std::weak_ptr<RoomHost> m_pRoom;
    // The answers the bag and the bank share.
    std::unique_ptr<RoomPanelHost> m_pShared;
};
} // namespace

std::unique_ptr<MarketPanelHost> MakeClientMarketPanelHost(CtUISystem* pOwner)
{
    return std::make_unique<ClientMarketPanelHost>(pOwner);
}

void InstallMarketPanels(CtUISystem& kUI)
{
    // The maker runs each time the room's market panel is created. Each panel gets its own host
    // over the owner it is handed.
    kUI.SetRoomPanelMaker(CtUIRoom::MARKET,
                          [](CtUISystem* pOwner) {
                              return std::make_unique<CtUIMarket>(pOwner, MakeClientMarketPanelHost(pOwner));
                          });
}
} // namespace Nx
