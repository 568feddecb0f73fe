/*
 * Compresses and expands whole byte strings with zlib. windowBits 15 + 16 makes deflate write a
 * gzip wrapper, and 15 + 32 lets inflate detect a gzip or zlib header by itself.
 */
#include "update/TUsGzip.h"

#include <zlib.h>

std::string TUsGzipBytes(const std::string& sPlain)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case output size, so one deflate call with Z_FINISH can finish
    // the stream; the buffer is then cut to total_out.
    std::string out(deflateBound(&z, uLong(sPlain.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sPlain.data()));
    z.avail_in = uInt(sPlain.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool TUsGunzipBytes(const std::string& sPacked, std::string& sPlain)
{
    sPlain.clear();
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sPacked.data()));
    z.avail_in = uInt(sPacked.size());
    char ac[65536];
    int r;
    do
    {
        z.next_out = reinterpret_cast<Bytef*>(ac);
        z.avail_out = sizeof(ac);
        r = inflate(&z, Z_NO_FLUSH);
        sPlain.append(ac, sizeof(ac) - z.avail_out);
    } while (r == Z_OK);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}
