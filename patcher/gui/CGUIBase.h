// The widget base of the GUI toolkit: a rectangle placed relative to its parent
// by one of nine anchor points, a depth that orders drawing and hit testing among
// siblings, an id, visibility and input flags, two owned child lists (the back
// list is drawn behind and never gets the mouse), and the mouse state machine
// (hover, press, click, drag, leave) that every widget runs. Every change that
// alters the picture is told to the widget's parent, and by the top-level
// widget to its listener (its window record).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <list>

// What a paint draws into: the target image surface. Widgets make their own
// cairo_t over it.
struct GuiDrawContext
{
    cairo_surface_t* m_pTarget = nullptr;
    int m_nFlags = 1;
};

class CGUIBase;

// Hears that a widget of a tree changed what it shows, and that a widget it
// listens to is going (whichever of the two goes first unlinks the other).
class GuiChangeListener
{
public:
    virtual void OnWidgetChanged(CGUIBase* pWidget) = 0;
    virtual void OnWidgetGone(CGUIBase* pWidget) = 0;

protected:
    ~GuiChangeListener() = default;
};

class CGUIBase
{
public:
    enum
    {
        TYPE_WIDGET = 0,
        TYPE_BUTTON = 1,
        TYPE_IMAGE = 2,
    };

    explicit CGUIBase(uint32_t nId);
    // Destroys both child lists' widgets (last first); its listener forgets it.
    virtual ~CGUIBase();
    CGUIBase(const CGUIBase&) = delete;
    CGUIBase& operator=(const CGUIBase&) = delete;

    // The ordering key: the depth, plus 0.1 while hovered.
    float Key() const { return m_fDepth + (m_bHover ? 0.1f : 0.0f); }
    virtual bool operator<(const CGUIBase& other) const { return Key() < other.Key(); }
    virtual bool operator>(const CGUIBase& other) const { return Key() > other.Key(); }
    virtual bool operator==(const CGUIBase& other) const
    {
        return m_fDepth == other.m_fDepth && !m_bHover && !other.m_bHover;
    }
    virtual void Offset(int dx, int dy);
    virtual void DeleteChildren();
    virtual void Render(cairo_t* pCr) {}
    virtual void Draw(GuiDrawContext* pContext) {}
    virtual void SetSize(int w, int h);
    virtual void SetRect(int x, int y, int w, int h);
    virtual CGUIBase* FindGui(uint32_t nId);
    virtual CGUIBase* FindChild(uint32_t nId);
    virtual void SetTypeAndId(int nType, uint32_t nId);
    virtual void TouchSize(int w, int h);
    virtual void Move(int x, int y);
    virtual void SetEnabled(bool bEnabled);
    virtual void DrawCaption(cairo_t* pCr) {}
    virtual void DrawOverlay(cairo_t* pCr) {}
    virtual void OnMouseLeave();
    virtual void OnMouseHover(int x, int y);
    virtual void OnClick(int x, int y);
    virtual void OnMouseEnter(int x, int y);
    virtual void OnDrag(int x, int y);
    virtual void OnDragEnd(int x, int y);
    // A widget below this one changed what it shows: passed on upwards.
    virtual void OnChildChanged(CGUIBase* pWidget) { _Tell(pWidget); }
    // Notification hook: empty in every class of the toolkit.
    virtual void OnEvent(const char* pcName, int x, int y, int nExtra) {}
    virtual void OnMouseMove(int x, int y, bool* pbHandled);
    virtual void OnLButtonDown(int x, int y, bool* pbHandled);
    virtual void OnLButtonUp(int x, int y, bool* pbHandled);
    virtual void OnLButtonDbDown(int x, int y, bool* pbHandled);
    virtual void UpdateLayout()
    {
        CalcAbsX(false);
        CalcAbsY(false);
    }

    bool IsVisible() const { return !m_bHidden; }
    void SetHidden(bool bHidden);
    // Records the id in the process-wide registry; a taken id is accepted all the same.
    void SetId(uint32_t nId);
    void SetPosition(int x, int y);
    int CalcAbsX(bool bIgnoreParent);
    int CalcAbsY(bool bIgnoreParent);
    bool HitTest(int x, int y);
    // On the widget and on none of its children.
    bool HitTestOwn(int x, int y);
    bool IsInDrag() const { return m_bHover && m_bDraggable && m_bDragged && m_bPressed; }
    bool CanDrag() const { return m_bHover && m_bDraggable && m_bPressed; }
    CGUIBase* FindBackChild(uint32_t nId);
    void SortChildren();
    // Into the back list, on top of it.
    void AddChild(CGUIBase* pChild);
    void DrawFrame(cairo_t* pCr);

    // Whether the registry has seen the id.
    static bool IsIdUsed(uint32_t nId);

    float m_fDepth = 0.0f;
    int m_nAnchor = 0;
    int m_nParentAnchor = 0;
    float m_fX = 0.0f, m_fY = 0.0f;
    CGUIBase* m_pParent = nullptr;
    // Hears the changes of a widget without a parent (set by the window record).
    GuiChangeListener* m_pListener = nullptr;
    int m_nType = TYPE_WIDGET;
    uint32_t m_nId = 0;
    int m_nDragX = 0, m_nDragY = 0;
    std::list<CGUIBase*> m_children;
    std::list<CGUIBase*> m_backChildren;
    int m_nAbsX = 0, m_nAbsY = 0;
    int m_nWidth = 0, m_nHeight = 0;
    bool m_bHidden = false;
    bool m_bIgnoreMouse = false;
    bool m_bEnabled = true;
    bool m_bDraggable = false;
    bool m_bDragged = false;
    bool m_bHover = false;
    bool m_bOutside = true;
    bool m_bPressed = false;

protected:
    // This widget changed what it shows: its parent hears of it.
    void _Changed() { _Tell(this); }
    // The release once it is known to concern this widget: leave, click or drag
    // end, and the children.
    void _Release(int x, int y, bool* pbHandled);

private:
    // To the parent, or at the top to the listener.
    void _Tell(CGUIBase* pWidget);
};

// Sorts a widget list by descending key: the first is the topmost. Stable.
void GuiSortWidgets(std::list<CGUIBase*>& rList);
