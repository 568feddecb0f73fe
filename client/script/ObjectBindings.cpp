/*
 * Free functions the object script package binds to scene objects: the base class name, a class
 * test by name that maps names onto the engine's class identities, names and text as C strings,
 * and writable references to an object's transform fields.
 */
#include "script/ObjectBindings.h"

#include "scene/NxAnimatable.h"
#include "scene/NxEmitter.h"
#include "scene/NxGlow.h"
#include "scene/NxModel.h"
#include "scene/NxModelInstance.h"
#include "scene/NxModelTemplate.h"
#include "scene/NxScene.h"
#include "script/CtSfx.h"

#include <cstring>

namespace Nx
{
namespace
{
// The identities of the scene's classes, by which IsOfClass tests.
const ClassID s_aSceneClasses[] = {
    CLASS_OBJECT,
    CLASS_CAMERA,
    CLASS_DEBUG_CAMERA,
    CLASS_ANIMATED_CAMERA,
    CLASS_GLOW,
    CLASS_ANIMATABLE,
    CLASS_MODEL_INSTANCE,
    CLASS_FACETS,
    CLASS_DIRECTIONAL_LIGHT,
    CLASS_POINT_LIGHT,
    CLASS_SCENE,
    CLASS_MODEL_TEMPLATE,
    CLASS_PROP,
    CLASS_EMITTER,
    CLASS_MODEL,
    CLASS_TEXT,
    CLASS_SFX,
};
} // namespace

const char* Object_ClassID()
{
    return CLASS_OBJECT;
}

bool Object_IsOfClass(const Object* self, const char* pcName)
{
    if (!pcName)
        return false;
    // A name found in the table is answered by the engine's own identity test with that table
    // entry, and the first match ends the loop.
    for (ClassID id : s_aSceneClasses)
        if (std::strcmp(id, pcName) == 0)
            return self->IsOfClass(id);
    // A name not in the table matches only the object's exact class name.
    return std::strcmp(self->GetClassID(), pcName) == 0;
}

const char* Object_GetName(const Object* self)
{
    return self->GetName().c_str();
}

// The engine keeps its fields behind const accessors; the objects themselves
// are never const.
Vector3f& Object_GetRelativePosition(Object* self)
{
    return const_cast<Vector3f&>(self->GetRelativePosition());
}

Quaternion& Object_GetRelativeRotation(Object* self)
{
    return const_cast<Quaternion&>(self->GetRelativeRotation());
}

Vector3f& Object_GetAbsolutePosition(Object* self)
{
    return const_cast<Vector3f&>(self->GetAbsolutePosition());
}

Quaternion& Object_GetAbsoluteRotation(Object* self)
{
    return const_cast<Quaternion&>(self->GetAbsoluteRotation());
}

const char* Text_GetText(const Text* self)
{
    return self->GetText().c_str();
}
} // namespace Nx
