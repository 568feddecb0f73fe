// The engine's own part of image files, from untrusted bytes as they arrive in
// game data: the first byte chooses between decoding the rest as a Radiance
// file and handling it as a wrapped ".opf" file (unwrapped as the loader does,
// then decoded as a Radiance file). A decode either fails leaving no image or
// gives a block of exactly its size; wrapping and unwrapping give the bytes
// back. PNG and JPEG are the shared decoder's, fuzzed by fuzz/imaging.
#include "basic/NxKeys.h"
#include "basic/NxLog.h"
#include "image/NxImage.h"
#include "render/NxTextureFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void CheckDecode(const uint8_t* p, uint32_t n)
{
    Nx::ImageData d;
    bool bOk = Nx::DecodeHDR(p, n, "hdr", d);
    if (!bOk)
    {
        if (d.uFormat != 0 || d.pixels.Size() != 0)
            __builtin_trap(); // a refused image leaves nothing behind
        return;
    }
    if (d.uWidth == 0 || d.uHeight == 0 || d.uWidth > Nx::MAX_IMAGE_SIDE || d.uHeight > Nx::MAX_IMAGE_SIDE)
        __builtin_trap();
    uint64_t uBytes = uint64_t(d.uWidth) * d.uHeight * d.uDepth * Nx::TextureSourceBits(d.uFormat) / 8;
    if (uBytes != d.pixels.Size())
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bReady = []
    {
        Nx::LogOpen(nullptr);
        const uint32_t auRandom[3] = {0x33395289, 0x54C21782, 0x35DB8368};
        const uint32_t auImage[3] = {0x4F50461A, 0x9E3A51C7, 0x2B7D84E3};
        Nx::SetKeyWords(Nx::KEY_RANDOM_WORDS, 3, auRandom);
        Nx::SetKeyWords(Nx::KEY_IMAGE_SIGNATURES, 3, auImage);
        return true;
    }();
    (void)s_bReady;
    if (uSize < 1 || uSize > (1u << 20))
        return 0;
    const uint8_t* p = pData + 1;
    uint32_t n = uint32_t(uSize - 1);
    if ((pData[0] & 1) == 0)
    {
        CheckDecode(p, n);
        return 0;
    }
    // Wrapping then unwrapping gives the data back.
    uint32_t uVariant = uint32_t(pData[0] >> 1) % 3 + 1;
    Nx::ByteBuffer wrapped;
    if (!Nx::WrapImageData(p, n, uVariant, wrapped) ||
        Nx::WrappedVariant(wrapped.Data(), wrapped.Size()) != uVariant)
        __builtin_trap();
    uint32_t uHeader = Nx::WrappedHeaderLength(uVariant);
    if (!Nx::ToggleWrappedStretch(wrapped.Data(), wrapped.Size(), uVariant) ||
        (n && std::memcmp(wrapped.Data() + uHeader, p, n) != 0))
        __builtin_trap();
    // The bytes as a wrapped file of their own, as the loader treats it.
    std::vector<uint8_t> file(p, p + n);
    if (uint32_t uOwn = Nx::WrappedVariant(file.data(), n))
    {
        uint32_t uOwnHeader = Nx::WrappedHeaderLength(uOwn);
        if (Nx::ToggleWrappedStretch(file.data(), n, uOwn))
            CheckDecode(file.data() + uOwnHeader, n - uOwnHeader);
        else if (n >= uOwnHeader)
            __builtin_trap(); // only a file shorter than its header is refused
    }
    return 0;
}
