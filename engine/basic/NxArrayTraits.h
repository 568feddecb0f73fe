// Which element types the engine arrays may hold. The arrays move their elements
// between storages as bytes, so an element type must hold no pointer into
// itself, and its all-zero bytes must form a valid object to destroy.
// Trivially copyable types qualify as they are; a class with its own
// constructors states that it qualifies with NX_BITWISE_MOVABLE right after its
// definition.
#pragma once

#include <type_traits>

namespace Nx
{
template <typename T> struct IsBitwiseMovable : std::is_trivially_copyable<T>
{
};
} // namespace Nx

// Used inside namespace Nx, after the class.
#define NX_BITWISE_MOVABLE(T)                                                                                \
    template <> struct IsBitwiseMovable<T> : std::true_type                                                  \
    {                                                                                                        \
    }
