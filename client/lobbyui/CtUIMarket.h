// The room's market window: five main-category tabs and eight sub-tabs laid
// out from the category table, a grid of three by three goods cells with
// paging, the player's two balances, a recharge button and a button that
// opens the bag. A goods picture's tooltip shows the goods description; a
// buy button opens the settle-up dialog (a count of 1 to 99 against the
// balance of the goods' currency) or, for goods paid with items, the
// combine dialog (the items it costs against those held). The window keeps
// only the ids it shows: the records are the market system's, and money and
// items change only through the server's updates after a purchase.
#pragma once

#include "features/MarketPanels.h"
#include "lobbyui/CtUIRoom.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class CtUIMarketDescPannel;
class ITexture;
class MarketPanelHost;
class UIArea;
class UIButton;
class UIFrame;
class UIInput;
class UILabel;
class UIPicture;
class UITextArea;
class UIWindow;

class CtUIMarket : public CtUIRoomPanel, public IMarketWindow
{
public:
    enum
    {
        MAX_MAIN_CATEGORY_SHOW_NUM = 5,
        MAX_SUB_CATEGORY_SHOW_NUM = 8,
        CELL_ROWS = 3,
        CELL_COLUMNS = 3,
        CELL_COUNT = CELL_ROWS * CELL_COLUMNS,
        COST_ROWS = 4,
        MIN_BUY_COUNT = 1,
        MAX_BUY_COUNT = 99,
        // The combining tab the bag's combining button opens.
        COMBINING_MAIN_TAB = 3,
        // Pay types of the goods table.
        PAY_MONEY = 0,
        PAY_ITEMS = 2,
        // Texts of the client's text table.
        TEXT_MONEY = 2,
        TEXT_GAME_MONEY = 3,
        TEXT_PAGE = 10103,
        TEXT_PRICE = 10106,
        TEXT_SHORTFALL = 10107,
        TEXT_BOUGHT = 10116,
        TEXT_SOLD_OUT = 10124,
        TEXT_IN_POCKET = 10204,
        TEXT_REMAINDER = 10206,
        TEXT_BUY = 10207,
        TEXT_BAD_COUNT_TEXT = 10209,
        TEXT_COUNT_RANGE = 10210,
        TEXT_TOO_LITTLE = 10211,
        TEXT_BUYING = 10212,
        TEXT_COMBINE = 10213,
        // The recharge page of the URL table.
        URL_RECHARGE = 1,
    };

    // Where the icons come from: a path ("ui/icon/<name>") to a texture, or
    // null when the image cannot be had.
    typedef std::function<ITexture*(const std::string& sPath)> TextureSource;

    // The icons come from the UI system's graphics.
    CtUIMarket(CtUISystem* pOwner, std::unique_ptr<MarketPanelHost> pHost);
    CtUIMarket(CtUISystem* pOwner, std::unique_ptr<MarketPanelHost> pHost, TextureSource fnTextures);
    ~CtUIMarket() override;
    CtUIMarket(const CtUIMarket&) = delete;
    CtUIMarket& operator=(const CtUIMarket&) = delete;

    // Attaches to the market system, loads "market" and builds the tabs,
    // the cells and the two dialogs; false (not logged) at the first
    // missing widget or failed step.
    bool Initialize() override;

    // Shown: the balances read again, tab 0 / 0 on page 1, in front.
    void ShowWindow(bool bShow);
    void OpenMarket() { ShowWindow(true); }
    // The combining tab on page 1 with the balances read again, in front.
    void OpenCombining();
    // "Gold_Money" and "Remain_Money" from the main player; nothing without one.
    void RefreshMoney();

    // IMarketWindow
    bool SelectTab(int iMainTab, int iSubTab,
                   const market::CtCategoryInfoManager::CategoryMap& kMap) override;
    int GetSubTabCategory(int iSlot) const override { return Lookup(m_kSubTabs, iSlot); }
    int GetMainTabCategory(int iSlot) const override { return Lookup(m_kMainTabs, iSlot); }
    bool ShowGoods(int iCategoryID, int iPage, int iTotalPages,
                   const std::vector<market::CtGoodsInfo*>& kGoods) override;
    void ShowBuyResult(int iResult, uint32_t uGoodsID, const market::CtGoodsInfo* pGoods,
                       uint32_t uCount) override;

    int GetCellGoods(int iCell) const { return Lookup(m_kCells, iCell); }
    // The price text: "2万5000", "2万", "9999".
    static std::string PriceText(int iPrice);

    // The purchase dialogs.
    bool ShowSettleUp(const market::CtGoodsInfo* pGoods);
    void ShowSettleUpWindow(bool bShow);
    bool ShowCombine(const market::CtGoodsInfo* pGoods);
    // The count from "Buy_Num" clamped to 0..99, with the total and the
    // remainder; false when the text is not a number.
    bool ChangeBuyNum();
    void BuyGoods(int iGoodsID, int iCount);

    CtUIMarketDescPannel* GetDescPanel() const { return m_pDescPanel.get(); }
    UIWindow* GetWindow() const { return m_pWindow; }
    UIButton* GetMainTab(int i) const
    {
        return i >= 0 && i < MAX_MAIN_CATEGORY_SHOW_NUM ? m_apMainTabs[i] : nullptr;
    }
    UIButton* GetSubTab(int i) const
    {
        return i >= 0 && i < MAX_SUB_CATEGORY_SHOW_NUM ? m_apSubTabs[i] : nullptr;
    }
    UIFrame* GetCell(int i) const { return i >= 0 && i < CELL_COUNT ? m_apCells[i] : nullptr; }
    UIButton* GetPrePage() const { return m_pPrePage; }
    UIButton* GetNextPage() const { return m_pNextPage; }
    UILabel* GetPageLabel() const { return m_pPageLabel; }
    UIButton* GetRecharge() const { return m_pRecharge; }
    UIButton* GetBagButton() const { return m_pBagButton; }
    UIButton* GetCloseButton() const { return m_pCloseButton; }
    int GetCurrentPage() const { return m_iCurrentPage; }
    int GetTotalPages() const { return m_iTotalPages; }
    int GetShownCategory() const { return m_iShownCategory; }
    int GetSelectedMainTab() const { return m_iMainSlot; }
    int GetSelectedSubTab() const { return m_iSubSlot; }
    int GetDialogGoods() const { return m_iDialogGoods; }

    UIFrame* GetSettleUpFrame() const { return m_pSettleFrame; }
    UIWindow* GetSettleUpWindow() const { return m_pSettleWindow; }
    UIInput* GetBuyNumInput() const { return m_pBuyNum; }
    UIButton* GetConfirmButton() const { return m_pConfirm; }
    UIButton* GetCancelButton() const { return m_pCancel; }
    UIButton* GetAddButton() const { return m_pAdd; }
    UIButton* GetReduceButton() const { return m_pReduce; }
    UIPicture* GetSettleImage() const { return m_pSettleImage; }
    UIFrame* GetCombineFrame() const { return m_pCombineFrame; }
    UIWindow* GetCombineWindow() const { return m_pCombineWindow; }
    UIButton* GetCombineButton() const { return m_pCombine; }
    UIButton* GetCombineCloseButton() const { return m_pCombineClose; }

private:
    struct CostRow
    {
        UIPicture* pImage = nullptr;
        UILabel* pName = nullptr;
        UILabel* pCount = nullptr;
    };

    static int Lookup(const std::map<int, int>& kMap, int iKey);
    bool BuildTabs(bool bMain);
    // Makes the goods cells from the template "Show_Cell", places and binds them.
    bool BuildCells();
    // The combining dialog's numbered cost rows; false when one lacks a part.
    bool BindCostRows();
    bool FillMainTabs(const market::CtCategoryInfoManager::CategoryMap& kMap);
    bool FillSubTabs(int iParentID, const market::CtCategoryInfoManager::CategoryMap& kMap);
    // False when the category's slot is outside the tabs (logged).
    bool SetTab(bool bMain, const market::CtCategoryInfo& kCategory);
    void MarkTabs();
    bool FillCell(int iCell, const market::CtGoodsInfo& kGoods);
    bool UpdatePageInfo(int iPage, int iTotal);
    // The cell of a widget in a cell ("Show_Cell_<row>_<column>"); -1 when
    // its parent's name does not read.
    static int CellOf(UIArea* pInCell);
    ITexture* IconTexture(const std::string& sIcon) const;
    std::string Text(int iTextID) const;
    std::string Format(int iTextID, const std::vector<std::string>& kArgs) const;
    void ShowNotice(int iTextID);
    // The balance and the currency's name of the pay type; false without a
    // main player.
    bool Balance(int iPayType, int32_t& iBalance) const;
    int UnitPrice(const market::CtGoodsInfo& kGoods) const;
    void ShowRemainder(int32_t iBalance, int64_t iTotal);
    void FillDestination(const market::CtGoodsInfo& kGoods, UILabel* pName, UITextArea* pInfo);
    void CloseDialogOnFault(const char* pcWhat);

    bool OnClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnRecharge(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnMyBag(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnMainTab(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSubTab(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnPrePage(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnNextPage(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnBuyButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnGoodsDescTooltip(UIArea* pArea, bool bOver);
    bool OnBuyNumChar(UIArea* pArea, uint16_t uChar);
    bool OnBuyNumKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnBtnAddBuyNum(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnBtnReduceBuyNum(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnConfirm(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSettleUpClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCombine(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCombineClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);

    CtUISystem* m_pOwner;
    std::unique_ptr<MarketPanelHost> m_pHost;
    TextureSource m_fnTextures;
    bool m_bAttached = false;
    int m_iMainSlot = -1;
    int m_iSubSlot = -1;
    int m_iShownCategory = -1;
    int m_iCurrentPage = 1;
    int m_iTotalPages = 0;
    int m_iDialogGoods = -1;
    std::map<int, int> m_kMainTabs;
    std::map<int, int> m_kSubTabs;
    std::map<int, int> m_kCells;

    UIWindow* m_pWindow = nullptr;
    UIButton* m_pCloseButton = nullptr;
    UIButton* m_pRecharge = nullptr;
    UIButton* m_pBagButton = nullptr;
    UIButton* m_apMainTabs[MAX_MAIN_CATEGORY_SHOW_NUM] = {};
    UIButton* m_apSubTabs[MAX_SUB_CATEGORY_SHOW_NUM] = {};
    UIFrame* m_apCells[CELL_COUNT] = {};
    UILabel* m_pPageLabel = nullptr;
    UIButton* m_pPrePage = nullptr;
    UIButton* m_pNextPage = nullptr;
    UILabel* m_pGameMoney = nullptr;
    UILabel* m_pMoney = nullptr;

    UIFrame* m_pSettleFrame = nullptr;
    UIWindow* m_pSettleWindow = nullptr;
    UIInput* m_pBuyNum = nullptr;
    UILabel* m_pSettleTitle = nullptr;
    UILabel* m_pPriceExplain = nullptr;
    UILabel* m_pInPocket = nullptr;
    UILabel* m_pTotalPrice = nullptr;
    UILabel* m_pRemainder = nullptr;
    Vector3f m_kRemainderColour{1, 1, 1};
    UILabel* m_pInPocketTitle = nullptr;
    UILabel* m_pTotalPriceTitle = nullptr;
    UILabel* m_pRemainderTitle = nullptr;
    UIPicture* m_pSettleImage = nullptr;
    UIButton* m_pAdd = nullptr;
    UIButton* m_pReduce = nullptr;
    UIButton* m_pSettleClose = nullptr;
    UIButton* m_pConfirm = nullptr;
    UIButton* m_pCancel = nullptr;
    UILabel* m_pSettleDestName = nullptr;
    UITextArea* m_pSettleDestInfo = nullptr;

    std::unique_ptr<CtUIMarketDescPannel> m_pDescPanel;

    UIFrame* m_pCombineFrame = nullptr;
    UIWindow* m_pCombineWindow = nullptr;
    UIButton* m_pCombineClose = nullptr;
    UIButton* m_pCombine = nullptr;
    CostRow m_aCostRows[COST_ROWS];
    UIPicture* m_pDestImage = nullptr;
    UILabel* m_pDestName = nullptr;
    UILabel* m_pDestInfoName = nullptr;
    UITextArea* m_pDestInfo = nullptr;
};
} // namespace Nx
