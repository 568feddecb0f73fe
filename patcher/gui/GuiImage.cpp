/*
 * Holds an image as a list of Cairo surfaces, one per decoded frame, each with its delay, plus the
 * index of the selected frame; the image owns the surfaces and destroys them with itself.
 * GuiDecodeImage decodes a byte buffer, converts each frame's pixels into Cairo's premultiplied
 * layout and returns a new image for the caller to own, or null with rsError set.
 */
#include "gui/GuiImage.h"

#include "imaging/Image.h"

#include <memory>

GuiImage::~GuiImage()
{
    for (cairo_surface_t* p : m_frames)
        cairo_surface_destroy(p);
}

int GuiImage::GetFrameDelay(int nFrame) const
{
    // Frames out of range give a delay of 0.
    return nFrame >= 0 && nFrame < GetFrameCount() ? m_delays[nFrame] : 0;
}

bool GuiImage::SelectFrame(int nFrame)
{
    // A bad index leaves the selection as it was.
    if (nFrame < 0 || nFrame >= GetFrameCount())
        return false;
    m_nSelected = nFrame;
    return true;
}

cairo_surface_t* GuiImage::GetSurface() const
{
    return GetFrame(m_nSelected);
}

cairo_surface_t* GuiImage::GetFrame(int nFrame) const
{
    return nFrame >= 0 && nFrame < GetFrameCount() ? m_frames[nFrame] : nullptr;
}

void GuiImage::AddFrame(cairo_surface_t* pSurface, int nDelay)
{
    m_frames.push_back(pSurface);
    m_delays.push_back(nDelay);
}

namespace
{
// Premultiplied ARGB32 as Cairo keeps it in a native 32-bit word.
inline uint32_t Premultiply(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (a == 255)
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    // Adding 127 rounds to the nearest value: red 200 at alpha 128 gives 25727 / 255 = 100.
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// One pixel of the decoder's layout (grey, grey and alpha, RGB, RGBA).
inline uint32_t Word(const uint8_t* p, int nChannels)
{
    switch (nChannels)
    {
    case 1:
        return Premultiply(p[0], p[0], p[0], 255);
    case 2:
        return Premultiply(p[0], p[0], p[0], p[1]);
    case 3:
        return Premultiply(p[0], p[1], p[2], 255);
    default:
        return Premultiply(p[0], p[1], p[2], p[3]);
    }
}

// A premultiplied surface of one decoded frame, or null.
cairo_surface_t* SurfaceOf(const imaging::Image& image, const imaging::Frame& frame)
{
    cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.nWidth, image.nHeight);
    if (cairo_surface_status(p) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(p);
        return nullptr;
    }
    // Flushing before writing the pixels directly, and marking the surface dirty afterwards, is
    // the order Cairo needs for direct access.
    cairo_surface_flush(p);
    uint8_t* pData = cairo_image_surface_get_data(p);
    const int nStride = cairo_image_surface_get_stride(p);
    // Cairo's stride may be wider than four bytes times the width, so each output row starts at y
    // times the stride, while input rows use the decoder's own row length.
    for (int y = 0; y < image.nHeight; ++y)
    {
        uint32_t* pRow = reinterpret_cast<uint32_t*>(pData + size_t(y) * nStride);
        const uint8_t* pIn = frame.pixels.data() + image.RowBytes() * size_t(y);
        for (int x = 0; x < image.nWidth; ++x, pIn += image.nChannels)
            pRow[x] = Word(pIn, image.nChannels);
    }
    cairo_surface_mark_dirty(p);
    return p;
}
} // namespace

GuiImage* GuiDecodeImage(const uint8_t* pData, size_t nSize, std::string& rsError)
{
    imaging::Image decoded;
    imaging::Notes notes;
    if (!imaging::DecodeImage(pData, nSize, decoded, notes))
    {
        rsError = notes.sError;
        return nullptr;
    }
    std::unique_ptr<GuiImage> pImage(new GuiImage);
    pImage->SetSize(decoded.nWidth, decoded.nHeight);
    for (imaging::Frame& frame : decoded.frames)
    {
        cairo_surface_t* pSurface = SurfaceOf(decoded, frame);
        // Returning here lets the unique_ptr destroy the image and, through its destructor, every
        // surface already added.
        if (!pSurface)
        {
            rsError = "image: no surface";
            return nullptr;
        }
        pImage->AddFrame(pSurface, frame.nDelay);
        std::vector<uint8_t>().swap(frame.pixels); // the surface holds the frame now
    }
    // The caller now owns the image and its surfaces.
    return pImage.release();
}
