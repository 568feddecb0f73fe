/*
 * Holds the widget tree's plumbing: a process-wide id registry, anchor-based conversion of
 * relative positions to absolute pixels, ownership of both child lists, change reports that climb
 * to the top-level widget's listener, and the mouse handling. Mouse calls recurse from a widget
 * into its front children in list order, all sharing one handled flag, so the first widget of the
 * sorted list (the topmost) can claim an event before the ones behind it. Positions are stored
 * relative, and the absolute pixels are refreshed by UpdateLayout, which HitTest and DrawFrame
 * call before they use them.
 */
#include "gui/CGUIBase.h"

#include <cstdlib>
#include <set>

namespace
{
std::set<uint32_t>& Registry()
{
    // SetId only inserts and nothing here removes an id, so an id is still reported as used after
    // its widget is destroyed.
    static std::set<uint32_t> s_ids;
    return s_ids;
}

// Horizontal (or vertical) column of the anchor table: 0 near, 1 centre, 2 far;
// -1 for values outside it.
int AnchorColumn(int nAnchor, bool bVertical)
{
    // Indexed by anchor 0 to 8: anchor 8 gives column 1 in both tables, the centre, and anchor 4
    // gives column 2 in both, the far corner.
    static const int kH[9] = {0, 1, 2, 2, 2, 1, 0, 0, 1};
    static const int kV[9] = {0, 0, 0, 1, 2, 2, 2, 1, 1};
    if (nAnchor < 0 || nAnchor > 8)
        return -1;
    return bVertical ? kV[nAnchor] : kH[nAnchor];
}

void DestroyAll(std::list<CGUIBase*>& rList)
{
    // Each pointer leaves the list before it is deleted, so the list never holds a widget that is
    // being destroyed.
    while (!rList.empty())
    {
        CGUIBase* p = rList.back();
        rList.pop_back();
        delete p;
    }
}
} // namespace

void GuiSortWidgets(std::list<CGUIBase*>& rList)
{
    // std::list::sort keeps equal keys in their current order; a hovered widget's extra 0.1 lifts
    // it above a sibling of equal depth.
    rList.sort([](const CGUIBase* a, const CGUIBase* b) { return a->Key() > b->Key(); });
}

CGUIBase::CGUIBase(uint32_t nId)
{
    SetId(nId);
}

CGUIBase::~CGUIBase()
{
    // The listener hears of the widget first, while it still exists, before the children go.
    if (m_pListener)
        m_pListener->OnWidgetGone(this);
    DestroyAll(m_children);
    DestroyAll(m_backChildren);
}

bool CGUIBase::IsIdUsed(uint32_t nId)
{
    return Registry().count(nId) != 0;
}

void CGUIBase::SetId(uint32_t nId)
{
    Registry().insert(nId);
    m_nId = nId;
}

void CGUIBase::_Tell(CGUIBase* pWidget)
{
    // A widget that is its own parent counts as top-level, so the report ends at the listener
    // instead of looping back into itself.
    if (m_pParent && m_pParent != this)
        m_pParent->OnChildChanged(pWidget);
    else if (m_pListener)
        m_pListener->OnWidgetChanged(pWidget);
}

void CGUIBase::Offset(int dx, int dy)
{
    m_fX += dx;
    m_fY += dy;
    // Only a real move is reported; the absolute position waits for the next UpdateLayout.
    if (std::abs(dx) + std::abs(dy) > 0)
        _Changed();
}

void CGUIBase::DeleteChildren()
{
    DestroyAll(m_children);
}

void CGUIBase::SetSize(int w, int h)
{
    if (w != m_nWidth || h != m_nHeight)
        _Changed();
    m_nWidth = w;
    m_nHeight = h;
}

void CGUIBase::SetRect(int x, int y, int w, int h)
{
    // SetPosition repeats the position check and recomputes the absolute position, with the new
    // size already in place.
    if ((float)x != m_fX || (float)y != m_fY || w != m_nWidth || h != m_nHeight)
        _Changed();
    m_nWidth = w;
    m_nHeight = h;
    SetPosition(x, y);
}

void CGUIBase::SetPosition(int x, int y)
{
    if ((float)x != m_fX || (float)y != m_fY)
        _Changed();
    m_fX = (float)x;
    m_fY = (float)y;
    // Both absolute coordinates are rebuilt now, each walking up through every ancestor.
    CalcAbsX(false);
    CalcAbsY(false);
}

CGUIBase* CGUIBase::FindGui(uint32_t nId)
{
    // Depth-first: a child's whole subtree is searched before the next sibling, and each level's
    // back list only after its front children; back children's own subtrees are not searched.
    for (CGUIBase* p : m_children)
    {
        if (p->m_nId == nId)
            return p;
        if (CGUIBase* pFound = p->FindGui(nId))
            return pFound;
    }
    return FindBackChild(nId);
}

CGUIBase* CGUIBase::FindChild(uint32_t nId)
{
    for (CGUIBase* p : m_children)
        if (p->m_nId == nId)
            return p;
    return nullptr;
}

CGUIBase* CGUIBase::FindBackChild(uint32_t nId)
{
    for (CGUIBase* p : m_backChildren)
        if (p->m_nId == nId)
            return p;
    return nullptr;
}

void CGUIBase::SetTypeAndId(int nType, uint32_t nId)
{
    SetId(nId);
    m_nType = nType;
}

void CGUIBase::TouchSize(int w, int h)
{
    if (w != m_nWidth || h != m_nHeight)
        _Changed();
}

void CGUIBase::Move(int x, int y)
{
    SetPosition(x, y);
    OnEvent("OnMove", x, y, 0);
}

void CGUIBase::SetEnabled(bool bEnabled)
{
    if (bEnabled != m_bEnabled)
        _Changed();
    m_bEnabled = bEnabled;
    if (!bEnabled)
        m_bHover = m_bPressed = m_bDragged = false;
}

void CGUIBase::SetHidden(bool bHidden)
{
    if (bHidden != m_bHidden)
        _Changed();
    m_bHidden = bHidden;
}

int CGUIBase::CalcAbsX(bool bIgnoreParent)
{
    if (bIgnoreParent || !m_pParent || m_pParent == this)
        return m_nAbsX = (int)m_fX;
    // Example: parent absolute x 100 and width 200, own width 50, m_nAnchor 1 (centre column),
    // m_nParentAnchor 2 (far column), m_fX 10: f = 100 - 25 + 200 = 275, so m_nAbsX is 285.
    // Anchors outside 0..8 give column -1 and act as near.
    float f = (float)m_pParent->CalcAbsX(false);
    const int nOwn = AnchorColumn(m_nAnchor, false), nParent = AnchorColumn(m_nParentAnchor, false);
    if (nOwn == 1)
        f -= m_nWidth * 0.5f;
    else if (nOwn == 2)
        f -= m_nWidth;
    if (nParent == 1)
        f += 0.5f * m_pParent->m_nWidth;
    else if (nParent == 2)
        f += m_pParent->m_nWidth;
    return m_nAbsX = (int)(m_fX + f);
}

int CGUIBase::CalcAbsY(bool bIgnoreParent)
{
    if (bIgnoreParent || !m_pParent || m_pParent == this)
        return m_nAbsY = (int)m_fY;
    // Same as CalcAbsX, with heights and each anchor's vertical column.
    float f = (float)m_pParent->CalcAbsY(false);
    const int nOwn = AnchorColumn(m_nAnchor, true), nParent = AnchorColumn(m_nParentAnchor, true);
    if (nOwn == 1)
        f -= m_nHeight * 0.5f;
    else if (nOwn == 2)
        f -= m_nHeight;
    if (nParent == 1)
        f += 0.5f * m_pParent->m_nHeight;
    else if (nParent == 2)
        f += m_pParent->m_nHeight;
    return m_nAbsY = (int)(m_fY + f);
}

bool CGUIBase::HitTest(int x, int y)
{
    if (m_bHidden)
        return false;
    UpdateLayout();
    // Half-open on both axes: a widget at x 0 that is 10 wide covers x 0 to 9.
    return x >= m_nAbsX && x < m_nAbsX + m_nWidth && y >= m_nAbsY && y < m_nAbsY + m_nHeight;
}

bool CGUIBase::HitTestOwn(int x, int y)
{
    if (!HitTest(x, y))
        return false;
    for (CGUIBase* p : m_children)
        if (p->HitTestOwn(x, y))
            return false;
    return true;
}

void CGUIBase::SortChildren()
{
    GuiSortWidgets(m_children);
}

void CGUIBase::AddChild(CGUIBase* pChild)
{
    pChild->m_pParent = this;
    // The newcomer takes a depth one above the first (topmost) back child, so after the sort it
    // comes first; into an empty list it keeps its own depth.
    if (!m_backChildren.empty())
        pChild->m_fDepth = m_backChildren.front()->m_fDepth + 1.0f;
    m_backChildren.push_back(pChild);
    GuiSortWidgets(m_backChildren);
    _Changed();
}

void CGUIBase::DrawFrame(cairo_t* pCr)
{
    if (!pCr)
        return;
    UpdateLayout();
    cairo_save(pCr);
    cairo_set_source_rgba(pCr, 0x14 / 255.0, 0xFA / 255.0, 0x38 / 255.0, 1.0);
    cairo_set_line_width(pCr, 1.0);
    // The half-pixel shift puts the 1-pixel line on pixel centres, so it covers whole pixels.
    cairo_rectangle(pCr, m_nAbsX + 0.5, m_nAbsY + 0.5, m_nWidth, m_nHeight);
    cairo_stroke(pCr);
    cairo_restore(pCr);
}

// ---------------------------------------------------------------- mouse

void CGUIBase::OnMouseMove(int x, int y, bool* pbHandled)
{
    if (m_bIgnoreMouse || m_bHidden)
        return;
    // A drag in progress goes to OnDrag with no hit test, so the widget follows the pointer even
    // outside its rectangle, and children get nothing.
    if (m_bHover && m_bDraggable && m_bPressed)
    {
        OnDrag(x, y);
        return;
    }
    if (!HitTest(x, y))
    {
        if (!m_bOutside)
            OnMouseLeave();
        return;
    }
    bool bChildHandled = false;
    for (CGUIBase* p : m_children)
    {
        p->OnMouseMove(x, y, pbHandled);
        // bChildHandled reads the shared flag after each child, so it is also true when the flag
        // was already set on entry.
        bChildHandled = bChildHandled || *pbHandled;
    }
    // A disabled widget leaves the flag alone, letting the move reach widgets behind it.
    if (!m_bEnabled)
        return;
    *pbHandled = true;
    if (!bChildHandled)
        m_bHover = true;
    // Called on every move inside, not only on entry, so each move reports a change.
    OnMouseEnter(x, y);
}

void CGUIBase::OnMouseLeave()
{
    for (CGUIBase* p : m_children)
        p->OnMouseLeave();
    // The flags are cleared on every call; the event and the change come only on the way out from
    // inside.
    m_bDragged = m_bPressed = m_bHover = false;
    if (!m_bOutside)
    {
        m_bOutside = true;
        OnEvent("OnMouseLeave", 0, 0, 0);
        _Changed();
    }
}

void CGUIBase::OnMouseHover(int x, int y)
{
    if (m_bIgnoreMouse || m_bHidden || !HitTestOwn(x, y))
        return;
    for (CGUIBase* p : m_children)
        p->OnMouseHover(x, y);
    // m_bHover is set by OnMouseMove only when no child claimed the move, so hover events go to
    // the innermost claimed widget.
    if (m_bEnabled && m_bHover)
    {
        OnEvent("OnMouseHover", x, y, 0);
        _Changed();
    }
}

void CGUIBase::OnClick(int x, int y)
{
    OnEvent("OnClick", x, y, 0);
    _Changed();
}

void CGUIBase::OnMouseEnter(int x, int y)
{
    m_bOutside = false;
    OnEvent("OnMouseEnter", x, y, 0);
    _Changed();
}

void CGUIBase::OnDrag(int x, int y)
{
    // Moves by the distance since the last recorded point: press at (10,10), move to (14,7) gives
    // m_fX +4 and m_fY -3, and (14,7) becomes the next reference.
    const int dx = x - m_nDragX, dy = y - m_nDragY;
    m_fX += dx;
    m_fY += dy;
    m_nDragX = x;
    m_nDragY = y;
    m_bDragged = true;
    OnEvent("OnDrag", x, y, 0);
    if (std::abs(dx) + std::abs(dy) > 0)
        _Changed();
}

void CGUIBase::OnDragEnd(int x, int y)
{
    if (m_bDragged)
        _Changed();
    m_bDragged = false;
}

void CGUIBase::OnLButtonDown(int x, int y, bool* pbHandled)
{
    if (m_bIgnoreMouse || m_bHidden)
        return;
    // Reported before the hit test, so even a press outside the widget reports a change.
    _Changed();
    if (!HitTest(x, y))
    {
        m_bHover = false;
        return;
    }
    for (CGUIBase* p : m_children)
        p->OnLButtonDown(x, y, pbHandled);
    // The children's hover flags change their keys, so the list is re-sorted after they have seen
    // the press.
    SortChildren();
    // A press needs m_bHover from an earlier OnMouseMove; the press point becomes the reference
    // from which OnDrag measures its moves.
    if (HitTestOwn(x, y) && !*pbHandled && m_bEnabled && m_bHover)
    {
        m_bPressed = true;
        *pbHandled = true;
        if (m_bDraggable)
        {
            m_nDragX = x;
            m_nDragY = y;
        }
        OnEvent("OnLButtonDown", x, y, 1);
    }
}

void CGUIBase::OnLButtonUp(int x, int y, bool* pbHandled)
{
    if (m_bIgnoreMouse || m_bHidden || !HitTest(x, y))
        return;
    _Release(x, y, pbHandled);
}

void CGUIBase::_Release(int x, int y, bool* pbHandled)
{
    _Changed();
    const bool bOwn = HitTestOwn(x, y);
    // From OnLButtonUp the widget has already passed HitTest, so bOwn false means a child holds
    // the point; a pressed widget then leaves, and its children get no release.
    if (!bOwn && m_bHover && m_bPressed && !m_bOutside)
    {
        OnMouseLeave();
        return;
    }
    for (CGUIBase* p : m_children)
        p->OnLButtonUp(x, y, pbHandled);
    if (!m_bEnabled)
        return;
    // A drag end comes first: a widget that was dragged is not clicked on the same release.
    if (IsInDrag())
        OnDragEnd(x, y);
    else if (bOwn && m_bHover && m_bPressed)
        OnClick(x, y);
    // Press and drag state are reset whether or not a click or drag end happened.
    m_bPressed = m_bDragged = false;
    m_nDragX = m_nDragY = 0;
    if (bOwn && !m_bOutside)
        OnEvent("OnLButtonUp", x, y, *pbHandled ? 1 : 0);
}

void CGUIBase::OnLButtonDbDown(int x, int y, bool* pbHandled)
{
    if (m_bIgnoreMouse || !HitTest(x, y))
        return;
    // Children hear the double click before this widget's own event; nothing is claimed through
    // pbHandled here.
    for (CGUIBase* p : m_children)
        p->OnLButtonDbDown(x, y, pbHandled);
    OnEvent("OnLButtonDbDown", x, y, 0);
}
