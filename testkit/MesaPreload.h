// Real OpenGL in tests (Mesa's software renderer under Xvfb): rendering on
// the calling thread, and Mesa's and the X libraries kept mapped after SDL
// unloads them, so that the leak check can still name what they keep at exit
// (a block whose code is gone is reported under no library, or another's).
#pragma once

#include <dlfcn.h>

#include <cstdlib>

namespace dvtest
{
inline void PreloadMesa()
{
    setenv("LP_NUM_THREADS", "0", 0);
    for (const char* pc :
         {"libGL.so.1", "libGLX.so.0", "libGLdispatch.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
          "libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1", "libxcb-glx.so.0", "libEGL.so.1",
          "libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(pc, RTLD_NOW | RTLD_NODELETE);
}
} // namespace dvtest
