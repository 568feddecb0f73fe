// The component and primitive codes the graphics interface takes for vertex
// streams and draws, shared by everything that draws without a mesh of its own.
#pragma once

#include <cstdint>

namespace Nx
{
// Component types carry GL's own values: the GL layer hands them on unchanged.
constexpr uint32_t COMPONENT_UNSIGNED_BYTE = 0x1401;
constexpr uint32_t COMPONENT_FLOAT = 0x1406;

// The engine's primitive numbering, as mesh files name it.
enum PrimitiveType : uint32_t
{
    PRIMITIVE_LINES = 0,
    PRIMITIVE_LINE_STRIP = 1,
    PRIMITIVE_TRIANGLES = 2,
    PRIMITIVE_TRIANGLE_STRIP = 3,
    PRIMITIVE_TRIANGLE_FAN = 4,
    PRIMITIVE_QUADS = 5,
    PRIMITIVE_QUAD_STRIP = 6,
    PRIMITIVE_POINTS = 7,
};
} // namespace Nx
