// Test tones as Ogg Vorbis streams, made with libvorbisenc, so that no sound
// file is kept in the tree. Header-only: only the programs that include it
// link libvorbisenc.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dvtest
{
struct ToneSettings
{
    int iChannels = 1;
    long lRate = 44100;
    double dSeconds = 0.2;
    double dFrequency = 440.0;
    double dAmplitude = 0.5; // of full scale
    float fQuality = 0.4f;
    // Channel c sounds at dAmplitude * (1 - c * dChannelStep): channels tell apart.
    double dChannelStep = 0.0;
    // White noise added at this amplitude (a fixed sequence): streams of many pages.
    double dNoise = 0.0;
};

inline void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// The tone as a complete Ogg Vorbis stream; empty when the encoder refuses its settings.
inline std::vector<uint8_t> MakeOggTone(const ToneSettings& shape)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, shape.iChannels, shape.lRate, shape.fQuality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    const long lFrames = long(shape.dSeconds * double(shape.lRate));
    const long lChunk = 1024;
    const double dPi = 3.14159265358979323846;
    long lDone = 0;
    bool bEnd = false;
    uint32_t uNoise = 0x1234567u;
    while (!bEnd)
    {
        long n = std::min(lChunk, lFrames - lDone);
        if (n > 0)
        {
            float** ppBuffer = vorbis_analysis_buffer(&dsp, int(n));
            for (long i = 0; i < n; ++i)
            {
                double s = std::sin(2.0 * dPi * shape.dFrequency * double(lDone + i) / double(shape.lRate));
                uNoise = uNoise * 1664525u + 1013904223u;
                s += shape.dNoise * (double(uNoise >> 8) / double(1u << 23) - 1.0);
                for (int c = 0; c < shape.iChannels; ++c)
                    ppBuffer[c][i] = float(s * shape.dAmplitude * (1.0 - c * shape.dChannelStep));
            }
            vorbis_analysis_wrote(&dsp, int(n));
            lDone += n;
        }
        else
            vorbis_analysis_wrote(&dsp, 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page))
                        bEnd = true;
                }
            }
        }
        if (n <= 0 && !bEnd)
        {
            // Everything was handed over: whatever is left goes out now.
            while (ogg_stream_flush(&stream, &page) != 0)
                AppendPage(out, page);
            bEnd = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
} // namespace dvtest
