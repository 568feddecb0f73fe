/*
 * Keeps opening times as windows that each track their current occurrence, and a schedule that
 * asks its windows in turn. Init places a window against the current time, and Update moves it on;
 * IsIn and HasNext both call Update, so querying is what advances state. The schedule answers by
 * scanning its windows: the first open one in the order added, or the soonest next begin.
 */
#include "tables/Schedule.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtTime.h"

namespace Nx
{
void ScheduleWindow::Init(int64_t iBegin, int64_t iEnd, int32_t _iRepeat, int32_t _iCircleLive)
{
    if (_iRepeat == 0)
        TUtAssert("_iRepeat!=0");
    if (_iCircleLive != 0 && _iCircleLive < 1)
        TUtAssert("_iCircleLive>0");
    if (_iCircleLive == 0 && _iRepeat != 1)
        TUtAssert("_iRepeat==1");
    m_iBegin = iBegin;
    m_iEnd = iEnd;
    m_iRepeat = _iRepeat;
    m_iCycle = _iCircleLive;
    m_bInit = m_bAlive = m_bInside = true;
    m_iIndex = 1;

    const int64_t iNow = TUtGetTime();
    if (iNow < m_iBegin)
    {
        m_bInside = false;
        m_iIndex = 0;
        return;
    }
    if (iNow < m_iEnd)
        return;
    // A one-shot window past its end falls through and ends, so a cycle of 0 is never divided by.
    // With begin 100, end 110, cycle 60 and repeat 3, now 175 gives occurrence 2 (160 to 170) and
    // not inside; now 300 gives 4, past the repeat, so the window ends.
    if (m_iRepeat != 1)
    {
        m_iIndex = (iNow - m_iBegin) / m_iCycle + 1;
        if (m_iIndex <= m_iRepeat)
        {
            m_bInside = GetBegin() <= iNow && iNow <= GetEnd();
            return;
        }
    }
    m_bInside = m_bAlive = false;
}

bool ScheduleWindow::IsAlive() const
{
    if (!m_bInit)
        TUtAssert("m_bInit");
    if (m_iRepeat == 0 || m_iIndex > m_iRepeat)
        return false;
    return m_bAlive;
}

void ScheduleWindow::Update()
{
    if (!IsAlive())
        return;
    const int64_t iNow = TUtGetTime();
    if (m_bInside && iNow > GetEnd())
        m_bInside = false;
    // A window left just now may already be inside its next occurrence.
    if (m_bInside || iNow < m_iBegin)
        return;
    // A repeating window recomputes its occurrence from the first begin: begin 100, end 110, cycle
    // 60, now 162 gives index 2, and 160 <= 162 < 170 re-enters it.
    if (m_iCycle > 0)
    {
        m_iIndex = (iNow - m_iBegin) / m_iCycle + 1;
        if (m_iIndex > m_iRepeat)
        {
            m_bAlive = false;
            return;
        }
    }
    if (GetBegin() <= iNow && iNow < GetEnd())
        m_bInside = true;
}

bool ScheduleWindow::IsIn()
{
    if (!IsAlive())
        return false;
    Update();
    return m_bInside;
}

bool ScheduleWindow::HasNext()
{
    if (!IsAlive())
        return false;
    Update();
    // On the last occurrence the index equals the repeat, so this is false; before the first begin
    // the index is 0 and it is true.
    return m_iRepeat >= 1 && m_iIndex < m_iRepeat;
}

void Schedule::SetRepeat(int32_t iRepeat, int32_t iCycle)
{
    m_iRepeat = iRepeat;
    m_iCycle = iCycle;
}

void Schedule::AddWindow(int64_t iBegin, int64_t iEnd)
{
    ScheduleWindow window;
    window.Init(iBegin, iEnd, m_iRepeat, m_iCycle);
    if (!m_Windows.empty() && m_iRepeat != 1)
        TUtAssert("iRepeat==1");
    // Two windows with the same first begin share one map entry, the later end winning, while both
    // stay in the window list.
    m_ByBegin[iBegin] = iEnd;
    m_Windows.push_back(window);
}

const char* Schedule::RefuseRepeat(int iWindowCount, int32_t iRepeat, int32_t iCycle)
{
    if (iWindowCount == 0)
        return nullptr;
    if (iRepeat == 0)
        return "_iRepeat!=0";
    if (iCycle != 0 && iCycle < 1)
        return "_iCircleLive>0";
    if (iCycle == 0 && iRepeat != 1)
        return "_iRepeat==1";
    // A count of 0 passes any repeat, and order matters: repeat -2 with cycle 0 yields
    // "_iRepeat==1", and only with a positive cycle and one window does it reach "_iRepeat>0".
    if (iWindowCount > 1 && iRepeat != 1)
        return "iRepeat==1";
    if (iRepeat < 0)
        return "_iRepeat>0";
    return nullptr;
}

ScheduleWindow* Schedule::_OpenWindow()
{
    for (ScheduleWindow& window : m_Windows)
        if (window.IsIn())
            return &window;
    return nullptr;
}

bool Schedule::InSchedule()
{
    return m_Windows.empty() || _OpenWindow() != nullptr;
}

int64_t Schedule::GetBegin()
{
    ScheduleWindow* pWindow = _OpenWindow();
    return pWindow ? pWindow->GetBegin() : 0;
}

int64_t Schedule::GetEnd()
{
    ScheduleWindow* pWindow = _OpenWindow();
    return pWindow ? pWindow->GetEnd() : 0;
}

ScheduleWindow* Schedule::_NextWindow()
{
    const int64_t iNow = TUtGetTime();
    ScheduleWindow* pBest = nullptr;
    for (ScheduleWindow& window : m_Windows)
        if (window.HasNext() && window.GetNextBegin() > iNow &&
            (!pBest || window.GetNextBegin() < pBest->GetNextBegin()))
            pBest = &window;
    return pBest;
}

int64_t Schedule::GetNextBegin()
{
    ScheduleWindow* pWindow = _NextWindow();
    return pWindow ? pWindow->GetNextBegin() : 0;
}

int64_t Schedule::GetNextEnd()
{
    ScheduleWindow* pWindow = _NextWindow();
    return pWindow ? pWindow->GetNextEnd() : 0;
}
} // namespace Nx
