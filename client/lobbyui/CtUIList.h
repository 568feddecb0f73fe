// The first list control: a fixed number of rows laid out under each other
// in a row container, each a button "Item%d" cloned from a row template,
// with a selection picture placed over a row and two key maps for a
// subclass. The base fixes the widget names, how rows are made and placed
// and where the selection goes; a subclass finds the widgets, makes its
// rows, binds their handlers and fills them (the saved-account list).
//
// Rows are owned; their widgets belong to the UI tree and stay in it.
#pragma once

#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Nx
{
class CtUIList;
class CtUISystem;
class UIArea;
class UIButton;
class UIRegion;
class UISkin;
class UISubPicture;

// One row: the button "Item%d" under the list's row container, found by
// that name or made there by the constructor.
class CtUIListItem
{
public:
    CtUIListItem(int iIndex, CtUIList* pList);
    virtual ~CtUIListItem() {}
    CtUIListItem(const CtUIListItem&) = delete;
    CtUIListItem& operator=(const CtUIListItem&) = delete;

    // Copies the template into the row; true.
    virtual bool Initialize();
    // The row button takes the list's template: its region, properties and
    // children (it keeps its name); true.
    virtual bool CopyTemplate();
    virtual void SetSkin(UISkin* pSkin);
    // One anchor of the row button (fraction of the container, pixels).
    virtual void SetLeft(float fFraction, float fPixels);
    virtual void SetRight(float fFraction, float fPixels);
    virtual void SetTop(float fFraction, float fPixels);
    virtual void SetBottom(float fFraction, float fPixels);
    // The row button's own caption.
    virtual void SetText(const String& sText);
    virtual void SetEnabled(bool bOn);
    virtual UIButton* GetWidget() const { return m_pWidget; }
    virtual String GetName() const;

    int GetIndex() const { return m_iIndex; }
    CtUIList* GetList() const { return m_pList; }
    UISkin* GetSkin() const { return m_pSkin; }

private:
    UIButton* CreateWidget();

    UIButton* m_pWidget = nullptr;
    UISkin* m_pSkin = nullptr;
    CtUIList* m_pList;
    int m_iIndex;
};

class CtUIList
{
public:
    static constexpr float FADE_SECONDS = 0.15f;

    explicit CtUIList(CtUISystem* pOwner) : m_pOwner(pOwner) {}
    virtual ~CtUIList();
    CtUIList(const CtUIList&) = delete;
    CtUIList& operator=(const CtUIList&) = delete;

    // A subclass finds its widgets, binds its handlers, empties the rows
    // (ClearRows), makes them (CreateRows with its page size) and lays them
    // out; the base has nothing to find.
    virtual bool Initialize() { return true; }
    // Deletes the rows and forgets every widget, the owner and both key
    // maps; first row, selection and page size stay. True; harmless twice.
    virtual bool Release();
    virtual CtUISystem* GetOwner() { return m_pOwner; }
    virtual void FindFrame() {}
    // The row container "FrameCtrl" under the frame.
    virtual void FindCtrl();
    // "Button Selected" under the row container.
    virtual void FindSelection();
    // The "Background" pictures of the frame and of the row container.
    virtual void FindFrameBackground();
    virtual void FindCtrlBackground();
    virtual UIArea* GetFrame() { return m_pFrame; }
    virtual UIArea* GetCtrl() { return m_pCtrl; }
    virtual UIArea* GetTemplate() { return m_pTemplate; }
    virtual void Show();
    virtual void Hide();
    virtual UISubPicture* GetFrameBackground() { return m_pFrameBackground; }
    virtual UISubPicture* GetCtrlBackground() { return m_pCtrlBackground; }
    // The selection takes these four anchors and shows.
    virtual void SetSelectionRegion(const UIRegion& kAnchors);
    virtual void SetSelectionRegionFrom(UIArea* pArea);
    // Over the row, or hidden for none.
    virtual void SelectItem(CtUIListItem* pRow);
    // Hidden when the selected entry lies above the first row shown; else
    // over the row stored under the selected entry's key.
    virtual void UpdateSelection();
    virtual void SetPageSize(int iRows) { m_iPageSize = iRows; }
    virtual void ShowFrame(bool bOn);
    virtual void ShowCtrl(bool bOn);
    virtual void ShowSelection(bool bOn);
    virtual UISubPicture* GetSelection() { return m_pSelection; }
    virtual void SetSelectedIndex(int i) { m_iSelectedIndex = i; }
    virtual int GetSelectedIndex() { return m_iSelectedIndex; }
    // Rows 0 to n - 1 from the row factory, only when n is more than the
    // rows there are (empty them first); true.
    virtual bool CreateRows(int n);
    // The row factory; the base makes none.
    virtual std::unique_ptr<CtUIListItem> CreateItem(int iIndex);
    // Each row as tall as the template, from the container's top, no gaps.
    virtual void LayoutRows();
    virtual void SetItem(int iKey, CtUIListItem* pRow) { m_kRowsByKey[iKey] = pRow; }
    // Forgets the rows by key (the rows stay).
    virtual void ClearItems() { m_kRowsByKey.clear(); }
    virtual void SetIndex(int iKey, int iNumber) { m_kNumbersByKey[iKey] = iNumber; }
    // -1 for a key that is not there.
    virtual int GetIndex(int iKey);
    virtual bool RemoveIndex(int iKey);
    virtual void ClearIndexes() { m_kNumbersByKey.clear(); }
    virtual CtUIListItem* GetItem(int iKey);
    // Null outside 0 .. rows - 1.
    virtual CtUIListItem* GetRow(int i);
    // The row buttons' handlers; the base answers true.
    virtual bool OnItemKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    virtual bool OnItemMouseOver(UIArea* pArea, bool bEntered);
    virtual void SetFirstRow(int i) { m_iFirstRow = i; }
    // The key of an entry index; the base answers 0.
    virtual int KeyOfIndex(int i);
    virtual int GetFirstRow() { return m_iFirstRow; }

    int GetRowCount() const { return int(m_vecRows.size()); }
    int GetPageSize() const { return m_iPageSize; }

protected:
    // Deletes every row (their widgets stay in the tree) and forgets the
    // rows by key, which would point at them.
    void ClearRows()
    {
        m_kRowsByKey.clear();
        m_vecRows.clear();
    }

    CtUISystem* m_pOwner;
    UIArea* m_pFrame = nullptr;
    UIArea* m_pCtrl = nullptr;
    UISubPicture* m_pFrameBackground = nullptr;
    UISubPicture* m_pCtrlBackground = nullptr;
    UISubPicture* m_pSelection = nullptr;
    UIArea* m_pTemplate = nullptr;
    std::vector<std::unique_ptr<CtUIListItem>> m_vecRows;
    std::map<int, CtUIListItem*> m_kRowsByKey;
    std::map<int, int> m_kNumbersByKey;
    int m_iFirstRow = 0;
    int m_iSelectedIndex = -1;
    int m_iPageSize = 0;
};
} // namespace Nx
