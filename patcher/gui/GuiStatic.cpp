/*
 * Draws a static caption. AddText packs each item's colour into ARGB and appends the item. Render
 * fills the laid-out rectangle with a fixed translucent box, then draws every item with
 * GuiDrawTextBox over that whole rectangle, using the control's shared font size, alignment,
 * trimming and flags.
 */
#include "gui/GuiStatic.h"

#include "gui/GuiText.h"
#include "gui/GuiWidgets.h"

namespace
{
const uint32_t kBoxColour = 0x64C8C8C8u;
}

CGuiCtrlStatic::CGuiCtrlStatic(uint32_t nId) : CGUIBase(nId), m_strFace("宋体")
{
    // Ignoring the mouse and being disabled make the control display only.
    m_nType = TYPE_WIDGET;
    m_bIgnoreMouse = true;
    m_bEnabled = false;
}

void CGuiCtrlStatic::AddText(const TUtString& sText, float x, float y, int nAlpha, int nRed, int nGreen,
                             int nBlue)
{
    GuiTextItem item;
    item.x = x;
    item.y = y;
    // The shifts are added rather than or-ed, which gives the same value for components from 0 to
    // 255. For example, SetText's 100, 0, 200, 200 gives 0x6400C8C8.
    item.crText =
        ((uint32_t)nAlpha << 24) + ((uint32_t)nRed << 16) + ((uint32_t)nGreen << 8) + (uint32_t)nBlue;
    item.strText = sText;
    m_items.push_back(item);
    _Changed();
}

void CGuiCtrlStatic::Render(cairo_t* pCr)
{
    if (!pCr || m_items.empty())
        return;
    // Layout comes first so that m_nAbsX, m_nAbsY and the size are current before anything is
    // drawn.
    UpdateLayout();
    // The box fill is bracketed by save and restore so its source colour does not carry over to
    // the text.
    cairo_save(pCr);
    cairo_set_source_rgba(pCr, ((kBoxColour >> 16) & 0xFF) / 255.0, ((kBoxColour >> 8) & 0xFF) / 255.0,
                          (kBoxColour & 0xFF) / 255.0, (kBoxColour >> 24) / 255.0);
    cairo_rectangle(pCr, m_nAbsX, m_nAbsY, m_nWidth, m_nHeight);
    cairo_fill(pCr);
    cairo_restore(pCr);
    GuiTextFormat format;
    format.fPoints = m_nFontSize;
    format.nAlign = m_nAlign;
    format.nLineAlign = m_nLineAlign;
    format.nTrimming = m_nTrimming;
    format.nFlags = m_nFormatFlags;
    for (const GuiTextItem& item : m_items)
    {
        // While hovered, the hover colour replaces every item's own colour.
        format.crText = m_bHover ? m_crHover : item.crText;
        GuiDrawTextBox(pCr, item.strText, m_nAbsX, m_nAbsY, m_nWidth, m_nHeight, format);
    }
}

void CGuiCtrlStatic::Draw(GuiDrawContext* pContext)
{
    GuiDrawThroughRender(*this, pContext);
}
