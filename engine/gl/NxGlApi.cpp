/*
 * Keeps the process-wide OpenGL entry table gl and fills it in stages through a loader set by
 * GlSetLoader. The table starts as GlInertTable, where every core entry is a do-nothing stub and
 * every other entry is null; GlLoadCore then replaces core entries, GlLoadExtensions the rest, and
 * GlLoadFramebufferBlit fills framebuffer entries still empty. After each stage CountContentCalls
 * puts a counting wrapper in front of each content function, so GlContentChanges reports how many
 * such calls were made.
 */
#include "gl/NxGlApi.h"

#include "basic/NxLog.h"

#include <atomic>

namespace Nx
{
namespace
{
// Per-kind switches for the function list: whether an entry is core (loaded by GlLoadCore and
// given an inert stub), whether a missing entry still lets the load succeed, and whether a missing
// entry is logged. EXT is required and logged, OPT optional and logged, QUIET optional and silent.
#define NX_GL_KIND_CORE 1
#define NX_GL_KIND_EXT 0
#define NX_GL_KIND_OPT 0
#define NX_GL_KIND_QUIET 0
#define NX_GL_OPTIONAL_CORE false
#define NX_GL_OPTIONAL_EXT false
#define NX_GL_OPTIONAL_OPT true
#define NX_GL_OPTIONAL_QUIET true
#define NX_GL_LOGGED_CORE true
#define NX_GL_LOGGED_EXT true
#define NX_GL_LOGGED_OPT true
#define NX_GL_LOGGED_QUIET false

// Inert core entries: a call made before a context exists does nothing
// (R() is also a valid void expression).
template <typename R> R InertAnswer()
{
    return R();
}
#define NX_GL_INERT_FN(kind, ret, name, params, args)                                                        \
    ret APIENTRY Inert_##name params                                                                         \
    {                                                                                                        \
        return InertAnswer<ret>();                                                                           \
    }
// Expands into one Inert_ function for each entry of the list, whatever its kind; only the core
// ones are put in the table.
NX_GL_FUNCTIONS(NX_GL_INERT_FN)
#undef NX_GL_INERT_FN

GlLoader s_loader;

// Relaxed increments and loads: a running count, not an ordering point for other memory.
std::atomic<uint64_t> s_uContentChanges{0};

// A counting entry: counts, then calls what the table's counted slot holds.
template <typename F> struct CountingEntry;
// Specialized on the entry's function pointer type so the wrapper has the same signature; Slot
// names the member of gl.counted that holds the real entry.
template <typename R, typename... A> struct CountingEntry<R(APIENTRY*)(A...)>
{
    template <R (APIENTRY* GlApi::Counted::*Slot)(A...)> static R APIENTRY Call(A... args)
    {
        s_uContentChanges.fetch_add(1, std::memory_order_relaxed);
        return (gl.counted.*Slot)(args...);
    }
};

// Puts the counting entries in front of the loaded ones (an entry that did
// not load stays as it is).
void CountContentCalls()
{
// The second test skips an entry already wrapped, so running this after every load stage never
// wraps a wrapper, which would leave counted pointing at the wrapper and make it call itself. A
// slot reloaded with a raw entry is wrapped again, with the new entry saved.
#define NX_GL_COUNT(name)                                                                                    \
    if (gl.name && gl.name != &CountingEntry<decltype(gl.name)>::Call<&GlApi::Counted::name>)                \
    {                                                                                                        \
        gl.counted.name = gl.name;                                                                           \
        gl.name = &CountingEntry<decltype(gl.name)>::Call<&GlApi::Counted::name>;                            \
    }
    NX_GL_CONTENT_FUNCTIONS(NX_GL_COUNT)
#undef NX_GL_COUNT
}

void LogMissing(const char* pcName)
{
    LogPrintf("[OPENGL]  ERROR! Function not supported: '%s'", pcName);
}
} // namespace

GlApi GlInertTable()
{
    GlApi api{};
// Non-core entries start null, so a caller can test them for support; SwapIntervalEXT is also
// cleared, to be taken later from the loader's pfnSwapInterval.
#define NX_GL_FILL(kind, ret, name, params, args) api.name = NX_GL_KIND_##kind ? &Inert_##name : nullptr;
    NX_GL_FUNCTIONS(NX_GL_FILL)
#undef NX_GL_FILL
    api.SwapIntervalEXT = nullptr;
    return api;
}

GlApi gl = GlInertTable();

void GlSetLoader(const GlLoader& kLoader)
{
    s_loader = kLoader;
}

GlLoader GlGetLoader()
{
    return s_loader;
}

uint64_t GlContentChanges()
{
    return s_uContentChanges.load(std::memory_order_relaxed);
}

bool GlLoadCore()
{
    // Without a loader nothing is replaced and the table keeps its stubs.
    if (!s_loader.pfnGetProcAddress)
        return false;
    bool bOk = true;
// A missing core entry keeps its current value, normally the inert stub, and makes the result
// false while loading goes on.
#define NX_GL_LOAD_CORE(kind, ret, name, params, args)                                                       \
    if (NX_GL_KIND_##kind)                                                                                   \
    {                                                                                                        \
        if (void* pv = s_loader.pfnGetProcAddress(#name))                                                    \
            gl.name = reinterpret_cast<decltype(gl.name)>(pv);                                               \
        else                                                                                                 \
        {                                                                                                    \
            LogMissing(#name);                                                                               \
            bOk = false;                                                                                     \
        }                                                                                                    \
    }
    NX_GL_FUNCTIONS(NX_GL_LOAD_CORE)
#undef NX_GL_LOAD_CORE
    CountContentCalls();
    return bOk;
}

bool GlLoadExtensions()
{
    bool bOk = true;
// Unlike the core stage, a missing entry is set to null, replacing any earlier value; with no
// loader every non-core entry becomes null.
#define NX_GL_LOAD_EXT(kind, ret, name, params, args)                                                        \
    if (!NX_GL_KIND_##kind)                                                                                  \
    {                                                                                                        \
        void* pv = s_loader.pfnGetProcAddress ? s_loader.pfnGetProcAddress(#name) : nullptr;                 \
        gl.name = reinterpret_cast<decltype(gl.name)>(pv);                                                   \
        if (!pv)                                                                                             \
        {                                                                                                    \
            if (NX_GL_LOGGED_##kind)                                                                         \
                LogMissing(#name);                                                                           \
            if (!NX_GL_OPTIONAL_##kind)                                                                      \
                bOk = false;                                                                                 \
        }                                                                                                    \
    }
    NX_GL_FUNCTIONS(NX_GL_LOAD_EXT)
#undef NX_GL_LOAD_EXT
    gl.SwapIntervalEXT = s_loader.pfnSwapInterval;
    CountContentCalls();
    return bOk;
}

bool GlLoadFramebufferBlit()
{
    bool bAll = true;
// Only empty slots are looked up and nothing is logged; the result is true when all six entries
// are present afterwards, whether loaded now or before.
#define NX_GL_LOAD_QUIETLY(name)                                                                             \
    if (!gl.name && s_loader.pfnGetProcAddress)                                                              \
        gl.name = reinterpret_cast<decltype(gl.name)>(s_loader.pfnGetProcAddress(#name));                    \
    bAll = bAll && gl.name;
    NX_GL_LOAD_QUIETLY(glGenFramebuffersEXT)
    NX_GL_LOAD_QUIETLY(glBindFramebufferEXT)
    NX_GL_LOAD_QUIETLY(glFramebufferTexture2DEXT)
    NX_GL_LOAD_QUIETLY(glCheckFramebufferStatusEXT)
    NX_GL_LOAD_QUIETLY(glDeleteFramebuffersEXT)
    NX_GL_LOAD_QUIETLY(glBlitFramebufferEXT)
#undef NX_GL_LOAD_QUIETLY
    CountContentCalls();
    return bAll;
}
} // namespace Nx
