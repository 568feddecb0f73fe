#include "gl/NxGLContextState.h"

#include <atomic>

namespace Nx
{
namespace
{
GLContextState& Detached()
{
    // Never destroyed: releases run from static destructors reach it too.
    static GLContextState* s_pDetached = new GLContextState;
    return *s_pDetached;
}

// Set by the thread that makes a context current; read by any thread.
std::atomic<GLContextState*> s_pCurrent{nullptr};
} // namespace

GLContextState& GLState()
{
    GLContextState* p = s_pCurrent.load(std::memory_order_acquire);
    return p ? *p : Detached();
}

GLContextState* SetCurrentGLState(GLContextState* pState)
{
    return s_pCurrent.exchange(pState, std::memory_order_acq_rel);
}

void ForgetGLState(GLContextState* pState)
{
    s_pCurrent.compare_exchange_strong(pState, nullptr, std::memory_order_acq_rel);
}
} // namespace Nx
