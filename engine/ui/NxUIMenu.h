// Menus ("Menu") and drop-down lists ("List"). A menu is an animated button
// that, while pressed, shows its entries in the root's shared context menu
// below itself; picking one stores it and fires the value-change delegate.
// A list shows the picked entry as its caption and draws a down arrow.
#pragma once

#include "ui/NxUIButton.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_UI_MENU, "Menu");
NX_CLASS_NAME(CLASS_UI_LIST, "List");

class UIMenu : public UIAnimatedButton
{
public:
    static ClassID TypeName() { return CLASS_UI_MENU; }
    ~UIMenu() override;
    ClassID GetClassID() const override { return CLASS_UI_MENU; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_MENU || UIButton::IsOfClass(id); }
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    bool SetState(uint32_t uFlags, bool bOn) override;
    virtual String GetText() const { return mSelection; }
    virtual void SetText(const String& sText) { (void)sText; }
    virtual int8_t GetEntryAlignment() const { return 0; }

    // Adds the entry unless one equal to it (letter case aside) is there.
    void AddEntry(const String& sText);
    uint32_t GetEntryCount() const { return mEntries.Count(); }
    const String& GetEntry(uint32_t i) const { return mEntries[i]; }
    bool IsOpen() const { return m_bOpen; }

    String mSelection;
    String mMenuFace;
    Array<String> mEntries;
    UILock mEntryLock{"menu entry list"};

protected:
    void Open();
    void Close();
    bool OnMenuFocus(UIArea* pArea, bool bGained);
    bool OnMenuPick(UIArea* pArea);

private:
    bool m_bOpen = false;
};

class UIList : public UIMenu
{
public:
    static ClassID TypeName() { return CLASS_UI_LIST; }
    UIList();
    ClassID GetClassID() const override { return CLASS_UI_LIST; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_LIST || UIMenu::IsOfClass(id); }
    void SetParent(UIArea* pParent) override;
    void SetRoot(UIRoot* pRoot) override;
    void OnLayerChanged() override;
    bool OnLayout(bool bChanged) override;
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    String GetText() const override { return mSelection.IsNotEmpty() ? mSelection : mLabel.GetText(); }
    void SetText(const String& sText) override { mLabel.SetText(sText); }
    int8_t GetEntryAlignment() const override { return mLabel.mAlignment; }

    UISubPicture mArrow;
};
} // namespace Nx
