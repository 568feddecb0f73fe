/*
 * Drives the room's market window and its two dialogs: a settle-up dialog that buys goods for
 * money, and a combining dialog that trades owned items for goods. The market system, reached
 * through the host, picks categories and pages and calls back into SetTab, SelectTab and
 * ShowGoods; the panel keeps only slot-to-id maps (main tabs, sub-tabs, cells) and the id of the
 * goods an open dialog is about. Initialize must run first: it attaches the panel to the host,
 * loads the layout, clones the tab and cell templates and binds the cost rows. Purchases go to the
 * host, and ShowBuyResult closes the wait that OnConfirm starts.
 */
#include "lobbyui/CtUIMarket.h"

#include "base/Settings.h"
#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUIMarketDescPannel.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/MarketPanelHost.h"
#include "lobbyui/PanelKeys.h"
#include "lobbyui/PanelLayout.h"
#include "lobbyui/UIKinds.h"
#include "lobbyui/UITextFormat.h"
#include "tables/ItemInfo.h"
#include "tables/MarketTables.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "render/NxIGraphics.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Nx
{
namespace
{
// Used both to build cell names and to parse them back (CellOf, OnGoodsDescTooltip), so both uses
// stay in step; "Show_Cell_1_2" is row 1, column 2.
const char* const kCellNameFormat = "Show_Cell_%d_%d";
// Like the cell format, these two name the tabs in BuildTabs and are parsed back by OnMainTab and
// OnSubTab to find the clicked slot.
const char* const kMainTabFormat = "Main_Category_%d";
const char* const kSubTabFormat = "Sub_Category_%d";
// The title of every notice box ShowNotice raises.
const char* const kMarketBoxTitle = "  提示";
// Pieces of a cell's sell info, of a received item's description.
const size_t kSellInfoPieces = 4;
// Passed to FillText as the piece count for the destination goods' description, in both dialogs.
const size_t kDescriptionPieces = 20;
// Pixels kept clear at the screen's right and bottom edges by the tooltip.
const float kScreenEdge = 10;

// A release over the widget of a key other than the right button.
bool IsRelease(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Needs a point inside the widget's own region, so a release without a position, or one that
    // ends after the pointer has left the widget, does nothing.
    return !bPressed && uKey != KEY_MOUSE_RIGHT && pPoint && pArea && pArea->mRegion.Contains(*pPoint);
}

// A press over the widget of a key other than the right button.
bool IsPress(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Used by the add and reduce buttons, which act on the press and not on the release.
    return bPressed && uKey != KEY_MOUSE_RIGHT && pPoint && pArea && pArea->mRegion.Contains(*pPoint);
}

// A whole decimal number with an optional '-' (saturating far beyond any
// count or price); false for anything else, the empty text included.
bool ReadInteger(const std::string& sText, long long& iOut)
{
    // A leading '-' is skipped for the digit check; a '+', blanks or any other sign make the text
    // fail.
    size_t i = sText.size() > 0 && sText[0] == '-' ? 1 : 0;
    // Both "" and a lone "-" have no digits and read as no number.
    if (i == sText.size())
        return false;
    // Every remaining character must be a digit: "12" and "-3" pass, "1a" and "1.5" fail.
    for (size_t j = i; j < sText.size(); ++j)
        if (sText[j] < '0' || sText[j] > '9')
            return false;
    // errno is cleared before strtoll, which clamps a value beyond the 64-bit range to its limit
    // rather than wrapping.
    errno = 0;
    iOut = std::strtoll(sText.c_str(), nullptr, 10);
    // Only text that passed the digit check gets here, so the result is always true.
    return true;
}

// A number as printf's "%d" of the value (64 bits: totals do not wrap).
std::string Number(long long iValue)
{
    // Takes 64 bits so that a count times a price, or a balance minus a total, is printed whole.
    return std::to_string(iValue);
}

// Shown or hidden, and taking pointer events only while shown.
void ShowArea(UIArea* pArea, bool bShow)
{
    if (!pArea)
        return;
    // The alpha changes at once (no fade), and the widget also stops taking pointer events, so a
    // hidden widget cannot be clicked.
    pArea->SetAlpha(bShow ? 1.0f : 0.0f, 0);
    pArea->SetReceivesEvents(bShow);
}

// A disabled button is also taken out of pointer events, not just drawn as disabled.
void Enable(UIButton* pButton, bool bOn)
{
    if (!pButton)
        return;
    pButton->SetEnabled(bOn);
    pButton->SetReceivesEvents(bOn);
}

void SetLabel(UILabel* pLabel, const std::string& sText)
{
    // A missing label is passed over silently, as the optional labels in the dialogs may be.
    if (pLabel)
        pLabel->SetText(String(sText.c_str()));
}

// The text areas' paragraphs: dark like the labels beside them, as they sit on
// the window's light ground; in the font given (the area's own when null).
void FillText(UITextArea* pArea, const std::string& sText, size_t uPieces, IFont* pFont = nullptr)
{
    if (!pArea)
        return;
    // Cleared first, so paragraphs of the goods shown before never stay under the new text.
    pArea->Clear();
    for (const std::string& sPiece : CtUIItemDescPannel::SplitParagraphs(sText, uPieces))
        pArea->AddParagraph(String(sPiece.c_str()), pFont ? pFont : pArea->GetFont(),
                            Vector3f(0.1f, 0.1f, 0.1f), false);
}

// The text id of a purchase's result code.
int ResultText(int iResult)
{
    // Indexed directly by result code; entries 0 and 1 are never read, as those codes are handled
    // in ShowBuyResult before this is reached.
    static const int s_aiTexts[] = {0,     0,     10109, 10110, 10108, 10125, 10111,
                                    10109, 10112, 10113, 10114, 10115, 20091};
    // Any code outside 2..12 (negative, 0, 1 or above 12) gets the same text id as code 2.
    return iResult >= 2 && iResult <= 12 ? s_aiTexts[iResult] : 10109;
}
} // namespace

// The default texture source loads through the owner's graphics, giving null when there is no
// owner or no graphics.
CtUIMarket::CtUIMarket(CtUISystem* pOwner, std::unique_ptr<MarketPanelHost> pHost)
    : CtUIMarket(pOwner, std::move(pHost),
                 [pOwner](const std::string& sPath) -> ITexture*
                 {
                     IGraphics* pGraphics = pOwner ? pOwner->GetGraphics() : nullptr;
                     return pGraphics ? pGraphics->GetTexture(String(sPath.c_str()), true) : nullptr;
                 })
{
}

// Takes any texture source, so icons can come from somewhere other than the owner's graphics;
// IconTexture is its only user.
CtUIMarket::CtUIMarket(CtUISystem* pOwner, std::unique_ptr<MarketPanelHost> pHost, TextureSource fnTextures)
    : m_pOwner(pOwner), m_pHost(std::move(pHost)), m_fnTextures(std::move(fnTextures))
{
}

CtUIMarket::~CtUIMarket()
{
    // The market system must not call a window that is gone, nor the
    // widgets (which outlive the room UI) a panel that is gone.
    if (m_pHost && m_bAttached)
        m_pHost->AttachMarket(nullptr);
    // Clears the children of the three root areas (the market window and both dialog frames) so
    // none of their handlers can still reach this panel.
    for (UIArea* pArea : {static_cast<UIArea*>(m_pWindow), static_cast<UIArea*>(m_pSettleFrame),
                          static_cast<UIArea*>(m_pCombineFrame)})
        if (pArea)
            pArea->DeleteAllChildren();
    // Reset after the widgets are cleared, last of all.
    m_pDescPanel.reset();
}

// -1 for a key that is not in the map, otherwise the mapped value.
int CtUIMarket::Lookup(const std::map<int, int>& kMap, int iKey)
{
    auto it = kMap.find(iKey);
    return it == kMap.end() ? -1 : it->second;
}

std::string CtUIMarket::Text(int iTextID) const
{
    // Empty text when there is no owner.
    return m_pOwner ? std::string(m_pOwner->GetText(uint32_t(iTextID)).c_str()) : std::string();
}

std::string CtUIMarket::Format(int iTextID, const std::vector<std::string>& kArgs) const
{
    // The warning title and the text id go along so that a text that will not format can be
    // reported.
    return FormatUITextOrRaw(Text(iTextID), kArgs, "CtUIMarket Warning!", iTextID);
}

void CtUIMarket::ShowNotice(int iTextID)
{
    // Nothing is shown without an owner; the box always carries the market title.
    if (m_pOwner)
        m_pOwner->ShowMsgBox(MsgBoxRequest::Notice(Text(iTextID), kMarketBoxTitle));
}

ITexture* CtUIMarket::IconTexture(const std::string& sIcon) const
{
    // Icon names are relative to "ui/icon/"; null without a texture source or when the source has
    // no texture for it.
    return m_fnTextures ? m_fnTextures("ui/icon/" + sIcon) : nullptr;
}

bool CtUIMarket::Initialize()
{
    // Attaching comes first; after a refusal the panel stays detached and m_bAttached stays false,
    // so the destructor does not detach.
    if (!m_pOwner || !m_pHost || !m_pHost->AttachMarket(this))
        return false;
    // Set as soon as the host holds this panel, so that every later failure still detaches it in
    // the destructor.
    m_bAttached = true;
    // The layout must be loaded before BindLayout can find any of the widgets below.
    if (!m_pOwner->LoadLayout((::Pathes::Instance().ui + "market").c_str()))
        return false;
    m_pDescPanel.reset(new CtUIMarketDescPannel(m_pOwner));
    if (!m_pDescPanel->Initialize())
        return false;

    // Each row names a parent pointer (empty for a root window), the member to fill, the widget
    // name, whether it is required and an optional key handler; parents appear before their
    // children so their pointers are already set.
    typedef LayoutRow<CtUIMarket> Row;
    const Row aLayout[] = {
        {{}, &m_pWindow, "Market_Window", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pWindow, &m_pCloseButton, "Close_Button", WIDGET_REQUIRED, &CtUIMarket::OnClose},
        {&m_pWindow, &m_pRecharge, "Btn_Recharge", WIDGET_REQUIRED, &CtUIMarket::OnRecharge},
        {&m_pWindow, &m_pBagButton, "MyBag_Button", WIDGET_REQUIRED, &CtUIMarket::OnMyBag},
        {&m_pWindow, &m_pPrePage, "Pre_Page", WIDGET_REQUIRED, &CtUIMarket::OnPrePage},
        {&m_pWindow, &m_pNextPage, "Next_Page", WIDGET_REQUIRED, &CtUIMarket::OnNextPage},
        {&m_pWindow, &m_pPageLabel, "Local_Page_Msg", WIDGET_REQUIRED},
        {&m_pWindow, &m_pGameMoney, "Gold_Money", WIDGET_REQUIRED},
        {&m_pWindow, &m_pMoney, "Remain_Money", WIDGET_REQUIRED},
        // The settle-up dialog.
        {{}, &m_pSettleFrame, "Settle_Up_Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pSettleFrame, &m_pSettleWindow, "Settle_Up_Window", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pSettleWindow, &m_pSettleImage, "Goods_Img", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pSettleTitle, "Goods_Title", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pBuyNum, "Buy_Num", WIDGET_REQUIRED, &CtUIMarket::OnBuyNumKey},
        {&m_pSettleWindow, &m_pPriceExplain, "Price_Explain", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pInPocketTitle, "Money_In_Pocket_Title", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pInPocket, "Money_In_Pocket", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pTotalPriceTitle, "Total_Price_Title", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pTotalPrice, "Total_Price", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pRemainderTitle, "Remain_Money_Title", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pRemainder, "Remain_Money", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pSettleDestName, "DestGoods_Info_Name", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pSettleDestInfo, "DestGoods_Info", WIDGET_REQUIRED},
        {&m_pSettleWindow, &m_pAdd, "Btn_Add", WIDGET_REQUIRED, &CtUIMarket::OnBtnAddBuyNum},
        {&m_pSettleWindow, &m_pReduce, "Btn_Reduce", WIDGET_REQUIRED, &CtUIMarket::OnBtnReduceBuyNum},
        {&m_pSettleWindow, &m_pSettleClose, "Close_Button", WIDGET_REQUIRED, &CtUIMarket::OnSettleUpClose},
        {&m_pSettleWindow, &m_pCancel, "Btn_Cancel", WIDGET_REQUIRED, &CtUIMarket::OnSettleUpClose},
        {&m_pSettleWindow, &m_pConfirm, "Btn_Confirm", WIDGET_REQUIRED, &CtUIMarket::OnConfirm},
        // The combining dialog (its cost rows are numbered: BindCostRows).
        {{}, &m_pCombineFrame, "Combin_Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pCombineFrame, &m_pCombineWindow, "Market_Combin", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pCombineWindow, &m_pCombineClose, "Close_Button", WIDGET_REQUIRED, &CtUIMarket::OnCombineClose},
        {&m_pCombineWindow, &m_pCombine, "Btn_Combin", WIDGET_REQUIRED, &CtUIMarket::OnCombine},
        {&m_pCombineWindow, &m_pDestImage, "DestGoods_Img", WIDGET_REQUIRED},
        {&m_pCombineWindow, &m_pDestName, "DestGoods_Name", WIDGET_REQUIRED},
        {&m_pCombineWindow, &m_pDestInfoName, "DestGoods_Info_Name", WIDGET_REQUIRED},
        {&m_pCombineWindow, &m_pDestInfo, "DestGoods_Info", WIDGET_REQUIRED},
    };
    // Fails at the first required widget that is missing, and Initialize then returns false before
    // any tab or cell is built.
    if (!BindLayout(m_pOwner, this, aLayout, "CtUIMarket::Initialize() Error!"))
        return false;
    // The window starts hidden, and both dialogs with their frames are hidden and take no clicks.
    m_pWindow->Hide(0);
    for (UIArea* pArea : {static_cast<UIArea*>(m_pSettleFrame), static_cast<UIArea*>(m_pSettleWindow),
                          static_cast<UIArea*>(m_pCombineFrame), static_cast<UIArea*>(m_pCombineWindow)})
        ShowArea(pArea, false);
    // Kept before anything recolours the label, so ShowRemainder can go back to the layout's
    // colour after showing a shortfall in red.
    m_kRemainderColour = m_pRemainder->mColor;
    // Typed characters go through OnBuyNumChar, which inserts the digits itself.
    m_pBuyNum->mOnChar = fastdelegate::MakeDelegate(this, &CtUIMarket::OnBuyNumChar);

    // Main tabs, then sub-tabs, then the grid of cells are cloned from their templates; any
    // missing clone target fails the whole set-up.
    if (!BuildTabs(true) || !BuildTabs(false) || !BuildCells())
        return false;

    m_kMainTabs.clear();
    m_kSubTabs.clear();
    m_kCells.clear();
    m_iCurrentPage = 1;
    // A main slot of -1 makes the first SelectTab fill the main tabs; -1 as the shown category
    // means no shelf has been shown yet.
    m_iMainSlot = m_iSubSlot = m_iShownCategory = -1;
    // The cost rows are bound only after the dialogs have been found in the layout, as they are
    // looked up inside the combining window.
    if (!BindCostRows())
        return false;
    // Told only once every widget is in place, so its answer can fill tabs and cells at once.
    m_pHost->OnGoodsListInitOK();
    return true;
}

bool CtUIMarket::BuildTabs(bool bMain)
{
    // The template button lends its layout to every tab and is then hidden and made unclickable.
    UIButton* pTemplate = m_pOwner->FindButton(m_pWindow, bMain ? "Main_Category" : "Sub_Category");
    if (!pTemplate)
        return false;
    const int iCount = bMain ? MAX_MAIN_CATEGORY_SHOW_NUM : MAX_SUB_CATEGORY_SHOW_NUM;
    // One tab's width plus a gap (3 pixels for main tabs, 4 for sub-tabs): with a 60-pixel
    // template, main tab 2 is moved right by 126 pixels.
    const float fStep = pTemplate->mRegion.GetRelativeRight().mAbsolute -
                        pTemplate->mRegion.GetRelativeLeft().mAbsolute + (bMain ? 3.0f : 4.0f);
    UIButton** apTabs = bMain ? m_apMainTabs : m_apSubTabs;
    for (int i = 0; i < iCount; ++i)
    {
        char acName[32];
        snprintf(acName, sizeof acName, bMain ? kMainTabFormat : kSubTabFormat, i);
        // Each numbered tab must already exist in the window; the template only supplies its look.
        UIButton* pTab = GetChildOfKind<UIButton>(m_pWindow, acName);
        if (!pTab)
            return false;
        // The template is opaque only while it is copied, and it is made transparent again even
        // when the copy fails.
        pTemplate->SetAlpha(1, 0);
        const bool bCopied = CtUISystem::CopyUILayout(pTab, pTemplate);
        pTemplate->SetAlpha(0, 0);
        if (!bCopied)
            return false;
        pTab->mRegion.Adjust(fStep * float(i), 0, fStep * float(i), 0);
        // A placeholder caption; SetTab puts the category title on every tab it fills.
        snprintf(acName, sizeof acName, bMain ? "Main_%d" : "Sub_%d", i);
        pTab->SetText(String(acName));
        // Both kinds of tab share the key handlers, which parse the slot back out of the tab's
        // name.
        pTab->mOnKey =
            fastdelegate::MakeDelegate(this, bMain ? &CtUIMarket::OnMainTab : &CtUIMarket::OnSubTab);
        // Tabs start hidden; only SetTab shows one, when a category takes its slot.
        ShowArea(pTab, false);
        apTabs[i] = pTab;
    }
    pTemplate->SetAlpha(0, 0);
    pTemplate->SetReceivesEvents(false);
    return true;
}

bool CtUIMarket::BuildCells()
{
    // Like the tab template, this cell template is copied into every numbered cell and then
    // hidden.
    UIFrame* pTemplate = m_pOwner->FindFrame(m_pWindow, "Show_Cell");
    if (!pTemplate)
        return false;
    const UIRegion& t = pTemplate->mRegion;
    const float x0 = t.GetRelativeLeft().mAbsolute, y0 = t.GetRelativeTop().mAbsolute;
    // The template's own width and height, measured from its relative anchors, size every cell.
    const float w = t.GetRelativeRight().mAbsolute - x0, h = t.GetRelativeBottom().mAbsolute - y0;
    for (int i = 0; i < CELL_COUNT; ++i)
    {
        // Cells fill the grid row by row: cell i sits at row i / CELL_COLUMNS and column i %
        // CELL_COLUMNS.
        const int iRow = i / CELL_COLUMNS, iColumn = i % CELL_COLUMNS;
        char acName[32];
        snprintf(acName, sizeof acName, kCellNameFormat, iRow, iColumn);
        UIFrame* pCell = GetChildOfKind<UIFrame>(m_pWindow, acName);
        if (!pCell)
            return false;
        pTemplate->SetAlpha(1, 0);
        const bool bCopied = CtUISystem::CopyUILayout(pCell, pTemplate);
        pTemplate->SetAlpha(0, 0);
        if (!bCopied)
            return false;
        // Cells sit one pixel apart: with x0 = 10 and w = 100, column 2 starts at 101 * 2 + 10 =
        // 212.
        const float fLeft = (w + 1) * float(iColumn) + x0, fTop = (h + 1) * float(iRow) + y0;
        SetPixelAnchors(pCell, fLeft, fTop, fLeft + w, fTop + h);
        // Both buttons of a cell open the same dialog; only the picture also raises the
        // description tooltip.
        UIButton* pBuy = m_pOwner->FindButton(pCell, "Btn_Buy");
        UIButton* pPicture = m_pOwner->FindButton(pCell, "Btn_Goods_Img_Back");
        if (!pBuy || !pPicture)
            return false;
        ShowArea(pCell, false);
        // The cell itself swallows clicks, so a click between its buttons goes no further.
        pCell->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
        pBuy->mOnKey = fastdelegate::MakeDelegate(this, &CtUIMarket::OnBuyButton);
        pPicture->mOnKey = fastdelegate::MakeDelegate(this, &CtUIMarket::OnBuyButton);
        pPicture->mOnTooltip = fastdelegate::MakeDelegate(this, &CtUIMarket::OnGoodsDescTooltip);
        // Stored by the cell index that CellOf computes back from the cell's name.
        m_apCells[i] = pCell;
    }
    pTemplate->SetAlpha(0, 0);
    pTemplate->SetReceivesEvents(false);
    return true;
}

bool CtUIMarket::BindCostRows()
{
    for (int k = 0; k < COST_ROWS; ++k)
    {
        char acName[32];
        CostRow& r = m_aCostRows[k];
        snprintf(acName, sizeof acName, "Goods_Img%d", k + 1);
        r.pImage = m_pOwner->FindPicture(m_pCombineWindow, acName);
        snprintf(acName, sizeof acName, "Goods_Name%d", k + 1);
        r.pName = m_pOwner->FindLabel(m_pCombineWindow, acName);
        snprintf(acName, sizeof acName, "Goods_Num%d", k + 1);
        r.pCount = m_pOwner->FindLabel(m_pCombineWindow, acName);
        // Each row needs its picture and both labels, as ShowCombine writes to all three without
        // checking.
        if (!r.pImage || !r.pName || !r.pCount)
            return false;
    }
    return true;
}

void CtUIMarket::ShowWindow(bool bShow)
{
    if (!m_pWindow)
        return;
    // Hiding fades the window and leaves its contents as they are for the next showing.
    if (!bShow)
    {
        m_pWindow->Hide(CtUIPanel::FADE_SECONDS);
        return;
    }
    // Each showing reads the money again and asks for the first shelf: main slot 0, sub-slot 0,
    // page 1.
    RefreshMoney();
    m_pHost->OnSelectCategory(0, 0, 1);
    m_pOwner->BringToFront(m_pWindow);
    m_pWindow->Show(CtUIPanel::FADE_SECONDS);
}

void CtUIMarket::OpenCombining()
{
    if (!m_pWindow)
        return;
    // Made opaque at once, with no fade, and opened on the combining tab rather than the first
    // one.
    m_pWindow->SetAlpha(1, 0);
    RefreshMoney();
    m_pHost->OnSelectCategory(COMBINING_MAIN_TAB, 0, 1);
    m_pOwner->BringToFront(m_pWindow);
}

void CtUIMarket::RefreshMoney()
{
    int32_t iMoney = 0, iGameMoney = 0;
    // Without the player's money the labels keep whatever they last showed.
    if (!m_pHost || !m_pHost->GetMainPlayerMoney(iMoney, iGameMoney))
        return;
    SetLabel(m_pGameMoney, Number(iGameMoney));
    SetLabel(m_pMoney, Number(iMoney));
}

bool CtUIMarket::SetTab(bool bMain, const market::CtCategoryInfo& kCategory)
{
    const int iSlot = kCategory.GetPosition();
    const int iCount = bMain ? MAX_MAIN_CATEGORY_SHOW_NUM : MAX_SUB_CATEGORY_SHOW_NUM;
    // Returns true for a skipped category, so that one bad position does not stop the others from
    // filling; false only for a slot that has no tab.
    if (iSlot < 0 || iSlot >= iCount)
    {
        // The table comes from the update server: a slot beyond the tabs
        // leaves that category out.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtUIMarket::SetTab() Warning!",
                  "category<%d> has position %d outside the %d %s tabs; skipped", int(kCategory.GetID()),
                  iSlot, iCount, bMain ? "main" : "sub");
        return true;
    }
    UIButton* pTab = bMain ? m_apMainTabs[iSlot] : m_apSubTabs[iSlot];
    if (!pTab)
        return false;
    pTab->SetText(String(kCategory.GetTitle().GetBuffer()));
    pTab->SetState(UIButton::STATE_ENABLED, true);
    ShowArea(pTab, true);
    (bMain ? m_kMainTabs : m_kSubTabs)[iSlot] = int(kCategory.GetID());
    return true;
}

bool CtUIMarket::FillMainTabs(const market::CtCategoryInfoManager::CategoryMap& kMap)
{
    // All main tabs are hidden first, so any slot that no category takes stays hidden.
    for (UIButton* pTab : m_apMainTabs)
        ShowArea(pTab, false);
    for (const auto& kv : kMap)
        if (kv.second->IsMain() && !SetTab(true, *kv.second))
            return false;
    return true;
}

bool CtUIMarket::FillSubTabs(int iParentID, const market::CtCategoryInfoManager::CategoryMap& kMap)
{
    // Each sub-tab is reset to enabled and hidden before the new parent's children are placed.
    for (UIButton* pTab : m_apSubTabs)
    {
        if (!pTab)
            continue;
        pTab->SetState(UIButton::STATE_ENABLED, true);
        ShowArea(pTab, false);
    }
    for (const auto& kv : kMap)
        if (kv.second->GetParentID() == iParentID && !SetTab(false, *kv.second))
            return false;
    return true;
}

void CtUIMarket::MarkTabs()
{
    auto mark = [](UIButton* pTab, bool bSelected, bool bShown)
    {
        if (!pTab)
            return;
        // The selected tab shows pressed and takes no clicks, so a click on the current tab cannot
        // ask for it again.
        pTab->SetState(UIButton::STATE_PRESSED, bSelected);
        // An empty slot is hidden and takes no clicks.
        pTab->SetReceivesEvents(!bSelected && bShown);
    };
    for (int i = 0; i < MAX_MAIN_CATEGORY_SHOW_NUM; ++i)
        mark(m_apMainTabs[i], i == m_iMainSlot, m_kMainTabs.count(i) != 0);
    for (int i = 0; i < MAX_SUB_CATEGORY_SHOW_NUM; ++i)
        mark(m_apSubTabs[i], i == m_iSubSlot, m_kSubTabs.count(i) != 0);
}

bool CtUIMarket::SelectTab(int iMainTab, int iSubTab, const market::CtCategoryInfoManager::CategoryMap& kMap)
{
    // Out-of-range slots are refused before any state changes.
    if (iMainTab < 0 || iMainTab >= MAX_MAIN_CATEGORY_SHOW_NUM || iSubTab < 0 ||
        iSubTab >= MAX_SUB_CATEGORY_SHOW_NUM)
        return false;
    // Main tabs are filled only once, on the first selection after Initialize; later selections
    // just move the mark.
    if (m_iMainSlot < 0)
    {
        m_kMainTabs.clear();
        if (!FillMainTabs(kMap))
            return false;
    }
    m_kSubTabs.clear();
    // An empty main slot has no sub-tabs: those of the last one go.
    const market::CtCategoryInfoManager::CategoryMap kNone;
    // The sub-tabs come from the category that the chosen main slot holds; an unfilled main slot
    // passes an empty map, so every sub-tab stays hidden.
    auto it = m_kMainTabs.find(iMainTab);
    const bool bMain = it != m_kMainTabs.end();
    if (!FillSubTabs(bMain ? it->second : 0, bMain ? kMap : kNone))
        return false;
    // Stored only after both tab rows have been filled, so a failure leaves the former selection
    // as it was.
    m_iMainSlot = iMainTab;
    m_iSubSlot = iSubTab;
    MarkTabs();
    return true;
}

bool CtUIMarket::FillCell(int iCell, const market::CtGoodsInfo& kGoods)
{
    UIFrame* pCell = GetCell(iCell);
    if (!pCell)
        return false;
    // Every named child of the cell is required; a missing one fails the whole shelf in ShowGoods.
    UILabel* pTitle = m_pOwner->FindLabel(pCell, "Goods_Title");
    if (!pTitle)
        return false;
    pTitle->SetText(String(kGoods.GetName().GetBuffer()));
    UITextArea* pSellInfo = m_pOwner->FindTextArea(pCell, "SellInfo");
    if (!pSellInfo)
        return false;
    FillText(pSellInfo, kGoods.GetSellInfo().GetBuffer(), kSellInfoPieces);

    UIButton* pPicture = m_pOwner->FindButton(pCell, "Btn_Goods_Img_Back");
    UIPicture* pImage = pPicture ? m_pOwner->FindPicture(pPicture, "Goods_Image") : nullptr;
    if (!pImage)
        return false;
    pImage->SetTexture(IconTexture(kGoods.GetIcon().GetBuffer()));
    // A tooltip text makes the root raise the picture's tooltip event.
    pPicture->mTooltip = String(kGoods.GetDesc().GetBuffer());

    UIPicture* apMarks[2] = {m_pOwner->FindPicture(pCell, "Recommend_1"),
                             m_pOwner->FindPicture(pCell, "Recommend_2")};
    if (!apMarks[0] || !apMarks[1])
        return false;
    // Both marks are hidden first, so a cell reused for new goods loses the old goods' marks.
    for (UIPicture* p : apMarks)
        p->SetAlpha(0, 0);
    const int iFlags = kGoods.GetRecommendFlags();
    const bool bNew = (iFlags & market::RECOMMEND_NEW) != 0;
    // "New" takes the first mark; "hot" takes the second when "new" is set and the first
    // otherwise. Both flags give new then hot, hot alone sits in the first mark.
    if (bNew)
        if (ITexture* pNew = IconTexture("market_icon_new"))
        {
            apMarks[0]->SetTexture(pNew);
            apMarks[0]->SetAlpha(1, 0);
        }
    if (iFlags & market::RECOMMEND_HOT)
        if (ITexture* pHot = IconTexture("market_icon_hot"))
        {
            UIPicture* pMark = apMarks[bNew ? 1 : 0];
            pMark->SetTexture(pHot);
            pMark->SetAlpha(1, 0);
        }
    ShowArea(pCell, true);
    // Records the goods' id for the cell, so the buy button and the tooltip can find what the cell
    // shows.
    m_kCells[iCell] = int(kGoods.GetID());
    return true;
}

bool CtUIMarket::ShowGoods(int iCategoryID, int iPage, int iTotalPages,
                           const std::vector<market::CtGoodsInfo*>& kGoods)
{
    // Every cell is hidden and the cell map cleared, so cells beyond the new page's goods show
    // nothing.
    for (UIFrame* pCell : m_apCells)
        ShowArea(pCell, false);
    m_kCells.clear();
    bool bCombination = false;
    for (size_t k = 0; k < kGoods.size(); ++k)
    {
        // More goods than cells, a null entry or a cell that will not fill stops the page, and the
        // cells already filled stay shown.
        if (k >= size_t(CELL_COUNT) || !kGoods[k] || !FillCell(int(k), *kGoods[k]))
            return false;
        // A single item-paid goods on the page makes every buy button carry the combine caption.
        bCombination |= kGoods[k]->GetPayType() == PAY_ITEMS;
    }
    const String sCaption(Text(bCombination ? TEXT_COMBINE : TEXT_BUY).c_str());
    for (UIFrame* pCell : m_apCells)
        if (UIButton* pBuy = pCell ? m_pOwner->FindButton(pCell, "Btn_Buy") : nullptr)
            pBuy->SetText(sCaption);
    // The category is recorded only once the page label is right.
    if (!UpdatePageInfo(iPage, iTotalPages))
        return false;
    m_iShownCategory = iCategoryID;
    MarkTabs();
    return true;
}

bool CtUIMarket::UpdatePageInfo(int iPage, int iTotal)
{
    // A page beyond the shelf (it may have shrunk since the page was
    // asked for) shows as the last one; an empty shelf as page 0 of 0.
    m_iTotalPages = std::max(iTotal, 0);
    // Worked values: total 3 and page 5 give page 3; total 3 and page 0 give page 1; total -2
    // gives 0 of 0.
    m_iCurrentPage = m_iTotalPages == 0 ? 0 : std::min(std::max(iPage, 1), m_iTotalPages);
    if (m_pPageLabel)
    {
        m_pPageLabel->SetText(
            String(Format(TEXT_PAGE, {Number(m_iCurrentPage), Number(m_iTotalPages)}).c_str()));
        m_pPageLabel->SetAlpha(1, 0);
    }
    // With no pages the current page equals the total (0), so both buttons are disabled.
    Enable(m_pNextPage, m_iCurrentPage != m_iTotalPages);
    Enable(m_pPrePage, m_iCurrentPage > 1);
    return true;
}

int CtUIMarket::CellOf(UIArea* pInCell)
{
    // The widget given is a button inside the cell, so the cell's name is its parent's.
    UIArea* pCell = pInCell ? pInCell->GetParent() : nullptr;
    int iRow = -1, iColumn = -1;
    if (!pCell || sscanf(pCell->GetName().c_str(), kCellNameFormat, &iRow, &iColumn) != 2)
        return -1;
    // A name outside the grid, such as row CELL_ROWS, gives -1 just as an unparsable one does.
    if (iRow < 0 || iColumn < 0 || iRow >= CELL_ROWS || iColumn >= CELL_COLUMNS)
        return -1;
    // The inverse of BuildCells' placement: "Show_Cell_1_2" gives 2 + 1 * CELL_COLUMNS.
    return iColumn + iRow * CELL_COLUMNS;
}

bool CtUIMarket::OnClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsRelease(pArea, pPoint, uKey, bPressed))
        ShowWindow(false);
    return true;
}

bool CtUIMarket::OnRecharge(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsRelease(pArea, pPoint, uKey, bPressed))
        m_pHost->OpenUrl(URL_RECHARGE);
    return true;
}

bool CtUIMarket::OnMyBag(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsRelease(pArea, pPoint, uKey, bPressed))
        return true;
    // Found by name at the top level, so without the bag window the button does nothing.
    if (UIWindow* pBag = m_pOwner->FindWindow(nullptr, "Item_Bag_Window"))
    {
        // As the tool bar's way in does: the bag shows what is carried now.
        m_pOwner->RefreshItemBagMoney();
        pBag->Show(CtUIPanel::FADE_SECONDS);
        m_pOwner->BringToFront(pBag);
    }
    return true;
}

bool CtUIMarket::OnMainTab(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    int iSlot = -1;
    // The slot comes from the tab's name ("Main_Category_3" gives 3); the sub-slot -1 and page 1
    // go to the host with it.
    if (IsRelease(pArea, pPoint, uKey, bPressed) &&
        sscanf(pArea->GetName().c_str(), kMainTabFormat, &iSlot) == 1 && iSlot >= 0)
        m_pHost->OnSelectCategory(iSlot, -1, 1);
    return true;
}

bool CtUIMarket::OnSubTab(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    int iSlot = -1;
    // The sub-tab is asked for under the main slot that is marked now.
    if (IsRelease(pArea, pPoint, uKey, bPressed) &&
        sscanf(pArea->GetName().c_str(), kSubTabFormat, &iSlot) == 1 && iSlot >= 0)
        m_pHost->OnSelectCategory(m_iMainSlot, iSlot, 1);
    return true;
}

bool CtUIMarket::OnPrePage(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsRelease(pArea, pPoint, uKey, bPressed))
        m_pHost->ShowGoods(m_iShownCategory, std::max(m_iCurrentPage - 1, 1));
    return true;
}

bool CtUIMarket::OnNextPage(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsRelease(pArea, pPoint, uKey, bPressed))
        m_pHost->ShowGoods(m_iShownCategory, std::min(m_iCurrentPage + 1, m_iTotalPages));
    return true;
}

bool CtUIMarket::OnGoodsDescTooltip(UIArea* pArea, bool bOver)
{
    const char* const pcTitle = "CtUIMarket::OnGoodsDescTooltip() Error!";
    if (!m_pDescPanel)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle,
                  "the market desc pannel is not found!");
        return true;
    }
    // Leaving the picture hides the panel, whether or not goods were found for it.
    if (!bOver)
    {
        m_pDescPanel->Hide();
        return true;
    }
    UIArea* pCell = pArea ? pArea->GetParent() : nullptr;
    int iRow = -1, iColumn = -1;
    // An unparsable name leaves row and column at -1, so the bounds check below rejects it
    // together with the case of no parent.
    if (pCell && sscanf(pCell->GetName().c_str(), kCellNameFormat, &iRow, &iColumn) != 2)
        iRow = iColumn = -1;
    const int iCell = iColumn + iRow * CELL_COLUMNS;
    if (iRow < 0 || iColumn < 0 || iColumn >= CELL_COLUMNS || iCell < 0 || iCell >= CELL_COUNT)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle,
                  "get local cell id failed: iRow:%d, iCol:%d, iCellID:%d", iRow, iColumn, iCell);
        return true;
    }
    const int iGoods = GetCellGoods(iCell);
    market::CtGoodsInfo* pGoods = m_pHost->GetGoods(iGoods);
    if (!pGoods)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "get goods info of id<%d> failed",
                  iGoods);
        return true;
    }
    m_pDescPanel->SetGoods(pGoods);
    const float fWidth = m_pDescPanel->GetWidth(), fHeight = m_pDescPanel->GetHeight();
    const Vector2i& screen = m_pOwner->GetScreenSize();
    const UIRegion& r = pArea->mRegion;
    float x = (r.GetLeft() + r.GetRight()) / 2;
    // The panel starts at the picture's horizontal centre and moves one panel width left when it
    // would reach within kScreenEdge of the right edge: screen 800, picture 600..700, width 200
    // gives x = 650, then 450.
    if (float(screen.x) - kScreenEdge <= x + fWidth)
        x -= fWidth;
    // It hangs from the picture's bottom with a 2-pixel overlap, or sits above the picture's top
    // when it would reach the bottom edge.
    float y = r.GetBottom() - 2;
    if (float(screen.y) - kScreenEdge <= r.GetBottom() + fHeight)
        y = r.GetTop() - fHeight;
    // The cell's own buy button stays in sight: the player reads the goods,
    // then buys them.
    if (UIButton* pBuy = m_pOwner->FindButton(pCell, "Btn_Buy"))
    {
        const UIRegion& b = pBuy->mRegion;
        // Rectangle overlap test between the panel at (x, y) and the cell's buy button.
        if (x < b.GetRight() && b.GetLeft() < x + fWidth && y < b.GetBottom() && b.GetTop() < y + fHeight)
        {
            const float fLeftOfBuy = b.GetLeft() - 2 - fWidth;
            // Put 2 pixels left of the button when that stays kScreenEdge from the screen's left,
            // otherwise 2 pixels right of it.
            x = fLeftOfBuy >= kScreenEdge ? fLeftOfBuy : b.GetRight() + 2;
        }
    }
    m_pDescPanel->MoveTo(x, y);
    return true;
}

bool CtUIMarket::OnBuyButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsRelease(pArea, pPoint, uKey, bPressed))
        return true;
    const char* const pcTitle = "CtUIMarket::OnBuyButton Error !";
    const int iCell = CellOf(pArea);
    // The log carries -1 for row and column and the parent's name, as the name failed to parse.
    if (iCell < 0)
    {
        UIArea* pCell = pArea->GetParent();
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "get Row:%d Col:%d from %s failed", -1,
                  -1, pCell ? pCell->GetName().c_str() : "");
        return true;
    }
    const int iGoods = GetCellGoods(iCell);
    // A cell with no recorded goods gives a negative id, which never reaches the host.
    market::CtGoodsInfo* pGoods = iGoods >= 0 ? m_pHost->GetGoods(iGoods) : nullptr;
    if (!pGoods)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "get goodsid from cellid:%d failed",
                  iCell);
        return true;
    }
    // Item-paid goods open the combining dialog; every other pay type opens settle-up.
    if (pGoods->GetPayType() == PAY_ITEMS)
        ShowCombine(pGoods);
    else
        ShowSettleUp(pGoods);
    return true;
}

bool CtUIMarket::Balance(int iPayType, int32_t& iBalance) const
{
    int32_t iMoney = 0, iGameMoney = 0;
    if (!m_pHost->GetMainPlayerMoney(iMoney, iGameMoney))
        return false;
    // PAY_MONEY pays from the first amount; any other pay type counts as game money.
    iBalance = iPayType == PAY_MONEY ? iMoney : iGameMoney;
    return true;
}

int CtUIMarket::UnitPrice(const market::CtGoodsInfo& kGoods) const
{
    const market::GoodsList* pPrice = kGoods.GetNormalPrice();
    // The first entry of the normal price list is the unit price; -1 when there is no list or it
    // is empty.
    return pPrice && !pPrice->empty() ? pPrice->front().Count : -1;
}

void CtUIMarket::ShowRemainder(int32_t iBalance, int64_t iTotal)
{
    // Computed in 64 bits, so a large total cannot wrap: balance 100 and total 150 give -50, which
    // shows the shortfall text.
    const int64_t iRemainder = int64_t(iBalance) - iTotal;
    if (iRemainder >= 0)
    {
        m_pRemainder->SetText(String(Number(iRemainder).c_str()));
        // The layout's colour, which reads on the window's skin.
        m_pRemainder->SetColor(m_kRemainderColour);
    }
    else
    {
        // The shortfall text is not a number, so OnConfirm's read of this label fails and the
        // purchase is refused as too little money.
        m_pRemainder->SetText(String(Text(TEXT_SHORTFALL).c_str()));
        m_pRemainder->SetColor(Vector3f(1, 0, 0));
    }
}

void CtUIMarket::FillDestination(const market::CtGoodsInfo& kGoods, UILabel* pName, UITextArea* pInfo)
{
    const market::GoodsList* pDest = kGoods.GetDestGoods();
    const item::ItemDetailInfo* pItem =
        pDest && !pDest->empty() ? m_pHost->GetItemInfo().GetItemInfo(uint32_t(pDest->front().ID)) : nullptr;
    SetLabel(pName, pItem ? pItem->Name : std::string());
    // Both dialogs use the combining window's description font, falling back to each area's own
    // font.
    FillText(pInfo, pItem ? pItem->Text2 : std::string(), kDescriptionPieces,
             m_pDestInfo ? m_pDestInfo->GetFont() : nullptr);
}

void CtUIMarket::CloseDialogOnFault(const char* pcWhat)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIMarket::ShowSettleUp Error!", "%s", pcWhat);
    // Closing the dialog also clears the dialog's goods id.
    ShowSettleUpWindow(false);
}

bool CtUIMarket::ShowSettleUp(const market::CtGoodsInfo* pGoods)
{
    if (!pGoods || !m_pSettleWindow)
        return false;
    int32_t iBalance = 0;
    // Refused before any widget changes, and the dialog is closed in case it was open for other
    // goods.
    if (!Balance(pGoods->GetPayType(), iBalance))
    {
        CloseDialogOnFault("no main player to pay");
        return false;
    }
    const int iPrice = UnitPrice(*pGoods);
    if (iPrice < 0)
    {
        CloseDialogOnFault("the goods has no price");
        return false;
    }
    // Currency name by the same rule as Balance: money for PAY_MONEY, game money for every other
    // pay type.
    const std::string sCurrency = Text(pGoods->GetPayType() == PAY_MONEY ? TEXT_MONEY : TEXT_GAME_MONEY);

    ITexture* pIcon = IconTexture(pGoods->GetIcon().GetBuffer());
    // A missing icon is only logged; the dialog still opens with an empty picture.
    if (!pIcon)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIMarket::ShowSettleUp Error!",
                  "the icon <%s> of goods<%d> does not load", pGoods->GetIcon().GetBuffer(),
                  int(pGoods->GetID()));
    m_pSettleImage->SetTexture(pIcon);
    m_pSettleTitle->SetText(String(pGoods->GetName().GetBuffer()));
    SetLabel(m_pInPocketTitle, Format(TEXT_IN_POCKET, {sCurrency}));
    SetLabel(m_pRemainderTitle, Format(TEXT_REMAINDER, {sCurrency}));
    // The count starts at 1, so the total is the unit price and the remainder is balance minus one
    // unit.
    m_pBuyNum->SetText(String("1"));
    SetLabel(m_pPriceExplain, Format(TEXT_PRICE, {PriceText(iPrice), sCurrency}));
    SetLabel(m_pInPocket, Number(iBalance));
    SetLabel(m_pTotalPrice, Number(iPrice));
    ShowRemainder(iBalance, iPrice);
    // Remembered for ChangeBuyNum and OnConfirm, which look the goods up again by this id.
    m_iDialogGoods = int(pGoods->GetID());
    FillDestination(*pGoods, m_pSettleDestName, m_pSettleDestInfo);
    ShowSettleUpWindow(true);
    return true;
}

void CtUIMarket::ShowSettleUpWindow(bool bShow)
{
    if (!m_pSettleFrame || !m_pSettleWindow)
        return;
    if (!bShow)
    {
        ShowArea(m_pSettleFrame, false);
        ShowArea(m_pSettleWindow, false);
        // Cleared on every close, so a late count change or confirm finds no goods to act on.
        m_iDialogGoods = -1;
        return;
    }
    // The confirm button may have been left disabled, reading the buying text, by the last
    // purchase; each opening resets it.
    if (m_pConfirm)
    {
        m_pConfirm->SetText(String(Text(TEXT_BUY).c_str()));
        Enable(m_pConfirm, true);
    }
    const Vector2i& screen = m_pOwner->GetScreenSize();
    UIRegion& r = m_pSettleWindow->mRegion;
    const float w = r.GetRelativeRight().mAbsolute - r.GetRelativeLeft().mAbsolute;
    const float h = r.GetRelativeBottom().mAbsolute - r.GetRelativeTop().mAbsolute;
    // Centred on the screen: a 400 by 300 window on 1024 by 768 lands at (312, 234).
    const float x = (float(screen.x) - w) / 2, y = (float(screen.y) - h) / 2;
    SetPixelAnchors(m_pSettleWindow, x, y, x + w, y + h);
    m_pBuyNum->SelectText(1, 1);
    ShowArea(m_pSettleFrame, true);
    ShowArea(m_pSettleWindow, true);
    // The frame, which swallows clicks, is raised with the window inside it.
    m_pOwner->BringToFront(m_pSettleFrame);
}

std::string CtUIMarket::PriceText(int iPrice)
{
    // Prices of 10000 and more are shown with the "万" suffix for the quotient: 25000 gives
    // "2万5000", 30000 gives "3万", 800 gives "800".
    const int q = iPrice / 10000, r = iPrice % 10000;
    if (q > 0 && r > 0)
        return Number(q) + "万" + Number(r);
    if (q > 0)
        return Number(q) + "万";
    return Number(r);
}

bool CtUIMarket::ChangeBuyNum()
{
    const char* const pcTitle = "CtUIMarket::ChangeBuyNum Error";
    const market::CtGoodsInfo* pGoods = m_pHost->GetGoods(m_iDialogGoods);
    int32_t iBalance = 0;
    // The goods are looked up again by id, so a dialog whose goods or player went away closes
    // instead of computing.
    if (!pGoods || !Balance(pGoods->GetPayType(), iBalance))
    {
        // The dialog's goods or the player went (a room change): nothing
        // to pay for.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "no goods<%d> or no main player",
                  m_iDialogGoods);
        ShowSettleUpWindow(false);
        return false;
    }
    const std::string sText = m_pBuyNum->GetText().c_str();
    // An empty input counts as 0 bought: the total shows 0 and the remainder the whole balance;
    // the remainder's colour is left as it was.
    if (sText.empty())
    {
        SetLabel(m_pTotalPrice, "0");
        m_pRemainder->SetText(String(Number(iBalance).c_str()));
        return true;
    }
    long long iCount = 0;
    // Returns false without touching the totals, so they keep their last values.
    if (!ReadInteger(sText, iCount))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "非法字符，只能输入数字");
        return false;
    }
    // Out-of-range counts are rewritten in the input as well as clamped: -4 becomes "0", and
    // anything above MAX_BUY_COUNT becomes MAX_BUY_COUNT.
    if (iCount < 0)
    {
        iCount = 0;
        m_pBuyNum->SetText(String("0"));
    }
    else if (iCount > MAX_BUY_COUNT)
    {
        iCount = MAX_BUY_COUNT;
        m_pBuyNum->SetText(String(Number(MAX_BUY_COUNT).c_str()));
    }
    // A goods without a price counts as price 0 here; 3 units at 500 against a balance of 1000
    // give 1500 and a shortfall.
    const int64_t iTotal = int64_t(iCount) * std::max(UnitPrice(*pGoods), 0);
    SetLabel(m_pTotalPrice, Number(iTotal));
    ShowRemainder(iBalance, iTotal);
    return true;
}

bool CtUIMarket::OnBuyNumChar(UIArea* pArea, uint16_t uChar)
{
    (void)pArea;
    // False for everything but digits, so no other character enters the count.
    if (uChar < '0' || uChar > '9')
        return false;
    // The digit goes in here, so that the count and the remainder are read
    // with it; the input then must not insert it a second time.
    m_pBuyNum->GetLine().OnChar(uChar);
    ChangeBuyNum();
    return false;
}

bool CtUIMarket::OnBuyNumKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    (void)pArea;
    (void)pPoint;
    (void)bPressed;
    // Runs on every key event for these two keys, press or release, to read the totals from the
    // input again.
    if (uKey == KEY_BACKSPACE || uKey == KEY_DELETE)
        ChangeBuyNum();
    return true;
}

bool CtUIMarket::OnBtnAddBuyNum(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsPress(pArea, pPoint, uKey, bPressed))
        return true;
    // Text that is not a number starts from -1, which the clamp below turns into 0 before adding.
    long long n = -1;
    if (!ReadInteger(m_pBuyNum->GetText().c_str(), n))
        n = -1;
    // Goes at most one above the limit ("5" gives 6, empty gives 1); ChangeBuyNum then pulls any
    // excess back to MAX_BUY_COUNT.
    n = std::min<long long>(std::max<long long>(n, 0) + 1, MAX_BUY_COUNT + 1);
    m_pBuyNum->SetText(String(Number(n).c_str()));
    if (!ChangeBuyNum())
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIMarket::OnBtnAddBuyNum Error",
                  "Change Buy Num<%d> Failed", int(n));
    return true;
}

bool CtUIMarket::OnBtnReduceBuyNum(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsPress(pArea, pPoint, uKey, bPressed))
        return true;
    long long n = -1;
    if (!ReadInteger(m_pBuyNum->GetText().c_str(), n))
        n = -1;
    // Text that is not a number reads as 2 and so gives 1; "5" gives 4; "0" gives -1, which
    // ChangeBuyNum rewrites to "0".
    n = std::min<long long>(n < 0 ? 2 : n, MAX_BUY_COUNT + 1) - 1;
    m_pBuyNum->SetText(String(Number(n).c_str()));
    if (!ChangeBuyNum())
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIMarket::OnBtnReduceBuyNum Error",
                  "Change Buy Num<%d> Failed", int(n));
    return true;
}

bool CtUIMarket::OnConfirm(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!IsRelease(pArea, pPoint, uKey, bPressed))
        return true;
    long long iCount = 0;
    // An empty or non-numeric count is refused with a notice before anything is recomputed.
    if (!ReadInteger(m_pBuyNum->GetText().c_str(), iCount))
    {
        ShowNotice(TEXT_BAD_COUNT_TEXT);
        return true;
    }
    // The totals again from the input as it stands: what the player sees
    // is what is checked.
    if (!ChangeBuyNum())
        return true;
    // Read again because ChangeBuyNum may have clamped the text in the input.
    ReadInteger(m_pBuyNum->GetText().c_str(), iCount);
    long long iRemainder = -1;
    if (!ReadInteger(m_pRemainder->GetText().c_str(), iRemainder) || iRemainder < 0)
    {
        ShowNotice(TEXT_TOO_LITTLE);
        return true;
    }
    // Checked after the money, so a clamped count of 0 is refused here by range.
    if (iCount < MIN_BUY_COUNT || iCount > MAX_BUY_COUNT)
    {
        ShowNotice(TEXT_COUNT_RANGE);
        return true;
    }
    BuyGoods(m_iDialogGoods, int(iCount));
    // The button stays disabled, with the buying text, until ShowBuyResult reports the answer.
    Enable(m_pConfirm, false);
    m_pConfirm->SetText(String(Text(TEXT_BUYING).c_str()));
    return true;
}

bool CtUIMarket::OnSettleUpClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (IsRelease(pArea, pPoint, uKey, bPressed))
        ShowSettleUpWindow(false);
    return true;
}

void CtUIMarket::BuyGoods(int iGoodsID, int iCount)
{
    // A negative id means no goods are open in a dialog, and the request is only logged.
    if (iGoodsID >= 0)
        m_pHost->BuyGoods(iGoodsID, iCount);
    else
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIMarket::BuyGoods Error!",
                  "goods<%d> amount:%d", iGoodsID, iCount);
}

bool CtUIMarket::ShowCombine(const market::CtGoodsInfo* pGoods)
{
    int32_t iMoney = 0, iGameMoney = 0;
    if (!pGoods || !m_pCombineFrame || !m_pHost->GetMainPlayerMoney(iMoney, iGameMoney))
        return false;
    // VIP players pay the VIP cost list, all others the normal one.
    const market::GoodsList* pCost =
        m_pHost->IsMainPlayerVIP() ? pGoods->GetVipPrice() : pGoods->GetNormalPrice();
    if (!pCost || pCost->size() > size_t(COST_ROWS))
    {
        // The window has four cost rows: a combination it cannot show in
        // full is not offered.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIMarket::ShowCombine Error!",
                  "goods<%d> costs %d items, more than the %d rows", int(pGoods->GetID()),
                  pCost ? int(pCost->size()) : -1, int(COST_ROWS));
        return false;
    }
    // All cost rows are hidden first, so rows beyond this goods' cost stay empty.
    for (CostRow& r : m_aCostRows)
        for (UIArea* p :
             {static_cast<UIArea*>(r.pImage), static_cast<UIArea*>(r.pName), static_cast<UIArea*>(r.pCount)})
            p->SetAlpha(0, 0);
    bool bPossible = true;
    for (size_t k = 0; k < pCost->size(); ++k)
    {
        const market::GoodsPair& kPair = (*pCost)[k];
        const item::ItemDetailInfo* pItem = m_pHost->GetItemInfo().GetItemInfo(uint32_t(kPair.ID));
        // Item data missing for any cost stops the dialog from opening, with the rows before it
        // already filled.
        if (!pItem)
            return false;
        const int iHave = std::max(m_pHost->GetItemCount(uint32_t(kPair.ID)), 0);
        // The tag picks the count's colour by case: one for none owned, one for fewer than needed,
        // the default for enough.
        const char* pcTag = "[64D835]";
        if (iHave == 0)
            pcTag = "[898989]";
        else if (iHave < kPair.Count)
            pcTag = "[C1B152]";
        // Combining is offered only when every cost row has at least the needed count and more
        // than none: owning 2 of 3 shows "2/3" and disables the button.
        bPossible &= iHave >= kPair.Count && iHave > 0;
        CostRow& r = m_aCostRows[k];
        r.pImage->SetTexture(IconTexture(pItem->Icon));
        r.pName->SetText(String(pItem->Name.c_str()));
        r.pCount->SetText(String((pcTag + Number(iHave) + "/" + Number(kPair.Count)).c_str()));
        for (UIArea* p :
             {static_cast<UIArea*>(r.pImage), static_cast<UIArea*>(r.pName), static_cast<UIArea*>(r.pCount)})
            p->SetAlpha(1, 0);
    }
    m_pDestImage->SetTexture(IconTexture(pGoods->GetIcon().GetBuffer()));
    FillDestination(*pGoods, m_pDestInfoName, m_pDestInfo);
    // The name label above the picture copies the name that FillDestination just wrote.
    m_pDestName->SetText(m_pDestInfoName->GetText());
    Enable(m_pCombine, bPossible);
    m_iDialogGoods = int(pGoods->GetID());
    ShowArea(m_pCombineFrame, true);
    ShowArea(m_pCombineWindow, true);
    m_pOwner->BringToFront(m_pCombineFrame);
    return true;
}

bool CtUIMarket::OnCombine(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        return true;
    // A combination is always bought as one unit.
    BuyGoods(m_iDialogGoods, 1);
    Enable(m_pCombine, false);
    // The button stays disabled after the request; the next ShowCombine sets it again from the
    // counts owned.
    ShowArea(m_pCombineFrame, false);
    return true;
}

bool CtUIMarket::OnCombineClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        ShowArea(m_pCombineFrame, false);
    return true;
}

void CtUIMarket::ShowBuyResult(int iResult, uint32_t, const market::CtGoodsInfo* pGoods, uint32_t uCount)
{
    // The answer ends the wait: a dialog still open takes clicks again.
    if (iResult != 0 && m_pConfirm)
    {
        m_pConfirm->SetText(String(Text(TEXT_BUY).c_str()));
        Enable(m_pConfirm, true);
    }
    // Codes 0 and 1 show a fading message with the count and the goods' name; only 0 closes the
    // settle-up dialog.
    if (iResult == 0 || iResult == 1)
    {
        if (!pGoods)
            return;
        const int iText = iResult == 0 ? TEXT_BOUGHT : TEXT_SOLD_OUT;
        m_pOwner->ShowUpperFadeMsg(Format(iText, {Number(uCount), pGoods->GetName().GetBuffer()}).c_str());
        if (iResult == 0)
            ShowSettleUpWindow(false);
        return;
    }
    // Every other code raises a notice box with its text from ResultText.
    ShowNotice(ResultText(iResult));
}
} // namespace Nx
