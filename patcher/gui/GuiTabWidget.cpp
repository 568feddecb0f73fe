/*
 * Keeps tab buttons in a list of their own beside the container's children. AddTab parents and
 * sorts them. A tab's click sets the current id through its parent, and Render repaints each tab
 * with the picture that matches that id. Mouse events reach the container's own handling first,
 * then every tab.
 */
#include "gui/GuiTabWidget.h"

CTabWidget::~CTabWidget()
{
    // Each tab is unlinked from the list before it is deleted.
    while (!m_tabs.empty())
    {
        CGUIBase* p = m_tabs.back();
        m_tabs.pop_back();
        delete p;
    }
}

void CTabWidget::AddTab(CGUIBase* pTab)
{
    if (!pTab)
        return;
    // Duplicates are skipped, but the list is still re-sorted.
    if (!FindChild(pTab->m_nId))
    {
        m_tabs.push_back(pTab);
        // CTabButton::OnClick reaches SetCurTab through this parent link.
        pTab->m_pParent = this;
        _Changed();
    }
    GuiSortWidgets(m_tabs);
}

void CTabWidget::SetCurTab(int nId)
{
    // A change is marked only when the id actually differs.
    if (nId != m_nCurTab)
        _Changed();
    m_nCurTab = nId;
}

void CTabWidget::Render(cairo_t* pCr)
{
    if (!pCr)
        return;
    CGuiWidget::Render(pCr);
    if (m_bHidden)
        return;
    // Tabs render in reverse order. The picture is chosen just before each tab renders, by
    // comparing its id with m_nCurTab.
    for (auto it = m_tabs.rbegin(); it != m_tabs.rend(); ++it)
    {
        CGUIBase* p = *it;
        if (CTabButton* pTab = dynamic_cast<CTabButton*>(p))
        {
            if ((int)pTab->m_nId == m_nCurTab)
                pTab->UseFirstSprite();
            else
                pTab->UseThirdSprite();
        }
        p->Render(pCr);
    }
}

void CTabWidget::Draw(GuiDrawContext* pContext)
{
    UpdateLayout();
    if (!m_bHidden)
        GuiDrawThroughRender(*this, pContext);
}

CGUIBase* CTabWidget::FindGui(uint32_t nId)
{
    if (CGUIBase* p = FindChild(nId))
        return p;
    return CGuiWidget::FindGui(nId);
}

CGUIBase* CTabWidget::FindChild(uint32_t nId)
{
    if (CGUIBase* p = CGuiWidget::FindChild(nId))
        return p;
    for (CGUIBase* p : m_tabs)
        if (p->m_nId == nId)
            return p;
    return nullptr;
}

void CTabWidget::OnMouseMove(int x, int y, bool* pbHandled)
{
    // The base handler runs even when the container ignores the mouse or is hidden; only the tabs
    // are skipped then.
    CGuiWidget::OnMouseMove(x, y, pbHandled);
    if (m_bIgnoreMouse || m_bHidden)
        return;
    for (CGUIBase* p : m_tabs)
        p->OnMouseMove(x, y, pbHandled);
}

void CTabWidget::OnLButtonUp(int x, int y, bool* pbHandled)
{
    if (m_bIgnoreMouse || m_bHidden)
        return;
    // The release is processed before the tabs see the button-up.
    _Release(x, y, pbHandled);
    for (CGUIBase* p : m_tabs)
        p->OnLButtonUp(x, y, pbHandled);
}

void CTabWidget::OnLButtonDbDown(int x, int y, bool* pbHandled)
{
    // Double clicks count only inside the container; the tabs get them before the script event
    // fires.
    if (m_bIgnoreMouse || !HitTest(x, y))
        return;
    for (CGUIBase* p : m_tabs)
        p->OnLButtonDbDown(x, y, pbHandled);
    OnEvent("OnLButtonDbDown", x, y, 0);
}

void CTabButton::OnClick(int x, int y)
{
    // The normal button handling runs first. The current tab changes only when the parent really
    // is a CTabWidget.
    CGuiCtrlButton::OnClick(x, y);
    if (CTabWidget* pTabs = dynamic_cast<CTabWidget*>(m_pParent))
        pTabs->SetCurTab((int)m_nId);
}
