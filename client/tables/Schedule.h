// Opening times: a set of time windows, each of which may repeat with a fixed
// cycle. A window's state moves only when a query runs its update against
// "now" (TUtGetTime); nothing runs on a timer.
//
// Occurrence k (from 1) of a window spans first begin + (k - 1) cycles to
// first end + (k - 1) cycles. Entering an occurrence needs now strictly
// before its end, leaving it now strictly after it: at the exact end a window
// stays open only for a query that had already found it open.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Nx
{
class ScheduleWindow
{
public:
    // Assertions: repeat 0 ("_iRepeat!=0"), a cycle below 0 ("_iCircleLive>0"),
    // a cycle of 0 with a repeat other than 1 ("_iRepeat==1").
    void Init(int64_t iBegin, int64_t iEnd, int32_t iRepeat, int32_t iCycle);
    // Assertion "m_bInit" before Init. False once every occurrence is over.
    bool IsAlive() const;
    // Moves the window to the occurrence that now falls in and tests it.
    void Update();
    bool IsIn();
    // True while an occurrence after the current one is to come.
    bool HasNext();

    // The current occurrence (the first before the first has begun).
    int64_t GetBegin() const { return m_iBegin + (m_iIndex > 0 ? m_iIndex - 1 : 0) * int64_t(m_iCycle); }
    int64_t GetEnd() const { return m_iEnd + (m_iIndex > 0 ? m_iIndex - 1 : 0) * int64_t(m_iCycle); }
    // The occurrence after the current one; the first before the first has begun.
    int64_t GetNextBegin() const { return m_iIndex > 0 ? GetBegin() + m_iCycle : m_iBegin; }
    int64_t GetNextEnd() const { return m_iIndex > 0 ? GetEnd() + m_iCycle : m_iEnd; }
    // 0 before the first occurrence, then 1, 2, ...
    int64_t GetIndex() const { return m_iIndex; }

private:
    int64_t m_iBegin = 0;
    int64_t m_iEnd = 0;
    int32_t m_iRepeat = 1;
    int32_t m_iCycle = 0;
    int64_t m_iIndex = 0;
    bool m_bInit = false;
    bool m_bAlive = false;
    bool m_bInside = false;
};

class Schedule
{
public:
    // The repeat count and cycle (seconds) of windows added from now on.
    void SetRepeat(int32_t iRepeat, int32_t iCycle);
    // The window's assertions, and "iRepeat==1" for a second window of a
    // repeating schedule: only one-shot windows may be several.
    void AddWindow(int64_t iBegin, int64_t iEnd);

    // True without windows, else while some window is open.
    bool InSchedule();
    // The current occurrence of the first window (in the order added) open
    // now; 0 when none is.
    int64_t GetBegin();
    int64_t GetEnd();
    // The earliest occurrence to begin after now; 0 when none will.
    int64_t GetNextBegin();
    int64_t GetNextEnd();

    int GetWindowCount() const { return int(m_Windows.size()); }
    // First begin to first end of every window.
    const std::map<int64_t, int64_t>& GetWindowsByBegin() const { return m_ByBegin; }

    // Why windows of that count, repeat and cycle cannot be added, as the
    // assertion text that adding them would stop at (or "_iRepeat>0" for a
    // negative repeat, which would never open); null when they can.
    static const char* RefuseRepeat(int iWindowCount, int32_t iRepeat, int32_t iCycle);

private:
    ScheduleWindow* _OpenWindow();
    ScheduleWindow* _NextWindow();

    std::map<int64_t, int64_t> m_ByBegin;
    std::vector<ScheduleWindow> m_Windows;
    int32_t m_iRepeat = 1;
    int32_t m_iCycle = 0;
};
} // namespace Nx
