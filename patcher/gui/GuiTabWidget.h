// A tab container with its tab buttons, and a window-system button. Each of the
// two button kinds carries four further pictures; the tab container shows the
// first on the current tab and the third on the others.
#pragma once

#include "gui/GuiWidgets.h"

class CTabWidget : public CGuiWidget
{
public:
    explicit CTabWidget(uint32_t nId) : CGuiWidget(nId) {}
    // Owns its tabs as it owns its children.
    ~CTabWidget() override;

    // A tab whose id no child or tab has yet; null is ignored.
    void AddTab(CGUIBase* pTab);
    void SetCurTab(int nId);
    int GetCurTab() const { return m_nCurTab; }

    // The container, then the tabs from the last to the first, each showing its
    // selected or unselected picture. A hidden tab widget hides its tabs too.
    void Render(cairo_t* pCr) override;
    void Draw(GuiDrawContext* pContext) override;
    CGUIBase* FindGui(uint32_t nId) override;
    // The children, then the tabs.
    CGUIBase* FindChild(uint32_t nId) override;
    void OnClick(int x, int y) override {}
    void OnMouseMove(int x, int y, bool* pbHandled) override;
    // Taken whether or not the point is on the tab widget, then handed to the tabs.
    void OnLButtonUp(int x, int y, bool* pbHandled) override;
    void OnLButtonDbDown(int x, int y, bool* pbHandled) override;

    std::list<CGUIBase*> m_tabs;
    int m_nCurTab = 0;
};

class CTabButton : public CGuiCtrlButton
{
public:
    explicit CTabButton(uint32_t nId) : CGuiCtrlButton(nId) {}

    void UseFirstSprite() { m_pNormal = m_pExtra[0]; }
    void UseThirdSprite() { m_pNormal = m_pExtra[2]; }
    // A click makes the tab its tab widget's current one.
    void OnClick(int x, int y) override;

    hgeSprite* m_pExtra[4] = {nullptr, nullptr, nullptr, nullptr};
};

class CSysButton : public CGuiCtrlButton
{
public:
    explicit CSysButton(uint32_t nId) : CGuiCtrlButton(nId) {}

    void UseFirstSprite() { m_pNormal = m_pExtra[0]; }
    void UseThirdSprite() { m_pNormal = m_pExtra[2]; }

    hgeSprite* m_pExtra[4] = {nullptr, nullptr, nullptr, nullptr};
};
