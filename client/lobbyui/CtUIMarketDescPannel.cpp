/*
 * Builds the market's goods tooltip and sizes its window to the text. Initialize finds the tooltip
 * window and its three text areas; it fails if any of them is missing. SetGoods refills the title,
 * the description and the optional addition line, stacking them from the top. It then stores the
 * window's size in m_fWidth and m_fHeight. MoveTo uses that stored size to anchor, show and raise
 * the window at a screen point, so SetGoods must run before MoveTo for the size to be current.
 */
#include "lobbyui/CtUIMarketDescPannel.h"

#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/PanelKeys.h"
#include "lobbyui/UIKinds.h"
#include "lobbyui/UITextFormat.h"
#include "tables/MarketTables.h"

#include "font/NxIFont.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <string>

namespace Nx
{
namespace
{
// The font's height times the area's line spacing, and a pixel between lines.
float LineHeight(UITextArea* pArea)
{
    IFont* pFont = pArea->GetFont();
    // Example: a font size of 12 and a line spacing of 1.0 give 12 * 1.0 + 1 = 13 pixels. An area
    // without a font gives 1.
    return (pFont ? float(uint8_t(pFont->GetSize())) : 0.0f) * pArea->GetLinespacing() + 1;
}

// One white paragraph in the area's font; the width it needs from the
// area's left offset on.
float AddLine(UITextArea* pArea, const std::string& sLine, float fLeft)
{
    pArea->AddParagraph(String(sLine.c_str()), pArea->GetFont(), Vector3f(1, 1, 1), false);
    // The text's width plus the area's left offset plus one pixel. For example, 80 pixels of text
    // at offset 4 return 85, which is the area's right edge relative to its parent.
    return CtUIItemDescPannel::TextWidth(pArea->GetFont(), sLine) + fLeft + 1;
}
} // namespace

CtUIMarketDescPannel::CtUIMarketDescPannel(CtUISystem* pOwner) : CtUIPanel(pOwner) {}

CtUIMarketDescPannel::~CtUIMarketDescPannel()
{
    // This only clears the base's pointer; nothing here deletes the window.
    m_pWindow = nullptr;
}

bool CtUIMarketDescPannel::Initialize()
{
    m_fWidth = m_fHeight = 0;
    m_iGoodsID = -1;
    // m_pWindow is set to the same window so that the base class's SetRect and GetRegion act on
    // the tooltip.
    m_pDescWindow = m_pOwner ? FindAreaOfKind<UIWindow>(m_pOwner, "Goods_Tooltip_Wnd") : nullptr;
    if (!m_pDescWindow)
        return false;
    m_pWindow = m_pDescWindow;
    // Key and mouse input on the tooltip goes to panelkey::Swallow.
    m_pDescWindow->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
    Hide();
    m_pTitle = FindChildOfKind<UITextArea>(m_pDescWindow, "Goods_Title");
    // The description area is looked up only if the title area was found, so one null check covers
    // both.
    m_pDesc = m_pTitle ? FindChildOfKind<UITextArea>(m_pDescWindow, "Goods_Desc") : nullptr;
    if (!m_pDesc)
        return false;
    m_pAddition = FindChildOfKind<UITextArea>(m_pDescWindow, "Goods_Addition_Info");
    return m_pAddition != nullptr;
}

void CtUIMarketDescPannel::Show()
{
    if (m_pDescWindow)
        m_pDescWindow->Show(FADE_SECONDS);
}

void CtUIMarketDescPannel::Hide()
{
    if (m_pDescWindow)
        m_pDescWindow->Hide(FADE_SECONDS);
}

void CtUIMarketDescPannel::SetGoods(const market::CtGoodsInfo* pGoods)
{
    // Asking again for the goods already shown is a no-op. Because m_iGoodsID is set only at the
    // end, an early return leaves the previous id in place.
    if (!pGoods || !m_pDescWindow || !m_pTitle || !m_pDesc || !m_pAddition ||
        int(pGoods->GetID()) == m_iGoodsID)
        return;
    // The margin and the gap as the layout has them now.
    const float fMargin = m_pTitle->mRegion.GetLeft() - m_pDescWindow->mRegion.GetLeft();
    // After the rebuild the description's top is exactly this gap below the title's bottom.
    // Measuring it again on the next call therefore gives the same value.
    const float fGap =
        m_pDesc->mRegion.GetRelativeTop().mAbsolute - m_pTitle->mRegion.GetRelativeBottom().mAbsolute;

    const float fTitleLeft = m_pTitle->mRegion.GetRelativeLeft().mAbsolute;
    m_pTitle->Clear();
    const float fTitleWidth = AddLine(m_pTitle, pGoods->GetName().GetBuffer(), fTitleLeft);
    const float fTitleHeight = LineHeight(m_pTitle);
    // The title's left offset is read before it is re-anchored, so repeated calls keep the same
    // left edge.
    SetPixelAnchors(m_pTitle, fTitleLeft, 0, fTitleLeft + fTitleWidth, fTitleHeight);

    const float fDescLeft = m_pDesc->mRegion.GetRelativeLeft().mAbsolute;
    const float fDescLine = LineHeight(m_pDesc);
    m_pDesc->Clear();
    float fDescWidth = 0, fDescHeight = 0;
    for (const std::string& sPiece : CtUIItemDescPannel::SplitParagraphs(pGoods->GetDesc().GetBuffer()))
    {
        // The description's width is its widest paragraph, and its height is one line per
        // paragraph.
        fDescWidth = std::max(fDescWidth, AddLine(m_pDesc, sPiece, fDescLeft));
        fDescHeight += fDescLine;
    }
    const float fDescTop = fTitleHeight + fGap;
    SetPixelAnchors(m_pDesc, fDescLeft, fDescTop, fDescLeft + fDescWidth, fDescTop + fDescHeight);

    float fBottom = fDescTop + fDescHeight;
    float fAdditionWidth = 0;
    // The addition area is cleared on every call, so goods without an addition value show no
    // leftover text from the previous goods.
    m_pAddition->Clear();
    if (pGoods->GetAdditionValue() > 0)
    {
        // The addition value fills the TEXT_ADDITION text's single placeholder. If formatting
        // fails, FormatUITextOrRaw reports under this title.
        const std::string sText = FormatUITextOrRaw(
            m_pOwner->GetText(TEXT_ADDITION).c_str(), {std::to_string(pGoods->GetAdditionValue())},
            "CtUIMarketDescPannel::SetGoods() Warning!", TEXT_ADDITION);
        const float fLeft = m_pAddition->mRegion.GetRelativeLeft().mAbsolute;
        fAdditionWidth = AddLine(m_pAddition, sText, fLeft);
        const float fTop = fBottom + ADDITION_GAP;
        fBottom = fTop + LineHeight(m_pAddition);
        SetPixelAnchors(m_pAddition, fLeft, fTop, fLeft + fAdditionWidth, fBottom);
    }

    // Example: title 85, description 120, no addition, margin 6 gives a width of 132. A title
    // height of 13, a gap of 3, two 13-pixel paragraphs and an addition line give a bottom of 16 +
    // 26 + 5 + 13 = 60, so the height is 72.
    m_fWidth = std::max({fTitleWidth, fDescWidth, fAdditionWidth}) + 2 * fMargin;
    m_fHeight = fBottom + 2 * fMargin;
    SetPixelAnchors(m_pDescWindow, 0, 0, m_fWidth, m_fHeight);
    m_iGoodsID = int(pGoods->GetID());
}

void CtUIMarketDescPannel::MoveTo(float x, float y)
{
    if (!m_pDescWindow)
        return;
    // The stored size keeps the window's size while its top-left corner moves to the given point.
    SetPixelAnchors(m_pDescWindow, x, y, x + m_fWidth, y + m_fHeight);
    Show();
    // The window is raised within its parent if it has one; otherwise the owner raises it.
    if (UIArea* pParent = m_pDescWindow->GetParent())
        pParent->BringToFront(m_pDescWindow);
    else if (m_pOwner)
        m_pOwner->BringToFront(m_pDescWindow);
}
} // namespace Nx
