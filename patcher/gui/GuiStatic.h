// A static text: a translucent grey box with text items drawn over it, each in
// the whole rectangle with the style's font, alignment, trimming and flags.
#pragma once

#include "gui/CGUIBase.h"

#include "Utility/TUtString.h"

#include <vector>

struct GuiTextItem
{
    float x = 0.0f, y = 0.0f; // kept, not used for drawing
    uint32_t crText = 0xFF000000u;
    TUtString strText;
};

class CGuiCtrlStatic : public CGUIBase
{
public:
    // Static texts never take the mouse.
    explicit CGuiCtrlStatic(uint32_t nId);

    // Appends an item of colour alpha << 24 | red << 16 | green << 8 | blue.
    void AddText(const TUtString& sText, float x, float y, int nAlpha, int nRed, int nGreen, int nBlue);
    // Appends (it does not replace) an item in translucent cyan.
    void SetText(const TUtString& sText) { AddText(sText, 0.0f, 0.0f, 100, 0, 200, 200); }

    void SetFontSize(int nPoints) { m_nFontSize = nPoints; }
    void SetAlignment(int nAlign) { m_nAlign = nAlign; }
    void SetLineAlignment(int nAlign) { m_nLineAlign = nAlign; }
    void SetTrimming(int nTrimming) { m_nTrimming = nTrimming; }
    void SetFormatFlags(uint32_t nFlags) { m_nFormatFlags = nFlags; }
    void SetHoverColor(uint32_t crHover) { m_crHover = crHover; }

    // Nothing without items; drawn whether or not the widget itself is hidden.
    void Render(cairo_t* pCr) override;
    void Draw(GuiDrawContext* pContext) override;

    std::vector<GuiTextItem> m_items;
    // The face the skins name; drawn with the toolkit's font file.
    TUtString m_strFace;
    int m_nFontSize = 9;
    int m_nAlign = 0;
    int m_nLineAlign = 0;
    int m_nTrimming = 0;
    uint32_t m_nFormatFlags = 0;
    uint32_t m_crHover = 0xFF000000u;
};
