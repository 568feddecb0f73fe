// The general list control of the room panels: data items of any number
// shown through a fixed number of item controls (visible rows) cloned from
// the template button "ModelItem", with a selection picture, an optional
// slider with arrows, an optional header row and four callbacks (left
// click, right click, double click, a key on the list's background).
//
// A panel constructs it over its window, calls Initialize, sets the
// callbacks, adds items by key and fills each with texts, sub-picture skins
// and picture textures by index, then calls Refresh; the list shows the
// items from its top index on. Removed items are pooled for reuse and keep
// what they held until the panel overwrites it. The panel owns the list.
#pragma once

#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Nx
{
class CtUISystem;
class ITexture;
class UIArea;
class UIButton;
class UIFrame;
class UILabel;
class UIPicture;
class UIRegion;
class UISkin;
class UISlider;
class UISubPicture;

// One data item: a key and what its row shows, by child index.
class CtUIListItemVir
{
public:
    virtual ~CtUIListItemVir() {}
    virtual int SetKey(int iKey)
    {
        m_iKey = iKey;
        return iKey;
    }
    virtual void SetLabel(int iIndex, const String& sText) { m_kLabels[iIndex] = sText; }
    // A texture's file name.
    virtual void SetPicture(int iIndex, const String& sTexture) { m_kPictures[iIndex] = sTexture; }
    virtual void SetSubPicture(int iIndex, const String& sSkin, const String& sFace)
    {
        m_kSubPictures[iIndex] = std::make_pair(sSkin, sFace);
    }
    int GetKey() const { return m_iKey; }
    const std::map<int, String>& GetLabels() const { return m_kLabels; }
    const std::map<int, String>& GetPictures() const { return m_kPictures; }
    const std::map<int, std::pair<String, String>>& GetSubPictures() const { return m_kSubPictures; }

private:
    int m_iKey = 0;
    std::map<int, String> m_kLabels;
    std::map<int, String> m_kPictures;
    std::map<int, std::pair<String, String>> m_kSubPictures;
};

// One item control: the button "ItemCtrl%d" and its children "Pic%d",
// "SubPic%d" and "Label%d" (each group ends at its first missing index).
class CtUIListItemEx
{
public:
    CtUIListItemEx(int iIndex, CtUISystem* pUI) : m_iIndex(iIndex), m_pUI(pUI) {}
    virtual ~CtUIListItemEx() {}
    CtUIListItemEx(const CtUIListItemEx&) = delete;
    CtUIListItemEx& operator=(const CtUIListItemEx&) = delete;

    // One anchor of the i-th child of a kind; nothing for a child that is
    // not there.
    virtual void SetPictureLeft(int i, float fFraction, float fPixels);
    virtual void SetPictureRight(int i, float fFraction, float fPixels);
    virtual void SetPictureTop(int i, float fFraction, float fPixels);
    virtual void SetPictureBottom(int i, float fFraction, float fPixels);
    virtual void SetSubPictureLeft(int i, float fFraction, float fPixels);
    virtual void SetSubPictureRight(int i, float fFraction, float fPixels);
    virtual void SetSubPictureTop(int i, float fFraction, float fPixels);
    virtual void SetSubPictureBottom(int i, float fFraction, float fPixels);
    virtual void SetLabelLeft(int i, float fFraction, float fPixels);
    virtual void SetLabelRight(int i, float fFraction, float fPixels);
    virtual void SetLabelTop(int i, float fFraction, float fPixels);
    virtual void SetLabelBottom(int i, float fFraction, float fPixels);

    void SetWidget(UIButton* pButton) { m_pWidget = pButton; }
    // Finds the children; true.
    bool Initialize();
    // Every label " " and hidden, every picture hidden.
    void Clear();
    UIPicture* GetPicture(int i) const;
    UISubPicture* GetSubPicture(int i) const;
    UILabel* GetLabel(int i) const;
    // Each shows the child with what it is given; nothing for a child that
    // is not there.
    void SetPicture(int i, ITexture* pTexture);
    void SetSubPicture(int i, UISkin* pSkin, const String& sFace);
    void SetLabel(int i, const String& sText);

    int GetIndex() const { return m_iIndex; }
    UIButton* GetWidget() const { return m_pWidget; }
    size_t GetPictureCount() const { return m_vecPictures.size(); }
    size_t GetSubPictureCount() const { return m_vecSubPictures.size(); }
    size_t GetLabelCount() const { return m_vecLabels.size(); }

private:
    int m_iIndex;
    UIButton* m_pWidget = nullptr;
    CtUISystem* m_pUI;
    std::vector<UIPicture*> m_vecPictures;
    std::vector<UISubPicture*> m_vecSubPictures;
    std::vector<UILabel*> m_vecLabels;
};

// The optional header in the frame "TitleFrame": column buttons in three
// groups ("Picture_But%d", "SubPicture_But%d", "Label_But%d"), each
// reporting its position in its group, and a close button.
class CtUIListHeader
{
public:
    typedef std::function<void(int)> Callback;

    CtUIListHeader(CtUISystem* pUI, UIArea* pTitleFrame) : m_pUI(pUI), m_pTitleFrame(pTitleFrame) {}
    // The buttons stay with the UI root, without this header's handlers.
    ~CtUIListHeader();
    CtUIListHeader(const CtUIListHeader&) = delete;
    CtUIListHeader& operator=(const CtUIListHeader&) = delete;

    // False without a title frame.
    bool Initialize();
    UIButton* GetPictureButton(int i) const;
    UIButton* GetSubPictureButton(int i) const;
    UIButton* GetLabelButton(int i) const;
    void SetPictureButtonLeft(int i, float fFraction, float fPixels);
    void SetPictureButtonRight(int i, float fFraction, float fPixels);
    void SetPictureButtonTop(int i, float fFraction, float fPixels);
    void SetPictureButtonBottom(int i, float fFraction, float fPixels);
    void SetSubPictureButtonLeft(int i, float fFraction, float fPixels);
    void SetSubPictureButtonRight(int i, float fFraction, float fPixels);
    void SetSubPictureButtonTop(int i, float fFraction, float fPixels);
    void SetSubPictureButtonBottom(int i, float fFraction, float fPixels);
    void SetLabelButtonLeft(int i, float fFraction, float fPixels);
    void SetLabelButtonRight(int i, float fFraction, float fPixels);
    void SetLabelButtonTop(int i, float fFraction, float fPixels);
    void SetLabelButtonBottom(int i, float fFraction, float fPixels);
    void SetPictureButtonSkin(int i, const String& sSkin);
    void SetSubPictureButtonSkin(int i, const String& sSkin);
    // Also shows the button.
    void SetLabelButtonSkin(int i, const String& sSkin);
    void SetColumnCallback(const Callback& fn) { m_fnColumn = fn; }
    void SetCloseCallback(const Callback& fn) { m_fnClose = fn; }
    UIButton* GetCloseButton() const { return m_pCloseButton; }

private:
    bool OnPictureButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSubPictureButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnLabelButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCloseButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    void OnColumn(const std::vector<UIButton*>& vecGroup, UIArea* pArea, const Vector2i* pPoint,
                  uint16_t uKey, bool bPressed);

    std::vector<UIButton*> m_vecPictureButtons;
    std::vector<UIButton*> m_vecSubPictureButtons;
    std::vector<UIButton*> m_vecLabelButtons;
    CtUISystem* m_pUI;
    UIArea* m_pTitleFrame;
    UIButton* m_pCloseButton = nullptr;
    Callback m_fnColumn;
    Callback m_fnClose;
};

class CtUIListEx
{
public:
    typedef std::function<void(int, bool)> KeyCallback;
    typedef std::function<void(int)> DoubleClickCallback;
    typedef std::list<std::unique_ptr<CtUIListItemVir>> Items;
    // The frames are searched under the parent (the panel's window).
    CtUIListEx(CtUISystem* pUI, UIArea* pParent) : m_pUI(pUI), m_pParent(pParent) {}
    virtual ~CtUIListEx();
    CtUIListEx(const CtUIListEx&) = delete;
    CtUIListEx& operator=(const CtUIListEx&) = delete;

    // Finds the frames, the template, the selection and the optional
    // slider and arrows, makes the item controls and the header and binds
    // the handlers; false, logged, at the first missing piece.
    virtual bool Initialize();
    virtual void Release() {}
    // Shows the items from the top index on (the top kept so that the last
    // page is full when it can be), disables the rest, then the slider and
    // the selection.
    virtual void Refresh();
    // Every item to the pool.
    virtual void RemoveAllItems();
    virtual CtUIListHeader* GetHeader() { return m_pHeader.get(); }
    virtual void FillItemCtrl(CtUIListItemVir* pItem, CtUIListItemEx* pCtrl);
    virtual bool CreateItemCtrls();
    virtual Items& GetItems() { return m_kItems; }
    virtual std::unique_ptr<CtUIListItemEx> CreateItemCtrl(int iIndex);
    // A new empty item (the caller sets the key).
    virtual std::unique_ptr<CtUIListItemVir> NewItem(int iKey);
    virtual void FocusList();
    virtual UIArea* GetParent() { return m_pParent; }
    // False, logged, when a control of that index exists.
    virtual bool AddItemCtrl(int iIndex);
    // The item of that key, or a pooled or new one given the key and put at
    // the end.
    virtual CtUIListItemVir* AddItem(int iKey);
    virtual CtUIListItemVir* ReleaseItem(std::unique_ptr<CtUIListItemVir> pItem);
    // The first item of the key to the pool; true also when none has it.
    virtual bool RemoveItem(int iKey);
    virtual CtUIListItemEx* GetItemCtrl(int iIndex);
    virtual CtUIListItemVir* FindItem(int iKey);
    virtual std::unique_ptr<CtUIListItemVir> TakePooledItem();
    virtual CtUIListItemEx* GetItemCtrlAt(int iRow);
    // The item shown in a row: top + row in list order; null past the end.
    virtual CtUIListItemVir* GetItemAtRow(int iRow);
    // -1 when no item has the key.
    virtual int IndexOfKey(int iKey);
    // -1 when the area is no item control's button.
    virtual int RowOfWidget(UIArea* pArea);
    virtual void ShowSelection(bool bOn);
    virtual void UpdateScrollBar();
    virtual void UpdateSelection();
    virtual void SetSelectionRegion(UIRegion kRegion);
    virtual void SetSelectedKey(int iKey) { m_iSelectedKey = iKey; }
    virtual int GetSelectedKey() { return m_iSelectedKey; }
    // Each applies the item control's setter of the same name to every
    // item control.
    virtual void SetPictureLeft(int i, float fFraction, float fPixels);
    virtual void SetPictureRight(int i, float fFraction, float fPixels);
    virtual void SetPictureTop(int i, float fFraction, float fPixels);
    virtual void SetPictureBottom(int i, float fFraction, float fPixels);
    virtual void SetSubPictureLeft(int i, float fFraction, float fPixels);
    virtual void SetSubPictureRight(int i, float fFraction, float fPixels);
    virtual void SetSubPictureTop(int i, float fFraction, float fPixels);
    virtual void SetSubPictureBottom(int i, float fFraction, float fPixels);
    virtual void SetLabelLeft(int i, float fFraction, float fPixels);
    virtual void SetLabelRight(int i, float fFraction, float fPixels);
    virtual void SetLabelTop(int i, float fFraction, float fPixels);
    virtual void SetLabelBottom(int i, float fFraction, float fPixels);
    // The item controls' key handler: a left or right button inside the
    // control selects its item on the press and calls the callbacks; a left
    // release within the double-click time of the one before on the same
    // item is a double click. True.
    virtual bool OnItemButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);

    void SetOnLeftClick(const KeyCallback& fn) { m_fnLeftClick = fn; }
    void SetOnRightClick(const KeyCallback& fn) { m_fnRightClick = fn; }
    void SetOnListKey(const KeyCallback& fn) { m_fnListKey = fn; }
    void SetOnDoubleClick(const DoubleClickCallback& fn) { m_fnDoubleClick = fn; }
    void SetItemCtrlEnabled(int iRow, bool bOn);
    void SetItemCtrlReceivesEvents(int iRow, bool bOn);
    // The wheel: the top moves by the amount (truncated), kept in range, and
    // the slider follows. True.
    bool OnListScroll(UIArea* pArea, const Vector2i* pPoint, float fAmount);
    // The slider moved: the top follows it and the list refreshes. True.
    bool OnScrollValueChange(UIArea* pSlider);
    // Any key on the list's frames: the list-key callback with key 0. True.
    bool OnListKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);

    int GetTop() const { return m_iTop; }
    void SetTop(int iTop) { m_iTop = iTop; }
    int GetRows() const { return m_iRows; }
    size_t GetItemCtrlCount() const { return m_vecItemCtrls.size(); }
    size_t GetPoolSize() const { return m_vecPool.size(); }
    UIFrame* GetListFrame() const { return m_pListFrame; }
    UIFrame* GetTitleFrame() const { return m_pTitleFrame; }
    UIFrame* GetCtrlFrame() const { return m_pCtrlFrame; }
    UISubPicture* GetSelection() const { return m_pSelection; }
    UISlider* GetSlider() const { return m_pSlider; }
    UIButton* GetUpArrow() const { return m_pUpArrow; }
    UIButton* GetDownArrow() const { return m_pDownArrow; }
    UIButton* GetTemplate() const { return m_pTemplate; }

private:
    bool OnItemButtonEvent(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
    {
        return OnItemButton(pArea, pPoint, uKey, bPressed);
    }
    // A left press on an arrow moves the list a row.
    bool OnUpArrow(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnDownArrow(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnIgnoredTooltip(UIArea*, bool) { return true; }
    void BindFrame(UIArea* pFrame);
    // The top kept within 0 .. items - rows.
    void ClampTop();
    // Sets the slider to show the top.
    void ShowTopOnSlider();
    uint32_t DoubleClickMilliseconds() const;

    KeyCallback m_fnLeftClick;
    KeyCallback m_fnRightClick;
    KeyCallback m_fnListKey;
    DoubleClickCallback m_fnDoubleClick;
    CtUISystem* m_pUI;
    UIArea* m_pParent;
    UIFrame* m_pListFrame = nullptr;
    std::unique_ptr<CtUIListHeader> m_pHeader;
    UIFrame* m_pTitleFrame = nullptr;
    UIFrame* m_pCtrlFrame = nullptr;
    UISubPicture* m_pSelection = nullptr;
    UIButton* m_pUpArrow = nullptr;
    UIButton* m_pDownArrow = nullptr;
    UISlider* m_pSlider = nullptr;
    UIButton* m_pTemplate = nullptr;
    int m_iTop = 0;
    int m_iSelectedKey = 0;
    int m_iRows = 0;
    int m_iLastClickKey = 0;
    uint32_t m_uLastClickTime = 0;
    // No release counts as the first of a double click before one was seen.
    bool m_bClicked = false;
    std::vector<std::unique_ptr<CtUIListItemEx>> m_vecItemCtrls;
    Items m_kItems;
    std::vector<std::unique_ptr<CtUIListItemVir>> m_vecPool;
};
} // namespace Nx
