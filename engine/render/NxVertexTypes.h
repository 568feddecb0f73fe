// The codes the graphics interface takes for vertex streams, draws, render
// states and debug helpers, shared by everything that draws without a mesh of
// its own.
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

// Vertex attribute slots of SetVertexStream; shaders see them under these
// names ("Nx_position", ...). The fixed-function pipeline reads position,
// normal, colour and the first texture coordinates from its own arrays.
enum VertexAttribute : uint32_t
{
    ATTRIBUTE_POSITION = 0,
    ATTRIBUTE_TANGENT = 1,
    ATTRIBUTE_NORMAL = 2,
    ATTRIBUTE_COLOR = 3,
    ATTRIBUTE_SECONDARY_COLOR = 4,
    ATTRIBUTE_FOG_COORD = 5,
    ATTRIBUTE_BONE_WEIGHT = 6,
    ATTRIBUTE_BONE_INDEX = 7,
    ATTRIBUTE_TEXCOORD0 = 8,
    ATTRIBUTE_TEXCOORD1 = 9,
    ATTRIBUTE_COUNT = 16,
};

// SetLighting's modes.
enum LightingMode : uint32_t
{
    LIGHTING_OFF = 0,
    LIGHTING_ONE_SIDED = 1,
    LIGHTING_TWO_SIDED = 2,
};

// SetBlending's modes, as a technique's "Blending" names them ("None",
// "Normal", "Add", "Subtract", "Modulate").
enum BlendMode : uint32_t
{
    BLEND_OFF = 0,
    BLEND_NORMAL = 1,   // source alpha over the destination
    BLEND_ADD = 2,      // one plus one
    BLEND_SUBTRACT = 3, // the destination darkened by the source colour
    BLEND_MODULATE = 4, // the destination times the source colour
};

// SetCulling's modes: the faces left out.
enum CullMode : uint32_t
{
    CULL_OFF = 0,
    CULL_FRONT = 1,
    CULL_BACK = 2,
};

// The debug geometry DrawHelper draws.
enum HelperKind : uint32_t
{
    HELPER_SKYBOX = 0,
    HELPER_SCREEN_QUAD = 1,
    HELPER_SCREEN_QUAD_FLIPPED = 2,
    HELPER_UNIT_QUAD = 3,
    HELPER_GRID = 4,
    HELPER_AXES = 5,
};
} // namespace Nx
