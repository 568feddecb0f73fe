// The market in the room: the category and goods tables, the server's list
// of goods on sale, purchases sent to the region server and their results
// handed to the market window. Prices, counts and deliveries are the
// server's decision; the window's checks only spare a round trip.
#pragma once

#include "base/RoomSystems.h"
#include "features/GoodsListMemo.h"
#include "features/MarketMsg.h"
#include "features/RoomPanels.h"
#include "tables/MarketTables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class IMarketWindow;
class Player;

namespace market
{
class CtMarketSystem : public MarketSystem, public RoomPanelsUser
{
public:
    // The tables are read from the folder; empty: the settings' table folder.
    // The memo is the login's (null: the system keeps one of its own).
    explicit CtMarketSystem(std::string sTableFolder = std::string(),
                            std::shared_ptr<GoodsListMemo> pMemo = nullptr);
    ~CtMarketSystem() override;

    bool RegisterFactoryEntries() override;

    // Reads the goods and the categories; a table that does not load leaves
    // its manager empty (logged) and the market goes on. The login's goods
    // list, when one came, is applied again; without one the community is
    // asked for it once a login (it may have come before a room could take
    // it).
    bool InitMarket();
    // The market window; null lets the window steps be skipped.
    void SetMarketUI(IMarketWindow* pWindow) { m_pWindow = pWindow; }

    void OnGoodsListInitOK();
    // Selects the tabs (a negative sub-tab is sub-tab 0) and shows the page
    // of the sub-tab's category, else the main tab's.
    void OnSelectCategory(int iMainTab, int iSubTab, int iPage);
    // A page below 1 is page 1, one beyond the shelf its last page; an
    // empty shelf shows page 0 of 0.
    void ShowGoods(int iCategoryID, int iPage);
    // The count goes on the wire in 8 bits; the window keeps it in 1..99.
    bool BuyGoods(int iGoodsID, int iCount);
    bool RequestGoodsList();

    CtGoodsInfo* GetGoods(int iGoodsID) const;
    Player* GetMainPlayer() const;
    CtGoodsInfoManager& GetGoodsManager() { return m_kGoods; }
    CtCategoryInfoManager& GetCategoryManager() { return m_kCategories; }

protected:
    void RegisterMsgFunctions() override;
    void OnRecvGoodsList(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvBuyResult(TDsMsg* pMsg, TDsStub* pStub);

private:
    // The attached window, else the room panels'; null without either.
    IMarketWindow* Window() const;
    // The list's on-sale state and flags over the goods read (every goods
    // it leaves out is off sale); unknown ids are logged.
    void ApplyGoodsList(const std::vector<GoodsListEntry>& kEntries);
    void SelectTab(int iMainTab, int iSubTab, const char* pcTitle);
    std::string TableFolder() const;

    std::string m_sTableFolder;
    std::shared_ptr<GoodsListMemo> m_pMemo;
    // The tables have been read: a goods list before that waits in the memo.
    bool m_bTablesRead = false;
    IMarketWindow* m_pWindow = nullptr;
    CtCategoryInfoManager m_kCategories;
    CtGoodsInfoManager m_kGoods{&m_kCategories};
};
} // namespace market
} // namespace Nx
