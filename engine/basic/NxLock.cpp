#include "basic/NxLock.h"

#include <sched.h>

namespace Nx
{
void SpinLock(LockWord& uWord)
{
    while (__atomic_exchange_n(&uWord, 1u, __ATOMIC_ACQUIRE) != 0)
    {
        // Wait on plain reads before trying again, so waiting threads do not
        // keep stealing the cache line from the owner.
        while (__atomic_load_n(&uWord, __ATOMIC_RELAXED) != 0)
            sched_yield();
    }
}

void SpinUnlock(LockWord& uWord)
{
    __atomic_store_n(&uWord, 0u, __ATOMIC_RELEASE);
}

bool SpinTryLock(LockWord& uWord)
{
    return __atomic_exchange_n(&uWord, 1u, __ATOMIC_ACQUIRE) == 0;
}

int32_t AtomicIncrement(int32_t& iWord)
{
    return __atomic_add_fetch(&iWord, 1, __ATOMIC_SEQ_CST);
}

int32_t AtomicDecrement(int32_t& iWord)
{
    return __atomic_sub_fetch(&iWord, 1, __ATOMIC_SEQ_CST);
}

int32_t AtomicRead(const int32_t& iWord)
{
    return __atomic_load_n(&iWord, __ATOMIC_SEQ_CST);
}
} // namespace Nx
