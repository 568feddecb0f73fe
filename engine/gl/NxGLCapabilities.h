// The record of the driver's limits and feature flags, filled once per context
// by the capability check, with the graphics memory statistics; the extension
// test and the OpenGL error check. Each context keeps its record in its state
// (gl/NxGLContextState.h); the functions here use the current context's.
#pragma once

#include <cstdint>

namespace Nx
{
// Read everywhere; written by the check and the statistics only.
struct GLCapabilities
{
    bool bChecked = false;
    float fLevel = 1.1f;
    bool bHalfFloatPixels = false;
    bool bFloatTextures = false;
    bool bBufferObjects = false;
    bool bDrawBuffers = false;
    bool bPackedDepthStencil = false;
    bool bMixedFormatTargets = false;
    bool bAlphaOnlyTargets = false;
    bool bOcclusionQueries = false;
    bool bShaderPrograms = false;
    uint32_t uMaxTextureUnits = 0;
    uint32_t uMaxTextureImageUnits = 0;
    uint32_t uMaxTextureCoords = 0;
    uint32_t uMaxTextureSize = 0;
    uint32_t uMaxLights = 0;
    uint32_t uMaxColorAttachments = 0;
    uint32_t uMaxAnisotropy = 0;
    uint32_t uTextureBytes = 0;
    uint32_t uBufferBytes = 0;
    uint32_t uPeakTextureBytes = 0;
    uint32_t uPeakBufferBytes = 0;
    uint32_t uPeakTotalBytes = 0;
};

// The buffer objects bound to GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER and
// the bound framebuffer object, as bound through this layer.
struct GLBindings
{
    enum : uint32_t
    {
        UNKNOWN = 0xFFFFFFFFu
    };
    uint32_t uArrayBuffer = 0;
    uint32_t uElementBuffer = 0;
    uint32_t uFramebuffer = 0;
};

// Kind 1 binds GL_ARRAY_BUFFER, kind 2 GL_ELEMENT_ARRAY_BUFFER, only when the
// cached binding differs; any other kind does nothing.
void BindBufferObject(uint32_t uName, uint32_t uKind);
// A buffer name about to be deleted: a cached binding of it becomes unknown.
void ForgetBufferBinding(uint32_t uName);

// Runs once per context state, on the thread where its context is current:
// reads the driver strings and limits, loads the extension entry points from
// level 1.3 and confirms the tiers up to min(fLevel, the driver's version).
// Writes the "[OPENGL]" report unless everything up to 2.0 is present. Always
// true.
bool CheckCapabilities(float fLevel);
// Case-sensitive substring of the extension string (read once); a miss is
// logged as "ERROR" (required) or "WARNING".
bool HasExtension(const char* pcName, bool bRequired);
// The name of the pending OpenGL error, logged; null when there is none.
const char* CheckGLError();
// glGetIntegerv of one value; 0 when OpenGL leaves it unset.
int32_t GetGLInteger(uint32_t uEnum);

void AddTextureBytes(uint32_t n);
void SubTextureBytes(uint32_t n);
void AddBufferBytes(uint32_t n);
void SubBufferBytes(uint32_t n);

// The textures' default anisotropy: min(level, the driver's largest; 0 without
// the anisotropic-filtering extension). Set by the controller's SetDefaultAF.
void SetDefaultAnisotropy(uint32_t uLevel);
uint32_t GetDefaultAnisotropy();

// Tests only: the current context forgets its check, extension string,
// bindings, default anisotropy and statistics.
void ResetCapabilitiesForTests();
} // namespace Nx
