/*
 * Runs notice texts across the common bar from right to left. On each step of the timer, Update
 * retires items whose run time has passed their duration, starts the items prepared in the step
 * before, and moves the oldest pending text into an idle or new item once the last running item
 * has wholly entered the bar. Every item looks up the same bar by name and owns a numbered copy of
 * the template frame. The owner's reporting flag is shared by all items: a broken layout is
 * logged, and the layout reloaded, only once until some item initialises again. An item goes
 * through SetText, then Prepare, then Start one step later.
 */
#include "lobbyui/CtUIHorScrollMsg.h"

#include "lobbyui/CtUISystem.h"
#include "lobbyui/UIKinds.h"

#include "Utility/TUtReport.h"
#include "font/NxIFont.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include <cstdio>

namespace Nx
{
namespace
{
// Log title for each failure of an item's Initialize.
const char* const kScrollItemTitle = "_HorScrollMsg::Initialize() Error!";

// The pixel width of a label's text in its font (the root's default font
// when the label has none).
float ScrollTextWidth(UILabel* pLabel)
{
    IFont* pFont = pLabel->GetFont();
    if (!pFont && pLabel->GetRoot())
        pFont = pLabel->GetRoot()->GetDefaultFont();
    if (!pFont)
        return 0.0f;
    // Measures the whole text, from position 0 to END.
    return pFont->GetWidth(WString(pLabel->GetText()), 0, WString::END, true);
}
} // namespace

const char* const CtUIHorScrollMsg::LAYOUT = "ui/lobby_common_widgets";
const char* const CtUIHorScrollMsg::BAR = "Common_Widget_Hor_ScrollMsg_Frame";
const char* const CtUIHorScrollMsg::TEMPLATE = "FrmScrollShell_Temp";
const char* const CtUIHorScrollMsg::LABEL = "LabContent";

_HorScrollMsg::_HorScrollMsg(CtUIHorScrollMsg* pBar, int iIndex) : m_iIndex(iIndex), m_pOwnerBar(pBar) {}

bool _HorScrollMsg::Initialize()
{
    // Without an owning bar or UI system the item fails, and the reporting flag is left as it is.
    CtUISystem* pUI = m_pOwnerBar ? m_pOwnerBar->GetOwner() : nullptr;
    if (!pUI)
        return false;
    const bool bReport = m_pOwnerBar->IsReporting();
    m_pBar = pUI->FindFrame(nullptr, CtUIHorScrollMsg::BAR);
    // After a failure the layout is not read again every step: another
    // panel may load it, and the next look finds the bar then.
    if (!m_pBar && bReport && pUI->LoadLayout(CtUIHorScrollMsg::LAYOUT))
        m_pBar = pUI->FindFrame(nullptr, CtUIHorScrollMsg::BAR);
    // A bar read from its document this step is not laid out yet; its width
    // places the text.
    if (m_pBar && m_pBar->mRegion.mChanged)
        m_pBar->UpdateLayout(m_pBar->GetParent() ? m_pBar->GetParent()->mRegion
                                                 : UIRegion::Screen(pUI->GetScreenSize()),
                             false);
    const char* pcMissing = nullptr;
    if (!m_pBar)
        pcMissing = "can not find Common_Widget_Hor_ScrollMsg_Frame in the layout file";
    else
    {
        char acName[48];
        // The frame name carries the item's index (item 2 gives "FrmScrollShell_2"). A later
        // Initialize of the same item finds that frame again instead of adding another.
        std::snprintf(acName, sizeof acName, "FrmScrollShell_%d", m_iIndex);
        m_pContent = pUI->FindFrame(m_pBar, acName);
        if (!m_pContent)
            m_pContent = pUI->AddFrame(m_pBar, acName);
        UIFrame* pTemplate = pUI->FindFrame(m_pBar, CtUIHorScrollMsg::TEMPLATE);
        if (!pTemplate)
            pcMissing = "can not find FrmScrollShell_Temp Frame in layout file";
        else
        {
            // The template is copied on every Initialize, and the label is then looked up in the
            // fresh copy, so a label pointer from an earlier layout is never used.
            CtUISystem::CopyUILayout(m_pContent, pTemplate);
            m_pLabel = pUI->FindLabel(m_pContent, CtUIHorScrollMsg::LABEL);
            if (!m_pLabel)
                pcMissing = "can not find LabContent Frame in layout file";
        }
    }
    if (pcMissing)
    {
        // A failure is logged only while reporting is on, and it then turns reporting off. The
        // next item that initialises turns it back on.
        if (bReport)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kScrollItemTitle, "%s", pcMissing);
        m_pOwnerBar->SetReporting(false);
        return false;
    }
    m_pOwnerBar->SetReporting(true);
    return true;
}

void _HorScrollMsg::SetText(const String& sText)
{
    m_sText = sText;
    if (m_pLabel)
        m_pLabel->SetText(sText);
}

void _HorScrollMsg::Prepare()
{
    // The state is set before the checks, so an item with missing pieces still moves through Start
    // and retirement and does not hold up the queue.
    m_iState = STATE_PREPARED;
    if (!m_pContent || !m_pBar || !m_pLabel)
        return;
    const float w = ScrollTextWidth(m_pLabel);
    // Anchors count from the bar's left edge: its right edge is its width.
    const float fRight = m_pBar->mRegion.GetWidth();
    // With a bar 300 wide and a text 120 wide, the frame's left anchor is 300 and its right anchor
    // is 421, just outside the bar's right edge.
    m_pContent->mRegion.SetLeft(0, fRight);
    m_pContent->mRegion.SetRight(0, fRight + w + 1);
    // A reused item may be sent to the point it was sent before: its frame
    // forgets that move, or the new one would not start.
    if (UIAnimatedFrame* pFrame = dynamic_cast<UIAnimatedFrame*>(m_pContent))
    {
        pFrame->mMoveTime = 0;
        pFrame->mMoveTarget = Vector2f(-1.0e9f, -1.0e9f);
    }
}

void _HorScrollMsg::Start()
{
    if (m_pContent && m_pBar)
    {
        const UIRegion& kContent = m_pContent->mRegion;
        const float cw = kContent.mRight.mAbsolute - kContent.mLeft.mAbsolute;
        const float bw = m_pBar->mRegion.GetWidth();
        // Covers the bar's width plus the frame's own width: (300 + 121) / 40 gives about 10.5 s,
        // which Update later compares with the run timer.
        m_fDuration = (bw + cw) / SPEED;
        m_pContent->Show(CtUIHorScrollMsg::FADE_SECONDS);
        m_pBar->BringToFront(nullptr);
        m_pContent->MoveTo(m_pBar->mRegion.GetLeft() - cw, kContent.GetTop(), m_fDuration, true);
    }
    m_iState = STATE_SCROLLING;
    // The run timer restarts here; GetRunSeconds reads it when Update decides to retire the item.
    m_kRun.Reset(false);
}

bool _HorScrollMsg::HasEntered() const
{
    // Missing pieces count as entered, so the next text is never blocked behind a broken item.
    return !m_pContent || !m_pBar || m_pContent->mRegion.GetRight() < m_pBar->mRegion.GetRight();
}

CtUIHorScrollMsg::CtUIHorScrollMsg(CtUISystem* pOwner) : m_pOwner(pOwner) {}

CtUIHorScrollMsg::~CtUIHorScrollMsg()
{
    // The room goes (the widgets stay while it does): nothing of a notice
    // may stay on the screen without the steps that would take it away.
    for (const std::unique_ptr<_HorScrollMsg>& pItem : m_vecNotices)
    {
        if (pItem->GetContent())
            pItem->GetContent()->Hide(0.0f);
        if (pItem->GetBar())
            pItem->GetBar()->Hide(0.0f);
    }
}

void CtUIHorScrollMsg::AddMsg(const String& sText)
{
    // The oldest text is dropped before the push, so the queue never holds more than MAX_PENDING
    // texts.
    if (m_kPending.size() >= MAX_PENDING)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtUIHorScrollMsg::AddMsg() Warning!",
                  "%u notices wait already: the oldest is dropped", unsigned(m_kPending.size()));
        m_kPending.pop_front();
    }
    m_kPending.push_back(sText);
}

_HorScrollMsg* CtUIHorScrollMsg::GetIdleItem()
{
    // Searches from the newest item backwards. The first idle item found is initialised again; if
    // that fails the result is null, and no other item is tried or made.
    for (size_t i = m_vecNotices.size(); i-- > 0;)
        if (m_vecNotices[i]->GetState() == _HorScrollMsg::STATE_IDLE)
            return m_vecNotices[i]->Initialize() ? m_vecNotices[i].get() : nullptr;
    // The index equals the item count, so each new item gets a frame name no other item uses.
    m_vecNotices.emplace_back(new _HorScrollMsg(this, int(m_vecNotices.size())));
    return m_vecNotices.back()->Initialize() ? m_vecNotices.back().get() : nullptr;
}

void CtUIHorScrollMsg::Update()
{
    if (!m_kStep.IsTimeUp())
        return;
    m_kStep.Reset(false);
    // With nothing pending and nothing running, the bar's fade is left alone as well.
    if (m_kPending.empty() && m_kRunning.empty())
        return;

    for (const std::unique_ptr<_HorScrollMsg>& pItem : m_vecNotices)
        if (pItem->GetState() == _HorScrollMsg::STATE_SCROLLING &&
            pItem->GetRunSeconds() > pItem->GetDuration())
        {
            pItem->SetState(_HorScrollMsg::STATE_LEAVING);
            if (pItem->GetContent())
                pItem->GetContent()->Hide(FADE_SECONDS);
        }
    // Leaving items are taken out of the running queue and made idle in the same step, while their
    // fade-out continues.
    for (auto it = m_kRunning.begin(); it != m_kRunning.end();)
        if ((*it)->GetState() == _HorScrollMsg::STATE_LEAVING)
        {
            (*it)->SetState(_HorScrollMsg::STATE_IDLE);
            it = m_kRunning.erase(it);
        }
        else
            ++it;
    // An item prepared in an earlier step starts here, so each text sits one step just right of
    // the bar before it moves.
    for (_HorScrollMsg* pItem : m_kRunning)
        if (pItem->GetState() == _HorScrollMsg::STATE_PREPARED)
            pItem->Start();

    // When GetIdleItem fails, the text stays first in the queue and is tried again on the next
    // step.
    if (!m_kPending.empty() && (m_kRunning.empty() || m_kRunning.back()->HasEntered()))
        if (_HorScrollMsg* pItem = GetIdleItem())
        {
            pItem->SetText(m_kPending.front());
            pItem->Prepare();
            m_kRunning.push_back(pItem);
            m_kPending.pop_front();
        }

    // The bar is read from the first item, and is null when no item has found it yet.
    UIFrame* pBar = m_vecNotices.empty() ? nullptr : m_vecNotices.front()->GetBar();
    if (!pBar)
        return;
    // The bar fades out when no item runs, and fades in and comes to the front when texts run
    // while it is invisible.
    if (m_kRunning.empty())
    {
        if (pBar->GetAlpha() > 0)
            pBar->Hide(FADE_SECONDS);
    }
    else if (pBar->GetAlpha() == 0)
    {
        pBar->Show(FADE_SECONDS);
        pBar->BringToFront(nullptr);
    }
}
} // namespace Nx
