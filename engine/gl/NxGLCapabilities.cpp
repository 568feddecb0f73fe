/*
 * Probes the current OpenGL context and keeps what it learns in GLState(): the extension list, the
 * limits, the tier reached by CheckCapabilities, the buffer bindings last made, and running byte
 * counts of textures and buffers with their peaks. CheckCapabilities probes once, until
 * ResetCapabilitiesForTests clears the state. It loads the extension entries when the 1.3 tier is
 * tried and clears them again if that tier fails. BindBufferObject and ForgetBufferBinding share
 * one binding cache, and the Sub counters never go below zero.
 */
#include "gl/NxGLCapabilities.h"

#include "basic/NxLog.h"
#include "basic/NxString.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGlApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Nx
{
namespace
{
const char* GlText(GLenum eName)
{
    return reinterpret_cast<const char*>(gl.glGetString(eName));
}

// The leading number of a version text ("4.5 (Compatibility Profile) Mesa"); 0 without one.
float LeadingNumber(const char* pc)
{
    // Example: "4.5 (Compatibility Profile) Mesa" gives 4.5, and "2.1.2" gives 2.1 because %f
    // stops at the second dot.
    float f = 0;
    if (!pc || std::sscanf(pc, "%f", &f) != 1)
        return 0;
    return f;
}

uint32_t GetUnsigned(GLenum eName)
{
    return uint32_t(GetGLInteger(eName));
}
} // namespace

bool HasExtension(const char* pcName, bool bRequired)
{
    String& sExtensions = GLState().sExtensions;
    // The list is fetched once per state; a null list stays empty and is fetched again on the next
    // call.
    if (sExtensions.IsEmpty())
    {
        const char* pcList = GlText(GL_EXTENSIONS);
        sExtensions = pcList ? pcList : "";
    }
    // Found by a substring search of the whole list; a null or empty name counts as not supported.
    if (pcName && *pcName && std::strstr(sExtensions.c_str(), pcName))
        return true;
    LogPrintf("[OPENGL]  %s! not supported: '%s'", bRequired ? "ERROR" : "WARNING", pcName ? pcName : "");
    return false;
}

int32_t GetGLInteger(uint32_t uEnum)
{
    GLint i = 0;
    gl.glGetIntegerv(uEnum, &i);
    return i;
}

const char* CheckGLError()
{
    // Reads one error flag per call; GL can hold several, so a caller that needs all of them calls
    // this until it returns null.
    GLenum e = gl.glGetError();
    const char* pcName = nullptr;
    switch (e)
    {
    case GL_NO_ERROR:
        return nullptr;
    case GL_INVALID_ENUM:
        pcName = "GL_INVALID_ENUM";
        break;
    case GL_INVALID_VALUE:
        pcName = "GL_INVALID_VALUE";
        break;
    case GL_INVALID_OPERATION:
        pcName = "GL_INVALID_OPERATION";
        break;
    case GL_STACK_OVERFLOW:
        pcName = "GL_STACK_OVERFLOW";
        break;
    case GL_STACK_UNDERFLOW:
        pcName = "GL_STACK_UNDERFLOW";
        break;
    case GL_OUT_OF_MEMORY:
        pcName = "GL_OUT_OF_MEMORY";
        break;
    case GL_INVALID_FRAMEBUFFER_OPERATION_EXT:
        pcName = "GL_INVALID_FRAMEBUFFER_OPERATION_EXT";
        break;
    default:
        LogPrintf("[OPENGL]  Unknow error: '0x%x'", e);
        pcName = "Unknow OpenGL error";
        break;
    }
    LogPrintf("[WARNING] %s", pcName);
    return pcName;
}

bool CheckCapabilities(float fLevel)
{
    GLCapabilities& c = GLState().caps;
    if (c.bChecked)
        return true;
    c.bChecked = true;
    bool bOk = true;
    bool bComplete = true;

    const char* pcRenderer = GlText(GL_RENDERER);
    const char* pcVendor = GlText(GL_VENDOR);
    const char* pcVersion = GlText(GL_VERSION);
    const char* pcShading = GlText(GL_SHADING_LANGUAGE_VERSION);
    c.uMaxTextureUnits = GetUnsigned(GL_MAX_TEXTURE_UNITS);
    c.uMaxTextureImageUnits = 1;
    c.uMaxTextureCoords = GetUnsigned(GL_MAX_TEXTURE_COORDS);
    c.uMaxTextureSize = GetUnsigned(GL_MAX_TEXTURE_SIZE);
    c.uMaxLights = GetUnsigned(GL_MAX_LIGHTS);
    c.uMaxColorAttachments = GetUnsigned(GL_MAX_COLOR_ATTACHMENTS_EXT);
    // The limit is queried only with the extension; without it the maximum is 0, and
    // SetDefaultAnisotropy can then only set 0.
    c.uMaxAnisotropy = HasExtension("GL_EXT_texture_filter_anisotropic", false)
                           ? GetUnsigned(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
                           : 0;

    float fVersion = LeadingNumber(pcVersion);
    float fShading = LeadingNumber(pcShading);
    // The tier tried is the lower of the one asked for and the driver's. Asking for 2.0 from a
    // "4.5" driver tries 2.0; from a "1.4" driver only 1.3 is tried.
    float fChecked = std::min(fLevel, fVersion);

    if (fChecked >= 1.3f)
    {
        // Extension entries are loaded before the depth-texture check; if loading fails the check
        // is not made and the tier is not reached.
        bOk = GlLoadExtensions() && bOk && HasExtension("GL_ARB_depth_texture", true);
        if (bOk)
            c.fLevel = 1.3f;
    }
    if (bOk && fChecked >= 1.5f)
    {
        c.bHalfFloatPixels = HasExtension("GL_ARB_half_float_pixel", false);
        c.bFloatTextures = HasExtension("GL_ARB_texture_float", false);
        bool bFramebuffers = HasExtension("GL_EXT_framebuffer_object", true);
        bool bVertexBuffers = HasExtension("GL_ARB_vertex_buffer_object", true);
        c.bBufferObjects = bFramebuffers && bVertexBuffers;
        c.bDrawBuffers = HasExtension("GL_ARB_draw_buffers", true);
        c.bPackedDepthStencil = HasExtension("GL_EXT_packed_depth_stencil", true);
        c.bOcclusionQueries = HasExtension("GL_ARB_occlusion", false);
        // Only buffer objects decide the 1.5 tier. Half-float pixels, float textures, draw buffers
        // and occlusion queries only mark the result incomplete, and packed depth stencil is just
        // recorded.
        bOk = c.bBufferObjects;
        if (bOk)
        {
            c.fLevel = 1.5f;
            bComplete =
                bComplete && c.bHalfFloatPixels && c.bFloatTextures && c.bDrawBuffers && c.bOcclusionQueries;
        }
    }
    if (bOk && fChecked >= 2.0f)
    {
        bool bObjects = HasExtension("GL_ARB_shader_objects", true);
        bool bFragment = HasExtension("GL_ARB_fragment_shader", true);
        bool bVertex = HasExtension("GL_ARB_vertex_shader", true);
        // The shading language version must also be at least 1.1, read the same way as the GL
        // version.
        c.bShaderPrograms = bObjects && bFragment && bVertex && fShading >= 1.1f;
        bOk = c.bShaderPrograms;
        if (bOk)
            c.fLevel = 2.0f;
    }
    // Below the 1.3 tier the loaded extension entries must not be used.
    if (c.fLevel < 1.3f && fChecked >= 1.3f)
    {
        // For each function in the list, the entry in gl is cleared unless the inert table
        // provides one, so entries the inert table has stay in place.
        GlApi inert = GlInertTable();
#define NX_GL_DROP_EXT(kind, ret, name, params, args)                                                        \
    if (!inert.name)                                                                                         \
        gl.name = nullptr;
        NX_GL_FUNCTIONS(NX_GL_DROP_EXT)
#undef NX_GL_DROP_EXT
        gl.SwapIntervalEXT = nullptr;
    }

    // Returns true in every case; the driver report below is logged only when the 2.0 tier is
    // missed or a 1.5 feature is absent.
    if (bOk && c.fLevel >= 2.0f && bComplete)
        return true;
    LogPrintf("[OPENGL]\tVideo Card:");
    LogPrintf("    Renderer:               %s", pcRenderer ? pcRenderer : "");
    LogPrintf("    Vendor:                 %s", pcVendor ? pcVendor : "");
    LogPrintf("    Version:                %.1f[%s]", double(fVersion), pcVersion ? pcVersion : "");
    LogPrintf("    Checked Version:        %.1f[%s]", double(c.fLevel),
              bComplete ? "complete" : "incomplete");
    LogPrintf("    Shader:                 %.1f", double(fShading));
    LogPrintf("    Max Texture Units:      %u", c.uMaxTextureUnits);
    LogPrintf("    Max Texture Image Units:%u", c.uMaxTextureImageUnits);
    LogPrintf("    Max Texture Size:       %u", c.uMaxTextureSize);
    LogPrintf("    Max Texture Coords:     %u", c.uMaxTextureCoords);
    LogPrintf("    Max Lights:             %u", c.uMaxLights);
    LogPrintf("    Max Color Attach:       %u", c.uMaxColorAttachments);
    LogPrintf("    Packed Depth Stencil:   %s", c.bPackedDepthStencil ? "Supported" : "Not supported");
    return true;
}

void BindBufferObject(uint32_t uName, uint32_t uKind)
{
    GLBindings& bindings = GLState().bindings;
    uint32_t* puCache = uKind == 1 ? &bindings.uArrayBuffer : uKind == 2 ? &bindings.uElementBuffer : nullptr;
    // Kinds other than 1 and 2 are ignored. A bind equal to the cached name makes no GL call, and
    // without glBindBuffer the cache is left as it was.
    if (!puCache || *puCache == uName || !gl.glBindBuffer)
        return;
    *puCache = uName;
    gl.glBindBuffer(uKind == 1 ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER, uName);
}

void ForgetBufferBinding(uint32_t uName)
{
    GLBindings& bindings = GLState().bindings;
    // Reset to UNKNOWN so that a later bind of this name, which GL may hand out again for a new
    // buffer, is not skipped by the cache.
    if (bindings.uArrayBuffer == uName)
        bindings.uArrayBuffer = GLBindings::UNKNOWN;
    if (bindings.uElementBuffer == uName)
        bindings.uElementBuffer = GLBindings::UNKNOWN;
}

void AddTextureBytes(uint32_t n)
{
    GLCapabilities& c = GLState().caps;
    c.uTextureBytes += n;
    // Peaks only rise. The total peak is the largest sum of textures and buffers seen at any Add,
    // not the sum of the two separate peaks.
    c.uPeakTextureBytes = std::max(c.uPeakTextureBytes, c.uTextureBytes);
    c.uPeakTotalBytes = std::max(c.uPeakTotalBytes, c.uTextureBytes + c.uBufferBytes);
}

void SubTextureBytes(uint32_t n)
{
    GLCapabilities& c = GLState().caps;
    // Clamped at zero: subtracting 150 from 100 leaves 0.
    c.uTextureBytes -= std::min(n, c.uTextureBytes);
}

void AddBufferBytes(uint32_t n)
{
    GLCapabilities& c = GLState().caps;
    c.uBufferBytes += n;
    c.uPeakBufferBytes = std::max(c.uPeakBufferBytes, c.uBufferBytes);
    c.uPeakTotalBytes = std::max(c.uPeakTotalBytes, c.uTextureBytes + c.uBufferBytes);
}

void SubBufferBytes(uint32_t n)
{
    GLCapabilities& c = GLState().caps;
    c.uBufferBytes -= std::min(n, c.uBufferBytes);
}

void SetDefaultAnisotropy(uint32_t uLevel)
{
    GLContextState& state = GLState();
    // Clamped to the driver's maximum, so without the anisotropy extension the default is always
    // 0.
    state.uDefaultAnisotropy = std::min(uLevel, state.caps.uMaxAnisotropy);
}

uint32_t GetDefaultAnisotropy()
{
    return GLState().uDefaultAnisotropy;
}

void ResetCapabilitiesForTests()
{
    // The program in use and the texture size limit stay, as the driver's do.
    GLContextState& state = GLState();
    // Clearing bChecked and the extension list makes the next CheckCapabilities and HasExtension
    // query the driver again.
    state.caps = GLCapabilities();
    state.bindings = GLBindings();
    state.sExtensions = "";
    state.uDefaultAnisotropy = 0;
}
} // namespace Nx
