// Real OpenGL in tests (Mesa's software renderer under Xvfb): rendering on
// the calling thread, and Mesa's libraries kept mapped so that the leak
// check can still name them at exit.
#pragma once

#include <dlfcn.h>

#include <cstdlib>

namespace dvtest
{
inline void PreloadMesa()
{
    setenv("LP_NUM_THREADS", "0", 0);
    for (const char* pc : {"libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0", "libGLX_mesa.so.0",
                           "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(pc, RTLD_NOW | RTLD_NODELETE);
}
} // namespace dvtest
