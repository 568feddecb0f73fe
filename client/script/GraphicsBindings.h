// What the graphics script package adds to the engine's window, textures and
// graphics object: texts as script strings, the window's handle as a number,
// a texture's size as a const copy (a reference would outlive a released
// texture), and a texture load in the image's own format.
#pragma once

#include "script/BindingSupport.h"

#include "render/NxIGraphics.h"
#include "render/NxITexture.h"
#include "window/NxIWindow.h"

#include <string>

struct lua_State;

namespace Nx
{
unsigned int IWindow_GetHandle(const IWindow* self);
std::string IWindow_GetTitle(const IWindow* self);
const char* ITexture_GetName(const ITexture* self);
const Vector2i ITexture_GetSize(const ITexture* self);
bool ITexture_Load(ITexture* self, const char* pcSource);
} // namespace Nx

int tolua_GraphicsPackage_open(lua_State* L);
int luaopen_GraphicsPackage(lua_State* L);
