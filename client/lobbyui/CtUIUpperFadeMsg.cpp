/*
 * Keeps up to LINES texts in a deque, oldest first, and mirrors them onto the line frames found by
 * Initialize. AddMsg and Update change the deque and then call Refresh, which sets each label,
 * fits its band and fades its frame. The timer m_kLine paces Update so that it drops the front
 * text once per LINE_SECONDS. Until Initialize runs, every label pointer is null, so Refresh shows
 * nothing.
 */
#include "lobbyui/CtUIUpperFadeMsg.h"

#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "font/NxIFont.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"

#include <algorithm>
#include <cstdio>

namespace Nx
{
const char* const CtUIUpperFadeMsg::FRAME = "Common_Widget_Uppder_Fade_Msg_Frame";

CtUIUpperFadeMsg::~CtUIUpperFadeMsg()
{
    // With the deque emptied, Refresh fades out each line that is still fully shown.
    m_kTexts.clear();
    Refresh();
}

bool CtUIUpperFadeMsg::Initialize()
{
    if (!m_pOwner)
        return false;
    m_pFrame = m_pOwner->FindFrame(nullptr, FRAME);
    // The common widgets hold it; the room may come before any box or
    // notice has read them.
    if (!m_pFrame && m_pOwner->LoadLayout(CtUIHorScrollMsg::LAYOUT))
        m_pFrame = m_pOwner->FindFrame(nullptr, FRAME);
    if (!m_pFrame)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUIUpperFadeMsg::Initialize()",
                  "get frame<Common_Widget_Uppder_Fade_Msg_Frame> from layout failed");
        return false;
    }
    for (int i = 0; i < LINES; ++i)
    {
        char acName[32];
        // The lines are named Frm_Content1 to Frm_Content3.
        std::snprintf(acName, sizeof acName, "Frm_Content%d", i + 1);
        UIFrame* pLineFrame = m_pOwner->FindFrame(m_pFrame, acName);
        m_apLines[i] = pLineFrame ? m_pOwner->FindLabel(pLineFrame, "LabContent") : nullptr;
        m_apBands[i] = pLineFrame ? m_pOwner->FindSubPicture(pLineFrame, "Line Back") : nullptr;
    }
    m_kTexts.clear();
    // The interval is set here because the timer member is built with -1.
    m_kLine.SetInterval(LINE_SECONDS);
    m_bInitialized = true;
    m_kLine.Reset(false);
    return true;
}

void CtUIUpperFadeMsg::AddMsg(const String& sText)
{
    // The first line gets its full time from its arrival.
    if (m_kTexts.empty())
        m_kLine.Reset(false);
    m_kTexts.push_back(sText);
    // A fourth text pushes out the oldest one at once. The timer is not reset, so the new front
    // text gets only the time that is left.
    while (m_kTexts.size() > size_t(LINES))
        m_kTexts.pop_front();
    Refresh();
}

void CtUIUpperFadeMsg::Refresh()
{
    for (int i = 0; i < LINES; ++i)
    {
        UILabel* pLabel = m_apLines[i];
        UIArea* pParent = pLabel ? pLabel->GetParent() : nullptr;
        UIFrame* pLineFrame = OfKind<UIFrame>(pParent);
        // A line is skipped when no frame is found above its label, including when the label
        // itself is missing.
        if (!pLineFrame)
            continue;
        if (m_kTexts.size() > size_t(i))
        {
            pLabel->SetText(m_kTexts[size_t(i)]);
            FitBand(i);
            pLineFrame->Show(SHOW_SECONDS);
        }
        else if (!m_kTexts.empty())
            // Its text moved up a line: a fade here would leave a copy of
            // it under the line that shows it now.
            pLineFrame->Hide(0);
        else if (pLineFrame->GetAlpha() == 1.0f)
            pLineFrame->Hide(HIDE_SECONDS);
    }
    // Raising the frame keeps the lines above windows opened since the last refresh.
    if (m_pFrame)
        m_pFrame->BringToFront(nullptr);
}

void CtUIUpperFadeMsg::FitBand(int i)
{
    UISubPicture* pBand = m_apBands[i];
    UILabel* pLabel = m_apLines[i];
    IFont* pFont = pLabel ? pLabel->GetFont() : nullptr;
    if (!pBand || !pFont)
        return;
    // The label draws no more than its width holds, centred.
    float fText = pFont->GetWidth(pLabel->mWideText, 0, WString::END, pLabel->mTags != 0);
    const float fRoom = pLabel->GetParent()->mRegion.GetWidth();
    if (fRoom > 0)
        fText = std::min(fText, fRoom);
    // For example, a 200-pixel text in a 150-pixel parent is cut to 150, giving a half-width of 83
    // and a band from the centre minus 83 to the centre plus 83. An empty text gives a band of
    // zero width.
    const float fHalf = fText > 0 ? fText / 2 + BAND_MARGIN : 0.0f;
    pBand->mRegion.SetLeft(0.5f, -fHalf);
    pBand->mRegion.SetRight(0.5f, fHalf);
}

void CtUIUpperFadeMsg::Update()
{
    if (!m_kLine.IsTimeUp())
        return;
    if (!m_kTexts.empty())
    {
        m_kTexts.pop_front();
        Refresh();
    }
    // The timer is reset even when there is no text, so the next interval counts from now.
    m_kLine.Reset(false);
}
} // namespace Nx
