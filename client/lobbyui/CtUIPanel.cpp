/*
 * Implements the base panel's placing, showing and hiding of its top area, m_pWindow. Frames fade
 * in and out with their own Show and Hide; any other area fades by tweening its alpha to 1 or 0
 * over FADE_SECONDS. Each of these operations does nothing while m_pWindow is null.
 */
#include "lobbyui/CtUIPanel.h"

#include "ui/NxUIFrame.h"

namespace Nx
{
void CtUIPanel::SetRect(float x, float y, float fWidth, float fHeight)
{
    if (m_pWindow)
        m_pWindow->mRegion.SetRect(x, y, fWidth, fHeight, true);
}

UIRegion* CtUIPanel::GetRegion()
{
    // Returns null while no derived Initialize has set the window.
    return m_pWindow ? &m_pWindow->mRegion : nullptr;
}

void CtUIPanel::Show()
{
    // A panel's area is a frame (the layouts' windows); another area
    // appears at once.
    if (UIFrame* pFrame = m_pWindow && m_pWindow->IsOfClass(UIFrame::TypeName())
                              ? static_cast<UIFrame*>(m_pWindow)
                              : nullptr)
        pFrame->Show(FADE_SECONDS);
    else if (m_pWindow)
        m_pWindow->SetAlpha(1.0f, FADE_SECONDS);
}

void CtUIPanel::Hide()
{
    // This mirrors Show, ending at alpha 0 instead of 1.
    if (UIFrame* pFrame = m_pWindow && m_pWindow->IsOfClass(UIFrame::TypeName())
                              ? static_cast<UIFrame*>(m_pWindow)
                              : nullptr)
        pFrame->Hide(FADE_SECONDS);
    else if (m_pWindow)
        m_pWindow->SetAlpha(0.0f, FADE_SECONDS);
}
} // namespace Nx
