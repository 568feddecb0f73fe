/*
 * Runs a fixed table of tasks, each with a tick window from its start to its end, and lets callers
 * walk the tasks that are due. A task's id is also its slot index, and an id of -1 marks a free
 * slot. Tick advances every enabled task and counts the due ones. BeginTraverse, NextTraverse and
 * EndTraverse share a small set of cursors, so several walks can run at once; each walk holds its
 * key until EndTraverse frees it.
 */
#include "Utility/TUtTasker.h"

#include "Utility/TUtReport.h"

void TUtTask::Setup(int32_t iId, int32_t iStart, int32_t iEnd, bool bEnabled, uint32_t uKind)
{
    m_iId = iId;
    m_iStart = iStart;
    m_iEnd = iEnd;
    m_bEnabled = bEnabled;
    m_uKind = uKind;
    m_iElapsed = 0;
    m_bDone = false;
    // A new task is due at once only if it is enabled and its window covers tick 0, such as start
    // 0 and end 5.
    m_bDue = bEnabled && iStart < 1 && iEnd > 0;
}

void TUtTask::Reset()
{
    // Called before the fields are cleared, so an owned payload is deleted.
    SetPayload(nullptr, false);
    m_iId = -1;
    m_uKind = KIND_ONCE;
    m_bEnabled = m_bDue = m_bDone = false;
    m_iStart = m_iEnd = m_iElapsed = m_iCarry = m_iCycles = 0;
}

void TUtTask::SetPayload(TUtTaskPayload* pPayload, bool bOwns)
{
    // Setting the same pointer again never deletes it.
    if (m_bOwnsPayload && m_pPayload != pPayload)
        delete m_pPayload;
    m_pPayload = pPayload;
    m_bOwnsPayload = bOwns;
}

void TUtTask::Advance(int32_t iSteps)
{
    // Steps from the first call, minus one, are held back and added on the second call: with 3
    // steps each time, elapsed stays 0, then becomes 5, then 8.
    if (m_iCarry == -1)
        m_iElapsed += iSteps;
    else if (m_iCarry > 0)
    {
        m_iElapsed += m_iCarry + iSteps;
        m_iCarry = -1;
    }
    else
        m_iCarry = iSteps == 1 ? -1 : iSteps - 1;

    if (m_iElapsed < m_iStart)
    {
        m_bDue = false;
        return;
    }
    if (m_iElapsed < m_iEnd)
    {
        m_bDue = true;
        return;
    }
    if (m_uKind == KIND_REPEAT)
    {
        // A repeating task wraps: with end 10 and elapsed 13, cycles grow by 1, elapsed becomes 13
        // % 11 = 2, and the task is due again once it passes its start. Reaching the end exactly
        // stays due without wrapping.
        if (m_iElapsed > m_iEnd)
        {
            m_iCycles += m_iEnd > 0 ? m_iElapsed / m_iEnd : m_iElapsed;
            // An end of -1 would divide by zero: the window is then tick 0 alone.
            m_iElapsed = m_iEnd >= 0 ? m_iElapsed % (m_iEnd + 1) : 0;
        }
        m_bDue = m_iElapsed >= m_iStart;
        return;
    }
    // A one-shot task stops at its end and stays due.
    m_bDone = true;
    m_iElapsed = m_iEnd;
    m_bDue = true;
}

TUtTasker::TUtTasker(int32_t iCapacity)
    : m_iCapacity(iCapacity < 2 ? 2 : iCapacity), m_tasks(static_cast<size_t>(m_iCapacity)), m_iDueCount(0)
{
    for (int32_t& iCursor : m_aiCursor)
        iCursor = -1;
}

TUtTask* TUtTasker::GetTask(int32_t iIndex)
{
    return _Valid(iIndex) ? &m_tasks[static_cast<size_t>(iIndex)] : nullptr;
}

bool TUtTasker::AddTask(int32_t iId, int32_t iStart, int32_t iEnd, bool bEnabled, uint32_t uKind)
{
    // The slot must be free, and start must not exceed end.
    if (iStart > iEnd || !_Valid(iId) || m_tasks[static_cast<size_t>(iId)].m_iId != -1)
        return false;
    m_tasks[static_cast<size_t>(iId)].Setup(iId, iStart, iEnd, bEnabled, uKind);
    return true;
}

bool TUtTasker::ResetTask(int32_t iId, int32_t iStart, int32_t iEnd, bool bEnabled, uint32_t uKind)
{
    // Only a slot that already holds this id can be reset.
    if (iStart > iEnd || !_Valid(iId) || m_tasks[static_cast<size_t>(iId)].m_iId != iId)
        return false;
    m_tasks[static_cast<size_t>(iId)].Setup(iId, iStart, iEnd, bEnabled, uKind);
    return true;
}

void TUtTasker::SetPayload(int32_t iIndex, TUtTaskPayload* pPayload, bool bOwns)
{
    if (TUtTask* pTask = GetTask(iIndex))
        pTask->SetPayload(pPayload, bOwns);
}

int32_t TUtTasker::FindFreeSlot() const
{
    for (int32_t i = 0; i < m_iCapacity; ++i)
        if (m_tasks[static_cast<size_t>(i)].m_iId == -1)
            return i;
    return -1;
}

void TUtTasker::FinishTask(int32_t iIndex, bool bReset)
{
    TUtTask* pTask = GetTask(iIndex);
    // Only an occupied slot whose id matches is finished, and bReset also frees that slot.
    if (pTask == nullptr || pTask->m_iId != iIndex)
        return;
    pTask->m_bDone = true;
    if (bReset)
        pTask->Reset();
}

void TUtTasker::ResetSlot(int32_t iIndex)
{
    if (TUtTask* pTask = GetTask(iIndex))
        pTask->Reset();
}

void TUtTasker::Tick(int32_t iSteps)
{
    m_iDueCount = 0;
    for (TUtTask& task : m_tasks)
    {
        // Disabled tasks are not advanced, but they are still counted if they were left due from
        // earlier.
        if (task.m_bEnabled)
            task.Advance(iSteps);
        if (task.m_bDue)
            ++m_iDueCount;
    }
}

int32_t TUtTasker::_NextDue(int32_t iFrom) const
{
    for (int32_t i = iFrom; i < m_iCapacity; ++i)
        if (m_tasks[static_cast<size_t>(i)].m_bDue)
            return i;
    return -1;
}

int32_t TUtTasker::BeginTraverse(int32_t& rKey)
{
    rKey = -1;
    for (int32_t i = 0; i < TASKER_MAX_TRAVERSE_KEY; ++i)
        if (m_aiCursor[i] == -1)
        {
            rKey = i;
            break;
        }
    if (rKey == -1)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtTasker::BeginTraverse()",
                  "i < TASKER_MAX_TRAVERSE_KEY");
        return -1;
    }
    int32_t iFirst = _NextDue(0);
    // A walk at its end stays taken (past the table) until EndTraverse.
    m_aiCursor[rKey] = iFirst == -1 ? m_iCapacity : iFirst;
    return iFirst;
}

int32_t TUtTasker::NextTraverse(int32_t iKey)
{
    if (iKey < 0 || iKey >= TASKER_MAX_TRAVERSE_KEY || m_aiCursor[iKey] == -1)
        return -1;
    // A walk at its end searches from past the table, so it keeps returning -1.
    int32_t iNext = _NextDue(m_aiCursor[iKey] + 1);
    m_aiCursor[iKey] = iNext == -1 ? m_iCapacity : iNext;
    return iNext;
}

void TUtTasker::EndTraverse(int32_t iKey)
{
    // Frees the key for a later BeginTraverse.
    if (iKey >= 0 && iKey < TASKER_MAX_TRAVERSE_KEY)
        m_aiCursor[iKey] = -1;
}
