// Skin images as the patcher meets them: the bytes as a file loaded through a
// texture, and the same bytes behind each format's signature through the PNG,
// JPEG and GIF decoders. A load succeeds exactly when the decoder accepts the
// bytes; an accepted image has frames of its own size within the limits; a
// refused one leaves the texture empty with a reason.
#include "gui/GuiTexture.h"

#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
std::string s_sFile;

void Check(GuiImage* pImage, const std::string& sError)
{
    std::unique_ptr<GuiImage> p(pImage);
    if (!p)
    {
        if (sError.empty())
            std::abort();
        return;
    }
    const int w = p->GetWidth(), h = p->GetHeight();
    if (w < 1 || h < 1 || w > kGuiMaxImageSide || h > kGuiMaxImageSide || p->GetFrameCount() < 1 ||
        (uint64_t)w * h * p->GetFrameCount() > kGuiMaxImagePixels)
        std::abort();
    for (int i = 0; i < p->GetFrameCount(); ++i)
    {
        cairo_surface_t* s = p->GetFrame(i);
        if (!s || cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dvtest::SilenceReports();
    static dvtest::ScratchFolder s_scratch("dv_fuzz_images"); // removed when the run ends
    if (s_scratch.Path().empty())
        std::abort();
    s_sFile = s_scratch / "skin.img";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pcData, size_t nSize)
{
    FILE* pFile = std::fopen(s_sFile.c_str(), "wb");
    if (!pFile || std::fwrite(pcData, 1, nSize, pFile) != nSize || std::fclose(pFile) != 0)
        std::abort();
    GuiTexture texture;
    const bool bLoaded = texture.Load(s_sFile.c_str());
    std::string sError;
    std::unique_ptr<GuiImage> pDirect(GuiDecodeImage(pcData, nSize, sError));
    if (bLoaded != (pDirect != nullptr) || bLoaded != texture.m_bLoaded)
        std::abort();
    if (bLoaded ? (texture.m_nWidth != pDirect->GetWidth() || texture.m_hBuffer.size() != nSize)
                : (texture.m_pImage || texture.m_nWidth || texture.m_nHeight || !texture.m_hBuffer.empty()))
        std::abort();

    static const std::string kSignatures[3] = {std::string("\x89PNG\r\n\x1a\n", 8), "\xFF\xD8\xFF", "GIF89a"};
    GuiImage* (*const decoders[3])(const uint8_t*, size_t, std::string&) = {&GuiDecodePng, &GuiDecodeJpeg,
                                                                            &GuiDecodeGif};
    for (int i = 0; i < 3; ++i)
    {
        const std::string s = kSignatures[i] + std::string(reinterpret_cast<const char*>(pcData), nSize);
        sError.clear();
        Check(decoders[i](reinterpret_cast<const uint8_t*>(s.data()), s.size(), sError), sError);
    }
    return 0;
}
