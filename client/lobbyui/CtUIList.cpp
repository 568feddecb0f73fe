/*
 * Binds a scrolling list to its widgets and lays out its rows. The list lazily finds its control
 * frame "FrameCtrl" under the frame, then the selection marker and backgrounds; each finder does
 * nothing once its widget is found or while its parent is missing, so FindCtrl must come first.
 * Each row wraps a button named "Item<index>" under the control and copies the template's layout.
 * LayoutRows stacks the rows by the template's height. Key lookups go through two maps. The base
 * versions of CreateItem, KeyOfIndex and the event handlers create no rows, map every index to key
 * 0 and accept every event.
 */
#include "lobbyui/CtUIList.h"

#include "lobbyui/CtUISystem.h"
#include "lobbyui/UIKinds.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIPicture.h"

namespace Nx
{
CtUIListItem::CtUIListItem(int iIndex, CtUIList* pList) : m_pList(pList), m_iIndex(iIndex)
{
    // The widget is looked up at construction, so the list's control must already be found;
    // otherwise m_pWidget stays null and every setter below does nothing.
    m_pWidget = CreateWidget();
}

UIButton* CtUIListItem::CreateWidget()
{
    UIArea* pCtrl = m_pList ? m_pList->GetCtrl() : nullptr;
    if (!pCtrl)
        return nullptr;
    String sName;
    sName.Format("Item%d", m_iIndex);
    UIButton* pButton = FindChildOfKind<UIButton>(pCtrl, sName.c_str(), true);
    return pButton ? pButton : GetChildOfKind<UIButton>(pCtrl, sName.c_str());
}

bool CtUIListItem::Initialize()
{
    CopyTemplate();
    return true;
}

bool CtUIListItem::CopyTemplate()
{
    // This copies the template's layout onto the row's button and returns true even without a
    // list.
    if (m_pList)
        CtUISystem::CopyUILayout(m_pWidget, m_pList->GetTemplate());
    return true;
}

void CtUIListItem::SetSkin(UISkin* pSkin)
{
    m_pSkin = pSkin;
    if (m_pWidget)
        m_pWidget->GetPicture().SetSkin(pSkin, true);
}

void CtUIListItem::SetLeft(float fFraction, float fPixels)
{
    if (m_pWidget)
        m_pWidget->mRegion.SetLeft(fFraction, fPixels);
}

void CtUIListItem::SetRight(float fFraction, float fPixels)
{
    if (m_pWidget)
        m_pWidget->mRegion.SetRight(fFraction, fPixels);
}

void CtUIListItem::SetTop(float fFraction, float fPixels)
{
    if (m_pWidget)
        m_pWidget->mRegion.SetTop(fFraction, fPixels);
}

void CtUIListItem::SetBottom(float fFraction, float fPixels)
{
    if (m_pWidget)
        m_pWidget->mRegion.SetBottom(fFraction, fPixels);
}

void CtUIListItem::SetText(const String& sText)
{
    if (m_pWidget)
        m_pWidget->SetText(sText);
}

void CtUIListItem::SetEnabled(bool bOn)
{
    if (m_pWidget)
        m_pWidget->SetEnabled(bOn);
}

String CtUIListItem::GetName() const
{
    return m_pWidget ? m_pWidget->GetName() : String();
}

CtUIList::~CtUIList()
{
    // Not the virtual one: a subclass is gone by now.
    CtUIList::Release();
}

bool CtUIList::Release()
{
    // The rows are held by unique_ptr, so clearing the vector destroys them; the widget pointers
    // are only forgotten.
    m_vecRows.clear();
    m_pOwner = nullptr;
    m_pFrame = nullptr;
    m_pCtrl = nullptr;
    m_pFrameBackground = nullptr;
    m_pCtrlBackground = nullptr;
    m_pSelection = nullptr;
    m_pTemplate = nullptr;
    m_kRowsByKey.clear();
    m_kNumbersByKey.clear();
    return true;
}

void CtUIList::FindCtrl()
{
    if (m_pFrame && !m_pCtrl)
        m_pCtrl = GetChildOfKind<UIFrame>(m_pFrame, "FrameCtrl");
}

void CtUIList::FindSelection()
{
    if (m_pCtrl && !m_pSelection)
        m_pSelection = GetChildOfKind<UISubPicture>(m_pCtrl, "Button Selected");
}

void CtUIList::FindFrameBackground()
{
    if (m_pCtrl && m_pFrame && !m_pFrameBackground)
        m_pFrameBackground = GetChildOfKind<UISubPicture>(m_pFrame, "Background");
}

void CtUIList::FindCtrlBackground()
{
    if (m_pCtrl && !m_pCtrlBackground)
        m_pCtrlBackground = GetChildOfKind<UISubPicture>(m_pCtrl, "Background");
}

void CtUIList::Show()
{
    ShowFrame(true);
}

void CtUIList::Hide()
{
    ShowFrame(false);
}

void CtUIList::SetSelectionRegion(const UIRegion& kAnchors)
{
    if (m_pSelection)
        CopyAnchors(m_pSelection->mRegion, kAnchors);
    // The marker is shown even when it has no anchors copied; ShowSelection ignores a null marker.
    ShowSelection(true);
}

void CtUIList::SetSelectionRegionFrom(UIArea* pArea)
{
    if (pArea)
        SetSelectionRegion(pArea->mRegion);
}

void CtUIList::SelectItem(CtUIListItem* pRow)
{
    if (!pRow)
        ShowSelection(false);
    else
        SetSelectionRegionFrom(pRow->GetWidget());
}

void CtUIList::UpdateSelection()
{
    // A selected index above the first visible row hides the marker. Otherwise the row is found
    // through KeyOfIndex, and a key without a row also hides it.
    if (m_iFirstRow > m_iSelectedIndex)
        ShowSelection(false);
    else
        SelectItem(GetItem(KeyOfIndex(m_iSelectedIndex)));
}

namespace
{
void ShowListArea(UIArea* pArea, bool bOn)
{
    // Frames fade through Show and Hide; any other area fades by alpha, and a null area is
    // ignored.
    if (UIFrame* pFrame = OfKind<UIFrame>(pArea))
    {
        if (bOn)
            pFrame->Show(CtUIList::FADE_SECONDS);
        else
            pFrame->Hide(CtUIList::FADE_SECONDS);
    }
    else if (pArea)
        pArea->SetAlpha(bOn ? 1.0f : 0.0f, CtUIList::FADE_SECONDS);
}
} // namespace

void CtUIList::ShowFrame(bool bOn)
{
    ShowListArea(m_pFrame, bOn);
}

void CtUIList::ShowCtrl(bool bOn)
{
    ShowListArea(m_pCtrl, bOn);
}

void CtUIList::ShowSelection(bool bOn)
{
    // The selection marker changes at once, with no fade.
    if (m_pSelection)
        m_pSelection->SetAlpha(bOn ? 1.0f : 0.0f, 0.0f);
}

bool CtUIList::CreateRows(int n)
{
    // Nothing is created while the list already has n rows or more. Otherwise CreateItem is called
    // for indices 0 to n-1, each non-null item is appended, and the result is true either way.
    if (n <= GetRowCount())
        return true;
    for (int i = 0; i < n; ++i)
        if (std::unique_ptr<CtUIListItem> pRow = CreateItem(i))
            m_vecRows.push_back(std::move(pRow));
    return true;
}

std::unique_ptr<CtUIListItem> CtUIList::CreateItem(int)
{
    return nullptr;
}

void CtUIList::LayoutRows()
{
    UIArea* pTemplate = GetTemplate();
    if (!m_pFrame || !m_pCtrl || !pTemplate)
        return;
    const UIRegion& t = pTemplate->mRegion;
    // Each row takes the template's height in both fraction and pixels, and row i spans i to i+1
    // of that height from the control's top. For example, a template 24 pixels high puts row 2 at
    // 48..72 pixels.
    const float fHeight = t.mBottom.mRelative - t.mTop.mRelative;
    const float fPixels = t.mBottom.mAbsolute - t.mTop.mAbsolute;
    for (size_t i = 0; i < m_vecRows.size(); ++i)
    {
        CtUIListItem* pRow = m_vecRows[i].get();
        const float f = float(i);
        pRow->SetLeft(t.mLeft.mRelative, t.mLeft.mAbsolute);
        pRow->SetRight(t.mRight.mRelative, t.mRight.mAbsolute);
        pRow->SetTop(f * fHeight, f * fPixels);
        pRow->SetBottom((f + 1) * fHeight, (f + 1) * fPixels);
    }
}

int CtUIList::GetIndex(int iKey)
{
    const auto it = m_kNumbersByKey.find(iKey);
    // -1 means the key has no number.
    return it == m_kNumbersByKey.end() ? -1 : it->second;
}

bool CtUIList::RemoveIndex(int iKey)
{
    // Only the number is dropped; the key's row in m_kRowsByKey stays.
    m_kNumbersByKey.erase(iKey);
    return true;
}

CtUIListItem* CtUIList::GetItem(int iKey)
{
    const auto it = m_kRowsByKey.find(iKey);
    return it == m_kRowsByKey.end() ? nullptr : it->second;
}

CtUIListItem* CtUIList::GetRow(int i)
{
    // Indices outside 0..row count give null.
    return i >= 0 && i < GetRowCount() ? m_vecRows[size_t(i)].get() : nullptr;
}

bool CtUIList::OnItemKey(UIArea*, const Vector2i*, uint16_t, bool)
{
    return true;
}

bool CtUIList::OnItemMouseOver(UIArea*, bool)
{
    return true;
}

int CtUIList::KeyOfIndex(int)
{
    return 0;
}
} // namespace Nx
