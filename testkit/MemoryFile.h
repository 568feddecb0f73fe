// A file held in memory (an anonymous memory file), for fuzz targets that hand
// their bytes to code that reads a real descriptor or opens a file by name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace dvtest
{
class MemoryFile
{
public:
    // Holds a copy of the bytes (none: an empty file).
    MemoryFile(const void* pData, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // False when the file could not be made or filled.
    bool IsOpen() const { return m_fd >= 0; }
    // A name that opens this file ("/proc/self/fd/<n>").
    std::string Name() const;
    // A new read stream from the start of the file, over a descriptor of its
    // own (the caller closes it); null when the file is not open.
    FILE* Stream() const;
    // Whether the file starts with these bytes.
    bool StartsWith(const void* pBytes, size_t size) const;

private:
    int m_fd;
};
} // namespace dvtest
