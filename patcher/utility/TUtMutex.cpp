/*
 * Wraps a platform critical section behind TUtMutexBase, and _SetMutex holds the lock for the
 * lifetime of a scope.
 */
#include "Utility/TUtMutex.h"

#include <new>

TUtMutexBase::~TUtMutexBase() = default;

TUtMutex_Win32::~TUtMutex_Win32() = default;

bool TUtMutex_Win32::IsOwner() const
{
    return m_Section.IsOwner();
}

void TUtMutex_Win32::Lock()
{
    m_Section.Lock();
}

void TUtMutex_Win32::Unlock()
{
    m_Section.Unlock();
}

TUtMutexBase* TUtCreateMutex()
{
    return new (std::nothrow) TUtMutex_Win32;
}

// pMutex must not be null, yet TUtCreateMutex returns null when allocation fails.
_SetMutex::_SetMutex(TUtMutexBase* pMutex) : m_pMutex(pMutex)
{
    m_pMutex->Lock();
}

_SetMutex::~_SetMutex()
{
    m_pMutex->Unlock();
}
