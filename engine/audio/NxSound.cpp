/*
 * Loads, decodes and plays sounds on OpenAL. A Sound finds its file by name, plain or wrapped,
 * unwraps it, and decodes the whole Ogg Vorbis stream from memory through callbacks into 16-bit
 * PCM of one or two channels. It then swaps the result into its buffer under the audio lock;
 * SetSourceData feeds the same decoder from bytes the caller holds. A SoundInstance keeps a gain
 * that fades linearly toward a target set by FadeTo. Its per-frame Update advances the fade,
 * finishes a pending pause or stop once the gain reaches zero, and writes gain times distance
 * attenuation, plus position and velocity for 3D, to its source.
 */
#include "audio/NxSound.h"

#include "audio/NxAudio.h"
#include "basic/NxKeys.h"
#include "basic/NxPlatform.h"
#include "basic/NxRandom.h"

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Nx
{
namespace
{
const char* const SOUND_SOURCE_FILE = ".\\Source\\Sound";
const uint32_t PIECE_BYTES = 4096;

// ---- The decoder's view of a stream in memory.
struct MemorySource
{
    // pData becomes null after CloseMemory; uPosition never passes uSize, since reads stop at the
    // end and seeks are clamped.
    const uint8_t* pData;
    uint64_t uSize;
    uint64_t uPosition;
};

// Copies from the current position and advances it; returns 0 at the end of the stream or after
// CloseMemory, which the decoder takes as end of file.
size_t ReadMemory(void* pOut, size_t uElement, size_t uCount, void* pSource)
{
    MemorySource& m = *static_cast<MemorySource*>(pSource);
    if (!m.pData || uElement == 0)
        return 0;
    uint64_t uWanted = uint64_t(uElement) * uCount;
    // Clamped to what is left: with 10 bytes left and 4096 wanted, 10 are copied; at the end,
    // none.
    uint64_t n = std::min<uint64_t>(uWanted, m.uSize - m.uPosition);
    if (n)
        std::memcpy(pOut, m.pData + m.uPosition, size_t(n));
    m.uPosition += n;
    return size_t(n);
}

int SeekMemory(void* pSource, ogg_int64_t iOffset, int iOrigin)
{
    MemorySource& m = *static_cast<MemorySource*>(pSource);
    // Offsets are taken whole and clamped, so no offset reaches outside the stream.
    int64_t iBase = iOrigin == SEEK_CUR ? int64_t(m.uPosition) : iOrigin == SEEK_END ? int64_t(m.uSize) : 0;
    int64_t iSize = int64_t(m.uSize);
    int64_t iTarget;
    // Comparing against iSize - iBase instead of computing iBase + iOffset first keeps a huge
    // offset from overflowing; e.g. size 100, SEEK_CUR at 40: offset 80 lands at 100, offset -50
    // at 0.
    if (iOffset > iSize - iBase)
        iTarget = iSize;
    else if (iOffset < -iBase)
        iTarget = 0;
    else
        iTarget = iBase + iOffset;
    m.uPosition = uint64_t(iTarget);
    return 0;
}

int CloseMemory(void* pSource)
{
    MemorySource& m = *static_cast<MemorySource*>(pSource);
    // Reached from ov_clear; any later read returns 0.
    m = MemorySource{nullptr, 0, 0};
    return 0;
}

long TellMemory(void* pSource)
{
    return long(static_cast<MemorySource*>(pSource)->uPosition);
}

// ---- Channel layouts. Vorbis orders 3 to 8 channels as below; each channel
// goes to the left and right outputs with these weights (centre and LFE-free
// surround at -3 dB, the LFE dropped).
struct ChannelWeights
{
    float fLeft, fRight;
};
const float H = 0.70710678f;
const ChannelWeights WEIGHTS_3[] = {{1, 0}, {H, H}, {0, 1}};
const ChannelWeights WEIGHTS_4[] = {{1, 0}, {0, 1}, {H, 0}, {0, H}};
const ChannelWeights WEIGHTS_5[] = {{1, 0}, {H, H}, {0, 1}, {H, 0}, {0, H}};
const ChannelWeights WEIGHTS_6[] = {{1, 0}, {H, H}, {0, 1}, {H, 0}, {0, H}, {0, 0}};
const ChannelWeights WEIGHTS_7[] = {{1, 0}, {H, H}, {0, 1}, {H, 0}, {0, H}, {0.5f, 0.5f}, {0, 0}};
const ChannelWeights WEIGHTS_8[] = {{1, 0}, {H, H}, {0, 1}, {H, 0}, {0, H}, {H, 0}, {0, H}, {0, 0}};

// c must be below uChannels; two channels and counts above eight take the default.
ChannelWeights WeightOf(uint32_t uChannels, uint32_t c)
{
    switch (uChannels)
    {
    case 3:
        return WEIGHTS_3[c];
    case 4:
        return WEIGHTS_4[c];
    case 5:
        return WEIGHTS_5[c];
    case 6:
        return WEIGHTS_6[c];
    case 7:
        return WEIGHTS_7[c];
    case 8:
        return WEIGHTS_8[c];
    default:
        // Layouts the format leaves to the application: even channels left, odd right.
        return (c & 1) ? ChannelWeights{0, 1} : ChannelWeights{1, 0};
    }
}

int16_t ClampSample(float f)
{
    // Rounds to nearest, then saturates: 40000.4 gives 32767, -33000 gives -32768.
    long l = std::lround(f);
    return int16_t(std::max(-32768L, std::min(32767L, l)));
}

int16_t ReadSample(const uint8_t* p)
{
    // Little-endian: bytes 0x34, 0x12 give 0x1234; 0xFF, 0xFF give -1.
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

void WriteSample(uint8_t* p, int16_t s)
{
    p[0] = uint8_t(uint16_t(s) & 0xFF);
    p[1] = uint8_t(uint16_t(s) >> 8);
}

// Appends whole frames of uIn channels as uOut (1 or 2) channels.
void AppendFrames(ByteBuffer& pcm, const uint8_t* p, uint32_t uFrames, uint32_t uIn, uint32_t uOut)
{
    // p is read after this Append, so the decoder hands in a copy rather than bytes inside pcm.
    uint8_t* pOut = pcm.Append(uFrames * uOut * 2);
    // Same layout in and out: a straight copy.
    if (uIn == uOut)
    {
        std::memcpy(pOut, p, uFrames * uOut * 2);
        return;
    }
    for (uint32_t f = 0; f < uFrames; ++f, p += uIn * 2)
    {
        float fLeft = 0, fRight = 0;
        // Mono is duplicated to both sides before any folding.
        if (uIn == 1)
            fLeft = fRight = ReadSample(p);
        else
        {
            // E.g. six channels: left = s0 + H*s1 + H*s3, right = s2 + H*s1 + H*s4, and s5 weighs
            // nothing.
            for (uint32_t c = 0; c < uIn; ++c)
            {
                ChannelWeights w = WeightOf(uIn, c);
                float s = ReadSample(p + c * 2);
                fLeft += w.fLeft * s;
                fRight += w.fRight * s;
            }
        }
        // Mono output averages the two sides, so a stereo frame becomes (L + R) / 2.
        if (uOut == 1)
            WriteSample(pOut + f * 2, ClampSample((fLeft + fRight) * 0.5f));
        else
        {
            WriteSample(pOut + f * 4, ClampSample(fLeft));
            WriteSample(pOut + f * 4 + 2, ClampSample(fRight));
        }
    }
}

// Tries the name as given, then with .oaf and .ogg added to it and to its extension-stripped base,
// stopping at the first that loads; sPath is set only on success.
bool LoadFirstFound(const String& sName, ByteBuffer& file, String& sPath)
{
    String sBase = RemoveExtension(sName);
    const String candidates[] = {sName, String(sName, ".oaf"), String(sBase, ".oaf"), String(sName, ".ogg"),
                                 String(sBase, ".ogg")};
    for (const String& s : candidates)
    {
        if (LoadFileToBuffer(file, s.c_str()))
        {
            sPath = s;
            return true;
        }
    }
    return false;
}
} // namespace

bool DecodeOggVorbis(const void* pBytes, uint32_t uSize, DecodedSound& out, uint32_t uMaxPcmBytes)
{
    // Cleared first, so an early return leaves the output empty.
    out.pcm.Free();
    out.uChannels = 0;
    out.uRate = 0;
    // A null pointer gets size 0, so nothing is read through it.
    MemorySource source{static_cast<const uint8_t*>(pBytes), pBytes ? uSize : 0u, 0};
    ov_callbacks callbacks{ReadMemory, SeekMemory, CloseMemory, TellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) < 0)
    {
        LogAudioFailure("ov_open_callbacks call failed", SOUND_SOURCE_FILE, 158);
        return false;
    }
    vorbis_info* pInfo = ov_info(&file, -1);
    bool bOk = pInfo && pInfo->channels > 0 && pInfo->rate > 0;
    if (bOk)
    {
        // Mono stays mono and any other count becomes stereo; every later link is converted to
        // this count.
        out.uChannels = pInfo->channels == 1 ? 1 : 2;
        // Capped so the ALsizei cast at alBufferData stays positive.
        out.uRate = uint32_t(std::min<long>(pInfo->rate, 0x7FFFFFFF));
    }
    // The whole length up front when the stream tells it: one buffer, no
    // copies as it grows (a piece of room more, for the last read).
    if (bOk)
    {
        const ogg_int64_t iSamples = ov_pcm_total(&file, -1);
        if (iSamples > 0)
        {
            // The total is per channel: one minute at 44100 Hz in stereo is 2646000 * 2 * 2 =
            // 10584000 bytes.
            const uint64_t uBytes = uint64_t(iSamples) * out.uChannels * 2;
            // Capped at the limit, so a header claiming a huge length cannot size a huge buffer;
            // reads past the limit are refused below.
            out.pcm.Grow(uint32_t(std::min<uint64_t>(uBytes, uMaxPcmBytes)) + PIECE_BYTES);
            out.pcm.Grow(0);
        }
    }
    // Holds one read that needs converting, because AppendFrames writes into the same buffer the
    // read landed in.
    char acPiece[PIECE_BYTES];
    while (bOk)
    {
        // Streams of one or two channels are read straight into the buffer.
        uint32_t uBefore = out.pcm.Size();
        int iLink = 0;
        // ov_read's 0, 2, 1 ask for little-endian, 16-bit, signed samples. The buffer grows by one
        // piece for room and shrinks back, so only decoded bytes count.
        long lRead = ov_read(&file, reinterpret_cast<char*>(out.pcm.Grow(uBefore + PIECE_BYTES) + uBefore),
                             PIECE_BYTES, 0, 2, 1, &iLink);
        out.pcm.Grow(uBefore);
        // 0 is the end of the stream.
        if (lRead == 0)
            break;
        if (lRead < 0)
        {
            LogAudioFailure("ov_read returned an error code", SOUND_SOURCE_FILE, 180);
            bOk = false;
            break;
        }
        // A chained stream may change its channel count from one link to the next.
        vorbis_info* pLink = ov_info(&file, iLink);
        uint32_t uIn = pLink && pLink->channels > 0 ? uint32_t(pLink->channels) : out.uChannels;
        // Whole frames only: 4096 bytes of six channels are 341 frames.
        uint32_t uFrames = uint32_t(lRead) / (uIn * 2);
        // Counted in output bytes and in 64 bits, so the sum cannot wrap; a stream that decodes
        // past the cap is rejected whole, not truncated.
        if (uint64_t(uBefore) + uint64_t(uFrames) * out.uChannels * 2 > uMaxPcmBytes)
        {
            LogPrintf("[WARNING] sound stream decodes to more than %u bytes: refused", uMaxPcmBytes);
            bOk = false;
            break;
        }
        // Already in the output layout: the bytes stay where they were read.
        if (uIn == out.uChannels)
        {
            out.pcm.Grow(uBefore + uFrames * uIn * 2);
            continue;
        }
        // Copied out before AppendFrames grows the buffer and writes over the place the read
        // landed.
        std::memcpy(acPiece, out.pcm.Data() + uBefore, size_t(lRead));
        AppendFrames(out.pcm, reinterpret_cast<const uint8_t*>(acPiece), uFrames, uIn, out.uChannels);
    }
    // Closes through CloseMemory; source lives in this frame, so the decoder must be cleared
    // before returning.
    ov_clear(&file);
    if (!bOk)
    {
        out.pcm.Free();
        out.uChannels = 0;
        out.uRate = 0;
    }
    return bOk;
}

bool IsWrappedSound(const uint8_t* pBytes, uint32_t uSize)
{
    uint32_t uSignature = 0;
    // With no signature configured, no file counts as wrapped.
    if (!pBytes || uSize < 4 || !GetSoundSignature(uSignature))
        return false;
    // The first four bytes as a little-endian word.
    uint32_t uWord = uint32_t(pBytes[0]) | uint32_t(pBytes[1]) << 8 | uint32_t(pBytes[2]) << 16 |
                     uint32_t(pBytes[3]) << 24;
    return uWord == uSignature;
}

bool ToggleSoundStretch(uint8_t* pBytes, uint32_t uSize)
{
    uint32_t uSignature = 0;
    if (!GetSoundSignature(uSignature))
        return false;
    // Nothing past the header means nothing to toggle, and that counts as success.
    if (!pBytes || uSize <= SOUND_HEADER_BYTES)
        return true;
    // A 524-byte file toggles 500 bytes; a 5000-byte file toggles the first 1000 after the header.
    uint32_t uLength = std::min<uint32_t>(SOUND_SCRAMBLED_BYTES, uSize - SOUND_HEADER_BYTES);
    return ScrambleBuffer(pBytes + SOUND_HEADER_BYTES, uLength, uSignature, SOUND_KEY_LENGTH);
}

bool WrapSoundData(const uint8_t* pBytes, uint32_t uSize, ByteBuffer& out)
{
    uint32_t uSignature = 0;
    // Comparing with the limit minus the header keeps uSize + header from overflowing.
    if (!GetSoundSignature(uSignature) || uSize > MAX_BUFFER_FILE_BYTES - SOUND_HEADER_BYTES)
        return false;
    // Built aside, so out is untouched on failure.
    ByteBuffer wrapped;
    wrapped.WriteU32(uSignature);
    std::memset(wrapped.Append(SOUND_HEADER_BYTES - 4), 0, SOUND_HEADER_BYTES - 4);
    if (uSize)
        wrapped.WriteBytes(pBytes, uSize);
    if (!ToggleSoundStretch(wrapped.Data(), wrapped.Size()))
        return false;
    out = std::move(wrapped);
    return true;
}

bool UnwrapSoundFile(uint8_t* pBytes, uint32_t uSize, const uint8_t*& pStream, uint32_t& uStreamSize)
{
    pStream = pBytes;
    uStreamSize = pBytes ? uSize : 0;
    // A plain file passes through untouched as the stream itself.
    if (!IsWrappedSound(pBytes, uSize))
        return true;
    if (!ToggleSoundStretch(pBytes, uSize))
        return false;
    // A wrapped file shorter than the header gives an empty stream: 10 bytes give a 10-byte header
    // and size 0.
    uint32_t uHeader = std::min<uint32_t>(SOUND_HEADER_BYTES, uSize);
    pStream = pBytes + uHeader;
    uStreamSize = uSize - uHeader;
    return true;
}

// ---- Sound.

Sound::Sound(IAudio* pAudio, const String& sName) : m_sName(sName), m_pAudio(pAudio) {}

Sound::~Sound()
{
    if (m_uBuffer)
    {
        ALuint uBuffer = m_uBuffer;
        alDeleteBuffers(1, &uBuffer);
    }
}

uint32_t Sound::GetBuffer() const
{
    // The acquire pairs with the release store in Decode.
    return __atomic_load_n(&m_uBuffer, __ATOMIC_ACQUIRE);
}

bool Sound::IsValid()
{
    // exchange lets only one caller take the pending load. A failed load has cleared the flag as
    // well, so the file is not tried again.
    if (GetBuffer() == 0 && m_bPending.exchange(false))
        Load();
    return GetBuffer() != 0;
}

bool Sound::Load()
{
    ByteBuffer file;
    if (!LoadFirstFound(m_sName, file, m_sLoadedPath))
    {
        // Cleared because LoadFirstFound leaves sPath as it was on failure.
        m_sLoadedPath = "";
        return false;
    }
    const uint8_t* pStream = nullptr;
    uint32_t uStreamSize = 0;
    if (!UnwrapSoundFile(file.Data(), file.Size(), pStream, uStreamSize))
    {
        LogPrintf("[WARNING] %s: the sound signature or the scrambler's words are not configured",
                  m_sLoadedPath.c_str());
        return false;
    }
    // From a file: the swap gives way to data that SetSourceData gave meanwhile.
    return Decode(pStream, uStreamSize, true);
}

bool Sound::SetSourceData(const void* pBytes, uint32_t uSize)
{
    // Cleared before decoding, so no later IsValid starts a file load; m_bGiven makes a file load
    // already running give way.
    m_bPending = false;
    m_bGiven = true;
    return Decode(pBytes, uSize, false);
}

bool Sound::Decode(const void* pBytes, uint32_t uSize, bool bFromFile)
{
    // Decoding a long track takes a while: it runs outside the audio lock so
    // that the main thread's frames go on; only the buffer swap is locked.
    DecodedSound decoded;
    bool bOk = DecodeOggVorbis(pBytes, uSize, decoded);
    ALuint uNew = 0;
    if (bOk)
    {
        alGenBuffers(1, &uNew);
        // Without a context no buffer is made: the sound stays silent.
        if (uNew)
            alBufferData(uNew, decoded.uChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                         decoded.pcm.Data(), ALsizei(decoded.pcm.Size()), ALsizei(decoded.uRate));
        bOk = uNew != 0;
    }
    AudioLock();
    // The file read on a first play must not replace data a loader thread
    // gave meanwhile: that data is the newer.
    const bool bSwap = !(bFromFile && m_bGiven);
    // When not swapping, uOld is the new buffer, so that is what gets deleted and the given data
    // stays.
    ALuint uOld = bSwap ? m_uBuffer : uNew;
    if (bSwap)
        __atomic_store_n(&m_uBuffer, uint32_t(uNew), __ATOMIC_RELEASE);
    AudioUnlock();
    // Deleted after unlocking, outside the lock.
    if (uOld)
        alDeleteBuffers(1, &uOld);
    // A load that gave way reports whether the given data produced a buffer.
    return bSwap ? bOk : GetBuffer() != 0;
}

ISoundInstance* Sound::Play(const Vector3f& position, uint32_t uLayer, float fFadeIn, bool bLoop, bool bPlay)
{
    // No audio object means no instance.
    return m_pAudio ? m_pAudio->Instance(this, position, uLayer, fFadeIn, bLoop, bPlay) : nullptr;
}

ISoundInstance* Sound::Play(uint32_t uLayer, float fFadeIn, bool bLoop, bool bPlay)
{
    return m_pAudio ? m_pAudio->Instance(this, uLayer, fFadeIn, bLoop, bPlay) : nullptr;
}

// ---- SoundInstance.

SoundInstance::SoundInstance(ISound* pSound, uint32_t uLayer) : m_uLayer(uLayer), m_pSound(pSound) {}

SoundInstance::~SoundInstance()
{
    if (m_uSource)
    {
        ALuint uSource = m_uSource;
        alDeleteSources(1, &uSource);
    }
}

// ReleaseInstance may delete this object, so nothing follows the call.
void SoundInstance::DestroySelf()
{
    IAudio* pAudio = m_pSound ? m_pSound->GetAudio() : nullptr;
    if (pAudio)
        pAudio->ReleaseInstance(this);
}

void SoundInstance::Play()
{
    if (m_uSource)
    {
        // Starts at zero gain. SetVolume with no fade then sets the target, and the next Update
        // jumps to it.
        alSourcef(m_uSource, AL_GAIN, 0.0f);
        alSourcePlay(m_uSource);
        SetVolume(m_fVolume, 0.0f);
    }
    m_bPlaying = true;
    m_bPaused = false;
}

void SoundInstance::Pause(float fFadeSeconds)
{
    // Ignored when not playing or already fading to zero, so a repeated Pause or Stop does not
    // restart the fade.
    if (!m_bPlaying || !(m_fTargetGain > 0.0f))
        return;
    m_uState = STATE_PAUSING;
    // Unlike Stop, keeps m_fVolume, so a later Play fades back to the volume set before.
    FadeTo(m_fVolume, 0.0f, fFadeSeconds);
}

void SoundInstance::Stop(float fFadeSeconds)
{
    if (!m_bPlaying || !(m_fTargetGain > 0.0f))
        return;
    m_uState = STATE_STOPPING;
    // The target becomes 0 whatever the layer volume; Update stops the source once the fade
    // reaches it.
    SetVolume(0.0f, fFadeSeconds);
}

void SoundInstance::SetPosition(const Vector3f& position)
{
    // The previous position feeds the velocity in Update.
    m_previousPosition = m_position;
    m_position = position;
}

void SoundInstance::SetVolume(float fVolume, float fFadeSeconds)
{
    IAudio* pAudio = m_pSound ? m_pSound->GetAudio() : nullptr;
    float fLayer = pAudio ? pAudio->GetLayerVolume(m_uLayer) : 1.0f;
    // Volume 0.5 on a layer at 0.8 fades toward 0.4, while m_fVolume keeps 0.5.
    FadeTo(fVolume, fLayer * fVolume, fFadeSeconds);
}

void SoundInstance::SetRepeat(bool bRepeat)
{
    m_bRepeat = bRepeat;
    if (m_uSource)
        alSourcei(m_uSource, AL_LOOPING, bRepeat ? AL_TRUE : AL_FALSE);
}

void SoundInstance::FadeTo(float fVolume, float fTarget, float fSeconds)
{
    // Starts from the current gain, so a fade begun mid-fade continues without a jump.
    m_fFadeStartGain = m_fCurrentGain;
    m_fTargetGain = fTarget;
    m_fVolume = fVolume;
    m_uFadeStart = GetCurTime();
    m_fFadeSeconds = fSeconds;
}

float SoundInstance::Attenuation() const
{
    if (!m_b3D)
        return 1.0f;
    IAudio* pAudio = m_pSound ? m_pSound->GetAudio() : nullptr;
    Vector3f listener = pAudio ? pAudio->GetListenerPosition() : Vector3f();
    float d = m_position.GetDistanceTo(listener);
    // Quadratic fall-off over the span: range {1, 15} spans 14, so at distance 7 t is 0.5 and the
    // result is 0.25; at 14 or more it is 0.
    float fSpan = m_range.y - m_range.x;
    // A range without span (or inverted) has no fall-off region: silent beyond the point itself.
    float t = fSpan > 0.0f ? d / fSpan : (d > 0.0f ? 1.0f : 0.0f);
    t = std::min(t, 1.0f);
    return (1.0f - t) * (1.0f - t);
}

void SoundInstance::Update(uint32_t uNow)
{
    // Counted in frame time, even for an instance without a source.
    if (m_bPlaying)
        m_uTimePlayed += GetFrameMs();
    float a = Attenuation();
    if (!m_uSource || !m_bPlaying)
        return;
    if (m_fCurrentGain != m_fTargetGain)
    {
        // Unsigned subtraction keeps the elapsed time right across the clock's wrap. Fading from 0
        // to 0.8 over 2 s, 500 ms in gives p 0.25 and gain 0.2.
        float p = m_fFadeSeconds <= 0.0f ? 1.0f : float(uNow - m_uFadeStart) * 0.001f / m_fFadeSeconds;
        if (p >= 1.0f)
        {
            m_fCurrentGain = m_fTargetGain;
            // Near zero counts as silent; only then does a pending pause or stop act on the
            // source.
            if (m_fCurrentGain < 0.0001f)
            {
                if (m_uState == STATE_STOPPING)
                {
                    alSourceStop(m_uSource);
                    m_bPlaying = false;
                    m_bPaused = false;
                    m_uTimePlayed = 0;
                }
                else if (m_uState == STATE_PAUSING)
                {
                    alSourcePause(m_uSource);
                    m_bPlaying = false;
                    m_bPaused = true;
                }
            }
        }
        else
            m_fCurrentGain = (1.0f - p) * m_fFadeStartGain + p * m_fTargetGain;
    }
    if (m_b3D)
    {
        alSource3f(m_uSource, AL_POSITION, m_position.x, m_position.y, m_position.z);
        Vector3f velocity = (m_position - m_previousPosition) * GetFrameSeconds();
        alSource3f(m_uSource, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
    }
    // Fade gain times attenuation; the layer volume is already in the fade's target.
    alSourcef(m_uSource, AL_GAIN, m_fCurrentGain * a);
}
} // namespace Nx
