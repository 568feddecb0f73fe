// The frame record of the stack walk. It is also the unit in which call-stack
// files (.er) store a stack, so its 176 bytes are a file format
// (little-endian):
//
//   offset  width  field
//   0       u32    low word of the frame address (0 before the first step and
//                  once the walk has ended; 1 when the address's low word is 0)
//   4       u32    low word of the return address (the same rule)
//   8       u64    frame address: the frame's canonical frame address
//   16      u64    return address: where the frame returns to in its caller
//   24      u64    program counter of the frame
//   32      u64    load address of the module holding the return address
//   40      u64    the walk's context (meaningless once stored in a file)
//   48      u32    steps taken
//   52      112    file name of that module, NUL-terminated
//   164     8      zero
//   172     u32    low word of the context address (meaningless once stored)
//
// Only offsets 0 and 4 have the meaning they had for 32-bit addresses; the
// rest is read back by our own viewer alone.
#pragma once

#include "Utility/TUtFormat.h"

#include <cstdint>

namespace plat
{
struct FaultContext;
}

struct _TUtStackFrame
{
    enum
    {
        SIZE = 176,
        MODULE_NAME_SIZE = 112,
    };
    uint8_t acBytes[SIZE];

    uint32_t GetFrameWord() const;
    uint32_t GetReturnWord() const;
    uint64_t GetFrameAddress() const;
    uint64_t GetReturnAddress() const;
    uint64_t GetProgramCounter() const;
    uint64_t GetModuleBase() const;
    // Always terminated, whatever a file held.
    void GetModuleName(char (&acName)[MODULE_NAME_SIZE]) const;
    const plat::FaultContext* GetContext() const;
    // Forgets the context (a record read from a file has none).
    void ClearContext();
};

// The symbol of an address recorded in some process with its module: the
// name when this process holds the same module at the same place, otherwise
// module+0xoffset, or "" without a module.
void _TUtStackSymbol(uint64_t uAddress, uint64_t uModuleBase, const char* pcModule, char* pcOut, int iSize);

// The little-endian fields of the frame record and the call-stack file.
namespace TUtCrashBytes
{
inline uint32_t Get32(const uint8_t* p)
{
    return TUtGetU32(p);
}
inline uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}
inline void Put32(uint8_t* p, uint32_t v)
{
    TUtPutU32(p, v);
}
inline void Put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}
} // namespace TUtCrashBytes

static_assert(sizeof(_TUtStackFrame) == _TUtStackFrame::SIZE, "the frame record is a file format");
