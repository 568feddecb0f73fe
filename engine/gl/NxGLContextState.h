// What this layer knows of one OpenGL context: the driver's limits and
// feature flags with the graphics memory statistics, the buffers and
// framebuffer bound through it, the extension string, the textures' default
// anisotropy, the shader program in use with its light count, and the largest
// texture size as the textures read it.
//
// The owner of a context owns its state (the engine window; the recording
// table of tests owns one of its own) and makes it current when it makes its
// context current; everything in this layer reads and writes the current one.
// With none current (no context yet, or its owner gone) calls see a detached
// state: nothing checked, nothing bound. A texture or buffer released after
// its context has gone is counted off the detached state.
#pragma once

#include "basic/NxString.h"
#include "gl/NxGLCapabilities.h"

#include <cstdint>

namespace Nx
{
struct GLContextState
{
    GLCapabilities caps;
    GLBindings bindings;
    // Read on the first extension test.
    String sExtensions;
    // Set by the controller's SetDefaultAF, bounded by the driver.
    uint32_t uDefaultAnisotropy = 0;
    // The shader program in use and its light count, shared by every shader.
    uint32_t uProgramInUse = 0;
    uint32_t uLightsInUse = 0;
    // GL_MAX_TEXTURE_SIZE as read by the first texture given pixels.
    uint32_t uTextureSizeLimit = 0;
    // The texture the graphics object keeps the last frame in, and its side:
    // a name of this context only.
    uint32_t uKeptFrameTexture = 0;
    uint32_t uKeptFrameSide = 0;
    // The framebuffer object with that texture as its colour, which blits
    // copy to and from the window; 0 where the texture is drawn as a quad
    // instead. Whether the context has an sRGB write switch, which such a
    // copy turns off.
    uint32_t uKeptFrameFramebuffer = 0;
    bool bKeptFrameSrgbSwitch = false;
};

// The current context's state (the detached one when none is current).
GLContextState& GLState();
// Makes pState current (null: the detached state) and answers the one
// current before, null for the detached state.
GLContextState* SetCurrentGLState(GLContextState* pState);
// The owner of pState calls this before it goes: when pState is current the
// detached state becomes current.
void ForgetGLState(GLContextState* pState);
} // namespace Nx
