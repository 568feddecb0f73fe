// Class identity: a class is known by the address of its constant type-name
// text, which is also its registry and document key. Identities are compared
// as pointers, never as texts.
#pragma once

namespace Nx
{
typedef const char* ClassID;
} // namespace Nx

// Declares the identity text of a class inside namespace Nx: one address for
// the whole program (an inline variable).
#define NX_CLASS_NAME(Symbol, Text) inline constexpr char Symbol[] = Text
