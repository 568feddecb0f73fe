#include "render/NxTextureFormat.h"

#include "gl/NxGLContextState.h"
#include "gl/NxGlApi.h"

#include <strings.h>

namespace Nx
{
namespace
{
struct FormatRow
{
    uint32_t uCode;
    const char* pcName;
    uint32_t uBits; // 0: depends on the capabilities
    uint32_t uSourceBits;
    uint32_t uInternal; // 0: none or depends on the capabilities
};

const FormatRow s_aFormats[] = {
    {TF_DEFAULT, "Default", 0, 0, 0},
    {TF_ALPHA, "Alpha", 8, 8, GL_ALPHA},
    {TF_LUMINANCE, "Luminance", 16, 16, GL_LUMINANCE_ALPHA},
    {TF_RGB, "RGB", 24, 24, GL_RGB},
    {TF_RGBA, "RGBA", 32, 32, GL_RGBA},
    {TF_RGB30A2, "RGB30A2", 32, 32, GL_RGB10_A2},
    {TF_DXT1, "DXT1", 4, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
    {TF_DXT3, "DXT3", 8, 8, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
    {TF_DXTN, "DXTN", 8, 8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {TF_DXT5, "DXT5", 8, 8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {TF_FLOAT, "Float", 32, 32, 0},
    {TF_RGB16F, "RGB16F", 0, 48, 0},
    {TF_RGBA16F, "RGBA16F", 0, 64, 0},
    {TF_RGB32F, "RGB32F", 0, 96, 0},
    {TF_RGBA32F, "RGBA32F", 0, 128, 0},
    {TF_DEPTH, "Depth", 24, 24, GL_DEPTH_COMPONENT24},
    {TF_STENCIL, "Stencil", 8, 8, 0},
    {TF_DEPTHSTENCIL, "DepthStencil", 32, 32, GL_DEPTH24_STENCIL8_EXT},
};

const FormatRow* FindFormat(uint32_t uCode)
{
    for (const FormatRow& r : s_aFormats)
        if (r.uCode == uCode)
            return &r;
    return nullptr;
}

struct NamedValue
{
    uint32_t uValue;
    const char* pcName;
};
const NamedValue s_aFilterings[] = {
    {TFILTER_DEFAULT, "Default"}, {TFILTER_NEAREST, "Nearest"},         {TFILTER_LINEAR, "Linear"},
    {TFILTER_MIPMAP, "Mipmap"},   {TFILTER_ANISOTROPIC, "Anisotropic"},
};
const NamedValue s_aWrapModes[] = {
    {TWRAP_DEFAULT, "Default"},
    {TWRAP_REPEAT, "Repeat"},
    {TWRAP_MIRROR, "Mirror"},
    {TWRAP_CLAMP_TO_EDGE, "Clamp to Edge"},
    {TWRAP_CLAMP_TO_ZERO, "Clamp to Zero"},
    {TWRAP_CLAMP_TO_ONE, "Clamp to One"},
};

template <size_t N> uint32_t ValueOf(const NamedValue (&table)[N], const char* pcName)
{
    for (const NamedValue& k : table)
        if (pcName && strcasecmp(k.pcName, pcName) == 0)
            return k.uValue;
    return 0;
}
template <size_t N> const char* NameOf(const NamedValue (&table)[N], uint32_t uValue)
{
    for (const NamedValue& k : table)
        if (k.uValue == uValue)
            return k.pcName;
    return "Default";
}
} // namespace

uint32_t TextureSourceBits(uint32_t uFormat)
{
    const FormatRow* p = FindFormat(uFormat);
    return p ? p->uSourceBits : 0;
}

uint32_t TextureBitsPerPixel(uint32_t uFormat)
{
    const GLCapabilities& c = GLState().caps;
    switch (uFormat)
    {
    case TF_RGB16F:
    case TF_RGBA16F:
        return c.bHalfFloatPixels ? 64 : c.bFloatTextures ? 128 : 32;
    case TF_RGB32F:
    case TF_RGBA32F:
        return c.bFloatTextures ? 128 : c.bHalfFloatPixels ? 64 : 32;
    default:
        break;
    }
    const FormatRow* p = FindFormat(uFormat);
    return p ? p->uBits : 0;
}

uint32_t TextureInternalFormat(uint32_t uFormat)
{
    const GLCapabilities& c = GLState().caps;
    switch (uFormat)
    {
    case TF_FLOAT:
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
    const FormatRow* p = FindFormat(uFormat);
    return p ? p->uInternal : 0;
}

uint32_t TextureFormatFromName(const char* pcName)
{
    for (const FormatRow& r : s_aFormats)
        if (pcName && strcasecmp(r.pcName, pcName) == 0)
            return r.uCode;
    return 0;
}

const char* TextureFormatName(uint32_t uFormat)
{
    const FormatRow* p = FindFormat(uFormat);
    return p ? p->pcName : "Default";
}

uint32_t TextureFilteringFromName(const char* pcName)
{
    return ValueOf(s_aFilterings, pcName);
}
const char* TextureFilteringName(uint32_t uFiltering)
{
    return NameOf(s_aFilterings, uFiltering);
}
uint32_t TextureWrapModeFromName(const char* pcName)
{
    return ValueOf(s_aWrapModes, pcName);
}
const char* TextureWrapModeName(uint32_t uMode)
{
    return NameOf(s_aWrapModes, uMode);
}
} // namespace Nx
