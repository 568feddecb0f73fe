// A tick-driven table of numbered tasks, each active inside a window of ticks,
// once or repeating, with up to four walks over the tasks due in this tick.
// One thread owns a tasker: it takes no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A task's user object; the task destroys it when it owns it.
class TUtTaskPayload
{
public:
    virtual ~TUtTaskPayload() {}
};

class TUtTask
{
public:
    enum : uint32_t
    {
        KIND_ONCE = 1,
        KIND_REPEAT = 3, // any other kind runs once
    };

    TUtTask() : m_pPayload(nullptr), m_bOwnsPayload(false) { Reset(); }
    virtual ~TUtTask() { Reset(); }
    TUtTask(const TUtTask&) = delete;
    TUtTask& operator=(const TUtTask&) = delete;

    // Due at once when enabled and the window holds tick 0 (start below 1, end
    // above 0). Carry and cycles keep their values.
    void Setup(int32_t iId, int32_t iStart, int32_t iEnd, bool bEnabled, uint32_t uKind);
    // A free slot: id -1, kind once, everything else cleared; an owned payload is destroyed.
    void Reset();
    // Moves the task on by iSteps ticks and decides whether it is due.
    void Advance(int32_t iSteps);
    void SetPayload(TUtTaskPayload* pPayload, bool bOwns);

    int32_t m_iId;
    uint32_t m_uKind;
    bool m_bEnabled;
    bool m_bDue;
    bool m_bDone;
    int32_t m_iStart;
    int32_t m_iEnd;
    int32_t m_iElapsed;
    // -1: steps count in full; 0: the first tick after a reset, which counts
    // nothing; above 0: steps held back from that first tick.
    int32_t m_iCarry;
    int32_t m_iCycles;
    TUtTaskPayload* m_pPayload;
    bool m_bOwnsPayload;
};

class TUtTasker
{
public:
    enum
    {
        TASKER_MAX_TRAVERSE_KEY = 4,
        DEFAULT_CAPACITY = 8,
    };

    // At least two tasks.
    explicit TUtTasker(int32_t iCapacity = DEFAULT_CAPACITY);
    virtual ~TUtTasker() {}
    TUtTasker(const TUtTasker&) = delete;
    TUtTasker& operator=(const TUtTasker&) = delete;

    // false for start > end, an id outside the table or a slot in use.
    bool AddTask(int32_t iId, int32_t iStart, int32_t iEnd, bool bEnabled, uint32_t uKind);
    // false for start > end, an id outside the table or a slot that does not hold it.
    bool ResetTask(int32_t iId, int32_t iStart, int32_t iEnd, bool bEnabled, uint32_t uKind);
    void SetPayload(int32_t iIndex, TUtTaskPayload* pPayload, bool bOwns);
    // The lowest free slot, -1 when none.
    int32_t FindFreeSlot() const;
    // Marks the task done (and with bReset frees its slot) when the slot holds it.
    void FinishTask(int32_t iIndex, bool bReset);
    void ResetSlot(int32_t iIndex);

    // Advances every enabled task; disabled ones are left as they are.
    void Tick(int32_t iSteps);

    // A walk over the due tasks: rKey gets the walk's key (-1 when all four are
    // taken, which is reported); the first due task's index or -1.
    int32_t BeginTraverse(int32_t& rKey);
    int32_t NextTraverse(int32_t iKey);
    void EndTraverse(int32_t iKey);

    int32_t GetCapacity() const { return m_iCapacity; }
    int32_t GetDueCount() const { return m_iDueCount; }
    // Null outside the table.
    TUtTask* GetTask(int32_t iIndex);

private:
    bool _Valid(int32_t iIndex) const { return iIndex >= 0 && iIndex < m_iCapacity; }
    int32_t _NextDue(int32_t iFrom) const;

    int32_t m_iCapacity;
    std::vector<TUtTask> m_tasks;
    int32_t m_iDueCount;
    int32_t m_aiCursor[TASKER_MAX_TRAVERSE_KEY];
};
