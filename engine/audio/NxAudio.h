// The OpenAL audio object: it opens the default device, keeps the sounds by
// name and the playing instances in layers whose volume scales them. OpenAL's
// distance attenuation is off: 3D instances compute their own gain.
#pragma once

#include "audio/NxIAudio.h"
#include "basic/NxArray.h"
#include "basic/NxPointerHash.h"

#include <cstdint>

namespace Nx
{
class Sound;

// The process-wide audio lock, shared by every audio object and the sounds: it
// serialises the instance lists against a sound decoding on a loader thread.
void AudioLock();
void AudioUnlock();
// Whether some thread holds the audio lock (checks and tests).
bool AudioLockHeld();

// The log lines of a failed engine check, without its question: the audio's
// failures come from the machine or from data, and the program goes on.
void LogAudioFailure(const char* pcMessage, const char* pcFile, uint32_t uLine);

class Audio : public IAudio
{
public:
    struct AudioLayer
    {
        uint32_t uLayer = 0;
        float fVolume = 1.0f;
        PointerArray<ISoundInstance> instances;
    };

    // Layer tables this large are logged once: some script makes layers by the thousand.
    static constexpr uint32_t LARGE_LAYER_BUCKETS = 20480;

    // Opens the default device, or the named one (tests name a missing one).
    explicit Audio(const char* pcDevice = nullptr);
    ~Audio() override;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    ClassID GetClassID() const override { return CLASS_AUDIO; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_AUDIO; }
    void Release(ISound* pSound) override;
    void Release() override;
    void Update() override;
    const Vector3f& GetListenerPosition() const override { return m_listener; }
    void SetListener(const Vector3f& position, const Vector3f& forward, const Vector3f& up) override;
    void SetLayerVolume(uint32_t uLayer, float fVolume, float fFadeSeconds) override;
    float GetLayerVolume(uint32_t uLayer) const override;
    ISound* GetSound(const String& sName, bool bCreate) override;
    void ReleaseInstance(ISoundInstance* pInstance) override;
    ISoundInstance* Instance(ISound* pSound, const Vector3f& position, uint32_t uLayer, float fFadeIn,
                             bool bLoop, bool bPlay) override;
    ISoundInstance* Instance(ISound* pSound, uint32_t uLayer, float fFadeIn, bool bLoop, bool bPlay) override;

    // Whether a device and a current context were had; without them sounds stay silent.
    bool HasDevice() const { return m_pContext != nullptr; }
    // The OpenAL name of the opened device, or "".
    const char* GetDeviceName() const;
    uint32_t LayerCount() const { return m_layers.Count(); }
    uint32_t SoundCount() const { return m_sounds.Count(); }

private:
    // Under the audio lock.
    AudioLayer* FindLayer(uint32_t uLayer) const;
    AudioLayer* FindOrCreateLayer(uint32_t uLayer, float fVolume);
    ISoundInstance* CreateInstance(ISound* pSound, const Vector3f* pPosition, uint32_t uLayer, float fFadeIn,
                                   bool bLoop, bool bPlay);

    mutable PointerHash<AudioLayer*> m_layers;
    PointerArray<Sound> m_sounds;
    Vector3f m_listener;
    void* m_pDevice = nullptr;
    void* m_pContext = nullptr;
    bool m_bLargeLogged = false;
};
} // namespace Nx
