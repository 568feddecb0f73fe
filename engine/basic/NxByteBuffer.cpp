/*
 * Implements the growable byte block, its little-endian codec, and loading and saving whole files.
 * Every writer goes through Append, which goes through Grow, so each write is a size check, a
 * possible reallocation and a store at the old end. The readers are static and work on a caller's
 * cursor and remaining count; ReadCount, ReadString and the vector readers are built on the
 * fixed-size ones. LoadFileToBuffer fills a local buffer in chunks and moves it into the caller's
 * buffer only when the whole read succeeds.
 */
#include "basic/NxByteBuffer.h"

#include "basic/NxFile.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Nx
{
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_pData(other.m_pData), m_uCapacity(other.m_uCapacity), m_uSize(other.m_uSize)
{
    // The source is left empty, so its destructor does not free the storage it handed over.
    other.m_pData = nullptr;
    other.m_uCapacity = 0;
    other.m_uSize = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    // A self-move is skipped, since Free would otherwise release the storage about to be kept.
    if (&other != this)
    {
        Free();
        m_pData = other.m_pData;
        m_uCapacity = other.m_uCapacity;
        m_uSize = other.m_uSize;
        other.m_pData = nullptr;
        other.m_uCapacity = 0;
        other.m_uSize = 0;
    }
    return *this;
}

void ByteBuffer::Free()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_uCapacity = 0;
    m_uSize = 0;
}

uint8_t* ByteBuffer::Grow(uint32_t n)
{
    if (m_uCapacity < n)
    {
        // With capacity 1024, n = 1500 gives 2048, while n = 5000 gives 5000 because doubling
        // falls short. The 64-bit product cannot wrap, and the clamp keeps the capacity a 32-bit
        // count.
        uint64_t uNew = m_pData ? uint64_t(m_uCapacity) * 2 : 1024;
        if (uNew < n)
            uNew = n;
        if (uNew > 0xFFFFFFFFu)
            uNew = 0xFFFFFFFFu;
        uint8_t* pNew = static_cast<uint8_t*>(std::malloc(size_t(uNew)));
        if (!pNew)
            throw std::bad_alloc();
        // Only the bytes below the old size are copied; the bytes above it hold whatever malloc
        // returned.
        if (m_pData)
            std::memcpy(pNew, m_pData, m_uSize);
        std::free(m_pData);
        m_pData = pNew;
        m_uCapacity = uint32_t(uNew);
    }
    // The size is set even when n is below it, so Grow also shortens the buffer while keeping its
    // capacity.
    m_uSize = n;
    return m_pData;
}

uint8_t* ByteBuffer::Append(uint32_t n)
{
    // The sum is taken in 64 bits so that a request which would wrap 32 bits is caught.
    uint64_t uNew = uint64_t(m_uSize) + n;
    if (uNew > 0xFFFFFFFFu)
        throw std::bad_alloc(); // a 4 GB document is a programming error, not input
    // The old size is saved before Grow changes it, and the pointer is formed from Grow's result
    // because the data may have moved.
    uint32_t uOld = m_uSize;
    return Grow(uint32_t(uNew)) + uOld;
}

void ByteBuffer::Consume(uint32_t n)
{
    if (n == 0)
        return;
    if (n >= m_uSize)
    {
        m_uSize = 0;
        return;
    }
    // memmove is used because the kept tail and the front overlap.
    std::memmove(m_pData, m_pData + n, m_uSize - n);
    m_uSize -= n;
}

void ByteBuffer::WriteBytes(const void* p, uint32_t n)
{
    if (n == 0)
        return;
    std::memcpy(Append(n), p, n);
}

void ByteBuffer::WriteU8(uint8_t v)
{
    *Append(1) = v;
}

void ByteBuffer::WriteU16(uint16_t v)
{
    uint8_t* p = Append(2);
    // Bytes are stored low first by shifting, so the output is little-endian on any host.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void ByteBuffer::WriteU32(uint32_t v)
{
    uint8_t* p = Append(4);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void ByteBuffer::WriteFloat(float v)
{
    uint32_t u;
    // The float's bits are copied out with memcpy and then written like a 32-bit word.
    std::memcpy(&u, &v, 4);
    WriteU32(u);
}

void ByteBuffer::WriteCount(uint32_t n)
{
    // 255 is the escape byte, so 254 fits in one byte while 255 or more takes five; 300 is written
    // as FF 2C 01 00 00.
    if (n < 255)
    {
        WriteU8(uint8_t(n));
        return;
    }
    WriteU8(0xFF);
    WriteU32(n);
}

void ByteBuffer::WriteString(const String& s)
{
    uint32_t n = s.IsEmpty() ? 0 : s.Length();
    WriteCount(n);
    // No terminator is written, because the count gives the length.
    WriteBytes(s.c_str(), n);
}

void ByteBuffer::WriteString(const char* pc)
{
    // A null text is written as a zero count, and WriteBytes returns before memcpy when n is 0.
    uint32_t n = pc ? uint32_t(std::strlen(pc)) : 0;
    WriteCount(n);
    WriteBytes(pc, n);
}

// Value types are written as they lie in memory (little-endian floats and words).
static_assert(sizeof(Vector2i) == 4 && sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 &&
                  sizeof(Color4f) == 16 && sizeof(Color4ub) == 4,
              "value layouts of the binary forms");

void ByteBuffer::WriteShort2(const Vector2i& v)
{
    WriteBytes(&v, 4);
}

void ByteBuffer::WriteFloat2(const Vector2f& v)
{
    WriteBytes(&v, 8);
}

void ByteBuffer::WriteFloat3(const Vector3f& v)
{
    WriteBytes(&v, 12);
}

void ByteBuffer::WriteFloat4(const Color4f& v)
{
    WriteBytes(&v, 16);
}

void ByteBuffer::WriteColor(const Color4ub& v)
{
    WriteBytes(&v, 4);
}

bool ByteBuffer::ReadShort2(const uint8_t*& p, uint32_t& uLeft, Vector2i& out)
{
    return ReadBytes(p, uLeft, &out, 4);
}

bool ByteBuffer::ReadFloat2(const uint8_t*& p, uint32_t& uLeft, Vector2f& out)
{
    return ReadBytes(p, uLeft, &out, 8);
}

bool ByteBuffer::ReadFloat3(const uint8_t*& p, uint32_t& uLeft, Vector3f& out)
{
    return ReadBytes(p, uLeft, &out, 12);
}

bool ByteBuffer::ReadFloat4(const uint8_t*& p, uint32_t& uLeft, Color4f& out)
{
    return ReadBytes(p, uLeft, &out, 16);
}

bool ByteBuffer::ReadColor(const uint8_t*& p, uint32_t& uLeft, Color4ub& out)
{
    return ReadBytes(p, uLeft, &out, 4);
}

bool ByteBuffer::ReadBytes(const uint8_t*& p, uint32_t& uLeft, void* pOut, uint32_t n)
{
    // A zero-byte read succeeds without moving the cursor.
    if (n == 0)
        return true;
    if (uLeft < n)
        return false;
    std::memcpy(pOut, p, n);
    p += n;
    uLeft -= n;
    return true;
}

bool ByteBuffer::ReadU8(const uint8_t*& p, uint32_t& uLeft, uint8_t& out)
{
    return ReadBytes(p, uLeft, &out, 1);
}

bool ByteBuffer::ReadU16(const uint8_t*& p, uint32_t& uLeft, uint16_t& out)
{
    if (uLeft < 2)
        return false;
    out = uint16_t(p[0] | (p[1] << 8));
    p += 2;
    uLeft -= 2;
    return true;
}

bool ByteBuffer::ReadU32(const uint8_t*& p, uint32_t& uLeft, uint32_t& out)
{
    if (uLeft < 4)
        return false;
    // The word is assembled low byte first, which matches WriteU32 whatever the host byte order.
    out = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    p += 4;
    uLeft -= 4;
    return true;
}

bool ByteBuffer::ReadS32(const uint8_t*& p, uint32_t& uLeft, int32_t& out)
{
    uint32_t u;
    if (!ReadU32(p, uLeft, u))
        return false;
    // The bits are taken as they are, so 0xFFFFFFFF reads as −1.
    out = int32_t(u);
    return true;
}

bool ByteBuffer::ReadFloat(const uint8_t*& p, uint32_t& uLeft, float& out)
{
    uint32_t u;
    if (!ReadU32(p, uLeft, u))
        return false;
    std::memcpy(&out, &u, 4);
    return true;
}

bool ByteBuffer::ReadCount(const uint8_t*& p, uint32_t& uLeft, uint32_t& out)
{
    uint8_t uFirst;
    if (!ReadU8(p, uLeft, uFirst))
        return false;
    // Any first byte other than 0xFF is the count itself.
    if (uFirst != 0xFF)
    {
        out = uFirst;
        return true;
    }
    return ReadU32(p, uLeft, out);
}

bool ByteBuffer::ReadString(const uint8_t*& p, uint32_t& uLeft, String& out)
{
    // The read runs on copies of the cursor and the count, which are written back only after the
    // bytes have been copied.
    const uint8_t* pAt = p;
    uint32_t uAt = uLeft, n;
    if (!ReadCount(pAt, uAt, n) || n > uAt)
        return false;
    char* pc = out.SetLength(n);
    std::memcpy(pc, pAt, n);
    p = pAt + n;
    uLeft = uAt - n;
    return true;
}

bool LoadFileToBuffer(ByteBuffer& buffer, const char* pcPath)
{
    std::FILE* pFile = OpenFile(pcPath, "rb");
    if (!pFile)
        return false;
    // The announced size is only a hint: the size is what was read, so a file
    // that is shorter (or longer) than announced, or announces nothing, reads
    // as it is.
    ByteBuffer read;
    long lHint = 0;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        lHint = std::ftell(pFile);
    std::rewind(pFile);
    // A failed ftell (−1) or a hint above the limit fails the load.
    bool bOk = lHint >= 0 && lHint <= long(MAX_BUFFER_FILE_BYTES);
    // A 2000-byte file gives capacity 2001, so the first read asks for 2001 bytes, gets 2000 and
    // stops. A 100-byte file gets the first-growth 1024 bytes instead.
    if (bOk && lHint > 0)
        read.Grow(uint32_t(lHint) + 1); // one spare byte: the first read meets the end
    // This sets the size back to zero; the capacity reserved above stays for the reads.
    read.Grow(0);
    while (bOk)
    {
        uint32_t uRoom = read.Capacity() - read.Size();
        // A full buffer asks for 64 KiB, which Append then allocates by doubling.
        uint32_t uWant = uRoom ? uRoom : (1u << 16);
        // A read that could take the buffer past MAX_BUFFER_FILE_BYTES fails the load before it
        // starts.
        if (uint64_t(read.Size()) + uWant > MAX_BUFFER_FILE_BYTES)
        {
            bOk = false;
            break;
        }
        uint32_t uOld = read.Size();
        // Append makes room and raises the size by uWant; when uRoom was nonzero the request fits
        // the capacity, so no reallocation happens.
        size_t uGot = std::fread(read.Append(uWant), 1, uWant, pFile);
        // The size is then cut back to what fread delivered.
        read.Grow(uOld + uint32_t(uGot));
        if (uGot < uWant)
        {
            // A short read ends the loop, and ferror tells a read error apart from the end of the
            // file.
            bOk = !std::ferror(pFile);
            break;
        }
    }
    std::fclose(pFile);
    if (!bOk)
        return false;
    // Only a complete read replaces the caller's buffer.
    buffer = std::move(read);
    return true;
}

bool SaveBufferToFile(const ByteBuffer& buffer, const char* pcPath)
{
    std::FILE* pFile = OpenFile(pcPath, "wb");
    if (!pFile)
        return false;
    bool bOk = true;
    // An empty buffer writes nothing and leaves an empty file.
    if (buffer.Data() && buffer.Size())
        bOk = std::fwrite(buffer.Data(), 1, buffer.Size(), pFile) == buffer.Size();
    // fclose is checked too, because buffered bytes are flushed there and the flush can fail.
    return (std::fclose(pFile) == 0) && bOk;
}
} // namespace Nx
