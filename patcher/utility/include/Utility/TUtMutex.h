// Lock objects of the patcher's file family: an abstract lock, its one
// implementation, the factory that hands it out, and a scoped lock. Every TUtFile
// of the patcher and the launcher creates one through the factory and holds it
// around each of its operations.
#pragma once

#include "Utility/TUtCriticalSection.h"

class TUtMutexBase
{
public:
    virtual ~TUtMutexBase();
    // Whether the calling thread is the recorded owner.
    virtual bool IsOwner() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Kept for the interface's shape: no lock does anything in them, and no
    // caller needs them.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
};

// The system's name for its one lock. Re-entrant: the holder may lock again and
// must unlock as often. The owner is an id, not a count: the first Unlock of a
// nested pair already clears it, so IsOwner is false while the outer level is
// still held.
class TUtMutex_Win32 : public TUtMutexBase
{
public:
    TUtMutex_Win32() = default;
    ~TUtMutex_Win32() override;
    TUtMutex_Win32(const TUtMutex_Win32&) = delete;
    TUtMutex_Win32& operator=(const TUtMutex_Win32&) = delete;

    bool IsOwner() const override;
    void Lock() override;
    void Unlock() override;

private:
    TUtCriticalSection m_Section;
};

// A new lock on the heap, or null when memory runs out. The caller deletes it.
TUtMutexBase* TUtCreateMutex();

// Locks for its own lifetime; does not own the lock.
class _SetMutex
{
public:
    explicit _SetMutex(TUtMutexBase* pMutex);
    virtual ~_SetMutex();
    _SetMutex(const _SetMutex&) = delete;
    _SetMutex& operator=(const _SetMutex&) = delete;

private:
    TUtMutexBase* m_pMutex;
};
