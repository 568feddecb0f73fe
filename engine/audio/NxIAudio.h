// The engine's audio: sounds by name, and playing instances grouped in layers
// whose volume scales every instance in them. Sounds belong to the audio
// object, instances to their layers.
#pragma once

#include "basic/NxClass.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class ISound;
class ISoundInstance;

NX_CLASS_NAME(CLASS_AUDIO, "Audio");

class IAudio
{
public:
    enum Layer : uint32_t
    {
        LAYER_UI = 0,
        LAYER_DUBBING = 1,
        LAYER_BACKGROUND = 2,
    };

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~IAudio() {}
    // Removes and deletes one sound (null does nothing).
    virtual void Release(ISound* pSound) = 0;
    // Removes every layer, instance and sound.
    virtual void Release() = 0;
    // Once per frame, right after the clock.
    virtual void Update() = 0;
    virtual const Vector3f& GetListenerPosition() const = 0;
    virtual void SetListener(const Vector3f& position, const Vector3f& forward, const Vector3f& up) = 0;
    virtual void SetLayerVolume(uint32_t uLayer, float fVolume, float fFadeSeconds) = 0;
    // 1.0 for a layer that does not exist.
    virtual float GetLayerVolume(uint32_t uLayer) const = 0;
    virtual ISound* GetSound(const String& sName, bool bCreate) = 0;
    virtual void ReleaseInstance(ISoundInstance* pInstance) = 0;
    // A 3D instance; null for a null sound.
    virtual ISoundInstance* Instance(ISound* pSound, const Vector3f& position, uint32_t uLayer, float fFadeIn,
                                     bool bLoop, bool bPlay) = 0;
    // A 2D instance; null for a null sound.
    virtual ISoundInstance* Instance(ISound* pSound, uint32_t uLayer, float fFadeIn, bool bLoop,
                                     bool bPlay) = 0;
};
} // namespace Nx
