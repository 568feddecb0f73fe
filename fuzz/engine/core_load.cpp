// Engine documents from untrusted bytes through the core's loader, with no
// window, graphics or UI, in an empty data folder (so no document executes
// and no template file is found) and with sleeps that take no time. The empty
// folder is the current one only while an input runs: libFuzzer reads the
// corpus folders it was named, perhaps by relative paths, between inputs. The
// registries must hold unique, non-empty names, no template's source chain
// may lead back to it, and the saved core section must load into a released
// core and save again to the same bytes.
#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"
#include "core/NxResource.h"
#include "platform/Clock.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxSkeleton.h"
#include "testkit/ScratchFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
template <typename T> void CheckNames(Nx::ResourceArray<T>& registry)
{
    for (uint32_t i = 0; i < registry.Count(); ++i)
    {
        if (!registry[i] || registry[i]->GetName().IsEmpty())
            __builtin_trap();
        for (uint32_t j = 0; j < i; ++j)
            if (registry[j]->GetName() == registry[i]->GetName())
                __builtin_trap();
    }
}

template <typename T> void CheckSources(Nx::ResourceArray<T>& registry, uint32_t uLimit)
{
    for (T* p : registry)
    {
        const Nx::ModelTemplate* pAt = p;
        uint32_t u = 0;
        while (pAt && u++ <= uLimit)
        {
            pAt = pAt->GetSource();
            if (pAt == p)
                __builtin_trap();
        }
        if (pAt)
            __builtin_trap();
    }
}

// The entries of the "Core" section, each as bytes, sorted: sources are made
// when first named, so a reload may list templates in another order.
std::vector<std::vector<uint8_t>> CoreEntries(Nx::Core& core, Nx::TreeNode& root)
{
    root.Name() = "Root";
    core.Save(root);
    std::vector<std::vector<uint8_t>> entries;
    const Nx::TreeNode* pCore = root.FindChild("Core");
    for (uint32_t i = 0; pCore && i < pCore->Count(); ++i)
    {
        Nx::ByteBuffer buffer;
        pCore->ElementAt(i)->WriteBinary(buffer);
        entries.emplace_back(buffer.Data(), buffer.Data() + buffer.Size());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

struct Setting
{
    plat::ManualClock clock;
    dvtest::ScratchFolder folder{"core_load"};
    int iRunFolder = -1; // the run's own folder, as an open handle for fchdir
    Setting()
    {
        Nx::LogOpen(nullptr); // no log file for the fuzzer
        plat::SetClockSource(&clock);
        iRunFolder = open(".", O_RDONLY | O_DIRECTORY);
        if (iRunFolder < 0)
            __builtin_trap();
    }
};

// The scratch folder is the current one for the life of an input, whichever
// way the input's run returns.
struct InScratch
{
    const Setting& setting;
    explicit InScratch(const Setting& s) : setting(s)
    {
        if (chdir(setting.folder.Path().c_str()) != 0)
            __builtin_trap();
    }
    ~InScratch()
    {
        if (fchdir(setting.iRunFolder) != 0)
            __builtin_trap();
    }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static Setting s_setting;
    const InScratch kInScratch(s_setting);
    if (uSize > (1u << 16))
        return 0;
    std::vector<uint8_t> bytes(pData, pData + uSize);
    Nx::TreeNode root;
    if (!root.LoadDocument(bytes.data(), uint32_t(bytes.size()), "fuzz"))
        return 0;
    Nx::Core core(nullptr, nullptr, nullptr, nullptr);
    // Neither document loaded nor saved names it: it only makes both saves write the section.
    core.GetResource("~", true);
    if (!core.Load(root, false))
        __builtin_trap(); // only the window, graphics and nested sections fail
    if (Nx::Core::GetLoaderCount() != 0)
        __builtin_trap(); // nothing has content here
    CheckNames(core.GetResources());
    CheckNames(core.GetMeshes());
    CheckNames(core.GetSkeletons());
    CheckNames(core.GetModelTemplates());
    CheckNames(core.GetModels());
    const uint32_t uLimit = core.GetModelTemplates().Count() + core.GetModels().Count();
    CheckSources(core.GetModelTemplates(), uLimit);
    CheckSources(core.GetModels(), uLimit);

    Nx::TreeNode saved;
    const std::vector<std::vector<uint8_t>> first = CoreEntries(core, saved);
    core.Release();
    core.GetResource("~", true);
    // The saved core section alone, into the released core.
    Nx::TreeNode again;
    for (uint32_t i = 0; i < saved.Count(); ++i)
        if (saved.ElementAt(i)->Name().IsEqualNoCase("Core"))
        {
            Nx::ByteBuffer buffer;
            saved.ElementAt(i)->WriteBinary(buffer);
            const uint8_t* p = buffer.Data();
            uint32_t uLeft = buffer.Size();
            if (!again.AddChild()->ReadBinary(p, uLeft))
                __builtin_trap();
        }
    if (!core.Load(again, false))
        __builtin_trap();
    Nx::TreeNode resaved;
    if (CoreEntries(core, resaved) != first)
        __builtin_trap();
    return 0;
}
