/*
 * Drives the room's item bag window. It binds the widgets of the "item_bag" layout, builds a grid
 * of slot buttons from one template, and draws the bag's items, the player's money and the
 * selected item's details. The host supplies the item table, the money, the mail target, and the
 * market and web pages. The bag object held in m_pBag owns the items and takes the use, move and
 * drop requests. The selection is a slot index in m_iSelected. A left press on a slot starts a
 * drag through a separate frame, whose release moves the item, attaches it to a mail or asks to
 * drop it. Initialize must succeed before the other calls, since it fills the slot array and the
 * required widgets.
 */
#include "lobbyui/CtUIItemBag.h"

#include "base/Settings.h"
#include "features/ItemBagTexts.h"
#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUIReward.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/PanelKeys.h"
#include "lobbyui/PanelLayout.h"
#include "lobbyui/RoomPanelHost.h"
#include "lobbyui/UIKinds.h"
#include "lobbyui/UITextFormat.h"
#include "tables/ItemInfo.h"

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

#include <cstdio>

namespace Nx
{
namespace
{
// Slot widgets are named by row and column. IndexOfSlot parses names back with this same format.
const char* const kSlotNameFormat = "Slot_%d_%d";

// Sets all four anchors as absolute offsets with no relative part.
void SetBagAnchors(UIArea* pArea, float fLeft, float fTop, float fRight, float fBottom)
{
    UIRegion& r = pArea->mRegion;
    r.SetLeft(0, fLeft);
    r.SetTop(0, fTop);
    r.SetRight(0, fRight);
    r.SetBottom(0, fBottom);
}

std::string NumberText(long long iValue)
{
    return std::to_string(iValue);
}

// The exchange gold of an award item: cell 17 of the "items" table.
uint32_t ExchangeGoldOf(const item::ItemDetailInfo& kInfo)
{
    return kInfo.Attr17;
}

// Whether the item may be given to another player: cell 4 of "items".
bool MayBeGivenFromBag(const item::ItemDetailInfo& kInfo)
{
    return kInfo.Attr4 != 0;
}
} // namespace

// The host is owned by the window from here on.
CtUIItemBag::CtUIItemBag(CtUISystem* pOwner, std::unique_ptr<RoomPanelHost> pHost)
    : m_pOwner(pOwner), m_pHost(std::move(pHost))
{
}

// The host forgets this window first, so calls from the item side cannot reach it while its
// widgets are deleted.
CtUIItemBag::~CtUIItemBag()
{
    // The item system and the bags must not call a window that is gone.
    if (m_pHost)
        m_pHost->SetItemBagWindow(nullptr);
    if (m_pWindow)
        m_pWindow->DeleteAllChildren();
    m_pDescPanel.reset();
}

// Looks the text id up in the UI system's table, and gives an empty string when there is no owner.
std::string CtUIItemBag::Text(int iTextID) const
{
    return m_pOwner ? std::string(m_pOwner->GetText(uint32_t(iTextID)).c_str()) : std::string();
}

// Icon names are relative to "ui/icon/": "sword.png" loads "ui/icon/sword.png". Null without an
// owner or graphics.
ITexture* CtUIItemBag::IconTexture(const std::string& sIcon) const
{
    IGraphics* pGraphics = m_pOwner ? m_pOwner->GetGraphics() : nullptr;
    return pGraphics ? pGraphics->GetTexture(String(("ui/icon/" + sIcon).c_str()), true) : nullptr;
}

bool CtUIItemBag::Initialize()
{
    if (!m_pOwner || !m_pHost)
        return false;
    // The host knows the window before any of the steps below can fail.
    m_pHost->SetItemBagWindow(this);
    if (!m_pOwner->LoadLayout((::Pathes::Instance().ui + "item_bag").c_str()))
        return false;
    // The description panel is built from the host's item table and used for the slot tooltips.
    m_pDescPanel.reset(new CtUIItemDescPannel(m_pOwner, m_pHost->GetItemInfo()));
    if (!m_pDescPanel->Initialize())
        return false;

    // Each row gives the parent, the pointer to fill, the widget name, whether the widget is
    // required, and an optional key handler. A missing required widget makes BindLayout fail.
    typedef LayoutRow<CtUIItemBag> Row;
    // The award window's buttons are bound, not kept.
    UIButton* apAward[6] = {};
    const Row aLayout[] = {
        {{}, &m_pWindow, "Item_Bag_Window", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pWindow, &m_pCloseButton, "Close_Button", WIDGET_OPTIONAL, &CtUIItemBag::OnCloseButton},
        {&m_pWindow, &m_pGold, "Money_Gold", WIDGET_OPTIONAL, &panelkey::Swallow},
        {&m_pWindow, &m_pSilver, "Money_Silver", WIDGET_OPTIONAL, &panelkey::Swallow},
        {&m_pWindow, &m_pCopper, "Money_Copper", WIDGET_OPTIONAL, &panelkey::Swallow},
        {{}, &m_pDragFrame, "Draggine_Item_Frame", WIDGET_REQUIRED, &CtUIItemBag::OnDragDrop},
        {&m_pDragFrame, &m_pDragImage, "Dragging_Item_Image", WIDGET_REQUIRED},
        {&m_pWindow, &m_pProcessFrame, "Item_Process_Frm", WIDGET_OPTIONAL, &panelkey::Swallow},
        {&m_pProcessFrame, &m_pNotify, "Notify_Info", WIDGET_OPTIONAL},
        {&m_pWindow, &m_pMarker, "Slot_SelectState", WIDGET_OPTIONAL},
        {&m_pWindow, &m_pItemName, "Item_Name", WIDGET_REQUIRED},
        {&m_pWindow, &m_pItemImage, "Item_Image", WIDGET_REQUIRED},
        {&m_pWindow, &m_pItemInfo, "Item_Info", WIDGET_REQUIRED},
        {&m_pWindow, &m_pUseButton, "Slot_UseBtn", WIDGET_REQUIRED, &CtUIItemBag::OnUseButton},
        {&m_pWindow, &m_pGiveButton, "Slot_GiveBtn", WIDGET_REQUIRED, &CtUIItemBag::OnGiveButton},
        {&m_pWindow, &m_pAwardButton, "Slot_AcceptAwardBtn", WIDGET_REQUIRED, &CtUIItemBag::OnAcceptAward},
        {&m_pWindow, &m_pMarketButton, "Go_Market", WIDGET_REQUIRED, &CtUIItemBag::OnGoMarket},
        {&m_pWindow, &m_pCombiningButton, "Go_Combining", WIDGET_REQUIRED, &CtUIItemBag::OnGoCombining},
        {{}, &m_pAwardFrame, "AcceptAward_Frame", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pAwardFrame, &m_pAwardWindow, "AcceptAward_Wnd", WIDGET_REQUIRED, &panelkey::Swallow},
        {&m_pAwardWindow, &apAward[0], "Close_Button", WIDGET_REQUIRED, &CtUIItemBag::OnAwardClose},
        {&m_pAwardWindow, &apAward[1], "IndentityInfo_Button", WIDGET_REQUIRED, &CtUIItemBag::OnIdentityInfo},
        {&m_pAwardWindow, &apAward[2], "BindInfo_Button", WIDGET_REQUIRED, &CtUIItemBag::OnBindInfo},
        {&m_pAwardWindow, &apAward[3], "ItemPosition_Button", WIDGET_REQUIRED, &CtUIItemBag::OnItemPosition},
        {&m_pAwardWindow, &apAward[4], "AcceptAwardConfim_Button", WIDGET_REQUIRED,
         &CtUIItemBag::OnAwardConfirm},
        {&m_pAwardWindow, &apAward[5], "ExchangeGoldConfim_Button", WIDGET_REQUIRED,
         &CtUIItemBag::OnExchangeGoldConfirm},
        {&m_pAwardWindow, &m_pAwardName, "ItemName", WIDGET_OPTIONAL},
        {&m_pAwardWindow, &m_pAwardWay, "AcceptAward_Way", WIDGET_OPTIONAL},
        {&m_pAwardWindow, &m_pExchangeGold, "ExchangeGold", WIDGET_OPTIONAL},
        {&m_pAwardWindow, &m_pAwardDescription, "AcceptAwardDescription", WIDGET_OPTIONAL},
        {&m_pAwardWindow, &m_pLeaveWord, "LeaveWord", WIDGET_OPTIONAL},
    };
    // Rows are bound in table order, so each parent pointer is filled before the rows that look
    // under it.
    if (!BindLayout(m_pOwner, this, aLayout, "CtUIItemBag::Initialize() Error!"))
        return false;
    // The money labels are set to receive events, so the Swallow handlers bound to them above take
    // their clicks.
    for (UILabel* pMoney : {m_pGold, m_pSilver, m_pCopper})
        if (pMoney)
            pMoney->SetReceivesEvents(true);
    // The drag frame follows the pointer while it holds the focus during a drag.
    m_pDragFrame->mOnMouseMove = fastdelegate::MakeDelegate(this, &CtUIItemBag::OnDragMove);
    m_pDragFrame->Hide(CtUIPanel::FADE_SECONDS);
    // Keeps the process frame above the window's other children.
    if (m_pProcessFrame)
        m_pWindow->BringToFront(m_pProcessFrame);

    if (!CreateSlots())
        return false;
    // The window starts hidden, with no selection and no drag.
    m_pWindow->Hide(CtUIPanel::FADE_SECONDS);
    m_iSelected = -1;
    m_bDragging = false;
    return true;
}

bool CtUIItemBag::CreateSlots()
{
    // A button named "Slot" is the template, and its size gives the grid's cell size.
    UIButton* pTemplate = FindChildOfKind<UIButton>(m_pWindow, "Slot");
    if (!pTemplate)
        return false;
    const UIRegion& t = pTemplate->mRegion;
    const float fLeft = t.GetRelativeLeft().mAbsolute;
    const float fTop = t.GetRelativeTop().mAbsolute;
    const float fWidth = t.GetRelativeRight().mAbsolute - fLeft;
    const float fHeight = t.GetRelativeBottom().mAbsolute - fTop;
    // The cells are laid out with no gap between them. For a template at (10, 20) of 40×40, row 1,
    // column 2 spans x 90..130 and y 60..100.
    for (int iRow = 0; iRow < ROWS; ++iRow)
        for (int iColumn = 0; iColumn < COLUMNS; ++iColumn)
        {
            char acName[32];
            snprintf(acName, sizeof acName, kSlotNameFormat, iRow, iColumn);
            UIButton* pSlot = GetChildOfKind<UIButton>(m_pWindow, acName);
            if (!pSlot)
                return false;
            // The template is visible only while it is copied and is hidden again right after, so
            // it never shows in the grid. Each copy is made visible itself below.
            pTemplate->SetAlpha(1, 0);
            const bool bCopied = CtUISystem::CopyUILayout(pSlot, pTemplate);
            pTemplate->SetAlpha(0, 0);
            if (!bCopied)
                return false;
            const float x = fLeft + float(iColumn) * fWidth, y = fTop + float(iRow) * fHeight;
            SetBagAnchors(pSlot, x, y, x + fWidth, y + fHeight);
            // Every slot shares the same key and tooltip handlers; these find the slot by parsing
            // its name.
            pSlot->mOnKey = fastdelegate::MakeDelegate(this, &CtUIItemBag::OnSlotKey);
            pSlot->mOnTooltip = fastdelegate::MakeDelegate(this, &CtUIItemBag::OnItemDescTooltip);
            pSlot->SetAlpha(1, 0);
            // Slots are stored row by row: index = row × COLUMNS + column.
            m_apSlots[iRow * COLUMNS + iColumn] = pSlot;
        }
    // Leaves the template hidden even when no cell was made.
    pTemplate->SetAlpha(0, 0);
    return true;
}

void CtUIItemBag::SetOpenSlotCount(int iCount)
{
    // A count outside 0..SLOT_WIDGETS is logged and ignored, and the previous count stays.
    if (iCount < 0 || iCount > SLOT_WIDGETS)
    {
        // The package never asks for more than the grid, but a count from
        // anywhere must not leave slots open that the bag does not have.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtUIItemBag::SetOpenSlotCount() Warning!",
                  "open slot count %d is outside 0..%d; %d stays", iCount, int(SLOT_WIDGETS), m_iOpenSlots);
        return;
    }
    m_iOpenSlots = iCount;
    // Only the first iCount slots are enabled: a count of 10 enables slots 0..9 and disables the
    // rest.
    for (int i = 0; i < SLOT_WIDGETS; ++i)
        if (m_apSlots[i])
            m_apSlots[i]->SetEnabled(i < iCount);
}

void CtUIItemBag::Refresh()
{
    // Only the open slots are cleared. ClearSlot fails only on an index outside the grid.
    for (int i = 0; i < m_iOpenSlots; ++i)
        if (!ClearSlot(i))
            break;
    // Without a bag, the open slots stay empty and the selection is not touched.
    if (!m_pBag)
        return;
    ShowMoney();
    // Each item is drawn in its own slot number.
    for (const auto& kSlot : m_pBag->GetItems())
        ShowSlotItem(kSlot.second);
    // An item that left the bag (dropped, used up, given) is selected no
    // more; a selection waiting for its move's answer stays.
    if (m_iSelected >= 0 && !SelectedItem())
    {
        // When the selected slot is empty but the slot the item moved from still holds it, the
        // move is still unanswered and the selection stays. After a drag from 2 to 5, slot 2 keeps
        // the selection alive until the item shows up in 5.
        if (m_iMovedFrom < 0 || !m_pBag->GetItem(uint32_t(m_iMovedFrom)))
            ClearSelection();
    }
    else
        m_iMovedFrom = -1;
}

// Empties the details area: no name, no image, no paragraphs, a disabled use button and a hidden
// award button and window.
void CtUIItemBag::ClearSelection()
{
    m_iSelected = -1;
    m_iMovedFrom = -1;
    MoveSelectMarker(nullptr);
    if (m_pItemName)
        m_pItemName->SetText(String(""));
    if (m_pItemImage)
        m_pItemImage->SetTexture(nullptr);
    CtUIItemDescPannel::FillParagraphs(m_pItemInfo, std::string());
    if (m_pUseButton)
    {
        m_pUseButton->SetAlpha(1, 0);
        m_pUseButton->SetEnabled(false);
        m_pUseButton->SetReceivesEvents(false);
    }
    if (m_pGiveButton)
        m_pGiveButton->SetEnabled(false);
    if (m_pAwardButton)
        m_pAwardButton->SetAlpha(0, 0);
    if (m_pAwardFrame)
        m_pAwardFrame->SetAlpha(0, 0);
}

void CtUIItemBag::ShowMoney()
{
    int32_t iMoney = 0, iGameMoney = 0;
    // When the host gives no money, the labels keep their last text. The copper label is never
    // written here.
    if (!m_pHost || !m_pHost->GetMainPlayerMoney(iMoney, iGameMoney))
        return;
    if (m_pGold)
        m_pGold->SetText(String(NumberText(iMoney).c_str()));
    if (m_pSilver)
        m_pSilver->SetText(String(NumberText(iGameMoney).c_str()));
}

// Returns false for a slot beyond the grid, an id missing from the item table, or a slot without
// its image or number child.
bool CtUIItemBag::ShowSlotItem(const item::ItemData& kItem)
{
    const item::ItemDetailInfo* pInfo =
        kItem.Slot < SLOT_WIDGETS ? m_pHost->GetItemInfo().GetItemInfo(kItem.TID) : nullptr;
    UIButton* pSlot = pInfo ? m_apSlots[kItem.Slot] : nullptr;
    if (!pSlot)
        return false;
    UIPicture* pImage = FindChildOfKind<UIPicture>(pSlot, "Item_Image");
    if (!pImage)
        return false;
    pImage->SetTexture(IconTexture(pInfo->Icon));
    pImage->SetAlpha(1, 0);
    UILabel* pNumber = FindChildOfKind<UILabel>(pSlot, "Item_Num");
    if (!pNumber)
        return false;
    pNumber->SetText(String(NumberText(kItem.Count).c_str()));
    pNumber->SetAlpha(1, 0);
    // The slot's tooltip text is the item's second text.
    pSlot->mTooltip = String(pInfo->Text2.c_str());
    return true;
}

bool CtUIItemBag::ClearSlot(int iIndex)
{
    // A missing slot widget counts as cleared. Only an index outside the grid is an error.
    if (iIndex < 0 || iIndex >= SLOT_WIDGETS)
        return false;
    UIButton* pSlot = m_apSlots[iIndex];
    if (!pSlot)
        return true;
    if (UIPicture* pImage = FindChildOfKind<UIPicture>(pSlot, "Item_Image"))
    {
        pImage->SetAlpha(0, 0);
        pSlot->mTooltip = String("");
    }
    if (UILabel* pNumber = FindChildOfKind<UILabel>(pSlot, "Item_Num"))
    {
        pNumber->SetText(String(""));
        pNumber->SetAlpha(0, 0);
    }
    return true;
}

int CtUIItemBag::SlotAt(int x, int y) const
{
    // The coordinates are narrowed to 16 bits to build the point.
    const Vector2i at{int16_t(x), int16_t(y)};
    // -1 means the point is outside the window. A point inside the window but on no slot gives
    // SLOT_NONE.
    if (!m_pWindow || !m_pWindow->mRegion.Contains(at))
        return -1;
    for (int i = 0; i < SLOT_WIDGETS; ++i)
        if (m_apSlots[i] && m_apSlots[i]->mRegion.Contains(at))
            return i;
    return SLOT_NONE;
}

void CtUIItemBag::MoveSelectMarker(UIButton* pSlot)
{
    if (!m_pMarker)
        return;
    // A null slot hides the marker.
    if (!pSlot)
    {
        m_pMarker->SetAlpha(0, 0);
        return;
    }
    m_pMarker->SetAlpha(1, 0);
    // The marker takes the slot's relative anchors, so both share the window's coordinates.
    const UIRegion& r = pSlot->mRegion;
    SetBagAnchors(m_pMarker, r.GetRelativeLeft().mAbsolute, r.GetRelativeTop().mAbsolute,
                  r.GetRelativeRight().mAbsolute, r.GetRelativeBottom().mAbsolute);
    // A slot comes to the front when it takes the focus, and its face would
    // cover the marker; this raises the window too.
    if (m_pWindow)
        m_pWindow->BringToFront(m_pMarker);
}

void CtUIItemBag::SetItemInfo(const item::ItemData& kItem)
{
    const item::ItemDetailInfo* pInfo = m_pHost->GetItemInfo().GetItemInfo(kItem.TID);
    if (!pInfo)
        return;
    if (m_pItemImage)
        m_pItemImage->SetTexture(IconTexture(pInfo->Icon));
    // The give button follows the item table's "may be given" cell.
    if (m_pGiveButton)
        m_pGiveButton->SetEnabled(MayBeGivenFromBag(*pInfo));
    // Kinds 0, 1 and 2 show the use button, which is enabled and clickable only for kind 1. Kinds
    // 3 and 4 show the award button instead. Any other kind leaves both buttons as they were.
    switch (pInfo->Kind)
    {
    case 0:
    case 2:
    case 1:
        if (m_pUseButton)
        {
            const bool bUsable = pInfo->Kind == 1;
            m_pUseButton->SetAlpha(1, 0);
            m_pUseButton->SetEnabled(bUsable);
            m_pUseButton->SetReceivesEvents(bUsable);
        }
        if (m_pAwardButton)
            m_pAwardButton->SetAlpha(0, 0);
        break;
    case 3:
    case 4:
        if (m_pUseButton)
            m_pUseButton->SetAlpha(0, 0);
        if (m_pAwardButton)
            m_pAwardButton->SetAlpha(1, 0);
        break;
    default:
        break;
    }
    if (m_pItemName)
        m_pItemName->SetText(String(pInfo->Name.c_str()));
    CtUIItemDescPannel::FillParagraphs(m_pItemInfo, pInfo->Text2);
}

// Fills the award window from the item table: the name, the sixth text as the way to get the
// award, the exchange gold, and the seventh text as the description.
void CtUIItemBag::FillAwardWindow(const item::ItemData& kItem)
{
    const item::ItemDetailInfo* pInfo = m_pHost->GetItemInfo().GetItemInfo(kItem.TID);
    if (!pInfo)
        return;
    if (m_pAwardName)
        m_pAwardName->SetText(String(pInfo->Name.c_str()));
    if (m_pAwardWay)
        m_pAwardWay->SetText(String(pInfo->Text6.c_str()));
    if (m_pExchangeGold)
    {
        char acText[64];
        // The exchange gold from the item table is formatted into the label's text.
        snprintf(acText, sizeof acText, "兑换%u金币", unsigned(ExchangeGoldOf(*pInfo)));
        m_pExchangeGold->SetText(String(acText));
    }
    CtUIItemDescPannel::FillParagraphs(m_pAwardDescription, pInfo->Text7);
}

int CtUIItemBag::IndexOfSlot(UIArea* pSlot)
{
    int iRow = -1, iColumn = -1;
    // Any name that does not match the slot format gives -1: "Slot_1_3" parses to row 1, column 3,
    // and anything else fails.
    if (!pSlot || sscanf(pSlot->GetName().c_str(), kSlotNameFormat, &iRow, &iColumn) != 2)
        return -1;
    // Rows and columns outside the grid are refused, so the index always names a cell in
    // m_apSlots.
    if (iRow < 0 || iColumn < 0 || iRow >= ROWS || iColumn >= COLUMNS)
        return -1;
    return iRow * COLUMNS + iColumn;
}

item::ItemData* CtUIItemBag::SelectedItem() const
{
    // Null without a bag, without a selection, or when the selected slot is empty.
    return m_pBag && m_iSelected >= 0 ? m_pBag->GetItem(uint32_t(m_iSelected)) : nullptr;
}

void CtUIItemBag::CentreDragImage(const Vector2i& at, float fWidth, float fHeight)
{
    // Centres the image on the point: at (100, 80) a 32×32 image spans 84..116 and 64..96.
    const float fLeft = float(at.x) - fWidth * 0.5f, fTop = float(at.y) - fHeight * 0.5f;
    SetBagAnchors(m_pDragImage, fLeft, fTop, fLeft + fWidth, fTop + fHeight);
}

bool CtUIItemBag::OnCloseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // The window hides on a release inside the button by any key but the right one. Like the other
    // handlers, this one returns true on every path.
    if (uKey != KEY_MOUSE_RIGHT && !bPressed && pPoint && pArea->mRegion.Contains(*pPoint) && m_pWindow)
        m_pWindow->Hide(CtUIPanel::FADE_SECONDS);
    return true;
}

bool CtUIItemBag::OnSlotKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Only presses inside the slot are handled, and only while a bag exists.
    if (!pPoint || !pArea->mRegion.Contains(*pPoint) || !m_pBag || !bPressed)
        return true;
    const int iIndex = IndexOfSlot(pArea);
    if (iIndex < 0)
        return true;
    UIButton* pSlot = static_cast<UIButton*>(pArea);
    // The index is split back into a row (index / COLUMNS) and a column (index % COLUMNS) for the
    // bag's lookup.
    item::ItemData* pItem = m_pBag->GetItemAt(uint32_t(iIndex / COLUMNS), uint32_t(iIndex % COLUMNS));
    // A right press selects a filled slot and shows its details without starting a drag.
    if (uKey == KEY_MOUSE_RIGHT)
    {
        if (pItem)
        {
            m_iSelected = iIndex;
            m_iMovedFrom = -1;
            MoveSelectMarker(pSlot);
            SetItemInfo(*pItem);
        }
        return true;
    }
    if (uKey != KEY_MOUSE_LEFT || !pItem)
        return true;
    const item::ItemDetailInfo* pInfo = m_pHost->GetItemInfo().GetItemInfo(pItem->TID);
    if (!pInfo)
        return true;
    // The drag image takes the item's icon and keeps its current size, centred on the pointer.
    m_pDragImage->SetTexture(IconTexture(pInfo->Icon));
    const UIRegion& r = m_pDragImage->mRegion;
    CentreDragImage(*pPoint, r.GetRelativeRight().mAbsolute - r.GetRelativeLeft().mAbsolute,
                    r.GetRelativeBottom().mAbsolute - r.GetRelativeTop().mAbsolute);
    m_pDragImage->SetAlpha(1, 0);
    // The dragged slot is drawn disabled until the drop restores the look of all the slots.
    pSlot->SetState(UIButton::STATE_ENABLED, false);
    // The marker first: it raises the bag window, which must stay under the
    // dragged image.
    MoveSelectMarker(pSlot);
    m_pDragFrame->Show(CtUIPanel::FADE_SECONDS);
    m_pOwner->BringToFront(m_pDragFrame);
    // The drag frame takes the focus, so it gets the pointer's moves and the release wherever they
    // happen.
    m_pDragFrame->SetFocus(true);
    m_iSelected = iIndex;
    m_iMovedFrom = -1;
    m_bDragging = true;
    SetItemInfo(*pItem);
    return true;
}

bool CtUIItemBag::OnItemDescTooltip(UIArea* pArea, bool bShow)
{
    if (!m_pDescPanel)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIItemBag::OnItemDescTooltip() Error!",
                  "the item desc pannel is not found!");
        return true;
    }
    // A hide request hides the panel whatever slot it came from.
    if (!bShow)
    {
        m_pDescPanel->Hide();
        return true;
    }
    // Without a bag, or for a slot that is empty or not a grid slot, no tooltip is shown.
    const int iIndex = m_pBag ? IndexOfSlot(pArea) : -1;
    item::ItemData* pItem =
        iIndex >= 0 ? m_pBag->GetItemAt(uint32_t(iIndex / COLUMNS), uint32_t(iIndex % COLUMNS)) : nullptr;
    if (!pItem)
        return true;
    // CtUIReward::DescriptionPlace picks a spot for the panel from the slot's edges, the panel's
    // size and the screen size.
    m_pDescPanel->SetItemData(pItem->TID);
    // Beside the slot, as the other windows show it.
    const UIRegion& r = pArea->mRegion;
    const Vector2i& screen = m_pOwner->GetScreenSize();
    const Vector2f at = CtUIReward::DescriptionPlace(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom(),
                                                     m_pDescPanel->GetWidth(), m_pDescPanel->GetHeight(),
                                                     float(screen.x), float(screen.y));
    m_pDescPanel->ShowAt(at.x, at.y);
    return true;
}

bool CtUIItemBag::OnDragMove(UIArea*, const Vector2i* pPoint, const Vector2i*)
{
    if (!m_bDragging || !m_pBag || !pPoint)
        return true;
    // The image keeps its size and follows the pointer.
    CentreDragImage(*pPoint, m_pDragImage->mRegion.GetWidth(), m_pDragImage->mRegion.GetHeight());
    const int iHit = SlotAt(pPoint->x, pPoint->y);
    // Gives the pressed look to the slot under the pointer and to the dragged one, and removes it
    // from all others. Locked slots, which ignore events, are skipped.
    for (int i = 0; i < SLOT_WIDGETS; ++i)
        if (m_apSlots[i] && m_apSlots[i]->ReceivesEvents())
            m_apSlots[i]->SetState(UIButton::STATE_PRESSED, i == iHit || i == m_iSelected);
    return true;
}

bool CtUIItemBag::OnDragDrop(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Handles only a release inside the drag frame by a key other than the right button.
    if (uKey == KEY_MOUSE_RIGHT || bPressed || !pPoint || !pArea->mRegion.Contains(*pPoint))
        return true;
    // The drag frame hides on any handled release, even without a bag.
    m_pDragFrame->Hide(CtUIPanel::FADE_SECONDS);
    if (!m_pBag)
        return true;
    const int iTarget = SlotAt(pPoint->x, pPoint->y);
    // The release is outside the bag window.
    if (iTarget < 0)
    {
        BagMailTarget* pMail = m_pHost->GetMailTarget();
        // Attachment slots are numbered 1 to 3. Without a mail target the value is 0, which leads
        // to the drop question.
        const int iAttachment = pMail ? pMail->GetAttachmentSlotAt(pPoint->x, pPoint->y) : 0;
        item::ItemData* pItem = SelectedItem();
        if (iAttachment >= 1 && iAttachment <= 3)
        {
            if (pItem)
                pMail->SetAttachment(iAttachment, *pItem);
        }
        else
        {
            // Outside both the bag and the mail slots, a modal box asks whether to drop the item.
            // OnDropConfirm acts on the answer.
            MsgBoxRequest kBox;
            kBox.sContent = Text(TEXT_DROP_QUESTION);
            kBox.sTitle = "  提示";
            kBox.bModal = true;
            kBox.iKey = -1;
            // The title, content, button and icon values go to the UI system's message box as set.
            kBox.iButtons = 3;
            kBox.iIcon = MsgBoxRequest::ICON_INFORMATION;
            kBox.fnCallback = [this](int iBox, int iButton) { OnDropConfirm(iBox, iButton); };
            m_pOwner->ShowMsgBox(kBox);
        }
    }
    bool bMoved = false;
    if (iTarget >= 0 && iTarget < SLOT_WIDGETS && iTarget != m_iSelected && m_apSlots[iTarget] &&
        m_apSlots[iTarget]->ReceivesEvents())
    {
        // When the bag accepts the move, the source is kept so Refresh holds the selection until
        // the item arrives. The selection follows the target either way.
        if (m_pBag->RequestMove(uint32_t(m_iSelected), uint32_t(iTarget)))
            m_iMovedFrom = m_iSelected;
        m_iSelected = iTarget;
        bMoved = true;
    }
    // Only the open slots look usable again (the drag took the dragged
    // one's look away), and none keeps the pressed look the drag gave it.
    // The drag frame held the pointer, so no slot heard it leave: the one
    // pressed to start the drag would keep its hover look otherwise.
    for (int i = 0; i < SLOT_WIDGETS; ++i)
        if (m_apSlots[i] && m_apSlots[i]->ReceivesEvents())
        {
            m_apSlots[i]->SetState(UIButton::STATE_ENABLED, i < m_iOpenSlots);
            m_apSlots[i]->SetState(UIButton::STATE_PRESSED, false);
            m_apSlots[i]->SetState(UIButton::STATE_HIGHLIGHTED, false);
        }
    // The marker moves only after a move to another slot. Any other release leaves it on the
    // dragged slot.
    if (UIButton* pMarked = GetSlot(m_iSelected))
        if (bMoved)
            MoveSelectMarker(pMarked);
    m_bDragging = false;
    return true;
}

void CtUIItemBag::OnDropConfirm(int, int iButton)
{
    // Drops only on the OK button, and only when the selection lies within the open slots.
    if (iButton == MsgBoxRequest::BUTTON_OK && m_pBag && m_iSelected >= 0 && m_iSelected < m_iOpenSlots)
        m_pBag->RequestDrop(uint32_t(m_iSelected));
}

bool CtUIItemBag::OnUseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Uses the item only on a click, with a bag and a selection within the open slots.
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed) && m_pBag && m_iSelected >= 0 &&
        m_iSelected < m_iOpenSlots)
        m_pBag->UseItem(uint32_t(m_iSelected));
    return true;
}

bool CtUIItemBag::OnGiveButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!panelkey::IsClick(pArea, pPoint, uKey, bPressed) || m_iSelected < 0)
        return true;
    // Without a mail target, nothing opens. With one, the write-mail window opens even when the
    // selected slot is empty, and a selected item goes into attachment 1.
    BagMailTarget* pMail = m_pHost->GetMailTarget();
    item::ItemData* pItem = SelectedItem();
    if (!pMail)
        return true;
    pMail->ShowWriteMailWindow();
    if (pItem)
        pMail->SetAttachment(1, *pItem);
    return true;
}

bool CtUIItemBag::OnAcceptAward(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        return true;
    item::ItemData* pItem = SelectedItem();
    const item::ItemDetailInfo* pInfo = pItem ? m_pHost->GetItemInfo().GetItemInfo(pItem->TID) : nullptr;
    if (!pInfo)
        return true;
    // Kind 3 fills and raises the award window. Kind 4 opens the award web page. Other kinds do
    // nothing.
    if (pInfo->Kind == 3)
    {
        FillAwardWindow(*pItem);
        m_pAwardFrame->SetAlpha(1, 0);
        m_pOwner->BringToFront(m_pAwardFrame);
    }
    else if (pInfo->Kind == 4)
        m_pHost->OpenUrl(URL_AWARD_PAGE);
    return true;
}

bool CtUIItemBag::OnGoMarket(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // The market opens in its plain mode here, and in its combining mode from the other button.
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        m_pHost->OpenMarket(false);
    return true;
}

bool CtUIItemBag::OnGoCombining(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        m_pHost->OpenMarket(true);
    return true;
}

bool CtUIItemBag::OnAwardClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        m_pAwardFrame->SetAlpha(0, 0);
    return true;
}

// The bind-info button shares this handler, so both buttons open the same item-info page.
bool CtUIItemBag::OnIdentityInfo(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        m_pHost->OpenUrl(URL_ITEM_INFO);
    return true;
}

bool CtUIItemBag::OnBindInfo(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    return OnIdentityInfo(pArea, pPoint, uKey, bPressed);
}

bool CtUIItemBag::OnItemPosition(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        m_pHost->OpenUrl(URL_ITEM_POSITION);
    return true;
}

bool CtUIItemBag::OnAwardConfirm(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!panelkey::IsClick(pArea, pPoint, uKey, bPressed))
        return true;
    item::ItemData* pItem = SelectedItem();
    if (!pItem)
        return true;
    m_pAwardFrame->SetAlpha(0, 0);
    // Sends the award request with the item's type id and the leave-word text, or an empty string
    // when that label is missing. The window closes first.
    m_pHost->AwardRequestByType(pItem->TID, m_pLeaveWord ? m_pLeaveWord->GetText().c_str() : "");
    return true;
}

bool CtUIItemBag::OnExchangeGoldConfirm(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!panelkey::IsClick(pArea, pPoint, uKey, bPressed) || m_iSelected < 0)
        return true;
    // The exchange goes through UseItem on the selected slot. The award window closes whether or
    // not the item was used.
    if (m_iSelected < m_iOpenSlots && m_pBag)
        m_pBag->UseItem(uint32_t(m_iSelected));
    m_pAwardFrame->SetAlpha(0, 0);
    return true;
}

// A text helper is built for each result from the owner's text table and the host's item table.
void CtUIItemBag::OnUseItemResult(int iResult, uint32_t, uint32_t uTID)
{
    item::CtItemBagTexts(m_pOwner, m_pOwner ? m_pOwner->GetTextTable() : nullptr, &m_pHost->GetItemInfo())
        .ShowUseResult(iResult, uTID);
}

void CtUIItemBag::OnAwardResult(int iResult, uint32_t, uint32_t uTID)
{
    item::CtItemBagTexts(m_pOwner, m_pOwner ? m_pOwner->GetTextTable() : nullptr, &m_pHost->GetItemInfo())
        .ShowAwardResult(iResult, uTID);
}

void CtUIItemBag::OnItemNotice(int iNotice, uint32_t uTID, uint32_t uCount)
{
    // Notice 0 is an item gained and notice 1 an item lost. Other values are ignored.
    if (iNotice != 0 && iNotice != 1)
        return;
    const item::ItemDetailInfo* pInfo = m_pHost ? m_pHost->GetItemInfo().GetItemInfo(uTID) : nullptr;
    const int iText = iNotice == 0 ? TEXT_ITEM_GOT : TEXT_ITEM_LOST;
    const std::string sFormat = Text(iText);
    if (!pInfo || sFormat.empty())
        return;
    // The count and the item's name fill the format: 3 of one item gives the gained text with "3"
    // and the name. An empty format or an unknown item shows nothing.
    m_pOwner->ShowUpperFadeMsg(FormatUITextOrRaw(sFormat, {NumberText(uCount), pInfo->Name},
                                                 "CtUIItemBag::OnItemNotice() Warning!", iText)
                                   .c_str());
}

// A locked slot looks disabled and ignores events. The drag and drop loops skip it, so it keeps
// that look until it is unlocked.
void CtUIItemBag::LockSlot(int iIndex)
{
    if (UIButton* pSlot = GetSlot(iIndex))
    {
        pSlot->SetState(UIButton::STATE_ENABLED, false);
        pSlot->SetReceivesEvents(false);
    }
}

// Unlocking restores the enabled look, removes any pressed look, and lets the slot take events
// again.
void CtUIItemBag::UnlockSlot(int iIndex)
{
    if (UIButton* pSlot = GetSlot(iIndex))
    {
        pSlot->SetState(UIButton::STATE_ENABLED, true);
        pSlot->SetState(UIButton::STATE_PRESSED, false);
        pSlot->SetReceivesEvents(true);
    }
}

// Unlocks each index in turn. GetSlot gives null for indices with no slot, which are then skipped.
void CtUIItemBag::UnlockSlots(const std::vector<int>& kIndices)
{
    for (int iIndex : kIndices)
        UnlockSlot(iIndex);
}
} // namespace Nx
