// Sounds and their instances on OpenAL, and the sound files: Ogg Vorbis
// streams, plain (".ogg") or wrapped (".oaf": a 24-byte header whose first word
// is the sound signature, then the stream with its first 1000 bytes scrambled
// under that word). The wrapping hides a stream; it does not protect it.
#pragma once

#include "audio/NxISound.h"
#include "basic/NxByteBuffer.h"

#include <atomic>
#include <cstdint>

namespace Nx
{
enum : uint32_t
{
    SOUND_HEADER_BYTES = 24,
    SOUND_SCRAMBLED_BYTES = 1000,
    SOUND_KEY_LENGTH = 32,
    // Decoded samples above this are refused: a small file must not size a huge buffer.
    MAX_SOUND_PCM_BYTES = 128u << 20,
};

// A decoded clip: 16-bit signed little-endian samples, one or two channels
// interleaved. Streams of three or more channels are mixed down to stereo.
struct DecodedSound
{
    ByteBuffer pcm;
    uint32_t uChannels = 0;
    uint32_t uRate = 0;
};

// Decodes a whole Ogg Vorbis stream held in memory. On failure logs the reason
// (as the check's log lines for a rejected or unreadable stream) and leaves
// the output empty.
bool DecodeOggVorbis(const void* pBytes, uint32_t uSize, DecodedSound& out,
                     uint32_t uMaxPcmBytes = MAX_SOUND_PCM_BYTES);

// True when the bytes begin with the sound signature (a wrapped file).
bool IsWrappedSound(const uint8_t* pBytes, uint32_t uSize);
// Unscrambles (or scrambles: the same operation) the stretch of a wrapped file
// in place, as far as the file goes. False when the signature or the
// scrambler's words are not configured. Nothing past uSize is touched.
bool ToggleSoundStretch(uint8_t* pBytes, uint32_t uSize);
// A plain stream as a wrapped file: header (signature, 20 zero bytes), then
// the stream with its stretch scrambled.
bool WrapSoundData(const uint8_t* pBytes, uint32_t uSize, ByteBuffer& out);
// The stream inside a loaded file: a wrapped file is unscrambled in place and
// the stream starts after its header (empty when the file is shorter than
// it); any other file is the stream itself. False when a wrapped file cannot
// be unscrambled.
bool UnwrapSoundFile(uint8_t* pBytes, uint32_t uSize, const uint8_t*& pStream, uint32_t& uStreamSize);

class Sound : public ISound
{
public:
    Sound(IAudio* pAudio, const String& sName);
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    const String& GetName() const override { return m_sName; }
    IAudio* GetAudio() const override { return m_pAudio; }
    bool IsValid() override;
    bool SetSourceData(const void* pBytes, uint32_t uSize) override;
    ISoundInstance* Play(const Vector3f& position, uint32_t uLayer, float fFadeIn, bool bLoop,
                         bool bPlay) override;
    ISoundInstance* Play(uint32_t uLayer, float fFadeIn, bool bLoop, bool bPlay) override;

    // The OpenAL buffer name, 0 when none.
    uint32_t GetBuffer() const;
    // The file the last load read, "" when none was found (tests, logs).
    const String& GetLoadedPath() const { return m_sLoadedPath; }

private:
    bool Load();
    // Decodes the stream and swaps the new buffer in under the audio lock; a
    // load from the file gives way to data already given by SetSourceData.
    bool Decode(const void* pBytes, uint32_t uSize, bool bFromFile);

    String m_sName;
    uint32_t m_uBuffer = 0;
    IAudio* m_pAudio;
    // A loader thread may give the data while the main thread plays the sound.
    // Pending: the file is still to be loaded, by the first IsValid that takes
    // the flag. Given: SetSourceData was called.
    std::atomic<bool> m_bPending{true};
    std::atomic<bool> m_bGiven{false};
    String m_sLoadedPath;
};

class SoundInstance : public ISoundInstance
{
public:
    // The audio object's part: the source it made, and the 3D flag.
    SoundInstance(ISound* pSound, uint32_t uLayer);
    ~SoundInstance() override;
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    ISound* GetSound() const override { return m_pSound; }
    bool Is3D() const override { return m_b3D; }
    bool IsPlaying() const override { return m_bPlaying; }
    bool IsPaused() const override { return m_bPaused; }
    void Update(uint32_t uNow) override;
    void DestroySelf() override;
    void Play() override;
    void Pause(float fFadeSeconds) override;
    void Stop(float fFadeSeconds) override;
    void SetPosition(const Vector3f& position) override;
    void SetVolume(float fVolume, float fFadeSeconds) override;
    void SetRepeat(bool bRepeat) override;
    void SetRange(const Vector2f& range) override { m_range = range; }
    void SetEffect() override {}
    float GetVolume() const override { return m_fVolume; }
    bool GetRepeat() const override { return m_bRepeat; }
    const Vector3f& GetPosition() const override { return m_position; }
    uint32_t GetLayer() const override { return m_uLayer; }
    const Vector2f& GetRange() const override { return m_range; }
    bool GetEffect() const override { return m_bEffect; }

    uint32_t GetSource() const { return m_uSource; }
    void SetSource(uint32_t uSource) { m_uSource = uSource; }
    void Set3D(bool b3D) { m_b3D = b3D; }
    void SetPlaying(bool bPlaying) { m_bPlaying = bPlaying; }
    // The gain of the fade, before attenuation, and its target.
    float GetCurrentGain() const { return m_fCurrentGain; }
    float GetTargetGain() const { return m_fTargetGain; }
    uint32_t GetTimePlayed() const { return m_uTimePlayed; }
    // The distance attenuation toward the listener: 1 for a 2D instance.
    float Attenuation() const;

private:
    enum : uint8_t
    {
        STATE_NONE = 0,
        STATE_PAUSING = 1,
        STATE_STOPPING = 2,
    };
    void FadeTo(float fVolume, float fTarget, float fSeconds);

    Vector3f m_position;
    Vector3f m_previousPosition;
    float m_fFadeStartGain = 0.0f;
    float m_fCurrentGain = 0.0f;
    float m_fTargetGain = 1.0f;
    float m_fVolume = 1.0f;
    bool m_bRepeat = false;
    uint32_t m_uLayer = 0;
    uint32_t m_uSource = 0;
    float m_fFadeSeconds = 0.0f;
    uint32_t m_uFadeStart = 0;
    uint8_t m_uState = STATE_NONE;
    bool m_b3D = false;
    ISound* m_pSound;
    Vector2f m_range{1.0f, 15.0f};
    uint32_t m_uTimePlayed = 0;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    bool m_bEffect = false;
};
} // namespace Nx
