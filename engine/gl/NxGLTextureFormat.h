// What the texture formats (render/NxTextureFormat.h) mean to OpenGL: the
// internal format asked of the driver and the bits a pixel counts in the
// memory statistics, both following the current context's float and
// half-float capabilities.
#pragma once

#include <cstdint>

namespace Nx
{
// Bits per pixel counted in the memory statistics (0 for an unknown code).
uint32_t TextureBitsPerPixel(uint32_t uFormat);
// The internal format asked of OpenGL; 0 when there is none.
uint32_t TextureInternalFormat(uint32_t uFormat);
} // namespace Nx
