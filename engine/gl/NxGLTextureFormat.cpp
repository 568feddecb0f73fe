/*
 * Maps the engine's texture format codes to an OpenGL internal format and a bit count per pixel
 * through one table, with the float and half-float codes chosen at each call from the capabilities
 * of the current context state. Both lookups return 0 for a code the table lacks.
 */
#include "gl/NxGLTextureFormat.h"

#include "gl/NxGLContextState.h"
#include "gl/NxGlApi.h"
#include "render/NxTextureFormat.h"

namespace Nx
{
namespace
{
// A 0 column is returned as it stands unless the switch in the calling function answers first, as
// it does for the four 16F and 32F codes and for the internal format of TF_FLOAT.
struct GLFormatRow
{
    uint32_t uCode;
    uint32_t uBits;     // 0: depends on the capabilities
    uint32_t uInternal; // 0: none or depends on the capabilities
};

const GLFormatRow s_aGLFormats[] = {
    {TF_DEFAULT, 0, 0},
    {TF_ALPHA, 8, GL_ALPHA},
    {TF_LUMINANCE, 16, GL_LUMINANCE_ALPHA},
    {TF_RGB, 24, GL_RGB},
    {TF_RGBA, 32, GL_RGBA},
    {TF_RGB30A2, 32, GL_RGB10_A2},
    {TF_DXT1, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
    {TF_DXT3, 8, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
    {TF_DXTN, 8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {TF_DXT5, 8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {TF_FLOAT, 32, 0},
    {TF_RGB16F, 0, 0},
    {TF_RGBA16F, 0, 0},
    {TF_RGB32F, 0, 0},
    {TF_RGBA32F, 0, 0},
    {TF_DEPTH, 24, GL_DEPTH_COMPONENT24},
    {TF_STENCIL, 8, 0},
    {TF_DEPTHSTENCIL, 32, GL_DEPTH24_STENCIL8_EXT},
};

// Linear search where the first matching row wins; null when the code is absent.
const GLFormatRow* FindGLFormat(uint32_t uCode)
{
    for (const GLFormatRow& r : s_aGLFormats)
        if (r.uCode == uCode)
            return &r;
    return nullptr;
}
} // namespace

uint32_t TextureBitsPerPixel(uint32_t uFormat)
{
    const GLCapabilities& c = GLState().caps;
    switch (uFormat)
    {
    case TF_RGB16F:
    case TF_RGBA16F:
        // Example: TF_RGBA16F gives 64 with half-float pixels, 128 with only float textures, and
        // 32 with neither, in step with the fallback internal formats chosen in
        // TextureInternalFormat.
        return c.bHalfFloatPixels ? 64 : c.bFloatTextures ? 128 : 32;
    case TF_RGB32F:
    case TF_RGBA32F:
        // The 32F codes prefer full floats and fall back to half floats, the reverse order of the
        // 16F codes.
        return c.bFloatTextures ? 128 : c.bHalfFloatPixels ? 64 : 32;
    default:
        break;
    }
    const GLFormatRow* p = FindGLFormat(uFormat);
    return p ? p->uBits : 0;
}

uint32_t TextureInternalFormat(uint32_t uFormat)
{
    const GLCapabilities& c = GLState().caps;
    switch (uFormat)
    {
    case TF_FLOAT:
        // TF_FLOAT keeps its table bit count of 32 in either case; only the internal format
        // follows the capability.
        return c.bFloatTextures ? GL_INTENSITY32F_ARB : GL_RGB10_A2;
    case TF_RGB16F:
        return c.bHalfFloatPixels ? GL_RGB16F_ARB : c.bFloatTextures ? GL_RGB32F_ARB : GL_RGB;
    case TF_RGBA16F:
        return c.bHalfFloatPixels ? GL_RGBA16F_ARB : c.bFloatTextures ? GL_RGBA32F_ARB : GL_RGBA;
    case TF_RGB32F:
        return c.bFloatTextures ? GL_RGB32F_ARB : c.bHalfFloatPixels ? GL_RGB16F_ARB : GL_RGB;
    case TF_RGBA32F:
        return c.bFloatTextures ? GL_RGBA32F_ARB : c.bHalfFloatPixels ? GL_RGBA16F_ARB : GL_RGBA;
    default:
        break;
    }
    const GLFormatRow* p = FindGLFormat(uFormat);
    return p ? p->uInternal : 0;
}
} // namespace Nx
