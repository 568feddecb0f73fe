/*
 * Implements the lock as a std::recursive_mutex with a relaxed atomic owner id, which is stored
 * after each acquire and cleared before each release.
 */
#include "Utility/TUtCriticalSection.h"

#include "platform/Process.h"

TUtCriticalSection::TUtCriticalSection()
{
    Init();
}

TUtCriticalSection::~TUtCriticalSection()
{
    Delete();
}

void TUtCriticalSection::Init()
{
    m_iOwner.store(0, std::memory_order_relaxed);
}

void TUtCriticalSection::Delete() {}

void TUtCriticalSection::Lock()
{
    m_Mutex.lock();
    m_iOwner.store(CurrentThreadId(), std::memory_order_relaxed);
}

bool TUtCriticalSection::TryLock()
{
    if (!m_Mutex.try_lock())
        return false;
    m_iOwner.store(CurrentThreadId(), std::memory_order_relaxed);
    return true;
}

void TUtCriticalSection::Unlock()
{
    // The owner is cleared while the mutex is still held, because clearing it after the unlock
    // could erase the id that a new holder has just stored.
    m_iOwner.store(0, std::memory_order_relaxed);
    m_Mutex.unlock();
}

bool TUtCriticalSection::IsOwner() const
{
    return m_iOwner.load(std::memory_order_relaxed) == CurrentThreadId();
}

uint32_t TUtCriticalSection::CurrentThreadId()
{
    return plat::CurrentThreadId();
}
