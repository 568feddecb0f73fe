// The widget registry of one window: its top-level widgets, sorted by
// descending ordering key (first = topmost), and a second list drawn after them
// that nothing in the toolkit fills. The widgets are not owned; one that goes
// leaves the lists. It hears every change of what its widgets show, and keeps
// it until asked.
#pragma once

#include "gui/CGUIBase.h"
#include "gui/GuiStatic.h"
#include "gui/GuiTabWidget.h"
#include "gui/GuiWidgets.h"

#include <cstdint>
#include <functional>
#include <list>

namespace plat
{
class Window;
}

class GuiWindow : public GuiChangeListener
{
public:
    explicit GuiWindow(plat::Window* hWnd = nullptr) : m_hWnd(hWnd) {}
    // The widgets it listens to stop telling it.
    ~GuiWindow();
    // Its widgets know it by address.
    GuiWindow(const GuiWindow&) = delete;
    GuiWindow& operator=(const GuiWindow&) = delete;

    // New widgets, not added anywhere: the caller puts them into a tree.
    CGuiWidget* CreateWidget(uint32_t nId) { return new CGuiWidget(nId); }
    CGuiCtrlButton* CreateButton(uint32_t nId) { return new CGuiCtrlButton(nId); }
    CGuiImage* CreateImage(uint32_t nId) { return new CGuiImage(nId); }

    // Appended on top of the current first widget (its depth + 1.0), then sorted;
    // the record hears its changes from now on. No id check.
    void AddGui(CGUIBase* pWidget);
    // Each top-level widget, its subtree and its back list, then the overlays.
    CGUIBase* FindGui(uint32_t nId);
    void OnLButtonDown(int x, int y, bool* pbHandled);
    // Draws the widgets from the last to the first, then the overlays.
    void Paint(GuiDrawContext* pContext);

    // A widget changed what it shows: remembered, and the handler called.
    void OnWidgetChanged(CGUIBase* pWidget) override;
    // A widget it listens to is going: off both lists.
    void OnWidgetGone(CGUIBase* pWidget) override;
    // Whether a widget changed since the last call.
    bool TakeChanged();
    void SetChangeHandler(std::function<void()> fn) { m_onChanged = std::move(fn); }

    plat::Window* m_hWnd;
    bool m_bButtonDown = false;
    std::list<CGUIBase*> m_widgets;
    std::list<CGUIBase*> m_overlays;

private:
    bool m_bChanged = false;
    std::function<void()> m_onChanged;
};

// The kinds the window record has no factory for; not added anywhere.
CTabWidget* CreateTabWidget(uint32_t nId);
CTabButton* CreateTabButton(uint32_t nId);
CGuiCtrlStatic* CreateStaticText(uint32_t nId);
// Kind 0 container, 1 button, 2 image; null for any other kind.
CGUIBase* CreateGuiByType(int nKind, uint32_t nId);
