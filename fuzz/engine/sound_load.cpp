// Sound files from untrusted bytes, as they arrive in game data: the bytes are
// a sound's file ("snd.oaf"), loaded by the sound's first IsValid on OpenAL
// Soft's null backend, wrapped or plain as the file's first word says. A load
// either fails leaving the sound without buffer, or its buffer holds exactly
// what the decoder gives for the unwrapped stream; wrapping the bytes and
// unwrapping them again gives them back.
#include "audio/NxAudio.h"
#include "audio/NxSound.h"
#include "basic/NxKeys.h"
#include "basic/NxLog.h"
#include "testkit/ScratchFolder.h"

#include <AL/al.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Check(bool b)
{
    if (!b)
        std::abort();
}

ALint BufferInfo(uint32_t uBuffer, ALenum eWhat)
{
    ALint i = -1;
    alGetBufferi(uBuffer, eWhat, &i);
    return i;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static dvtest::ScratchFolder s_folder("dv_fuzz_sound"); // removed when the run ends
    static Nx::Audio* s_pAudio = []
    {
        Nx::LogOpen(nullptr);
        const uint32_t auRandom[3] = {0x33395289, 0x54C21782, 0x35DB8368};
        const uint32_t uSignature = 0xE35727DF;
        Nx::SetKeyWords(Nx::KEY_RANDOM_WORDS, 3, auRandom);
        Nx::SetKeyWords(Nx::KEY_SOUND_SIGNATURE, 1, &uSignature);
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        return new Nx::Audio;
    }();
    if (uSize > (1u << 16))
        return 0;
    const std::string sName = s_folder / "snd";
    std::FILE* pFile = std::fopen((sName + ".oaf").c_str(), "wb");
    Check(pFile && (uSize == 0 || std::fwrite(pData, 1, uSize, pFile) == uSize) && std::fclose(pFile) == 0);

    Nx::Sound* pSound = static_cast<Nx::Sound*>(s_pAudio->GetSound(sName.c_str(), true));
    bool bValid = pSound->IsValid();

    // What the load should have given: the same file unwrapped and decoded.
    std::vector<uint8_t> file(pData, pData + uSize);
    const uint8_t* pStream = nullptr;
    uint32_t uStream = 0;
    Check(Nx::UnwrapSoundFile(file.data(), uint32_t(uSize), pStream, uStream));
    Check(pStream >= file.data() && pStream + uStream == file.data() + uSize);
    Nx::DecodedSound decoded;
    bool bDecoded = Nx::DecodeOggVorbis(pStream, uStream, decoded);
    Check(bValid == bDecoded);
    if (bValid)
    {
        Check(decoded.uChannels == 1 || decoded.uChannels == 2);
        Check(decoded.pcm.Size() % (decoded.uChannels * 2) == 0);
        Check(decoded.pcm.Size() <= Nx::MAX_SOUND_PCM_BYTES);
        Check(BufferInfo(pSound->GetBuffer(), AL_CHANNELS) == ALint(decoded.uChannels));
        Check(BufferInfo(pSound->GetBuffer(), AL_SIZE) == ALint(decoded.pcm.Size()));
        Check(BufferInfo(pSound->GetBuffer(), AL_FREQUENCY) == ALint(decoded.uRate));
    }
    else
        Check(pSound->GetBuffer() == 0 && decoded.pcm.Size() == 0);
    // A second look does not read the file again: a refused sound stays refused.
    Check(pSound->IsValid() == bValid);
    s_pAudio->Release(pSound);
    Check(s_pAudio->SoundCount() == 0);

    // Wrapping and unwrapping give the bytes back.
    Nx::ByteBuffer wrapped;
    Check(Nx::WrapSoundData(pData, uint32_t(uSize), wrapped));
    Check(Nx::IsWrappedSound(wrapped.Data(), wrapped.Size()));
    Check(Nx::UnwrapSoundFile(wrapped.Data(), wrapped.Size(), pStream, uStream));
    Check(uStream == uSize && (uSize == 0 || std::memcmp(pStream, pData, uSize) == 0));
    return 0;
}
