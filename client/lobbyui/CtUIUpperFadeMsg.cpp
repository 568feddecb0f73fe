#include "lobbyui/CtUIUpperFadeMsg.h"

#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include <cstdio>

namespace Nx
{
const char* const CtUIUpperFadeMsg::FRAME = "Common_Widget_Uppder_Fade_Msg_Frame";

CtUIUpperFadeMsg::~CtUIUpperFadeMsg()
{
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
        std::snprintf(acName, sizeof acName, "Frm_Content%d", i + 1);
        UIFrame* pLineFrame = m_pOwner->FindFrame(m_pFrame, acName);
        m_apLines[i] = pLineFrame ? m_pOwner->FindLabel(pLineFrame, "LabContent") : nullptr;
    }
    m_kTexts.clear();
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
        if (!pLineFrame)
            continue;
        if (m_kTexts.size() > size_t(i))
        {
            pLabel->SetText(m_kTexts[size_t(i)]);
            pLineFrame->Show(SHOW_SECONDS);
        }
        else if (pLineFrame->GetAlpha() == 1.0f)
            pLineFrame->Hide(HIDE_SECONDS);
    }
    if (m_pFrame)
        m_pFrame->BringToFront(nullptr);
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
    m_kLine.Reset(false);
}
} // namespace Nx
