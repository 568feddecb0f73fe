// GIF through giflib, record by record: every frame is composited onto the
// logical screen as its control block says, and each composite is kept whole.
#include "imaging/Image.h"
#include "imaging/DecodeSteps.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>

namespace imaging
{
namespace
{
// LZW tops out near 4096 codes per 6 KB, each code at most 4096 pixels long.
constexpr uint64_t kGifPixelsPerByte = 2048;

struct GifSource
{
    const uint8_t* p;
    size_t n;
    size_t pos;
};

int GifRead(GifFileType* pGif, GifByteType* pOut, int n)
{
    GifSource* s = static_cast<GifSource*>(pGif->UserData);
    size_t nTake = n < 0 ? 0 : size_t(n);
    if (nTake > s->n - s->pos)
        nTake = s->n - s->pos;
    std::memcpy(pOut, s->p + s->pos, nTake);
    s->pos += nTake;
    return int(nTake);
}

struct GifCloser
{
    void operator()(GifFileType* p) const
    {
        int nError = 0;
        DGifCloseFile(p, &nError);
    }
};

std::string GifErrorText(int nError)
{
    const char* pc = GifErrorString(nError);
    return std::string("GIF: ") + (pc ? pc : "unknown error");
}

// One decode: the open file, the canvas of the logical screen (RGBA, clear
// where nothing was drawn) and the control block that speaks for the next frame.
class GifReader
{
public:
    GifReader(const uint8_t* pData, size_t nSize, Image& rImage, std::string& rsError)
        : m_src{pData, nSize, 0}, m_image(rImage), m_sError(rsError)
    {
        ForgetControl();
    }

    bool Run()
    {
        if (!Open())
            return false;
        GifRecordType eType = UNDEFINED_RECORD_TYPE;
        do
        {
            if (DGifGetRecordType(m_pGif.get(), &eType) == GIF_ERROR)
                return Fail(GifErrorText(m_pGif->Error));
            if (eType == EXTENSION_RECORD_TYPE && !ReadExtension())
                return false;
            if (eType == IMAGE_DESC_RECORD_TYPE && !ReadFrame())
                return false;
        } while (eType != TERMINATE_RECORD_TYPE);
        if (m_image.frames.empty())
            return Fail("GIF: no frames");
        return true;
    }

private:
    bool Fail(const std::string& sError)
    {
        m_sError = sError;
        return false;
    }

    void ForgetControl()
    {
        m_gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        m_gcb.DelayTime = 0;
        m_gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        m_gcb.UserInputFlag = false;
    }

    // The file and its logical screen, within the limits.
    bool Open()
    {
        int nError = 0;
        m_pGif.reset(DGifOpen(&m_src, &GifRead, &nError));
        if (!m_pGif)
            return Fail(GifErrorText(nError));
        m_nWidth = m_pGif->SWidth;
        m_nHeight = m_pGif->SHeight;
        if (!CheckSize(m_nWidth, m_nHeight, 1, m_src.n, kGifPixelsPerByte, m_sError))
            return Fail("GIF: " + m_sError);
        m_image.eFormat = Format::Gif;
        m_image.nWidth = m_nWidth;
        m_image.nHeight = m_nHeight;
        m_image.nChannels = 4;
        m_canvas.assign(m_image.RowBytes() * size_t(m_nHeight), 0);
        return true;
    }

    // Reads an extension whole; a graphics control block is kept.
    bool ReadExtension()
    {
        int nCode = 0;
        GifByteType* pExt = nullptr;
        if (DGifGetExtension(m_pGif.get(), &nCode, &pExt) == GIF_ERROR)
            return Fail(GifErrorText(m_pGif->Error));
        if (nCode == GRAPHICS_EXT_FUNC_CODE && pExt && pExt[0] >= 4)
            DGifExtensionToGCB(pExt[0], pExt + 1, &m_gcb);
        while (pExt)
            if (DGifGetExtensionNext(m_pGif.get(), &pExt) == GIF_ERROR)
                return Fail(GifErrorText(m_pGif->Error));
        return true;
    }

    bool ReadFrame()
    {
        const ColorMapObject* pMap = nullptr;
        if (!ReadDescriptor(pMap) || !ReadRaster())
            return false;
        const GifImageDesc& d = m_pGif->Image;
        if (m_gcb.DisposalMode == DISPOSE_PREVIOUS)
            m_saved = m_canvas;
        Composite(d, *pMap);
        Frame frame;
        frame.pixels = m_canvas;
        frame.nDelay = m_gcb.DelayTime;
        m_image.frames.push_back(std::move(frame));
        Dispose(d);
        // A control block speaks for the one frame after it.
        ForgetControl();
        return true;
    }

    // The frame's descriptor, within the limits, with a colour table.
    bool ReadDescriptor(const ColorMapObject*& rpMap)
    {
        const uint64_t nFrames = m_image.frames.size();
        if (nFrames >= uint64_t(kMaxGifFrames))
            return Fail("GIF: too many frames");
        if (DGifGetImageDesc(m_pGif.get()) == GIF_ERROR)
            return Fail(GifErrorText(m_pGif->Error));
        const GifImageDesc& d = m_pGif->Image;
        if (!CheckSize(uint64_t(m_nWidth), uint64_t(m_nHeight), nFrames + 1, m_src.n, kGifPixelsPerByte,
                       m_sError) ||
            !CheckSize(d.Width, d.Height, 1, m_src.n, kGifPixelsPerByte, m_sError))
            return Fail("GIF: " + m_sError);
        rpMap = d.ColorMap ? d.ColorMap : m_pGif->SColorMap;
        if (!rpMap || !rpMap->Colors)
            return Fail("GIF: frame without a colour table");
        return true;
    }

    // The frame's colour indices, interlaced rows put in their places.
    bool ReadRaster()
    {
        const GifImageDesc& d = m_pGif->Image;
        m_raster.assign(size_t(d.Width) * size_t(d.Height), 0);
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        const int nPasses = d.Interlace ? 4 : 1;
        for (int nPass = 0; nPass < nPasses; ++nPass)
        {
            const int nStart = d.Interlace ? kStart[nPass] : 0, nStep = d.Interlace ? kStep[nPass] : 1;
            for (int y = nStart; y < d.Height; y += nStep)
                if (DGifGetLine(m_pGif.get(), &m_raster[size_t(y) * d.Width], d.Width) == GIF_ERROR)
                    return Fail(GifErrorText(m_pGif->Error));
        }
        return true;
    }

    // Paints the frame's opaque pixels onto the canvas, clipped to the screen.
    void Composite(const GifImageDesc& d, const ColorMapObject& map)
    {
        for (int y = 0; y < d.Height; ++y)
        {
            const int cy = d.Top + y;
            if (cy < 0 || cy >= m_nHeight)
                continue;
            for (int x = 0; x < d.Width; ++x)
            {
                const int cx = d.Left + x;
                if (cx < 0 || cx >= m_nWidth)
                    continue;
                const int nIndex = m_raster[size_t(y) * d.Width + x];
                if (nIndex == m_gcb.TransparentColor || nIndex >= map.ColorCount)
                    continue;
                const GifColorType& c = map.Colors[nIndex];
                uint8_t* p = &m_canvas[(size_t(cy) * m_nWidth + cx) * 4];
                p[0] = c.Red;
                p[1] = c.Green;
                p[2] = c.Blue;
                p[3] = 255;
            }
        }
    }

    // What the frame leaves for the next: its rectangle cleared, the canvas
    // from before it, or itself.
    void Dispose(const GifImageDesc& d)
    {
        if (m_gcb.DisposalMode == DISPOSE_BACKGROUND)
        {
            for (int y = d.Top; y < d.Top + d.Height && y < m_nHeight; ++y)
                for (int x = d.Left; x < d.Left + d.Width && x < m_nWidth; ++x)
                    if (x >= 0 && y >= 0)
                        std::memset(&m_canvas[(size_t(y) * m_nWidth + x) * 4], 0, 4);
        }
        else if (m_gcb.DisposalMode == DISPOSE_PREVIOUS)
            m_canvas.swap(m_saved);
    }

    GifSource m_src;
    Image& m_image;
    std::string& m_sError;
    std::unique_ptr<GifFileType, GifCloser> m_pGif;
    int m_nWidth = 0, m_nHeight = 0;
    std::vector<uint8_t> m_canvas, m_saved;
    std::vector<GifByteType> m_raster;
    GraphicsControlBlock m_gcb;
};
} // namespace

bool DecodeGif(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes)
{
    rImage.Clear();
    if (Sniff(pData, nSize) != Format::Gif)
    {
        rNotes.sError = "GIF: no signature";
        return false;
    }
    const bool bOk = GifReader(pData, nSize, rImage, rNotes.sError).Run();
    if (!bOk)
        rImage.Clear();
    return bOk;
}
} // namespace imaging
