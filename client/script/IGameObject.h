// What the effect system needs of a client game object: the engine object
// that stands for it in the scene (effects played on it become that object's
// children) and that object's world position.
#pragma once

namespace Nx
{
class Object;

class IGameObject
{
public:
    virtual ~IGameObject() {}
    // Null when the game object has no scene object (yet).
    virtual Object* GetSceneObject() const = 0;
    virtual void GetPosition(float& x, float& y, float& z) const = 0;
};
} // namespace Nx
