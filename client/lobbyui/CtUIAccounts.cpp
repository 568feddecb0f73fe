/*
 * Runs the saved-account pop-up: a page of rows filled from the login panel's store, scrolled by a
 * slider, two arrows and the wheel, and closed when the pointer leaves it. Data goes from the
 * store through ListedAccounts into Refresh, which writes each shown row's label and records its
 * account in m_kRowAccounts under the row widget's name. The click handlers read that map back.
 * Every scroll ends in the slider's value, and OnSliderValueChange turns that value into the first
 * row and refreshes. Initialize must succeed before Refresh or ShowPopup, since they use the
 * widgets it finds.
 */
#include "lobbyui/CtUIAccounts.h"

#include "features/CtLoadUsers.h"
#include "lobbyui/CtUILogin.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/SliderKnob.h"
#include "lobbyui/UIKinds.h"

#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIRegion.h"
#include "ui/NxUISlider.h"
#include "ui/NxUIWindow.h"

#include <algorithm>

namespace Nx
{
namespace
{

// True only for the left mouse key with a point inside the area. A null area or point gives false.
bool AccountsLeftInside(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey)
{
    return uKey == KEY_MOUSE_LEFT && pArea && pPoint && pArea->mRegion.Contains(*pPoint);
}

// Hides a row by alpha and also stops it being enabled and getting events, so a blank row under
// the pointer can't be clicked.
void ShowAccountRow(CtUIAccountItem& rRow, bool bOn)
{
    UIButton* pWidget = rRow.GetWidget();
    if (!pWidget)
        return;
    pWidget->SetAlpha(bOn ? 1.0f : 0.0f, 0);
    pWidget->SetEnabled(bOn);
    pWidget->SetReceivesEvents(bOn);
}
} // namespace

// ---------------------------------------------------------------- row

bool CtUIAccountItem::Initialize()
{
    CtUIListItem::Initialize();
    // The lookups are scoped to this row's own widget, so every row copy finds its own label and
    // close button even though the names repeat.
    m_pAccountLabel = FindChildOfKind<UILabel>(GetWidget(), "AccountName");
    m_pCloseButton = FindChildOfKind<UIButton>(GetWidget(), "Close Button");
    return true;
}

void CtUIAccountItem::SetAccountName(const TUtString& sAccount)
{
    // Does nothing until Initialize has found the label.
    if (GetWidget() && m_pAccountLabel)
        m_pAccountLabel->SetText(String(sAccount.GetBuffer()));
}

// ---------------------------------------------------------------- list

CtUIAccounts::CtUIAccounts(CtUILogin* pLogin)
    : CtUIList(pLogin ? pLogin->GetOwner() : nullptr), m_pLogin(pLogin)
{
    // The page size fixes how many row widgets Initialize creates. Rows are reused while scrolling
    // rather than made per account.
    SetPageSize(PAGE_SIZE);
}

CtUIAccounts::~CtUIAccounts()
{
    Unbind();
}

void CtUIAccounts::Unbind()
{
    // Only the frame and the container have a scroll handler bound, so only they have mOnScroll
    // cleared here.
    for (UIArea* pArea : {m_pFrame, m_pCtrl})
        if (pArea)
        {
            pArea->mOnKey.clear();
            pArea->mOnScroll.clear();
            pArea->mOnMouseOver.clear();
        }
    for (UIArea* pArea : {static_cast<UIArea*>(m_pSlider), static_cast<UIArea*>(m_pUpButton),
                          static_cast<UIArea*>(m_pDownButton)})
        if (pArea)
        {
            pArea->mOnKey.clear();
            pArea->mOnMouseOver.clear();
            pArea->mOnValueChange.clear();
        }
    // Each row's widget and close button had delegates into this object bound in CreateItem. They
    // are cleared along with the shared widgets.
    for (int i = 0; i < GetRowCount(); ++i)
    {
        CtUIAccountItem* pRow = static_cast<CtUIAccountItem*>(GetRow(i));
        if (UIButton* pWidget = pRow->GetWidget())
        {
            pWidget->mOnKey.clear();
            pWidget->mOnMouseOver.clear();
        }
        if (UIButton* pClose = pRow->GetCloseButton())
        {
            pClose->mOnKey.clear();
            pClose->mOnMouseOver.clear();
        }
    }
}

CtUISystem* CtUIAccounts::GetOwner()
{
    // Fetched lazily and kept. A null owner stays null until the login panel has one.
    if (!m_pOwner && m_pLogin)
        m_pOwner = m_pLogin->GetOwner();
    return m_pOwner;
}

void CtUIAccounts::FindFrame()
{
    if (CtUISystem* pUI = GetOwner())
        m_pFrame = pUI->FindWindow(m_pLoginFrame, "Accounts Frame");
}

void CtUIAccounts::FindCtrl()
{
    if (CtUISystem* pUI = GetOwner())
        m_pCtrl = pUI->FindFrame(m_pLoginFrame, "Accounts Ctrl");
}

bool CtUIAccounts::Initialize()
{
    CtUISystem* pUI = GetOwner();
    // The login frame is read before FindFrame and FindCtrl, which search under it.
    m_pLoginFrame = m_pLogin ? m_pLogin->GetLoginFrame() : nullptr;
    if (!m_pLoginFrame || !pUI)
        return false;
    FindFrame();
    FindCtrl();
    m_pTemplate = pUI->FindButton(m_pCtrl, "ModelItem Button");
    m_pSlider = pUI->FindSlider(m_pFrame, "Accounts Slider");
    m_pUpButton = pUI->FindButton(m_pFrame, "Up Button");
    m_pDownButton = pUI->FindButton(m_pFrame, "Down Button");
    // The frame and the container may be missing without failing Initialize. The handlers below
    // bind to them only when they were found.
    if (!m_pTemplate || !m_pSlider || !m_pUpButton || !m_pDownButton)
        return false;

    if (m_pFrame)
    {
        m_pFrame->mOnKey = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnFrameKey);
        m_pFrame->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnFrameScroll);
        // Its rim around the rows: the pointer may leave the pop-up from there.
        m_pFrame->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnCtrlMouseOver);
    }
    if (m_pCtrl)
    {
        m_pCtrl->mOnKey = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnFrameKey);
        m_pCtrl->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnCtrlMouseOver);
    }
    // These three were checked non-null above, so no test is needed here.
    for (UIArea* pArea : {static_cast<UIArea*>(m_pSlider), static_cast<UIArea*>(m_pUpButton),
                          static_cast<UIArea*>(m_pDownButton)})
        pArea->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnMouseOverArea);
    m_pSlider->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnSliderValueChange);
    m_pUpButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnUpButton);
    m_pDownButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnDownButton);

    // Clearing first leaves exactly one page of rows, then LayoutRows places them.
    ClearRows();
    CreateRows(GetPageSize());
    LayoutRows();
    return true;
}

std::unique_ptr<CtUIListItem> CtUIAccounts::CreateItem(int iIndex)
{
    // Each row's key and mouse-over go through the forwarding members to the virtual OnItemKey and
    // OnItemMouseOver.
    std::unique_ptr<CtUIAccountItem> pRow(new CtUIAccountItem(iIndex, this));
    pRow->Initialize();
    if (UIButton* pWidget = pRow->GetWidget())
    {
        pWidget->mOnKey = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnKeyArea);
        pWidget->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnMouseOverArea);
    }
    if (UIButton* pClose = pRow->GetCloseButton())
    {
        pClose->mOnKey = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnCloseButton);
        // The close button uses the container's leave rule, so moving from it onto its row keeps
        // the pop-up open.
        pClose->mOnMouseOver = fastdelegate::MakeDelegate(this, &CtUIAccounts::OnCtrlMouseOver);
    }
    return pRow;
}

std::vector<TUtString> CtUIAccounts::ListedAccounts() const
{
    std::vector<TUtString> kListed;
    const CtLoadUsers* pStore = m_pLogin ? m_pLogin->GetStore() : nullptr;
    const TUtString sTyped = m_pLogin ? m_pLogin->GetAccountText() : TUtString();
    // The store is read afresh on each call. ListedCount therefore rebuilds the whole list every
    // time it is asked.
    for (int k = 0; pStore && k < pStore->GetUserCount(); ++k)
    {
        const TUtString sAccount = pStore->GetAccountAt(k);
        // The account being typed is not offered again.
        if (!(sAccount == sTyped))
            kListed.push_back(sAccount);
    }
    return kListed;
}

void CtUIAccounts::ShowPopup(bool bOn)
{
    if (!m_pFrame)
        return;
    // Checking the count before showing means an open request with nothing listed takes the Close
    // path. That path also releases the login panel's pop-up button.
    if (bOn && ListedCount() == 0)
    {
        // Nothing to offer: no empty box over the password input.
        Close();
        return;
    }
    if (bOn)
    {
        // The frame goes visible first, then in front, then takes the keys, so OnFrameKey gets the
        // pop-up's keys.
        m_pFrame->SetAlpha(1.0f, 0);
        m_pFrame->BringToFront(nullptr);
        m_pFrame->SetKeyboardFocus();
    }
    else
        m_pFrame->SetAlpha(0.0f, 0);
}

bool CtUIAccounts::IsOpen() const
{
    // Open means any alpha above zero, so a frame part way through a fade still counts.
    return m_pFrame && m_pFrame->mRegion.GetRelativeAlpha() > 0;
}

void CtUIAccounts::Close()
{
    if (m_pFrame)
        m_pFrame->SetAlpha(0.0f, 0);
    // Keeps the login panel's toggle button in step with the frame whenever the pop-up closes for
    // any reason.
    if (m_pLogin)
        m_pLogin->SetPopupButtonPressed(false);
}

TUtString CtUIAccounts::GetRowAccount(const UIArea* pRow) const
{
    if (!pRow)
        return TUtString();
    // Keyed by the row widget's name. Rows that Refresh left blank have no entry and give an empty
    // account.
    const auto it = m_kRowAccounts.find(pRow->GetName().c_str());
    return it == m_kRowAccounts.end() ? TUtString() : it->second;
}

void CtUIAccounts::FitPopupToRows()
{
    if (!m_pFrame || !m_pTemplate)
        return;
    // One row at least for the frame's sake: with none listed it is closed.
    const int iRows = std::max(1, std::min(ListedCount(), GetPageSize()));
    // Every row is as tall as the template row.
    const float fRow = m_pTemplate->mRegion.GetBottom() - m_pTemplate->mRegion.GetTop();
    // The rows lie in the window's client region, inside its face's border:
    // the window is that much taller than they are.
    const UIWindow* pWindow = OfKind<UIWindow>(m_pFrame);
    const float fAround = pWindow ? pWindow->GetHeightAroundClient() : 0.0f;
    // The anchors are offsets from the parent's top: the computed edge is a
    // screen position.
    UIArea* pParent = m_pFrame->GetParent();
    const float fTop = m_pFrame->mRegion.GetTop() - (pParent ? pParent->GetRegion()->GetTop() : 0.0f);
    m_pFrame->mRegion.SetTop(0, fTop);
    // Example: 3 listed with a page of 5, rows 20 high and 10 around the client region gives a
    // bottom 70 below the top. With 7 listed, 5 rows are used, so 110.
    m_pFrame->mRegion.SetBottom(0, fTop + float(iRows) * fRow + fAround);
}

void CtUIAccounts::ShowScrollControls(bool bOn)
{
    for (UIArea* pArea : {static_cast<UIArea*>(m_pUpButton), static_cast<UIArea*>(m_pDownButton),
                          static_cast<UIArea*>(m_pSlider)})
        if (pArea)
            pArea->SetAlpha(bOn ? 1.0f : 0.0f, 0);
}

void CtUIAccounts::FitCtrlToScrollBar(bool bScrolled)
{
    if (!m_pCtrl || !m_pSlider)
        return;
    const UIRegion& kSlider = m_pSlider->mRegion;
    UIRegion& rCtrl = m_pCtrl->mRegion;
    // When scrolling, the container ends where the slider begins. Otherwise it reaches the
    // slider's right edge and takes over the hidden slider's column. Only the relative part
    // changes, and the absolute offset is kept.
    rCtrl.SetRight(bScrolled ? kSlider.mLeft.mRelative : kSlider.mRight.mRelative, rCtrl.mRight.mAbsolute);
}

void CtUIAccounts::Refresh()
{
    const std::vector<TUtString> kListed = ListedAccounts();
    const int n = int(kListed.size());
    const int P = GetPageSize();
    // Closing here does not return early: the rows are still emptied below so no stale names
    // remain.
    if (n == 0)
        Close();
    // Fewer listed than before (a row forgotten, another account typed): the
    // last page stays full.
    const int iFirst = std::min(std::max(GetFirstRow(), 0), std::max(n - P, 0));
    if (iFirst != GetFirstRow())
        ScrollTo(iFirst);
    FitPopupToRows();
    ShowScrollControls(P < n);
    FitCtrlToScrollBar(P < n);
    // The knob is sized from the page and the listed count.
    SizeKnob(m_pSlider, size_t(std::max(P, 0)), kListed.size());
    ClearItems();
    for (int i = 0; i < GetRowCount(); ++i)
    {
        CtUIAccountItem* pRow = static_cast<CtUIAccountItem*>(GetRow(i));
        const int k = iFirst + i;
        if (k < n)
        {
            // Rows past the end of the list are blanked and their map entries removed, so
            // GetRowAccount gives empty for them.
            pRow->SetAccountName(kListed[size_t(k)]);
            m_kRowAccounts[pRow->GetName().c_str()] = kListed[size_t(k)];
            ShowAccountRow(*pRow, true);
        }
        else
        {
            ShowAccountRow(*pRow, false);
            pRow->SetAccountName(TUtString());
            m_kRowAccounts.erase(pRow->GetName().c_str());
        }
    }
}

void CtUIAccounts::ScrollTo(int iFirst)
{
    const int n = ListedCount();
    const int P = GetPageSize();
    // The upper bound comes first, so with fewer listed than a page, n - P is negative and the
    // second test lifts it to 0.
    if (iFirst + P > n)
        iFirst = n - P;
    if (iFirst < 0)
        iFirst = 0;
    SetFirstRow(iFirst);
    // At the top when all fit: the slider is right when the list grows again.
    if (m_pSlider)
        m_pSlider->SetValue(n - P > 0 ? std::min(1.0f, std::max(0.0f, 1.0f - float(iFirst) / float(n - P)))
                                      : 1.0f);
}

bool CtUIAccounts::OnSliderValueChange(UIArea*)
{
    if (!m_pSlider)
        return true;
    const int n = ListedCount();
    const int P = GetPageSize();
    const float v = m_pSlider->GetValue();
    // The inverse of ScrollTo's mapping. The 0.001 keeps a value like 0.9999 from truncating one
    // row short: 8 listed, page 5, v ≈ 0.667 gives 3 × 0.333 + 0.001 → 1.
    int iFirst = int(float(n - P) * (1.0f - v) + 0.001f);
    if (iFirst + P > n)
        iFirst = n - P;
    if (iFirst < 0)
        iFirst = 0;
    SetFirstRow(iFirst);
    Refresh();
    return true;
}

bool CtUIAccounts::OnFrameScroll(UIArea*, const Vector2i*, float fAmount)
{
    const int n = ListedCount();
    const int P = GetPageSize();
    // With fewer listed than a page there is nothing to scroll. With exactly a page, f clamps to 0
    // and the slider goes to its top.
    if (n < P || !m_pSlider)
        return true;
    // A positive amount moves toward the top. Example: first row 2, amount 1 gives 1, and with 8
    // listed and a page of 5 that is 1 - 1/3.
    float f = float(GetFirstRow()) - fAmount;
    if (float(P) + f > float(n))
        f = float(n - P);
    if (f < 0)
        f = 0;
    // The first row follows when the slider reports its new value.
    m_pSlider->SetValue(n > P ? 1.0f - f / float(n - P) : 1.0f);
    return true;
}

bool CtUIAccounts::OnUpButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // The arrows act on release; rows and close buttons act on press.
    if (!bPressed && AccountsLeftInside(pArea, pPoint, uKey))
        ScrollTo(GetFirstRow() - 1);
    return true;
}

bool CtUIAccounts::OnDownButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!bPressed && AccountsLeftInside(pArea, pPoint, uKey))
        ScrollTo(GetFirstRow() + 1);
    return true;
}

bool CtUIAccounts::OnItemKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!bPressed || !AccountsLeftInside(pArea, pPoint, uKey))
        return true;
    // Closes before handing the account on, so the login panel's work runs with the pop-up already
    // shut.
    Close();
    const TUtString sAccount = GetRowAccount(pArea);
    if (m_pLogin)
        m_pLogin->SelectAccount(sAccount);
    return true;
}

bool CtUIAccounts::OnCloseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    if (!bPressed || !AccountsLeftInside(pArea, pPoint, uKey))
        return true;
    // The close button lies on its row, so the account is looked up by the parent row widget's
    // name.
    const TUtString sAccount = GetRowAccount(pArea->GetParent());
    CtLoadUsers* pStore = m_pLogin ? m_pLogin->GetStore() : nullptr;
    if (sAccount.GetLength() == 0 || !pStore)
        return true;
    // Refresh follows so the list re-clamps and closes if this was the last listed account.
    pStore->RemoveUser(sAccount);
    Refresh();
    return true;
}

bool CtUIAccounts::OnFrameKey(UIArea*, const Vector2i*, uint16_t uKey, bool)
{
    // Returns true only for mouse keys, whatever the area or point.
    return IsMouseKey(uKey);
}

void CtUIAccounts::CloseUnlessPointerInside()
{
    CtUISystem* pUI = GetOwner();
    // Compares the current pointer position with the whole frame, not the area that sent the
    // leave.
    const bool bInside = pUI && m_pFrame && m_pFrame->mRegion.Contains(pUI->GetMouse());
    if (!bInside)
        Close();
}

bool CtUIAccounts::OnCtrlMouseOver(UIArea*, bool bEntered)
{
    // The container is left for its own rows too (they lie on it): only
    // the pointer leaving the pop-up closes it, or no row could be picked
    // once the pointer had been on the empty part below them.
    if (!bEntered)
        CloseUnlessPointerInside();
    return true;
}

bool CtUIAccounts::OnItemMouseOver(UIArea*, bool bEntered)
{
    if (!bEntered)
        CloseUnlessPointerInside();
    return true;
}
} // namespace Nx
