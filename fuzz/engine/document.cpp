// Property documents from untrusted bytes: the first byte chooses the text or
// the binary reader for the rest; whatever reads is written back in both forms
// and read again.
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bQuiet = Nx::LogOpen(nullptr); // no log file for the fuzzer
    (void)s_bQuiet;
    if (uSize < 1 || uSize > (1u << 20))
        return 0;
    bool bBinary = (pData[0] & 1) != 0;
    Nx::TreeNode node;
    if (!node.LoadFromMemory(pData + 1, uint32_t(uSize - 1), bBinary))
        return 0;

    Nx::ByteBuffer buffer;
    if (node.WriteBinary(buffer))
    {
        Nx::TreeNode again;
        const uint8_t* p = buffer.Data();
        uint32_t uLeft = buffer.Size();
        if (!again.ReadBinary(p, uLeft))
            __builtin_trap(); // what was written must read back
    }
    // Text written once reads back to a tree whose text is the same again.
    Nx::String text;
    if (node.WriteText(text, 0))
    {
        Nx::TreeNode again;
        Nx::String second, third;
        if (!again.ReadText(text) || !again.WriteText(second, 0))
            __builtin_trap();
        Nx::TreeNode thrice;
        if (!thrice.ReadText(second) || !thrice.WriteText(third, 0) || !(second == third))
            __builtin_trap();
    }
    // The value parser on its own, over the same text.
    Nx::TreeValue value;
    value.Parse(Nx::String(reinterpret_cast<const char*>(pData + 1), uint32_t(uSize - 1)));
    return 0;
}
