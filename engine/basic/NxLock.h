// The engine spin lock and interlocked counters. A lock word is 0 when free and
// 1 when held; the lock is not re-entrant and not fair.
#pragma once

#include <cstdint>

namespace Nx
{
typedef uint32_t LockWord;

// Takes the lock: an atomic exchange with acquire order, yielding the processor
// between attempts. Never gives up.
void SpinLock(LockWord& uWord);
// Releases the lock: an atomic store with release order, so the protected
// writes are visible to the next owner on every processor.
void SpinUnlock(LockWord& uWord);
// Takes the lock only when it is free at once.
bool SpinTryLock(LockWord& uWord);

// Interlocked counters; each returns the new value.
int32_t AtomicIncrement(int32_t& iWord);
int32_t AtomicDecrement(int32_t& iWord);
int32_t AtomicRead(const int32_t& iWord);

// Holds a lock word for a scope.
class SpinGuard
{
public:
    explicit SpinGuard(LockWord& uWord) : m_uWord(uWord) { SpinLock(m_uWord); }
    ~SpinGuard() { SpinUnlock(m_uWord); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    LockWord& m_uWord;
};
} // namespace Nx
