/*
 * Draws the container, image and button widgets with Cairo and turns button input into state
 * rectangles and sprite animation. Each widget's Draw opens a cairo_t on the context's target and
 * hands it to Render. Render updates layout, then paints sprites and child lists back to front, so
 * a list's first element ends up on top. Buttons pick one state sprite per frame from their
 * enabled, hover and pressed flags.
 */
#include "gui/GuiWidgets.h"

#include "gui/GuiText.h"
#include "gui/hgeSprite.h"

// Draws the list from the last to the first: the lowest key first.
void GuiRenderBottomUp(std::list<CGUIBase*>& rList, cairo_t* pCr)
{
    // Reverse iteration paints the list's first element last, so it lands on top of the others.
    for (auto it = rList.rbegin(); it != rList.rend(); ++it)
        (*it)->Render(pCr);
}

void GuiDrawThroughRender(CGUIBase& w, GuiDrawContext* pContext)
{
    cairo_t* pCr = GuiCreateContext(pContext);
    if (!pCr)
        return;
    w.Render(pCr);
    cairo_destroy(pCr);
}

cairo_t* GuiCreateContext(GuiDrawContext* pContext)
{
    if (!pContext || !pContext->m_pTarget)
        return nullptr;
    cairo_t* pCr = cairo_create(pContext->m_pTarget);
    // cairo_create returns an object even on failure, so the status is checked and the object is
    // still destroyed before null is returned.
    if (cairo_status(pCr) != CAIRO_STATUS_SUCCESS)
    {
        cairo_destroy(pCr);
        return nullptr;
    }
    return pCr;
}

// ---------------------------------------------------------------- CGuiWidget

void CGuiWidget::AddChild(CGUIBase* pChild)
{
    if (!pChild)
        return;
    if (!FindChild(pChild->m_nId))
    {
        // The new child gets one more than the first child's depth, so a first child at 3.0 gives
        // it 4.0; with an empty list its depth is left as set.
        if (!m_children.empty())
            pChild->m_fDepth = m_children.front()->m_fDepth + 1.0f;
        m_children.push_back(pChild);
        pChild->m_pParent = this;
        _Changed();
    }
    // Sorting and layout run even when the id was already present, so a repeated add still
    // reorders and lays out.
    SortChildren();
    UpdateLayout();
}

void CGuiWidget::Render(cairo_t* pCr)
{
    if (!pCr)
        return;
    UpdateLayout();
    if (m_bHidden)
        return;
    cairo_save(pCr);
    // The extra pixel keeps the right and bottom edges inside the clip: at x 10 with width 100 the
    // clip spans 10 to 111.
    cairo_rectangle(pCr, m_nAbsX, m_nAbsY, m_nWidth + 1, m_nHeight + 1);
    cairo_clip(pCr);
    GuiRenderBottomUp(m_backChildren, pCr);
    GuiRenderBottomUp(m_children, pCr);
    // As GDI+'s reset: no clip at all afterwards.
    cairo_reset_clip(pCr);
    cairo_restore(pCr);
}

void CGuiWidget::Draw(GuiDrawContext* pContext)
{
    UpdateLayout();
    if (!m_bHidden)
        GuiDrawThroughRender(*this, pContext);
}

// ---------------------------------------------------------------- CGuiImage

CGuiImage::CGuiImage(uint32_t nId) : CGUIBase(nId)
{
    m_nType = TYPE_IMAGE;
    m_bIgnoreMouse = true;
    m_bEnabled = false;
}

void CGuiImage::SetSprite(hgeSprite* pSprite)
{
    if (pSprite != m_pSprite)
        _Changed();
    m_pSprite = pSprite;
}

void CGuiImage::SetDrawMode(int nMode)
{
    if (nMode != m_nDrawMode)
        _Changed();
    m_nDrawMode = nMode;
}

void CGuiImage::Render(cairo_t* pCr)
{
    UpdateLayout();
    if (!m_pSprite || !pCr)
        return;
    const float x = (float)m_nAbsX, y = (float)m_nAbsY;
    switch (m_nDrawMode)
    {
    case DRAW_STRETCHED:
        m_pSprite->RenderStretched(pCr, x, y, x + m_nWidth, y + m_nHeight);
        break;
    case DRAW_CENTRED:
        // The leftover space is halved with integer division. A 31-wide sprite in a 100-wide image
        // sits 34 in. A sprite wider than the widget gets a negative offset and overhangs both
        // sides.
        m_pSprite->Render(pCr, (float)(m_nAbsX + (m_nWidth - (int)m_pSprite->GetWidth()) / 2),
                          (float)(m_nAbsY + (m_nHeight - (int)m_pSprite->GetHeight()) / 2));
        break;
    case DRAW_TILED:
        m_pSprite->RenderTiled(pCr, x, y, (float)m_nWidth, (float)m_nHeight);
        break;
    default:
        m_pSprite->Render(pCr, x, y);
        break;
    }
}

void CGuiImage::Draw(GuiDrawContext* pContext)
{
    GuiDrawThroughRender(*this, pContext);
}

// ---------------------------------------------------------------- CGuiCtrlButton

void CGuiCtrlButton::_Apply(const GuiRect& r)
{
    if (r.IsSet())
        SetRect(r.x, r.y, r.w, r.h);
}

void CGuiCtrlButton::_Animate(bool bForward)
{
    // The hover sprite wins when it exists; otherwise a checked button animates its pressed sprite
    // and an unchecked one its normal sprite.
    hgeSprite* s = m_pHover ? m_pHover : (m_bChecked ? m_pPressed : m_pNormal);
    if (!s)
        return;
    s->SetPlayMode(bForward ? 0 : 1);
    s->Play();
}

void CGuiCtrlButton::_DrawCentred(cairo_t* pCr, hgeSprite* s)
{
    s->Render(pCr, (float)(m_nAbsX + (m_nWidth - (int)s->GetWidth()) / 2),
              (float)(m_nAbsY + (m_nHeight - (int)s->GetHeight()) / 2));
}

void CGuiCtrlButton::_RenderChildren(cairo_t* pCr)
{
    GuiRenderBottomUp(m_children, pCr);
}

void CGuiCtrlButton::Render(cairo_t* pCr)
{
    if (!pCr)
        return;
    UpdateLayout();
    if (m_bHidden)
        return;
    hgeSprite* pState = nullptr;
    // Hover counts only while inside and only when a hover sprite exists, so without one a hovered
    // button falls through to the later cases.
    const bool bOver = m_bHover && !m_bOutside && m_pHover;
    // The order is disabled sprite, then hover while not pressed, then pressed while hovered or
    // held. A disabled button without a disabled sprite continues down this chain.
    if (!m_bEnabled && m_pDisabled)
        pState = m_pDisabled;
    else if (bOver && !m_bPressed)
        pState = m_pHover;
    else if ((bOver || m_bPressed) && m_pPressed)
        pState = m_pPressed;
    // A chosen state sprite returns early: caption and children are drawn, but no overlay.
    if (pState)
    {
        _DrawCentred(pCr, pState);
        DrawCaption(pCr);
        _RenderChildren(pCr);
        return;
    }
    if (m_bChecked)
    {
        if (m_pPressed)
            _DrawCentred(pCr, m_pPressed);
    }
    else if (m_pNormal)
    {
        _DrawCentred(pCr, m_pNormal);
        _RenderChildren(pCr);
    }
    DrawCaption(pCr);
    DrawOverlay(pCr);
}

void CGuiCtrlButton::Draw(GuiDrawContext* pContext)
{
    GuiDrawThroughRender(*this, pContext);
}

void CGuiCtrlButton::DrawCaption(cairo_t* pCr)
{
    if (!pCr || m_strCaption.GetLength() == 0)
        return;
    GuiTextStyle style;
    style.fPoints = m_nFontSize;
    style.crText = m_crText;
    style.nAlign = m_nAlign;
    // The caption's rectangle is the widget's own position, not the absolute one.
    GuiDrawText(pCr, m_strCaption, m_fX, m_fY, m_nWidth, m_nHeight, style);
}

void CGuiCtrlButton::Offset(int dx, int dy)
{
    CGUIBase::Offset(dx, dy);
    // All four state rectangles move with the widget, unset ones too; their size is untouched, so
    // an unset one stays unset.
    for (GuiRect* r : {&m_rcNormal, &m_rcHover, &m_rcPressed, &m_rcDisabled})
    {
        r->x += dx;
        r->y += dy;
    }
}

void CGuiCtrlButton::SetText(const TUtString& sText)
{
    if (sText == m_strCaption)
        return;
    m_strCaption = sText;
    _Changed();
}

void CGuiCtrlButton::SetEnabled(bool bEnabled)
{
    CGUIBase::SetEnabled(bEnabled);
    // This goes through _ApplyState, so a toggle button keeps its rectangle, and an unset
    // rectangle leaves the position as it is.
    _ApplyState(bEnabled ? m_rcNormal : m_rcDisabled);
}

void CGuiCtrlButton::OnMouseEnter(int x, int y)
{
    CGUIBase::OnMouseEnter(x, y);
    _ApplyState(m_rcHover);
    _Animate(true);
}

void CGuiCtrlButton::OnMouseLeave()
{
    // The flag is read before the base handler runs; the normal rectangle and the reverse
    // animation apply only when it is false.
    if (!m_bOutside)
    {
        _ApplyState(m_rcNormal);
        _Animate(false);
    }
    CGUIBase::OnMouseLeave();
}

void CGuiCtrlButton::OnLButtonDown(int x, int y, bool* pbHandled)
{
    CGUIBase::OnLButtonDown(x, y, pbHandled);
    if (m_bPressed)
        _ApplyState(m_rcPressed);
}

void CGuiCtrlButton::OnClick(int x, int y)
{
    if (m_bToggle)
    {
        m_bChecked = !m_bChecked;
        // A toggle flips its checked state and calls _Apply directly, the one place where a
        // toggle's state rectangles take effect.
        _Apply(m_bChecked ? m_rcPressed : m_rcNormal);
    }
    else
        _Apply(m_rcHover.IsSet() ? m_rcHover : m_rcNormal);
    // The event is raised after the rectangle change, and for a toggle after its checked state has
    // flipped.
    OnEvent("OnClick", x, y, 0);
}
