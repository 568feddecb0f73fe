/*
 * Keeps one window's top-level widgets sorted, passes presses to each of them, and paints them
 * back to front and then the overlays. It collects their change reports into a flag and an
 * optional handler.
 */
#include "gui/GuiWindow.h"

GuiWindow::~GuiWindow()
{
    // Only widgets still pointing at this record are detached, so a widget listening to another
    // record keeps that listener.
    for (std::list<CGUIBase*>* pList : {&m_widgets, &m_overlays})
        for (CGUIBase* p : *pList)
            if (p && p->m_pListener == this)
                p->m_pListener = nullptr;
}

void GuiWindow::AddGui(CGUIBase* pWidget)
{
    if (!pWidget)
        return;
    // The new widget goes one above the current first widget: with the front at 2.0 it gets 3.0
    // and sorts to the front.
    if (!m_widgets.empty())
        pWidget->m_fDepth = m_widgets.front()->m_fDepth + 1.0f;
    pWidget->m_pListener = this;
    m_widgets.push_back(pWidget);
    GuiSortWidgets(m_widgets);
    OnWidgetChanged(pWidget);
}

void GuiWindow::OnWidgetChanged(CGUIBase*)
{
    m_bChanged = true;
    if (m_onChanged)
        m_onChanged();
}

void GuiWindow::OnWidgetGone(CGUIBase* pWidget)
{
    m_widgets.remove(pWidget);
    m_overlays.remove(pWidget);
}

bool GuiWindow::TakeChanged()
{
    const bool b = m_bChanged;
    m_bChanged = false;
    return b;
}

CGUIBase* GuiWindow::FindGui(uint32_t nId)
{
    for (std::list<CGUIBase*>* pList : {&m_widgets, &m_overlays})
        for (CGUIBase* p : *pList)
        {
            if (p->m_nId == nId)
                return p;
            // A widget's own id is checked before its subtree, so a top-level match wins over a
            // deeper one.
            if (CGUIBase* pFound = p->FindGui(nId))
                return pFound;
        }
    return nullptr;
}

void GuiWindow::OnLButtonDown(int x, int y, bool* pbHandled)
{
    m_bButtonDown = true;
    for (CGUIBase* p : m_widgets)
        p->OnLButtonDown(x, y, pbHandled);
    // The list is sorted again once, after every widget has had the press.
    GuiSortWidgets(m_widgets);
}

void GuiWindow::Paint(GuiDrawContext* pContext)
{
    for (std::list<CGUIBase*>* pList : {&m_widgets, &m_overlays})
        for (auto it = pList->rbegin(); it != pList->rend(); ++it)
            (*it)->Draw(pContext);
}

CTabWidget* CreateTabWidget(uint32_t nId)
{
    return new CTabWidget(nId);
}

CTabButton* CreateTabButton(uint32_t nId)
{
    return new CTabButton(nId);
}

CGuiCtrlStatic* CreateStaticText(uint32_t nId)
{
    return new CGuiCtrlStatic(nId);
}

CGUIBase* CreateGuiByType(int nKind, uint32_t nId)
{
    switch (nKind)
    {
    case CGUIBase::TYPE_WIDGET:
        return new CGuiWidget(nId);
    case CGUIBase::TYPE_BUTTON:
        return new CGuiCtrlButton(nId);
    case CGUIBase::TYPE_IMAGE:
        return new CGuiImage(nId);
    default:
        return nullptr;
    }
}
