// The saved-account pop-up under the login panel's account input: the
// accounts of this machine's store, five rows at a time with a slider and two
// arrows. A left press on a row puts its account (and its saved password)
// into the login panel; a row's close button forgets that account. The list
// reads the store each time it refreshes and keeps only the row texts.
//
// The pop-up is shown by its frame's alpha. It closes when the pointer
// leaves it (from any of its parts), when a row is chosen, when its last
// listed account is forgotten, and when the login frame's background is
// clicked (the login panel's part). It never opens empty.
#pragma once

#include "lobbyui/CtUIList.h"

#include "Utility/TUtString.h"

#include <map>
#include <string>
#include <vector>

namespace Nx
{
class CtUILogin;
class UIButton;
class UILabel;
class UISlider;

// A row: its account label "AccountName" and its close button "Close
// Button", found in the row's copy of the template.
class CtUIAccountItem : public CtUIListItem
{
public:
    CtUIAccountItem(int iIndex, CtUIList* pList) : CtUIListItem(iIndex, pList) {}
    bool Initialize() override;
    void SetAccountName(const TUtString& sAccount);

    UILabel* GetAccountLabel() const { return m_pAccountLabel; }
    UIButton* GetCloseButton() const { return m_pCloseButton; }

private:
    UILabel* m_pAccountLabel = nullptr;
    UIButton* m_pCloseButton = nullptr;
};

class CtUIAccounts : public CtUIList
{
public:
    static constexpr int PAGE_SIZE = 5;

    explicit CtUIAccounts(CtUILogin* pLogin);
    // Its widgets stay in the UI: their handlers go with it.
    ~CtUIAccounts() override;

    // Finds the pop-up ("Accounts Frame"), its row container ("Accounts
    // Ctrl"), the row template ("ModelItem Button"), the slider and the two
    // arrows under the login frame, binds their handlers and makes the rows;
    // false, with nothing bound, when the login frame, the template, the
    // slider or an arrow is missing.
    bool Initialize() override;
    // The login panel's UI system again after a release.
    CtUISystem* GetOwner() override;
    void FindFrame() override;
    void FindCtrl() override;
    std::unique_ptr<CtUIListItem> CreateItem(int iIndex) override;
    bool OnItemKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed) override;
    bool OnItemMouseOver(UIArea* pArea, bool bEntered) override;
    // Sizes the pop-up to the rows shown (the listed accounts, a page at
    // most), shows the scroll controls when more accounts are listed than a
    // page holds, and fills the rows from the first row, moved up when fewer
    // are listed than before so that the last page is full; the account
    // typed in the login panel is not listed. With none listed it closes.
    virtual void Refresh();

    // Opens (in front, with the keyboard focus) or closes the pop-up; it
    // does not open with no account to list.
    void ShowPopup(bool bOn);
    bool IsOpen() const;

    UISlider* GetSlider() const { return m_pSlider; }
    UIButton* GetUpButton() const { return m_pUpButton; }
    UIButton* GetDownButton() const { return m_pDownButton; }
    // The account a row widget shows; empty for none.
    TUtString GetRowAccount(const UIArea* pRow) const;

private:
    // The saved accounts the rows offer, in the store's order: all but the
    // one typed in the login panel.
    std::vector<TUtString> ListedAccounts() const;
    int ListedCount() const { return int(ListedAccounts().size()); }
    void FitPopupToRows();
    void ShowScrollControls(bool bOn);
    void FitCtrlToScrollBar(bool bScrolled);
    // The first row kept within the listed accounts; the slider follows (at
    // its top when they fit in a page).
    void ScrollTo(int iFirst);
    void Close();
    // The pop-up closes when the pointer has left it (not when it went from
    // one of its parts onto another).
    void CloseUnlessPointerInside();
    void Unbind();

    bool OnFrameKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    // The mouse-over of the row container, the pop-up's rim and the rows'
    // close buttons.
    bool OnCtrlMouseOver(UIArea* pArea, bool bEntered);
    bool OnSliderValueChange(UIArea* pArea);
    bool OnFrameScroll(UIArea* pArea, const Vector2i* pPoint, float fAmount);
    bool OnUpButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnDownButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCloseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    // The bound mouse-over of the rows, the slider and the arrows: it goes
    // through the virtual one.
    bool OnMouseOverArea(UIArea* pArea, bool bEntered) { return OnItemMouseOver(pArea, bEntered); }
    bool OnKeyArea(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
    {
        return OnItemKey(pArea, pPoint, uKey, bPressed);
    }

    CtUILogin* m_pLogin;
    UIArea* m_pLoginFrame = nullptr;
    UISlider* m_pSlider = nullptr;
    UIButton* m_pUpButton = nullptr;
    UIButton* m_pDownButton = nullptr;
    std::map<std::string, TUtString> m_kRowAccounts;
};
} // namespace Nx
