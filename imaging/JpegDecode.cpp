// JPEG through libjpeg. The steps that libjpeg may leave by longjmp hold no
// C++ objects; each sets its own jump point.
#include "imaging/Image.h"
#include "imaging/DecodeSteps.h"

#include <cstdio> // before jpeglib.h, which uses FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace imaging
{
namespace
{
// The error manager that libjpeg reaches through info.err. mgr comes first, so the callbacks can
// cast the common err pointer back to the whole struct. bCorrupt records any warning, and acError
// holds the reason for a refusal.
struct JpegError
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool bCorrupt;
    char acError[JMSG_LENGTH_MAX + 8];
};

// Replaces libjpeg's exit on a fatal error: it formats the message with the prefix, then jumps to
// the step that set the jump point last, so control never goes back into libjpeg.
void JpegExit(j_common_ptr pInfo)
{
    JpegError* e = reinterpret_cast<JpegError*>(pInfo->err);
    char ac[JMSG_LENGTH_MAX];
    e->mgr.format_message(pInfo, ac);
    std::snprintf(e->acError, sizeof(e->acError), "JPEG: %s", ac);
    std::longjmp(e->jump, 1);
}

void JpegMessage(j_common_ptr pInfo, int nLevel)
{
    // Warnings mean damaged data, which libjpeg would otherwise paint over in grey.
    if (nLevel < 0)
        reinterpret_cast<JpegError*>(pInfo->err)->bCorrupt = true;
}

bool JpegReadHeader(jpeg_decompress_struct* pInfo, JpegError* pErr, const uint8_t* pData, size_t nSize)
{
    // setjmp returns nonzero when JpegExit jumps here, and the step then fails with its reason
    // already in acError.
    if (setjmp(pErr->jump))
        return false;
    jpeg_create_decompress(pInfo);
    // Markers and tables take what they need; cap libjpeg's own pools.
    pInfo->mem->max_memory_to_use = 256l << 20;
    jpeg_mem_src(pInfo, pData, (unsigned long)nSize);
    jpeg_read_header(pInfo, TRUE);
    return true;
}

// Decodes grey files as grey and every other layout as RGB, rows top first
// (bottom first when bBottomUp).
bool JpegReadRows(jpeg_decompress_struct* pInfo, JpegError* pErr, uint8_t* pOut, size_t nRowBytes,
                  int nChannels, bool bBottomUp)
{
    if (setjmp(pErr->jump))
        return false;
    // Grey files stay grey, and any other accepted space is converted to RGB; CMYK and YCCK were
    // already refused by JpegAccept.
    pInfo->out_color_space = nChannels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(pInfo);
    // The output has to match the block that the caller placed. For example, a 100-pixel-wide RGB
    // image needs output_width * 3 = 300 to equal nRowBytes, or the rows would overrun the block.
    if (pInfo->output_components != nChannels ||
        size_t(pInfo->output_width) * size_t(nChannels) != nRowBytes ||
        pInfo->output_height != pInfo->image_height)
    {
        std::snprintf(pErr->acError, sizeof(pErr->acError), "JPEG: unexpected output layout");
        return false;
    }
    // Stops at the first warning, which JpegMessage may raise inside jpeg_read_scanlines, so no
    // more damaged rows are written.
    while (pInfo->output_scanline < pInfo->output_height && !pErr->bCorrupt)
    {
        // When bottom-up, scanline 0 goes to the last row: with a height of 4, scanline 0 lands in
        // row 3 and scanline 3 in row 0.
        const size_t y = bBottomUp ? size_t(pInfo->output_height) - 1 - pInfo->output_scanline
                                   : size_t(pInfo->output_scanline);
        JSAMPROW row = pOut + y * nRowBytes;
        if (jpeg_read_scanlines(pInfo, &row, 1) != 1)
            pErr->bCorrupt = true;
    }
    if (pErr->bCorrupt)
    {
        std::snprintf(pErr->acError, sizeof(pErr->acError), "JPEG: damaged data");
        return false;
    }
    jpeg_finish_decompress(pInfo);
    // jpeg_finish_decompress may still warn, which is why the flag is read again after it.
    return !pErr->bCorrupt;
}

// The checks between the header and the pixels; false with the reason.
bool JpegAccept(const jpeg_decompress_struct& info, size_t nSize, std::string& rsError)
{
    // A minimal 4:2:0 block row costs about a byte per 256 pixels.
    if (!CheckSize(info.image_width, info.image_height, 1, nSize, 1024, rsError))
    {
        rsError = "JPEG: " + rsError;
        return false;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
    {
        rsError = "JPEG: CMYK images are not supported";
        return false;
    }
    return true;
}
} // namespace

bool DecodeJpegInto(const uint8_t* pData, size_t nSize, const RowTarget& target, Image& rImage, Notes& rNotes,
                    JpegStart eStart)
{
    rImage.Clear();
    if (Sniff(pData, nSize) != Format::Jpeg)
    {
        rNotes.sError = "JPEG: no start of image";
        return false;
    }
    // pData[3] is the marker byte after FF D8 FF, so App0 requires FF D8 FF E0.
    if (eStart == JpegStart::App0 && (nSize < 4 || pData[3] != 0xE0))
    {
        rNotes.sError = "JPEG: no APP0 segment after the start of image";
        return false;
    }
    jpeg_decompress_struct info;
    JpegError err;
    // Zeroing first leaves acError empty and bCorrupt false, so the fallback reason at the end
    // applies when no step wrote a message.
    std::memset(&info, 0, sizeof(info));
    std::memset(&err, 0, sizeof(err));
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &JpegExit;
    err.mgr.emit_message = &JpegMessage;
    if (!JpegReadHeader(&info, &err, pData, nSize))
    {
        jpeg_destroy_decompress(&info);
        rNotes.sError = err.acError;
        return false;
    }
    if (!JpegAccept(info, nSize, rNotes.sError))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    rImage.eFormat = Format::Jpeg;
    rImage.nWidth = int(info.image_width);
    rImage.nHeight = int(info.image_height);
    // Matches the out_color_space choice in JpegReadRows: grey gives one channel, anything else
    // three.
    rImage.nChannels = info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
    // place may allocate or refuse; when it returns null, the rows are never decoded and the
    // no-memory reason is kept.
    uint8_t* pPixels = target.place(rImage);
    if (!pPixels)
        std::snprintf(err.acError, sizeof(err.acError), "JPEG: no memory for the pixels");
    const bool bOk =
        pPixels && JpegReadRows(&info, &err, pPixels, rImage.RowBytes(), rImage.nChannels, target.bBottomUp);
    // Destroyed on both outcomes once the header step has succeeded, including after a jump out of
    // JpegReadRows.
    jpeg_destroy_decompress(&info);
    if (!bOk)
    {
        rNotes.sError = err.acError[0] ? err.acError : "JPEG: damaged data";
        rImage.Clear();
    }
    return bOk;
}
bool DecodeJpeg(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes, JpegStart eStart)
{
    // Captures eStart so the start-of-image rule still applies through DecodeToFrame's fixed
    // five-argument form.
    return DecodeToFrame([eStart](const uint8_t* p, size_t n, const RowTarget& target, Image& rHeader,
                                  Notes& rN) { return DecodeJpegInto(p, n, target, rHeader, rN, eStart); },
                         pData, nSize, rImage, rNotes);
}
} // namespace imaging
