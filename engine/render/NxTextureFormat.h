// Texture formats, filterings and wrap modes: codes, names and source sizes
// (what they mean to OpenGL is gl/NxGLTextureFormat.h). Codes are bit-coded where the texture logic tests
// them: bit 16 or 32 marks a floating-point format, bit 64 a depth format.
#pragma once

#include <cstdint>

namespace Nx
{
enum TextureFormat : uint32_t
{
    TF_DEFAULT = 0,
    TF_ALPHA = 1,
    TF_LUMINANCE = 3,
    TF_RGB = 4,
    TF_RGBA = 5,
    TF_RGB30A2 = 7,
    TF_DXT1 = 9,
    TF_DXT3 = 11,
    TF_DXTN = 12,
    TF_DXT5 = 13,
    TF_FLOAT = 17,
    TF_RGB16F = 20,
    TF_RGBA16F = 21,
    TF_RGB32F = 36,
    TF_RGBA32F = 37,
    TF_DEPTH = 64,
    TF_STENCIL = 128,
    TF_DEPTHSTENCIL = 192,
};

enum TextureFiltering : uint32_t
{
    TFILTER_DEFAULT = 0,
    TFILTER_NEAREST = 1,
    TFILTER_LINEAR = 2,
    TFILTER_MIPMAP = 4,
    TFILTER_ANISOTROPIC = 12,
};

enum TextureWrapMode : uint32_t
{
    TWRAP_DEFAULT = 0,
    TWRAP_REPEAT = 1,
    TWRAP_MIRROR = 2,
    TWRAP_CLAMP_TO_EDGE = 3,
    TWRAP_CLAMP_TO_ZERO = 4,
    TWRAP_CLAMP_TO_ONE = 5,
};

inline bool IsFloatFormat(uint32_t uFormat)
{
    return (uFormat & (16 | 32)) != 0;
}
inline bool IsDepthFormat(uint32_t uFormat)
{
    return (uFormat & 64) != 0;
}

// Bits of one pixel of source data handed to Create (0 for an unknown code).
uint32_t TextureSourceBits(uint32_t uFormat);

// Names matched without regard to case; an unknown name gives 0. The name of
// a code without one is "Default".
uint32_t TextureFormatFromName(const char* pcName);
const char* TextureFormatName(uint32_t uFormat);
uint32_t TextureFilteringFromName(const char* pcName);
const char* TextureFilteringName(uint32_t uFiltering);
uint32_t TextureWrapModeFromName(const char* pcName);
const char* TextureWrapModeName(uint32_t uMode);
} // namespace Nx
