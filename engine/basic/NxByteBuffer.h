// A growable block of bytes: binary documents are built in it, wrapped images
// and sounds are read into it whole. Writes append at the end; reads go through
// a cursor and a count of remaining bytes that the caller keeps, and each read
// checks the count before it touches anything.
//
// Count encoding (string lengths, node names, child counts): below 255 one
// byte; otherwise 0xFF and the count as a 32-bit little-endian word.
#pragma once

#include "basic/NxLock.h"

#include <cstdint>

namespace Nx
{
class String;
struct Vector2f;
struct Vector2i;
struct Vector3f;
struct Color4f;
struct Color4ub;

class ByteBuffer
{
public:
    ByteBuffer() {}
    ~ByteBuffer() { Free(); }
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    uint8_t* Data() { return m_pData; }
    const uint8_t* Data() const { return m_pData; }
    uint32_t Size() const { return m_uSize; }
    uint32_t Capacity() const { return m_uCapacity; }

    void Free();
    // Makes the size n (growing: 1024 bytes at first, then doubling, or n when
    // larger); the bytes below the old size stay. Returns the data.
    uint8_t* Grow(uint32_t n);
    // Grows by n and returns the first new byte.
    uint8_t* Append(uint32_t n);
    // Drops n bytes from the front.
    void Consume(uint32_t n);

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteFloat(float v);
    void WriteBytes(const void* p, uint32_t n);
    void WriteCount(uint32_t n);
    void WriteString(const String& s);
    void WriteString(const char* pc);
    // The values as they lie in memory: 4, 8, 12, 16 and 4 bytes.
    void WriteShort2(const Vector2i& v);
    void WriteFloat2(const Vector2f& v);
    void WriteFloat3(const Vector3f& v);
    void WriteFloat4(const Color4f& v);
    void WriteColor(const Color4ub& v);

    // Reads: false when fewer bytes remain than needed, changing nothing
    // (ReadCount keeps its first byte consumed when the four after 0xFF are missing).
    static bool ReadU8(const uint8_t*& p, uint32_t& uLeft, uint8_t& out);
    static bool ReadU16(const uint8_t*& p, uint32_t& uLeft, uint16_t& out);
    static bool ReadU32(const uint8_t*& p, uint32_t& uLeft, uint32_t& out);
    static bool ReadS32(const uint8_t*& p, uint32_t& uLeft, int32_t& out);
    static bool ReadFloat(const uint8_t*& p, uint32_t& uLeft, float& out);
    static bool ReadShort2(const uint8_t*& p, uint32_t& uLeft, Vector2i& out);
    static bool ReadFloat2(const uint8_t*& p, uint32_t& uLeft, Vector2f& out);
    static bool ReadFloat3(const uint8_t*& p, uint32_t& uLeft, Vector3f& out);
    static bool ReadFloat4(const uint8_t*& p, uint32_t& uLeft, Color4f& out);
    static bool ReadColor(const uint8_t*& p, uint32_t& uLeft, Color4ub& out);
    static bool ReadBytes(const uint8_t*& p, uint32_t& uLeft, void* pOut, uint32_t n);
    static bool ReadCount(const uint8_t*& p, uint32_t& uLeft, uint32_t& out);
    // A count and that many bytes; the count is checked against the bytes left
    // before the string is sized. A failed read leaves the string and the cursor.
    static bool ReadString(const uint8_t*& p, uint32_t& uLeft, String& out);

    void Lock() { SpinLock(m_uLock); }
    void Unlock() { SpinUnlock(m_uLock); }

private:
    uint8_t* m_pData = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t m_uSize = 0;
    LockWord m_uLock = 0;
};

// Files above this size are not read into a buffer.
enum : uint32_t
{
    MAX_BUFFER_FILE_BYTES = 0x7FFFFFF0u
};

// Reads a whole file; false when it cannot be opened or read, leaving the
// buffer as it was. The size is the number of bytes read.
bool LoadFileToBuffer(ByteBuffer& buffer, const char* pcPath);
// Creates or truncates the file and writes the buffer; false when the file
// cannot be created or written.
bool SaveBufferToFile(const ByteBuffer& buffer, const char* pcPath);
} // namespace Nx
