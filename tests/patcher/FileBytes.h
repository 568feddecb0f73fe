// Bytes of the compressed body, made with zlib directly, for the file tests and
// the fuzz seeds' shape.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

inline std::string U32(uint32_t u)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(u >> (8 * i));
    return s;
}

inline uint32_t U32At(const std::string& s, size_t at)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | static_cast<uint8_t>(s[at + i]);
    return u;
}

inline std::string Deflate(const std::string& plain, int level = -1)
{
    uLongf n = compressBound(plain.size());
    std::string packed(n, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &n, reinterpret_cast<const Bytef*>(plain.data()),
              plain.size(), level);
    packed.resize(n);
    return packed;
}

// packed size, packed bytes, plain size (as the block claims it).
inline std::string Block(const std::string& plain, uint32_t claimedPlain)
{
    const std::string packed = Deflate(plain);
    return U32(static_cast<uint32_t>(packed.size())) + packed + U32(claimedPlain);
}

inline std::string Block(const std::string& plain)
{
    return Block(plain, static_cast<uint32_t>(plain.size()));
}
