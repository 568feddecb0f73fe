// A panel's contract with its layout document, written down as one table:
// a row per widget the panel looks up, in the order it looks them up. A row
// names the area the widget is found under (another row's member, or the
// whole UI), the panel member it is stored in (whose type is the widget's
// kind), the widget's name, whether the layout must hold it, and the key
// handler bound on it. BindLayout walks the rows; a missing widget the
// layout must hold is logged under the panel's title (with the row's own
// text when it has one) and ends the walk with false, so that the panel
// refuses to start; a missing optional widget leaves its member null.
#pragma once

#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "ui/NxUIArea.h"
#include "ui/NxUIRoot.h"

#include <cstddef>
#include <cstdint>

namespace Nx
{
enum LayoutNeed
{
    WIDGET_REQUIRED,
    WIDGET_OPTIONAL,
};

// A panel member holding a widget of one kind, written or read as an area.
// An empty slot, as the area a row is found under, means the whole UI.
class LayoutSlot
{
public:
    LayoutSlot() {}
    template <typename T>
    LayoutSlot(T** ppWidget) : m_ppWidget(ppWidget), m_pfnFind(&FindInto<T>), m_pfnRead(&ReadFrom<T>)
    {
    }

    bool IsEmpty() const { return m_ppWidget == nullptr; }
    // Stores the first widget of the name and kind (under the parent, or
    // anywhere in the UI without one) and answers it.
    UIArea* Find(UIRoot* pRoot, UIArea* pParent, const char* pcName) const
    {
        return m_pfnFind(m_ppWidget, pRoot, pParent, pcName);
    }
    UIArea* Read() const { return m_ppWidget ? m_pfnRead(m_ppWidget) : nullptr; }

private:
    template <typename T>
    static UIArea* FindInto(void* pp, UIRoot* pRoot, UIArea* pParent, const char* pcName)
    {
        T* pWidget = pParent ? FindChildOfKind<T>(pParent, pcName) : FindAreaOfKind<T>(pRoot, pcName);
        *static_cast<T**>(pp) = pWidget;
        return pWidget;
    }
    template <typename T> static UIArea* ReadFrom(void* pp) { return *static_cast<T**>(pp); }

    void* m_ppWidget = nullptr;
    UIArea* (*m_pfnFind)(void*, UIRoot*, UIArea*, const char*) = nullptr;
    UIArea* (*m_pfnRead)(void*) = nullptr;
};

// The key handler a row binds: one of the panel's, a free one (as
// panelkey::Swallow), or none.
template <class Panel> class LayoutKey
{
public:
    typedef bool (Panel::*Member)(UIArea*, const Vector2i*, uint16_t, bool);
    typedef bool (*Free)(UIArea*, const Vector2i*, uint16_t, bool);

    LayoutKey() {}
    LayoutKey(std::nullptr_t) {}
    LayoutKey(Member pfnMember) : m_pfnMember(pfnMember) {}
    LayoutKey(Free pfnFree) : m_pfnFree(pfnFree) {}

    void BindOn(UIArea* pArea, Panel* pPanel) const
    {
        if (m_pfnMember)
            pArea->mOnKey = fastdelegate::MakeDelegate(pPanel, m_pfnMember);
        else if (m_pfnFree)
            pArea->mOnKey = fastdelegate::MakeDelegate(m_pfnFree);
    }

private:
    Member m_pfnMember = nullptr;
    Free m_pfnFree = nullptr;
};

template <class Panel> struct LayoutRow
{
    LayoutRow(LayoutSlot kUnderArea, LayoutSlot kWidgetSlot, const char* pcWidgetName, LayoutNeed eWidgetNeed,
              LayoutKey<Panel> kKeyHandler = nullptr, const char* pcMissingText = nullptr)
        : kUnder(kUnderArea), kWidget(kWidgetSlot), pcName(pcWidgetName), eNeed(eWidgetNeed),
          kKey(kKeyHandler), pcMissing(pcMissingText)
    {
    }

    LayoutSlot kUnder;
    LayoutSlot kWidget;
    const char* pcName;
    LayoutNeed eNeed;
    LayoutKey<Panel> kKey;
    // What the log says when a required widget is missing; null: its name.
    const char* pcMissing;
};

// The text logged for a required widget the layout lacks.
inline void ReportMissingWidget(const char* pcTitle, const char* pcName, const char* pcMissing)
{
    if (pcMissing)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "%s", pcMissing);
    else
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "the layout lacks \"%s\"", pcName);
}

// Finds, stores and binds every row's widget in order. A row under a
// widget that was not found finds nothing (it never falls back to the whole
// UI). False, with one log line, at the first required widget missing.
template <class Panel, size_t N>
bool BindLayout(UIRoot* pRoot, Panel* pPanel, const LayoutRow<Panel> (&aRows)[N], const char* pcTitle)
{
    for (const LayoutRow<Panel>& kRow : aRows)
    {
        UIArea* pParent = kRow.kUnder.Read();
        UIArea* pWidget = nullptr;
        if (kRow.kUnder.IsEmpty() || pParent)
            pWidget = kRow.kWidget.Find(pRoot, pParent, kRow.pcName);
        else
            kRow.kWidget.Find(pRoot, nullptr, nullptr);
        if (pWidget)
            kRow.kKey.BindOn(pWidget, pPanel);
        else if (kRow.eNeed == WIDGET_REQUIRED)
        {
            ReportMissingWidget(pcTitle, kRow.pcName, kRow.pcMissing);
            return false;
        }
    }
    return true;
}
} // namespace Nx
