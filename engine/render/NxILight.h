// The renderer's view of a light: colours, place and direction, and for a
// positional light its attenuation. The lights keep these blocks inside
// themselves; the scene's light list points at them from the cull to the
// render of the same frame.
#pragma once

#include "basic/NxArrayTraits.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
// Spot-cone parameters: no light of this engine has a cone.
struct LightSpot;

class ILight
{
public:
    enum : uint32_t
    {
        TYPE_DIRECTIONAL = 0,
        TYPE_POINT = 1,
    };

    // One element of the scene's light list; the distance is filled only when
    // the list is sorted by distance.
    struct Entry
    {
        ILight* pLight;
        float fDistance;
    };

    virtual uint32_t GetType() const = 0;
    virtual const Color4f* GetAmbient() const = 0;
    virtual const Color4f* GetDiffuse() const = 0;
    virtual const Color4f* GetSpecular() const = 0;
    virtual const Vector3f* GetPosition() const = 0;
    virtual const Vector3f* GetDirection() const = 0;
    // Null for a directional light: a light with attenuation is positional.
    virtual const Vector3f* GetAttenuation() const = 0;
    // Null: no spot cone.
    virtual const LightSpot* GetSpot() const = 0;

protected:
    ~ILight() {}
};
} // namespace Nx
