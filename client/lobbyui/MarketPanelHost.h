// What the market window reaches of the room: the region stage's market
// system (its tables, tab and page selection and purchases), the main
// player's balances and VIP state, the items the player holds with their
// information, and the client's URL rows. The client's host answers from the
// room the region stage handed the UI system (without it, or once it has
// gone, nothing is sent and every answer is null, false or 0); tests give
// their own.
#pragma once

#include <cstdint>
#include <memory>

namespace Nx
{
class CtUISystem;
class IMarketWindow;

namespace item
{
class ItemInfoManager;
}

namespace market
{
class CtGoodsInfo;
}

class MarketPanelHost
{
public:
    virtual ~MarketPanelHost() = default;

    // Attaches the window to the market system and has the system read its
    // tables (null detaches and reads nothing); false when the room has no
    // market system.
    virtual bool AttachMarket(IMarketWindow* pWindow) = 0;
    // The market system's selections: tabs 0 and 0 after a goods list, a
    // tab pair with a page, and a page of one category.
    virtual void OnGoodsListInitOK() = 0;
    virtual void OnSelectCategory(int iMainTab, int iSubTab, int iPage) = 0;
    virtual void ShowGoods(int iCategoryID, int iPage) = 0;
    // Sends the purchase; false when nothing was sent.
    virtual bool BuyGoods(int iGoodsID, int iCount) = 0;
    // The market's record of a goods; null for an unknown id.
    virtual market::CtGoodsInfo* GetGoods(int iGoodsID) = 0;

    // The main player's money and game money; false (both 0) without one.
    virtual bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) = 0;
    // Whether the main player pays VIP prices; false without one.
    virtual bool IsMainPlayerVIP() = 0;
    virtual const item::ItemInfoManager& GetItemInfo() = 0;
    // How many items of the type the player's package holds (0 for none).
    virtual int GetItemCount(uint32_t uTID) = 0;
    // The URL row's address handed to the user's browser (logged when it is
    // missing or refused).
    virtual void OpenUrl(int iUrlID) = 0;
};

// Over the room the UI system was handed with its room UI.
std::unique_ptr<MarketPanelHost> MakeClientMarketPanelHost(CtUISystem* pOwner);

// Gives the UI system the maker of the room's market window.
void InstallMarketPanels(CtUISystem& kUI);
} // namespace Nx
