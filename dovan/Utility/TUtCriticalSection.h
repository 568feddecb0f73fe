// The re-entrant lock of the core library, with the id of the thread that took it last.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class TUtCriticalSection
{
public:
    // Created ready to use (as Init).
    TUtCriticalSection();
    ~TUtCriticalSection();
    TUtCriticalSection(const TUtCriticalSection&) = delete;
    TUtCriticalSection& operator=(const TUtCriticalSection&) = delete;

    // Owner 0. The lock must not be held.
    void Init();
    // Nothing to release on this platform; kept for callers that pair it with Init.
    void Delete();

    // Re-entrant: the holder may lock again and must unlock as often.
    void Lock();
    // Takes the lock when it is free (or already held by this thread) and
    // returns true; false at once when another thread holds it.
    bool TryLock();
    // Every unlock clears the owner, so after the inner unlock of a nested
    // lock IsOwner is false although the thread still holds the outer lock.
    void Unlock();
    // Whether the calling thread is the recorded owner.
    bool IsOwner() const;

    // The calling thread's id as the owner field records it (never 0).
    static uint32_t CurrentThreadId();

private:
    std::recursive_mutex m_Mutex;
    // Written only by the holder; read by anyone.
    std::atomic<uint32_t> m_iOwner{0};
};
