/*
 * Runs the room's market. InitMarket reads the category and goods tables, then applies the goods
 * list the login's memo holds, or asks the community server for one. Tab and page choices go to
 * the market window, purchases go to the region server, and buy results come back to that window.
 * Goods lists always go into the memo first, but are only applied once the tables have been read,
 * so a list that comes before the tables waits in the memo for InitMarket.
 */
#include "features/CtMarketSystem.h"

#include "base/ClientUI.h"
#include "base/Settings.h"
#include "features/MarketPanels.h"

#include "Utility/TUtReport.h"

#include <algorithm>

namespace Nx
{
namespace market
{
CtMarketSystem::CtMarketSystem(std::string sTableFolder, std::shared_ptr<GoodsListMemo> pMemo)
    : m_sTableFolder(std::move(sTableFolder)),
      m_pMemo(pMemo ? std::move(pMemo) : std::make_shared<GoodsListMemo>())
{
}

CtMarketSystem::~CtMarketSystem() = default;

bool CtMarketSystem::RegisterFactoryEntries()
{
    return InsertFeatureEntry<MARKETMSG_GOODS_LIST>() && InsertFeatureEntry<MARKETMSG_BUYRESULT>();
}

void CtMarketSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_MARKETMSG_GOODS_LIST, OnRecvGoodsList);
    NX_MSG_FUN(ID_OF_MARKETMSG_BUYRESULT, OnRecvBuyResult);
}

std::string CtMarketSystem::TableFolder() const
{
    // An empty folder defers to the settings' table path each time it is asked, not once at
    // construction.
    return m_sTableFolder.empty() ? Pathes::Instance().table : m_sTableFolder;
}

bool CtMarketSystem::InitMarket()
{
    const std::string sFolder = TableFolder();
    // The category manager gets the folder before anything is loaded, so the categories load from
    // the same folder as the goods.
    m_kCategories.SetTableFolder(sFolder);
    m_kGoods.LoadAllGoods(sFolder.c_str());
    m_kCategories.LoadAllCategories();
    // Set before the memo is applied, so a goods list arriving from here on is applied as soon as
    // it comes.
    m_bTablesRead = true;
    // The tables' own on-sale column and flags hold only until the server's
    // list: the list of this login stays in force in every room.
    if (m_pMemo->Has())
        ApplyGoodsList(m_pMemo->Entries());
    else if (!m_pMemo->Asked() && RequestGoodsList())
        m_pMemo->SetAsked();
    return true;
}

IMarketWindow* CtMarketSystem::Window() const
{
    if (m_pWindow)
        return m_pWindow;
    RoomPanels* pPanels = GetRoomPanels();
    return pPanels ? pPanels->GetUIMarket() : nullptr;
}

void CtMarketSystem::SelectTab(int iMainTab, int iSubTab, const char* pcTitle)
{
    IMarketWindow* pWindow = Window();
    // Without a window the tab step is skipped silently; only a window that rejects the category
    // map is logged.
    if (pWindow && !pWindow->SelectTab(iMainTab, iSubTab, m_kCategories.GetCategoryMap()))
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "Init Categories failed");
}

void CtMarketSystem::OnGoodsListInitOK()
{
    SelectTab(0, 0, "CtMarketSystem::OnGoodsListInitOK Error");
}

void CtMarketSystem::OnSelectCategory(int iMainTab, int iSubTab, int iPage)
{
    const int iSub = std::max(iSubTab, 0);
    IMarketWindow* pWindow = Window();
    if (!pWindow)
        return;
    SelectTab(iMainTab, iSub, "CtMarketSystem::OnSelectCategory Error");
    // A sub-tab with no category (-1) falls back to the main tab's category.
    int iCategory = pWindow->GetSubTabCategory(iSub);
    if (iCategory == -1)
        iCategory = pWindow->GetMainTabCategory(iMainTab);
    ShowGoods(iCategory, iPage);
}

void CtMarketSystem::ShowGoods(int iCategoryID, int iPage)
{
    // Pages below 1 are asked for as page 1; for example, page 0 or -3 both fetch page 1.
    int iShown = std::max(iPage, 1);
    int iTotalPages = 0;
    std::vector<CtGoodsInfo*> kGoods = m_kGoods.GetLocalShelfGoodsList(iCategoryID, iShown, iTotalPages);
    // A page beyond the shelf (it shrank with a goods list, or the page
    // asked for was wrong) shows the last one; an empty shelf is page 0.
    if (iTotalPages <= 0)
        iShown = 0;
    else if (iShown > iTotalPages)
    {
        iShown = iTotalPages;
        // Asked again so the goods match the clamped page; for example, page 5 of a 3-page shelf
        // fetches page 3.
        kGoods = m_kGoods.GetLocalShelfGoodsList(iCategoryID, iShown, iTotalPages);
    }
    if (IMarketWindow* pWindow = Window())
        pWindow->ShowGoods(iCategoryID, iShown, iTotalPages, kGoods);
}

bool CtMarketSystem::BuyGoods(int iGoodsID, int iCount)
{
    MARKETMSG_BUY msg;
    msg.m_uGoodsID = uint32_t(iGoodsID);
    // The count is cut to 8 bits, so 300 would go out as 44.
    msg.m_ucCount = uint8_t(iCount);
    return SendToRegion(msg);
}

bool CtMarketSystem::RequestGoodsList()
{
    MARKETMSG_REQUEST_GOODS_LIST msg;
    return SendToCommunity(msg);
}

CtGoodsInfo* CtMarketSystem::GetGoods(int iGoodsID) const
{
    return m_kGoods.GetGoods(uint32_t(iGoodsID));
}

Player* CtMarketSystem::GetMainPlayer() const
{
    FeatureHost* pHost = GetFeatureHost();
    return pHost ? pHost->GetMainPlayer() : nullptr;
}

void CtMarketSystem::OnRecvGoodsList(TDsMsg* pMsg, TDsStub* pStub)
{
    (void)pStub;
    const MARKETMSG_GOODS_LIST& msg = static_cast<const MARKETMSG_GOODS_LIST&>(*pMsg);
    // The memo keeps the list before the tables-read check, so later rooms and a pending
    // InitMarket can still apply it.
    m_pMemo->Keep(msg.m_kEntries);
    // Before the room's window read the tables the list waits: InitMarket
    // applies it.
    if (!m_bTablesRead)
        return;
    ApplyGoodsList(msg.m_kEntries);
    OnGoodsListInitOK();
}

void CtMarketSystem::ApplyGoodsList(const std::vector<GoodsListEntry>& kEntries)
{
    // Every goods read is first set off sale, so goods the list leaves out lose a sale state from
    // the tables or an earlier list.
    for (const auto& kv : m_kGoods.Goods())
        kv.second->SetOnSale(false);
    for (const GoodsListEntry& e : kEntries)
    {
        CtGoodsInfo* p = m_kGoods.GetGoods(e.m_uGoodsID);
        if (!p)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtMarketSystem::OnRecvGoodsList Error !",
                      "the goods<%d> did not existed", int(e.m_uGoodsID));
            continue;
        }
        p->SetOnSale(true);
        p->SetRecommendFlags(int32_t(e.m_uFlags));
    }
}

void CtMarketSystem::OnRecvBuyResult(TDsMsg* pMsg, TDsStub* pStub)
{
    (void)pStub;
    const MARKETMSG_BUYRESULT& msg = static_cast<const MARKETMSG_BUYRESULT&>(*pMsg);
    if (IMarketWindow* pWindow = Window())
        pWindow->ShowBuyResult(msg.m_ucResult, msg.m_uGoodsID, m_kGoods.GetGoods(msg.m_uGoodsID),
                               msg.m_uCount);
}
} // namespace market
} // namespace Nx
