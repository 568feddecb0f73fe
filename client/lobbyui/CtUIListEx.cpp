/*
 * Shows a keyed list of data entries through a fixed number of cloned row buttons, with a column
 * header, a slider and two arrows. Initialize finds the frames, works out the row count from the
 * template's height, clones one row control per row, builds the header and binds every handler.
 * Entries live in m_kItems in insertion order, and removed ones go to m_vecPool for reuse. Refresh
 * copies the entries from m_iTop onward into the rows, then updates the scroll bar and the
 * selection. Wheel, arrows and slider all move m_iTop, and a slider value of 1 means the top of
 * the list.
 */
#include "lobbyui/CtUIListEx.h"

#include "lobbyui/CtUISystem.h"
#include "lobbyui/SliderKnob.h"
#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "basic/NxPlatform.h"
#include "render/NxIGraphics.h"
#include "render/NxITexture.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Nx
{
namespace
{
// Title shared by every error that Initialize reports.
const char* const kListInitTitle = "CtUIListEx::Initialize() Error!";

// The i-th element of a group, null out of range.
template <typename T> T* ListChildAt(const std::vector<T*>& vec, int i)
{
    // Negative or past-the-end indices give null, so every setter below does nothing for a missing
    // child; for a group of 3, i = 3 gives null.
    return i >= 0 && size_t(i) < vec.size() ? vec[size_t(i)] : nullptr;
}

// Picks which anchor of an area's region SetListEdge changes.
enum ListEdge
{
    LIST_EDGE_LEFT,
    LIST_EDGE_RIGHT,
    LIST_EDGE_TOP,
    LIST_EDGE_BOTTOM,
};

// A null area is ignored; any value other than left, right or top falls to the bottom anchor.
void SetListEdge(UIArea* pArea, ListEdge eEdge, float fFraction, float fPixels)
{
    if (!pArea)
        return;
    UIRegion& r = pArea->mRegion;
    switch (eEdge)
    {
    case LIST_EDGE_LEFT:
        r.SetLeft(fFraction, fPixels);
        break;
    case LIST_EDGE_RIGHT:
        r.SetRight(fFraction, fPixels);
        break;
    case LIST_EDGE_TOP:
        r.SetTop(fFraction, fPixels);
        break;
    default:
        r.SetBottom(fFraction, fPixels);
        break;
    }
}

// A group of children "<prefix><n>" from 0 to the first missing one.
template <typename T, typename Find> std::vector<T*> FindNumbered(const char* pcPrefix, Find fnFind)
{
    // Stops at the first gap: with Pic0, Pic1 and Pic3 present only Pic0 and Pic1 are kept, and a
    // missing "<prefix>0" gives an empty group.
    std::vector<T*> vec;
    for (int i = 0;; ++i)
    {
        const std::string sName = pcPrefix + std::to_string(i);
        T* p = fnFind(sName.c_str());
        if (!p)
            return vec;
        vec.push_back(p);
    }
}
// A handler bound to the object is cleared on an area that outlives it; one
// that another object bound since stays.
template <typename Delegate> void UnbindFromList(Delegate& rDelegate, const void* pObject)
{
    // Only clears the handler when its bound object is pObject, so a handler another object bound
    // later survives.
    if (rDelegate.GetObject() == pObject)
        rDelegate.clear();
}
} // namespace

// ---- CtUIListItemEx

// One anchor setter of a child found by position in a group.
#define NX_LIST_EDGE(Class, Name, Group, Edge)                                                               \
    void Class::Name(int i, float fFraction, float fPixels)                                                  \
    {                                                                                                        \
        SetListEdge(ListChildAt(Group, i), Edge, fFraction, fPixels);                                        \
    }
// Each expands to a setter for one anchor of the i-th child of a group; an out-of-range i does
// nothing.
NX_LIST_EDGE(CtUIListItemEx, SetPictureLeft, m_vecPictures, LIST_EDGE_LEFT)
NX_LIST_EDGE(CtUIListItemEx, SetPictureRight, m_vecPictures, LIST_EDGE_RIGHT)
NX_LIST_EDGE(CtUIListItemEx, SetPictureTop, m_vecPictures, LIST_EDGE_TOP)
NX_LIST_EDGE(CtUIListItemEx, SetPictureBottom, m_vecPictures, LIST_EDGE_BOTTOM)
NX_LIST_EDGE(CtUIListItemEx, SetSubPictureLeft, m_vecSubPictures, LIST_EDGE_LEFT)
NX_LIST_EDGE(CtUIListItemEx, SetSubPictureRight, m_vecSubPictures, LIST_EDGE_RIGHT)
NX_LIST_EDGE(CtUIListItemEx, SetSubPictureTop, m_vecSubPictures, LIST_EDGE_TOP)
NX_LIST_EDGE(CtUIListItemEx, SetSubPictureBottom, m_vecSubPictures, LIST_EDGE_BOTTOM)
NX_LIST_EDGE(CtUIListItemEx, SetLabelLeft, m_vecLabels, LIST_EDGE_LEFT)
NX_LIST_EDGE(CtUIListItemEx, SetLabelRight, m_vecLabels, LIST_EDGE_RIGHT)
NX_LIST_EDGE(CtUIListItemEx, SetLabelTop, m_vecLabels, LIST_EDGE_TOP)
NX_LIST_EDGE(CtUIListItemEx, SetLabelBottom, m_vecLabels, LIST_EDGE_BOTTOM)

bool CtUIListItemEx::Initialize()
{
    // Groups are emptied first, so a second call finds the children afresh; without a UI or widget
    // they stay empty and the call still answers true.
    m_vecPictures.clear();
    m_vecSubPictures.clear();
    m_vecLabels.clear();
    if (!m_pUI || !m_pWidget)
        return true;
    m_vecPictures =
        FindNumbered<UIPicture>("Pic", [this](const char* pc) { return m_pUI->FindPicture(m_pWidget, pc); });
    m_vecSubPictures = FindNumbered<UISubPicture>("SubPic", [this](const char* pc)
                                                  { return m_pUI->FindSubPicture(m_pWidget, pc); });
    m_vecLabels =
        FindNumbered<UILabel>("Label", [this](const char* pc) { return m_pUI->FindLabel(m_pWidget, pc); });
    return true;
}

// Used for rows with no entry: labels get a single space and every child goes to alpha 0, while
// textures and skins stay set.
void CtUIListItemEx::Clear()
{
    for (UILabel* pLabel : m_vecLabels)
    {
        pLabel->SetText(String(" "));
        pLabel->SetAlpha(0.0f, 0.0f);
    }
    for (UIPicture* pPicture : m_vecPictures)
        pPicture->SetAlpha(0.0f, 0.0f);
    for (UISubPicture* pPicture : m_vecSubPictures)
        pPicture->SetAlpha(0.0f, 0.0f);
}

UIPicture* CtUIListItemEx::GetPicture(int i) const
{
    return ListChildAt(m_vecPictures, i);
}

UISubPicture* CtUIListItemEx::GetSubPicture(int i) const
{
    return ListChildAt(m_vecSubPictures, i);
}

UILabel* CtUIListItemEx::GetLabel(int i) const
{
    return ListChildAt(m_vecLabels, i);
}

// Sets the texture even when it is null and makes the picture visible.
void CtUIListItemEx::SetPicture(int i, ITexture* pTexture)
{
    if (UIPicture* pPicture = GetPicture(i))
    {
        pPicture->SetTexture(pTexture);
        pPicture->SetAlpha(1.0f, 0.0f);
    }
}

// Skin before face, then shown; an out-of-range index does nothing.
void CtUIListItemEx::SetSubPicture(int i, UISkin* pSkin, const String& sFace)
{
    if (UISubPicture* pPicture = GetSubPicture(i))
    {
        pPicture->SetSkin(pSkin, true);
        pPicture->SetFace(sFace, true);
        pPicture->SetAlpha(1.0f, 0.0f);
    }
}

void CtUIListItemEx::SetLabel(int i, const String& sText)
{
    if (UILabel* pLabel = GetLabel(i))
    {
        pLabel->SetText(sText);
        pLabel->SetAlpha(1.0f, 0.0f);
    }
}

// ---- CtUIListHeader

CtUIListHeader::~CtUIListHeader()
{
    // The header's buttons stay in the UI tree, so handlers still bound to this header are cleared
    // before it goes.
    for (const std::vector<UIButton*>* pGroup :
         {&m_vecPictureButtons, &m_vecSubPictureButtons, &m_vecLabelButtons})
        for (UIButton* pButton : *pGroup)
            UnbindFromList(pButton->mOnKey, this);
    if (m_pCloseButton)
        UnbindFromList(m_pCloseButton->mOnKey, this);
}

bool CtUIListHeader::Initialize()
{
    // Without a title frame or UI nothing is found or bound and the header answers false.
    if (!m_pTitleFrame || !m_pUI)
        return false;
    // Pairs a name prefix with the vector it fills and the handler its buttons get; a button's
    // position in its vector is its column number.
    struct Group
    {
        const char* pcPrefix;
        std::vector<UIButton*>* pButtons;
        bool (CtUIListHeader::*pfnHandler)(UIArea*, const Vector2i*, uint16_t, bool);
    };
    const Group aGroups[] = {
        {"Picture_But", &m_vecPictureButtons, &CtUIListHeader::OnPictureButton},
        {"SubPicture_But", &m_vecSubPictureButtons, &CtUIListHeader::OnSubPictureButton},
        {"Label_But", &m_vecLabelButtons, &CtUIListHeader::OnLabelButton},
    };
    for (const Group& g : aGroups)
    {
        *g.pButtons = FindNumbered<UIButton>(g.pcPrefix, [this](const char* pc)
                                             { return m_pUI->FindButton(m_pTitleFrame, pc); });
        for (UIButton* pButton : *g.pButtons)
            pButton->mOnKey = fastdelegate::MakeDelegate(this, g.pfnHandler);
    }
    // The close button is optional; when it is missing, no close callback can fire.
    m_pCloseButton = m_pUI->FindButton(m_pTitleFrame, "Close Button");
    if (m_pCloseButton)
        m_pCloseButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIListHeader::OnCloseButton);
    return true;
}

UIButton* CtUIListHeader::GetPictureButton(int i) const
{
    return ListChildAt(m_vecPictureButtons, i);
}

UIButton* CtUIListHeader::GetSubPictureButton(int i) const
{
    return ListChildAt(m_vecSubPictureButtons, i);
}

UIButton* CtUIListHeader::GetLabelButton(int i) const
{
    return ListChildAt(m_vecLabelButtons, i);
}

NX_LIST_EDGE(CtUIListHeader, SetPictureButtonLeft, m_vecPictureButtons, LIST_EDGE_LEFT)
NX_LIST_EDGE(CtUIListHeader, SetPictureButtonRight, m_vecPictureButtons, LIST_EDGE_RIGHT)
NX_LIST_EDGE(CtUIListHeader, SetPictureButtonTop, m_vecPictureButtons, LIST_EDGE_TOP)
NX_LIST_EDGE(CtUIListHeader, SetPictureButtonBottom, m_vecPictureButtons, LIST_EDGE_BOTTOM)
NX_LIST_EDGE(CtUIListHeader, SetSubPictureButtonLeft, m_vecSubPictureButtons, LIST_EDGE_LEFT)
NX_LIST_EDGE(CtUIListHeader, SetSubPictureButtonRight, m_vecSubPictureButtons, LIST_EDGE_RIGHT)
NX_LIST_EDGE(CtUIListHeader, SetSubPictureButtonTop, m_vecSubPictureButtons, LIST_EDGE_TOP)
NX_LIST_EDGE(CtUIListHeader, SetSubPictureButtonBottom, m_vecSubPictureButtons, LIST_EDGE_BOTTOM)
NX_LIST_EDGE(CtUIListHeader, SetLabelButtonLeft, m_vecLabelButtons, LIST_EDGE_LEFT)
NX_LIST_EDGE(CtUIListHeader, SetLabelButtonRight, m_vecLabelButtons, LIST_EDGE_RIGHT)
NX_LIST_EDGE(CtUIListHeader, SetLabelButtonTop, m_vecLabelButtons, LIST_EDGE_TOP)
NX_LIST_EDGE(CtUIListHeader, SetLabelButtonBottom, m_vecLabelButtons, LIST_EDGE_BOTTOM)
#undef NX_LIST_EDGE

void CtUIListHeader::SetPictureButtonSkin(int i, const String& sSkin)
{
    if (UIButton* pButton = GetPictureButton(i))
        pButton->GetPicture().SetSkin(m_pUI->GetSkin(sSkin), true);
}

void CtUIListHeader::SetSubPictureButtonSkin(int i, const String& sSkin)
{
    if (UIButton* pButton = GetSubPictureButton(i))
        pButton->GetPicture().SetSkin(m_pUI->GetSkin(sSkin), true);
}

void CtUIListHeader::SetLabelButtonSkin(int i, const String& sSkin)
{
    if (UIButton* pButton = GetLabelButton(i))
    {
        pButton->GetPicture().SetSkin(m_pUI->GetSkin(sSkin), true);
        // Only label buttons are also made visible here.
        pButton->SetAlpha(1.0f, 0.0f);
    }
}

// Fires only on a left-button release inside the button. The column is the button's position in
// the given group, or -1 if it is not in it; releasing on Label_But2 calls m_fnColumn(2). Groups
// share numbers, so Picture_But0 and Label_But0 both report 0.
void CtUIListHeader::OnColumn(const std::vector<UIButton*>& vecGroup, UIArea* pArea, const Vector2i* pPoint,
                              uint16_t uKey, bool bPressed)
{
    if (uKey != KEY_MOUSE_LEFT || bPressed || !pArea || !pPoint || !pArea->mRegion.Contains(*pPoint))
        return;
    const auto it = std::find(vecGroup.begin(), vecGroup.end(), pArea);
    const int iColumn = it == vecGroup.end() ? -1 : int(it - vecGroup.begin());
    if (m_fnColumn)
        m_fnColumn(iColumn);
}

bool CtUIListHeader::OnPictureButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    OnColumn(m_vecPictureButtons, pArea, pPoint, uKey, bPressed);
    return true;
}

bool CtUIListHeader::OnSubPictureButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    OnColumn(m_vecSubPictureButtons, pArea, pPoint, uKey, bPressed);
    return true;
}

bool CtUIListHeader::OnLabelButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    OnColumn(m_vecLabelButtons, pArea, pPoint, uKey, bPressed);
    return true;
}

// Same release-inside test as the columns; the callback always gets 0.
bool CtUIListHeader::OnCloseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (uKey == KEY_MOUSE_LEFT && !bPressed && pArea && pPoint && pArea->mRegion.Contains(*pPoint) &&
        m_fnClose)
        m_fnClose(0);
    return true;
}

// ---- CtUIListEx

CtUIListEx::~CtUIListEx()
{
    // The widgets belong to the UI root and stay: none may call back here.
    for (UIArea* pFrame : {static_cast<UIArea*>(m_pListFrame), static_cast<UIArea*>(m_pCtrlFrame),
                           static_cast<UIArea*>(m_pTitleFrame)})
        if (pFrame)
        {
            UnbindFromList(pFrame->mOnKey, this);
            UnbindFromList(pFrame->mOnScroll, this);
        }
    for (UIButton* pArrow : {m_pUpArrow, m_pDownArrow})
        if (pArrow)
            UnbindFromList(pArrow->mOnKey, this);
    if (m_pSlider)
        UnbindFromList(m_pSlider->mOnValueChange, this);
    for (const auto& pCtrl : m_vecItemCtrls)
        if (UIButton* pButton = pCtrl ? pCtrl->GetWidget() : nullptr)
        {
            UnbindFromList(pButton->mOnKey, this);
            UnbindFromList(pButton->mOnTooltip, this);
        }
    // Entries and pooled entries go first, then the header, whose destructor unbinds its own
    // buttons, then the row controls, whose buttons were unbound above.
    m_vecPool.clear();
    m_kItems.clear();
    m_pHeader.reset();
    m_vecItemCtrls.clear();
}

// Each required widget that is missing logs and returns false, leaving the pointers found before
// it set. The required widgets are ListFrame, ListCtrlFrame, ModelItem and "Button Select"; the
// title frame, arrows and slider are optional.
bool CtUIListEx::Initialize()
{
    // Logs under the shared title and yields false, so each check fits on one line.
    auto Fail = [](const char* pcText)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kListInitTitle, "%s", pcText);
        return false;
    };
    if (!m_pUI)
        return Fail("UISystem is not exist");
    m_pListFrame = m_pUI->FindFrame(m_pParent, "ListFrame");
    if (!m_pListFrame)
        return Fail("UIFrame(ListFrame) is not exist");
    m_pTitleFrame = m_pUI->FindFrame(m_pListFrame, "TitleFrame");
    m_pCtrlFrame = m_pUI->FindFrame(m_pListFrame, "ListCtrlFrame");
    if (!m_pCtrlFrame)
    {
        // Reported with the name "ListCtrl", not the frame's own name.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kListInitTitle, "UICtrl(%s) is not exist",
                  "ListCtrl");
        return false;
    }
    m_pTemplate = m_pUI->FindButton(m_pCtrlFrame, "ModelItem");
    if (!m_pTemplate)
        return Fail("UIModelItem is not exist");
    m_pSelection = m_pUI->FindSubPicture(m_pCtrlFrame, "Button Select");
    if (!m_pSelection)
        return Fail("Button Selected is not exist");
    m_pUpArrow = m_pUI->FindButton(m_pListFrame, "Up Button");
    m_pDownArrow = m_pUI->FindButton(m_pListFrame, "Down Button");
    m_pSlider = m_pUI->FindSlider(m_pListFrame, "Scroll");

    // The template's bottom is a fraction of the control frame. For b = 0.2: 1 / 0.2 = 5, plus 0.1
    // gives 5.1, which floors to 5 rows. The 0.1 keeps a quotient like 4.9999 from dropping to 4.
    // For b = 0.3: 3.33 + 0.1 floors to 3.
    const float b = m_pTemplate->mRegion.mBottom.mRelative;
    // A NaN fraction is refused as well: it would give no number of rows.
    if (!(b > 0))
        return Fail("ModelItem Bottom is zero");
    // A template thinner than a thousandth of the frame is a broken
    // document, not a thousand rows.
    m_iRows = int(std::floor(1.0f / std::max(b, 0.001f) + 0.1f));
    // Must follow m_iRows, since one row control is made per row.
    CreateItemCtrls();
    // Built even without a title frame; its Initialize then returns false, which is ignored, and
    // its groups stay empty.
    m_pHeader.reset(new CtUIListHeader(m_pUI, m_pTitleFrame));
    m_pHeader->Initialize();

    BindFrame(m_pListFrame);
    BindFrame(m_pCtrlFrame);
    BindFrame(m_pTitleFrame);
    // Arrows are bound only as a pair.
    if (m_pUpArrow && m_pDownArrow)
    {
        m_pUpArrow->mOnKey = fastdelegate::MakeDelegate(this, &CtUIListEx::OnUpArrow);
        m_pDownArrow->mOnKey = fastdelegate::MakeDelegate(this, &CtUIListEx::OnDownArrow);
    }
    if (m_pSlider)
    {
        m_pSlider->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUIListEx::OnScrollValueChange);
        // Value 1 is the top of the list, matching m_iTop starting at the first entry.
        m_pSlider->SetValue(1.0f);
    }
    return true;
}

void CtUIListEx::BindFrame(UIArea* pFrame)
{
    if (!pFrame)
        return;
    pFrame->mOnKey = fastdelegate::MakeDelegate(this, &CtUIListEx::OnListKey);
    pFrame->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIListEx::OnListScroll);
}

// Makes rows 0 to m_iRows - 1; duplicate indices are refused by AddItemCtrl, and the answer is
// always true.
bool CtUIListEx::CreateItemCtrls()
{
    for (int i = 0; i < m_iRows; ++i)
        AddItemCtrl(i);
    return true;
}

// Clones the template as "ItemCtrl<i>", finds its children, then moves it down by its index. Top
// becomes i times the template's bottom fraction plus i times its top pixels; bottom becomes (i +
// 1) times both bottom values. With a template bottom of 0.2, row 2 spans 0.4 to 0.6 of the frame.
std::unique_ptr<CtUIListItemEx> CtUIListEx::CreateItemCtrl(int iIndex)
{
    std::unique_ptr<CtUIListItemEx> pCtrl(new CtUIListItemEx(iIndex, m_pUI));
    String sName;
    sName.Format("ItemCtrl%d", iIndex);
    UIButton* pButton = m_pUI->AddButton(m_pCtrlFrame, sName.c_str());
    CtUISystem::CopyUILayout(pButton, m_pTemplate);
    pCtrl->SetWidget(pButton);
    pCtrl->Initialize();
    // A failed AddButton still yields a row control, with a null widget; later code checks
    // GetWidget before use.
    if (!pButton)
        return pCtrl;
    UIRegion& r = pButton->mRegion;
    const float f = float(iIndex);
    // Copies taken before SetTop overwrites r.mTop.
    const UIAnchor kTop = r.mTop, kBottom = r.mBottom;
    r.SetTop(f * kBottom.mRelative, f * kTop.mAbsolute);
    r.SetBottom((f + 1) * kBottom.mRelative, (f + 1) * kBottom.mAbsolute);
    pButton->SetAlpha(1.0f, 0.0f);
    pButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIListEx::OnItemButtonEvent);
    pButton->mOnTooltip = fastdelegate::MakeDelegate(this, &CtUIListEx::OnIgnoredTooltip);
    return pCtrl;
}

std::unique_ptr<CtUIListItemVir> CtUIListEx::NewItem(int)
{
    return std::unique_ptr<CtUIListItemVir>(new CtUIListItemVir());
}

void CtUIListEx::FocusList()
{
    if (m_pCtrlFrame)
        m_pCtrlFrame->SetKeyboardFocus();
}

// Logs and returns false for an index already present.
bool CtUIListEx::AddItemCtrl(int iIndex)
{
    if (GetItemCtrl(iIndex))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIListEx::AddItemCtrl() Error!",
                  "itemctrl(%d) is exist", iIndex);
        return false;
    }
    // Appended in creation order, so a control's position matches its index; RowOfWidget and
    // GetItemCtrlAt index by position.
    m_vecItemCtrls.push_back(CreateItemCtrl(iIndex));
    return true;
}

// An existing key returns its entry unchanged, so keys stay unique. Otherwise the oldest pooled
// entry is reused, or a new one is made, and it is appended, so insertion order is display order.
// A pooled entry is not cleared here.
CtUIListItemVir* CtUIListEx::AddItem(int iKey)
{
    if (CtUIListItemVir* pFound = FindItem(iKey))
        return pFound;
    std::unique_ptr<CtUIListItemVir> pItem = TakePooledItem();
    if (!pItem)
        pItem = NewItem(iKey);
    pItem->SetKey(iKey);
    m_kItems.push_back(std::move(pItem));
    return m_kItems.back().get();
}

// Takes ownership from the caller and answers the pooled pointer.
CtUIListItemVir* CtUIListEx::ReleaseItem(std::unique_ptr<CtUIListItemVir> pItem)
{
    m_vecPool.push_back(std::move(pItem));
    return m_vecPool.back().get();
}

// Removes only the first match; a missing key still answers true. Moving first leaves an empty
// slot, which erase then drops.
bool CtUIListEx::RemoveItem(int iKey)
{
    for (auto it = m_kItems.begin(); it != m_kItems.end(); ++it)
        if ((*it)->GetKey() == iKey)
        {
            ReleaseItem(std::move(*it));
            m_kItems.erase(it);
            break;
        }
    return true;
}

// Every entry goes to the pool; m_iTop is left for Refresh or ClampTop to pull back into range.
void CtUIListEx::RemoveAllItems()
{
    for (std::unique_ptr<CtUIListItemVir>& pItem : m_kItems)
        ReleaseItem(std::move(pItem));
    m_kItems.clear();
}

CtUIListItemEx* CtUIListEx::GetItemCtrl(int iIndex)
{
    for (const std::unique_ptr<CtUIListItemEx>& pCtrl : m_vecItemCtrls)
        if (pCtrl->GetIndex() == iIndex)
            return pCtrl.get();
    return nullptr;
}

CtUIListItemVir* CtUIListEx::FindItem(int iKey)
{
    for (const std::unique_ptr<CtUIListItemVir>& pItem : m_kItems)
        if (pItem->GetKey() == iKey)
            return pItem.get();
    return nullptr;
}

// Hands out the oldest pooled entry first.
std::unique_ptr<CtUIListItemVir> CtUIListEx::TakePooledItem()
{
    if (m_vecPool.empty())
        return nullptr;
    std::unique_ptr<CtUIListItemVir> pItem = std::move(m_vecPool.front());
    m_vecPool.erase(m_vecPool.begin());
    return pItem;
}

CtUIListItemEx* CtUIListEx::GetItemCtrlAt(int iRow)
{
    // Bounded by both the row count and the controls actually made.
    return iRow >= 0 && iRow < m_iRows && size_t(iRow) < m_vecItemCtrls.size()
               ? m_vecItemCtrls[size_t(iRow)].get()
               : nullptr;
}

// Row r shows entry m_iTop + r: with top 7, row 2 shows entry 9, and null once that is past the
// last entry.
CtUIListItemVir* CtUIListEx::GetItemAtRow(int iRow)
{
    const long lPosition = long(m_iTop) + iRow;
    if (lPosition < 0 || size_t(lPosition) >= m_kItems.size())
        return nullptr;
    auto it = m_kItems.begin();
    std::advance(it, lPosition);
    return it->get();
}

// Position in display order, or -1 when the key is absent.
int CtUIListEx::IndexOfKey(int iKey)
{
    int i = 0;
    for (const std::unique_ptr<CtUIListItemVir>& pItem : m_kItems)
    {
        if (pItem->GetKey() == iKey)
            return i;
        ++i;
    }
    return -1;
}

// A null area, or one that is no row button, gives -1.
int CtUIListEx::RowOfWidget(UIArea* pArea)
{
    for (size_t i = 0; i < m_vecItemCtrls.size(); ++i)
        if (pArea && m_vecItemCtrls[i]->GetWidget() == pArea)
            return int(i);
    return -1;
}

void CtUIListEx::ShowSelection(bool bOn)
{
    if (m_pSelection)
        m_pSelection->SetAlpha(bOn ? 1.0f : 0.0f, 0.0f);
}

// Clamps the top into 0 to n - c: with n = 12 and c = 5, top 10 becomes 7; with n = 3, n - c = -2
// becomes 0. Row k then gets entry top + k, and rows past the last entry are cleared.
void CtUIListEx::Refresh()
{
    const int n = int(m_kItems.size());
    const int c = int(m_vecItemCtrls.size());
    m_iTop = std::max(std::min(m_iTop, n - c), 0);
    auto it = m_kItems.begin();
    // The min keeps the advance from passing the end of the entries.
    std::advance(it, std::min(m_iTop, n));
    for (const std::unique_ptr<CtUIListItemEx>& pCtrl : m_vecItemCtrls)
    {
        UIButton* pButton = pCtrl->GetWidget();
        const bool bItem = it != m_kItems.end();
        FillItemCtrl(bItem ? it->get() : nullptr, pCtrl.get());
        if (pButton)
        {
            // Empty rows are disabled and take no events, so a click never reaches an entry-less
            // row.
            pButton->SetEnabled(bItem);
            pButton->SetReceivesEvents(bItem);
        }
        if (bItem)
            ++it;
    }
    UpdateScrollBar();
    UpdateSelection();
}

// Only the columns the entry lists are written; columns it leaves out keep what the row showed
// before.
void CtUIListEx::FillItemCtrl(CtUIListItemVir* pItem, CtUIListItemEx* pCtrl)
{
    if (!pCtrl)
        return;
    if (!pItem)
    {
        pCtrl->Clear();
        return;
    }
    for (const auto& kLabel : pItem->GetLabels())
        pCtrl->SetLabel(kLabel.first, kLabel.second);
    for (const auto& kSub : pItem->GetSubPictures())
        pCtrl->SetSubPicture(kSub.first, m_pUI->GetSkin(kSub.second.first), kSub.second.second);
    IGraphics* pGraphics = m_pUI->GetGraphics();
    for (const auto& kPicture : pItem->GetPictures())
    {
        ITexture* pTexture = nullptr;
        // An empty path or no graphics gives a null texture, still shown by SetPicture. Otherwise
        // the texture is first asked for with false; if none comes back, it is asked for with true
        // and loaded from the path.
        if (!kPicture.second.IsEmpty() && pGraphics)
        {
            pTexture = pGraphics->GetTexture(kPicture.second, false);
            if (!pTexture)
            {
                pTexture = pGraphics->GetTexture(kPicture.second, true);
                if (pTexture)
                    pTexture->Load(kPicture.second, 0);
            }
        }
        pCtrl->SetPicture(kPicture.first, pTexture);
    }
}

// Scroll parts show only with more entries than rows: 8 entries over 5 rows shows them, 5 entries
// hides them.
void CtUIListEx::UpdateScrollBar()
{
    if (!m_pSlider)
        return;
    const bool bScroll = int(m_kItems.size()) > m_iRows;
    const float fAlpha = bScroll ? 1.0f : 0.0f;
    m_pSlider->SetAlpha(fAlpha, 0.0f);
    SizeKnob(m_pSlider, size_t(std::max(m_iRows, 0)), m_kItems.size());
    if (m_pUpArrow && m_pDownArrow)
    {
        m_pUpArrow->SetAlpha(fAlpha, 0.0f);
        m_pDownArrow->SetAlpha(fAlpha, 0.0f);
    }
    if (!m_pCtrlFrame)
        return;
    // When scrolling, the rows end at the slider's left edge; otherwise they stretch to its right
    // edge and take its width.
    const UIAnchor& kEdge = bScroll ? m_pSlider->mRegion.mLeft : m_pSlider->mRegion.mRight;
    m_pCtrlFrame->mRegion.SetRight(kEdge.mRelative, kEdge.mAbsolute);
}

// The selected entry's index minus the top gives its row: with top 4 and index 6 it sits over row
// 2. It is hidden when the key is missing or off screen; a row without a widget leaves it where it
// was.
void CtUIListEx::UpdateSelection()
{
    const int iIndex = IndexOfKey(m_iSelectedKey);
    const int iRow = iIndex - m_iTop;
    if (iIndex < 0 || iRow < 0 || iRow >= m_iRows)
    {
        ShowSelection(false);
        return;
    }
    if (CtUIListItemEx* pCtrl = GetItemCtrlAt(iRow))
        if (pCtrl->GetWidget())
            SetSelectionRegion(pCtrl->GetWidget()->mRegion);
}

// Shows the selection even when there is no picture; ShowSelection then does nothing.
void CtUIListEx::SetSelectionRegion(UIRegion kRegion)
{
    if (m_pSelection)
        CopyAnchors(m_pSelection->mRegion, kRegion);
    ShowSelection(true);
}

// Applies the same anchor to child i of every row, so columns line up down the list.
#define NX_LIST_EDGE_ALL(Name)                                                                               \
    void CtUIListEx::Name(int i, float fFraction, float fPixels)                                             \
    {                                                                                                        \
        for (const std::unique_ptr<CtUIListItemEx>& pCtrl : m_vecItemCtrls)                                  \
            pCtrl->Name(i, fFraction, fPixels);                                                              \
    }
NX_LIST_EDGE_ALL(SetPictureLeft)
NX_LIST_EDGE_ALL(SetPictureRight)
NX_LIST_EDGE_ALL(SetPictureTop)
NX_LIST_EDGE_ALL(SetPictureBottom)
NX_LIST_EDGE_ALL(SetSubPictureLeft)
NX_LIST_EDGE_ALL(SetSubPictureRight)
NX_LIST_EDGE_ALL(SetSubPictureTop)
NX_LIST_EDGE_ALL(SetSubPictureBottom)
NX_LIST_EDGE_ALL(SetLabelLeft)
NX_LIST_EDGE_ALL(SetLabelRight)
NX_LIST_EDGE_ALL(SetLabelTop)
NX_LIST_EDGE_ALL(SetLabelBottom)
#undef NX_LIST_EDGE_ALL

uint32_t CtUIListEx::DoubleClickMilliseconds() const
{
    // Falls back to the system default when there is no UI.
    return m_pUI ? m_pUI->GetDoubleClickTime() : CtUISystem::DEFAULT_DOUBLE_CLICK_MS;
}

// Left or right button only, inside the row. A press selects the row's entry and moves the
// selection over it; a release leaves the selection alone.
bool CtUIListEx::OnItemButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if ((uKey != KEY_MOUSE_LEFT && uKey != KEY_MOUSE_RIGHT) || !pArea || !pPoint ||
        !pArea->mRegion.Contains(*pPoint))
        return true;
    const int iRow = RowOfWidget(pArea);
    if (iRow < 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  uKey == KEY_MOUSE_LEFT ? "CtUIListEx::OnItemButton() MouseLeft Error!"
                                         : "CtUIListEx::OnItemButton() MouseRight Error!",
                  "%s", "ItemCtrl index is -1");
        return true;
    }
    // Rows with no entry do nothing.
    CtUIListItemVir* pItem = GetItemAtRow(iRow);
    if (!pItem)
        return true;
    const int iKey = pItem->GetKey();
    if (bPressed)
    {
        SetSelectionRegion(pArea->mRegion);
        SetSelectedKey(iKey);
    }
    if (uKey == KEY_MOUSE_LEFT)
    {
        if (m_fnLeftClick)
            m_fnLeftClick(iKey, bPressed);
        // A double click is a release on the same key within the double-click time of the previous
        // release. With a 500 ms limit, releases on key 4 at 1000 and 1300 ms count as a double.
        // The time is updated each release, so a third quick release fires again.
        if (m_fnDoubleClick && !bPressed)
        {
            const uint32_t uNow = GetCurTime();
            // Unsigned subtraction stays correct when the millisecond counter wraps.
            const bool bDouble =
                m_bClicked && m_iLastClickKey == iKey && uNow - m_uLastClickTime < DoubleClickMilliseconds();
            m_bClicked = true;
            m_iLastClickKey = iKey;
            m_uLastClickTime = uNow;
            if (bDouble)
                m_fnDoubleClick(iKey);
        }
    }
    else if (m_fnRightClick)
        m_fnRightClick(iKey, bPressed);
    return true;
}

void CtUIListEx::SetItemCtrlEnabled(int iRow, bool bOn)
{
    CtUIListItemEx* pCtrl = GetItemCtrlAt(iRow);
    if (pCtrl && pCtrl->GetWidget())
        pCtrl->GetWidget()->SetEnabled(bOn);
}

void CtUIListEx::SetItemCtrlReceivesEvents(int iRow, bool bOn)
{
    CtUIListItemEx* pCtrl = GetItemCtrlAt(iRow);
    if (pCtrl && pCtrl->GetWidget())
        pCtrl->GetWidget()->SetReceivesEvents(bOn);
}

// Top at most n - rows, then at least 0: with n = 10 and 5 rows, top 8 becomes 5; with n = 3 it
// becomes 0.
void CtUIListEx::ClampTop()
{
    const int n = int(m_kItems.size());
    if (m_iTop + m_iRows > n)
        m_iTop = n - m_iRows;
    if (m_iTop < 0)
        m_iTop = 0;
}

// Value 1 - top / range: with 15 entries over 5 rows the range is 10, so top 4 gives 0.6. Nothing
// changes when everything fits or there is no slider.
void CtUIListEx::ShowTopOnSlider()
{
    const int iRange = int(m_kItems.size()) - m_iRows;
    if (iRange > 0 && m_pSlider)
        m_pSlider->SetValue(std::min(std::max(1.0f - float(m_iTop) / float(iRange), 0.0f), 1.0f));
}

// A positive amount moves the top toward the first entry. int() truncates toward zero, so top 3
// scrolled by 1.5 lands on 1. Only the top and slider change here; the rows are refilled by
// Refresh.
bool CtUIListEx::OnListScroll(UIArea*, const Vector2i*, float fAmount)
{
    // A wheel amount far outside any int (a broken device) keeps the top.
    const float fTop = float(m_iTop) - fAmount;
    if (std::isfinite(fTop) && std::fabs(fTop) < 1.0e9f)
        m_iTop = int(fTop);
    ClampTop();
    ShowTopOnSlider();
    return true;
}

// Acts on the press, moving the top up by one entry.
bool CtUIListEx::OnUpArrow(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (bPressed && uKey == KEY_MOUSE_LEFT && pArea && pPoint && pArea->mRegion.Contains(*pPoint))
        OnListScroll(pArea, pPoint, 1.0f);
    return true;
}

// Acts on the press, moving the top down by one entry.
bool CtUIListEx::OnDownArrow(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (bPressed && uKey == KEY_MOUSE_LEFT && pArea && pPoint && pArea->mRegion.Contains(*pPoint))
        OnListScroll(pArea, pPoint, -1.0f);
    return true;
}

bool CtUIListEx::OnScrollValueChange(UIArea*)
{
    if (m_pSlider)
    {
        const float v = m_pSlider->GetValue();
        // Inverse of ShowTopOnSlider: with range 10 and v = 0.6 it gives 4.0001, so 4. The 0.001
        // keeps 3.9999 from truncating to 3; a negative range is fixed by ClampTop.
        m_iTop = int(float(int(m_kItems.size()) - m_iRows) * (1.0f - v) + 0.001f);
    }
    ClampTop();
    Refresh();
    return true;
}

// Only the press state is passed on, with 0 in place of the key; the area, point and key code are
// dropped.
bool CtUIListEx::OnListKey(UIArea*, const Vector2i*, uint16_t, bool bPressed)
{
    if (m_fnListKey)
        m_fnListKey(0, bPressed);
    return true;
}
} // namespace Nx
