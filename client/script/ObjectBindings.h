// What the object script package adds to the engine's scene objects: the
// class name on the class table, the class test by name, names as script
// strings, and the transform fields as references scripts write into (a
// write through them changes the stored value and leaves the dirty flag, as
// the engine's own field writes do).
#pragma once

#include "script/BindingSupport.h"

#include "font/NxIFont.h"
#include "scene/NxCamera.h"
#include "scene/NxLight.h"
#include "scene/NxObject.h"
#include "scene/NxText.h"

struct lua_State;

namespace Nx
{
// "Object".
const char* Object_ClassID();
// The engine tests classes by identity: the name picks the identity of the
// scene class so named (or, for a class it does not know, the object's own).
bool Object_IsOfClass(const Object* self, const char* pcName);
const char* Object_GetName(const Object* self);
Vector3f& Object_GetRelativePosition(Object* self);
Quaternion& Object_GetRelativeRotation(Object* self);
Vector3f& Object_GetAbsolutePosition(Object* self);
Quaternion& Object_GetAbsoluteRotation(Object* self);
const char* Text_GetText(const Text* self);
} // namespace Nx

int tolua_ObjectPackage_open(lua_State* L);
int luaopen_ObjectPackage(lua_State* L);
