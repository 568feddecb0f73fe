// Scene sections from untrusted bytes: the first byte chooses the text or the
// binary reader for the rest, and the document is loaded as a "Scene" section
// into a fresh core. What the scene then saves must load into another fresh
// core and save again to the same bytes.
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "scene/NxScene.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Loads the section into a core of its own and saves the scene; false when
// the scene writes nothing.
bool LoadAndSave(const Nx::TreeNode& section, Nx::ByteBuffer& out)
{
    Nx::Core core(nullptr, nullptr, nullptr, nullptr);
    Nx::Scene* pScene = core.GetScene();
    if (!pScene->Load(section, false))
        __builtin_trap(); // loading always completes
    Nx::TreeNode saved;
    saved.Name() = "Engine";
    if (!pScene->Save(saved))
        __builtin_trap(); // a fresh scene is serializable
    return saved.WriteBinary(out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bQuiet = Nx::LogOpen(nullptr); // no log file for the fuzzer
    (void)s_bQuiet;
    if (uSize < 1 || uSize > (1u << 16))
        return 0;
    Nx::TreeNode section;
    if (!section.LoadFromMemory(pData + 1, uint32_t(uSize - 1), (pData[0] & 1) != 0))
        return 0;

    Nx::ByteBuffer first;
    if (!LoadAndSave(section, first))
        __builtin_trap();
    Nx::TreeNode reread;
    const uint8_t* p = first.Data();
    uint32_t uLeft = first.Size();
    if (!reread.ReadBinary(p, uLeft) || reread.Count() != 1)
        __builtin_trap();
    Nx::ByteBuffer second;
    if (!LoadAndSave(*reread.ElementAt(0), second))
        __builtin_trap();
    if (first.Size() != second.Size() || std::memcmp(first.Data(), second.Data(), first.Size()) != 0)
        __builtin_trap();
    return 0;
}
