#include "gl/NxGlApi.h"

#include "basic/NxLog.h"

namespace Nx
{
namespace
{
#define NX_GL_KIND_CORE 1
#define NX_GL_KIND_EXT 0
#define NX_GL_KIND_OPT 0
#define NX_GL_OPTIONAL_CORE false
#define NX_GL_OPTIONAL_EXT false
#define NX_GL_OPTIONAL_OPT true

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
NX_GL_FUNCTIONS(NX_GL_INERT_FN)
#undef NX_GL_INERT_FN

GlLoader s_loader;

void LogMissing(const char* pcName)
{
    LogPrintf("[OPENGL]  ERROR! Function not supported: '%s'", pcName);
}
} // namespace

GlApi GlInertTable()
{
    GlApi api{};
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

bool GlLoadCore()
{
    if (!s_loader.pfnGetProcAddress)
        return false;
    bool bOk = true;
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
    return bOk;
}

bool GlLoadExtensions()
{
    bool bOk = true;
#define NX_GL_LOAD_EXT(kind, ret, name, params, args)                                                        \
    if (!NX_GL_KIND_##kind)                                                                                  \
    {                                                                                                        \
        void* pv = s_loader.pfnGetProcAddress ? s_loader.pfnGetProcAddress(#name) : nullptr;                 \
        gl.name = reinterpret_cast<decltype(gl.name)>(pv);                                                   \
        if (!pv)                                                                                             \
        {                                                                                                    \
            LogMissing(#name);                                                                               \
            if (!NX_GL_OPTIONAL_##kind)                                                                      \
                bOk = false;                                                                                 \
        }                                                                                                    \
    }
    NX_GL_FUNCTIONS(NX_GL_LOAD_EXT)
#undef NX_GL_LOAD_EXT
    gl.SwapIntervalEXT = s_loader.pfnSwapInterval;
    return bOk;
}
} // namespace Nx
