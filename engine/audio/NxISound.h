// A sound is one decoded clip in one OpenAL buffer, made by name through the
// audio object; an instance is one source playing it, in 2D (at the listener)
// or in 3D (at a position, with the engine's own distance attenuation).
#pragma once

#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class IAudio;
class ISoundInstance;

class ISound
{
public:
    virtual ~ISound() {}
    virtual const String& GetName() const = 0;
    virtual IAudio* GetAudio() const = 0;
    // Loads the sound on the first call; true when it has a buffer.
    virtual bool IsValid() = 0;
    // Decodes an Ogg Vorbis stream held in memory into a new buffer. The bytes
    // stay the caller's.
    virtual bool SetSourceData(const void* pBytes, uint32_t uSize) = 0;
    virtual ISoundInstance* Play(const Vector3f& position, uint32_t uLayer, float fFadeIn, bool bLoop,
                                 bool bPlay) = 0;
    virtual ISoundInstance* Play(uint32_t uLayer, float fFadeIn, bool bLoop, bool bPlay) = 0;
};

class ISoundInstance
{
public:
    virtual ~ISoundInstance() {}
    virtual ISound* GetSound() const = 0;
    virtual bool Is3D() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;
    // Once per frame with the engine clock's milliseconds.
    virtual void Update(uint32_t uNow) = 0;
    // Asks the audio object to release (and delete) this instance.
    virtual void DestroySelf() = 0;
    virtual void Play() = 0;
    virtual void Pause(float fFadeSeconds) = 0;
    virtual void Stop(float fFadeSeconds) = 0;
    virtual void SetPosition(const Vector3f& position) = 0;
    virtual void SetVolume(float fVolume, float fFadeSeconds) = 0;
    virtual void SetRepeat(bool bRepeat) = 0;
    virtual void SetRange(const Vector2f& range) = 0;
    virtual void SetEffect() = 0;
    virtual float GetVolume() const = 0;
    virtual bool GetRepeat() const = 0;
    virtual const Vector3f& GetPosition() const = 0;
    virtual uint32_t GetLayer() const = 0;
    virtual const Vector2f& GetRange() const = 0;
    virtual bool GetEffect() const = 0;
};
} // namespace Nx
