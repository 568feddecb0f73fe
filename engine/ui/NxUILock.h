// The spin lock of one UI container (a child list, a queue list, a registry,
// a skin or sound table). UI code runs on the main thread and never takes a
// lock it already holds: with a spin lock that would wait for ever. Builds
// with assertions end the process instead, naming the container.
#pragma once

#include "basic/NxLock.h"

#include <atomic>
#include <cstdint>

namespace Nx
{
class UILock
{
public:
    explicit UILock(const char* pcWhat) : m_pcWhat(pcWhat) {}
    UILock(const UILock&) = delete;
    UILock& operator=(const UILock&) = delete;

    void Lock();
    void Unlock();
    const char* What() const { return m_pcWhat; }

private:
    LockWord m_uWord = 0;
#ifndef NDEBUG
    // The holder's thread, 0 when free: only the holder can find its own id here.
    std::atomic<uint32_t> m_uOwner{0};
#endif
    const char* m_pcWhat;
};

class UILockGuard
{
public:
    explicit UILockGuard(UILock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~UILockGuard() { m_lock.Unlock(); }
    UILockGuard(const UILockGuard&) = delete;
    UILockGuard& operator=(const UILockGuard&) = delete;

private:
    UILock& m_lock;
};
} // namespace Nx
