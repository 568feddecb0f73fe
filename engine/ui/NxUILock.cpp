/*
 * Spin-locks a UI container. Builds with assertions record the holder's thread and abort when that
 * thread takes the lock again.
 */
#include "ui/NxUILock.h"

#include "basic/NxPlatform.h"

#include <cstdio>
#include <cstdlib>

namespace Nx
{
void UILock::Lock()
{
#ifndef NDEBUG
    const uint32_t uMe = GetThreadId();
    if (m_uOwner.load(std::memory_order_relaxed) == uMe)
    {
        LogPrintf("UILock Error ! the %s lock is taken again by the thread that holds it", m_pcWhat);
        std::fprintf(stderr, "UI lock of the %s taken again by the thread that holds it\n", m_pcWhat);
        std::abort();
    }
    SpinLock(m_uWord);
    m_uOwner.store(uMe, std::memory_order_relaxed);
#else
    SpinLock(m_uWord);
#endif
}

void UILock::Unlock()
{
#ifndef NDEBUG
    // Cleared before the release, because afterwards it could overwrite a new holder's id.
    m_uOwner.store(0, std::memory_order_relaxed);
#endif
    SpinUnlock(m_uWord);
}
} // namespace Nx
