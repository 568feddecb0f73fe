/*
 * Implements the OpenAL audio object. A spin lock shared by the whole process guards the layer
 * table and the sound list, with a relaxed flag beside it for AudioLockHeld; AudioGuard holds the
 * lock for one scope. Sounds sit in an array searched by name, and instances sit in layers keyed
 * by number that FindOrCreateLayer makes on first use; Update hands one time stamp to every
 * instance. The constructor gives up at the first OpenAL failure and the destructor frees only
 * what was obtained, so later calls go on without a device.
 */
#include "audio/NxAudio.h"

#include "audio/NxSound.h"
#include "basic/NxPlatform.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>

namespace Nx
{
namespace
{
const char* const AUDIO_SOURCE_FILE = ".\\Source\\Audio";

LockWord s_uAudioLock = 0;
std::atomic<bool> s_bAudioLockHeld{false};
} // namespace

void AudioLock()
{
    SpinLock(s_uAudioLock);
    // Set after the lock is taken and cleared before it is released, so the flag is true only
    // while some thread holds the lock; it does not say which thread.
    s_bAudioLockHeld.store(true, std::memory_order_relaxed);
}

void AudioUnlock()
{
    s_bAudioLockHeld.store(false, std::memory_order_relaxed);
    SpinUnlock(s_uAudioLock);
}

bool AudioLockHeld()
{
    return s_bAudioLockHeld.load(std::memory_order_relaxed);
}

void LogAudioFailure(const char* pcMessage, const char* pcFile, uint32_t uLine)
{
    LogPrintf("[ASSERT]  %s", pcMessage);
    LogPrintf("    %s (Line: %u)", pcFile, uLine);
}

namespace
{
class AudioGuard
{
public:
    AudioGuard() { AudioLock(); }
    ~AudioGuard() { AudioUnlock(); }
    AudioGuard(const AudioGuard&) = delete;
    AudioGuard& operator=(const AudioGuard&) = delete;
};
} // namespace

Audio::Audio(const char* pcDevice)
{
    // A machine without sound is no reason to stop or to ask the player
    // anything: each failure is logged and the sounds stay silent.
    ALCdevice* pDevice = alcOpenDevice(pcDevice);
    if (!pDevice)
    {
        // m_pDevice stays null, so HasDevice is false and the destructor closes nothing.
        LogAudioFailure("Couldn't open the default OpenAL device", AUDIO_SOURCE_FILE, 23);
        return;
    }
    // Stored before the context is tried, so the destructor still closes the device when context
    // creation fails.
    m_pDevice = pDevice;
    ALCcontext* pContext = alcCreateContext(pDevice, nullptr);
    if (!pContext)
    {
        LogAudioFailure("Couldn't create the default context", AUDIO_SOURCE_FILE, 26);
        return;
    }
    if (!alcMakeContextCurrent(pContext))
    {
        LogAudioFailure("Couldn't make the context current", AUDIO_SOURCE_FILE, 29);
        // Destroyed here because m_pContext is never set, so the destructor would not reach this
        // context.
        alcDestroyContext(pContext);
        return;
    }
    m_pContext = pContext;
    // Clears any earlier error so the check below sees only alDistanceModel's.
    alGetError();
    alDistanceModel(AL_NONE);
    if (alGetError() != AL_NO_ERROR)
        LogAudioFailure("error", AUDIO_SOURCE_FILE, 32);
}

Audio::~Audio()
{
    // Layers and sounds are freed first, while the context is still alive.
    Release();
    ALCcontext* pContext = static_cast<ALCcontext*>(m_pContext);
    if (pContext)
    {
        if (alcGetCurrentContext() == pContext)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(pContext);
    }
    if (m_pDevice)
        alcCloseDevice(static_cast<ALCdevice*>(m_pDevice));
}

const char* Audio::GetDeviceName() const
{
    if (!m_pDevice)
        return "";
    const ALCchar* pcName = alcGetString(static_cast<ALCdevice*>(m_pDevice), ALC_DEVICE_SPECIFIER);
    return pcName ? pcName : "";
}

Audio::AudioLayer* Audio::FindLayer(uint32_t uLayer) const
{
    AudioLayer** ppLayer = m_layers.Find(uLayer);
    return ppLayer ? *ppLayer : nullptr;
}

Audio::AudioLayer* Audio::FindOrCreateLayer(uint32_t uLayer, float fVolume)
{
    if (AudioLayer* pLayer = FindLayer(uLayer))
        return pLayer;
    AudioLayer* pLayer = new AudioLayer;
    pLayer->uLayer = uLayer;
    pLayer->fVolume = fVolume;
    *m_layers.Insert(uLayer) = pLayer;
    // Warns once per object when the bucket count reaches LARGE_LAYER_BUCKETS; m_bLargeLogged
    // stops the repeat.
    if (!m_bLargeLogged && m_layers.BucketCount() >= LARGE_LAYER_BUCKETS)
    {
        m_bLargeLogged = true;
        LogPrintf("[WARNING] %s", "Hash is getting large... intentional?");
    }
    return pLayer;
}

void Audio::Release(ISound* pSound)
{
    if (!pSound)
        return;
    AudioGuard guard;
    for (uint32_t i = 0; i < m_sounds.Count(); ++i)
    {
        if (m_sounds[i] == pSound)
        {
            m_sounds.RemoveAt(i);
            // GetSound puts only Sound objects in m_sounds, so the downcast matches; a pointer not
            // in the list is ignored.
            delete static_cast<Sound*>(pSound);
            return;
        }
    }
}

void Audio::Release()
{
    AudioGuard guard;
    for (uint32_t i = 0; i < m_layers.Count(); ++i)
        delete m_layers.ValueAt(i);
    m_layers.Free();
    m_sounds.Release();
}

void Audio::Update()
{
    AudioGuard guard;
    // One time stamp for all instances, so they advance in step.
    uint32_t uNow = GetCurTime();
    for (uint32_t i = 0; i < m_layers.Count(); ++i)
    {
        PointerArray<ISoundInstance>& instances = m_layers.ValueAt(i)->instances;
        for (uint32_t j = 0; j < instances.Count(); ++j)
            instances[j]->Update(uNow);
    }
}

void Audio::SetListener(const Vector3f& position, const Vector3f& forward, const Vector3f& up)
{
    m_listener = position;
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    const ALfloat afOrientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, afOrientation);
}

void Audio::SetLayerVolume(uint32_t uLayer, float fVolume, float fFadeSeconds)
{
    AudioGuard guard;
    AudioLayer* pLayer = FindOrCreateLayer(uLayer, fVolume);
    pLayer->fVolume = fVolume;
    // The new volume is stored, then each instance's own volume is set again with the fade time,
    // which is how a layer change reaches the instances.
    for (uint32_t i = pLayer->instances.Count(); i-- > 0;)
    {
        ISoundInstance* pInstance = pLayer->instances[i];
        pInstance->SetVolume(pInstance->GetVolume(), fFadeSeconds);
    }
}

float Audio::GetLayerVolume(uint32_t uLayer) const
{
    AudioLayer* pLayer = FindLayer(uLayer);
    // An unknown layer reads as 1.0 and, unlike in the setters, is not created.
    return pLayer ? pLayer->fVolume : 1.0f;
}

ISound* Audio::GetSound(const String& sName, bool bCreate)
{
    AudioGuard guard;
    // Search and creation share one lock, so two threads asking for the same name get one sound.
    for (uint32_t i = 0; i < m_sounds.Count(); ++i)
        if (m_sounds[i]->GetName() == sName)
            return m_sounds[i];
    if (!bCreate)
        return nullptr;
    Sound* pSound = new Sound(this, sName);
    m_sounds.Push(pSound);
    return pSound;
}

void Audio::ReleaseInstance(ISoundInstance* pInstance)
{
    if (!pInstance)
        return;
    AudioGuard guard;
    // An instance whose layer is missing gets a fresh layer at volume 1.0 here before it is
    // removed and deleted.
    AudioLayer* pLayer = FindOrCreateLayer(pInstance->GetLayer(), 1.0f);
    pLayer->instances.Remove(pInstance);
    delete pInstance;
}

ISoundInstance* Audio::CreateInstance(ISound* pSound, const Vector3f* pPosition, uint32_t uLayer,
                                      float fFadeIn, bool bLoop, bool bPlay)
{
    if (!pSound)
        return nullptr;
    SoundInstance* pInstance = new SoundInstance(pSound, uLayer);
    pInstance->SetPlaying(true);
    {
        AudioGuard guard;
        AudioLayer* pLayer = FindOrCreateLayer(uLayer, 1.0f);
        pInstance->SetVolume(1.0f, fFadeIn);
        pInstance->SetRepeat(bLoop);
        pLayer->instances.Push(pInstance);
    }
    // An invalid sound gets no source, but the instance is still registered and returned.
    if (pSound->IsValid())
    {
        ALuint uSource = 0;
        alGenSources(1, &uSource);
        if (pPosition)
            alSource3f(uSource, AL_POSITION, pPosition->x, pPosition->y, pPosition->z);
        {
            // Read and bound under the lock: a loader thread giving the sound
            // new data deletes the old buffer once its swap is done.
            AudioGuard guard;
            alSourcei(uSource, AL_BUFFER, ALint(static_cast<Sound*>(pSound)->GetBuffer()));
        }
        alSourcei(uSource, AL_LOOPING, bLoop ? AL_TRUE : AL_FALSE);
        // Gain is left at 0 here, so the source is silent until the instance sets a gain.
        alSourcef(uSource, AL_GAIN, 0.0f);
        if (!pPosition)
            alSourcei(uSource, AL_SOURCE_RELATIVE, AL_TRUE);
        if (bPlay)
            alSourcePlay(uSource);
        pInstance->SetSource(uSource);
    }
    if (pPosition)
    {
        pInstance->Set3D(true);
        pInstance->SetPosition(*pPosition);
    }
    return pInstance;
}

ISoundInstance* Audio::Instance(ISound* pSound, const Vector3f& position, uint32_t uLayer, float fFadeIn,
                                bool bLoop, bool bPlay)
{
    // Passing the address marks the instance as 3D; the overload below passes null for a
    // non-positional one.
    return CreateInstance(pSound, &position, uLayer, fFadeIn, bLoop, bPlay);
}

ISoundInstance* Audio::Instance(ISound* pSound, uint32_t uLayer, float fFadeIn, bool bLoop, bool bPlay)
{
    return CreateInstance(pSound, nullptr, uLayer, fFadeIn, bLoop, bPlay);
}
} // namespace Nx
