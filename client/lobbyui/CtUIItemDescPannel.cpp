/*
 * Builds and places the pop-up that describes one item type. Initialize finds the window and its
 * text area in the owner's widget tree and hides the window. SetItemData fills the text from the
 * item information and computes the window size from the measured text. ShowAt only moves the
 * window to a point and shows it, so SetItemData has to run first or the window is zero-sized. The
 * static helpers split a text at each break marker and measure lines; the other panels use them
 * for their own text areas.
 */
#include "lobbyui/CtUIItemDescPannel.h"

#include "lobbyui/CtUISystem.h"
#include "lobbyui/PanelKeys.h"
#include "lobbyui/UIKinds.h"
#include "tables/ItemInfo.h"

#include "Utility/TUtReport.h"
#include "font/NxIFont.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <algorithm>

namespace Nx
{
namespace
{
const char* const kParagraphBreak = "[CRLF]";

} // namespace

CtUIItemDescPannel::CtUIItemDescPannel(CtUISystem* pOwner, const item::ItemInfoManager& kInfo)
    : CtUIPanel(pOwner), m_kInfo(kInfo)
{
}

CtUIItemDescPannel::~CtUIItemDescPannel()
{
    // These widgets were found in the owner's tree, not created here, so they are only forgotten.
    m_pDescWindow = nullptr;
    m_pText = nullptr;
    m_pWindow = nullptr;
}

bool CtUIItemDescPannel::Initialize()
{
    m_pDescWindow = m_pOwner ? FindAreaOfKind<UIWindow>(m_pOwner, "Item_Info_Show_Wnd") : nullptr;
    if (!m_pDescWindow)
        return false;
    m_pWindow = m_pDescWindow;
    // Key events on the pop-up go to panelkey::Swallow.
    m_pDescWindow->mOnKey = fastdelegate::MakeDelegate(&panelkey::Swallow);
    // The window is hidden before the text area is looked up, so it starts hidden even when
    // Initialize then returns false.
    Hide();
    m_pText = FindChildOfKind<UITextArea>(m_pDescWindow, "Item_Info");
    // -1 matches no type, so the first SetItemData always builds.
    m_iShownType = -1;
    m_fWidth = m_fHeight = 0;
    return m_pText != nullptr;
}

std::vector<std::string> CtUIItemDescPannel::SplitParagraphs(const std::string& sText, size_t uMax)
{
    std::vector<std::string> kPieces;
    const size_t uBreak = std::char_traits<char>::length(kParagraphBreak);
    size_t uAt = 0;
    // uRead counts every piece read, including empty ones, and text after uMax reads is dropped.
    // For example, "A[CRLF][CRLF]B" reads "A", then "" (skipped), then "B", and returns {"A","B"}.
    for (size_t uRead = 0; uRead < uMax; ++uRead)
    {
        const size_t uEnd = sText.find(kParagraphBreak, uAt);
        const std::string sPiece =
            sText.substr(uAt, uEnd == std::string::npos ? std::string::npos : uEnd - uAt);
        if (!sPiece.empty())
            kPieces.push_back(sPiece);
        if (uEnd == std::string::npos)
            break;
        // The next search starts past the marker (6 characters).
        uAt = uEnd + uBreak;
    }
    return kPieces;
}

void CtUIItemDescPannel::FillParagraphs(UITextArea* pArea, const std::string& sText)
{
    if (!pArea)
        return;
    pArea->Clear();
    for (const std::string& sPiece : SplitParagraphs(sText))
        pArea->AddParagraph(String(sPiece.c_str()), pArea->GetFont(), Vector3f(1, 1, 1), false);
}

float CtUIItemDescPannel::TextWidth(IFont* pFont, const std::string& sLine)
{
    if (!pFont || sLine.empty())
        return 0;
    WString sWide;
    // The font measures wide text, so the line is converted first.
    ConvertToWide(sLine.c_str(), uint32_t(sLine.size()), sWide);
    return pFont->GetWidth(sWide, 0, sWide.Length(), true);
}

void CtUIItemDescPannel::SetItemData(uint32_t uTID)
{
    // The same type as last time keeps the built text and size. A failed lookup below leaves
    // m_iShownType as it was.
    if (!m_pDescWindow || !m_pText || int(uTID) == m_iShownType)
        return;
    const item::ItemDetailInfo* pInfo = m_kInfo.GetItemInfo(uTID);
    if (!pInfo)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIItemDescPannel::SetItemData() Error!",
                  "get item<%d> detail info failed", int(uTID));
        return;
    }
    IFont* pFont = m_pText->GetFont();
    const float fSpacing = m_pText->GetLinespacing();
    const float fLeft = m_pText->mRegion.GetRelativeLeft().mAbsolute;
    const float fInset = m_pText->mRegion.GetLeft() - m_pDescWindow->mRegion.GetLeft();
    // For example, a font size of 12 with spacing 1.5 gives a line height of 19.
    const float fLineHeight = (pFont ? float(uint8_t(pFont->GetSize())) : 0.0f) * fSpacing + 1;

    m_pText->Clear();
    const Vector3f white(1, 1, 1);
    m_pText->AddParagraph(String(pInfo->Name.c_str()), pFont, white, false);
    // The widest line is measured with the area's left offset plus 1. For example, a name 80 wide
    // with fLeft 4 gives 85.
    float fWidest = TextWidth(pFont, pInfo->Name) + fLeft + 1;
    float fHeight = fLineHeight;
    const std::string& sDescription = pInfo->Text2;
    for (const std::string& sPiece : SplitParagraphs(sDescription))
    {
        m_pText->AddParagraph(String(sPiece.c_str()), pFont, white, false);
        fWidest = std::max(fWidest, TextWidth(pFont, sPiece) + fLeft + 1);
        fHeight += fLineHeight;
    }
    // Without a description the area keeps its size: the name fits it.
    if (!sDescription.empty())
    {
        UIRegion& r = m_pText->mRegion;
        r.SetLeft(0, fLeft);
        r.SetTop(0, 0);
        r.SetRight(0, fLeft + fWidest);
        r.SetBottom(0, fHeight);
    }
    // The inset is added on both sides. For example, a widest line of 85 with an inset of 4 gives
    // a window width of 93, and three lines of 19 (57) give a height of 65.
    m_fWidth = fWidest + 2 * fInset;
    m_fHeight = fHeight + 2 * fInset;
    UIRegion& w = m_pDescWindow->mRegion;
    w.SetLeft(0, 0);
    w.SetTop(0, 0);
    w.SetRight(0, m_fWidth);
    w.SetBottom(0, m_fHeight);
    m_iShownType = int(uTID);
}

void CtUIItemDescPannel::ShowAt(float x, float y)
{
    if (!m_pDescWindow)
        return;
    UIRegion& w = m_pDescWindow->mRegion;
    w.SetLeft(0, x);
    w.SetTop(0, y);
    w.SetRight(0, x + m_fWidth);
    w.SetBottom(0, y + m_fHeight);
    Show();
    // The window is raised within its parent, or within the owner when it has no parent.
    if (UIArea* pParent = m_pDescWindow->GetParent())
        pParent->BringToFront(m_pDescWindow);
    else if (m_pOwner)
        m_pOwner->BringToFront(m_pDescWindow);
}

void CtUIItemDescPannel::Show()
{
    if (m_pDescWindow)
        m_pDescWindow->Show(FADE_SECONDS);
}

void CtUIItemDescPannel::Hide()
{
    if (m_pDescWindow)
        m_pDescWindow->Hide(FADE_SECONDS);
}
} // namespace Nx
